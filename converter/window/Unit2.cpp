/*
 * Builds the About box's widgets and text once, in the constructor, so the README lookup is not
 * repeated at later showings.
 */
#include "Unit2.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QPushButton>
#include <QVBoxLayout>

#include "caisson/version.h"
#include "placement.h"

// The constructor does not set this pointer; whoever creates the box must.
TAboutBox* AboutBox = nullptr;

QString InstalledReadme(const QString& programFolder) {
    // From /opt/caisson/bin this gives /opt/caisson/share/doc/caisson/README.md, once
    // canonicalFilePath has resolved the ".." and symbolic links.
    const QFileInfo readme(programFolder + "/../share/doc/caisson/README.md");
    return readme.isFile() ? readme.canonicalFilePath() : QString();
}

namespace {

constexpr QSize ClientSize{298, 213};

}  // namespace

TAboutBox::TAboutBox(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                         Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName("AboutBox");
    setWindowTitle("A propos");
    setFixedSize(ClientSize);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->document()->setDocumentMargin(10);
    QStringList lines{QString("Caisson %1").arg(caisson::Version),
                      "Programmed by the Caisson developers"};
    // applicationDirPath needs a live application object, so the box must be created after it.
    const QString readme = InstalledReadme(QCoreApplication::applicationDirPath());
    if (!readme.isEmpty()) lines << "Home page: " + readme;
    lines << "Contact: the project's issue tracker";
    Memo1->setPlainText(lines.join('\n'));
    // Created without a parent: the button box takes ownership in addButton, and the layout then
    // hands the button box to the dialog.
    CloseButton = new QPushButton("Close");
    CloseButton->setObjectName("CloseButton");
    CloseButton->setDefault(true);
    auto* buttons = new QDialogButtonBox;
    // RejectRole makes a click emit rejected, so Close ends the dialog through reject, as Escape
    // does.
    buttons->addButton(CloseButton, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    buttons->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(Memo1, 1);
    layout->addWidget(buttons);
    // Centred on the screen by its frame, at each showing.
    placement::KeepOuterRect(this, [](const QRect& available, const QRect& frame) {
        // moveCenter keeps the size: a 300 x 240 frame on a 1920 x 1040 area at the origin lands
        // at 810, 400.
        QRect outer(QPoint(), frame.size());
        outer.moveCenter(available.center());
        return outer;
    });
}
