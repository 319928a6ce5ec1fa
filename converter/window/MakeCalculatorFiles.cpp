// From the file list to calculator files in one step: the Options menu with
// split mode, the action that writes the level texts and runs calcwrap on
// each, the progress of both Makes and the summary on the Info page.

#include <QDesktopServices>
#include <QFile>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

#include "Unit1.h"
#include "caisson/wrap.h"
#include "settings.h"
#include "summary.h"
#include "vcl/application.h"
#include "vcl/bytes.h"
#include "vcl/dialogs.h"
#include "vcl/progress.h"

namespace {

// No standard key of Qt's on any platform is Ctrl+Shift+M.
const QKeySequence kMakeCalculatorFilesKeys(Qt::CTRL | Qt::SHIFT | Qt::Key_M);

// Keeps the window's controls and actions (menu items, shortcuts) from
// starting anything else while a run lets the progress dialog take events;
// gives back what was enabled before.
class ControlsDisabled {
  public:
    explicit ControlsDisabled(QWidget* window, std::initializer_list<QWidget*> widgets)
        : widgets_(widgets) {
        for (QWidget* widget : widgets_) widget->setEnabled(false);
        for (QAction* action : window->findChildren<QAction*>()) {
            if (!action->isEnabled()) continue;
            action->setEnabled(false);
            actions_.push_back(action);
        }
    }
    ~ControlsDisabled() {
        for (QWidget* widget : widgets_) widget->setEnabled(true);
        for (const QPointer<QAction>& action : actions_)
            if (action) action->setEnabled(true);
    }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

  private:
    std::vector<QWidget*> widgets_;
    std::vector<QPointer<QAction>> actions_;
};

}  // namespace

void TForm1::CreateMakeCalculatorFiles() {
    Options1 = new QMenu("O&ptions", MainMenu1);
    Options1->setObjectName("Options1");
    MainMenu1->insertMenu(N1->menuAction(), Options1);
    SplitLargeCollections1 = Options1->addAction("&Split large collections");
    SplitLargeCollections1->setObjectName("SplitLargeCollections1");
    SplitLargeCollections1->setCheckable(true);
    SplitLargeCollections1->setChecked(false);
    SplitLargeCollections1->setToolTip(
        "Cut a collection too large for one calculator variable into parts, between levels");

    MakeCalculatorFiles1 = new QAction(ToolButton6->icon(), "Make &calculator files\u2026", this);
    MakeCalculatorFiles1->setObjectName("MakeCalculatorFiles1");
    MakeCalculatorFiles1->setShortcut(kMakeCalculatorFilesKeys);
    File1->insertAction(File1->actions().value(File1->actions().indexOf(Make1) + 1),
                        MakeCalculatorFiles1);

    constexpr int kMakePicture = 6;  // of ImageList1, as Make on the Files page
    ToolButton7 = AddToolButton(ToolBar1, "ToolButton7", "Make c&alculator files", kMakePicture);
    ToolButton7->setToolTip(QString("Make calculator files (%1)")
                                .arg(kMakeCalculatorFilesKeys.toString(QKeySequence::NativeText)));

    // The summary stands between the Info page's toolbar and its report.
    Summary1 = new QFrame;
    Summary1->setObjectName("Summary1");
    Summary1->setFrameShape(QFrame::StyledPanel);
    Summary1->setAutoFillBackground(true);
    Summary1->setBackgroundRole(QPalette::ToolTipBase);
    SummaryText1 = new QLabel;
    SummaryText1->setObjectName("SummaryText1");
    SummaryText1->setTextFormat(Qt::PlainText);
    SummaryText1->setWordWrap(true);
    SummaryText1->setForegroundRole(QPalette::ToolTipText);
    SummaryText1->setTextInteractionFlags(Qt::TextSelectableByMouse);
    OpenFolder1 = new QPushButton("&Open folder");
    OpenFolder1->setObjectName("OpenFolder1");
    auto* row = new QHBoxLayout(Summary1);
    row->addWidget(SummaryText1, 1);
    row->addWidget(OpenFolder1, 0, Qt::AlignTop);
    static_cast<QVBoxLayout*>(TabSheet2->layout())->insertWidget(1, Summary1);
    Summary1->hide();

    connect(MakeCalculatorFiles1, &QAction::triggered, this,
            vcl::Guarded([this] { MakeCalculatorFiles1Click(MakeCalculatorFiles1); }));
    connect(ToolButton7, &QToolButton::clicked, this,
            vcl::Guarded([this] { MakeCalculatorFiles1Click(ToolButton7); }));
    connect(OpenFolder1, &QPushButton::clicked, this, [this] {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(SummaryFolder_.c_str())));
    });
}

void TForm1::MakeCalculatorFiles1Click(QObject*) {
    // Without calcwrap nothing is converted.
    const caisson::CalcwrapSearch calcwrap = caisson::FindCalcwrap();
    if (calcwrap.program.empty()) {
        vcl::MessageDlg("calcwrap not found: looked in " +
                            vcl::DisplayText(caisson::DescribeSearch(calcwrap)) + ".",
                        QMessageBox::Critical);
        return;
    }
    std::string folder = settings::DestinationFolder();
    if (!vcl::SelectDirectory("Destination", folder)) return;
    settings::SetDestinationFolder(folder);
    PageControl1->setCurrentWidget(TabSheet2);
    MakeInto(folder, &calcwrap.program);
}

void TForm1::MakeInto(const std::string& folder, const std::string* calcwrap) {
    const ControlsDisabled disabled(this, {PageControl1, MainMenu1});
    vcl::TProgress progress(this, calcwrap ? "Make calculator files" : "Make");
    progress.SetLabel("Writing the level texts\u2026");
    caisson::MakeOptions options;
    options.split = SplitLargeCollections1->isChecked();
    options.progress = [&progress](std::size_t done, std::size_t total) {
        return progress.Step(done, total);
    };
    auto showSummary = [this](const QString& text, const std::string& where) {
        SummaryFolder_ = where;
        SummaryText1->setText(text);
        Summary1->show();
    };
    try {
        Converter_->MakeLevelTexts(*ListBox1Items_, folder, *Memo1Lines_, options);
    } catch (const caisson::ETooManyLevelTexts&) {
        throw;  // refused before anything was written: the error box says why
    } catch (const caisson::ECollectionOverwrite&) {
        throw;
    } catch (...) {
        if (Converter_->LastMake) showSummary(MakeSummary(*Converter_->LastMake, nullptr), folder);
        throw;
    }
    const caisson::MakeRecord& made = *Converter_->LastMake;
    if (!calcwrap || !made.complete) {
        showSummary(MakeSummary(made, nullptr), folder);
        return;
    }
    progress.SetLabel("Making the calculator files\u2026");
    const std::vector<caisson::CalculatorFile> files = caisson::WrapLevelTexts(
        *calcwrap, folder, made.FileNumbers(),
        [&progress](std::size_t done, std::size_t total) { return progress.Step(done, total); });
    // calcwrap's messages follow the total line, as caisson-cli prints them.
    for (const caisson::CalculatorFile& file : files) {
        std::size_t start = 0;
        const std::string& message = file.outcome.message;
        while (start <= message.size()) {
            std::size_t end = message.find('\n', start);
            if (end == std::string::npos) end = message.size();
            Memo1Lines_->Add(std::string_view(message).substr(start, end - start));
            start = end + 1;
        }
    }
    showSummary(MakeSummary(made, &files, progress.Cancelled()), folder);
}
