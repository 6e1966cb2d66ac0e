// Job files with characters beyond ASCII: texts keep them, comments may
// hold them, anywhere else they are a syntax error at their place, and the
// columns of later faults on the same line are those of the file.
#include <gtest/gtest.h>

#include <string>

#include "job/read_job.hpp"
#include "job/toml_ascii.hpp"
#include "support/scratch.hpp"
#include "support/record_files.hpp"

namespace torvex::job {
namespace {

const std::string REST = "[model]\nparameters = 2\nmetric = \"normal\"\n"
                         "[reference]\nfile = \"g.par\"\nformat = \"csv\"\n"
                         "[focal]\nfile = \"g.par\"\nformat = \"csv\"\n"
                         "[outputs]\nreport = \"r.out\"\n";

TEST(BeyondAscii, TextsKeepTheirCharacters) {
    testing::ScratchDir scratch;
    // An empty file is enough: reading the job raises no fault over the contents of a CSV input.
    scratch.put("g.par", "");
    struct Case {
        std::string title_line;
        std::string title;
    };
    // The harder rows follow TOML's quoting. Single quotes keep backslashes as they are. In '''
    // the newline right after the opening is dropped, and of five closing quotes two belong to the
    // text. In """ a backslash at a line's end removes the newline and the blanks after it, so the
    // pieces join up.
    const Case cases[] = {
        {"title = \"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"  # r\xC3\xA9sum\xC3\xA9",
         "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"title = 'C:\\dir\\\xC3\xA9 \"q\"'", "C:\\dir\\\xC3\xA9 \"q\""},
        {"title = '''\nline \xC3\xA9 'q' \"q\" \\n'''''", "line \xC3\xA9 'q' \"q\" \\n''"},
        {"title = \"\"\"a\\\n   \xC3\xA9\"\"\"", "a\xC3\xA9"},
        {"title = \"plain\" # \xC2\xB1", "plain"},
    };
    for (const Case& c : cases) {
        const Reading r =
            read_job(scratch.put("job.toml", c.title_line + "\n" + REST), {}, testing::record_files());
        // The streamed part is evaluated only if the assertion fails, so faults[0] is not touched
        // when the list is empty.
        ASSERT_TRUE(r.faults.empty()) << c.title_line << ": " << r.faults[0].text();
        EXPECT_EQ(r.job.title, c.title) << c.title_line;
    }
    const Reading r =
        read_job(scratch.put("job.toml", REST), {"title=\xC3\xA9t\xC3\xA9"}, testing::record_files());
    ASSERT_TRUE(r.faults.empty());
    EXPECT_EQ(r.job.title, "\xC3\xA9t\xC3\xA9");
}

TEST(BeyondAscii, ElsewhereItIsAFaultAtItsPlace) {
    testing::ScratchDir scratch;
    scratch.put("g.par", "");
    struct Case {
        std::string text;
        int line;
        int column;
        const char* message;
    };
    // Columns count characters, not bytes: with two two-byte characters in the first label, true
    // is at column 18, where bytes would give 20. For a bad escape the place is the character
    // after the backslash, here column 11. The literal "\xC2\xB1" "1" is split because a hex
    // escape would otherwise take in the digit.
    const Case cases[] = {
        {REST + "[equating]\na = \xC2\xB1" "1\n", 13, 5, "can stand only in a text in quotes"},
        {"title = \"\\\xC3\xA9\"\n" + REST, 1, 11, "a backslash in a text must begin an escape"},
        {"title = \"caf\xE9\"\n" + REST, 1, 13, "not UTF-8"},
        // After the escape of the first label the columns are the file's.
        {REST + "[linking]\nmethod = \"mean-mean\"\nanchors = [\"\xC3\xA9\xC3\xA9\", true]\n", 14,
         18, "expected an item label"},
        {"title = \"\xC3\xA9\" x\n" + REST, 1, 13, "not a valid TOML document"},
    };
    for (const Case& c : cases) {
        const Reading r = read_job(scratch.put("job.toml", c.text), {}, testing::record_files());
        ASSERT_EQ(r.faults.size(), 1u) << c.text;
        EXPECT_EQ(r.faults[0].place.line, c.line) << c.text;
        EXPECT_EQ(r.faults[0].place.column, c.column) << r.faults[0].text();
        EXPECT_NE(r.faults[0].message.find(c.message), std::string::npos)
            << r.faults[0].text();
    }
}

}  // namespace
}  // namespace torvex::job
