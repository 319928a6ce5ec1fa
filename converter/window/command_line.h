#pragma once
// The command line of caisson, read before Qt starts:
//
//   caisson [--version | --help] [QT-OPTION...] [--] [FILE...]
//
// Each FILE is added to the file list as Open adds the files chosen in its
// dialog (a file manager's "Open with" passes them this way). Qt's own
// options may stand among the files before "--"; they and their values are
// handed to Qt and to nothing else. After "--" every argument is a FILE, and
// Qt never sees it.

#include <string>
#include <vector>

namespace caisson_window {

struct StartRequest {
    enum class Action { Run, Version, Help, UsageError };
    Action action = Action::Run;
    std::vector<std::string> files{};      // for Run, in the order given
    std::vector<std::string> qtOptions{};  // for Run: Qt's options with their values, in order
    std::string problem{};                 // for UsageError
};

// args: the arguments after the program's name. --version and --help win
// wherever they stand among the options, before any usage error.
StartRequest ReadCommandLine(const std::vector<std::string>& args);

// The files as the window lists them: each relative path joined to the
// current folder (a leading "./" dropped), absolute ones as given, empty ones
// left out; bytes unchanged. A start that hands its files to a running window
// makes them full before they leave its own current folder.
std::vector<std::string> FullPaths(const std::vector<std::string>& files);

// "caisson VERSION".
std::string VersionText();
// The usage line and what the options do.
std::string HelpText();

}  // namespace caisson_window
