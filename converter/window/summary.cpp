/*
 * Fills the core's summary wording with the window's menu names and turns the resulting byte
 * strings into one display text.
 */
#include "summary.h"

#include <QStringList>

#include "caisson/summary.h"
#include "vcl/bytes.h"

// Unqualified, the name would also find this very function.
bool SummaryTellsFailure(const caisson::MakeRecord& made) {
    return caisson::SummaryTellsFailure(made);
}

QString MakeSummary(const caisson::MakeRecord& made, std::size_t splitWouldConvert) {
    caisson::SummaryWords words;
    words.folder = made.folder;
    words.splitOption = "Split large collections (Options menu)";
    words.makeCalculatorFiles = "Make calculator files (File menu)";
    QStringList lines;
    for (const std::string& line : caisson::MakeSummaryLines(made, splitWouldConvert, words))
        lines << vcl::DisplayText(line);
    // Newlines go only between lines, none after the last.
    return lines.join("\n");
}
