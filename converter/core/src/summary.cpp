#include "caisson/summary.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "caisson/names.h"
#include "caisson/sysutils.h"

namespace caisson {

namespace {

std::string Count(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Joined(const std::vector<std::string>& parts, std::string_view between) {
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty()) text += between;
        text += part;
    }
    return text;
}

// What to upload: the calculator files this run made, the first and the
// last named, and their size as they are in the folder.
std::string UploadLine(const MakeRecord& made, std::string_view extension) {
    std::vector<std::string> names;
    std::uintmax_t bytes = 0;
    for (const CalculatorFile& file : made.wraps) {
        if (!file.outcome.ok) continue;
        const std::string name = CalculatorFileName(file.fileNumber, extension);
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(JoinPath(made.folder, name), error);
        if (!error) bytes += size;
        names.push_back(name);
    }
    if (names.empty()) return {};
    // No size when the files cannot be seen from here.
    const std::string kilobytes =
        bytes == 0 ? std::string() : " (" + std::to_string((bytes + 1023) / 1024) + " KB)";
    const std::string files = names.size() == 1
                                  ? "the file " + names.front()
                                  : "the " + std::to_string(names.size()) + " files " +
                                        names.front() + " \u2026 " + names.back();
    return "Upload " + files + kilobytes + " with your calculator's link software.";
}

}  // namespace

std::size_t SplitWouldConvert(const Plan& whole, const Plan& split) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < whole.entries.size() && i < split.entries.size(); ++i) {
        count += whole.entries[i].outcome == EntryOutcome::Oversize &&
                 split.entries[i].outcome == EntryOutcome::Converted;
    }
    return count;
}

std::string MakeSummary(const MakeRecord& made, std::size_t splitWouldConvert,
                        std::string_view calculatorExtension) {
    std::vector<std::string> lines;
    lines.push_back(Count(made.FileNumbers().size(), "level text", "level texts") + " written to " +
                    made.folder + ".");
    if (made.wrapped) {
        const std::size_t failed = made.WrapsFailed();
        std::string line =
            Count(made.wraps.size() - failed, "calculator file", "calculator files") + " made";
        if (failed > 0)
            line +=
                "; " + std::to_string(failed) + " failed (calcwrap's messages are in the report)";
        lines.push_back(line + ".");
    }
    const std::size_t oversize = made.Count(EntryOutcome::Oversize);
    const std::size_t unreadable = made.Count(EntryOutcome::Unreadable);
    if (oversize + unreadable > 0) {
        std::vector<std::string> why;
        if (oversize > 0) why.push_back(std::to_string(oversize) + " oversize");
        if (unreadable > 0) why.push_back(std::to_string(unreadable) + " unreadable");
        lines.push_back(Count(oversize + unreadable, "collection", "collections") +
                        " skipped: " + Joined(why, ", ") + ".");
    }
    if (oversize > 0 && !made.split() && splitWouldConvert > 0) {
        const std::string which =
            splitWouldConvert == oversize
                ? std::string(oversize == 1 ? "the oversize one" : "the oversize ones")
                : std::to_string(splitWouldConvert) + " of them";
        lines.push_back("Split large collections (Options menu) would convert " + which + ".");
    }
    if (made.cancelled) {
        lines.push_back("Cancelled: what was written before stays; nothing is half-written.");
    } else if (made.error) {
        lines.push_back("The run stopped at an error.");
    }
    if (const auto warning = NameClashWarning(made)) lines.push_back("Warning: " + *warning + ".");
    if (made.wrapped && !made.cancelled && !made.error) {
        if (std::string upload = UploadLine(made, calculatorExtension); !upload.empty())
            lines.push_back(std::move(upload));
    }
    return Joined(lines, "\n");
}

}  // namespace caisson
