/*
 * Sorts the program's arguments into files, options for Qt and requests that end the start early,
 * by comparing them with fixed tables of Qt's option names. ReadCommandLine goes through the
 * arguments once, from left to right, and returns either the request it has filled or a fresh one
 * that carries just an action. It keeps the paths as typed; FullPaths is a separate step for a
 * caller that needs them absolute. Nothing here prints or keeps state between calls: the version
 * and help texts are returned as strings.
 */
#include "command_line.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "caisson/sysutils.h"
#include "caisson/version.h"

namespace caisson_window {
namespace {

// The options that QApplication and its platform plugins (xcb among them)
// take out of argv, named without their leading dash; Qt accepts each with
// one dash or two.
constexpr std::array<std::string_view, 17> QtOptionsWithValue = {"platform",
                                                                 "platformpluginpath",
                                                                 "platformtheme",
                                                                 "plugin",
                                                                 "qwindowgeometry",
                                                                 "geometry",
                                                                 "qwindowtitle",
                                                                 "title",
                                                                 "qwindowicon",
                                                                 "icon",
                                                                 "session",
                                                                 "style",
                                                                 "stylesheet",
                                                                 "display",
                                                                 "name",
                                                                 "visual",
                                                                 "qmljsdebugger"};
constexpr std::array<std::string_view, 7> QtFlags = {
    "reverse", "testability", "widgetcount", "nograb", "dograb", "qdevel", "qdebug"};
// These also take their value as "-style=fusion".
constexpr std::array<std::string_view, 3> QtOptionsWithJoinedValue = {"style", "stylesheet",
                                                                      "qmljsdebugger"};

template <std::size_t N>
bool OneOf(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The option's name without its dashes: "-style" and "--style" give "style".
std::string_view Name(std::string_view option) {
    // The argument must not be empty, since taking a character off an empty view is undefined;
    // ReadCommandLine asks IsOption first. The result points into the argument's own characters.
    option.remove_prefix(option.starts_with("--") ? 2 : 1);
    return option;
}

bool IsOption(const std::string& arg) {
    // A lone "-" and an empty argument are no options, so they go to the files.
    return arg.size() > 1 && arg[0] == '-';
}

bool IsQtOptionWithJoinedValue(std::string_view name) {
    const std::size_t equals = name.find('=');
    // In "style=fusion" the "=" is at 5 and the first five characters are in the table.
    // "platform=xcb" is not accepted this way and ends as an unknown option.
    return equals != std::string_view::npos &&
           OneOf(QtOptionsWithJoinedValue, name.substr(0, equals));
}

}  // namespace

StartRequest ReadCommandLine(const std::vector<std::string>& args) {
    StartRequest request;
    std::string problem;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            // A "--" that comes last adds an empty range. A problem found before it still counts
            // after the loop.
            request.files.insert(request.files.end(), args.begin() + i + 1, args.end());
            break;
        }
        // The fresh request drops the files, Qt options and problem gathered so far. Of --version
        // and --help, the one that comes first decides.
        if (arg == "--version") return {.action = StartRequest::Action::Version};
        if (arg == "--help" || arg == "-h") return {.action = StartRequest::Action::Help};
        if (!IsOption(arg)) {
            request.files.push_back(arg);
            continue;
        }
        const std::string_view name = Name(arg);
        if (OneOf(QtFlags, name) || IsQtOptionWithJoinedValue(name)) {
            request.qtOptions.push_back(arg);
        } else if (OneOf(QtOptionsWithValue, name) && i + 1 < args.size()) {
            request.qtOptions.push_back(arg);
            // The value is taken unread, even with a leading dash: "-title --help" hands both to
            // Qt. Advancing i keeps the loop from reading the value again as a file.
            request.qtOptions.push_back(args[++i]);
        } else if (problem.empty()) {
            // Kept until the end: a later --help or --version still answers.
            problem = OneOf(QtOptionsWithValue, name) ? "option " + arg + " needs a value"
                                                      : "unknown option " + arg;
        }
    }
    if (!problem.empty()) return {.action = StartRequest::Action::UsageError, .problem = problem};
    return request;
}

std::vector<std::string> FullPaths(const std::vector<std::string>& files) {
    std::vector<std::string> full;
    std::error_code error;
    // With the error code, a failed lookup gives an empty folder instead of throwing, and relative
    // paths then stay as given.
    const std::string current = std::filesystem::current_path(error).string();
    for (const std::string& path : files) {
        if (path.empty()) continue;
        if (std::filesystem::path(path).is_absolute() || current.empty()) {
            full.push_back(path);
            continue;
        }
        std::string_view relative = path;
        // Repeats, so with "/" as the delimiter "././a.txt" becomes "a.txt", while "../a.txt"
        // keeps its dots.
        while (relative.starts_with(std::string{'.', caisson::PathDelim}))
            relative.remove_prefix(2);
        full.push_back(caisson::JoinPath(current, relative));
    }
    return full;
}

std::string VersionText() {
    return std::string("caisson ") + caisson::Version + "\n";
}

// The text is written out by hand, so a change to the options ReadCommandLine accepts needs one
// here too.
std::string HelpText() {
    return "usage: caisson [--version | --help] [QT-OPTION...] [--] [FILE...]\n"
           "\n"
           "Starts the Caisson window with the level collections FILE... in its file\n"
           "list, as Open would add them; when the window is open already, hands them\n"
           "to it and ends. Qt's own options (-platform NAME, -style NAME,\n"
           "-reverse, ...) may stand before \"--\"; after \"--\" every argument is a FILE.\n"
           "\n"
           "  --version   print the version and exit\n"
           "  -h, --help  print this help and exit\n";
}

}  // namespace caisson_window
