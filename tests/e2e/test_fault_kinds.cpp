// The kind of a fault, one case of each kind a batch run can meet: the
// command line's exit status and standard error, and the faults the same
// job gives a caller in memory (as the R package gets them), each of the
// case's kind and each a line the command line wrote.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "bridge/dialogue_report_writer.hpp"
#include "common/diagnostic.hpp"
#include "run/in_memory.hpp"
#include "run/run.hpp"
#include "support/record_files.hpp"
#include "support/run_torvex.hpp"
#include "support/scratch.hpp"

namespace torvex::e2e {
namespace {

using testing::run_torvex_with;
using testing::ScratchDir;

const std::string JOB =
    "title = \"T\"\n[model]\nparameters = 2\nmetric = \"logistic\"\n"
    "[reference]\nfile = \"g1.csv\"\nformat = \"csv\"\n"
    "[focal]\nfile = \"g2.csv\"\nformat = \"csv\"\n"
    "[outputs]\ncsv = \"items.csv\"\n";
// Kept apart from JOB because the mean-sigma case must run without given constants, so that the
// linking is worked out from the anchors.
const std::string GIVEN = "[equating]\na = 1.0\nk = 0.0\n";
const std::string REFERENCE = "label,a,b\nQ1,1.2,-0.5\nQ2,0.8,0.3\nQ3,1.5,1.1\n";
const std::string FOCAL = "label,a,b\nQ1,1.3,-0.4\nQ2,0.9,0.5\nQ3,1.6,1.2\n";

// One fault seen from both sides: the status and text expected of the command line, and the kind
// expected of the faults returned in memory.
struct KindCase {
    const char* what;
    std::string job;                           // job.toml
    std::map<std::string, std::string> files;  // g1.csv and g2.csv unless given here
    std::vector<std::string> sets;             // --set KEY=VALUE
    FaultKind kind;
    int status;
    std::string err;  // standard error, "@" standing for the folder
};

// GoogleTest prints a parameter with this operator when a test fails; without it the message would
// show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const KindCase& c) { return out << c.what; }

class FaultKinds : public ::testing::TestWithParam<KindCase> {};

// Runs the command line first, then computes the same job file with the same settings in memory,
// and holds the second result against the first one's standard error.
TEST_P(FaultKinds, TheStatusAndMessageOfEachKind) {
    const KindCase& c = GetParam();
    ScratchDir work;
    // The closing slash lets "@g1.csv" in an expected text become a full path.
    const std::string folder = work.path().string() + "/";
    const std::string job = work.put("job.toml", c.job);
    std::map<std::string, std::string> files{{"g1.csv", REFERENCE}, {"g2.csv", FOCAL}};
    // The case's files replace the defaults of the same name before anything is written, so a case
    // lists only what it changes.
    for (const auto& [name, bytes] : c.files) files[name] = bytes;
    for (const auto& [name, bytes] : files) work.put(name, bytes);

    std::vector<std::string> arguments{"run", job};
    // Each setting becomes two arguments, the option and then its KEY=VALUE text.
    for (const std::string& set : c.sets) arguments.insert(arguments.end(), {"--set", set});
    const testing::RunResult run = run_torvex_with(work.path(), arguments);
    std::string err = c.err;
    for (std::size_t at = err.find('@'); at != std::string::npos; at = err.find('@', at))
        err.replace(at, 1, folder);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, err);
    EXPECT_EQ(batch::exit_status(c.kind), c.status);

    const bridge::DialogueReportWriter report;
    const batch::Computed computed =
        batch::compute_job(job, c.sets, testing::record_files(), {}, &report);
    // Stops here on an empty list, since the loop below would then pass without checking anything.
    ASSERT_FALSE(computed.faults.empty());
    EXPECT_EQ(batch::refusal_status(computed.faults), c.status);
    // The check goes one way: each fault must appear in standard error, but the closing summary
    // line there has no fault of its own.
    for (const Diagnostic& fault : computed.faults) {
        EXPECT_STREQ(fault_kind_word(fault.kind), fault_kind_word(c.kind)) << fault.text();
        // A fault without a place is expected with the program's name in front; a placed one
        // begins with its place, such as "--set equating.a=-1".
        const std::string line =
            fault.place.text().empty() ? "torvex: " + fault.message : fault.text();
        // The added line end makes the match fail if the command line wrote more after the
        // message.
        EXPECT_NE(run.err.find(line + "\n"), std::string::npos) << line;
    }
    // Checked after both runs, so neither may leave behind the output that JOB names.
    EXPECT_FALSE(work.exists("items.csv"));
}

INSTANTIATE_TEST_SUITE_P(
    EachKind, FaultKinds,
    ::testing::Values(
        KindCase{"a table's cell",
                 JOB + GIVEN,
                 {{"g1.csv", "label,a,b\nQ1,1.2,-0.5\nQ2,0.8,low\nQ3,1.5,1.1\n"}},
                 {},
                 FaultKind::Input,
                 2,
                 "@g1.csv:3: column \"b\": not a number: \"low\"\n"
                 "torvex: the job is refused (1 fault); nothing was written\n"},
        // Placed at the linking method that needs the spread, but the
        // groups' values are at fault.
        KindCase{"anchors whose difficulties do not differ",
                 JOB,
                 {{"g1.csv", "label,a,b\nQ1,1.2,0.5\nQ2,0.8,0.5\nQ3,1.5,0.5\n"}},
                 {"linking.method=\"mean-sigma\""},
                 FaultKind::Input,
                 2,
                 "--set linking.method=\"mean-sigma\": linking: mean-sigma linking needs "
                 "anchors whose difficulties differ, in each group; in the reference group "
                 "they are all equal\n"
                 "torvex: the job is refused (1 fault); nothing was written\n"},
        KindCase{"a value of --set",
                 JOB + GIVEN,
                 {},
                 {"equating.a=-1"},
                 FaultKind::Settings,
                 2,
                 "--set equating.a=-1: equating.a: must be a positive number\n"
                 "torvex: the job is refused (1 fault); nothing was written\n"},
        KindCase{"a key of the job file",
                 JOB + GIVEN + "[dfit]\nmean = \"zero\"\n",
                 {},
                 {},
                 FaultKind::Settings,
                 2,
                 "@job.toml:17:8: dfit.mean: expected a number, found a text\n"
                 "torvex: the job is refused (1 fault); nothing was written\n"},
        KindCase{"an output that cannot be created",
                 JOB + GIVEN,
                 {},
                 {"outputs.csv=\"/proc/torvex-kinds.csv\""},
                 FaultKind::Output,
                 3,
                 "torvex: outputs.csv \"/proc/torvex-kinds.csv\" cannot be written: cannot "
                 "create a temporary file in \"/proc\": No such file or directory\n"
                 "torvex: no output file was written or changed\n"}),
    [](const ::testing::TestParamInfo<KindCase>& info) {
        // GoogleTest does not accept blanks or apostrophes in test names, and these labels hold
        // both, so they go through case_name first.
        return testing::case_name(info.param.what);
    });

// A run refused by faults of several kinds ends with the status of the
// gravest: memory that ran out, then the program's own, then an output's,
// then the job's.
TEST(RefusalStatus, TheGravestKindGivesTheStatus) {
    // Place and message are the same throughout, leaving only the kind and the resources flag to
    // decide the status.
    const auto fault = [](FaultKind kind, bool resources = false) {
        return Diagnostic{kind, Place::in_file("f"), "m", resources};
    };
    // The gravest fault comes second in the Output and resources cases but first in the Internal
    // one, so taking simply the first or the last fault's status would fail. In the last row the
    // flag lifts an Input fault, otherwise among the mildest, above an Internal one.
    const struct {
        std::vector<Diagnostic> faults;
        int status;
    } cases[] = {
        {{fault(FaultKind::Settings), fault(FaultKind::Input)}, batch::EXIT_JOB_REFUSED},
        {{fault(FaultKind::Input), fault(FaultKind::Output)}, batch::EXIT_OUTPUT_FAILED},
        {{fault(FaultKind::Internal), fault(FaultKind::Output)}, batch::EXIT_INTERNAL},
        {{fault(FaultKind::Internal), fault(FaultKind::Input, true)}, batch::EXIT_RESOURCES},
    };
    for (const auto& c : cases) EXPECT_EQ(batch::refusal_status(c.faults), c.status);
}

}  // namespace
}  // namespace torvex::e2e
