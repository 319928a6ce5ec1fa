#pragma once
// The About box: a fixed-size dialog with a read-only memo, shown modally
// from the main window's menu. The same box serves every showing.

#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>

class TAboutBox : public QDialog {
    Q_OBJECT
  public:
    explicit TAboutBox(QWidget* owner);

    QPlainTextEdit* Memo1;
    QPushButton* CloseButton;
};

extern TAboutBox* AboutBox;
