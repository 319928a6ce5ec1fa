#include "cli.h"

#include <functional>
#include <new>
#include <optional>

#include "caisson/batch.h"
#include "caisson/earlier_run.h"
#include "caisson/make.h"
#include "caisson/summary.h"
#include "caisson/sysutils.h"
#include "caisson/version.h"
#include "caisson/visible_name.h"
#include "caisson/wrap.h"

namespace caisson {

namespace {

constexpr const char* kUsage =
    "usage: caisson-cli [-b BATCHFILE] [--split] [--wrap] [--clean] [--] DEST COLLECTION...\n";

constexpr const char* kHelp =
    "Converts Sokoban level collections (.slc) into the level texts crates00.txt,\n"
    "crates01.txt, ... in the folder DEST, one per COLLECTION in the order given,\n"
    "and prints one report line per collection and the total.\n"
    "\n"
    "  -b BATCHFILE  also write the batch file of calcwrap commands, one per\n"
    "                level text written; its extension is forced to .bat\n"
    "  --split       judge each collection by its level text: one that does not\n"
    "                fit a calculator variable (65512 bytes) is split between\n"
    "                levels into parts, each taking the next file number\n"
    "                (collections up to 64 MiB are read)\n"
    "  --wrap        then run calcwrap (from caisson-cli's folder, else PATH) in\n"
    "                DEST on each level text written: DEST gets cratesNN.89y;\n"
    "                calcwrap's messages follow the total line\n"
    "  --clean       first delete for good the files of an earlier run in DEST\n"
    "                that this run does not write (cratesNN.txt, cratesNN.89y,\n"
    "                cratesNN.9xy with NN of two or three digits), each named on\n"
    "                standard error; without it they are named in a warning and\n"
    "                stay\n"
    "  -h, --help    print this help and exit\n"
    "  --version     print the version and exit\n"
    "  --            end of the options: every argument after it is DEST or a\n"
    "                COLLECTION, even one that begins with -\n"
    "Options may stand anywhere among the other arguments.\n"
    "\n"
    "Exit status: 0 after a complete run that skipped no collection; 1 when an\n"
    "error ended it, when the batch file cannot be written, or when the report\n"
    "cannot be written to standard output; 2 for a usage error, for a run that\n"
    "would write over one of its collections, for more than 256 collections or\n"
    "level texts, and when --wrap finds no calcwrap (nothing is written then);\n"
    "3 after a run that skipped some collections, unreadable or oversize (each\n"
    "is named on standard error, with why).\n";

struct Options {
    std::optional<std::string> batchFile;
    bool split = false;
    bool wrap = false;
    bool clean = false;
    std::string dest;
    std::vector<std::string> collections;
};

// A message on err: its names show their invisible characters (VisibleName).
void Say(std::ostream& err, std::string_view message) {
    err << "caisson-cli: " << VisibleName(message) << '\n';
}

int UsageError(std::ostream& err, const std::string& problem) {
    Say(err, problem);
    err << kUsage;
    return kExitUsage;
}

// The report, each line written out as soon as it is known, so that what
// was done is on record even when the run is ended by a signal. On a
// terminal its names show their invisible characters; elsewhere the lines
// keep their bytes.
class ReportStream final : public TStrings {
  public:
    ReportStream(std::ostream& out, ReportTo to) : out_(out), to_(to) {}
    std::size_t Count() const override { return count_; }
    std::string Get(std::size_t) const override { return {}; }
    void Add(std::string_view line) override {
        if (to_ == ReportTo::Terminal)
            out_ << VisibleName(line) << '\n';
        else
            out_ << line << '\n';
        out_.flush();
        ++count_;
    }
    void Clear() override {}

  private:
    std::ostream& out_;
    ReportTo to_;
    std::size_t count_ = 0;
};

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           ReportTo reportTo) {
    Options options;
    std::vector<std::string> operands;
    bool optionsEnded = false;
    // Options may stand anywhere; after "--" every argument is an operand.
    for (std::size_t next = 0; next < args.size(); ++next) {
        const std::string& arg = args[next];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            operands.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            out << kUsage << '\n' << kHelp;
            out.flush();
            return out ? kExitOk : kExitFailure;
        } else if (arg == "--version") {
            out << "caisson-cli " << Version << '\n';
            out.flush();
            return out ? kExitOk : kExitFailure;
        } else if (arg == "-b") {
            if (next + 1 >= args.size()) return UsageError(err, "option -b needs a file name");
            options.batchFile = args[++next];
        } else if (arg == "--split") {
            options.split = true;
        } else if (arg == "--wrap") {
            options.wrap = true;
        } else if (arg == "--clean") {
            options.clean = true;
        } else {
            return UsageError(err, "unknown option " + arg);
        }
    }
    if (operands.empty()) return UsageError(err, "no destination folder given");
    options.dest = operands.front();
    options.collections.assign(operands.begin() + 1, operands.end());

    if (!IsFolder(options.dest)) {
        return UsageError(err, options.dest + ": not an existing folder");
    }

    MakeRequest request;
    request.entries = options.collections;
    request.folder = options.dest;
    request.split = options.split;
    request.batchFile = options.batchFile;
    if (options.wrap) {
        // Without calcwrap nothing is converted.
        const CalcwrapSearch calcwrap = FindCalcwrap();
        if (calcwrap.program.empty()) {
            Say(err, "calcwrap not found: looked in " + DescribeSearch(calcwrap));
            return kExitUsage;
        }
        request.calcwrap = calcwrap.program;
        // Nothing here watches the wraps one by one: several calcwraps run
        // at once, one per core (the core caps it), the report in order.
        request.concurrentWraps = 4;
    }

    // Old files beside the new ones read as part of this run.
    request.earlierRun = [&options, &err](const std::vector<std::string>& names) {
        if (options.clean) {
            // Deleted, not put in a trash: each is named.
            RemoveEarlierRunFiles(options.dest, names, options.collections, {},
                                  [&err](const std::string& path) {
                                      Say(err, "removed " + path + " for good");
                                      err.flush();
                                  });
        } else {
            Say(err, "warning: " + EarlierRunWarning(options.dest, names));
            err.flush();
        }
        return true;
    };

    ReportStream report(out, reportTo);
    MakeRecord made;
    try {
        made = MakeFiles(request, report);
    } catch (const ERunRefused& error) {
        Say(err, error.what());
        return kExitUsage;
    } catch (const std::bad_alloc&) {
        made.error = std::current_exception();
    }
    int status = kExitOk;
    if (made.complete) {
        if (const auto warning = NameClashWarning(made)) {
            Say(err, "warning: " + *warning);
        }
    }
    // The collections skipped, each with why, and what --split would do.
    if (const std::vector<std::string> skipped = SkippedCollectionLines(made); !skipped.empty()) {
        for (const std::string& line : skipped) Say(err, line);
        if (const auto hint = SplitHint(made, SplitWouldConvert(made), "--split")) Say(err, *hint);
        status = kExitSkipped;
    }
    if (made.error) {
        Say(err, made.ErrorText());
        status = kExitFailure;
    }
    if (const std::size_t failed = made.WrapsFailed(); failed > 0) {
        err << "caisson-cli: " << failed << " of " << made.FileNumbers().size()
            << " calculator files could not be made\n";
        status = kExitFailure;
    }
    out.flush();
    if (!out) {
        err << "caisson-cli: cannot write the report to standard output\n";
        status = kExitFailure;
    }
    return status;
}

}  // namespace caisson
