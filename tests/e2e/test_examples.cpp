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

INSTANTIATE_TEST_SUITE_P(Analyses, Example, ::testing::ValuesIn(example_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

}  // namespace
}  // namespace torvex::e2e
