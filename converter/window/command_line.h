#pragma once
// The command line of caisson, once Qt has taken its own options out of it:
//
//   caisson [--version | --help] [--] [FILE...]
//
// Each FILE is added to the file list as Open adds the files chosen in its
// dialog (a file manager's "Open with" passes them this way).

#include <string>
#include <vector>

namespace caisson_window {

struct StartRequest {
    enum class Action { Run, Version, Help, UsageError };
    Action action = Action::Run;
    std::vector<std::string> files{};  // for Run, in the order given
    std::string problem{};             // for UsageError
};

// args: the arguments after the program's name.
StartRequest ReadCommandLine(const std::vector<std::string>& args);

// "caisson VERSION".
std::string VersionText();
// The usage line and what the options do.
std::string HelpText();

}  // namespace caisson_window
