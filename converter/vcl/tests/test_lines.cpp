/*
 * Checks that the string lists laid over a memo and a list box hand back the exact bytes they were
 * given, whatever the widget shows in their place. The memo tests mix lines added through the list
 * with simulated key presses, then compare what the list reads out with the expected bytes. Each
 * test builds its own widget and list, so the tests share no state and can run in any order.
 */
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>

#include "vcl/lines.h"

// Lets a std::string travel in a QVariant, which the "text" column of the data table needs.
Q_DECLARE_METATYPE(std::string)

class TestLines : public QObject {
    Q_OBJECT
  private slots:
    void memoText_data();
    void memoText();
    void memoLinesKeepBytes();
    void memoLineSeparatorIsLineBreak();
    void memoShowsEscapesAndKeepsBytes();
    void listBoxKeepsBytes();
};

namespace {

// Types text into the memo as a user would; '\n' is the Return key.
void Type(QPlainTextEdit& memo, const QString& text) {
    // Empty parts are kept: "one\n" splits into "one" and "", so Return is pressed once and
    // nothing follows it.
    const QStringList parts = text.split('\n');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0) QTest::keyClick(&memo, Qt::Key_Return);
        QTest::keyClicks(&memo, parts[i]);
    }
}

}  // namespace

void TestLines::memoText_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<std::string>("text");
    // A final break ends its line without opening another: "one\n" counts 1, "\n\n" counts 2.
    QTest::addColumn<int>("count");
    // clang-format off
    QTest::newRow("empty")                 << ""         << QStringList{}          << std::string("")                 << 0;
    QTest::newRow("added")                 << ""         << QStringList{"a", "b"}  << std::string("a\r\nb\r\n")       << 2;
    QTest::newRow("empty line added")      << ""         << QStringList{"", "b"}   << std::string("\r\nb\r\n")        << 2;
    QTest::newRow("typed, no final break") << "abc"      << QStringList{}          << std::string("abc")              << 1;
    QTest::newRow("typed two lines")       << "one\ntwo" << QStringList{}          << std::string("one\r\ntwo")       << 2;
    QTest::newRow("typed final break")     << "one\n"    << QStringList{}          << std::string("one\r\n")          << 1;
    // Add first ends a typed line that is still open, so "abc" and "abc\n" give the same text once
    // "x" is added.
    QTest::newRow("typed, then added")     << "abc"      << QStringList{"x"}       << std::string("abc\r\nx\r\n")     << 2;
    QTest::newRow("typed break, added")    << "abc\n"    << QStringList{"x"}       << std::string("abc\r\nx\r\n")     << 2;
    QTest::newRow("typed blank lines")     << "\n\n"     << QStringList{}          << std::string("\r\n\r\n")         << 2;
    // clang-format on
}

void TestLines::memoText() {
    QFETCH(QString, typed);
    QFETCH(QStringList, added);
    QFETCH(std::string, text);
    QFETCH(int, count);

    QPlainTextEdit memo;
    memo.show();
    vcl::TMemoStrings lines(&memo);
    Type(memo, typed);
    for (const QString& line : added) lines.Add(line.toStdString());

    QCOMPARE(lines.Text(), text);
    QCOMPARE(lines.Count(), static_cast<std::size_t>(count));
}

void TestLines::memoLinesKeepBytes() {
    // A byte that is not valid UTF-8, breaks inside a line, an empty line, valid UTF-8 and outer
    // blanks.
    const std::vector<std::string> rows = {"caf\xE9.slc", "a\rb\nc", "", "\xC3\xA9t\xC3\xA9",
                                           " blanks "};
    QPlainTextEdit memo;
    vcl::TMemoStrings lines(&memo);
    lines.Add("dropped by Clear");
    lines.Clear();
    std::string expected;
    for (const std::string& row : rows) {
        lines.Add(row);
        expected += row + "\r\n";
    }
    // The row with \r and \n inside still counts as one line.
    QCOMPARE(lines.Count(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) QCOMPARE(lines.Get(i), rows[i]);
    QCOMPARE(lines.Text(), expected);
}

void TestLines::memoLineSeparatorIsLineBreak() {
    QPlainTextEdit memo;
    memo.show();
    QTest::keyClicks(&memo, "a");
    // Shift+Return puts a line separator (U+2028) into the same text block instead of starting a
    // new one.
    QTest::keyClick(&memo, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(&memo, "b");
    QCOMPARE(vcl::TMemoStrings(&memo).Text(), std::string("a\r\nb"));
}

// A right-to-left override would make the line read "... acls.txt.cls":
// the memo shows it as an escape, and the saved text has its bytes again,
// also with text typed after it.
void TestLines::memoShowsEscapesAndKeepsBytes() {
    const std::string line = "FileName : a\xE2\x80\xAEslc.txt.slc\x1B[2J caf\xE9";
    QPlainTextEdit memo;
    memo.show();
    vcl::TMemoStrings lines(&memo);
    lines.Add(line);
    // The stray byte E9 is held as the lone surrogate 0xDC00 + 0xE9 = 0xDCE9, from which it can be
    // restored.
    QCOMPARE(memo.toPlainText(),
             QString("FileName : a\\u202Eslc.txt.slc\\x1B[2J caf") + QChar(0xDCE9) + "\n");
    QCOMPARE(lines.Get(0), line);
    QCOMPARE(lines.Text(), line + "\r\n");

    // Typed at the end of the escape, and before it.
    QTextCursor cursor(memo.document());
    // Positions count characters as shown, so the escape takes six: 11 + 1 + 6 = 18.
    cursor.setPosition(static_cast<int>(std::string_view("FileName : a\\u202E").size()));
    memo.setTextCursor(cursor);
    QTest::keyClicks(&memo, "b");
    cursor.setPosition(static_cast<int>(std::string_view("FileName : ").size()));
    memo.setTextCursor(cursor);
    QTest::keyClicks(&memo, "z");
    // The literal is split because b is a hex digit and would otherwise extend \xAE.
    QCOMPARE(lines.Get(0),
             "FileName : za\xE2\x80\xAE"
             "bslc.txt.slc\x1B[2J caf\xE9");
    // An escape taken apart is what it then reads.
    cursor.setPosition(static_cast<int>(std::string_view("FileName : za\\u20").size()));
    memo.setTextCursor(cursor);
    QTest::keyClick(&memo, Qt::Key_Delete);
    QCOMPARE(lines.Get(0), "FileName : za\\u20Ebslc.txt.slc\x1B[2J caf\xE9");
}

void TestLines::listBoxKeepsBytes() {
    QListWidget box;
    vcl::TListBoxStrings items(&box);
    items.Add("/tmp/old");
    items.Clear();
    items.Add("/tmp/caf\xE9.slc");
    // The same path twice makes two entries.
    items.Add("/tmp/caf\xE9.slc");
    QCOMPARE(items.Count(), std::size_t{2});
    QCOMPARE(items.Get(1), std::string("/tmp/caf\xE9.slc"));
    // The replacement character shown has lost the byte E9, so Get cannot rely on the item's text.
    QCOMPARE(box.item(0)->text(), QString::fromUtf8("/tmp/caf\xEF\xBF\xBD.slc"));
    // Shown with its invisible characters escaped, kept as bytes.
    items.Add("/tmp/a\xE2\x80\xAEslc.txt.slc");
    QCOMPARE(box.item(2)->text(), QString("/tmp/a\\u202Eslc.txt.slc"));
    QCOMPARE(items.Get(2), std::string("/tmp/a\xE2\x80\xAEslc.txt.slc"));
}

QTEST_MAIN(TestLines)
#include "test_lines.moc"
