#pragma once
// The toolbar and menu pictures, drawn with QPainter at whatever size and
// device pixel ratio they are asked for, so they stay sharp on any screen.

#include <QIcon>

namespace pictures {

enum class Picture {
    Open,                 // a folder
    Clear,                // a list crossed out
    MakeLevelTexts,       // a crate and the text made from it
    SaveReport,           // a disk with a text label
    MakeBatch,            // a command prompt
    SaveBatch,            // a disk with a command prompt label
    MakeCalculatorFiles,  // a crate going into a calculator
};

// The picture as an icon; greyed draws it as the disabled form.
QIcon Icon(Picture picture, bool greyed = false);

}  // namespace pictures
