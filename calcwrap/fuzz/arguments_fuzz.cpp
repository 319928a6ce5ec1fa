// run_calcwrap on any argument vector, in a private folder holding a few
// inputs and outputs of every kind. The outcome is 0 or 1; standard output
// holds the usage text or nothing; a failed run leaves the folder exactly as
// it was; a successful one changes only the output file it reports, which
// holds the image of the input it names. The folder is restored after each run.
// What a run touched is known from the folder's change events, so that only
// that is read again: a run costs about what the program's own work costs.
//
// The input is the argument vector, NUL-separated. Arguments that could reach
// outside the folder (an absolute path, "..") are not tried.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "calcwrap/command_line.h"
#include "testing/folder_watch.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t MAX_ARGUMENTS = 8;
constexpr std::size_t MAX_ARGUMENT_LENGTH = 1100;  // names longer than the legacy 1018 too

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "arguments_fuzz: %s\n", what);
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

// What a file or folder is, and for a regular file its bytes, for a
// symbolic link its target.
struct Entry {
    fs::file_type type;
    std::string bytes;
    bool operator==(const Entry&) const = default;
};
using Listing = std::map<fs::path, Entry>;

// What stands at `path` now; nothing when nothing does.
std::optional<Entry> entry_at(const fs::path& path) {
    const fs::file_type type = fs::symlink_status(path).type();
    if (type == fs::file_type::not_found) return std::nullopt;
    return Entry{type, type == fs::file_type::regular   ? read_file(path)
                       : type == fs::file_type::symlink ? fs::read_symlink(path).string()
                                                        : std::string()};
}

Listing list_folder() {
    Listing listing;
    for (const auto& item : fs::recursive_directory_iterator(".")) {
        const fs::path path = item.path().lexically_normal();
        listing[path] = entry_at(path).value();
    }
    return listing;
}

// The private folder, what it held before the first run, and the watch on it.
struct Folder {
    fs::path path;
    Listing baseline;
    std::unique_ptr<caisson::testing::FolderWatch> watch;
};

Folder& folder() {
    static Folder f;
    return f;
}

void remove_folder() {
    fs::remove_all(folder().path);
}

void prepare_folder() {
    std::string pattern = (fs::temp_directory_path() / "calcwrap-fuzz-XXXXXX").string();
    check(::mkdtemp(pattern.data()) != nullptr, "cannot make the folder");
    folder().path = pattern;
    fs::current_path(folder().path);
    std::atexit(remove_folder);

    write_file("in.txt", "L\r\n####\r\n#@$.#\r\n####\r\nE\r\n");
    write_file("empty", "");
    write_file("max", std::string(65512, '\xF8'));
    write_file("over", std::string(65513, 'x'));
    write_file("old.89y", "an earlier output");
    write_file("old.9xy", "an earlier output");
    fs::create_directory("sub");
    write_file("sub/in.txt", std::string(300, '\0'));
    fs::create_directory("dir.89y");
    // Outputs that are links: written through to the file finally named.
    fs::create_symlink("old.89y", "live.89y");
    fs::create_symlink("sub/none.89y", "dangling.89y");
    fs::create_symlink("../live.89y", "sub/chain.89y");
    fs::create_symlink("loop.89y", "loop.89y");
    fs::create_symlink("missing/x.89y", "nowhere.89y");
    check(::mkfifo("pipe", 0600) == 0, "cannot make the pipe");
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
            changes[path] = std::move(now);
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
// bytes back.
void restore_folder(const Changes& changes) {
    const Listing& baseline = folder().baseline;
    for (const auto& [path, now] : changes) {
        const auto was = baseline.find(path);
        if (was == baseline.end()) {
            fs::remove_all(path);
        } else {
            check(now && now->type == fs::file_type::regular, "a folder changed");
            write_file(path, was->second.bytes);
        }
    }
}

struct Captured {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&text, &size);

    Captured() { check(stream != nullptr, "no memory stream"); }
    ~Captured() { std::free(text); }
    std::string close() {
        std::fclose(stream);
        return std::string(text, size);
    }
};

const std::string& usage_text() {
    static const std::string text = [] {
        Captured usage;
        calcwrap::print_usage(usage.stream);
        return usage.close();
    }();
    return text;
}

const std::string& group_usage_text() {
    static const std::string text = [] {
        Captured usage;
        calcwrap::print_group_usage(usage.stream);
        return usage.close();
    }();
    return text;
}

bool reaches_outside(std::string_view argument) {
    return argument.starts_with('/') || argument.find("..") != std::string_view::npos;
}

// Splits the input at NUL bytes: at most MAX_ARGUMENTS arguments of at most
// MAX_ARGUMENT_LENGTH bytes; a trailing NUL gives no empty last argument.
std::vector<std::string> split_arguments(const std::uint8_t* bytes, std::size_t size) {
    std::vector<std::string> arguments;
    std::string_view rest(reinterpret_cast<const char*>(bytes), size);
    while (!rest.empty() && arguments.size() < MAX_ARGUMENTS) {
        const std::size_t end = std::min(rest.find('\0'), rest.size());
        arguments.emplace_back(rest.substr(0, std::min(end, MAX_ARGUMENT_LENGTH)));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return arguments;
}

// What a successful run must have written, worked out from the arguments
// by the documented rules: the last of -89 / -92 decides the suffix, the
// positional arguments are extension, infile, name.
struct Expected {
    std::string outfile;
    std::string infile;
    bool ti89 = true;
};

Expected expected_from(const std::vector<std::string>& arguments) {
    Expected expected;
    std::vector<std::string> positional;
    for (const std::string& argument : arguments) {
        if (argument == "-89") {
            expected.ti89 = true;
        } else if (argument == "-92") {
            expected.ti89 = false;
        } else {
            positional.push_back(argument);
        }
    }
    check(positional.size() >= 3 && positional.size() <= 4, "success with wrong arguments");
    expected.infile = positional[1];
    expected.outfile = positional[2] + (expected.ti89 ? ".89y" : ".9xy");
    return expected;
}

// The group file a successful run with --group must have written: the
// argument after the last --group, with the last target's extension.
std::string expected_group_file(const std::vector<std::string>& arguments) {
    bool ti89 = true;
    std::string stem;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "-89") ti89 = true;
        if (arguments[i] == "-92") ti89 = false;
        if (arguments[i] == "--group") {
            check(i + 1 < arguments.size(), "success without the group's name");
            stem = arguments[++i];
        }
    }
    return stem + (ti89 ? ".89g" : ".9xg");
}

// The file that writing to `path` reaches: links are followed, each target
// taken from its link's folder.
fs::path final_name(fs::path path, const Listing& listing) {
    for (int links = 0; links < 40; ++links) {
        const auto entry = listing.find(path.lexically_normal());
        if (entry == listing.end() || entry->second.type != fs::file_type::symlink) {
            return path.lexically_normal();
        }
        path = path.parent_path() / entry->second.bytes;
    }
    check(false, "success through a link loop");
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    prepare_folder();
    usage_text();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::vector<std::string> arguments = split_arguments(bytes, size);
    for (const std::string& argument : arguments) {
        if (reaches_outside(argument)) return -1;  // not added to the corpus
    }
    std::vector<const char*> argv{"calcwrap"};
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);

    Captured out;
    Captured err;
    const int status = calcwrap::run_calcwrap(static_cast<int>(argv.size() - 1), argv.data(),
                                              out.stream, err.stream);
    const std::string out_text = out.close();
    const std::string err_text = err.close();

    // With too few arguments for either form, calcwrap prints its first usage.
    const bool group = arguments.size() >= 3 &&
                       std::find(arguments.begin(), arguments.end(), "--group") != arguments.end();
    check(status == 0 || status == 1, "exit status is neither 0 nor 1");
    check(out_text.empty() || out_text == (group ? group_usage_text() : usage_text()),
          "standard output is not the usage text");
    check(err_text.starts_with("\nCalcWrap v1.05 - "), "no banner first");

    const Changes changes = changes_since_baseline();
    const Listing& baseline = folder().baseline;
    if (status == 1) {
        check(changes.empty(), "a failed run changed the folder");
        return 0;
    }

    check(out_text.empty(), "usage text on success");
    if (group) {
        const std::string outfile = expected_group_file(arguments);
        check(changes.size() == 1, "a group run changed other than one file");
        const auto& [changed, now] = *changes.begin();
        check(changed == final_name(outfile, baseline), "not the expected group file");
        check(now.has_value() && now->type == fs::file_type::regular, "no group file");
        check(err_text.ends_with(std::to_string(now->bytes.size()) + " bytes written to " +
                                 outfile + "\n"),
              "group success message");
        restore_folder(changes);
        check(changes_since_baseline().empty(), "the folder could not be restored");
        return 0;
    }
    const Expected expected = expected_from(arguments);
    check(changes.size() == 1, "a successful run changed other than one file");
    const auto& [changed, now] = *changes.begin();
    check(changed == final_name(expected.outfile, baseline), "not the expected output");

    check(now.has_value(), "the output is gone");
    const Entry& written = *now;
    check(written.type == fs::file_type::regular, "the output is not a regular file");
    const auto input = baseline.find(final_name(expected.infile, baseline));
    check(input != baseline.end(), "success on an input the folder does not hold");
    const std::string& payload = input->second.bytes;
    check(written.bytes.size() == payload.size() + 96, "output length is not input + 96");
    check(written.bytes.compare(88, payload.size(), payload) == 0, "payload not in the output");
    check(written.bytes.compare(0, 8, expected.ti89 ? "**TI89**" : "**TI92P*") == 0, "signature");

    const std::string reported =
        std::to_string(written.bytes.size()) + " bytes written to " + expected.outfile + "\n";
    check(err_text.ends_with(reported), "success message");

    restore_folder(changes);
    check(changes_since_baseline().empty(), "the folder could not be restored");
    return 0;
}
