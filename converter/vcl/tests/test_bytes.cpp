/*
 * Checks the byte and text mapping in both directions: a table of exact pairs, an exhaustive round
 * trip over short strings, and the text that stands for no bytes and so cannot round-trip.
 */
#include <QTest>

#include "vcl/bytes.h"

Q_DECLARE_METATYPE(std::string)

class TestBytes : public QObject {
    Q_OBJECT
  private slots:
    void decodes_data();
    void decodes();
    void roundTripsEveryByte();
    void encodesOtherSurrogatesAsReplacement();
};

namespace {

// Builds text from raw UTF-16 units, so that a row can hold lone surrogates.
QString Units(std::initializer_list<char16_t> units) {
    QString s;
    for (char16_t u : units) s += QChar(u);
    return s;
}

}  // namespace

void TestBytes::decodes_data() {
    QTest::addColumn<std::string>("bytes");
    QTest::addColumn<QString>("text");
    // clang-format off
    QTest::newRow("ascii")            << std::string("crates00.txt")         << QString("crates00.txt");
    QTest::newRow("utf-8 e acute")    << std::string("caf\xC3\xA9")          << Units({'c', 'a', 'f', 0x00E9});
    QTest::newRow("latin-1 e acute")  << std::string("caf\xE9")              << Units({'c', 'a', 'f', 0xDCE9});
    // The low half 0xDCE6 equals the unit for a stray byte E6; only the high surrogate before it
    // tells them apart when encoding.
    QTest::newRow("astral")           << std::string("\xF0\x9F\x93\xA6")     << Units({0xD83D, 0xDCE6});
    QTest::newRow("cut sequence")     << std::string("\xE2\x82")             << Units({0xDCE2, 0xDC82});
    QTest::newRow("overlong slash")   << std::string("\xC0\xAF")             << Units({0xDCC0, 0xDCAF});
    // Decoded naively, these three bytes give U+DCE9, the unit that stands for the single byte E9,
    // and would come back as one byte. Each is therefore mapped by itself.
    QTest::newRow("utf-8 surrogate")  << std::string("\xED\xB3\xA9")         << Units({0xDCED, 0xDCB3, 0xDCA9});
    QTest::newRow("above U+10FFFF")   << std::string("\xF4\x90\x80\x80")     << Units({0xDCF4, 0xDC90, 0xDC80, 0xDC80});
    QTest::newRow("tab kept")         << std::string("a\tb")                 << QString("a\tb");
    QTest::newRow("line breaks")      << std::string("a\r\nb")               << Units({'a', 0xDC0D, 0xDC0A, 'b'});
    QTest::newRow("line separator")   << std::string("\xE2\x80\xA8")         << Units({0xDCE2, 0xDC80, 0xDCA8});
    QTest::newRow("nbsp kept")        << std::string("\xC2\xA0")             << Units({0x00A0});
    // clang-format on
}

void TestBytes::decodes() {
    QFETCH(std::string, bytes);
    QFETCH(QString, text);
    QCOMPARE(vcl::BytesToText(bytes), text);
    QCOMPARE(vcl::TextToBytes(text), bytes);
}

void TestBytes::roundTripsEveryByte() {
    // Every single byte, every pair, and a run of all 256 values.
    std::string all;
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        QCOMPARE(vcl::TextToBytes(vcl::BytesToText(one)), one);
        // Pairs cover the two-byte characters as well as lead bytes followed by a wrong byte.
        for (int c = 0; c < 256; ++c) {
            const std::string two{static_cast<char>(b), static_cast<char>(c)};
            if (vcl::TextToBytes(vcl::BytesToText(two)) != two)
                QFAIL(qPrintable(QString("pair %1 %2").arg(b).arg(c)));
        }
        all += static_cast<char>(b);
    }
    QCOMPARE(vcl::TextToBytes(vcl::BytesToText(all)), all);
}

void TestBytes::encodesOtherSurrogatesAsReplacement() {
    // 0xD800 has no low half after it, and 0xDE00 lies above 0xDCFF, the unit of the highest byte,
    // so both become EF BF BD. The literal is split because a b directly after \xBD would be read
    // as a further hex digit.
    QCOMPARE(vcl::TextToBytes(Units({'a', 0xD800, 'b', 0xDE00})), std::string("a\xEF\xBF\xBD"
                                                                              "b\xEF\xBF\xBD"));
}

QTEST_APPLESS_MAIN(TestBytes)
#include "test_bytes.moc"
