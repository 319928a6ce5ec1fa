/*
 * Checks that a list's text is its lines, each ended by CR LF, by filling a TStringList and a
 * minimal TStrings subclass with the same lines and expecting the same bytes, then that saving
 * writes those bytes to disk.
 */
#include "caisson/strings.h"

#include <gtest/gtest.h>

#include <vector>

#include "testing/files.h"

namespace caisson {
namespace {

// A list that keeps its lines elsewhere, as a widget's lines would: it has
// only the interface's own Text().
class ForeignLines final : public TStrings {
  public:
    std::size_t Count() const override { return lines.size(); }
    std::string Get(std::size_t index) const override { return lines.at(index); }
    void Add(std::string_view line) override { lines.emplace_back(line); }
    void Clear() override { lines.clear(); }

    std::vector<std::string> lines;
};

TEST(Strings, TextEndsEveryLineWithCrLf) {
    struct Case {
        std::vector<std::string> lines;
        std::string text;
    };
    // No lines give no text, while one empty line gives a bare CR LF. Breaks inside a line are
    // neither split nor normalized: "a\rb\n" keeps both and still gains its own CR LF.
    const Case cases[] = {
        {{}, ""},
        {{""}, "\r\n"},
        {{"L", "", "  # ", "E"}, "L\r\n\r\n  # \r\nE\r\n"},
        {{"a\rb\n", "\xE9"}, "a\rb\n\r\n\xE9\r\n"},
    };
    for (const Case& c : cases) {
        TStringList list;
        ForeignLines foreign;
        for (const std::string& line : c.lines) {
            list.Add(line);
            foreign.Add(line);
        }
        EXPECT_EQ(list.Text(), c.text);
        EXPECT_EQ(foreign.Text(), c.text);
    }
}

TEST(Strings, SaveToFileWritesTheText) {
    caisson::testing::TempDir dir;
    ForeignLines lines;
    lines.Add("one");
    lines.Add("");
    lines.SaveToFile(dir / "lines.txt");
    EXPECT_EQ(caisson::testing::ReadFile(dir / "lines.txt"), "one\r\n\r\n");
}

}  // namespace
}  // namespace caisson
