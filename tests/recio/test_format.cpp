// The format parser: what it accepts, and where and why it refuses.
#include <gtest/gtest.h>

#include <string>

#include "recio/format.hpp"

namespace torvex::recio {
namespace {

// Only acceptance is checked here, not the parsed nodes; error.reason is printed when a row is
// refused unexpectedly.
TEST(FormatParser, AcceptsTheWholeNotation) {
    const char* accepted[] = {
        "(1X,I10,4F12.6,1X,A3)",
        "(/1X,A/1X,I1,'-PARAMETER MODEL'/1X,'SCALING CONSTANT D:  ',F5.3/)",
        "(I5.3,E12.4E3,D10.3,G10.3,G10.3E2,L2,A,A10,Z8)",
        "(2PF10.3,-1PE12.4,+0P,F5.1)",  // no comma needed after kP before F, E, D, G
        "(1P3E12.4,2P2F8.4,-1P2D9.2)",  // ... also when they carry a repeat count
        "(T10,TL2,TR3,3X,'it''s',5Hab,cd,SP,SS,S,BN,BZ)",
        "(I5/F5.2:I3//)",  // commas may be left out around / and :
        "(/,I5,/,:,F5.1)",
        "(2(I3,3(F5.2)),A)",
        "()",
        "( 2 f 10 . 4 )",  // blanks do not count; letters may be lower case
        "  (I5) and anything after the closing parenthesis",
    };
    for (const char* text : accepted) {
        Format format;
        FormatError error;
        EXPECT_TRUE(parse_format(text, format, error)) << text << ": " << error.reason;
    }
}

TEST(FormatParser, RefusesWithPositionAndReason) {
    // The column counts from 1, and 0 means that the position is not checked. The reason needs to
    // be only a part of the message.
    struct Case {
        std::string text;
        int column;
        const char* reason;
    };
    // An unclosed format is reported one past its end: "(I5" has three characters, so the column
    // is 4. An unclosed text is reported at its opening apostrophe instead. A bad count points at
    // the number, as in "(0I5)" at 2, while a count that is not allowed points at the descriptor
    // after it, as in "(2/)" at 3.
    const std::vector<Case> cases = {
        {"", 1, "begins with ("},
        {"I5)", 1, "begins with ("},
        {"(I5", 4, "not closed by )"},
        {"(I5,F5.2", 9, "not closed by )"},
        {"(I5,)", 5, "after the comma"},
        {"(,I5)", 2, "before the comma"},
        {"(I5,,I5)", 5, "before the comma"},
        {"(I5 F5.2)", 5, "comma is expected"},
        {"('A'I5)", 5, "comma is expected"},
        {"(2PI5)", 4, "comma is expected"},
        {"(2P3I5)", 4, "comma is expected"},
        {"(1P2(F5.1))", 4, "comma is expected"},
        {"(0I5)", 2, "at least 1"},
        {"(0(I5))", 2, "at least 1"},
        {"(99999I5)", 2, "too large"},
        {"(I40000)", 3, "too large"},
        {"(I0)", 3, "at least 1"},
        {"(I5.6)", 5, "m not above w"},
        {"(F5)", 4, "decimal point"},
        {"(E10.)", 6, "number is expected"},
        {"(Q5)", 2, "not an edit descriptor"},
        {"(\"A\")", 2, "not an edit descriptor"},
        {"('abc)", 2, "not closed by an apostrophe"},
        {"(5Habc)", 2, "needs n characters"},
        {"(X)", 2, "X needs a count"},
        {"(0X)", 2, "nX needs n of at least 1"},
        {"(T0)", 3, "at least 1"},
        {"(2/)", 3, "cannot take a repeat count"},
        {"(2'A')", 3, "cannot take a repeat count"},
        {"(-2I5)", 2, "followed by P"},
        {"(BQ)", 3, "BN or BZ"},
        {"(I5,())", 6, "group is empty"},
        {std::string(MAX_GROUP_DEPTH + 2, '(') + "I5" + std::string(MAX_GROUP_DEPTH + 2, ')'), 0,
         "nested too deeply"},
    };
    for (const Case& c : cases) {
        Format format;
        FormatError error;
        EXPECT_FALSE(parse_format(c.text, format, error)) << c.text;
        if (c.column > 0) {
            EXPECT_EQ(error.column, c.column) << c.text << ": " << error.reason;
        }
        EXPECT_NE(error.reason.find(c.reason), std::string::npos) << c.text << ": " << error.reason;
    }
    // Nesting up to the limit is fine; the parser uses no recursion, so a
    // long line of parentheses is only refused, never a crash.
    Format format;
    FormatError error;
    // The outermost parenthesis is the format itself and not a group, so MAX_GROUP_DEPTH + 1 of
    // them is still within the limit. The table's last row has one more and is refused.
    std::string deep = std::string(MAX_GROUP_DEPTH + 1, '(') + "I5" + std::string(MAX_GROUP_DEPTH + 1, ')');
    EXPECT_TRUE(parse_format(deep, format, error)) << error.reason;
    EXPECT_FALSE(parse_format(std::string(10000, '('), format, error));
}

TEST(FormatCursor, RepeatsGroupsAndRevertsToTheLastTopLevelGroup) {
    Format format;
    FormatError error;
    // Each descriptor has a different width, so the widths alone show the order in which the
    // cursor visits them.
    ASSERT_TRUE(parse_format("(I1,2(I2,2(I3)),I4,(I5))", format, error));
    FormatCursor cursor(format);
    // Every width is a single digit, so one character stands for one call of next(). A null node,
    // which marks the end of the format, is shown as a bar.
    auto widths = [&](int count) {
        std::string seen;
        for (int i = 0; i < count; ++i) {
            const FormatNode* node = cursor.next();
            seen += node == nullptr ? std::string("|") : std::to_string(node->w);
        }
        return seen;
    };
    // I1 gives 1; the group gives 2, 3, 3 and is repeated, giving 2, 3, 3 again; then come 4 and
    // 5. Nested counts must start afresh on each pass, or the second 3, 3 would be cut short.
    EXPECT_EQ(widths(9), "123323345");
    EXPECT_EQ(widths(1), "|");
    // Reversion goes back to (I5), the last group at the top level, and not to the start of the
    // format. One more 5 therefore follows before the end is reached again.
    cursor.revert();
    EXPECT_EQ(widths(2), "5|");
}

}  // namespace
}  // namespace torvex::recio
