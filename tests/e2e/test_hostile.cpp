// Hostile input to whole runs: every one ends with a defined result (a
// finished report, an aborted run with a diagnostic, or a run-time failure
// with a diagnostic), never a crash, a hang or a partial report.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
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
using testing::write_bytes;

// Only read from: each test copies this folder into its own scratch directory, so a case may
// overwrite parameter files without touching the example.
const fs::path BASE_EXAMPLE = fs::path(TORVEX_SOURCE_DIR) / "examples" / "twopl_normal";

// The example's answers, one per question, the confirmation last.
std::vector<std::string> base_answers() {
    // Returned by value, so the edits one case makes never reach the next.
    return {"HOSTILE INPUT", "2",    "N",  "25", "N", "urban.par", "0", "(2F10.4)", "rural.par",
            "0",             "(2F10.4)", "1.1", "-0.2", "-3", "3", "report.out", "Y"};
}

// Positions in base_answers(), counted from 0; adding or removing an answer there shifts them.
// FMT1 is the first file's format only, as the second file's stands at index 10.
enum Answer { TITLE = 0, NPAR = 1, NITEM = 3, FMT1 = 7, OUTFIL = 15, CONFIRM = 16 };

struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in CASES cannot capture; all they change comes in
    // through the two arguments.
    void (*prepare)(std::vector<std::string>& answers, const fs::path& folder);
    // Also decides the other checks: 0 expects the completion message and a report, 1 the message
    // but no report, 255 neither.
    int status;
    const char* in_stderr;  // a text standard error must hold ("" for none)
};

const std::vector<Case> CASES = {
    {"a dialogue that never confirms until the input ends",
     [](std::vector<std::string>& a, const fs::path&) {
         a.pop_back();  // the confirmation becomes a refusal
         a.emplace_back(1, 'N');
         // Taken before the loop because the vector grows inside it. With 17 answers a pass, 850
         // are appended, giving 51 passes that each end in "N".
         const std::size_t pass_length = a.size();
         for (std::size_t i = 0; i < 50 * pass_length; ++i) a.push_back(a[i % pass_length]);
     },
     255, "end of file"},
    {"control bytes and NUL in the title",
     [](std::vector<std::string>& a, const fs::path&) {
         a[TITLE] = std::string("TITLE\x01\x1b[2J\x7f", 10) + std::string(1, '\0') + "END";
     },
     0, ""},
    {"NUL inside a number answer",
     [](std::vector<std::string>& a, const fs::path&) { a[NPAR] = std::string("2\0", 2); }, 255,
     "cannot"},
    {"a number of items beyond the 32-bit range",
     [](std::vector<std::string>& a, const fs::path&) { a[NITEM] = "99999999999"; }, 255,
     "32-bit"},
    {"a title of ten thousand characters",
     [](std::vector<std::string>& a, const fs::path&) { a[TITLE] = std::string(10000, 'T'); }, 0,
     ""},
    {"a format without its closing parenthesis",
     [](std::vector<std::string>& a, const fs::path&) { a[FMT1] = "(2F10.4"; }, 1, "format"},
    {"a repeat count near the 32-bit limit",
     [](std::vector<std::string>& a, const fs::path&) { a[FMT1] = "(2147483647F10.4)"; }, 1,
     "format"},
    {"groups nested as deep as the format field allows",
     [](std::vector<std::string>& a, const fs::path&) {
         // 28 + 6 + 28 = 62 characters. The extra parentheses only wrap the example's own 2F10.4,
         // so the run is expected to succeed.
         a[FMT1] = std::string(28, '(') + "2F10.4" + std::string(28, ')');
     },
     0, ""},
    {"a parameter record of ten thousand characters",
     [](std::vector<std::string>&, const fs::path& folder) {
         const std::string bytes = read_bytes(folder / "urban.par");
         const std::size_t end = bytes.find('\n');
         // The digits go in before the first newline, so only the first record grows and the later
         // ones keep their place. The file must hold a newline, or substr(end) throws.
         write_bytes(folder / "urban.par",
                     bytes.substr(0, end) + std::string(10000, '9') + bytes.substr(end));
     },
     0, ""},
    {"NUL and control bytes inside a parameter field",
     [](std::vector<std::string>&, const fs::path& folder) {
         std::string bytes = read_bytes(folder / "rural.par");
         // Bytes are replaced, not inserted, so the file keeps its length and the columns after
         // them do not move.
         bytes[3] = '\0';
         bytes[4] = '\x07';
         write_bytes(folder / "rural.par", bytes);
     },
     1, "2ND file"},
    {"an empty first parameter file",
     [](std::vector<std::string>&, const fs::path& folder) {
         write_bytes(folder / "urban.par", "");
     },
     255, "end of file"},
    {"a report name of NUL and slashes",
     [](std::vector<std::string>& a, const fs::path&) { a[OUTFIL] = std::string("/\0/", 3); },
     255, "unit 25"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case;
// without it a failure would print the parameter as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The leading :: is needed, since a plain testing here means torvex::testing.
class Hostile : public ::testing::TestWithParam<Case> {};

TEST_P(Hostile, EndsWithADefinedResult) {
    const Case& c = GetParam();
    ScratchDir work;
    copy_inputs(BASE_EXAMPLE, work.path());
    std::vector<std::string> answers = base_answers();
    // Must run after the inputs are copied, as some cases rewrite them, and before the answers are
    // written, as others change those.
    c.prepare(answers, work.path());
    write_answers(work.path(), answers);

    RunResult run = run_torvex(work.path());

    EXPECT_EQ(run.status, c.status) << run.err;
    // An empty text is found at position 0, so cases with "" pass this check whatever standard
    // error holds.
    EXPECT_NE(run.err.find(c.in_stderr), std::string::npos) << run.err;
    const bool completed = run.out.find("TORVEX COMPLETED!") != std::string::npos;
    EXPECT_EQ(completed, c.status != 255);
    // A report exists only when the analysis finished, and then it is whole:
    // 22 header records and one table of 25 rows.
    const bool has_report = fs::exists(work.path() / "report.out");
    EXPECT_EQ(has_report, c.status == 0);
    if (has_report) {
        const std::string report = read_bytes(work.path() / "report.out");
        std::size_t records = 0;
        for (char ch : report) records += ch == '\n';
        // Newlines are counted, so a last record cut off before its newline gives 48 instead of 49
        // and fails.
        EXPECT_EQ(records, 22u + 2u + 25u);
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, Hostile, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a test
                             // name, and no duplicates, so the sentences in CASES cannot be used
                             // as they are.
                             return testing::case_name(info.param.name);
                         });

}  // namespace
}  // namespace torvex::e2e
