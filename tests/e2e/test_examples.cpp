// Every analysis under examples/ run by the built program: the console
// transcript, the report and the exit status must be exactly the expected
// ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_torvex.hpp"
#include "support/scratch.hpp"

namespace torvex::e2e {
namespace {

namespace fs = std::filesystem;
using testing::copy_inputs;
using testing::read_bytes;
using testing::run_torvex;
using testing::RunResult;
using testing::ScratchDir;
using testing::write_answers;

const fs::path EXAMPLES = fs::path(TORVEX_SOURCE_DIR) / "examples";

std::vector<std::string> example_names() {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(EXAMPLES))
        if (fs::exists(entry.path() / "expected_report.out"))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The first line where two texts differ, for a readable failure.
std::string first_difference(const std::string& got, const std::string& want) {
    std::size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
    std::size_t line_start = want.rfind('\n', at == 0 ? 0 : at - 1);
    line_start = line_start == std::string::npos ? 0 : line_start + 1;
    long line = std::count(want.begin(), want.begin() + static_cast<long>(line_start), '\n') + 1;
    auto line_of = [&](const std::string& s) {
        std::size_t end = s.find('\n', line_start);
        return line_start >= s.size() ? std::string("<end>")
                                      : s.substr(line_start, end - line_start);
    };
    return "line " + std::to_string(line) + "\n  got:  " + line_of(got) + "\n  want: " +
           line_of(want);
}

class Example : public ::testing::TestWithParam<std::string> {};

TEST_P(Example, ReproducesItsConsoleAndReport) {
    const fs::path source = EXAMPLES / GetParam();
    ScratchDir work;
    copy_inputs(source, work.path());

    RunResult run = run_torvex(work.path());

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const std::string console = read_bytes(source / "expected_console.txt");
    EXPECT_TRUE(run.out == console) << first_difference(run.out, console);
    ASSERT_TRUE(fs::exists(work.path() / "report.out"));
    const std::string report = read_bytes(work.path() / "report.out");
    const std::string expected = read_bytes(source / "expected_report.out");
    EXPECT_TRUE(report == expected) << first_difference(report, expected);
}

// The lines of a text ended by CR LF.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Values typed after the one a question takes change nothing on the console
// or in the report; standard error names what was taken and what ignored.
TEST(Answers, StrayValuesAreNamedAndChangeNothingElse) {
    const fs::path source = EXAMPLES / "twopl_normal";
    ScratchDir work;
    copy_inputs(source, work.path());
    write_answers(work.path(),
                  {"SCIENCE ACHIEVEMENT FORM A - URBAN VS RURAL (NORMAL METRIC)", "2", "Normal",
                   "25", "no", "urban.par", "0 1", "(2F10.4)", "rural.par", "0", "(2F10.4)",
                   "1.1,1", "-0.2", "-3", "2*3", "report.out", "Y"});

    RunResult run = run_torvex(work.path());

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, read_bytes(source / "expected_console.txt"));
    EXPECT_EQ(read_bytes(work.path() / "report.out"), read_bytes(source / "expected_report.out"));
    EXPECT_EQ(lines_of(run.err),
              (std::vector<std::string>{
                  "TORVEX: console input (unit 5), line 7, answer \"0 1\" to \"ENTER NUMBER OF "
                  "RECORD SKIPPED FROM 1ST FILE:\": the question takes 1 value; \"0\" was taken "
                  "and the rest of the line, \"1\", was ignored",
                  "TORVEX: console input (unit 5), line 12, answer \"1.1,1\" to \"ENTER THE "
                  "VALUE OF EQUATING SLOPE (A):\": the question takes 1 value; \"1.1\" was "
                  "taken and the rest of the line, \"1\", was ignored",
                  "TORVEX: console input (unit 5), line 15, answer \"2*3\" to \"ENTER THE VALUE "
                  "OF THETA2 FOR CLOSED-INTERVAL:\": the question takes 1 value; \"2*3\" was "
                  "taken and 1 more repetition of 3 was ignored"}));
}

// A negative variance of b makes the variance of the signed area negative:
// its Z and p-value are not numbers (after the square root's fault and the
// pause of the continued fraction), and the flag says "n/a"; so do the
// chi-square of the bad determinant it causes and the H row of its equal
// discriminations, while item 1 is untouched.
TEST(Answers, NegativeVarianceGivesPValuesThatAreNotNumbers) {
    ScratchDir work;
    work.put("g1.par", "GROUP 1\n"
                       "  1.0000  0.0000  0.010000  0.000000  0.040000\n"
                       "  1.0000  0.5000  0.010000  0.000000 -0.090000\n");
    work.put("g2.par", "GROUP 2\n"
                       "  2.0000  1.0000  0.010000  0.000000  0.040000\n"
                       "  1.0000  0.2000  0.010000  0.000000  0.040000\n");
    write_answers(work.path(),
                  {"NEGATIVE VARIANCE", "2", "L", "2", "Y", "g1.par", "1", "(2F8.4,3F10.6)",
                   "g2.par", "1", "(2F8.4,3F10.6)", "1", "0", "-3", "3", "report.out", "Y"});

    RunResult run = run_torvex(work.path());

    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.err.find("Execution suspended : A too large, ITMAX too small"),
              std::string::npos);
    const std::vector<std::string> rec = lines_of(read_bytes(work.path() / "report.out"));
    ASSERT_EQ(rec.size(), 22u + 5u * 4u);
    const std::vector<std::string> rows(rec.begin() + 22, rec.end());
    const std::vector<std::string> want = {
        "\f", "       ITEM  CHI-SQUARE     P-VALUE",
        "          1   62.500000    0.000000 ***",
        "          2    0.000000    0.000000 n/a",
        "\f", "       ITEM         ESA    VAR(ESA)      Z(ESA)    2-TAIL P",
        "          1    1.000000    0.080000    3.535534    0.000407 ***",
        "          2   -0.300000   -0.050000         NaN         NaN n/a",
        "\f", "       ITEM         EUA      E(EUA)    VAR(EUA)",
        "          1    1.126928    0.182076    0.018923",
        "          2    0.300000         NaN   -0.018169",
        "\f", "       ITEM           H      VAR(H)        Z(H)    2-TAIL P",
        "          1    1.126928    0.052074    4.938371    0.000001 ***",
        "          2    0.000000    0.000000    0.000000    0.000000 n/a",
        "\f", "       ITEM         CSA         CUA",
        "          1    0.991093    1.038996",
        "          2   -0.269940    0.269940"};
    EXPECT_EQ(rows, want);
}

INSTANTIATE_TEST_SUITE_P(Analyses, Example, ::testing::ValuesIn(example_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

}  // namespace
}  // namespace torvex::e2e
