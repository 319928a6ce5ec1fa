// From the file list to calculator files in one step: the Options menu with
// split mode, the action that writes the level texts and runs calcwrap on
// each, the progress of both Makes and the summary on the Info page.

#include <QActionGroup>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <utility>

#include "MakeJob.h"
#include "Unit1.h"
#include "caisson/conversion.h"
#include "caisson/earlier_run.h"
#include "caisson/wrap.h"
#include "levelview/FileListBox.h"
#include "pictures.h"
#include "settings.h"
#include "summary.h"
#include "trash.h"
#include "vcl/application.h"
#include "vcl/bytes.h"
#include "vcl/dialogs.h"
#include "vcl/progress.h"

namespace {

// No standard key of Qt's on any platform is Ctrl+Shift+M.
const QKeySequence kMakeCalculatorFilesKeys(Qt::CTRL | Qt::SHIFT | Qt::Key_M);

// Keeps the window's controls and actions (menu items, shortcuts) from
// changing the list or starting anything else while a run works; the
// function returned gives back what was enabled before.
std::function<void()> DisableControls(QWidget* window, std::initializer_list<QWidget*> widgets) {
    std::vector<QPointer<QWidget>> disabled;
    for (QWidget* widget : widgets) {
        widget->setEnabled(false);
        disabled.emplace_back(widget);
    }
    std::vector<QPointer<QAction>> actions;
    for (QAction* action : window->findChildren<QAction*>()) {
        if (!action->isEnabled()) continue;
        action->setEnabled(false);
        actions.emplace_back(action);
    }
    return [disabled, actions] {
        for (const QPointer<QWidget>& widget : disabled)
            if (widget) widget->setEnabled(true);
        for (const QPointer<QAction>& action : actions)
            if (action) action->setEnabled(true);
    };
}

// The answer to text with the choice's detail and buttons.
caisson::EarlierRunAnswer Ask(const QString& text, const caisson::EarlierRunChoice& choice) {
    QStringList answers;
    for (const caisson::EarlierRunAnswer answer : choice.answers)
        answers << QString::fromUtf8(caisson::AnswerText(answer));
    const int index = vcl::AskChoice(text, answers, QString::fromStdString(choice.detail));
    return index >= 0 && index < static_cast<int>(choice.answers.size())
               ? choice.answers[static_cast<std::size_t>(index)]
               : caisson::EarlierRunAnswer::Cancel;
}

// Asks what becomes of the files of an earlier run in folder that this run
// does not write; false for Cancel. Remove moves them to the desktop's
// trash, so that a wrong answer can be undone: each file's trash is found,
// and made where it is missing, before any file moves, and when one has
// none, none is moved. Nothing is deleted for good unless the user says so,
// when the trash cannot take them. The core spares the listed collections,
// as they are when each file's turn comes. trashed is how many went to
// the trash.
bool AskAboutEarlierRun(const std::string& folder, const std::vector<std::string>& names,
                        const std::vector<std::string>& collections, std::size_t& trashed) {
    using Answer = caisson::EarlierRunAnswer;
    trashed = 0;
    const Answer answer = Ask(vcl::DisplayText(caisson::EarlierRunQuestion(folder, names)),
                              caisson::EarlierRunChoices(/*trash=*/true));
    if (answer != Answer::PutAway) return answer != Answer::Cancel;
    std::string why;
    std::map<std::string, trash::Place> places;
    for (const std::string& name : names) {
        const std::string path = caisson::JoinPath(folder, name);
        // One gone meanwhile needs no trash.
        std::error_code gone;
        if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, gone)))
            continue;
        trash::Place place = trash::TrashFor(path);
        if (place.folder.empty()) {
            why = place.problem;
            break;
        }
        places.emplace(path, std::move(place));
    }
    std::vector<std::string> left;
    if (why.empty()) {
        // Each file goes to the trash or stays to be asked about: none is
        // deleted here.
        caisson::RemoveEarlierRunFiles(folder, names, collections, [&](const std::string& path) {
            const auto place = places.find(path);
            const std::optional<std::string> problem =
                place == places.end() ? std::optional<std::string>(path + ": not found before")
                                      : trash::MoveToTrash(path, place->second);
            if (problem) {
                if (left.empty()) why = *problem;
                left.push_back(caisson::ExtractFileName(path));
            } else {
                ++trashed;
            }
            return true;
        });
    } else {
        left = names;
    }
    if (left.empty()) return true;
    const Answer again =
        Ask(vcl::DisplayText(caisson::TrashRefusalQuestion(left.size(), names.size(), why)),
            caisson::TrashRefusalChoices(/*movedNone=*/left.size() == names.size()));
    if (again == Answer::Delete) caisson::RemoveEarlierRunFiles(folder, left, collections);
    return again != Answer::Cancel;
}

const char* StepLabel(caisson::MakeStep step) {
    switch (step) {
        case caisson::MakeStep::Reading:
            return "Reading the collections\u2026";
        case caisson::MakeStep::Writing:
            return "Writing the level texts\u2026";
        case caisson::MakeStep::Wrapping:
            return "Making the calculator files\u2026";
    }
    return "";
}

// The folder in the desktop's file manager, through xdg-open (xdg-utils). Its
// file: URL is made from the path's bytes, so any name reaches it unchanged.
void OpenInFileManager(const std::string& folder) {
    const QString launcher = QStandardPaths::findExecutable("xdg-open");
    if (launcher.isEmpty()) {
        vcl::MessageDlg(
            "Cannot open " + vcl::DisplayText(folder) + ": no program to open folders was found.",
            QMessageBox::Warning,
            "Open folder runs xdg-open, of the xdg-utils package; install it, or "
            "open the folder in your file manager.");
        return;
    }
    const QByteArray url = "file://" + vcl::ToByteArray(folder).toPercentEncoding("/");
    if (!QProcess::startDetached(launcher, {QString::fromLatin1(url)}))
        vcl::MessageDlg("Cannot open " + vcl::DisplayText(folder) + ": xdg-open did not start.",
                        QMessageBox::Warning);
}

}  // namespace

void TForm1::CreateMakeCalculatorFiles() {
    Options1 = new QMenu("O&ptions", MainMenu1);
    Options1->setObjectName("Options1");
    MainMenu1->insertMenu(N1->menuAction(), Options1);
    SplitLargeCollections1 = Options1->addAction("&Split large collections");
    SplitLargeCollections1->setObjectName("SplitLargeCollections1");
    SplitLargeCollections1->setCheckable(true);
    SplitLargeCollections1->setChecked(settings::SplitLargeCollections());
    connect(SplitLargeCollections1, &QAction::toggled, this,
            [](bool on) { settings::SetSplitLargeCollections(on); });
    SplitLargeCollections1->setToolTip(
        "Cut a collection too large for one calculator variable into parts, between levels");

    // The calculator the files are for, and the group file: both as they
    // were last left.
    Calculator1 = Options1->addMenu("&Calculator");
    Calculator1->setObjectName("Calculator1");
    auto* calculators = new QActionGroup(Calculator1);
    calculators->setExclusive(true);
    const auto addCalculator = [this, calculators](const caisson::Calculator& calculator,
                                                   const QString& text, const char* name) {
        QAction* action = Calculator1->addAction(text);
        action->setObjectName(name);
        action->setCheckable(true);
        action->setActionGroup(calculators);
        action->setChecked(settings::Calculator().option == calculator.option);
        connect(action, &QAction::toggled, this, [&calculator](bool on) {
            if (on) settings::SetCalculator(calculator);
        });
        return action;
    };
    TI891 = addCalculator(caisson::TI89, "TI-&89 (.89y)", "TI891");
    TI92Plus1 = addCalculator(caisson::TI92Plus, "TI-9&2 Plus (.9xy)", "TI92Plus1");
    GroupFile1 = Options1->addAction("Also one &group file to send them all");
    GroupFile1->setObjectName("GroupFile1");
    GroupFile1->setCheckable(true);
    GroupFile1->setChecked(settings::GroupFile());
    connect(GroupFile1, &QAction::toggled, this, [](bool on) { settings::SetGroupFile(on); });
    GroupFile1->setToolTip(QString("Also write %1 (%2 for the TI-92 Plus), holding every level "
                                   "text's variable: one transfer sends them all")
                               .arg(QString::fromStdString(caisson::GroupFileName(
                                        caisson::GroupFileStem, caisson::TI89)),
                                    QString::fromStdString(caisson::GroupFileName(
                                        caisson::GroupFileStem, caisson::TI92Plus))));
    Options1->setToolTipsVisible(true);

    // The way from the list to what goes onto the calculator: a picture of
    // its own, the File menu's first item and default, a bold name.
    const QIcon picture = pictures::Icon(pictures::Picture::MakeCalculatorFiles);
    MakeCalculatorFiles1 = new QAction(picture, "Make &calculator files\u2026", this);
    MakeCalculatorFiles1->setObjectName("MakeCalculatorFiles1");
    MakeCalculatorFiles1->setShortcut(kMakeCalculatorFilesKeys);
    File1->insertAction(File1->actions().value(0), MakeCalculatorFiles1);
    File1->insertSeparator(File1->actions().value(1));
    File1->setDefaultAction(MakeCalculatorFiles1);

    ToolButton7 = AddToolButton(ToolBar1, "ToolButton7", "Make c&alculator files", 0);
    ToolButton7->setIcon(picture);
    QFont bold = ToolButton7->font();
    bold.setBold(true);
    ToolButton7->setFont(bold);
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
    // It takes the focus after a Make, so that the keyboard (and a screen
    // reader) is where the news is.
    SummaryText1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    SummaryText1->setFocusPolicy(Qt::StrongFocus);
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
    connect(OpenFolder1, &QPushButton::clicked, this,
            vcl::Guarded([this] { OpenInFileManager(SummaryFolder_); }));
}

const caisson::Calculator& TForm1::ChosenCalculator() const {
    return TI92Plus1->isChecked() ? caisson::TI92Plus : caisson::TI89;
}

std::optional<std::string> TForm1::ChosenGroup() const {
    if (!GroupFile1->isChecked()) return std::nullopt;
    return std::string(caisson::GroupFileStem);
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
    if (Job_) return;
    caisson::MakeRequest request;
    request.entries = caisson::EntryPaths(*ListBox1Items_);
    request.folder = folder;
    request.split = SplitLargeCollections1->isChecked();
    request.calculator = ChosenCalculator();
    request.group = ChosenGroup();
    // Pasted collections are read from memory, the others from their files.
    request.read = levelview::Pasted().Reader();
    if (calcwrap) {
        request.calcwrap = *calcwrap;
        // One calcwrap per core, as caisson-cli runs them.
        request.concurrentWraps = std::thread::hardware_concurrency();
    }
    EnableControls_ = DisableControls(this, {PageControl1, MainMenu1});
    Progress_ = std::make_unique<vcl::TProgress>(this, calcwrap ? "Make calculator files" : "Make");
    // The question and the trash are the window's: the job goes on once the
    // files are dealt with, or stops on Cancel.
    const std::vector<std::string> collections = request.entries;
    EarlierRunTrashed_ = 0;
    Job_ = std::make_unique<MakeJob>(
        std::move(request), [this, folder, collections](const std::vector<std::string>& names) {
            return AskAboutEarlierRun(folder, names, collections, EarlierRunTrashed_);
        });
    connect(Job_.get(), &MakeJob::Step, this,
            [this](caisson::MakeStep step, std::size_t done, std::size_t total) {
                if (!Progress_) return;
                if (done == 0) Progress_->SetLabel(StepLabel(step));
                Progress_->Step(done, total);
            });
    connect(Job_.get(), &MakeJob::ReportCleared, this, [this] { Memo1Lines_->Clear(); });
    connect(Job_.get(), &MakeJob::ReportLines, this,
            [this](const QByteArrayList& lines) { Memo1Lines_->AddLines(lines); });
    connect(Progress_.get(), &vcl::TProgress::Canceled, Job_.get(), &MakeJob::Cancel);
    connect(Job_.get(), &MakeJob::Finished, this, vcl::Guarded([this] { MakeEnded(); }));
    Job_->Start();
}

void TForm1::MakeEnded() {
    if (!Job_) return;
    Job_->Wait();
    const std::unique_ptr<MakeJob> job = std::move(Job_);
    Progress_.reset();
    if (EnableControls_) std::exchange(EnableControls_, nullptr)();
    if (!HandedFiles_.empty()) ListHandedFilesWhenFree();
    if (job->Refusal()) {
        // Nothing was written: no summary of an earlier Make beside the error.
        Summary1->hide();
        std::rethrow_exception(job->Refusal());
    }
    Converter_->LastMake = *job->Record();
    // Only the window knows which of the files it removed went to the trash.
    Converter_->LastMake->earlierRun.trashed = EarlierRunTrashed_;
    const caisson::MakeRecord& made = *Converter_->LastMake;
    SummaryFolder_ = made.folder;
    SummaryText1->setText(
        MakeSummary(made, static_cast<levelview::FileListBox*>(ListBox1)->SplitWouldConvert()));
    // A run that failed somewhere says so in the error colour.
    QPalette palette;  // only the roles set here differ from the window's
    if (SummaryTellsFailure(made)) {
        palette.setColor(QPalette::ToolTipBase, kSummaryFailureBackground);
        palette.setColor(QPalette::ToolTipText, kSummaryFailureText);
    }
    Summary1->setPalette(palette);
    SummaryText1->setPalette(palette);
    Summary1->show();
    SummaryText1->setFocus(Qt::OtherFocusReason);
    if (made.error) std::rethrow_exception(made.error);
}

bool TForm1::Making() const {
    return Job_ != nullptr;
}

void TForm1::CancelMakeAndWait() {
    if (!Job_) return;
    Job_->Cancel();
    Job_->Wait();
}
