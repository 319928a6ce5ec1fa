#include "summary.h"

#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "caisson/names.h"
#include "caisson/sysutils.h"
#include "vcl/bytes.h"

namespace {

QString Count(std::size_t n, const char* one, const char* many) {
    return QString("%1 %2").arg(n).arg(n == 1 ? one : many);
}

// What to upload: the calculator files this run made, the first and the
// last named, and their size as they are in the folder.
QString UploadLine(const caisson::MakeRecord& made) {
    QStringList names;
    std::uintmax_t bytes = 0;
    for (const caisson::CalculatorFile& file : made.wraps) {
        if (!file.outcome.ok) continue;
        const std::string name = caisson::CalculatorFileName(file.fileNumber);
        std::error_code error;
        const std::uintmax_t size =
            std::filesystem::file_size(caisson::JoinPath(made.folder, name), error);
        if (!error) bytes += size;
        names << vcl::DisplayText(name);
    }
    if (names.isEmpty()) return {};
    // No size when the files cannot be seen from here.
    const QString kilobytes =
        bytes == 0 ? QString() : QString(" (%1 KB)").arg((bytes + 1023) / 1024);
    const QString files = names.size() == 1 ? QString("the file %1").arg(names.front())
                                            : QString("the %1 files %2 \u2026 %3")
                                                  .arg(names.size())
                                                  .arg(names.front(), names.back());
    return QString("Upload %1%2 with your calculator's link software.").arg(files, kilobytes);
}

// Up to three names, then how many more.
QString Names(const QStringList& names) {
    if (names.size() <= 3) return names.join(", ");
    return QString("%1 and %2 more").arg(names.mid(0, 3).join(", ")).arg(names.size() - 3);
}

// The collections converted that the user may not have meant as they are:
// those without levels, and those with characters the game does not know.
QStringList EntryNotes(const caisson::MakeRecord& made) {
    QStringList noLevels, unknown;
    for (const caisson::PlannedEntry& entry : made.plan.entries) {
        // Only the entries the run reached.
        if (entry.outcome != caisson::EntryOutcome::Converted ||
            entry.firstFileNumber >= made.numbersDone)
            continue;
        const QString name = vcl::DisplayText(caisson::ExtractFileName(entry.path));
        if (entry.HoldsNoLevels() && !noLevels.contains(name)) noLevels << name;
        if (entry.summary.unknownCharacters > 0 && !unknown.contains(name)) unknown << name;
    }
    QStringList lines;
    if (!noLevels.isEmpty())
        lines << QString("%1 no levels: %2.")
                     .arg(noLevels.size() == 1
                              ? QString("1 collection holds")
                              : QString("%1 collections hold").arg(noLevels.size()),
                          Names(noLevels));
    if (!unknown.isEmpty())
        lines << QString("%1 characters the game does not know: %2.")
                     .arg(unknown.size() == 1 ? QString("1 collection holds")
                                              : QString("%1 collections hold").arg(unknown.size()),
                          Names(unknown));
    return lines;
}

// calcwrap's message for each calculator file not made (the first three),
// with the system's reason where there is one.
QStringList FailedWraps(const caisson::MakeRecord& made) {
    QStringList lines;
    int shown = 0;
    for (const caisson::CalculatorFile& file : made.wraps) {
        if (file.outcome.ok || file.outcome.cancelled) continue;
        if (++shown > 3) break;
        lines << QString("%1 not made: %2")
                     .arg(vcl::DisplayText(caisson::CalculatorFileName(file.fileNumber)),
                          vcl::DisplayText(file.outcome.message).replace('\n', "; "));
    }
    return lines;
}

}  // namespace

bool SummaryTellsFailure(const caisson::MakeRecord& made) {
    return (made.error && !made.cancelled) ||
           std::any_of(made.wraps.begin(), made.wraps.end(), [](const auto& file) {
               return !file.outcome.ok && !file.outcome.cancelled;
           });
}

QString MakeSummary(const caisson::MakeRecord& made, std::size_t splitWouldConvert) {
    using caisson::EntryOutcome;
    QStringList lines;
    lines << QString("%1 written to %2.")
                 .arg(Count(made.FileNumbers().size(), "level text", "level texts"),
                      vcl::DisplayText(made.folder));
    if (made.wrapped) {
        const std::size_t failed = made.WrapsFailed();
        QString line = QString("%1 made").arg(
            Count(made.wraps.size() - failed, "calculator file", "calculator files"));
        if (failed > 0)
            line += QString("; %1 failed (calcwrap's messages are in the report)").arg(failed);
        lines << line + ".";
        lines << FailedWraps(made);
    }
    lines << EntryNotes(made);
    const std::size_t oversize = made.Count(EntryOutcome::Oversize);
    const std::size_t unreadable = made.Count(EntryOutcome::Unreadable);
    if (oversize + unreadable > 0) {
        QStringList why;
        if (oversize > 0) why << QString("%1 oversize").arg(oversize);
        if (unreadable > 0) why << QString("%1 unreadable").arg(unreadable);
        lines << QString("%1 skipped: %2.")
                     .arg(Count(oversize + unreadable, "collection", "collections"),
                          why.join(", "));
    }
    if (oversize > 0 && !made.split() && splitWouldConvert > 0) {
        lines << QString("Split large collections (Options menu) would convert %1.")
                     .arg(splitWouldConvert == oversize
                              ? QString(oversize == 1 ? "the oversize one" : "the oversize ones")
                              : QString("%1 of them").arg(splitWouldConvert));
    }
    if (made.cancelled) {
        lines << "Cancelled: what was written before stays; nothing is half-written.";
    } else if (made.error) {
        lines << "The run stopped at an error.";
    }
    if (const auto warning = caisson::NameClashWarning(made)) {
        lines << "Warning: " + vcl::DisplayText(*warning) + ".";
    }
    // Nothing to upload from a run that failed somewhere: it would be a part.
    if (made.wrapped && !made.cancelled && !SummaryTellsFailure(made)) {
        if (const QString upload = UploadLine(made); !upload.isEmpty()) lines << upload;
    } else if (!made.wrapped && made.complete && !made.FileNumbers().empty()) {
        lines << "Make calculator files (File menu) also makes the files to upload.";
    }
    return lines.join("\n");
}
