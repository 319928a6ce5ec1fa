#include "Unit1.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFontDatabase>
#include <QIcon>
#include <QLayout>
#include <QMimeData>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "MakeJob.h"
#include "Unit2.h"
#include "caisson/batch.h"
#include "caisson/collection.h"
#include "caisson/list_texts.h"
#include "caisson/sysutils.h"
#include "command_line.h"
#include "levelview/FileListBox.h"
#include "levelview/LevelPictures.h"
#include "pictures.h"
#include "placement.h"
#include "settings.h"
#include "vcl/application.h"
#include "vcl/bytes.h"
#include "vcl/progress.h"

TForm1* Form1 = nullptr;

namespace {

constexpr QPoint DesignPosition{192, 114};
constexpr QSize DesignSize{696, 480};  // outer size, frame included
constexpr int ToolBarHeight = 29;
constexpr int kStatusMessageTime = 10'000;  // milliseconds

// ImageList1: each picture is followed by its greyed form, so the buttons
// use the even slots. Each action has a picture of its own.
constexpr int SaveImage = 0;
constexpr int OpenImage = 2;
constexpr int ClearImage = 4;
constexpr int MakeImage = 6;
constexpr int MakeBatchImage = 8;
constexpr int SaveBatchImage = 10;

QPlainTextEdit* NewMemo(const char* name) {
    auto* memo = new QPlainTextEdit;
    memo->setObjectName(name);
    memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    return memo;
}

QWidget* NewPage(const char* name) {
    auto* page = new QWidget;
    page->setObjectName(name);
    return page;
}

bool IsCollectionName(const std::string& path) {
    return caisson::IsCollectionFileName(caisson::ExtractFileName(path));
}

// The local files and folders among the dropped URLs, in their order. A
// path is taken from the URL's percent-encoded form, so names that are not
// UTF-8 keep their bytes.
std::vector<std::string> DroppedPaths(const QMimeData* data) {
    std::vector<std::string> paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        paths.push_back(vcl::ToStdString(
            QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1())));
    }
    return paths;
}

// Sets a drop's action to a copy, or a link where the source offers no
// copy; false when it offers neither.
bool TakeAsCopy(QDropEvent& drop) {
    for (const Qt::DropAction action : {Qt::CopyAction, Qt::LinkAction}) {
        if (drop.possibleActions() & action) {
            drop.setDropAction(action);
            return true;
        }
    }
    return false;
}

// The collections in folder (not in its subfolders), sorted by name: its
// ".slc" and text level files.
std::vector<std::string> CollectionsIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        std::error_code typeError;
        if (IsCollectionName(name) && !entry->is_directory(typeError)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> paths;
    for (const std::string& name : names) paths.push_back(caisson::JoinPath(folder, name));
    return paths;
}

// The collections a drop brings: each collection file dropped, and for each
// folder dropped the collections in it, in the drop's order.
std::vector<std::string> DroppedCollections(const std::vector<std::string>& dropped) {
    std::vector<std::string> paths;
    for (const std::string& path : dropped) {
        std::error_code error;
        if (std::filesystem::is_directory(path, error)) {
            const std::vector<std::string> inside = CollectionsIn(path);
            paths.insert(paths.end(), inside.begin(), inside.end());
        } else if (IsCollectionName(path)) {
            paths.push_back(path);
        }
    }
    return paths;
}

// The program's icon: the desktop theme's, else the one built in.
QIcon ProgramIcon() {
    QIcon builtIn;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        builtIn.addFile(QString(":/icons/%1/caisson.png").arg(size), QSize(size, size));
    return QIcon::fromTheme("caisson", builtIn);
}

// The folder part of a path; empty when it names no folder.
std::string FolderOf(const std::string& path) {
    const std::size_t delimiter = path.rfind(caisson::PathDelim);
    if (delimiter == std::string::npos) return {};
    return delimiter == 0 ? path.substr(0, 1) : path.substr(0, delimiter);
}

bool Exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

}  // namespace

TForm1::TForm1(QWidget* owner) : QMainWindow(owner) {
    Q_INIT_RESOURCE(icons);
    setObjectName("Form1");
    setWindowTitle("Caisson");
    setWindowIcon(ProgramIcon());
    move(DesignPosition);
    resize(DesignSize);
    // Where the window was last closed, where that still fits a screen;
    // else where it was designed to be.
    placement::KeepOuterRect(this, [](const QRect&, const QRect&) {
        const QRect remembered = settings::WindowRect();
        return placement::FitsAScreen(remembered) ? remembered : QRect(DesignPosition, DesignSize);
    });

    CreateImages();
    CreateMenu();
    CreatePages();
    CreateFileMenu();
    CreateEditMenu();
    CreateMakeCalculatorFiles();
    StatusBar1 = statusBar();
    StatusBar1->setObjectName("StatusBar1");
    connect(SplitLargeCollections1, &QAction::toggled,
            static_cast<levelview::FileListBox*>(ListBox1), &levelview::FileListBox::SetSplitMode);
    connect(TabSheet1->findChild<levelview::LevelPicturesPane*>(),
            &levelview::LevelPicturesPane::SplitModeWanted, SplitLargeCollections1,
            [this] { SplitLargeCollections1->setChecked(true); });
    static_cast<levelview::FileListBox*>(ListBox1)->SetSplitMode(
        SplitLargeCollections1->isChecked());
    CreateDialogs();
    ConnectHandlers();
    installEventFilter(this);  // remembers the place on Close
    // The keys of the list (Enter, Delete, Alt+Up, Alt+Down) work at once.
    ListBox1->setFocus();
    FormCreate(this);
}

TForm1::~TForm1() {
    // A Make still running is cancelled: it ends between two whole files.
    Job_.reset();
    FormDestroy(this);
}

void TForm1::CreateImages() {
    ImageList1 = new vcl::TImageList(this, QSize(16, 16));
    ImageList1->setObjectName("ImageList1");
    using pictures::Picture;
    for (Picture picture : {Picture::SaveReport, Picture::Open, Picture::Clear,
                            Picture::MakeLevelTexts, Picture::MakeBatch, Picture::SaveBatch}) {
        ImageList1->Add(pictures::Icon(picture));
        ImageList1->Add(pictures::Icon(picture, true));
    }
}

void TForm1::CreateMenu() {
    MainMenu1 = menuBar();
    MainMenu1->setObjectName("MainMenu1");
    N1 = MainMenu1->addMenu("?");
    N1->setObjectName("N1");
    About1 = N1->addAction("About");
    About1->setObjectName("About1");
}

void TForm1::CreatePages() {
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    setCentralWidget(PageControl1);

    TabSheet1 = NewPage("TabSheet1");
    auto* fileList = new levelview::FileListBox;
    ListBox1 = fileList;
    ListBox1->setObjectName("ListBox1");
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setAcceptDrops(true);
    ListBox1->viewport()->setAcceptDrops(true);
    ListBox1->viewport()->installEventFilter(this);
    ToolBar1 = AddToolBar(TabSheet1, levelview::NewFilesSplitter(fileList));
    ToolBar1->setObjectName("ToolBar1");
    ToolButton3 = AddToolButton(ToolBar1, "ToolButton3", "&Clear", ClearImage);
    ToolButton1 = AddToolButton(ToolBar1, "ToolButton1", "&Open", OpenImage);
    ToolButton6 = AddToolButton(ToolBar1, "ToolButton6", "&Make", MakeImage);

    TabSheet2 = NewPage("TabSheet2");
    Memo1 = NewMemo("Memo1");
    ToolBar2 = AddToolBar(TabSheet2, Memo1);
    ToolBar2->setObjectName("ToolBar2");
    ToolButton5 = AddToolButton(ToolBar2, "ToolButton5", "&Save", SaveImage);

    TabSheet3 = NewPage("TabSheet3");
    Memo2 = NewMemo("Memo2");
    ToolBar3 = AddToolBar(TabSheet3, Memo2);
    ToolBar3->setObjectName("ToolBar3");
    ToolButton4 = AddToolButton(ToolBar3, "ToolButton4", "&Make", MakeBatchImage);
    ToolButton2 = AddToolButton(ToolBar3, "ToolButton2", "&Save", SaveBatchImage);

    PageControl1->addTab(TabSheet1, "Files");
    PageControl1->addTab(TabSheet2, "Info");
    PageControl1->addTab(TabSheet3, "Batch");
    PageControl1->setCurrentWidget(TabSheet1);

    ListBox1Items_ = std::make_unique<vcl::TListBoxStrings>(ListBox1);
    Memo1Lines_ = std::make_unique<vcl::TMemoStrings>(Memo1);
    Memo2Lines_ = std::make_unique<vcl::TMemoStrings>(Memo2);
}

QToolBar* TForm1::AddToolBar(QWidget* page, QWidget* content) {
    auto* bar = new QToolBar;
    // The design height, or what the buttons' names need.
    bar->setMinimumHeight(ToolBarHeight);
    bar->setIconSize(ImageList1->Size());
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->layout()->setSpacing(0);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(content, 1);
    return bar;
}

// The caption's mnemonic (Alt+letter) works while the button's page is in
// front; the hint is the caption without it.
QToolButton* TForm1::AddToolButton(QToolBar* bar, const char* name, const QString& caption,
                                   int imageIndex) {
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setToolTip(QString(caption).remove('&'));
    button->setText(caption);
    button->setIcon(ImageList1->Image(imageIndex));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    bar->addWidget(button);
    return button;
}

void TForm1::CreateDialogs() {
    OpenDialog1 = new vcl::TOpenDialog(this);
    OpenDialog1->setObjectName("OpenDialog1");
    OpenDialog1->Filter = "Sokoban Files (*.slc *.txt *.sok *.xsb)";
    SaveDialog1 = new vcl::TSaveDialog(this);
    SaveDialog1->setObjectName("SaveDialog1");
    SaveDialog1->Filter = "Batch (*.bat)";
    SaveDialog2 = new vcl::TSaveDialog(this);
    SaveDialog2->setObjectName("SaveDialog2");
    SaveDialog2->Filter = "Text (*.txt)";
}

void TForm1::ConnectHandlers() {
    auto onClick = [this](QToolButton* button, void (TForm1::*handler)(QObject*)) {
        connect(button, &QToolButton::clicked, this,
                vcl::Guarded([this, button, handler] { (this->*handler)(button); }));
    };
    auto onTrigger = [this](QAction* action, void (TForm1::*handler)(QObject*)) {
        connect(action, &QAction::triggered, this,
                vcl::Guarded([this, action, handler] { (this->*handler)(action); }));
    };
    onTrigger(About1, &TForm1::About1Click);
    onTrigger(Open1, &TForm1::ToolButton1Click);
    onTrigger(Make1, &TForm1::ToolButton6Click);
    onTrigger(SaveReport1, &TForm1::ToolButton5Click);
    onTrigger(SaveBatch1, &TForm1::ToolButton2Click);
    connect(Quit1, &QAction::triggered, this, &QWidget::close);
    onClick(ToolButton1, &TForm1::ToolButton1Click);
    onClick(ToolButton2, &TForm1::ToolButton2Click);
    onClick(ToolButton3, &TForm1::ToolButton3Click);
    onClick(ToolButton4, &TForm1::ToolButton4Click);
    onClick(ToolButton5, &TForm1::ToolButton5Click);
    onClick(ToolButton6, &TForm1::ToolButton6Click);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == this && event->type() == QEvent::Close) {
        settings::SetWindowRect(placement::OuterRectOf(this));
        CancelMakeAndWait();
    }
    if (watched != ListBox1->viewport()) return QMainWindow::eventFilter(watched, event);
    // Entries dragged within the list are the list's own business.
    if (auto* drop = dynamic_cast<QDropEvent*>(event); drop && drop->source() == ListBox1)
        return false;
    switch (event->type()) {
        // Any local file or folder is taken, so that a drop that brings no
        // collection can say so; as a copy (or a link), never as a move: the
        // window only reads it, and a source that deletes after a move would
        // lose the user's collection.
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* move = static_cast<QDragMoveEvent*>(event);
            if (DroppedPaths(move->mimeData()).empty() || !TakeAsCopy(*move))
                move->ignore();
            else
                move->accept();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const std::vector<std::string> dropped = DroppedPaths(drop->mimeData());
            if (dropped.empty() || !TakeAsCopy(*drop)) {
                drop->ignore();
                return true;
            }
            const std::vector<std::string> paths = DroppedCollections(dropped);
            std::error_code error;
            if (paths.empty())
                StatusBar1->showMessage(
                    vcl::DisplayText(caisson::NothingDroppedText(
                        dropped.size() == 1 && std::filesystem::is_directory(dropped.front(), error)
                            ? dropped.front()
                            : std::string())),
                    kStatusMessageTime);
            else
                vcl::Guarded([this, &paths] { AddToFileList(paths); })();
            drop->accept();
            return true;
        }
        default:
            return QMainWindow::eventFilter(watched, event);
    }
}

void TForm1::FormCreate(QObject*) {
    Converter_ = std::make_unique<caisson::LevelConverter>();
}

void TForm1::FormDestroy(QObject*) {
    Converter_.reset();
}

void TForm1::ToolButton1Click(QObject*) {
    // Where the collections listed last are; the first time, the home folder,
    // not the folder some other dialog chose last.
    OpenDialog1->InitialDir = settings::CollectionsFolder();
    if (OpenDialog1->InitialDir.empty())
        OpenDialog1->InitialDir = vcl::ToStdString(QFile::encodeName(QDir::homePath()));
    if (!OpenDialog1->Execute()) return;
    AddToFileList(OpenDialog1->Files);
}

void TForm1::OpenFiles(const std::vector<std::string>& paths) {
    AddToFileList(caisson_window::FullPaths(paths));
}

void TForm1::ListHandedFiles(const std::vector<std::string>& paths) {
    HandedFiles_.insert(HandedFiles_.end(), paths.begin(), paths.end());
    ListHandedFilesWhenFree();
}

// While a Make runs, the files wait: its end lists them.
void TForm1::ListHandedFilesWhenFree() {
    if (Making()) return;
    const std::vector<std::string> paths = std::exchange(HandedFiles_, {});
    const int first = ListBox1->count();
    vcl::Guarded([this, &paths] { OpenFiles(paths); })();
    if (!paths.empty()) {
        PageControl1->setCurrentWidget(TabSheet1);
        if (first < ListBox1->count()) ListBox1->setCurrentRow(first);
        ListBox1->setFocus();
    }
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
}

void TForm1::AddToFileList(const std::vector<std::string>& paths) {
    // Open starts where the collections listed last are, however they came.
    if (!paths.empty()) {
        if (const std::string folder = FolderOf(paths.front()); !folder.empty())
            settings::SetCollectionsFolder(folder);
    }
    const std::size_t room =
        caisson::MaxEntries - std::min(caisson::MaxEntries, ListBox1Items_->Count());
    static_cast<levelview::FileListBox*>(ListBox1)->AddEntries(
        {paths.begin(), paths.begin() + static_cast<std::ptrdiff_t>(std::min(room, paths.size()))});
}

void TForm1::ToolButton3Click(QObject*) {
    static_cast<levelview::FileListBox*>(ListBox1)->ClearEntries();
}

void TForm1::ToolButton6Click(QObject*) {
    std::string folder = settings::DestinationFolder();
    if (!vcl::SelectDirectory("Destination", folder)) return;
    settings::SetDestinationFolder(folder);
    PageControl1->setCurrentWidget(TabSheet2);
    MakeInto(folder, nullptr);
}

// Lines only for the level texts that the last Make of this very list wrote.
void TForm1::ToolButton4Click(QObject*) {
    caisson::MakeBatchLines(caisson::BatchFileNumbers(Converter_->LastMake, *ListBox1Items_),
                            *Memo2Lines_, ChosenCalculator(), ChosenGroup());
}

void TForm1::ToolButton2Click(QObject*) {
    SaveLines(SaveDialog1, ".bat", caisson::BatchFileName, *Memo2Lines_);
}

void TForm1::ToolButton5Click(QObject*) {
    SaveLines(SaveDialog2, ".txt", caisson::ReportFileName, *Memo1Lines_);
}

void TForm1::SaveLines(vcl::TSaveDialog* dialog, const char* extension, const char* suggestedName,
                       const caisson::TStrings& lines) {
    // Report and batch file belong beside the level texts of the last Make.
    dialog->InitialDir = settings::DestinationFolder();
    dialog->FileName = suggestedName;
    if (!dialog->Execute()) return;
    const std::string name = caisson::ForceExtension(dialog->FileName, extension);
    // The dialog asked about replacing the name it confirmed; a different
    // final name is asked about here.
    if (name != dialog->FileName && Exists(name) &&
        !vcl::AskYesNo(
            QString("%1 already exists.\nDo you want to replace it?").arg(vcl::DisplayText(name))))
        return;
    lines.SaveToFile(name);
}

void TForm1::About1Click(QObject*) {
    AboutBox->exec();
}
