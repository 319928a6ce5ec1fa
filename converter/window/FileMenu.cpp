// The File and Edit menus of the main window: the toolbar buttons' actions
// with their pictures, mnemonics and the desktop's standard shortcuts, and
// the Files list's edits with undo and redo.

#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMimeData>
#include <QShortcut>
#include <QUndoStack>

#include "Unit1.h"
#include "caisson/edit_texts.h"
#include "caisson/list_texts.h"
#include "levelview/FileListBox.h"
#include "vcl/application.h"
#include "vcl/bytes.h"

void TForm1::CreateFileMenu() {
    File1 = new QMenu("&File", MainMenu1);
    File1->setObjectName("File1");
    MainMenu1->insertMenu(N1->menuAction(), File1);

    auto item = [this](const char* name, const QString& caption, const QIcon& icon) {
        QAction* action = File1->addAction(icon, caption);
        action->setObjectName(name);
        return action;
    };
    Open1 = item("Open1", "&Open\u2026", ToolButton1->icon());
    Open1->setShortcut(QKeySequence::Open);
    Make1 = item("Make1", "&Make\u2026", ToolButton6->icon());
    File1->addSeparator();
    SaveReport1 = item("SaveReport1", "Save &report\u2026", ToolButton5->icon());
    SaveBatch1 = item("SaveBatch1", "Save &batch file\u2026", ToolButton2->icon());
    File1->addSeparator();
    Quit1 = item("Quit1", "&Quit", QIcon());
    // Desktops without a standard key for Quit get the usual one.
    Quit1->setShortcut(
        QKeySequence::keyBindings(QKeySequence::Quit).value(0, QKeySequence(Qt::CTRL | Qt::Key_Q)));
    Quit1->setMenuRole(QAction::QuitRole);

    // F10 opens the first menu, as on other desktops' programs.
    auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    menuKey->setObjectName("MenuKey");
    connect(menuKey, &QShortcut::activated, this,
            [this] { MainMenu1->setActiveAction(File1->menuAction()); });

    // Ctrl+Page Down and Ctrl+Page Up bring the next and the previous page to
    // the front wherever the focus is, not only on the tabs; past the last
    // page comes the first. Not while a Make runs: its pages are disabled.
    auto pageKey = [this](const char* name, Qt::Key key, int by) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | key), this);
        shortcut->setObjectName(name);
        connect(shortcut, &QShortcut::activated, this, [this, by] {
            if (!PageControl1->isEnabled()) return;
            const int count = PageControl1->count();
            PageControl1->setCurrentIndex((PageControl1->currentIndex() + by + count) % count);
        });
    };
    pageKey("NextPageKey", Qt::Key_PageDown, +1);
    pageKey("PreviousPageKey", Qt::Key_PageUp, -1);

    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { UpdateSaveShortcut(); });
    UpdateSaveShortcut();
}

namespace {

// Undo or Redo of the list's edits, named as the core names the edit it
// would take back or do again ("&Undo Remove a.slc"): the first letter is
// the menu's key, an & of a name is shown as it is.
QAction* EditAction(QUndoStack* edits, bool undo, QObject* parent) {
    auto* action = new QAction(parent);
    const auto name = [action, undo](const QString& label) {
        const std::string text =
            undo ? caisson::UndoText(label.toStdString()) : caisson::RedoText(label.toStdString());
        action->setText("&" + QString::fromStdString(text).replace('&', "&&"));
    };
    name(undo ? edits->undoText() : edits->redoText());
    action->setEnabled(undo ? edits->canUndo() : edits->canRedo());
    QObject::connect(edits, undo ? &QUndoStack::undoTextChanged : &QUndoStack::redoTextChanged,
                     action, name);
    QObject::connect(edits, undo ? &QUndoStack::canUndoChanged : &QUndoStack::canRedoChanged,
                     action, &QAction::setEnabled);
    QObject::connect(action, &QAction::triggered, edits,
                     undo ? &QUndoStack::undo : &QUndoStack::redo);
    return action;
}

}  // namespace

void TForm1::CreateEditMenu() {
    Edit1 = new QMenu("&Edit", MainMenu1);
    Edit1->setObjectName("Edit1");
    MainMenu1->insertMenu(N1->menuAction(), Edit1);
    auto* list = static_cast<levelview::FileListBox*>(ListBox1);
    Undo1 = EditAction(list->Edits, true, this);
    Undo1->setObjectName("Undo1");
    Undo1->setShortcut(QKeySequence::Undo);
    Redo1 = EditAction(list->Edits, false, this);
    Redo1->setObjectName("Redo1");
    Redo1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    Edit1->addAction(Undo1);
    Edit1->addAction(Redo1);
    Edit1->addSeparator();
    Paste1 = Edit1->addAction("&Paste");
    Paste1->setObjectName("Paste1");
    // Ctrl+V pastes levels on the Files page only: the other pages' texts
    // take it as they always do.
    Paste1->setShortcut(QKeySequence::Paste);
    Paste1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    TabSheet1->addAction(Paste1);
    connect(Paste1, &QAction::triggered, this, vcl::Guarded([this] { Paste1Click(Paste1); }));
    Edit1->addSeparator();
    Edit1->addActions({list->RemoveEntry, list->MoveEntryUp, list->MoveEntryDown});
}

void TForm1::Paste1Click(QObject*) {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const QByteArray text = data && data->hasText() ? data->text().toUtf8() : QByteArray();
    if (text.trimmed().isEmpty()) {
        StatusBar1->showMessage(QString::fromUtf8(caisson::kClipboardHoldsNoText), 10'000);
        return;
    }
    AddToFileList({levelview::Pasted().Add(vcl::ToStdString(text))});
}

void TForm1::UpdateSaveShortcut() {
    const bool batch = PageControl1->currentWidget() == TabSheet3;
    SaveBatch1->setShortcut(batch ? QKeySequence(QKeySequence::Save) : QKeySequence());
    SaveReport1->setShortcut(batch ? QKeySequence() : QKeySequence(QKeySequence::Save));
}
