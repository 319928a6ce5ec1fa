// RunCli on any argument vector, in a private folder holding collections of
// every kind, a destination folder and things in the way. The outcome must be
// what the command line's rules give, worked out here on their own: options
// anywhere, "-b" with the next argument, every argument after "--" an
// operand, the first operand DEST and the others collections. A usage error
// (status 2) prints the usage line and changes nothing; help prints the usage
// text; a run (status 0, or 1 when a write failed) prints one report line per
// collection, naming it, and the total, and changes only DEST's level texts
// of its numbers and the batch file. The folder is restored after each run.
// What a run touched is known from the folder's change events, so that only
// that is looked at again: a run costs about what the program's own work
// costs.
//
// The input is the argument vector, NUL-separated. Arguments that could reach
// outside the folder (an absolute path, "..") are not tried.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "caisson/conversion.h"
#include "caisson/sysutils.h"
#include "cli.h"
#include "testing/folder_watch.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxArguments = 8;
constexpr std::size_t kMaxArgumentLength = 300;

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "cli_arguments_fuzz: %s\n", what);
    std::abort();
}

std::string read_file(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    check(fd >= 0, "cannot read a file of the folder");
    std::string bytes;
    char buffer[16384];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    check(got == 0, "cannot read a file of the folder");
    return bytes;
}

void write_file(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    check(out.good(), "cannot prepare the folder");
}

// What a file or folder is; a changed file gets a new inode (it is
// replaced) or a new size or time.
struct Entry {
    fs::file_type type;
    ino_t inode;
    off_t size;
    long long modified;
    bool operator==(const Entry&) const = default;
};
using Listing = std::map<fs::path, Entry>;

// What stands at `path` now; nothing when nothing does.
std::optional<Entry> entry_at(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        check(errno == ENOENT, "lstat");
        return std::nullopt;
    }
    // A folder changes with what it holds; only its files count.
    const bool file = S_ISREG(info.st_mode);
    const fs::file_type type = file                    ? fs::file_type::regular
                               : S_ISDIR(info.st_mode) ? fs::file_type::directory
                               : S_ISLNK(info.st_mode) ? fs::file_type::symlink
                                                       : fs::file_type::unknown;
    return Entry{
        type, info.st_ino, file ? info.st_size : 0,
        file ? static_cast<long long>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec : 0};
}

Listing list_folder() {
    Listing listing;
    for (const auto& item : fs::recursive_directory_iterator(".")) {
        const fs::path path = item.path().lexically_normal();
        listing[path] = entry_at(path).value();
    }
    return listing;
}

struct Folder {
    fs::path path;
    Listing baseline;
    std::map<fs::path, std::string> bytes;  // of every regular file at the start
    std::unique_ptr<caisson::testing::FolderWatch> watch;
};

Folder& folder() {
    static Folder f;
    return f;
}

void remove_folder() {
    fs::remove_all(folder().path);
}

std::string collection(int levels) {
    std::string text = "<LevelCollection>\r\n";
    for (int k = 0; k < levels; ++k) {
        text += "  <Level Id=\"" + std::to_string(k) + "\">\r\n    <L>#" + std::to_string(k) +
                "</L>\r\n  </Level>\r\n";
    }
    return text + "</LevelCollection>\r\n";
}

void prepare_folder() {
    std::string pattern = (fs::temp_directory_path() / "caisson-cli-fuzz-XXXXXX").string();
    check(::mkdtemp(pattern.data()) != nullptr, "cannot make the folder");
    folder().path = pattern;
    fs::current_path(folder().path);
    std::atexit(remove_folder);

    fs::create_directory("sets");
    write_file("sets/a.slc", collection(2));
    write_file("sets/e.slc", "");
    write_file("sets/big.slc", std::string(65537, ' '));
    write_file("-b", collection(1));
    fs::create_directory("out");
    write_file("out/crates01.txt", "old level text\r\n");
    fs::create_directory("-o");
    fs::create_directory("x.bat");
    write_file("plain", "plain");
    for (const auto& item : fs::recursive_directory_iterator(".")) {
        if (item.is_regular_file())
            folder().bytes[item.path().lexically_normal()] = read_file(item);
    }
    folder().baseline = list_folder();
    folder().watch = std::make_unique<caisson::testing::FolderWatch>();
}

// Each path that is not as the baseline has it, with what stands there now
// (nothing: it is gone).
using Changes = std::map<fs::path, std::optional<Entry>>;

Changes changes_since_baseline() {
    const Listing& baseline = folder().baseline;
    Changes changes;
    const auto compare = [&](const fs::path& path, std::optional<Entry> now) {
        const auto was = baseline.find(path);
        if (was == baseline.end() ? now.has_value() : !(now && *now == was->second)) {
            changes[path] = now;
        }
    };
    if (const auto touched = folder().watch->Touched()) {
        for (const fs::path& path : *touched) compare(path, entry_at(path));
        return changes;
    }
    // The events lost track: the whole folder is compared.
    const Listing after = list_folder();
    for (const auto& [path, entry] : after) compare(path, entry);
    for (const auto& [path, entry] : baseline) {
        if (after.count(path) == 0) compare(path, std::nullopt);
    }
    return changes;
}

// Puts back what the run changed: new entries go, changed files get their
// bytes back (and the baseline their new inode and time).
void restore_folder(const Changes& changes) {
    std::vector<fs::path> rewritten;
    for (const auto& [path, now] : changes) {
        const auto was = folder().baseline.find(path);
        if (was == folder().baseline.end()) {
            fs::remove_all(path);
        } else {
            check(now && now->type == fs::file_type::regular, "a folder changed");
            write_file(path, folder().bytes.at(path));
            rewritten.push_back(path);
        }
    }
    for (const fs::path& path : rewritten) folder().baseline[path] = entry_at(path).value();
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
        } else if (a == "--split") {
            // Judges collections by their level text; none of the folder's
            // collections needs more than one, so the numbers stay the same.
        } else {
            reading.kind = Reading::Usage;
            return reading;
        }
    }
    struct stat info {};
    if (operands.empty() || ::stat(operands[0].c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        reading.kind = Reading::Usage;
        return reading;
    }
    reading.dest = operands[0];
    reading.collections.assign(operands.begin() + 1, operands.end());
    return reading;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    prepare_folder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::vector<std::string> arguments = split_arguments(bytes, size);
    for (const std::string& argument : arguments) {
        if (reaches_outside(argument)) return -1;  // not added to the corpus
        // --wrap starts other programs: not something to run thousands of
        // times a second, and its own tests cover it.
        if (argument == "--wrap") return -1;
        // --clean removes files of the folder: its own tests cover it.
        if (argument == "--clean") return -1;
    }
    const Reading reading = read_command_line(arguments);

    std::ostringstream out, err;
    const int status = caisson::RunCli(arguments, out, err);
    const std::string out_text = out.str(), err_text = err.str();
    const std::string usage =
        "usage: caisson-cli [-b BATCHFILE] [--split] [--wrap] [--clean] [--] DEST COLLECTION...\n";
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
    std::set<fs::path> allowed;
    for (std::size_t i = 0; i < reading.collections.size(); ++i) {
        allowed.insert((fs::path(reading.dest) / caisson::LevelTextName(i)).lexically_normal());
    }
    if (reading.batch) {
        allowed.insert(
            fs::path(caisson::ForceExtension(*reading.batch, ".bat")).lexically_normal());
    }
    for (const auto& [path, now] : changes) {
        check(now.has_value(), "the run removed something");
        check(allowed.count(path) == 1, "the run changed a file that is not its own");
        check(now->type == fs::file_type::regular, "the run made something else than a file");
    }

    if (status == 2) {
        // Only a run that would write over one of its collections.
        check(out_text.empty() && err_text.starts_with("caisson-cli: The level text "),
              "status 2 for a run");
        check(changes.empty(), "a refused run changed the folder");
        return 0;
    }
    check(status == 0 || status == 1, "a run's status is neither 0 nor 1");
    // A complete run may warn (files of an earlier run, names from crates100
    // on); every message is a line of its own.
    bool onlyWarnings = true;
    for (std::string_view rest_err = err_text; !rest_err.empty();) {
        const std::size_t end = rest_err.find('\n');
        onlyWarnings = onlyWarnings && rest_err.starts_with("caisson-cli: warning: ");
        rest_err.remove_prefix(end == std::string_view::npos ? rest_err.size() : end + 1);
    }
    check(status == 0 ? onlyWarnings : err_text.starts_with("caisson-cli: "), "messages");
    // One line per collection, as far as the run went, then the total; a
    // name may hold any byte, a line break too.
    std::string_view rest = out_text;
    std::size_t done = 0;
    for (; done < reading.collections.size() && rest.starts_with("FileNum : "); ++done) {
        const std::string head = caisson::Format("FileNum : %02zu - Levels : ", done);
        check(rest.starts_with(head), "a report line with another number");
        const std::string name =
            " - FileName : " + caisson::ExtractFileName(reading.collections[done]);
        const std::size_t at = rest.find(name);
        check(at != std::string_view::npos, "the report line names another file");
        rest.remove_prefix(at + name.size());
        for (std::string_view mark : {" - SKIPPED (OVERSIZE)", " - SKIPPED (UNREADABLE)"}) {
            if (rest.starts_with(mark)) rest.remove_prefix(mark.size());
        }
        check(rest.starts_with('\n'), "a report line goes on after its name");
        rest.remove_prefix(1);
    }
    // A level text that failed ends the report before the total; a batch
    // file that failed comes after it.
    const bool total = done == reading.collections.size() && rest.starts_with("TotalLevels : ") &&
                       rest.find('\n') == rest.size() - 1;
    check(status == 0 ? total : total || rest.empty(), "the report does not end as it should");

    restore_folder(changes);
    check(changes_since_baseline().empty(), "the folder could not be restored");
    return 0;
}
