#include "headless.h"

#include <new>
#include <optional>
#include <sstream>

#include "caisson/earlier_run.h"
#include "caisson/make.h"
#include "caisson/summary.h"
#include "caisson/sysutils.h"
#include "caisson/version.h"
#include "caisson/visible_name.h"
#include "inprocess_wrap.h"

namespace web {

namespace {

constexpr int kExitFailure = 1;  // an error ended the run
constexpr int kExitUsage = 2;    // nothing was done
constexpr int kExitSkipped = 3;  // done, but some listed collections were skipped

constexpr const char* kProgram = "caisson.mjs";
constexpr const char* kUsage =
    "usage: caisson.mjs [--split] [--92] [-b BATCHFILE] [--] DEST COLLECTION...\n";
constexpr const char* kHelp =
    "Converts Sokoban level collections (.slc) into the level texts crates00.txt,\n"
    "crates01.txt, ... in the folder DEST and wraps each into the calculator file\n"
    "crates00.89y, ..., as caisson-cli --wrap does, with calcwrap built in.\n"
    "\n"
    "  -b BATCHFILE  also write the batch file of calcwrap commands; its\n"
    "                extension is forced to .bat\n"
    "  --split       split a collection too large for one calculator variable\n"
    "                into parts between levels\n"
    "  --92          make TI-92 Plus files (.9xy) instead of TI-89 ones (.89y)\n"
    "  -h, --help    print this help and exit\n"
    "  --version     print the version and exit\n"
    "\n"
    "Exit status: 0 after a complete run that skipped no collection; 1 when an\n"
    "error ended it or a calculator file could not be made; 2 for a usage\n"
    "error, for a run that would write over one of its collections and for\n"
    "more than 256 collections or level texts (nothing is written then); 3\n"
    "after a run that skipped some collections, unreadable or oversize (each\n"
    "is named on standard error, with why).\n";

// The report, kept line by line for the caller to print: as it is, and as
// shown on a terminal.
class ReportText final : public caisson::TStrings {
  public:
    ReportText(std::string& text, std::string& shown) : text_(text), shown_(shown) {}
    std::size_t Count() const override { return count_; }
    std::string Get(std::size_t) const override { return {}; }
    void Add(std::string_view line) override {
        text_.append(line);
        text_ += '\n';
        shown_ += caisson::VisibleName(line);
        shown_ += '\n';
        ++count_;
    }
    void Clear() override {}

  private:
    std::string& text_;
    std::string& shown_;
    std::size_t count_ = 0;
};

// A message: its names show their invisible characters, as caisson-cli's do.
void Say(std::ostream& err, std::string_view message) {
    err << kProgram << ": " << caisson::VisibleName(message) << '\n';
}

}  // namespace

HeadlessRun RunHeadless(const std::vector<std::string>& args) {
    HeadlessRun run;
    std::ostringstream err;
    auto usageError = [&](const std::string& problem) {
        run.err = std::string(kProgram) + ": " + caisson::VisibleName(problem) + "\n" + kUsage;
        run.status = kExitUsage;
        return run;
    };

    caisson::MakeRequest request;
    const Calculator* calculator = &caisson::TI89;
    std::vector<std::string> operands;
    bool optionsEnded = false;
    for (std::size_t next = 0; next < args.size(); ++next) {
        const std::string& arg = args[next];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            operands.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            run.out = std::string(kUsage) + "\n" + kHelp;
            return run;
        } else if (arg == "--version") {
            run.out = std::string(kProgram) + " " + caisson::Version + "\n";
            return run;
        } else if (arg == "-b") {
            if (next + 1 >= args.size()) return usageError("option -b needs a file name");
            request.batchFile = args[++next];
        } else if (arg == "--split") {
            request.split = true;
        } else if (arg == "--92") {
            calculator = &caisson::TI92Plus;
        } else {
            return usageError("unknown option " + arg);
        }
    }
    if (operands.empty()) return usageError("no destination folder given");
    request.folder = operands.front();
    request.entries.assign(operands.begin() + 1, operands.end());
    if (!caisson::IsFolder(request.folder))
        return usageError(request.folder + ": not an existing folder");

    request.calcwrap = "calcwrap";
    request.calculatorExtension = std::string(calculator->extension);
    request.runWrap = [calculator](const std::string&, std::size_t fileNumber,
                                   const std::string& folder, const caisson::WrapLimits&) {
        return WrapInProcess(*calculator, fileNumber, folder);
    };
    request.earlierRun = [&request, &err](const std::vector<std::string>& names) {
        Say(err, "warning: " + caisson::EarlierRunWarning(request.folder, names));
        return true;
    };

    ReportText report(run.out, run.shownOut);
    caisson::MakeRecord made;
    try {
        made = caisson::MakeFiles(request, report);
    } catch (const caisson::ERunRefused& error) {
        Say(err, error.what());
        run.err = err.str();
        run.status = kExitUsage;
        return run;
    } catch (const std::bad_alloc&) {
        made.error = std::current_exception();
    }
    if (made.complete) {
        if (const auto warning = caisson::NameClashWarning(made)) Say(err, "warning: " + *warning);
    }
    // The collections skipped, each with why, and what --split would do.
    if (const auto skipped = caisson::SkippedCollectionLines(made); !skipped.empty()) {
        for (const std::string& line : skipped) Say(err, line);
        if (const auto hint = caisson::SplitHint(made, caisson::SplitWouldConvert(made), "--split"))
            Say(err, *hint);
        run.status = kExitSkipped;
    }
    if (made.error) {
        Say(err, made.ErrorText());
        run.status = kExitFailure;
    }
    if (const std::size_t failed = made.WrapsFailed(); failed > 0) {
        err << kProgram << ": " << failed << " of " << made.FileNumbers().size()
            << " calculator files could not be made\n";
        run.status = kExitFailure;
    }
    run.err = err.str();
    return run;
}

}  // namespace web
