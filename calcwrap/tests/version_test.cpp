/*
 * Checks how a revision keyword is turned into a version number, what form the build stamp has,
 * and the exact banner text. The keyword cases run through a table, and the banner is printed to
 * an in-memory stream and compared whole.
 */
#include "calcwrap/version.h"

#include <gtest/gtest.h>

#include <regex>
#include <string_view>

#include "calcwrap/command_line.h"
#include "support.h"

namespace calcwrap {
namespace {

TEST(Version, FromRevisionKeyword) {
    struct Case {
        std::string_view keyword;
        Version version;
    };
    // clang-format off
    const Case cases[] = {
        {"$Revision: 1.5 $",         {1, 5}},
        {"$Revision: 12.345 $",      {12, 345}},
        {"$Revision: 2 $",           {2, 0}},
        {"$Revision: 1.2.3 $",       {1, 2}},
        {"$Revision: .7 $",          {0, 7}},
        {"$Revision: x1.5 $",        {0, 5}},
        {"$Revision: 3.x $",         {3, 0}},
        {"$Revision: 1",             {1, 0}},
        {"$Revision: ",              {0, 0}},  // 11 characters: no version text
        {"$Revision$",               {0, 0}},
        {"",                         {0, 0}},
        {"$Revision:  1.5 $",        {0, 5}},  // the version text starts with a space
        {"$Revision: 99999999999.1", {2147483647, 1}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        // The two numbers are read independently: "x1.5" loses its major number but keeps minor 5,
        // and "3.x" the reverse. A third part is dropped, and a number too large for an int stops
        // at 2147483647.
        const Version version = version_from_revision(c.keyword);
        EXPECT_EQ(version.major, c.version.major);
        EXPECT_EQ(version.minor, c.version.minor);
    }
}

TEST(Version, BuildStampHasCompilerDateForm) {
    // "Aug  1 2001 00:58:30": month, day right-aligned in two places, year, time.
    const std::regex form(
        "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) ( [1-9]|[12][0-9]|3[01]) [0-9]{4} "
        "([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]");
    // regex_match has to cover the whole stamp, so extra text at either end fails too.
    EXPECT_TRUE(std::regex_match(build_stamp(), form)) << build_stamp();
}

TEST(Version, Banner) {
    test::CapturedStream err;
    print_banner(err.get());
    EXPECT_EQ(err.text(), std::string("\nCalcWrap v1.05 - Aldine Tools Suite v0.99.10\n") +
                              build_stamp() + "\n\n");
}

}  // namespace
}  // namespace calcwrap
