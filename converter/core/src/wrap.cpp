// The parts of running calcwrap that are the same on every platform: how the
// search for it is told, what is kept of calcwrap's output, and the loop over
// the level texts.

#include "caisson/wrap.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "caisson/batch.h"
#include "caisson/names.h"
#include "caisson/sysutils.h"
#include "wrap_primitives.h"

namespace caisson {

// One folder reads "a", three read "a, b and c". With none, the platform's own reason is given
// instead.
std::string DescribeSearch(const CalcwrapSearch& search) {
    if (search.lookedIn.empty()) return "nowhere (" + std::string(WhyNowhereSought()) + ")";
    std::string text;
    for (std::size_t i = 0; i < search.lookedIn.size(); ++i) {
        if (i > 0) text += i + 1 == search.lookedIn.size() ? " and " : ", ";
        text += search.lookedIn[i];
    }
    return text;
}

// Cuts the output into lines without their LF or CR LF, then joins what follows the banner,
// leaving out empty lines. CheckCalculatorFile needs this form, since it compares whole lines.
std::string CalcwrapMessage(const std::string& output) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        std::string line = output.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        // After a last line without a line break this is beyond the size, which ends the loop.
        start = end + 1;
    }
    // The banner: its "CalcWrap " line, the build date after it, then an
    // empty line.
    std::size_t first = 0;
    // The banner can start only on the first two lines. Output that ends within it leaves first at
    // or past the end, so the message is empty.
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

// The input name is used in messages, while the output name is the file JudgeCalcwrapExit looks
// for once calcwrap has ended.
WrapJob LevelTextJob(std::size_t fileNumber, const Calculator& calculator) {
    return {BatchArguments(fileNumber, calculator), LevelTextName(fileNumber),
            CalculatorFileName(fileNumber, calculator.extension)};
}

// One calcwrap run for several level texts; the group's file name serves both in messages and as
// the output to check.
WrapJob GroupJob(const std::vector<std::size_t>& fileNumbers, std::string_view stem,
                 const Calculator& calculator) {
    const std::string name = GroupFileName(stem, calculator);
    return {GroupArguments(fileNumbers, GroupStem(stem, calculator), calculator),
            "the group " + name, name};
}

WrapOutcome WrapLevelText(const std::string& calcwrap, std::size_t fileNumber,
                          const std::string& folder, const WrapLimits& limits,
                          const Calculator& calculator) {
    return RunCalcwrap(calcwrap, LevelTextJob(fileNumber, calculator), folder, limits);
}

// Empty when report and file agree, else the fault in words. With name X, the line "120 bytes
// written to X" and a file of 118 bytes give "calcwrap reported 120 bytes written to X, but the
// file has 118 bytes".
std::string CheckCalculatorFile(const std::string& message, const std::string& name,
                                const std::string& folder) {
    const std::string tail = " bytes written to " + name;
    std::string reported;
    std::size_t start = 0;
    while (start <= message.size() && reported.empty()) {
        std::size_t end = message.find('\n', start);
        if (end == std::string::npos) end = message.size();
        const std::string line = message.substr(start, end - start);
        // This is also the count of leading digits: 0 when the line starts with none, npos when it
        // is empty or all digits. At most 18 digits are accepted, so std::stoull below cannot
        // overflow.
        const std::size_t digits = line.find_first_not_of("0123456789");
        if (digits > 0 && digits != std::string::npos && digits <= 18 &&
            line.compare(digits, std::string::npos, tail) == 0) {
            reported = line.substr(0, digits);
        }
        start = end + 1;
    }
    if (reported.empty()) return "calcwrap ended with status 0 but did not report writing " + name;
    const std::uintmax_t length = std::stoull(reported);
    const std::string claim = "calcwrap reported " + reported + tail;
    std::error_code error;
    const std::filesystem::path path = std::filesystem::path(folder) / name;
    if (!std::filesystem::is_regular_file(path, error))
        return claim + ", but there is no such file";
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return claim + ", but its length cannot be read";
    if (size != length) return claim + ", but the file has " + std::to_string(size) + " bytes";
    return "";
}

// Status 0 alone is no success: ok is set only when the reported file is there at the reported
// length. On another status calcwrap's own words are kept, and a line is made up only when it said
// nothing.
void JudgeCalcwrapExit(WrapOutcome& outcome, int exitStatus, const WrapJob& job,
                       const std::string& folder) {
    if (exitStatus != 0) {
        if (outcome.message.empty()) {
            outcome.message = Format("calcwrap failed on %s with status %d, saying nothing",
                                     job.input.c_str(), exitStatus);
        }
        return;
    }
    const std::string fault = CheckCalculatorFile(outcome.message, job.output, folder);
    if (fault.empty()) {
        outcome.ok = true;
    } else {
        if (!outcome.message.empty()) outcome.message += '\n';
        outcome.message += fault;
    }
}

}  // namespace caisson
