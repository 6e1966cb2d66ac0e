// The parameter dialogue against a scripted console: the raw bytes it
// writes (carriage control included), the run record it fills, and how it
// ends on an unreadable answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "param/param.hpp"
#include "driver/calls.hpp"
#include "support/capture.hpp"

namespace torvex {
namespace {

using testing::ConsoleCapture;
using testing::RunEnded;

struct Dialogue {
    RunSpec run;
    std::string out;
    std::string err;
    int status = -1;  // -1: PARAM returned
};

// One answer per line, as typed.
std::string lines(const std::vector<std::string>& answers) {
    std::string text;
    for (const std::string& a : answers) text += a + "\n";
    return text;
}

Dialogue run_param(const std::vector<std::string>& answers) {
    Dialogue d;
    ConsoleCapture capture(lines(answers));
    try {
        calls::param(d.run);
    } catch (const RunEnded& end) {
        d.status = end.status;
    }
    d.out = capture.out();
    d.err = capture.err();
    return d;
}

std::string pad64(const std::string& s) { return s + std::string(64 - s.size(), ' '); }

// The questions as they reach the console: each record begins with CR LF;
// a question whose format ends with "/" adds an empty record, so its answer
// is typed on the line below.
const std::string Q_TITLE = "\r\nTYPE A TITLE FOR THE COMPUTER RUN:\r\n";
const std::string Q_MODEL = "\r\nENTER NUMBER OF PARAMETERS IN ICC MODEL: 1/2/3  ";
const std::string Q_FIXED_C = "\r\nDO YOU USE 3PM WITH FIXED C? Y/N  ";
const std::string Q_METRIC = "\r\nIS METRIC LOGISTIC OR NORMAL? L/N  ";
const std::string Q_ITEMS = "\r\nENTER NUMBER OF ITEMS: 1-100  ";
const std::string Q_VARCOV = "\r\nDO YOU HAVE VARIANCE-COVARIANCE MATRICES? Y/N  ";
// From the first file's name to the report file's name.
const std::string Q_FILES_TO_OUTPUT =
    "\r\nENTER THE NAME OF THE 1ST FILE:\r\n"
    "\r\nENTER NUMBER OF RECORD SKIPPED FROM 1ST FILE:  "
    "\r\nENTER FORMAT OF THE 1ST FILE:\r\n"
    "\r\nENTER THE NAME OF THE 2ND FILE:\r\n"
    "\r\nENTER NUMBER OF RECORD SKIPPED FROM 2ND FILE:  "
    "\r\nENTER FORMAT OF THE 2ND FILE:\r\n"
    "\r\nENTER THE VALUE OF EQUATING SLOPE (A):  "
    "\r\nENTER THE VALUE OF EQUATING INTERCEPT (K):  "
    "\r\nENTER THE VALUE OF THETA1 FOR CLOSED-INTERVAL:  "
    "\r\nENTER THE VALUE OF THETA2 FOR CLOSED-INTERVAL:  "
    "\r\nENTER THE NAME OF THE OUTPUT FILE:\r\n";
const std::string Q_CONFIRM = "\r\nARE THE ABOVE SPECIFICATIONS CORRECT? Y/N  ";
const std::string REFUSE_123 = "\r\nPLEASE ENTER: 1/2/3  ";
const std::string REFUSE_YN = "\r\nPLEASE ENTER: Y/N  ";
const std::string REFUSE_LN = "\r\nPLEASE ENTER: L/N  ";
const std::string OUT_OF_RANGE = "\r\nNUMBER OF ITEMS IS OUT OF RANGE.";

// The answers after the number of items and the matrices question, as in
// the straight pass below.
const std::vector<std::string> FILES_TO_OUTPUT = {
    "group1.dat", "0", "(2F10.4)", "group2.dat", "1", "(2F10.4)",
    "1.1",        "-0.2", "-3",    "3",          "report.out"};

// The echo of those answers, from the first file's name on.
const std::string ECHO_FILES_TO_OUTPUT =
    "\r\n1ST FILE NAME IS:"
    "\r\n" + pad64("group1.dat") +
    "\r\nRECORD SKIPPED FROM 1ST FILE:   0"
    "\r\n1ST FILE FORMAT IS:"
    "\r\n" + pad64("(2F10.4)") +
    "\r\n2ND FILE NAME IS:"
    "\r\n" + pad64("group2.dat") +
    "\r\nRECORD SKIPPED FROM 2ND FILE:   1"
    "\r\n2ND FILE FORMAT IS:"
    "\r\n" + pad64("(2F10.4)") +
    "\r\nEQUATING SLOPE A    :    1.100000"
    "\r\nEQUATING INTERCEPT K:   -0.200000"
    "\r\nCLOSED-INTERVAL THETA1 IS:   -3.000000"
    "\r\nCLOSED-INTERVAL THETA2 IS:    3.000000"
    "\r\nOUTPUT FILE NAME IS:"
    "\r\n" + pad64("report.out") +
    "\r\n";

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(Dialogue, StraightTwoParameterPass) {
    const Dialogue d =
        run_param(concat({"TWO-PARAMETER DIF STUDY", "2", "N", "10", "N"},
                         concat(FILES_TO_OUTPUT, {"Y"})));
    EXPECT_EQ(d.status, -1);
    EXPECT_EQ(d.out, Q_TITLE + Q_MODEL + Q_METRIC + Q_ITEMS + Q_VARCOV + Q_FILES_TO_OUTPUT +
                         "\r\n"
                         "\r\n" + pad64("TWO-PARAMETER DIF STUDY") +
                         "\r\n2-PARAMETER MODEL"
                         "\r\nSCALING CONSTANT D:  1.703"
                         "\r\nNUMBER OF ITEM IS:  10" +
                         ECHO_FILES_TO_OUTPUT + Q_CONFIRM);
    EXPECT_EQ(d.err, "");

    const RunSpec& r = d.run;
    EXPECT_EQ(r.TITLE.view(), pad64("TWO-PARAMETER DIF STUDY"));
    EXPECT_EQ(r.NPAR, 2);
    EXPECT_FALSE(r.FIXC);
    EXPECT_EQ(r.D, 1.703f);
    EXPECT_EQ(r.NITEM, 10);
    EXPECT_FALSE(r.VARCOV);
    EXPECT_EQ(r.FILE1.view(), pad64("group1.dat"));
    EXPECT_EQ(r.NSKIP1, 0);
    EXPECT_EQ(r.FMT1.view(), pad64("(2F10.4)"));
    EXPECT_EQ(r.FILE2.view(), pad64("group2.dat"));
    EXPECT_EQ(r.NSKIP2, 1);
    EXPECT_EQ(r.FMT2.view(), pad64("(2F10.4)"));
    EXPECT_EQ(r.A, 1.1f);
    EXPECT_EQ(r.K, -0.2f);
    EXPECT_EQ(r.THETA1, -3.0f);
    EXPECT_EQ(r.THETA2, 3.0f);
    EXPECT_EQ(r.OUTFIL.view(), pad64("report.out"));
    EXPECT_FALSE(r.ABORT);
}

// Refused answers: a wrong model number and wrong letters repeat only the
// refusal; an item count out of range repeats the question itself.
TEST(Dialogue, RefusalsOfModelLettersAndItemCount) {
    const Dialogue d = run_param(concat(
        {"refusals", "4", "0", "2", " y", "", "1", "L", "0", "101", "100", " y", "", "1", "yes"},
        concat(FILES_TO_OUTPUT, {" y", "", "1", "Yes"})));
    EXPECT_EQ(d.status, -1);
    EXPECT_EQ(d.out, Q_TITLE + Q_MODEL + REFUSE_123 + REFUSE_123 + Q_METRIC + REFUSE_LN +
                         REFUSE_LN + REFUSE_LN + Q_ITEMS + OUT_OF_RANGE + Q_ITEMS +
                         OUT_OF_RANGE + Q_ITEMS + Q_VARCOV + REFUSE_YN + REFUSE_YN +
                         REFUSE_YN + Q_FILES_TO_OUTPUT +
                         "\r\n"
                         "\r\n" + pad64("refusals") +
                         "\r\n2-PARAMETER MODEL"
                         "\r\nSCALING CONSTANT D:  1.000"
                         "\r\nNUMBER OF ITEM IS: 100" +
                         ECHO_FILES_TO_OUTPUT + Q_CONFIRM + REFUSE_YN + REFUSE_YN + REFUSE_YN);
    EXPECT_EQ(d.run.NPAR, 2);
    EXPECT_FALSE(d.run.FIXC);
    EXPECT_EQ(d.run.D, 1.0f);
    EXPECT_EQ(d.run.NITEM, 100);
    EXPECT_TRUE(d.run.VARCOV);
}

// Letter answers count by their first character, in either case.
TEST(Dialogue, LetterAnswersByFirstCharacter) {
    struct Case {
        std::string fixed_c, metric, varcov;
        bool FIXC;
        float D;
        bool VARCOV;
    };
    const std::vector<Case> cases = {
        {"yes", "Normal", "Yes", true, 1.703f, true},
        {"Y", "logistic", "no", true, 1.0f, false},
        {"no", "n", "y", false, 1.703f, true},
        {"N", "L", "N", false, 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixed_c + " " + c.metric + " " + c.varcov);
        const Dialogue d = run_param(concat({"letters", "3", c.fixed_c, c.metric, "1", c.varcov},
                                            concat(FILES_TO_OUTPUT, {"y"})));
        ASSERT_EQ(d.status, -1);
        EXPECT_EQ(d.run.NPAR, 3);
        EXPECT_EQ(d.run.FIXC, c.FIXC);
        EXPECT_EQ(d.run.D, c.D);
        EXPECT_EQ(d.run.VARCOV, c.VARCOV);
        EXPECT_EQ(d.run.NITEM, 1);
        // The echo never shows the matrices answer; it names a fixed c.
        EXPECT_NE(d.out.find(c.FIXC ? "\r\n3-PARAMETER MODEL WITH FIXED C\r\n"
                                    : "\r\n3-PARAMETER MODEL\r\n"),
                  std::string::npos);
        EXPECT_NE(d.out.find(c.D == 1.0f ? "D:  1.000\r\n" : "D:  1.703\r\n"), std::string::npos);
        EXPECT_EQ(d.out.find("VARIANCE", d.out.find(Q_VARCOV) + Q_VARCOV.size()),
                  std::string::npos);
    }
}

// A three-parameter pass with fixed c is rejected; the second pass asks
// everything anew, and its two-parameter echo has no fixed c.
TEST(Dialogue, RejectedPassThenSecondPassWithAnotherModel) {
    const Dialogue d = run_param(concat(
        concat({"first try", "3", "Y", "n", "5", "Y"}, concat(FILES_TO_OUTPUT, {"N"})),
        concat({"second try", "2", "l", "7", "n"}, concat(FILES_TO_OUTPUT, {"y"}))));
    EXPECT_EQ(d.status, -1);
    EXPECT_EQ(d.out, Q_TITLE + Q_MODEL + Q_FIXED_C + Q_METRIC + Q_ITEMS + Q_VARCOV +
                         Q_FILES_TO_OUTPUT +
                         "\r\n"
                         "\r\n" + pad64("first try") +
                         "\r\n3-PARAMETER MODEL WITH FIXED C"
                         "\r\nSCALING CONSTANT D:  1.703"
                         "\r\nNUMBER OF ITEM IS:   5" +
                         ECHO_FILES_TO_OUTPUT + Q_CONFIRM +  //
                         Q_TITLE + Q_MODEL + Q_METRIC + Q_ITEMS + Q_VARCOV + Q_FILES_TO_OUTPUT +
                         "\r\n"
                         "\r\n" + pad64("second try") +
                         "\r\n2-PARAMETER MODEL"
                         "\r\nSCALING CONSTANT D:  1.000"
                         "\r\nNUMBER OF ITEM IS:   7" +
                         ECHO_FILES_TO_OUTPUT + Q_CONFIRM);
    EXPECT_EQ(d.run.TITLE.view(), pad64("second try"));
    EXPECT_EQ(d.run.NPAR, 2);
    EXPECT_FALSE(d.run.FIXC);
    EXPECT_EQ(d.run.D, 1.0f);
    EXPECT_EQ(d.run.NITEM, 7);
    EXPECT_FALSE(d.run.VARCOV);
}

// A long title and a long format keep their first 64 characters (only file
// names are refused beyond them); a negative skip count and an interval
// with THETA1 above THETA2 are taken as typed.
TEST(Dialogue, LongTitleNegativeSkipAndReversedInterval) {
    const std::string title70 =
        "A TITLE OF SEVENTY CHARACTERS, WHICH IS SIX MORE THAN THE FIELD HOLDS!";
    ASSERT_EQ(title70.size(), 70u);
    const std::string format70 = pad64("(F10.4)") + "CUT AT";
    const Dialogue d = run_param({title70, "1", "L", "1", "N", "g1", "-5", "(F10.4)", "g2", "0",
                                  format70, "1", "0", "2.5", "-2.5", "out", "Y"});
    EXPECT_EQ(d.status, -1);
    EXPECT_EQ(d.out,
              Q_TITLE + Q_MODEL + Q_METRIC + Q_ITEMS + Q_VARCOV + Q_FILES_TO_OUTPUT +
                  "\r\n"
                  "\r\n" + title70.substr(0, 64) +
                  "\r\n1-PARAMETER MODEL"
                  "\r\nSCALING CONSTANT D:  1.000"
                  "\r\nNUMBER OF ITEM IS:   1"
                  "\r\n1ST FILE NAME IS:"
                  "\r\n" + pad64("g1") +
                  "\r\nRECORD SKIPPED FROM 1ST FILE:  -5"
                  "\r\n1ST FILE FORMAT IS:"
                  "\r\n" + pad64("(F10.4)") +
                  "\r\n2ND FILE NAME IS:"
                  "\r\n" + pad64("g2") +
                  "\r\nRECORD SKIPPED FROM 2ND FILE:   0"
                  "\r\n2ND FILE FORMAT IS:"
                  "\r\n" + pad64("(F10.4)") +
                  "\r\nEQUATING SLOPE A    :    1.000000"
                  "\r\nEQUATING INTERCEPT K:    0.000000"
                  "\r\nCLOSED-INTERVAL THETA1 IS:    2.500000"
                  "\r\nCLOSED-INTERVAL THETA2 IS:   -2.500000"
                  "\r\nOUTPUT FILE NAME IS:"
                  "\r\n" + pad64("out") +
                  "\r\n" + Q_CONFIRM);
    EXPECT_EQ(d.run.TITLE.view(), title70.substr(0, 64));
    EXPECT_EQ(d.run.FMT2.view(), pad64("(F10.4)"));
    EXPECT_EQ(d.run.NSKIP1, -5);
    EXPECT_EQ(d.run.THETA1, 2.5f);
    EXPECT_EQ(d.run.THETA2, -2.5f);
}

// A lone "/" supplies no value and leaves the number as it was: 0 in the
// first pass (refused), the previous pass's value after a restart.
TEST(Dialogue, LoneSlashLeavesTheNumberAsItWas) {
    const Dialogue d = run_param(concat(
        concat({"slash", "/", "2", "L", "/", "12", "N"}, concat(FILES_TO_OUTPUT, {"N"})),
        concat({"again", "/", "L", "/", "N", "g1", "/", "(2F10.4)", "g2", "/", "(2F10.4)", "/",
                "/", "/", "/", "out", "Y"},
               {})));
    EXPECT_EQ(d.status, -1);
    // First pass: the model and the item count are refused once each.
    const std::string first_pass_start =
        Q_TITLE + Q_MODEL + REFUSE_123 + Q_METRIC + Q_ITEMS + OUT_OF_RANGE + Q_ITEMS + Q_VARCOV;
    EXPECT_EQ(d.out.substr(0, first_pass_start.size()), first_pass_start);
    // Second pass: every "/" keeps the first pass's value, so nothing is refused.
    const std::size_t second = d.out.find(Q_TITLE, 1);
    ASSERT_NE(second, std::string::npos);
    const std::string second_pass_start = Q_TITLE + Q_MODEL + Q_METRIC + Q_ITEMS + Q_VARCOV;
    EXPECT_EQ(d.out.substr(second, second_pass_start.size()), second_pass_start);
    EXPECT_EQ(d.run.NPAR, 2);
    EXPECT_EQ(d.run.NITEM, 12);
    EXPECT_EQ(d.run.NSKIP1, 0);
    EXPECT_EQ(d.run.NSKIP2, 1);
    EXPECT_EQ(d.run.A, 1.1f);
    EXPECT_EQ(d.run.K, -0.2f);
    EXPECT_EQ(d.run.THETA1, -3.0f);
    EXPECT_EQ(d.run.THETA2, 3.0f);
    EXPECT_EQ(d.run.OUTFIL.view(), pad64("out"));
}

// A number that cannot be read, or the end of the input while an answer is
// awaited, ends the run with status 255 and a diagnostic naming PARAM.
TEST(Dialogue, UnreadableNumberOrEndOfInputEndsTheRun) {
    const std::vector<std::vector<std::string>> cases = {
        {"bad model", "two"},
        {"bad skip", "2", "L", "3", "N", "g1", "none"},
        {"bad slope", "2", "L", "3", "N", "g1", "0", "(2F10.4)", "g2", "0", "(2F10.4)", "one"},
        {"ends at the metric", "1"},
        {"ends at the items", "1", "L"},
        {"ends at the confirmation", "2", "L", "3", "N", "g1", "0", "(2F10.4)", "g2", "0",
         "(2F10.4)", "1", "0", "-3", "3", "out"},
    };
    for (const auto& answers : cases) {
        SCOPED_TRACE(answers[0]);
        const Dialogue d = run_param(answers);
        EXPECT_EQ(d.status, 255);
        EXPECT_NE(d.err.find("PARAM"), std::string::npos) << d.err;
        // The open console line is ended before the diagnostic.
        EXPECT_EQ(d.out.substr(d.out.size() - 2), "\r\n");
    }
}

}  // namespace
}  // namespace torvex
