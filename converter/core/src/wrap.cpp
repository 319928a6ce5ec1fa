// The parts of running calcwrap that are the same on every platform: what is
// kept of calcwrap's output, and the loop over the level texts.

#include "caisson/wrap.h"

#include <string>
#include <vector>

namespace caisson {

std::string CalcwrapMessage(const std::string& output) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        std::string line = output.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    // The banner: its "CalcWrap " line, the build date after it, then an
    // empty line.
    std::size_t first = 0;
    for (std::size_t i = 0; i < lines.size() && i < 2; ++i) {
        if (lines[i].rfind("CalcWrap ", 0) == 0) {
            first = i + 2;
            break;
        }
    }
    std::string message;
    for (std::size_t i = first; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        if (!message.empty()) message += '\n';
        message += lines[i];
    }
    return message;
}

std::vector<CalculatorFile> WrapLevelTexts(
    const std::string& calcwrap, const std::string& folder,
    const std::vector<std::size_t>& fileNumbers,
    const std::function<bool(std::size_t done, std::size_t total)>& progress) {
    std::vector<CalculatorFile> files;
    for (std::size_t number : fileNumbers) {
        if (progress && !progress(files.size(), fileNumbers.size())) break;
        files.push_back({number, WrapLevelText(calcwrap, number, folder)});
    }
    return files;
}

}  // namespace caisson
