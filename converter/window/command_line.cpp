#include "command_line.h"

#include "caisson/version.h"

namespace caisson_window {

StartRequest ReadCommandLine(const std::vector<std::string>& args) {
    StartRequest request;
    bool options = true;
    for (const std::string& arg : args) {
        if (options && arg == "--") {
            options = false;
        } else if (options && arg == "--version") {
            return {.action = StartRequest::Action::Version};
        } else if (options && (arg == "--help" || arg == "-h")) {
            return {.action = StartRequest::Action::Help};
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            return {.action = StartRequest::Action::UsageError, .problem = "unknown option " + arg};
        } else {
            request.files.push_back(arg);
        }
    }
    return request;
}

std::string VersionText() {
    return std::string("caisson ") + caisson::Version + "\n";
}

std::string HelpText() {
    return "usage: caisson [--version | --help] [--] [FILE...]\n"
           "\n"
           "Starts the Caisson window with the level collections FILE... in its file\n"
           "list, as Open would add them. Qt's own options (-platform, -style, ...)\n"
           "are also understood.\n"
           "\n"
           "  --version   print the version and exit\n"
           "  -h, --help  print this help and exit\n";
}

}  // namespace caisson_window
