#include "cli.h"

#include <sys/stat.h>

#include <functional>
#include <new>
#include <optional>

#include "caisson/batch.h"
#include "caisson/conversion.h"
#include "caisson/sysutils.h"

namespace caisson {

namespace {

constexpr const char* kUsage = "usage: caisson-cli [-b BATCHFILE] [--] DEST COLLECTION...\n";

constexpr const char* kHelp =
    "Converts Sokoban level collections (.slc) into the level texts crates00.txt,\n"
    "crates01.txt, ... in the folder DEST, one per COLLECTION in the order given,\n"
    "and prints one report line per collection and the total.\n"
    "\n"
    "  -b BATCHFILE  also write the batch file of calcwrap commands, one per\n"
    "                collection; its extension is forced to .bat\n"
    "  -h, --help    print this help and exit\n"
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
        return error.what();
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
        } else if (arg == "-b") {
            if (next + 1 >= args.size()) return UsageError(err, "option -b needs a file name");
            options.batchFile = args[++next];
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

    TStringList entries;
    for (const std::string& path : options.collections) entries.Add(path);
    try {
        CheckCollectionsSpared(entries, options.dest);
    } catch (const ECollectionOverwrite& error) {
        err << "caisson-cli: " << error.what() << '\n';
        return kExitUsage;
    }
    TStringList report;
    std::optional<std::string> failure = ErrorOf([&] {
        LevelConverter converter;
        converter.MakeLevelTexts(entries, options.dest, report);
    });
    // After an error the lines of the entries done before it are still news.
    for (const std::string& line : report.lines()) out << line << '\n';
    if (!failure && options.batchFile) {
        failure = ErrorOf([&] {
            TStringList batch;
            MakeBatchLines(entries.Count(), batch);
            batch.SaveToFile(ForceExtension(*options.batchFile, ".bat"));
        });
    }
    int status = kExitOk;
    if (failure) {
        err << "caisson-cli: " << *failure << '\n';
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
