// What a batch run says once its outputs are in place, and the values a
// job can hold but no run can use, refused by check and run alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "support/csv_text.hpp"
#include "support/run_torvex.hpp"
#include "support/scratch.hpp"

namespace torvex::e2e {
namespace {

namespace fs = std::filesystem;
using testing::copy_inputs;
using testing::csv_columns;
using testing::run_torvex_with;
using testing::RunResult;
using testing::ScratchDir;

// Runs the torvex program on copies of the bundled example jobs and compares its exit status,
// standard output, standard error and files with what is expected. Every test copies an example
// into a ScratchDir and runs there, so outputs land beside the copies. The summary tests look for
// fixed text, or for counts rebuilt from the run's own CSV. The last test sets one unusable value
// at a time and expects check and run to refuse it with status 2.
const fs::path EXAMPLES = fs::path(TORVEX_SOURCE_DIR) / "examples";

// docs/batch-runs.md shows this summary of the Kolen and Brennan example's run;
// its threads line is the machine's own (its CPUs or the cgroup quota).
TEST(Summary, OfTheKolenBrennanRun) {
    ScratchDir work;
    copy_inputs(EXAMPLES / "kolen_brennan", work.path());
    const RunResult run = run_torvex_with(work.path(), {"run", "job.toml"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Accepts the three sources the thread count can have. A count has to start with 1 to 9, so
    // "threads: 0" would not match, would stay in the text and would fail the comparison below.
    // The newline is part of the pattern because the replacement puts one back.
    const std::regex threads(
        "threads: [1-9][0-9]* \\((affinity: [1-9][0-9]* CPUs?|cgroup quota: [0-9.]+ CPUs of "
        "[1-9][0-9]* in the affinity mask|OMP_NUM_THREADS)\\)\n");
    // The whole text is compared, so an added, dropped or reordered line fails as much as a
    // changed digit. The dfit line can be checked by hand: a focal mean of 0 and sd of 1 become A
    // * 0 + K = -0.45748773 and A * 1 = 1.092919 on the reference scale.
    EXPECT_EQ(std::regex_replace(run.out, threads, "threads: N\n"),
              "job: job.toml\n"
              "model: 3PL, D = 1.7, without matrices\n"
              "items: 12, matched by label\n"
              "equating: A = 1.092919, K = -0.45748773: linked by haebara from 12 anchors "
              "(all items), 1 round\n"
              "round 1: A = 1.0929189733248241, K = -0.4574877372069892, 12 anchors, "
              "criterion 0.00922741224650602 after 31 evaluations\n"
              "flagged: no test without matrices (model.matrices = false)\n"
              "dfit: focal abilities normal, mean 0 and sd 1 on the focal scale, 121 "
              "Gauss-Hermite points; mean -0.45748773 and sd 1.092919 on the reference scale\n"
              "DTF: 0.008722147 over 12 items\n"
              "threads: N\n"
              "warnings: none\n"
              "written: items.csv (outputs.csv)\n"
              "written: run.json (outputs.json)\n");
}

// Where A and K came from, as the summary says it.
TEST(Summary, SaysWhereTheConstantsCameFrom) {
    // Each case may cut [equating] out of the job, add arguments to the run, or do neither; every
    // text in `lines` must then occur somewhere in the summary. The third case keeps [equating]
    // and sets a method as well, so the summary has to name the constants it left unused.
    const struct {
        const char* what;
        bool drop_equating;
        std::vector<std::string> arguments;
        std::vector<std::string> lines;
    } cases[] = {
        {"given", false, {}, {"equating: A = 1.1, K = -0.2: given in [equating]\n"}},
        {"neither given nor linked", true, {}, {"equating: A = 1, K = 0: no [equating] or "
                                                "[linking] given\n"}},
        {"a method on the command line over [equating]", false,
         {"--set", "linking.method=mean-mean"},
         {": linked by mean-mean from 25 anchors (all items), 1 round\n",
          "[equating] of the job (A = 1.1, K = -0.2) not used: linking.method is set on the "
          "command line\n",
          "round 1: A = "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir work;
        copy_inputs(EXAMPLES / "twopl_normal", work.path());
        if (c.drop_equating) {
            std::string job = work.read("job.toml");
            const std::size_t at = job.find("[equating]");
            ASSERT_NE(at, std::string::npos);
            // The length erased is the distance between the two headers, so [equating] goes with
            // its keys and [interval] stays. This needs [interval] to come after [equating] in the
            // example's job.
            job.erase(at, job.find("[interval]") - at);
            work.put("job.toml", job);
        }
        std::vector<std::string> arguments{"run", "job.toml"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const RunResult run = run_torvex_with(work.path(), arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        for (const std::string& line : c.lines)
            EXPECT_NE(run.out.find(line), std::string::npos) << line << "\nin\n" << run.out;
        // Without arguments nothing is linked, so no round may be reported.
        if (c.arguments.empty()) {
            EXPECT_EQ(run.out.find("round 1"), std::string::npos);
        }
    }
    // check tells the same before anything is computed.
    ScratchDir work;
    // A fresh copy, with [equating] still in the job, since the last case's directory is gone with
    // its loop.
    copy_inputs(EXAMPLES / "twopl_normal", work.path());
    const RunResult check =
        run_torvex_with(work.path(), {"check", "job.toml", "--set", "linking.method=haebara"});
    ASSERT_EQ(check.status, 0) << check.err;
    EXPECT_NE(check.out.find("[equating] of the job (A = 1.1, K = -0.2) not used"),
              std::string::npos)
        << check.out;
}

// The flag counts are those of the outputs, the warnings those on standard
// error; --quiet leaves the summary out, and an output on standard output
// sends it to standard error.
TEST(Summary, CountsTheOutputsFlagsAndWarnings) {
    ScratchDir work;
    copy_inputs(EXAMPLES / "twopl_varcov_100", work.path());
    const RunResult run = run_torvex_with(work.path(), {"run", "job.toml", "--csv", "items.csv"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto csv = csv_columns(work.read("items.csv"));
    // Counts the cells of a column that equal the value as text. A column the CSV lacks makes at()
    // throw, so a misspelt name fails the test instead of counting as 0.
    auto count = [&](const char* column, const char* value) {
        const std::vector<std::string>& cells = csv.at(column);
        return std::to_string(std::count(cells.begin(), cells.end(), value));
    };
    // Rebuilds the expected line from the CSV. The second number counts the items whose status is
    // "computed", not all items: with 4 flags among 98 computed tests the first part would read "
    // Lord's chi-square 4 of 98".
    std::string flagged = "flagged (adjusted p below 0.05, adjustment none):";
    for (const auto& [name, family] : {std::pair{" Lord's chi-square ", "chi"},
                                       std::pair{", Z(ESA) ", "esa"}, std::pair{", Z(H) ", "h"}})
        flagged += name + count(("flag_" + std::string(family)).c_str(), "1") + " of " +
                   count(("status_" + std::string(family)).c_str(), "computed");
    flagged += "\n";
    EXPECT_NE(run.out.find(flagged), std::string::npos) << flagged << "in\n" << run.out;
    // Takes each line of standard error for one warning, which holds only while a warning fits on
    // one line and nothing else is written there.
    const auto warnings = std::count(run.err.begin(), run.err.end(), '\n');
    ASSERT_GT(warnings, 0) << "the example has a bad determinant";
    EXPECT_NE(run.out.find("warnings: " + std::to_string(warnings) + " (on standard error)\n"),
              std::string::npos)
        << run.out;

    // --quiet silences the summary only: the warnings must still come out, byte for byte as in the
    // first run.
    const RunResult quiet = run_torvex_with(work.path(), {"run", "job.toml", "--quiet"});
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err, run.err);

    // With the table on standard output, the summary has to move, or the CSV would have other text
    // mixed into it. The table is compared with the items.csv that the first run was told to
    // write.
    const RunResult piped = run_torvex_with(work.path(), {"run", "job.toml", "--csv", "-"});
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_TRUE(piped.out == work.read("items.csv"));
    EXPECT_NE(piped.err.find("written: standard output (outputs.csv)\n"), std::string::npos)
        << piped.err;
}

// Values a run cannot use, each refused with its place by check and run,
// with nothing written.
TEST(ImpossibleValues, RefusedByCheckAndRunAlike) {
    // `setting` goes to --set, and `message` need only be part of standard error. Most messages
    // repeat the setting first, so they also check that the refusal points to the command line as
    // the place of the value.
    const struct {
        const char* what;
        const char* example;
        std::string setting;
        std::string message;
    } cases[] = {
        {"reversed interval", "twopl_normal", "interval.theta=[3,-3]",
         "--set interval.theta=[3,-3]: interval.theta: the lower end comes first"},
        {"A under the one-parameter model", "onepl_varcov", "equating.a=1.2",
         "--set equating.a=1.2: equating.a: the one-parameter model takes A = 1"},
        {"model.items against a table", "kolen_brennan", "model.items=11",
         "--set model.items=11: model.items: the job says 11 items, but the reference table "
         "\"reference.csv\" has 12"},
        {"anchor texts that are no label", "kolen_brennan", "linking.anchors=[\"5\",\"7\"]",
         "--set linking.anchors=[\"5\",\"7\"]: linking: anchor \"5\" is no item's label"},
        {"anchor texts where the files have no labels", "twopl_normal",
         "linking.anchors=[\"5\",\"7\"]", "the files give the items no labels"},
        {"empty anchor list", "kolen_brennan", "linking.anchors=[]",
         "linking.anchors: an empty list names no anchor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* command : {"check", "run"}) {
            SCOPED_TRACE(command);
            // A new directory for each command, so that a file found after run cannot be one that
            // check left.
            ScratchDir work;
            copy_inputs(EXAMPLES / c.example, work.path());
            std::vector<std::string> arguments{command, "job.toml", "--set", c.setting};
            // The twopl_normal job gives A and K in [equating], while kolen_brennan's own job
            // links. This case therefore adds a method, so that there is a linking for the anchors
            // to belong to.
            if (std::string(c.setting).starts_with("linking.anchors") &&
                std::string(c.example) == "twopl_normal")
                arguments.insert(arguments.end(), {"--set", "linking.method=mean-mean"});
            const RunResult run = run_torvex_with(work.path(), arguments);
            EXPECT_EQ(run.status, 2) << run.err;
            EXPECT_NE(run.err.find(c.message), std::string::npos) << c.message << "\nin\n"
                                                                  << run.err;
            EXPECT_EQ(run.out, "");
            // Neither name may exist after the refusal, which also needs copy_inputs to bring no
            // such file along.
            EXPECT_FALSE(fs::exists(work.path() / "report.out"));
            EXPECT_FALSE(fs::exists(work.path() / "run.json"));
        }
    }
}

}  // namespace
}  // namespace torvex::e2e
