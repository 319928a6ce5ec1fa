#include "Unit1.h"

#include <QDropEvent>
#include <QFontDatabase>
#include <QIcon>
#include <QLayout>
#include <QMimeData>
#include <QUrl>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>

#include "Unit2.h"
#include "levelview/FileListBox.h"
#include "levelview/LevelPictures.h"
#include "caisson/batch.h"
#include "caisson/sysutils.h"
#include "vcl/application.h"
#include "vcl/bytes.h"

TForm1* Form1 = nullptr;

namespace {

constexpr QPoint DesignPosition{192, 114};
constexpr QSize DesignSize{696, 480};  // outer size, frame included
constexpr int ToolBarHeight = 29;
constexpr QSize ToolButtonSize{23, 22};

// ImageList1: each picture is followed by its greyed form, so the buttons
// use the even slots.
constexpr int SaveImage = 0;
constexpr int OpenImage = 2;
constexpr int ClearImage = 4;
constexpr int MakeImage = 6;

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

bool IsCollectionName(const QByteArray& path) {
    return path.toLower().endsWith(".slc");
}

// The local ".slc" files among the dropped URLs, in their order. A path is
// taken from the URL's percent-encoded form, so names that are not UTF-8
// keep their bytes.
std::vector<std::string> DroppedCollections(const QMimeData* data) {
    std::vector<std::string> paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        const QByteArray path =
            QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        if (IsCollectionName(path)) paths.push_back(vcl::ToStdString(path));
    }
    return paths;
}

bool Exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

}  // namespace

TForm1::TForm1(QWidget* owner) : QMainWindow(owner) {
    Q_INIT_RESOURCE(pictures);
    setObjectName("Form1");
    setWindowTitle("Caisson");
    setWindowIcon(QIcon(":/pictures/crate.xpm"));
    move(DesignPosition);
    resize(DesignSize);

    CreateImages();
    CreateActions();
    CreateMenu();
    CreatePages();
    CreateDialogs();
    ConnectHandlers();
    FormCreate(this);
}

TForm1::~TForm1() {
    FormDestroy(this);
}

void TForm1::CreateImages() {
    ImageList1 = new vcl::TImageList(this, QSize(16, 16));
    ImageList1->setObjectName("ImageList1");
    for (const char* name : {"save", "open", "clear", "make"}) {
        const QIcon image(QString(":/pictures/%1.xpm").arg(name));
        ImageList1->Add(image);
        ImageList1->Add(QIcon(image.pixmap(ImageList1->Size(), QIcon::Disabled)));
    }
}

void TForm1::CreateActions() {
    // The scanner's three steps. Nothing is bound to these actions: the
    // conversion run calls the steps directly.
    ActionList1 = new QObject(this);
    ActionList1->setObjectName("ActionList1");
    auto action = [this](const char* name) {
        auto* a = new QAction(name, ActionList1);
        a->setObjectName(name);
        return a;
    };
    NextLevel = action("NextLevel");
    NextLine = action("NextLine");
    NextFile = action("NextFile");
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
    ToolButton3 = AddToolButton(ToolBar1, "ToolButton3", "Clear", ClearImage);
    ToolButton1 = AddToolButton(ToolBar1, "ToolButton1", "Open", OpenImage);
    ToolButton6 = AddToolButton(ToolBar1, "ToolButton6", "Make", MakeImage);

    TabSheet2 = NewPage("TabSheet2");
    Memo1 = NewMemo("Memo1");
    ToolBar2 = AddToolBar(TabSheet2, Memo1);
    ToolBar2->setObjectName("ToolBar2");
    ToolButton5 = AddToolButton(ToolBar2, "ToolButton5", "Save", SaveImage);

    TabSheet3 = NewPage("TabSheet3");
    Memo2 = NewMemo("Memo2");
    ToolBar3 = AddToolBar(TabSheet3, Memo2);
    ToolBar3->setObjectName("ToolBar3");
    ToolButton4 = AddToolButton(ToolBar3, "ToolButton4", "Make", MakeImage);
    ToolButton2 = AddToolButton(ToolBar3, "ToolButton2", "Save", SaveImage);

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
    bar->setFixedHeight(ToolBarHeight);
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

QToolButton* TForm1::AddToolButton(QToolBar* bar, const char* name, const QString& hint,
                                   int imageIndex) {
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setText(hint);
    button->setIcon(ImageList1->Image(imageIndex));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setAutoRaise(true);
    button->setFixedSize(ToolButtonSize);
    bar->addWidget(button);
    return button;
}

void TForm1::CreateDialogs() {
    OpenDialog1 = new vcl::TOpenDialog(this);
    OpenDialog1->setObjectName("OpenDialog1");
    OpenDialog1->Filter = "Sokoban Files (*.slc)";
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
    onTrigger(NextLevel, &TForm1::NextLevelExecute);
    onTrigger(NextLine, &TForm1::NextLineExecute);
    onTrigger(NextFile, &TForm1::NextFileExecute);
    onTrigger(About1, &TForm1::About1Click);
    onClick(ToolButton1, &TForm1::ToolButton1Click);
    onClick(ToolButton2, &TForm1::ToolButton2Click);
    onClick(ToolButton3, &TForm1::ToolButton3Click);
    onClick(ToolButton4, &TForm1::ToolButton4Click);
    onClick(ToolButton5, &TForm1::ToolButton5Click);
    onClick(ToolButton6, &TForm1::ToolButton6Click);
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (placed_) return;
    placed_ = true;
    // Where the window system draws a frame, the design size is the outer one.
    const QSize frame = frameGeometry().size() - geometry().size();
    if (frame.width() > 0 || frame.height() > 0) resize(DesignSize - frame);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched != ListBox1->viewport()) return QMainWindow::eventFilter(watched, event);
    // Entries dragged within the list are the list's own business.
    if (auto* drop = dynamic_cast<QDropEvent*>(event); drop && drop->source() == ListBox1)
        return false;
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* move = static_cast<QDragMoveEvent*>(event);
            if (DroppedCollections(move->mimeData()).empty())
                move->ignore();
            else
                move->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const std::vector<std::string> paths = DroppedCollections(drop->mimeData());
            if (paths.empty()) {
                drop->ignore();
            } else {
                vcl::Guarded([this, &paths] { AddToFileList(paths); })();
                drop->acceptProposedAction();
            }
            return true;
        }
        default:
            return QMainWindow::eventFilter(watched, event);
    }
}

// LevelLines, LevelCounts and the scanner state live in the converter, which
// exists from FormCreate to FormDestroy.
void TForm1::NextFileExecute(QObject*) {
    Converter_->Scanner.NextFileExecute();
}
void TForm1::NextLevelExecute(QObject*) {
    Converter_->Scanner.NextLevelExecute();
}
void TForm1::NextLineExecute(QObject*) {
    Converter_->Scanner.NextLineExecute();
}

void TForm1::FormCreate(QObject*) {
    Converter_ = std::make_unique<caisson::LevelConverter>();
}

void TForm1::FormDestroy(QObject*) {
    Converter_.reset();
}

void TForm1::ToolButton1Click(QObject*) {
    if (!OpenDialog1->Execute()) return;
    AddToFileList(OpenDialog1->Files);
}

void TForm1::AddToFileList(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        if (ListBox1Items_->Count() < caisson::MaxEntries) ListBox1Items_->Add(path);
    }
}

void TForm1::ToolButton3Click(QObject*) {
    ListBox1Items_->Clear();
}

void TForm1::ToolButton6Click(QObject*) {
    std::string folder;
    if (!vcl::SelectDirectory("Destination", folder)) return;
    PageControl1->setCurrentWidget(TabSheet2);
    Converter_->MakeLevelTexts(*ListBox1Items_, folder, *Memo1Lines_);
}

void TForm1::ToolButton4Click(QObject*) {
    caisson::MakeBatchLines(ListBox1Items_->Count(), *Memo2Lines_);
}

void TForm1::ToolButton2Click(QObject*) {
    SaveLines(SaveDialog1, ".bat", *Memo2Lines_);
}

void TForm1::ToolButton5Click(QObject*) {
    SaveLines(SaveDialog2, ".txt", *Memo1Lines_);
}

void TForm1::SaveLines(vcl::TSaveDialog* dialog, const char* extension,
                       const caisson::TStrings& lines) {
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
