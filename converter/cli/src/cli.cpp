/*
 * Turns command-line arguments into one conversion run and its exit status, for a program that
 * starts calcwrap or one that has it built in. The table kOptions drives the usage line, the help
 * and the parsing alike, so what a program prints and what it accepts stay in step. RunCli sorts
 * the arguments into options and operands, checks them, and fills a MakeRequest that MakeOrRefuse
 * carries out. Report lines reach the output through ReportStream while the run goes on; messages
 * go to the error stream through Say. The record of the run then decides the warnings and the
 * status.
 */
#include "cli.h"

#include <functional>
#include <optional>

#include "caisson/batch.h"
#include "caisson/earlier_run.h"
#include "caisson/limits.h"
#include "caisson/make.h"
#include "caisson/summary.h"
#include "caisson/sysutils.h"
#include "caisson/version.h"
#include "caisson/visible_name.h"
#include "caisson/wrap.h"

namespace caisson {

namespace {

// Who has an option: every program, caisson-cli only (it starts calcwrap),
// or a program with calcwrap built in only.
enum class Has { All, Cli, BuiltInWrap };

// Links a row of kOptions to its help text in OptionText and its action in RunCli. A new option
// needs a row and a case in both switches.
enum class OptionId { Batch, Split, Wrap, Clean, Calculator, Calc92, Group, Help, Version, End };

// The spelling and alias include their dashes, since the parser compares them with the whole
// argument. With attached set, argument must not be null: both the help and the "needs =" message
// append it.
struct OptionRow {
    OptionId id;
    const char* spelling;
    const char* alias;     // a second spelling, or nullptr
    const char* argument;  // the argument's name, or nullptr
    Has has;
    bool inUsage;
    bool attached = false;  // the argument follows an '=': --calculator=92
};

// The options, in the order the usage line and the help name them.
constexpr OptionRow kOptions[] = {
    {OptionId::Batch, "-b", nullptr, "BATCHFILE", Has::All, true},
    {OptionId::Split, "--split", nullptr, nullptr, Has::All, true},
    {OptionId::Wrap, "--wrap", nullptr, nullptr, Has::Cli, true},
    {OptionId::Clean, "--clean", nullptr, nullptr, Has::Cli, true},
    {OptionId::Calculator, "--calculator", nullptr, "89|92", Has::All, true, true},
    {OptionId::Calc92, "--92", nullptr, nullptr, Has::All, false},
    {OptionId::Group, "--group", nullptr, "NAME", Has::All, true},
    {OptionId::Help, "-h", "--help", nullptr, Has::All, false},
    {OptionId::Version, "--version", nullptr, nullptr, Has::All, false},
    {OptionId::End, "--", nullptr, nullptr, Has::All, true},
};

// A program counts as having calcwrap built in when its wrap hook is set. For a row marked Cli the
// left comparison is false, so the row is offered only when the hook is empty; for BuiltInWrap it
// is the reverse.
bool Offers(const CliProgram& program, const OptionRow& row) {
    return row.has == Has::All || (row.has == Has::BuiltInWrap) == static_cast<bool>(program.wrap);
}

// What an option does, its lines indented to the help's second column.
std::string OptionText(OptionId id) {
    // An id without a case falls through to the empty text below, and CliHelp then prints no
    // description for it.
    switch (id) {
        case OptionId::Batch:
            return "also write the batch file of calcwrap commands, one per\n"
                   "level text written; its extension is forced to .bat\n";
        // The shift by 20 turns bytes into whole MiB, dropping any remainder: 3145728 bytes would
        // read as 3 MiB. Taking both limits from the constants keeps the help true when they
        // change.
        case OptionId::Split:
            return "judge each collection by its level text: one that does not\n"
                   "fit a calculator variable (" +
                   std::to_string(MaxLevelTextSize) +
                   " bytes) is split between\n"
                   "levels into parts, each taking the next file number\n"
                   "(collections up to " +
                   std::to_string(MaxSplitCollectionSize >> 20) + " MiB are read)\n";
        case OptionId::Wrap:
            return "then run calcwrap (from caisson-cli's folder, else PATH) in\n"
                   "DEST on each level text written: DEST gets cratesNN" +
                   std::string(TI89.extension) + "\n(cratesNN" + std::string(TI92Plus.extension) +
                   " for the TI-92 Plus); calcwrap's messages\n"
                   "follow the total line, then how many calculator files were\n"
                   "made and their size in all\n";
        case OptionId::Clean:
            return "first delete for good the files of an earlier run in DEST\n"
                   "that this run does not write (cratesNN.txt, cratesNN" +
                   std::string(TI89.extension) + ",\ncratesNN" + std::string(TI92Plus.extension) +
                   " with NN of two or three digits), each named on\n"
                   "standard error; without it they are named in a warning and\n"
                   "stay\n";
        case OptionId::Calculator:
            return "the calculator the files are for: 89, the TI-89 (cratesNN" +
                   std::string(TI89.extension) +
                   "),\nthe default, or 92, the TI-92 Plus (cratesNN" +
                   std::string(TI92Plus.extension) +
                   "); the\n"
                   "batch lines run calcwrap " +
                   std::string(TI89.option) + " or " + std::string(TI92Plus.option) + " to match\n";
        case OptionId::Calc92:
            return "short for --calculator=92\n";
        case OptionId::Group:
            return "also make one group file, NAME" + std::string(TI89.groupExtension) + " (NAME" +
                   std::string(TI92Plus.groupExtension) +
                   " for the\n"
                   "TI-92 Plus), in DEST, holding the variable of every level\n"
                   "text, to send in one transfer; the single files stay. The\n"
                   "batch file makes it too, on a last line\n";
        case OptionId::Help:
            return "print this help and exit\n";
        case OptionId::Version:
            return "print the version and exit\n";
        case OptionId::End:
            return "end of the options: every argument after it is DEST or a\n"
                   "COLLECTION, even one that begins with -\n";
    }
    return {};
}

}  // namespace

// Rows with inUsage false, such as --92 and -h, still work and still appear in the help; only this
// line leaves them out. An attached argument is joined by '=', giving [--calculator=89|92], and a
// separate one by a space, giving [-b BATCHFILE].
std::string CliUsage(const CliProgram& program) {
    std::string usage = "usage: " + program.name;
    for (const OptionRow& row : kOptions) {
        if (!row.inUsage || !Offers(program, row)) continue;
        usage += " [";
        usage += row.spelling;
        if (row.argument) {
            usage += row.attached ? "=" : " ";
            usage += row.argument;
        }
        usage += "]";
    }
    return usage + " DEST COLLECTION...\n";
}

// Gives the text without the usage line, which RunCli prints before it. The introduction and the
// exit status paragraph depend on the wrap hook, because a program with calcwrap built in has no
// --wrap to describe.
std::string CliHelp(const CliProgram& program) {
    std::string help =
        "Converts Sokoban level collections (.slc, or text level files such as .txt,\n"
        ".sok, .xsb; told apart by their content) into the level texts crates00.txt,\n";
    if (program.wrap) {
        help +=
            "crates01.txt, ... in the folder DEST and wraps each into the calculator file\n"
            "crates00" +
            std::string(TI89.extension) +
            ", ..., as caisson-cli --wrap does, with calcwrap built in.\n";
    } else {
        help +=
            "crates01.txt, ... in the folder DEST, one per COLLECTION in the order given,\n"
            "and prints one report line per collection and the total.\n";
    }
    help += '\n';
    // Width of the first column, the two leading spaces included. "  -b BATCHFILE" has 14
    // characters and is padded to 16; "  --calculator=89|92" has 20 and goes on its own line.
    constexpr std::size_t kColumn = 16;
    for (const OptionRow& row : kOptions) {
        if (!Offers(program, row)) continue;
        std::string head = std::string("  ") + row.spelling;
        if (row.alias) head += std::string(", ") + row.alias;
        if (row.argument) {
            head += row.attached ? "=" : " ";
            head += row.argument;
        }
        // A head too long for its column stands on a line of its own.
        if (head.size() >= kColumn) {
            help += head + "\n";
            head.clear();
        }
        // Pads a short head, and also turns a head cleared just above into 16 spaces, so the first
        // line of the text is indented in both cases.
        head.resize(kColumn, ' ');
        const std::string text = OptionText(row.id);
        std::size_t start = 0;
        while (start < text.size()) {
            // Every text from OptionText must end with a line feed. Without one, find would return
            // npos, end + 1 would wrap round to 0 and the loop would start over without end.
            const std::size_t end = text.find('\n', start);
            help += (start == 0 ? head : std::string(kColumn, ' ')) +
                    text.substr(start, end - start + 1);
            start = end + 1;
        }
    }
    help +=
        "Options may stand anywhere among the other arguments.\n"
        "\n"
        "Exit status: 0 after a complete run that skipped no collection; 1 when an\n"
        "error ended it, when the batch file cannot be written, or when the report\n"
        "cannot be written to standard output; 2 for a usage error, for a run that\n"
        "would write over one of its collections, for more than " +
        std::to_string(MaxEntries) + " collections or\nlevel texts";
    help += program.wrap ? " (nothing is written then);\n"
                         : ", and when --wrap finds no calcwrap (nothing is written then);\n";
    help +=
        "3 after a run that skipped some collections, unreadable or oversize (each\n"
        "is named on standard error, with why).\n";
    return help;
}

namespace {

// What the parser gathers, starting from the defaults of a run with no options. The calculator is
// a pointer so that a failed lookup can be told by null; it is not null once parsing has
// succeeded.
struct Options {
    std::optional<std::string> batchFile;
    bool split = false;
    const Calculator* calculator = &TI89;
    std::optional<std::string> group;
    bool wrap = false;
    bool clean = false;
    std::string dest;
    std::vector<std::string> collections;
};

// A message on err: its names show their invisible characters (VisibleName).
void Say(const CliProgram& program, std::ostream& err, std::string_view message) {
    err << program.name << ": " << VisibleName(message) << '\n';
}

// Returns the status so that a caller can report the problem and leave in one statement. The usage
// line is written directly, outside Say, and so gets no program name in front.
int UsageError(const CliProgram& program, std::ostream& err, const std::string& problem) {
    Say(program, err, problem);
    err << CliUsage(program);
    return kExitUsage;
}

// The report, each line written out as soon as it is known, so that what
// was done is on record even when the run is ended by a signal. On a
// terminal its names show their invisible characters; elsewhere the lines
// keep their bytes.
class ReportStream final : public TStrings {
  public:
    // Keeps references to both streams, so they must outlive the report.
    ReportStream(std::ostream& out, ReportTo to, std::ostream* shown)
        : out_(out), to_(to), shown_(shown) {}
    // Lines are counted but not kept: Get gives an empty string for any index, and Clear neither
    // takes back what was written nor resets the count.
    std::size_t Count() const override { return count_; }
    std::string Get(std::size_t) const override { return {}; }
    void Add(std::string_view line) override {
        if (to_ == ReportTo::Terminal)
            out_ << VisibleName(line) << '\n';
        else
            out_ << line << '\n';
        out_.flush();
        // The second stream gets the terminal form whatever the first one gets, so the two can
        // differ when a name holds invisible characters.
        if (shown_) *shown_ << VisibleName(line) << '\n';
        ++count_;
    }
    void Clear() override {}

  private:
    std::ostream& out_;
    ReportTo to_;
    std::ostream* shown_;
    std::size_t count_ = 0;
};

}  // namespace

// Works in stages: parse, check the folder and group, build the request, run it, then derive the
// status. The returns before MakeOrRefuse leave with no conversion started.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           ReportTo reportTo, const CliProgram& program, std::ostream* shownOut) {
    const auto say = [&program, &err](std::string_view message) { Say(program, err, message); };
    const auto usageError = [&program, &err](const std::string& problem) {
        return UsageError(program, err, problem);
    };
    Options options;
    std::vector<std::string> operands;
    bool optionsEnded = false;
    // Options may stand anywhere; after "--" every argument is an operand.
    for (std::size_t next = 0; next < args.size(); ++next) {
        const std::string& arg = args[next];
        // An empty argument and a lone "-" are shorter than two characters and count as operands,
        // so "-" can name a collection.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            operands.push_back(arg);
            continue;
        }
        const OptionRow* row = nullptr;
        std::optional<std::string> attached;
        for (const OptionRow& option : kOptions) {
            // An option this program does not offer is passed over and ends as an unknown option,
            // just like a misspelt one.
            if (!Offers(program, option)) continue;
            if (arg == option.spelling || (option.alias && arg == option.alias)) row = &option;
            const std::string joined = option.spelling + std::string("=");
            // For "--calculator=92" the joined text is the 13 characters "--calculator=", which
            // leaves "92" as the value. "--calculator=" leaves an empty value that still counts as
            // given, so it is judged by CalculatorNamed and not by the "needs =" check.
            if (option.attached && arg.compare(0, joined.size(), joined) == 0) {
                row = &option;
                attached = arg.substr(joined.size());
            }
        }
        if (!row) return usageError("unknown option " + arg);
        if (row->attached && !attached)
            return usageError(std::string("option ") + row->spelling + " needs =" + row->argument);
        switch (row->id) {
            case OptionId::End:
                optionsEnded = true;
                break;
            case OptionId::Help:
                // Help and version return at once, so neither needs a DEST. Arguments are handled
                // in order, though: a bad option standing before -h is reported first.
                out << CliUsage(program) << '\n' << CliHelp(program);
                out.flush();
                // The state is read after the flush, since a write error may show only when
                // buffered text goes out.
                return out ? kExitOk : kExitFailure;
            case OptionId::Version:
                out << program.name << ' ' << Version << '\n';
                out.flush();
                return out ? kExitOk : kExitFailure;
            case OptionId::Batch:
                if (next + 1 >= args.size()) return usageError("option -b needs a file name");
                // Takes the next argument as it is, even if it begins with a dash, and steps over
                // it so that it is not parsed again. A later -b replaces an earlier one.
                options.batchFile = args[++next];
                break;
            case OptionId::Split:
                options.split = true;
                break;
            case OptionId::Wrap:
                options.wrap = true;
                break;
            case OptionId::Clean:
                options.clean = true;
                break;
            case OptionId::Calculator:
                options.calculator = CalculatorNamed(*attached);
                if (!options.calculator)
                    return usageError("--calculator takes 89 or 92, not " + *attached);
                break;
            case OptionId::Calc92:
                // Shares its field with --calculator, so the last of the two on the line counts:
                // "--92 --calculator=89" selects the TI-89.
                options.calculator = &TI92Plus;
                break;
            case OptionId::Group:
                if (next + 1 >= args.size()) return usageError("option --group needs a name");
                options.group = args[++next];
                break;
        }
    }
    if (operands.empty()) return usageError("no destination folder given");
    // The first operand is the folder wherever options stand between; the rest keep their order.
    // With a single operand the collection list is empty.
    options.dest = operands.front();
    options.collections.assign(operands.begin() + 1, operands.end());

    if (!IsFolder(options.dest)) {
        return usageError(options.dest + ": not an existing folder");
    }

    // Checked only after the whole line is parsed, because --wrap, -b and the calculator that the
    // name is checked against may all come after --group.
    if (options.group) {
        if (!program.wrap && !options.wrap && !options.batchFile)
            return usageError("--group needs --wrap or -b: calcwrap makes the group file");
        const std::string problem = GroupStemProblem(*options.group, *options.calculator);
        if (!problem.empty()) return usageError(problem);
    }

    MakeRequest request;
    request.entries = options.collections;
    request.folder = options.dest;
    request.split = options.split;
    request.batchFile = options.batchFile;
    request.calculator = *options.calculator;
    if (options.group) request.group = GroupStem(*options.group, *options.calculator);
    if (program.wrap) {
        // A set hook takes precedence and the search for calcwrap is skipped.
        WrapBuiltIn(request, *options.calculator, program.wrap);
    } else if (options.wrap) {
        // Without calcwrap nothing is converted.
        const CalcwrapSearch calcwrap = FindCalcwrap();
        if (calcwrap.program.empty()) {
            say("calcwrap not found: looked in " + DescribeSearch(calcwrap));
            return kExitUsage;
        }
        request.calcwrap = calcwrap.program;
        // Nothing here watches the wraps one by one: several calcwraps run
        // at once, one per core (the core caps it), the report in order.
        request.concurrentWraps = 4;
    }

    // Old files beside the new ones read as part of this run.
    request.earlierRun = [&options, &err, &say](const std::vector<std::string>& names) {
        if (options.clean) {
            // Deleted, not put in a trash: each is named.
            RemoveEarlierRunFiles(options.dest, names, options.collections, {},
                                  [&err, &say](const std::string& path) {
                                      say("removed " + path + " for good");
                                      err.flush();
                                  });
        } else {
            say("warning: " + EarlierRunWarning(options.dest, names));
            err.flush();
        }
        return true;
    };

    ReportStream report(out, reportTo, shownOut);
    const MakeOutcome outcome = MakeOrRefuse(request, report);
    // A refusal comes from the run's own checks and not from the command line's form, so it gives
    // the usage status without the usage line.
    if (outcome.refusal) {
        say(*outcome.refusal);
        return kExitUsage;
    }
    const MakeRecord& made = outcome.record;
    // From here on the order sets the priority: skipped collections give 3, and each later failure
    // overwrites that with 1. Warnings leave the status alone.
    int status = kExitOk;
    if (made.complete) {
        if (const auto warning = NameClashWarning(made)) {
            say("warning: " + *warning);
        }
    }
    // The collections skipped, each with why, and what --split would do.
    if (const std::vector<std::string> skipped = SkippedCollectionLines(made); !skipped.empty()) {
        for (const std::string& line : skipped) say(line);
        if (const auto hint = SplitHint(made, SplitWouldConvert(made), "--split")) say(*hint);
        status = kExitSkipped;
    }
    if (made.error) {
        say(made.ErrorText());
        status = kExitFailure;
    }
    // The total is one file for each file number plus one for the group file if there is one: with
    // three level texts and a group, a single failure reads "1 of 4".
    if (const std::size_t failed = made.WrapsFailed(); failed > 0) {
        err << program.name << ": " << failed << " of "
            << made.FileNumbers().size() + (made.group ? 1 : 0)
            << " calculator files could not be made\n";
        status = kExitFailure;
    }
    // A failed write leaves the stream in a failed state, so this one check also catches report
    // lines lost earlier, after the run has finished its work.
    out.flush();
    if (!out) {
        err << program.name << ": cannot write the report to standard output\n";
        status = kExitFailure;
    }
    return status;
}

}  // namespace caisson
