// Parameter tables as analysts' tools write them, end to end: R's row
// names, items paired by label, position or the labels both tables share,
// missing cells, semicolon files with decimal commas, slope-intercept
// tables, text encodings, and values no item can have.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/csv_text.hpp"
#include "support/run_torvex.hpp"
#include "support/scratch.hpp"

namespace torvex::e2e {
namespace {

namespace fs = std::filesystem;
using testing::csv_columns;
using testing::run_torvex_with;
using testing::ScratchDir;


// Feeds group tables in many shapes to the program and judges it by its exit status, messages and
// output files. A test puts ref.csv and foc.csv into a scratch folder, builds the job with
// job_text and passes it to run_job, which saves it, starts the program and parses the outputs.
// Both tables must be in place before run_job, because the job refers to them by those fixed
// names. Several tests run more than once in one folder, replacing the tables or the job between
// runs, so earlier results are kept in JobRun values.
const fs::path EST2PL = fs::path(TORVEX_SOURCE_DIR) / "examples" / "est2pl";
// The same calibration in slope-intercept form, which only the tests read.
const fs::path INTERCEPT_SLOPE = fs::path(TORVEX_SOURCE_DIR) / "tests" / "e2e" / "est2pl";

// A job over ref.csv and foc.csv with a CSV and a JSON output; `model` is
// the body of [model], `reference` and `focal` extra lines of the groups,
// `top` lines before the first table.
std::string job_text(const std::string& model, const std::string& reference = "",
                     const std::string& focal = "", const std::string& top = "",
                     const std::string& focal_format = "csv") {
    // `top` has to come before [model]: in TOML a key after a table header belongs to that table,
    // so a match key placed later would no longer be a top-level key. Each inserted text is
    // followed by a newline here, so callers need newlines only between their own lines.
    return top + "\n[model]\n" + model +
           "\n[reference]\nfile = \"ref.csv\"\nformat = \"csv\"\n" + reference +
           "\n[focal]\nfile = \"foc.csv\"\nformat = \"" + focal_format + "\"\n" + focal +
           "\n[outputs]\ncsv = \"out.csv\"\njson = \"out.json\"\n";
}

// csv maps a column name to its cells in row order. After a refusal or a check, csv is empty and
// json is null, so tests assert the status before reading either.
struct JobRun {
    testing::RunResult result;
    std::map<std::string, std::vector<std::string>> csv;
    nlohmann::json json;
};

// Each call overwrites job.toml. The exit status is returned and not asserted, because many
// callers expect a refusal.
JobRun run_job(const ScratchDir& scratch, const std::string& job, const std::string& command = "run") {
    scratch.put("job.toml", job);
    JobRun run;
    run.result = run_torvex_with(scratch.path(), {command, "job.toml"});
    // In a folder that was used before, outputs of an earlier run may still be present. Parsing
    // them after a refusal would pass old figures off as the result of this run.
    if (command == "run" && run.result.status == 0) {
        run.csv = csv_columns(scratch.read("out.csv"));
        run.json = nlohmann::json::parse(scratch.read("out.json"));
    }
    return run;
}

// Has no final newline, since job_text adds one; tests that append more keys begin them with a
// newline.
const std::string TWO_PL = "parameters = 2\nmetric = \"logistic\"";

// Four items with labels in order, as both groups' sorted table.
const std::string SORTED_REFERENCE = "label,a,b\nQ1,1.0,0.0\nQ2,1.2,-0.5\nQ3,0.8,0.7\nQ4,1.5,1.1\n";
// No value repeats within a column, so pairing an item with the wrong row changes its figures.
const std::string SORTED_FOCAL = "label,a,b\nQ1,1.1,0.2\nQ2,1.0,-0.3\nQ3,0.9,0.4\nQ4,1.4,1.6\n";

// The sorted tables give the expected figures, and each case then holds the same focal rows in
// another order. Pairing by position would fail: in the first case Q1 of the reference would meet
// 0.9 and 0.4, the values of Q3, instead of 1.1 and 0.2.
TEST(AnalystFiles, RowNamesInShuffledOrderGiveTheSortedFilesFigures) {
    ScratchDir scratch;
    scratch.put("ref.csv", SORTED_REFERENCE);
    scratch.put("foc.csv", SORTED_FOCAL);
    const JobRun sorted = run_job(scratch, job_text(TWO_PL));
    ASSERT_EQ(sorted.result.status, 0) << sorted.result.err;
    struct Case {
        const char* description;
        const char* format;
        const char* focal;
    };
    const Case cases[] = {
        {"write.csv: empty first header cell", "csv",
         "\"\",\"a\",\"b\"\n\"Q3\",0.9,0.4\n\"Q1\",1.1,0.2\n\"Q4\",1.4,1.6\n\"Q2\",1.0,-0.3\n"},
        {"write.table: header one field short", "table",
         "\"a\" \"b\"\n\"Q4\" 1.4 1.6\n\"Q2\" 1.0 -0.3\n\"Q1\" 1.1 0.2\n\"Q3\" 0.9 0.4\n"},
        {"write.csv2: semicolons and decimal commas", "csv",
         "\"\";\"a\";\"b\"\n\"Q2\";1,0;-0,3\n\"Q4\";1,4;1,6\n\"Q3\";0,9;0,4\n\"Q1\";1,1;0,2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        scratch.put("foc.csv", c.focal);
        // The description decides whether the delimiter and decimal keys are set, so rewording it
        // without "csv2" would send the semicolon file through the default settings.
        const bool semicolons = std::string(c.description).find("csv2") != std::string::npos;
        const std::string focal = semicolons ? "delimiter = \";\"\ndecimal = \",\"\n" : "";
        const JobRun shuffled = run_job(scratch, job_text(TWO_PL, "", focal, "", c.format));
        ASSERT_EQ(shuffled.result.status, 0) << shuffled.result.err;
        // Compares every column as text, labels included, so the rows must also come out in the
        // order of the reference table and not in that of the shuffled file.
        EXPECT_EQ(shuffled.csv, sorted.csv);
    }
}

// The same pair of tables is first refused and then accepted, with the match key as the only
// difference in the job.
TEST(AnalystFiles, LabelsInOneTableOnlyAreRefusedUnlessPositionIsAsked) {
    ScratchDir scratch;
    scratch.put("ref.csv", SORTED_REFERENCE);
    scratch.put("foc.csv", "a,b\n1.1,0.2\n1.0,-0.3\n0.9,0.4\n1.4,1.6\n");
    const JobRun refused = run_job(scratch, job_text(TWO_PL));
    EXPECT_EQ(refused.result.status, 2);
    EXPECT_NE(refused.result.err.find("foc.csv: the reference table"), std::string::npos)
        << refused.result.err;
    EXPECT_NE(refused.result.err.find("set match = \"position\""), std::string::npos);
    // No run has succeeded in this folder yet, so the absence of the file shows that a refused job
    // leaves no CSV behind.
    EXPECT_FALSE(scratch.exists("out.csv"));

    const std::string by_position = job_text(TWO_PL, "", "", "match = \"position\"");
    const JobRun checked = run_job(scratch, by_position, "check");
    EXPECT_EQ(checked.result.status, 0) << checked.result.err;
    EXPECT_NE(checked.result.out.find("items: 4, matched by position"), std::string::npos)
        << checked.result.out;
    const JobRun run = run_job(scratch, by_position);
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(run.json["match"]["by"], "position");
}

// The reference form holds I31 to I50, the focal form I1 to I10 and I31 to I40. Only I31 to I40
// are shared, which leaves I41 to I50 and I1 to I10 as the leftovers of each side.
TEST(AnalystFiles, CommonOnTheEst2plFormsAnalysesExactlyI31ToI40) {
    ScratchDir scratch;
    fs::copy_file(EST2PL / "form5_a_b.csv", scratch.path() / "ref.csv");
    fs::copy_file(EST2PL / "form1_a_b.csv", scratch.path() / "foc.csv");
    // A partial overlap is not analysed by default; the user has to ask for it.
    const JobRun refused = run_job(scratch, job_text(TWO_PL));
    EXPECT_EQ(refused.result.status, 2);
    EXPECT_NE(refused.result.err.find("set match = \"common\""), std::string::npos);

    const std::string job = job_text(TWO_PL, "", "", "match = \"common\"");
    const JobRun run = run_job(scratch, job);
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    auto label = [](int i) { return std::string("I").append(std::to_string(i)); };
    std::vector<std::string> expected;
    for (int i = 31; i <= 40; ++i) expected.push_back(label(i));
    EXPECT_EQ(run.csv.at("label"), expected);
    std::vector<std::string> only_reference, only_focal;
    for (int i = 41; i <= 50; ++i) only_reference.push_back(label(i));
    for (int i = 1; i <= 10; ++i) only_focal.push_back(label(i));
    EXPECT_EQ(run.json["match"]["reference_only"], only_reference);
    EXPECT_EQ(run.json["match"]["focal_only"], only_focal);
    // A run names the unpaired items on standard error although it succeeds, whereas check lists
    // them on standard output.
    EXPECT_NE(run.result.err.find("focal only: I1 I2"), std::string::npos) << run.result.err;
    const JobRun checked = run_job(scratch, job, "check");
    EXPECT_NE(checked.result.out.find("reference only: I41"), std::string::npos)
        << checked.result.out;
}

// Both runs use one job text and the same file names; only the contents of the two tables change,
// so the program has to recognise the parameter form from the table itself.
TEST(AnalystFiles, SlopeInterceptFormsGiveTheABFormsFigures) {
    ScratchDir scratch;
    const std::string job = job_text(TWO_PL, "", "", "match = \"common\"");
    fs::copy_file(EST2PL / "form5_a_b.csv", scratch.path() / "ref.csv");
    fs::copy_file(EST2PL / "form1_a_b.csv", scratch.path() / "foc.csv");
    const JobRun a_b = run_job(scratch, job);
    ASSERT_EQ(a_b.result.status, 0) << a_b.result.err;
    // Without overwrite_existing, copy_file reports an error when the target exists, and both
    // targets are left from the first run.
    fs::copy_file(INTERCEPT_SLOPE / "form5_intercept_slope.csv", scratch.path() / "ref.csv",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(INTERCEPT_SLOPE / "form1_intercept_slope.csv", scratch.path() / "foc.csv",
                  fs::copy_options::overwrite_existing);
    const JobRun slope_intercept = run_job(scratch, job);
    ASSERT_EQ(slope_intercept.result.status, 0) << slope_intercept.result.err;
    // Must hold before the loop below, which pairs cells by index and would otherwise compare
    // different items.
    ASSERT_EQ(slope_intercept.csv.at("label"), a_b.csv.at("label"));
    for (const char* column : {"reference_a", "reference_b", "focal_a", "focal_b", "esa", "eua",
                               "csa", "cua"}) {
        SCOPED_TRACE(column);
        const auto& want = a_b.csv.at(column);
        const auto& got = slope_intercept.csv.at(column);
        ASSERT_EQ(got.size(), want.size());
        // The tolerance is absolute near zero and relative for large values: 1e-5 for a wanted 0,
        // 3e-5 for a wanted 2. Exact text cannot be expected, because one side is converted from
        // other parameters. std::stod throws on an empty cell, so these columns must be filled for
        // every item.
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(std::stod(got[i]), std::stod(want[i]), 1e-5 * (1 + std::fabs(std::stod(want[i]))))
                << "item " << i + 1;
    }
}

TEST(AnalystFiles, SlopeInterceptMatricesByTheDeltaMethod) {
    // logit = a1 theta + d with D = 1.7: a = a1 / D, b = -d / a1.
    ScratchDir scratch;
    // The reference gives standard errors and the focal table variances, so one job mixes both
    // forms. The standard errors 0.1 and 0.2 must be squared to 0.01 and 0.04, while cov_a1d is
    // used as it stands.
    scratch.put("ref.csv", "item,a1,d,se_a1,se_d,cov_a1d\nQ1,1.7,-0.85,0.1,0.2,0.01\n");
    scratch.put("foc.csv", "item,a,b,va,vb,cab\nQ1,1.0,0.5,0.01,0.04,0.0\n");
    // The key d is the scaling constant D of the model, not the intercept column d of the
    // reference table.
    std::string job = job_text("parameters = 2\nd = 1.7\nmatrices = true");
    const JobRun run = run_job(scratch, job);
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    const auto& ref = run.json["items"][0]["reference"];
    // g1 and g2 are the derivatives of b = -d / a1 by a1 and by d: -0.85 / 2.89 = -0.2941 and -1 /
    // 1.7 = -0.5882. They are worked out by hand here so that the expected values do not depend on
    // the program.
    const double a1 = 1.7, d = -0.85, v11 = 0.01, v22 = 0.04, v12 = 0.01, g1 = d / (a1 * a1),
                 g2 = -1 / a1;
    EXPECT_NEAR(ref["a"].get<double>(), 1.0, 1e-6);
    EXPECT_NEAR(ref["b"].get<double>(), 0.5, 1e-6);
    EXPECT_NEAR(ref["var_a"].get<double>(), v11 / (1.7 * 1.7), 1e-7);
    // The three terms are 0.000865, 0.013841 and 0.003460, about 0.018166 together. The cross term
    // has a visible share, so dropping the covariance would fail the test.
    EXPECT_NEAR(ref["var_b"].get<double>(), g1 * g1 * v11 + g2 * g2 * v22 + 2 * g1 * g2 * v12, 1e-7);
    EXPECT_NEAR(ref["cov_ab"].get<double>(), (g1 * v11 + g2 * v12) / 1.7, 1e-7);
}

// A 3PL slope-intercept table with its full (a1, d, c) covariance: the
// converted matrix of (a, b, c) against J S J' with J the Jacobian of
// (a1, d, c) -> (a1 / D, -d / a1, c) by central differences, in double.
TEST(AnalystFiles, ThreeParameterSlopeInterceptCovariancesByFiniteDifferences) {
    // These figures must equal the row written to ref.csv below. The six distinct entries of S all
    // differ, and one is negative, so a swapped cell or a lost sign shows up.
    const double D = 1.7, a1 = 1.9, d = -0.6, c = 0.18;
    // S over (a1, d, c), by rows.
    const double S[3][3] = {{0.04, 0.012, 0.006}, {0.012, 0.03, -0.004}, {0.006, -0.004, 0.0025}};
    ScratchDir scratch;
    // The covariance headers contain a comma and must be quoted to stay one cell. The file lists
    // the three variances first and then the covariances, unlike the row order of S.
    scratch.put("ref.csv",
                "item,a1,d,g,var(a1),var(d),var(g),\"cov(a1,d)\",\"cov(a1,g)\",\"cov(d,g)\"\n"
                "Q1,1.9,-0.6,0.18,0.04,0.03,0.0025,0.012,0.006,-0.004\n");
    scratch.put("foc.csv", "item,a,b,c,va,vb,vc,cab,cac,cbc\nQ1,1.0,0.5,0.2,0.01,0.04,0.002,0,0,0\n");
    const JobRun run = run_job(scratch, job_text("parameters = 3\nd = 1.7\nmatrices = true"));
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    const auto& ref = run.json["items"][0]["reference"];

    // Restates the conversion under test in double. The derivatives are taken from it numerically,
    // so no hand-derived formula can share a mistake with the program.
    auto converted = [D](const double x[3], double out[3]) {
        out[0] = x[0] / D;
        out[1] = -x[1] / x[0];
        out[2] = x[2];
    };
    const double at[3] = {a1, d, c};
    double J[3][3];  // J[i][k]: d out_i / d x_k
    // Moves one input at a time and fills column k of J. The central difference cancels the
    // first-order error, which keeps the step of 1e-6 accurate enough for the tolerance below.
    for (int k = 0; k < 3; ++k) {
        const double h = 1e-6;
        double up[3] = {at[0], at[1], at[2]}, down[3] = {at[0], at[1], at[2]}, fu[3], fd[3];
        up[k] += h;
        down[k] -= h;
        converted(up, fu);
        converted(down, fd);
        for (int i = 0; i < 3; ++i) J[i][k] = (fu[i] - fd[i]) / (2 * h);
    }
    // Gives entry (i, j) of J S J'. For b with c, only the derivatives of b count: -0.1662 * 0.006
    // + -0.5263 * -0.004 = 0.001108.
    auto cov = [&](int i, int j) {
        double v = 0.0;
        for (int k = 0; k < 3; ++k)
            for (int l = 0; l < 3; ++l) v += J[i][k] * S[k][l] * J[j][l];
        return v;
    };
    double values[3];
    converted(at, values);
    EXPECT_NEAR(ref["a"].get<double>(), values[0], 1e-6);
    EXPECT_NEAR(ref["b"].get<double>(), values[1], 1e-6);
    EXPECT_NEAR(ref["c"].get<double>(), values[2], 1e-6);
    // The matrix is symmetric, so six entries cover it; the indices 0, 1 and 2 stand for a, b and
    // c.
    const struct {
        const char* key;
        int i, j;
    } entries[] = {{"var_a", 0, 0}, {"cov_ab", 0, 1}, {"var_b", 1, 1},
                   {"cov_ac", 0, 2}, {"cov_bc", 1, 2}, {"var_c", 2, 2}};
    for (const auto& e : entries) {
        SCOPED_TRACE(e.key);
        const double want = cov(e.i, e.j);
        // The small absolute part keeps the bound above zero for entries close to 0. For var_a,
        // 0.04 / 2.89 = 0.01384, it allows about 1.5e-8.
        EXPECT_NEAR(ref[e.key].get<double>(), want, 1e-6 * std::fabs(want) + 1e-9);
    }
}

TEST(AnalystFiles, MissingCells) {
    ScratchDir scratch;
    // A 2PL export whose c and its standard error are NA: columns the run
    // does not read.
    scratch.put("ref.csv", "label,a,b,g,SE_a,SE_b,SE_g\nQ1,1.0,0.0,NA,0.1,0.1,NA\n"
                           "Q2,1.2,-0.5,NA,0.1,0.1,NA\nQ3,0.8,0.7,.,0.1,0.1,\n");
    // Q2 lacks b itself, while Q3 has an empty SE_b cell, so an empty cell has to count as missing
    // just as NA does.
    scratch.put("foc.csv", "label,a,b,g,SE_a,SE_b,SE_g\nQ1,1.1,0.2,NA,0.1,0.1,NA\n"
                           "Q2,1.0,NA,NA,0.1,0.1,NA\nQ3,0.9,0.4,NA,0.1,,NA\n");
    // The tables carry standard errors but no covariances, so the job has to say that these are
    // zero.
    const std::string job = job_text(TWO_PL + "\nmatrices = true\ncovariances = \"zero\"");
    const JobRun run = run_job(scratch, job);
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(run.csv.at("label").size(), 3u);
    // Q2 lacks the focal b: no statistic; Q3 its variance: the closed areas only.
    struct Case {
        std::size_t item;
        const char* statistic;
        const char* status;
    };
    // item is an index from 0, whereas the messages below count from 1: index 1 is Q2, reported as
    // item 2. The pair for Q3 shows that a missing variance stops esa and chi but not csa, which
    // needs only the parameters.
    const Case cases[] = {{0, "chi", "computed"},      {1, "chi", "missing_input"},
                          {1, "cua", "missing_input"}, {2, "esa", "missing_input"},
                          {2, "chi", "missing_input"}, {2, "csa", "computed"}};
    // Each status is checked in both outputs, which must agree; a missing statistic must be null
    // in the JSON, not 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.item) + " " + c.statistic);
        const auto& stat = run.json["items"][c.item][c.statistic];
        EXPECT_EQ(stat["status"], c.status);
        EXPECT_EQ(run.csv.at(std::string("status_") + c.statistic)[c.item], c.status);
        if (std::string(c.status) == "missing_input") {
            EXPECT_TRUE(stat["value"].is_null());
        }
    }
    EXPECT_NE(run.result.err.find("item 2 (\"Q2\"): missing input (b in the focal group)"),
              std::string::npos)
        << run.result.err;
    EXPECT_NE(run.result.err.find("item 3 (\"Q3\"): missing input (var_b in the focal group)"),
              std::string::npos);
    EXPECT_EQ(run.json["model"]["covariances"], "zero");
    // The count is 2, for Q2 and Q3. The missing g cells do not add to it, since a two-parameter
    // run has no use for them.
    const JobRun checked = run_job(scratch, job, "check");
    EXPECT_NE(checked.result.out.find("items: 3, matched by label, 2 items with missing input"),
              std::string::npos)
        << checked.result.out;

    // Without covariances = "zero", standard errors alone are refused with the key to set.
    const JobRun refused = run_job(scratch, job_text(TWO_PL + "\nmatrices = true"));
    EXPECT_EQ(refused.result.status, 2);
    EXPECT_NE(refused.result.err.find("model.covariances = \"zero\""), std::string::npos)
        << refused.result.err;
}

// A group's file that the job reads wrongly, and what the message says.
TEST(AnalystFiles, FilesRefusedWithWhatTheyAreAndTheKeyToSet) {
    // focal is a std::string because the UTF-16 cases contain NUL bytes. Their lengths, 8 and 6,
    // are passed explicitly, since construction from a plain literal would stop at the first NUL.
    struct Case {
        const char* description;
        std::string focal;
        const char* message;
    };
    const Case cases[] = {
        {"semicolons", "label;a;b\nQ1;1,1;0,2\n",
         "the header row is split by semicolons (';'), not commas"},
        {"UTF-16 with its mark", std::string("\xFF\xFEl\0a\0b\0", 8),
         "the table is UTF-16 text (it starts with a UTF-16 byte-order mark)"},
        {"UTF-16 without a mark", std::string("l\0a\0b\0", 6), "it holds NUL bytes"},
        {"Latin-1", "label,a,b\nQ\xE9,1.1,0.2\n", "set focal.encoding = \"latin-1\""},
        {"a of 0", "label,a,b\nQ1,0,0.2\n", "focal item 1 (\"Q1\"): a is 0; a discrimination must be above 0"},
        {"a below 0", "label,a,b\nQ1,-0.5,0.2\n", "a is -0.5; a discrimination must be above 0"},
        {"upper asymptote", "label,a,b,u\nQ1,1.1,0.2,0.98\n",
         "column \"u\": the upper asymptote is \"0.98\""},
    };
    // Every case gets its own folder, a valid reference table and the same job, so the focal file
    // alone can cause the refusal.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        ScratchDir scratch;
        scratch.put("ref.csv", "label,a,b\nQ1,1.0,0.0\n");
        scratch.put("foc.csv", c.focal);
        const JobRun run = run_job(scratch, job_text(TWO_PL));
        EXPECT_EQ(run.result.status, 2);
        EXPECT_NE(run.result.err.find(c.message), std::string::npos) << run.result.err;
    }
}

// Tests both sides of the allowed range and its upper end: 1 itself is refused, while the message
// admits 0.
TEST(AnalystFiles, LowerAsymptotesOutsideZeroToOneAreRefused) {
    for (const char* c : {"1.5", "1", "-0.1"}) {
        SCOPED_TRACE(c);
        ScratchDir scratch;
        scratch.put("ref.csv", "label,a,b,c\nQ1,1.0,0.0,0.2\n");
        scratch.put("foc.csv", std::string("label,a,b,c\nQ1,1.0,0.0,") + c + "\n");
        const JobRun run = run_job(scratch, job_text("parameters = 3\nfixed_c = false\nmetric = \"logistic\""));
        EXPECT_EQ(run.result.status, 2);
        EXPECT_NE(run.result.err.find("foc.csv:2: focal item 1 (\"Q1\"): c is " + std::string(c) +
                                      "; a lower asymptote must be at least 0 and below 1"),
                  std::string::npos)
            << run.result.err;
    }
}

// The reference label is UTF-8, where the accented letter takes the bytes C3 A9. Both focal
// encodings must decode to the same text, or the labels would not pair.
TEST(AnalystFiles, EncodingKeysReadUtf16AndLatin1) {
    ScratchDir scratch;
    scratch.put("ref.csv", "label,a,b\nQ\xC3\xA9,1.0,0.0\n");
    // FF FE is the little-endian byte-order mark, so each character below is written with its low
    // byte first and a zero byte after it. This works because every character in the text has a
    // code below 256; the accented letter becomes E9 00.
    std::string utf16 = "\xFF\xFE";
    for (const char ch : std::string("label,a,b\nQ\xE9,1.1,0.2\n")) {
        utf16 += ch;
        utf16 += '\0';
    }
    const struct {
        const char* encoding;
        std::string bytes;
    } cases[] = {{"latin-1", "label,a,b\nQ\xE9,1.1,0.2\n"}, {"utf-16", utf16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        scratch.put("foc.csv", c.bytes);
        const JobRun run =
            run_job(scratch, job_text(TWO_PL, "", std::string("encoding = \"") + c.encoding + "\""));
        ASSERT_EQ(run.result.status, 0) << run.result.err;
        // The label comes out as UTF-8 whichever encoding the focal table used.
        EXPECT_EQ(run.json["items"][0]["label"], "Q\xC3\xA9");
    }
}

}  // namespace
}  // namespace torvex::e2e
