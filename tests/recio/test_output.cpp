// Output editing and record building, written to a file and compared byte
// for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "recio/recio.hpp"
#include "helpers.hpp"

namespace torvex {
namespace {

using recio::Out;
using testing::ConsoleCapture;
using testing::ScratchDir;

// Writes items through format strings to a report in a scratch directory and compares the
// resulting text exactly, blanks included. The editing tests pass tables to expect_fields, where
// one item gives one record that is a single field. The record tests then cover what a whole
// format does: columns, slashes, reversion, positioning and line ends. The last test uses formats
// that cannot serve their items and checks that the run ends with a reason and an empty report.
constexpr float INF = std::numeric_limits<float>::infinity();
// A NaN compares unequal even to itself, but here it is checked by its written text, so string
// equality is enough.
const float NAN_VALUE = std::numeric_limits<float>::quiet_NaN();

struct Case {
    const char* format;
    Out item;
    const char* field;
};

void expect_fields(const std::vector<Case>& cases) {
    ScratchDir dir;
    for (const Case& c : cases) {
        // The cases share one directory, yet each must yield exactly one record. The assertion
        // leaves this helper on a wrong count, so records[0] is not read from an empty vector.
        auto records = testing::report_records(dir, c.format, {c.item});
        ASSERT_EQ(records.size(), 1u) << c.format;
        EXPECT_EQ(records[0], c.field) << c.format;
    }
}

// Rounding works on the exact binary value of the float. 1/128 is 0.0078125, halfway between two
// six-digit results, and goes to the even 0.007812. 99999.99f is stored as 99999.9921875, whose
// tie goes up to the even 8 and fills all 12 columns; 100000.000000 would need 13, hence the
// asterisks. A zero before the point is dropped when the width is short, but the sign is not:
// "-.50" needs four columns.
TEST(OutputEditing, FixedPointRoundsExactlyAndFitsTheField) {
    expect_fields({
        {"(F12.6)", 0.5f, "    0.500000"},
        {"(F12.6)", -0.25f, "   -0.250000"},
        {"(F12.6)", 1.0f / 128.0f, "    0.007812"},  // an exact tie goes to even
        {"(F6.2)", 0.125f, "  0.12"},
        {"(F6.2)", 0.375f, "  0.38"},
        {"(F6.2)", 999.995f, "999.99"},  // the float lies just below the half
        {"(F12.6)", -1e-7f, "   -0.000000"},  // a negative value keeps its sign
        {"(F12.6)", -0.0f, "   -0.000000"},
        {"(F12.6)", 99999.99f, "99999.992188"},
        {"(F12.6)", 100000.0f, "************"},
        {"(F12.6)", -9999.5f, "-9999.500000"},
        {"(F12.6)", -10000.0f, "************"},
        {"(F5.3)", 1.703f, "1.703"},
        {"(F3.2)", 0.5f, ".50"},  // no room for the zero before the point
        {"(F4.2)", -0.5f, "-.50"},
        {"(F3.2)", -0.5f, "***"},
        {"(F5.0)", 0.2f, "   0."},
        {"(F5.0)", -0.2f, "  -0."},
        {"(F2.0)", 0.2f, "0."},
        {"(F1.0)", 0.2f, "*"},
        {"(F3.0)", 0.5f, " 0."},
        {"(F3.0)", 1.5f, " 2."},
        {"(F2.1)", 0.0f, ".0"},
        {"(F12.4)", 1e10f, "************"},
        {"(SP,F8.3)", 1.5f, "  +1.500"},
        {"(SP,SS,F8.3)", 1.5f, "   1.500"},
    });
}

// In F editing a scale factor kP multiplies the written value by 10 to the power k, and rounding
// comes after that. With -5P, 12345 becomes 0.12345 and prints as 0.12. With -6P, 350000 becomes
// 0.35, a tie that goes to the even 0.4.
TEST(OutputEditing, ScaleFactorShiftsFixedPointValues) {
    expect_fields({
        {"(2PF12.4)", 1.5f, "    150.0000"},
        {"(2PF12.4)", -0.00123f, "     -0.1230"},
        {"(-2PF12.4)", 1.5f, "      0.0150"},
        {"(-2PF12.4)", -0.00123f, "     -0.0000"},
        {"(-2PF12.4)", 125.0f, "      1.2500"},
        {"(-5P,F8.2)", 12345.0f, "    0.12"},  // rounds left of the units digit
        {"(-6PF8.1)", 250000.0f, "     0.2"},  // 0.25 exactly: the tie goes to even
        {"(-6PF8.1)", 350000.0f, "     0.4"},
        {"(-6PF8.0)", 999999.0f, "      1."},
        {"(-8PF8.1)", 4000000.0f, "     0.0"},
    });
}

// The long word is used when it fits with its sign, then the short one, then asterisks. "Infinity"
// takes 8 columns, so F8.3 holds it unsigned, while a minus or an SP plus makes 9 and falls back
// to "-Inf" or "+Inf".
TEST(OutputEditing, InfinityAndNaNFollowTheFieldWidth) {
    expect_fields({
        {"(F9.3)", INF, " Infinity"},
        {"(F9.3)", -INF, "-Infinity"},
        {"(F9.3)", NAN_VALUE, "      NaN"},
        {"(F8.3)", INF, "Infinity"},
        {"(F8.3)", -INF, "    -Inf"},
        {"(F4.1)", INF, " Inf"},
        {"(F4.1)", -INF, "-Inf"},
        {"(F3.1)", INF, "Inf"},
        {"(F3.1)", -INF, "***"},
        {"(F3.1)", NAN_VALUE, "NaN"},
        {"(F2.1)", INF, "**"},
        {"(F2.1)", NAN_VALUE, "**"},
        {"(SP,F9.3)", INF, "+Infinity"},
        {"(SP,F8.3)", INF, "    +Inf"},
        {"(E12.4)", -INF, "   -Infinity"},
    });
}

TEST(OutputEditing, ExponentForms) {
    expect_fields({
        {"(E12.4)", 1.5f, "  0.1500E+01"},
        {"(E12.4)", -0.00123f, " -0.1230E-02"},
        {"(E12.4)", 0.0f, "  0.0000E+00"},
        {"(E12.4)", 1e38f, "  0.1000E+39"},
        {"(E12.4)", 1e-40f, "  0.1000E-39"},
        {"(E12.4)", 9.99996f, "  0.1000E+02"},
        {"(E10.4)", -0.00123f, "-.1230E-02"},
        {"(E9.4)", 1.5f, ".1500E+01"},
        {"(E9.4)", -0.00123f, "*********"},
        {"(E12.4E3)", -0.00123f, "-0.1230E-002"},
        {"(E9.2E1)", 1e10f, "*********"},
        {"(2PE12.4)", 1.5f, "  15.000E-01"},
        {"(2PE12.4)", -0.00123f, " -12.300E-04"},
        {"(-2PE12.4)", 1.5f, "  0.0015E+03"},
        {"(1PE12.4)", 9.99996f, "  1.0000E+01"},
        {"(D12.4)", 1.5f, "  0.1500D+01"},
        {"(SP,E12.4)", 1.5f, " +0.1500E+01"},
    });
}

// The F form keeps blanks where the exponent would stand: four for G12.4, leaving 8 columns for
// the number, and five when E3 asks for a longer exponent. Zero lies below the F range and takes
// the E form.
TEST(OutputEditing, GeneralFormChoosesByMagnitude) {
    // F for 0.1 <= |x| < 10^d with d significant digits, else E.
    expect_fields({
        {"(G12.4)", 0.5f, "  0.5000    "},
        {"(G12.4)", 1.0f, "   1.000    "},
        {"(G12.4)", 1234.0f, "   1234.    "},
        {"(G12.4)", 12345.0f, "  0.1234E+05"},  // a tie, to even
        {"(G12.4)", 0.0999f, "  0.9990E-01"},
        {"(G12.4)", 0.0f, "  0.0000E+00"},
        {"(G12.4E3)", 0.5f, " 0.5000     "},
    });
}

// Z shows the stored 32 bits, so -1 gives eight F digits and 1.5f gives its single-precision
// pattern; Z4 cannot hold eight digits. I5.3 pads to three digits, and I5.0 writes zero as blanks.
// A6 right-justifies a short text, whereas A2 keeps the leftmost characters.
TEST(OutputEditing, IntegersHexAndTexts) {
    expect_fields({
        {"(I10)", 7, "         7"},
        {"(I3)", -5, " -5"},
        {"(I2)", 100, "**"},
        {"(I2)", -7, "-7"},
        {"(I11)", std::numeric_limits<std::int32_t>::min(), "-2147483648"},
        {"(I5.3)", 7, "  007"},
        {"(I5.3)", -7, " -007"},
        {"(I5.0)", 0, "     "},
        {"(SP,I4)", 0, "  +0"},
        {"(Z10)", 255, "        FF"},
        {"(Z10)", -1, "  FFFFFFFF"},
        {"(Z10)", 1.5f, "  3FC00000"},
        {"(Z4)", 1.5f, "****"},
        {"(A)", "abc ", "abc "},
        {"(A6)", "abc", "   abc"},
        {"(A2)", "abc", "ab"},
    });
}

TEST(Records, ReportRowHasTheColumnsOfTheTable) {
    ScratchDir dir;
    std::string bytes = testing::report_bytes(dir, "(1X,I10,2F12.6,1X,A3)",
                                              {7, 1.5f, -0.25f, "** "});
    EXPECT_EQ(bytes, " " "         7" "    1.500000" "   -0.250000" " " "** " "\r\n");
    // The widths add up to 1 + 10 + 12 + 12 + 1 + 3 = 39, followed by the two bytes of the line
    // end.
    EXPECT_EQ(bytes.size(), 39u + 2u);
    // The second real starts at offset 1 + 10 + 12 = 23 and has three leading blanks, which puts
    // its sign at 26.
    EXPECT_EQ(bytes.find('-'), 26u);  // column 27
}

TEST(Records, TextItemsKeepTheirTrailingBlanks) {
    ScratchDir dir;
    Text64 title("TITLE");
    auto records = testing::report_records(dir, "(1X,A)", {title});
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], " " + std::string(title.view()));
    // One blank from 1X plus the full 64 characters of the padded title.
    EXPECT_EQ(records[0].size(), 65u);
}

TEST(Records, SlashesReversionAndPositions) {
    ScratchDir dir;
    struct Row {
        const char* format;
        std::vector<Out> items;
        std::vector<std::string> records;
    };
    // A slash ends the current record, so one at either edge of the format adds an empty record.
    // When items remain at the closing parenthesis, a new record starts: 2(I3) is used again
    // without the 'H'. T and TL move the position without erasing, so a later text overwrites what
    // it lands on: "ab", back one, then "c" gives "ac". In 3Habc the count fixes the length, which
    // lets 1H' hold a bare quote.
    const std::vector<Row> rows = {
        {"(/1X,'TORVEX COMPLETED!'/)", {}, {"", " TORVEX COMPLETED!", ""}},
        {"()", {}, {""}},
        {"(1X,2I3)", {1, 2, 3, 4, 5}, {"   1  2", "   3  4", "   5"}},
        // Reversion goes back to the last top-level group, with its repeat count.
        {"('H',I2,2(I3))", {1, 2, 3, 4, 5, 6, 7}, {"H 1  2  3", "  4  5", "  6  7"}},
        {"(2(1X,2(I1)))", {1, 2, 3, 4}, {" 12 34"}},
        {"(I3,' END')", {1}, {"  1 END"}},      // texts after the last item are written
        {"(I3,:,' MORE')", {1}, {"  1"}},       // ... up to a colon
        {"(I3,I3,' MORE')", {1}, {"  1"}},      // ... up to the next data descriptor
        {"(T10,'A',T2,'B')", {}, {" B       A"}},
        {"(A,5X)", {"ab"}, {"ab"}},             // a move alone writes nothing
        {"(A,5X,A)", {"ab", "c"}, {"ab     c"}},
        {"(A,TL1,A,TR2,A)", {"ab", "c", "d"}, {"ac  d"}},
        {"(3Habc,1H',I2)", {5}, {"abc' 5"}},
        {"('it''s',1x,i2,f6.2)", {5, 0.5f}, {"it's  5  0.50"}},
        {"(1X,I5//F5.2)", {1, 2.5f}, {"     1", "", " 2.50"}},
        {"  (I2)  trailing text is ignored", {3}, {" 3"}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(testing::report_records(dir, row.format, row.items), row.records) << row.format;
    }
}

TEST(Records, FormatsThatCannotServeTheirItemsEndTheRun) {
    struct Row {
        const char* format;
        std::vector<Out> items;
        const char* reason;
    };
    // Some formats serve item 1 and fail at item 2, once reversion reaches a group with no data
    // descriptor. The nested repeats of 32767 would take over a thousand million passes for two
    // levels alone, so the run has to end without stepping through them. 5P is refused for E10.2
    // because it exceeds d + 1 = 3.
    const std::vector<Row> rows = {
        {"(I5)", {1.5f}, "I does not fit item 1, a real"},
        {"(F5.2)", {1}, "F does not fit item 1, an integer"},
        {"(A)", {1}, "A does not fit item 1, an integer"},
        {"(I5)", {"x"}, "I does not fit item 1, a text"},
        {"(L5)", {1}, "L does not fit item 1, an integer"},
        {"('X')", {1}, "no data edit descriptor is left for item 1"},
        {"(I3,('X'))", {1, 2}, "no data edit descriptor is left for item 2"},
        {"(E12.4,(5PE10.2))", {1.0f, 2.0f}, "scale factor 5P does not suit"},
        {"(I5", {1}, "not closed by )"},
        {"(F5.2,32767(32767(BN)))", {1.0f, 2.0f}, "runs on without reaching a data"},
        {"(F5.2,32767(32767(32767(:))))", {1.0f, 2.0f}, "runs on without reaching a data"},
    };
    for (const Row& row : rows) {
        // A new directory for each row ensures that the empty-file check below sees this row's
        // report alone.
        ScratchDir dir;
        std::string path = dir.file("report.txt");
        ConsoleCapture console;
        recio::open_unknown(25, Text64(path));
        EXPECT_EQ(testing::exit_status_of([&] { testing::write_items(25, row.format, row.items); }),
                  255)
            << row.format;
        EXPECT_NE(console.err().find(row.reason), std::string::npos) << console.err();
        // This also covers the rows whose first item could be edited: a record must not reach the
        // file in part.
        EXPECT_EQ(testing::read_bytes(path), "") << "nothing is written: " << row.format;
    }
}

}  // namespace
}  // namespace torvex
