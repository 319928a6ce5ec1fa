// RunCli on any argument vector, over the core's file system in memory
// (caisson/memory_files.h), in a tree holding collections of every kind,
// destination folders and things in the way: folders and other files where
// files go, files that cannot be read or replaced, a folder that cannot be
// written, a full one, files of an earlier run. The outcome must be what the
// command line's rules give, worked out here on their own: options anywhere,
// "-b" with the next argument, every argument after "--" an operand, the
// first operand DEST and the others collections. A usage error (status 2)
// prints the usage line and changes nothing; help prints the usage text; a
// run (status 0, 1 when a write failed, 3 when it skipped a collection)
// prints one report line per collection, naming it, and the total, and
// changes only DEST's level texts of its numbers and the batch file, and
// with --clean removes only DEST's files with a run's names. The tree is put
// back after each run. No system call is made: a run costs what the
// program's own work costs.
//
// The input is the argument vector, NUL-separated. Arguments that could reach
// outside the tree (an absolute path, "..") are not tried.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "caisson/memory_files.h"
#include "caisson/names.h"
#include "caisson/sysutils.h"
#include "cli.h"

namespace memory = caisson::memory;

namespace {

constexpr std::size_t kMaxArguments = 8;
constexpr std::size_t kMaxArgumentLength = 300;

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "cli_arguments_fuzz: %s\n", what);
    std::abort();
}

// The tree before each run.
memory::Tree& baseline() {
    static memory::Tree tree;
    return tree;
}

std::string collection(int levels) {
    std::string text = "<LevelCollection>\r\n";
    for (int k = 0; k < levels; ++k) {
        text += "  <Level Id=\"" + std::to_string(k) + "\">\r\n    <L>#" + std::to_string(k) +
                "</L>\r\n  </Level>\r\n";
    }
    return text + "</LevelCollection>\r\n";
}

memory::Node node(memory::Kind kind, std::string bytes = {}) {
    memory::Node made;
    made.kind = kind;
    made.bytes = std::move(bytes);
    return made;
}

memory::Node file(std::string bytes) {
    return node(memory::Kind::File, std::move(bytes));
}

memory::Node folder() {
    return node(memory::Kind::Folder);
}

void prepare_tree() {
    memory::Add("sets/a.slc", file(collection(2)));
    memory::Add("sets/e.slc", file(""));
    memory::Add("sets/big.slc", file(std::string(65537, ' ')));
    memory::Node locked = file(collection(1));
    locked.readable = false;
    memory::Add("sets/locked.slc", locked);
    memory::Add("sets/pipe", node(memory::Kind::Other));
    memory::Add("-b", file(collection(1)));
    memory::Add("out/crates01.txt", file("old level text\r\n"));
    memory::Add("out/crates07.txt", file("earlier level text\r\n"));
    memory::Add("out/crates05.89y", file("earlier calculator file"));
    memory::Add("out/crates100.9xy", folder());
    memory::Add("-o", folder());
    memory::Add("x.bat", folder());
    memory::Add("plain", file("plain"));
    // Where a level text cannot go: a folder, a file that cannot be replaced,
    // another kind of file.
    memory::Add("blocked/crates00.txt", folder());
    memory::Node readOnly = file("kept");
    readOnly.writable = false;
    memory::Add("blocked/crates01.txt", readOnly);
    memory::Add("blocked/crates02.txt", node(memory::Kind::Other));
    memory::Node closed = folder();
    closed.writable = false;
    memory::Add("closed", closed);
    memory::Add("closed/crates03.txt", file("earlier level text\r\n"));
    memory::Node full = folder();
    full.full = true;
    memory::Add("full", full);
    baseline() = memory::Files();
}

// Whether a node is still the one of the baseline. A file's bytes change
// only as a new file, which has a new id: the bytes need no comparing.
bool same(const memory::Node& now, const memory::Node& was) {
    return now.id == was.id && now.kind == was.kind && now.bytes.size() == was.bytes.size() &&
           now.readable == was.readable && now.writable == was.writable && now.full == was.full;
}

// Each path that is not as the baseline has it, with what stands there now
// (nothing: it is gone).
using Changes = std::map<std::string, std::optional<memory::Node>>;

Changes changes_since_baseline() {
    Changes changes;
    const memory::Tree& now = memory::Files();
    auto was = baseline().begin();
    for (const auto& [path, node] : now) {
        for (; was != baseline().end() && was->first < path; ++was)
            changes[was->first] = std::nullopt;
        if (was != baseline().end() && was->first == path) {
            if (!same(node, was->second)) changes[path] = node;
            ++was;
        } else {
            changes[path] = node;
        }
    }
    for (; was != baseline().end(); ++was) changes[was->first] = std::nullopt;
    return changes;
}

// Puts back what the run changed.
void restore(const Changes& changes) {
    for (const auto& [path, now] : changes) {
        const auto was = baseline().find(path);
        if (was == baseline().end()) {
            memory::Files().erase(path);
        } else {
            memory::Files()[path] = was->second;
        }
    }
}

// A run's file name: "crates", two or three digits, and the extension of a
// level text or a calculator file.
bool run_file_name(std::string_view name) {
    if (!name.starts_with("crates")) return false;
    name.remove_prefix(6);
    std::size_t digits = 0;
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
    name.remove_prefix(digits);
    return (digits == 2 || digits == 3) && (name == ".txt" || name == ".89y" || name == ".9xy");
}

bool reaches_outside(std::string_view argument) {
    return argument.starts_with('/') || argument.find("..") != std::string_view::npos;
}

std::vector<std::string> split_arguments(const std::uint8_t* bytes, std::size_t size) {
    std::vector<std::string> arguments;
    std::string_view rest(reinterpret_cast<const char*>(bytes), size);
    while (!rest.empty() && arguments.size() < kMaxArguments) {
        const std::size_t end = std::min(rest.find('\0'), rest.size());
        arguments.emplace_back(rest.substr(0, std::min(end, kMaxArgumentLength)));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return arguments;
}

// The command line as its rules read it.
struct Reading {
    enum Kind { Usage, Help, Version, Run } kind = Run;
    std::string dest;
    std::vector<std::string> collections;
    std::optional<std::string> batch;
    bool clean = false;
    const caisson::Calculator* calculator = &caisson::TI89;
    std::optional<std::string> group;
};

Reading read_command_line(const std::vector<std::string>& arguments) {
    Reading reading;
    std::vector<std::string> operands;
    bool ended = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (ended || a.size() < 2 || a[0] != '-') {
            operands.push_back(a);
        } else if (a == "--") {
            ended = true;
        } else if (a == "-h" || a == "--help") {
            reading.kind = Reading::Help;
            return reading;
        } else if (a == "--version") {
            reading.kind = Reading::Version;
            return reading;
        } else if (a == "-b" && i + 1 < arguments.size()) {
            reading.batch = arguments[++i];
        } else if (a == "--clean") {
            reading.clean = true;
        } else if (a == "--92") {
            reading.calculator = &caisson::TI92Plus;
        } else if (a.starts_with("--calculator=")) {
            reading.calculator = caisson::CalculatorNamed(
                std::string_view(a).substr(std::string_view("--calculator=").size()));
            if (!reading.calculator) {
                reading.kind = Reading::Usage;
                return reading;
            }
        } else if (a == "--group" && i + 1 < arguments.size()) {
            reading.group = arguments[++i];
        } else if (a == "--split") {
            // Judges collections by their level text; none of the folder's
            // collections needs more than one, so the numbers stay the same.
        } else {
            reading.kind = Reading::Usage;
            return reading;
        }
    }
    if (operands.empty()) {
        reading.kind = Reading::Usage;
        return reading;
    }
    const memory::Lookup dest = memory::Find(operands[0]);
    if (dest.error != 0 || !dest.node || dest.node->kind != memory::Kind::Folder) {
        reading.kind = Reading::Usage;
        return reading;
    }
    // The group file is calcwrap's: only the batch file's line makes it here,
    // and its name must make a variable's name.
    if (reading.group &&
        (!reading.batch ||
         !caisson::GroupStemProblem(*reading.group, *reading.calculator).empty())) {
        reading.kind = Reading::Usage;
        return reading;
    }
    reading.dest = operands[0];
    reading.collections.assign(operands.begin() + 1, operands.end());
    return reading;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    prepare_tree();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::vector<std::string> arguments = split_arguments(bytes, size);
    for (const std::string& argument : arguments) {
        if (reaches_outside(argument)) return -1;  // not added to the corpus
        // --wrap starts other programs, which the core in memory cannot;
        // its own tests cover it.
        if (argument == "--wrap") return -1;
    }
    const Reading reading = read_command_line(arguments);

    std::ostringstream out, err;
    const int status = caisson::RunCli(arguments, out, err);
    const std::string out_text = out.str(), err_text = err.str();
    const std::string usage = caisson::CliUsage(caisson::CliProgram{});
    const Changes changes = changes_since_baseline();

    if (reading.kind == Reading::Usage) {
        check(status == 2, "a usage error without status 2");
        check(out_text.empty(), "a usage error printed on standard output");
        check(err_text.starts_with("caisson-cli: ") && err_text.ends_with(usage), "usage message");
        check(changes.empty(), "a usage error changed the folder");
        return 0;
    }
    if (reading.kind == Reading::Version) {
        check(status == 0 && out_text.starts_with("caisson-cli ") && out_text.ends_with("\n") &&
                  err_text.empty(),
              "version");
        check(changes.empty(), "--version changed the folder");
        return 0;
    }
    if (reading.kind == Reading::Help) {
        check(status == 0 && out_text.starts_with(usage) && err_text.empty(), "help");
        check(changes.empty(), "help changed the folder");
        return 0;
    }

    // Which files the run may change.
    std::set<std::string> allowed;
    for (std::size_t i = 0; i < reading.collections.size(); ++i) {
        allowed.insert(memory::Normal(reading.dest + "/" + caisson::LevelTextName(i)));
    }
    if (reading.batch) {
        allowed.insert(memory::Normal(caisson::ForceExtension(*reading.batch, ".bat")));
    }
    const std::string dest = memory::Normal(reading.dest);
    for (const auto& [path, now] : changes) {
        if (!now) {
            // Only --clean removes, and only files of an earlier run in DEST.
            check(reading.clean, "the run removed something");
            check(memory::FolderKey(path) == dest &&
                      run_file_name(path.substr(dest.empty() ? 0 : dest.size() + 1)) &&
                      baseline().at(path).kind == memory::Kind::File,
                  "--clean removed what is not a file of an earlier run");
            continue;
        }
        check(allowed.count(path) == 1, "the run changed a file that is not its own");
        check(now->kind == memory::Kind::File, "the run made something else than a file");
    }

    if (status == 2) {
        // Only a run that would write over one of its collections (the
        // batch file too).
        check(out_text.empty() &&
                  (err_text.starts_with("caisson-cli: The level text ") ||
                   err_text.starts_with("caisson-cli: The batch file ")) &&
                  err_text.find(" would overwrite the collection ") != std::string::npos,
              "status 2 for a run");
        check(changes.empty(), "a refused run changed the folder");
        return 0;
    }
    check(status == 0 || status == 1 || status == 3, "a run's status is not 0, 1 or 3");
    // A complete run may warn (files of an earlier run, names from crates100
    // on), name the files --clean removed and, with status 3, the
    // collections it skipped; every message is a line of its own.
    bool onlyNotes = true;
    for (std::string_view rest_err = err_text; !rest_err.empty();) {
        const std::size_t end = rest_err.find('\n');
        const bool skippedNote = rest_err.starts_with("caisson-cli: cannot read ") ||
                                 rest_err.starts_with("caisson-cli: skipped ") ||
                                 rest_err.starts_with("caisson-cli: --split would convert ");
        onlyNotes = onlyNotes &&
                    (rest_err.starts_with("caisson-cli: warning: ") ||
                     rest_err.starts_with("caisson-cli: removed ") || (status == 3 && skippedNote));
        rest_err.remove_prefix(end == std::string_view::npos ? rest_err.size() : end + 1);
    }
    check(status == 0 || status == 3 ? onlyNotes : err_text.starts_with("caisson-cli: "),
          "messages");
    // One line per collection, as far as the run went, then the total; a
    // name may hold any byte, a line break too.
    std::string_view rest = out_text;
    std::size_t done = 0;
    bool skipped = false;
    for (; done < reading.collections.size() && rest.starts_with("FileNum : "); ++done) {
        const std::string head = caisson::Format("FileNum : %02zu - Levels : ", done);
        check(rest.starts_with(head), "a report line with another number");
        const std::string name =
            " - FileName : " + caisson::ExtractFileName(reading.collections[done]);
        const std::size_t at = rest.find(name);
        check(at != std::string_view::npos, "the report line names another file");
        rest.remove_prefix(at + name.size());
        for (std::string_view mark : {" - SKIPPED (OVERSIZE)", " - SKIPPED (UNREADABLE)"}) {
            if (rest.starts_with(mark)) {
                rest.remove_prefix(mark.size());
                skipped = true;
            }
        }
        check(rest.starts_with('\n'), "a report line goes on after its name");
        rest.remove_prefix(1);
    }
    // A level text that failed ends the report before the total; a batch
    // file that failed comes after it.
    const bool total = done == reading.collections.size() && rest.starts_with("TotalLevels : ") &&
                       rest.find('\n') == rest.size() - 1;
    check(status == 1 ? total || rest.empty() : total, "the report does not end as it should");
    // Status 3 says that some collection was skipped, and only that.
    if (status != 1) check(skipped == (status == 3), "the status hides a skipped collection");

    restore(changes);
    check(changes_since_baseline().empty(), "the tree could not be put back");
    return 0;
}
