#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

#include "vcl/lines.h"

Q_DECLARE_METATYPE(std::string)

class TestLines : public QObject {
    Q_OBJECT
  private slots:
    void memoText_data();
    void memoText();
    void memoLinesKeepBytes();
    void memoLineSeparatorIsLineBreak();
    void listBoxKeepsBytes();
};

namespace {

// Types text into the memo as a user would; '\n' is the Return key.
void Type(QPlainTextEdit& memo, const QString& text) {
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
    QTest::addColumn<int>("count");
    // clang-format off
    QTest::newRow("empty")                 << ""         << QStringList{}          << std::string("")                 << 0;
    QTest::newRow("added")                 << ""         << QStringList{"a", "b"}  << std::string("a\r\nb\r\n")       << 2;
    QTest::newRow("empty line added")      << ""         << QStringList{"", "b"}   << std::string("\r\nb\r\n")        << 2;
    QTest::newRow("typed, no final break") << "abc"      << QStringList{}          << std::string("abc")              << 1;
    QTest::newRow("typed two lines")       << "one\ntwo" << QStringList{}          << std::string("one\r\ntwo")       << 2;
    QTest::newRow("typed final break")     << "one\n"    << QStringList{}          << std::string("one\r\n")          << 1;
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
    QCOMPARE(lines.Count(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) QCOMPARE(lines.Get(i), rows[i]);
    QCOMPARE(lines.Text(), expected);
}

void TestLines::memoLineSeparatorIsLineBreak() {
    QPlainTextEdit memo;
    memo.show();
    QTest::keyClicks(&memo, "a");
    QTest::keyClick(&memo, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(&memo, "b");
    QCOMPARE(vcl::TMemoStrings(&memo).Text(), std::string("a\r\nb"));
}

void TestLines::listBoxKeepsBytes() {
    QListWidget box;
    vcl::TListBoxStrings items(&box);
    items.Add("/tmp/old");
    items.Clear();
    items.Add("/tmp/caf\xE9.slc");
    items.Add("/tmp/caf\xE9.slc");
    QCOMPARE(items.Count(), std::size_t{2});
    QCOMPARE(items.Get(1), std::string("/tmp/caf\xE9.slc"));
    QCOMPARE(box.item(0)->text(), QString::fromUtf8("/tmp/caf\xEF\xBF\xBD.slc"));
}

QTEST_MAIN(TestLines)
#include "test_lines.moc"
