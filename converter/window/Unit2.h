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

// The README installed with the program (share/doc/caisson/README.md beside
// its bin folder), which the box names as the home page; empty where there is
// none, as in a build tree, and the box then names no home page.
QString InstalledReadme(const QString& programFolder);
