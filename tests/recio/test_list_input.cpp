// Free-form (list-directed) numbers from the console.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "recio/recio.hpp"
#include "support/capture.hpp"

namespace torvex {
namespace {

using recio::In;
using testing::ConsoleCapture;

// Feeds console text to recio::read_list and checks the values it stores and the notes it writes.
// A ConsoleCapture supplies the input and collects both output streams, so it has to exist before
// the read. The real variables in the case tables start at this marker, which occurs in no input,
// so an item left alone by a null value or a "/" can be told from one that was assigned. Input
// that ends the run is observed through exit_status_of, and its diagnostic is then searched in the
// captured error text.
constexpr float UNSET = -99.0f;

TEST(ListInput, SeparatorsRepeatsNullsAndSlash) {
    struct Case {
        const char* input;
        float x, y, z;
    };
    // An exponent needs no letter when it has a sign, so "1.5+3" is 1.5 times 1000, or 1500.
    // Magnitudes beyond float are accepted here: 1e39 becomes infinity and 1e-60 becomes zero, and
    // neither ends the run.
    const std::vector<Case> cases = {
        {"1 2 3\n", 1, 2, 3},
        {"1,2,3\n", 1, 2, 3},
        {"  1 ,  2\t,3  \n", 1, 2, 3},
        {"1\n\n   \n2\n3\n", 1, 2, 3},        // line ends count as blanks; empty lines pass
        {"1.5+3 -2.5E-1 .5\n", 1500, -0.25f, 0.5f},
        {"1d2 3. 4\n", 100, 3, 4},
        {"3*7\n", 7, 7, 7},
        {"2*4.5 6\n", 4.5f, 4.5f, 6},
        {"5*1.0\n", 1, 1, 1},                // repeats beyond the list are dropped
        {"2*,9\n", UNSET, UNSET, 9},          // r* is r null values
        {",5,,\n", UNSET, 5, UNSET},         // a leading comma is a null value
        {"1,,3\n", 1, UNSET, 3},
        {"1 ,\n,3\n", 1, UNSET, 3},          // comma, line end, comma: one null between
        {"1\n,2,3\n", 1, 2, 3},              // a comma after a blank separator joins it
        {"1 / 2 3\n", 1, UNSET, UNSET},      // "/" leaves the rest unchanged
        {"1,2/\n", 1, 2, UNSET},
        {"/\n", UNSET, UNSET, UNSET},
        {"1e39 -1e39 1e-60\n", std::numeric_limits<float>::infinity(),
         -std::numeric_limits<float>::infinity(), 0},
    };
    for (const Case& c : cases) {
        ConsoleCapture console(c.input);
        // Fresh markers for each case keep a value from an earlier row from passing as a null.
        float x = UNSET, y = UNSET, z = UNSET;
        recio::read_list(recio::CONSOLE_IN, {x, y, z});
        EXPECT_EQ(x, c.x) << c.input;
        EXPECT_EQ(y, c.y) << c.input;
        EXPECT_EQ(z, c.z) << c.input;
    }
}

// Values beyond the list are named on standard error, with what was taken;
// separators, null values and what follows a "/" hold no values.
TEST(ListInput, ValuesBeyondTheListAreNamed) {
    struct Case {
        const char* input;
        int items;
        const char* note;  // what follows "the question takes ...; "; empty: no note
    };
    // Surplus repetitions are counted against the items: "4*5" with two items leaves 4 - 2 = 2.
    // The ignored text is quoted without being read as a number, which is why "x" raises no
    // failure here. Its trailing blank is kept, as in "2 3 ".
    const std::vector<Case> cases = {
        {"1\n", 1, ""},
        {" 1 ,  \n", 1, ""},
        {"1,,\n", 1, ""},
        {"1 / 2\n", 1, ""},
        {"2*\n", 1, ""},
        {"1 2\n", 2, ""},
        {"1,1\n", 1, "1 value; \"1\" was taken and the rest of the line, \"1\", was ignored"},
        {"  1 2 3 \n", 1,
         "1 value; \"1\" was taken and the rest of the line, \"2 3 \", was ignored"},
        {"1 2, 3\n", 2,
         "2 values; \"1 2\" was taken and the rest of the line, \"3\", was ignored"},
        {"1, 2/\n", 1,
         "1 value; \"1\" was taken and the rest of the line, \"2/\", was ignored"},
        {"2*5\n", 1, "1 value; \"2*5\" was taken and 1 more repetition of 5 was ignored"},
        {"4*5 x\n", 2,
         "2 values; \"4*5\" was taken and 2 more repetitions of 5 and the rest of the line, "
         "\"x\", were ignored"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        ConsoleCapture console(c.input);
        float x = UNSET, y = UNSET;
        if (c.items == 1)
            recio::read_list(recio::CONSOLE_IN, {x});
        else
            recio::read_list(recio::CONSOLE_IN, {x, y});
        EXPECT_EQ(console.out(), "");
        // An empty note demands complete silence on standard error, not just a missing phrase.
        if (*c.note == '\0') {
            EXPECT_EQ(console.err(), "");
            continue;
        }
        // The diagnostic quotes the answer without its line end but with its leading blanks, so
        // just the final newline is removed.
        std::string line = c.input;
        line.pop_back();
        EXPECT_EQ(console.err(), "TORVEX: console input (unit 5), line 1, answer \"" + line +
                                     "\": the question takes " + c.note + "\r\n");
    }
}

TEST(ListInput, EachReadTakesItsOwnLines) {
    ConsoleCapture console("2 3\n4\n/\n");
    std::int32_t n = 0;
    float x = 0.0f;
    recio::read_list(recio::CONSOLE_IN, {n});
    EXPECT_EQ(n, 2);  // the 3 is passed over with the rest of its line
    recio::read_list(recio::CONSOLE_IN, {x});
    EXPECT_EQ(x, 4.0f);
    // The same n is passed again without a reset, because the expected 2 is the value left by the
    // first read.
    recio::read_list(recio::CONSOLE_IN, {n});
    EXPECT_EQ(n, 2);  // a lone "/" leaves the value as it was
    EXPECT_EQ(console.out(), "");
}

TEST(ListInput, IntegersTakeOnlyWholeNumbersInRange) {
    // The lower bound has a magnitude, 2147483648, that does not fit a positive 32-bit integer, so
    // the sign must count in the range check.
    ConsoleCapture console("-2147483648 +7\n");
    std::int32_t a = 0, b = 0;
    recio::read_list(recio::CONSOLE_IN, {a, b});
    EXPECT_EQ(a, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(b, 7);
}

TEST(ListInput, UnreadableValuesAndTheEndOfInputEndTheRun) {
    struct Case {
        const char* input;
        bool integer;
        const char* diagnostic;
    };
    const std::vector<Case> cases = {
        {"abc\n", true, "value \"abc\": 'a' cannot appear in an integer"},
        {"2.0\n", true, "'.' cannot appear in an integer"},
        {"2147483648\n", true, "outside the 32-bit range"},
        {"NaN\n", false, "value \"NaN\""},
        {"Inf\n", false, "value \"Inf\""},
        {"1e\n", false, "exponent has no digits"},
        {".\n", false, "at least one digit"},
        {"0*1\n", false, "repeat count"},
        {"x*1\n", false, "repeat count"},
        {"1 2x\n", false, "at column 3, value \"2x\""},
        {"", false, "Run-time error 1"},
        {"\n\n", false, "the input ended before line 3"},
    };
    for (const Case& c : cases) {
        ConsoleCapture console(c.input);
        // The prompt must be written before the read, since the diagnostic repeats it as the
        // question, with the text item filled in and the leading blank gone.
        recio::write(recio::CONSOLE_OUT, "(1X,'ENTER THE VALUE OF EQUATING ',A,':  ')", {"SLOPE (A)"});
        std::int32_t n = 0;
        float x = 0.0f, y = 0.0f;
        int status = testing::exit_status_of([&] {
            if (c.integer) {
                recio::read_list(recio::CONSOLE_IN, {n});
            } else {
                recio::read_list(recio::CONSOLE_IN, {x, y});
            }
        });
        EXPECT_EQ(status, 255) << c.input;
        const std::string err = console.err();
        EXPECT_NE(err.find(c.diagnostic), std::string::npos) << c.input << "\n" << err;
        EXPECT_NE(err.find("question: ENTER THE VALUE OF EQUATING SLOPE (A):"), std::string::npos)
            << err;
    }
}

}  // namespace
}  // namespace torvex
