// The Info page's summary of a Make, from run records made by hand: what
// each kind of run must say, and what it must not.

#include <QTest>
#include <stdexcept>
#include <vector>

#include "caisson/make.h"
#include "summary.h"

// Builds Make records by hand and compares the text MakeSummary returns for them, line by line,
// with what the Info page should say. Record lays out a plan and how far the run got, Wrap adds
// the outcome of one calculator file, and the test sets the flags for errors, wrapping and
// cancelling on top. No Make runs and no file is read or written, so the paths and messages are
// plain text. The cases share nothing but the constant entries they are built from.
class TestSummary : public QObject {
    Q_OBJECT
  private slots:
    void linesOfEachKindOfRun();
};

namespace {

using caisson::EntryOutcome;

// One listed collection: its outcome and, when converted, its level texts.
struct Entry {
    EntryOutcome outcome = EntryOutcome::Converted;
    // More than 1 stands for a collection split into parts; Record ignores the value for a skipped
    // entry.
    std::size_t levelTexts = 1;
    std::int32_t levels = 1;
    std::uint64_t unknownCharacters = 0;
};

// A record of a run over entries in /out, numbered as a Make numbers them
// (one number per level text, one for a skipped entry), with the first done
// numbers written or reported.
caisson::MakeRecord Record(const std::vector<Entry>& entries, bool split, std::size_t done) {
    // For {conv, unreadable, conv, oversize} the entries get the numbers 0, 1, 2 and 3. With done
    // = 2 the run has written number 0 and reported number 1, and the rest is not reached.
    caisson::MakeRecord made;
    made.folder = "/out";
    made.plan.split = split;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        caisson::PlannedEntry entry;
        entry.path = "c" + std::to_string(i) + ".slc";
        entry.outcome = entries[i].outcome;
        // Taken before this entry's own numbers are added, so it is the index of the first of
        // them.
        entry.firstFileNumber = made.plan.numbers.size();
        const bool converted = entries[i].outcome == EntryOutcome::Converted;
        entry.levelTexts = converted ? entries[i].levelTexts : 0;
        // A skipped entry has no level texts but still uses up one number, so the numbers of later
        // entries do not depend on why an earlier one was skipped.
        entry.fileNumbers = converted ? entries[i].levelTexts : 1;
        entry.levels = converted ? entries[i].levels : 0;
        // Set for skipped entries too, unlike entry.levels. That lets a case give a skipped entry
        // no levels or unknown characters and check that the summary still leaves it unnamed.
        entry.summary.levelCount = entries[i].levels;
        entry.summary.unknownCharacters = entries[i].unknownCharacters;
        // Parts count from 1: an entry of two parts gives part 1 of 2 and part 2 of 2.
        for (std::size_t part = 1; part <= entry.fileNumbers; ++part) {
            caisson::PlannedNumber number;
            number.entry = i;
            number.levelText = converted;
            number.part = part;
            number.parts = entry.fileNumbers;
            made.plan.numbers.push_back(number);
        }
        made.plan.entries.push_back(entry);
    }
    made.numbersDone = done;
    // True only when the last number is done; a run that was cut short keeps it false.
    made.complete = done == made.plan.numbers.size();
    return made;
}

caisson::CalculatorFile Wrap(std::size_t fileNumber, bool ok) {
    caisson::CalculatorFile file;
    file.fileNumber = fileNumber;
    file.outcome.ok = ok;
    // The failure has two lines on purpose: the summary must join them with "; " to keep its own
    // line structure.
    file.outcome.message =
        ok ? "1191 bytes written to crates.89y"
           : "cannot run /bin/calcwrap in /out: Permission denied\nand a second line";
    return file;
}

}  // namespace

void TestSummary::linesOfEachKindOfRun() {
    const Entry conv{}, twoParts{EntryOutcome::Converted, 2};
    const Entry oversize{EntryOutcome::Oversize, 0}, unreadable{EntryOutcome::Unreadable, 0};
    struct Case {
        const char* name;
        caisson::MakeRecord made;
        std::size_t splitWouldConvert;
        QString summary;
    };
    std::vector<Case> cases;

    // Stopped while writing crates02.txt: what came before counts, what
    // came after is not reached.
    caisson::MakeRecord error = Record({conv, unreadable, conv, oversize}, false, 2);
    // Only the fact of an error shows in the summary; the text "cannot write" must not appear
    // there.
    error.error = std::make_exception_ptr(std::runtime_error("cannot write"));
    // The oversize entry is number 3, past the 2 done, so it is not counted. The split hint stays
    // out as well, although 1 is passed for it.
    cases.push_back({"ended by an error", error, 1,
                     "1 level text written to /out.\n"
                     "1 collection skipped: 1 unreadable.\n"
                     "The run stopped at an error."});

    caisson::MakeRecord wrap = Record({conv, conv, conv}, false, 3);
    wrap.wrapped = true;
    // File number 1 fails, so the summary names crates01.89y and leaves out the line about
    // uploading.
    wrap.wraps = {Wrap(0, true), Wrap(1, false), Wrap(2, true)};
    cases.push_back({"a failed wrap", wrap, 0,
                     "3 level texts written to /out.\n"
                     "2 calculator files made; 1 failed (calcwrap's messages are in the "
                     "report).\n"
                     "crates01.89y not made: cannot run /bin/calcwrap in /out: Permission "
                     "denied; and a second line"});

    caisson::MakeRecord wrapsDone = Record({conv, conv}, false, 2);
    wrapsDone.wrapped = true;
    wrapsDone.wraps = {Wrap(0, true), Wrap(1, true)};
    cases.push_back({"every wrap done", wrapsDone, 0,
                     "2 level texts written to /out.\n"
                     "2 calculator files made.\n"
                     "Upload the 2 files crates00.89y \u2026 crates01.89y with your "
                     "calculator's link software."});

    // Named once each, as far as the run reached; skipped entries are not
    // named.
    const Entry empty{EntryOutcome::Converted, 1, 0}, odd{EntryOutcome::Converted, 1, 2, 7};
    // Number 5 is the oversize entry, with no levels and 3 unknown characters, and it is only
    // counted as skipped. Number 6 would be c6.slc, but 6 numbers done end at number 5, so it is
    // not named.
    cases.push_back(
        {"no levels and unknown characters",
         Record({empty, odd, conv, odd, empty, {EntryOutcome::Oversize, 0, 0, 3}, odd}, false, 6),
         0,
         "5 level texts written to /out.\n"
         "2 collections hold no levels: c0.slc, c4.slc.\n"
         "2 collections hold characters the game does not know: c1.slc, c3.slc.\n"
         "1 collection skipped: 1 oversize."});

    // The two parts take numbers 0 and 1 and the skipped entries 2 and 3. The run was split
    // already, so the split hint is left out even though 2 is passed.
    cases.push_back({"oversize in split mode", Record({twoParts, oversize, oversize}, true, 4), 2,
                     "2 level texts written to /out.\n"
                     "2 collections skipped: 2 oversize.\n"
                     "Make calculator files (File menu) also makes the files to upload."});
    cases.push_back({"oversize, some convertible", Record({conv, oversize, oversize}, false, 3), 1,
                     "1 level text written to /out.\n"
                     "2 collections skipped: 2 oversize.\n"
                     "Split large collections (Options menu) would convert 1 of them.\n"
                     "Make calculator files (File menu) also makes the files to upload."});
    cases.push_back({"oversize, none convertible", Record({conv, oversize}, false, 2), 0,
                     "1 level text written to /out.\n"
                     "1 collection skipped: 1 oversize.\n"
                     "Make calculator files (File menu) also makes the files to upload."});

    // Numbers run from 0 to 100. "crates100" cut to 8 characters is "crates10", which is already
    // the name of number 10; 101 is the smallest count where this happens.
    cases.push_back({"101 level texts", Record(std::vector<Entry>(101, conv), false, 101), 0,
                     "101 level texts written to /out.\n"
                     "Warning: 101 level texts written; on the calculator crates100 to "
                     "crates100 become the variables crates10 to crates10 (a variable name "
                     "holds 8 characters), so uploading both replaces one with the other.\n"
                     "Make calculator files (File menu) also makes the files to upload."});

    caisson::MakeRecord cancelled = Record({conv, conv, conv, conv}, false, 2);
    cancelled.cancelled = true;
    cases.push_back({"cancelled", cancelled, 0,
                     "2 level texts written to /out.\n"
                     "Cancelled: what was written before stays; nothing is half-written."});

    // The level texts are complete here and only the wrapping was cut short, after 1 of 3, so both
    // counts appear and the cancel line still follows.
    caisson::MakeRecord cancelledWrap = Record({conv, conv, conv}, false, 3);
    cancelledWrap.wrapped = true;
    cancelledWrap.cancelled = true;
    cancelledWrap.wraps = {Wrap(0, true)};
    cases.push_back({"cancelled while wrapping", cancelledWrap, 0,
                     "3 level texts written to /out.\n"
                     "1 calculator file made.\n"
                     "Cancelled: what was written before stays; nothing is half-written."});

    for (const Case& c : cases) {
        const QString summary = MakeSummary(c.made, c.splitWouldConvert);
        // A mismatch prints both texts whole and ends the test at that case. The three arguments
        // go in with one call, so a percent sign in a summary is not taken for a place marker.
        QVERIFY2(
            summary == c.summary,
            qPrintable(QString("%1:\n%2\n-- expected --\n%3").arg(c.name, summary, c.summary)));
        // Nothing in the record changes: the same summary again.
        QCOMPARE(MakeSummary(c.made, c.splitWouldConvert), summary);
    }
}

QTEST_GUILESS_MAIN(TestSummary)
#include "test_summary.moc"
