#include "cli.h"

#include <sys/stat.h>

#include <functional>
#include <new>
#include <optional>

#include "caisson/batch.h"
#include "caisson/conversion.h"
#include "caisson/split.h"
#include "caisson/sysutils.h"
#include "caisson/version.h"
#include "caisson/wrap.h"

namespace caisson {

namespace {

constexpr const char* kUsage =
    "usage: caisson-cli [-b BATCHFILE] [--split] [--wrap] [--] DEST COLLECTION...\n";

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
    "  -h, --help    print this help and exit\n"
    "  --version     print the version and exit\n"
    "  --            end of the options: every argument after it is DEST or a\n"
    "                COLLECTION, even one that begins with -\n"
    "Options may stand anywhere among the other arguments.\n"
    "\n"
    "Exit status: 0 after a complete run; 1 when an error ended it, when the\n"
    "batch file cannot be written, or when the report cannot be written to\n"
    "standard output; 2 for a usage error and for a run that would write over\n"
    "one of its collections (nothing is written then).\n";

struct Options {
    std::optional<std::string> batchFile;
    bool split = false;
    bool wrap = false;
    std::string dest;
    std::vector<std::string> collections;
};

int UsageError(std::ostream& err, const std::string& problem) {
    err << "caisson-cli: " << problem << '\n' << kUsage;
    return kExitUsage;
}

// The message of the error a user can meet in step; nothing when it succeeds.
std::optional<std::string> ErrorOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const Exception& error) {
        // The message, then the system's reason: "...: Permission denied".
        std::string message = error.what();
        if (!error.Reason().empty()) message += ": " + error.Reason();
        return message;
    } catch (const std::bad_alloc&) {
        return "out of memory";
    }
    return std::nullopt;
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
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
        } else {
            return UsageError(err, "unknown option " + arg);
        }
    }
    if (operands.empty()) return UsageError(err, "no destination folder given");
    options.dest = operands.front();
    options.collections.assign(operands.begin() + 1, operands.end());

    if (options.collections.size() > MaxEntries) {
        return UsageError(err, Format("too many collections: %lu (at most %lu)",
                                      static_cast<unsigned long>(options.collections.size()),
                                      static_cast<unsigned long>(MaxEntries)));
    }
    if (!IsFolder(options.dest)) {
        return UsageError(err, options.dest + ": not an existing folder");
    }

    // Without calcwrap nothing is converted.
    CalcwrapSearch calcwrap;
    if (options.wrap) {
        calcwrap = FindCalcwrap();
        if (calcwrap.program.empty()) {
            err << "caisson-cli: calcwrap not found: looked in " << DescribeSearch(calcwrap)
                << '\n';
            return kExitUsage;
        }
    }

    TStringList entries;
    for (const std::string& path : options.collections) entries.Add(path);
    try {
        CheckCollectionsSpared(entries, options.dest);
    } catch (const ECollectionOverwrite& error) {
        err << "caisson-cli: " << error.what() << '\n';
        return kExitUsage;
    }
    TStringList report;
    LevelConverter converter;
    bool refused = false;
    std::optional<std::string> failure = ErrorOf([&] {
        try {
            converter.MakeLevelTexts(entries, options.dest, report, MakeOptions{options.split, {}});
        } catch (const ETooManyLevelTexts&) {
            refused = true;
            throw;
        } catch (const ECollectionOverwrite&) {  // a part's number, in split mode
            refused = true;
            throw;
        }
    });
    if (refused) {
        err << "caisson-cli: " << *failure << '\n';
        return kExitUsage;
    }
    // After an error the lines of the entries done before it are still news.
    for (const std::string& line : report.lines()) out << line << '\n';
    const bool complete = !failure && converter.LastMake && converter.LastMake->complete;
    if (complete) {
        if (const auto warning = NameClashWarning(*converter.LastMake)) {
            err << "caisson-cli: warning: " << *warning << '\n';
        }
    }
    if (complete && options.batchFile) {
        failure = ErrorOf([&] {
            TStringList batch;
            MakeBatchLines(converter.LastMake->FileNumbers(), batch);
            batch.SaveToFile(ForceExtension(*options.batchFile, ".bat"));
        });
    }
    std::size_t wrapsFailed = 0;
    if (complete && options.wrap) {
        const std::vector<CalculatorFile> files =
            WrapLevelTexts(calcwrap.program, options.dest, converter.LastMake->FileNumbers());
        for (const CalculatorFile& file : files) {
            out << file.outcome.message << '\n';
            if (!file.outcome.ok) ++wrapsFailed;
        }
    }
    int status = kExitOk;
    if (failure) {
        err << "caisson-cli: " << *failure << '\n';
        status = kExitFailure;
    }
    if (wrapsFailed > 0) {
        err << "caisson-cli: " << wrapsFailed << " of " << converter.LastMake->levelTexts.size()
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
