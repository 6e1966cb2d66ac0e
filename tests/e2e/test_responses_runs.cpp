// Jobs whose groups are given by response files, end to end: bad data
// refused with its file, line and column and an honest exit status, or
// told as a status; what `check` says it will calibrate.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>

#include "calibration/calibrate.hpp"
#include "calibration/item_fit.hpp"
#include "calibration/lsat6.hpp"
#include "support/csv_text.hpp"
#include "support/run_torvex.hpp"
#include "support/scratch.hpp"

namespace torvex::e2e {
namespace {

namespace fs = std::filesystem;
using testing::run_torvex_with;
using testing::ScratchDir;
using testing::write_bytes;

// Responses of 8 persons to three items that every calibration can take.
const std::string GOOD = "id,Q1,Q2,Q3\np1,1,0,1\np2,0,0,1\np3,1,1,0\np4,0,1,1\np5,1,1,1\n"
                         "p6,0,0,0\np7,1,0,0\np8,0,1,0\n";

// A 2PL job of the reference group's responses r.csv and the focal
// group's `focal` (its keys), with more keys in `more`.
std::string job_of(const std::string& reference_keys, const std::string& focal,
                   const std::string& more = "") {
    return "[model]\nparameters = 2\nmetric = \"logistic\"\n" + more +
           "\n[reference]\nresponses = \"r.csv\"\n" + reference_keys + "\n[focal]\n" + focal +
           "\n[outputs]\ncsv = \"items.csv\"\n";
}

const std::string FOCAL_RESPONSES = "responses = \"f.csv\"\nid = \"id\"";

TEST(ResponseRuns, BadDataIsRefusedWithItsPlace) {
    const struct {
        const char* what;
        std::string responses;
        std::string keys;
        std::string focal;
        std::string expected;  // in standard error
    } cases[] = {
        {"an item everyone answers right", "id,Q1,Q2,Q3\np1,1,0,1\np2,1,0,1\np3,1,1,0\np4,1,1,1\n"
         "p5,1,1,1\np6,1,0,0\np7,1,0,0\n", "id = \"id\"", FOCAL_RESPONSES,
         "r.csv:1:2: item \"Q1\": every person who answered it answered right (1) (7 persons)"},
        {"an item no one answers", "id,Q1,Q2,Q3\np1,NA,0,1\np2,.,0,1\np3,,1,0\np4,NA,1,1\n"
         "p5,NA,1,0\np6,NA,0,0\np7,NA,1,0\n", "id = \"id\"", FOCAL_RESPONSES,
         "r.csv:1:2: item \"Q1\": no person answered it"},
        {"a code that is not 0 or 1", "id,Q1,Q2,Q3\np1,1,0,1\np2,0,2,1\n", "id = \"id\"",
         FOCAL_RESPONSES, "r.csv:3:3: column \"Q2\": \"2\" is not a response"},
        {"a negative weight", "w,Q1,Q2,Q3\n1,1,0,1\n-2,0,1,1\n", "weight = \"w\"",
         FOCAL_RESPONSES, "r.csv:3:1: column \"w\": the weight is -2; a weight cannot be below 0"},
        {"a ragged row", "id,Q1,Q2,Q3\np1,1,0,1\np2,0,1\n", "id = \"id\"", FOCAL_RESPONSES,
         "r.csv:3: the row has 3 fields, but the header names 4 columns"},
        {"a group of three persons", "id,Q1,Q2,Q3\np1,1,0,1\np2,0,1,1\np3,1,1,0\n", "id = \"id\"",
         FOCAL_RESPONSES,
         "r.csv: the group has 3 persons with a response, fewer than the 6 item parameters"},
        {"items that match no table", GOOD, "id = \"id\"",
         "file = \"f_table.csv\"\nformat = \"csv\"",
         "f_table.csv: column \"label\": labels found in the focal group only: \"X1\", \"X2\""},
        {"a file and responses both", GOOD, "id = \"id\"\nfile = \"f.csv\"", FOCAL_RESPONSES,
         "give the group's parameter file (reference.file) or its responses "
         "(reference.responses), not both"},
        {"a weight column the file lacks", GOOD, "id = \"id\"\nweight = \"w\"", FOCAL_RESPONSES,
         "r.csv:1: reference.weight names the column \"w\", which the header row does not have"},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        write_bytes(dir.path() / "r.csv", c.responses);
        write_bytes(dir.path() / "f.csv", GOOD);
        write_bytes(dir.path() / "f_table.csv",
                    "label,a,b,var_a,var_b,cov_ab\nX1,1,0,0.1,0.1,0\nX2,1,0,0.1,0.1,0\n");
        write_bytes(dir.path() / "job.toml", job_of(c.keys, c.focal, "[equating]\na = 1\n"));
        for (const char* command : {"check", "run"}) {
            const testing::RunResult r = run_torvex_with(dir.path(), {command, "job.toml"});
            EXPECT_EQ(r.status, 2) << c.what << " (" << command << ")\n" << r.err;
            EXPECT_NE(r.err.find(c.expected), std::string::npos)
                << c.what << " (" << command << ")\n" << r.err;
            EXPECT_FALSE(fs::exists(dir.path() / "items.csv")) << c.what;
        }
    }
}

TEST(ResponseRuns, CheckSaysWhatItWillCalibrate) {
    ScratchDir dir;
    // LSAT6's response patterns with their counts, and a person who
    // answered nothing (left out, and said so).
    const fs::path lsat = fs::path(TORVEX_SOURCE_DIR) / "examples" / "lsat6" / "lsat6_patterns.csv";
    std::string patterns = testing::read_bytes(lsat);
    ASSERT_FALSE(patterns.empty()) << lsat;
    write_bytes(dir.path() / "r.csv", patterns + "NA,NA,NA,NA,NA,2\n");
    write_bytes(dir.path() / "f.csv", patterns);
    write_bytes(dir.path() / "job.toml",
                job_of("count = \"count\"", "responses = \"f.csv\"\ncount = \"count\"",
                       "[calibration]\npoints = 21\n[linking]\nmethod = \"mean-sigma\"\n") +
                    "calibration = \"lsat\"\n");
    const testing::RunResult r = run_torvex_with(dir.path(), {"check", "job.toml"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* line :
         {"calibration: the reference group from r.csv, 1000 persons in 30 patterns, 5 items, "
          "1 rows without a response left out\n",
          "calibration: the focal group from f.csv, 1000 persons in 30 patterns, 5 items\n",
          "calibration: marginal maximum likelihood, 2PL, 21 Gauss-Hermite points, at most 500 "
          "cycles, covariance observed information\n",
          "items: 5, matched by label\n", "outputs.calibration: lsat_reference_parameters.csv\n",
          "outputs.calibration: lsat_focal_covariance.csv\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    EXPECT_TRUE(testing::folder_contents(dir.path()).size() == 3u);  // nothing written
}

// The example's two calibrated groups, written by outputs.calibration and
// read back as tables with covariance files, give the same figures in
// every column: a calibration can be reused.
TEST(ResponseRuns, WrittenCalibrationsReadBackToTheSameFigures) {
    ScratchDir dir;
    testing::copy_inputs(fs::path(TORVEX_SOURCE_DIR) / "examples" / "responses_2pl", dir.path());
    const testing::RunResult calibrated = run_torvex_with(dir.path(), {"run", "job.toml"});
    ASSERT_EQ(calibrated.status, 0) << calibrated.err;
    std::string job = testing::read_bytes(dir.path() / "job.toml");
    auto replace = [&job](const std::string& from, const std::string& to) {
        const std::size_t at = job.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        job.replace(at, from.size(), to);
    };
    for (const char* group : {"reference", "focal"})
        replace(std::string("responses = \"") + group + "_responses.csv\"\nid = \"id\"",
                std::string("file = \"calibration_") + group +
                    "_parameters.csv\"\nformat = \"csv\"\ncovariance = \"calibration_" + group +
                    "_covariance.csv\"");
    replace("metric = \"logistic\"", "metric = \"logistic\"\nmatrices = true");
    replace("calibration = \"calibration\"", "");
    replace("csv = \"items.csv\"", "csv = \"again.csv\"");
    write_bytes(dir.path() / "again.toml", job);
    const testing::RunResult again = run_torvex_with(dir.path(), {"run", "again.toml"});
    ASSERT_EQ(again.status, 0) << again.err;

    const auto first = testing::csv_columns(testing::read_bytes(dir.path() / "items.csv"));
    const auto second = testing::csv_columns(testing::read_bytes(dir.path() / "again.csv"));
    ASSERT_EQ(second.at("label").size(), 20u);
    for (const auto& [column, cells] : second) EXPECT_EQ(first.at(column), cells) << column;
    // One group by its responses and the other by its written table: the
    // same figures again.
    std::string mixed = testing::read_bytes(dir.path() / "again.toml");
    const std::string table = "file = \"calibration_reference_parameters.csv\"\nformat = \"csv\"\n"
                              "covariance = \"calibration_reference_covariance.csv\"";
    ASSERT_NE(mixed.find(table), std::string::npos);
    mixed.replace(mixed.find(table), table.size(),
                  "responses = \"reference_responses.csv\"\nid = \"id\"");
    mixed.replace(mixed.find("again.csv"), 9, "mixed.csv");
    write_bytes(dir.path() / "mixed.toml", mixed);
    const testing::RunResult one_each = run_torvex_with(dir.path(), {"run", "mixed.toml"});
    ASSERT_EQ(one_each.status, 0) << one_each.err;
    const auto third = testing::csv_columns(testing::read_bytes(dir.path() / "mixed.csv"));
    for (const auto& [column, cells] : second) EXPECT_EQ(third.at(column), cells) << column;
    EXPECT_EQ(third.count("focal_se_b"), 0u);
    EXPECT_EQ(third.at("reference_se_b"), first.at("reference_se_b"));
    // The calibration's own columns: the standard errors are the roots of
    // the variances the tables carry.
    for (std::size_t i = 0; i < 20; ++i)
        EXPECT_NEAR(std::stod(first.at("focal_se_b")[i]),
                    std::sqrt(std::stod(first.at("focal_var_b")[i])), 1e-6);
    EXPECT_EQ(first.at("reference_calibration_status")[0], "estimated");
    // The three items simulated with DIF are flagged by the linking-aware
    // chi-square.
    for (const std::size_t item : {4u, 11u, 16u}) EXPECT_EQ(first.at("flag_chi_linked")[item], "1");
}

// LSAT6's 30 response patterns under the 2PL with 21 points, through a job:
// the published estimates (b, SE(b), a to the digits printed, within the
// third decimal where a finer optimum moves them) and log-likelihood.
TEST(ResponseRuns, LsatSixThroughAJob) {
    ScratchDir dir;
    testing::copy_inputs(fs::path(TORVEX_SOURCE_DIR) / "examples" / "lsat6", dir.path());
    const testing::RunResult r = run_torvex_with(dir.path(), {"run", "job.toml"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("calibration of the reference group: converged after"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("log-likelihood -2466.653"), std::string::npos) << r.out;
    const auto items = testing::csv_columns(testing::read_bytes(dir.path() / "items.csv"));
    const double published[5][3] = {{-3.3597, 0.8669, 0.8254}, {-1.3696, 0.3073, 0.7229},
                                    {-0.2799, 0.0997, 0.8905}, {-1.8659, 0.4341, 0.6886},
                                    {-3.1236, 0.8700, 0.6575}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(std::stod(items.at("reference_b")[i]), published[i][0], 3e-3) << i;
        EXPECT_NEAR(std::stod(items.at("reference_se_b")[i]), published[i][1], 2e-3) << i;
        EXPECT_NEAR(std::stod(items.at("reference_a")[i]), published[i][2], 1e-3) << i;
    }
    // S-X^2 in every output: the CSV's figures are the kernel's on the
    // same calibration (rounded once to single precision), in both groups.
    calibration::Responses lsat;
    lsat.items = 5;
    for (const auto& pattern : calibration::testing::LSAT6_PATTERNS) {
        for (const int x : pattern.cells) lsat.cells.push_back(static_cast<std::int8_t>(x));
        lsat.weight.push_back(pattern.count);
    }
    calibration::CalibrationSettings settings;
    settings.model = ModelKind::TwoParameter;
    settings.D = 1.0;
    settings.points = 21;
    const calibration::Calibration fitted = calibration::calibrate(lsat, settings);
    const calibration::ItemFitResult fit = calibration::item_fit(
        lsat, fitted.items, settings, calibration::normal_quadrature(settings.points));
    for (const char* group : {"reference", "focal"})
        for (std::size_t i = 0; i < 5; ++i) {
            const std::string g = group;
            const calibration::ItemFit& f = fit.items[i];
            ASSERT_EQ(f.status, calibration::FitStatus::Computed) << i;
            EXPECT_EQ(items.at(g + "_status_sx2")[i], "computed");
            EXPECT_NEAR(std::stod(items.at(g + "_sx2")[i]), f.statistic, 1e-6 * f.statistic) << i;
            EXPECT_EQ(items.at(g + "_sx2_df")[i], std::to_string(f.df)) << i;
            EXPECT_NEAR(std::stod(items.at(g + "_p_sx2")[i]), f.p, 1e-6 * f.p) << i;
        }
    const std::string json = testing::read_bytes(dir.path() / "run.json");
    EXPECT_NE(json.find("\"sx2\":{\"statistic\":" + items.at("reference_sx2")[0] + ",\"df\":" +
                        items.at("reference_sx2_df")[0]),
              std::string::npos);
    EXPECT_NE(json.find("\"persons\": 1000.0,\n        \"rows_incomplete\": 0"), std::string::npos);
    // The written table reads as the run's reference parameters.
    const std::string start = "label,a,b\nitem1," + items.at("reference_a")[0] + "," +
                              items.at("reference_b")[0] + "\n";
    EXPECT_EQ(testing::read_bytes(dir.path() / "lsat6_reference_parameters.csv").substr(0, start.size()),
              start);
}

// linking.method = "concurrent": both groups in one model, the
// likelihood-ratio test of every item purified by its own flags.  The
// simulated DIF items are flagged, the anchors of the last round keep one
// set of parameters for both groups, and each p-value is the chi-square
// tail of G2 on its 2 degrees of freedom, exp(-G2/2).
TEST(ResponseRuns, ConcurrentCalibrationAndTheLikelihoodRatioTest) {
    ScratchDir dir;
    testing::copy_inputs(fs::path(TORVEX_SOURCE_DIR) / "examples" / "responses_2pl", dir.path());
    std::string job = testing::read_bytes(dir.path() / "job.toml");
    for (const auto& [from, to] : {std::pair<std::string, std::string>{
                                       "method = \"stocking-lord\"", "method = \"concurrent\""},
                                   {"statistic = \"chi-square-linked\"", ""}})
        job.replace(job.find(from), from.size(), to);
    write_bytes(dir.path() / "concurrent.toml", job);
    const testing::RunResult check = run_torvex_with(dir.path(), {"check", "concurrent.toml"});
    ASSERT_EQ(check.status, 0) << check.err;
    EXPECT_NE(check.out.find("both groups in one model (concurrent), every item's "
                             "likelihood-ratio test with the other items as anchors, purified"),
              std::string::npos)
        << check.out;
    const testing::RunResult r = run_torvex_with(dir.path(), {"run", "concurrent.toml"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("likelihood-ratio test: "), std::string::npos) << r.out;
    const auto items = testing::csv_columns(testing::read_bytes(dir.path() / "items.csv"));
    for (std::size_t i = 0; i < 20; ++i) {
        const double g2 = std::stod(items.at("lr_g2")[i]);
        EXPECT_EQ(items.at("lr_df")[i], "2");
        EXPECT_NEAR(std::stod(items.at("p_lr")[i]), std::exp(-g2 / 2), 1e-6 + 1e-5 * std::exp(-g2 / 2));
        const bool dif = i == 4 || i == 11 || i == 16;
        if (dif) {
            EXPECT_EQ(items.at("flag_lr")[i], "1") << items.at("label")[i];
        }
        // Purification (its level 0.05, unadjusted) took the items with
        // p below it out of the anchors; the items the last round kept as
        // anchors have one set of parameters for both groups.
        // Their Lord's chi-square and areas are 0 by construction: no
        // test (constrained_equal), the value shown.
        if (std::stod(items.at("p_lr")[i]) >= 0.05) {
            EXPECT_EQ(items.at("reference_b")[i], items.at("focal_b")[i]) << i;
            EXPECT_EQ(items.at("chi")[i], "0") << i;
            for (const char* s : {"chi", "esa", "ncdif"})
                EXPECT_EQ(items.at(std::string("status_") + s)[i], "constrained_equal") << i;
            EXPECT_EQ(items.at("p_chi")[i], "") << i;
            EXPECT_EQ(items.at("flag_esa")[i], "") << i;
        } else {
            EXPECT_NE(items.at("reference_b")[i], items.at("focal_b")[i]) << i;
            EXPECT_EQ(items.at("status_chi")[i], "computed") << i;
            EXPECT_NE(items.at("p_chi")[i], "") << i;
        }
    }
    EXPECT_EQ(items.at("status_lr")[0], "computed");

    // Concurrent calibration needs both groups' responses.
    const std::string focal = "responses = \"focal_responses.csv\"";
    job.replace(job.find(focal), focal.size(),
                "file = \"calibration_focal_parameters.csv\"\nformat = \"csv\"");
    write_bytes(dir.path() / "table.toml", job);
    const testing::RunResult refused = run_torvex_with(dir.path(), {"check", "table.toml"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("\"concurrent\" calibrates both groups in one model from their "
                               "responses"),
              std::string::npos)
        << refused.err;
}

// The same responses in both groups, concurrently: every G2 is 0 to
// rounding, no item is flagged, the focal mean and SD are 0 and 1, and
// both groups' estimates are one set.  (Small enough to run under the
// sanitizers, which the example's test above is not.)
TEST(ResponseRuns, ConcurrentCalibrationOfTheSameResponses) {
    ScratchDir dir;
    testing::copy_inputs(fs::path(TORVEX_SOURCE_DIR) / "examples" / "lsat6", dir.path());
    std::string job = testing::read_bytes(dir.path() / "job.toml");
    job.replace(job.find("[outputs]"), 9, "[linking]\nmethod = \"concurrent\"\n[outputs]");
    write_bytes(dir.path() / "job.toml", job);
    const testing::RunResult r = run_torvex_with(dir.path(), {"run", "job.toml"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("likelihood-ratio test: 0 of 5 flagged, 1 round"), std::string::npos)
        << r.out;
    const auto items = testing::csv_columns(testing::read_bytes(dir.path() / "items.csv"));
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_LT(std::fabs(std::stod(items.at("lr_g2")[i])), 1e-4) << i;
        EXPECT_EQ(items.at("flag_lr")[i], "0");
        EXPECT_EQ(items.at("reference_b")[i], items.at("focal_b")[i]);
    }
    const std::string json = testing::read_bytes(dir.path() / "run.json");
    EXPECT_NE(json.find("\"likelihood_ratio\": {"), std::string::npos);
    EXPECT_NE(json.find("\"shared\": [\n      1,\n      2,"), std::string::npos);
    EXPECT_EQ(items.at("status_chi")[0], "constrained_equal");
}

}  // namespace
}  // namespace torvex::e2e

namespace torvex::e2e {
namespace {

// A job of several focal groups given by responses: each group calibrated
// on its own, then the groups' run exactly as from the tables the
// two-group jobs' outputs.calibration write (the reference's the same in
// both pairs), every column of that run equal; the calibration's own
// columns besides; and the same from one long response file.
TEST(ResponseRuns, SeveralFocalGroupsFromResponsesAsFromTheirTables) {
    ScratchDir dir;
    testing::copy_inputs(fs::path(TORVEX_SOURCE_DIR) / "examples" / "responses_2pl", dir.path());
    const std::string model = "[model]\nparameters = 2\nmetric = \"logistic\"\n";
    const std::string reference = "[reference]\nresponses = \"reference_responses.csv\"\nid = \"id\"\n";
    const std::string linking = "[calibration]\npoints = 21\n[linking]\nmethod = \"mean-sigma\"\n";
    // Focal "a" the focal responses, focal "b" the reference's own.
    const std::pair<const char*, const char*> focals[] = {{"a", "focal_responses.csv"},
                                                          {"b", "reference_responses.csv"}};
    std::string from_responses = model + reference, from_tables = model + "matrices = true\n" +
        "[reference]\nfile = \"cal_a_reference_parameters.csv\"\nformat = \"csv\"\n"
        "covariance = \"cal_a_reference_covariance.csv\"\n";
    for (const auto& [name, file] : focals) {
        const std::string n = name;
        write_bytes(dir.path() / ("pair_" + n + ".toml"),
                    model + reference + "[focal]\nresponses = \"" + file + "\"\nid = \"id\"\n" +
                        linking + "[outputs]\ncalibration = \"cal_" + n + "\"\n");
        const testing::RunResult pair = run_torvex_with(dir.path(), {"run", "pair_" + n + ".toml"});
        ASSERT_EQ(pair.status, 0) << pair.err;
        from_responses += "[[focal]]\nname = \"" + n + "\"\nresponses = \"" + file + "\"\nid = \"id\"\n";
        from_tables += "[[focal]]\nname = \"" + n + "\"\nfile = \"cal_" + n +
                       "_focal_parameters.csv\"\nformat = \"csv\"\ncovariance = \"cal_" + n +
                       "_focal_covariance.csv\"\n";
    }
    write_bytes(dir.path() / "responses.toml",
                from_responses + linking + "[outputs]\ncsv = \"responses.csv\"\n");
    write_bytes(dir.path() / "tables.toml",
                from_tables + linking + "[outputs]\ncsv = \"tables.csv\"\n");
    const testing::RunResult check = run_torvex_with(dir.path(), {"check", "responses.toml"});
    ASSERT_EQ(check.status, 0) << check.err;
    EXPECT_NE(check.out.find("calibration: marginal maximum likelihood, 21 Gauss-Hermite points"),
              std::string::npos)
        << check.out;
    const testing::RunResult r = run_torvex_with(dir.path(), {"run", "responses.toml"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("calibration of the \"a\" focal group: converged after "),
              std::string::npos)
        << r.out;
    const testing::RunResult t = run_torvex_with(dir.path(), {"run", "tables.toml"});
    ASSERT_EQ(t.status, 0) << t.err;
    const auto ours = testing::csv_columns(testing::read_bytes(dir.path() / "responses.csv"));
    const auto theirs = testing::csv_columns(testing::read_bytes(dir.path() / "tables.csv"));
    ASSERT_EQ(theirs.at("group").size(), 40u);
    for (const auto& [column, cells] : theirs) EXPECT_EQ(ours.at(column), cells) << column;
    for (const auto& [column, cells] : testing::csv_columns(
             testing::read_bytes(dir.path() / "tables_joint.csv")))
        EXPECT_EQ(testing::csv_columns(testing::read_bytes(dir.path() / "responses_joint.csv"))
                      .at(column),
                  cells)
            << column;
    EXPECT_EQ(ours.at("focal_status_sx2")[0], "computed");
    EXPECT_EQ(ours.count("reference_se_b"), 1u);

    // One long response file of the three groups, split by its column
    // "grp" (the reference's rows "ref"): the same figures.
    auto rows_of = [&](const char* file, const std::string& group, bool header) {
        std::istringstream lines(testing::read_bytes(dir.path() / file));
        std::string text, line;
        std::getline(lines, line);
        if (header) text = "grp," + line + "\n";
        while (std::getline(lines, line)) text += group + "," + line + "\n";
        return text;
    };
    const std::string long_file = rows_of("reference_responses.csv", "ref", true) +
                                  rows_of("focal_responses.csv", "a", false) +
                                  rows_of("reference_responses.csv", "b", false);
    write_bytes(dir.path() / "long.csv", long_file);
    const std::string long_job = model + "[reference]\nresponses = \"long.csv\"\nid = \"id\"\n" +
                                 "[groups]\ncolumn = \"grp\"\nreference = \"ref\"\n" + linking +
                                 "[outputs]\ncsv = \"long_out.csv\"\n";
    write_bytes(dir.path() / "long.toml", long_job);
    const testing::RunResult split = run_torvex_with(dir.path(), {"run", "long.toml"});
    ASSERT_EQ(split.status, 0) << split.err;
    const auto from_long = testing::csv_columns(testing::read_bytes(dir.path() / "long_out.csv"));
    for (const auto& [column, cells] : ours) EXPECT_EQ(from_long.at(column), cells) << column;
    // Faults at the long file's own lines: a cell of group "a" (its first
    // row is line 1002) and a row without its group.
    std::string bad_cell = long_file, no_group = long_file;
    bad_cell.replace(bad_cell.find(",1", long_file.find("\na,")), 2, ",2");
    no_group.replace(no_group.find("\nb,") + 1, 1, " ");
    for (const auto& [text, fault] :
         {std::pair<std::string, std::string>{bad_cell, "long.csv:1002:3: column \"Q01\": \"2\" "
                                                        "is not a response"},
          {no_group, "long.csv:2002:1: column \"grp\": the row's group is empty"}}) {
        write_bytes(dir.path() / "long.csv", text);
        const testing::RunResult refused = run_torvex_with(dir.path(), {"check", "long.toml"});
        EXPECT_EQ(refused.status, 2);
        EXPECT_NE(refused.err.find(fault), std::string::npos) << fault << "\n" << refused.err;
    }

}

// linking.method = "concurrent" in a job of several focal groups: the
// three groups (of one long file, the first 400 persons of each) in one
// model, each item's likelihood-ratio test over all of them on 2 x 2
// degrees of freedom (the chi-square tail exp(-x/2) (1 + x/2)), the same in
// both focal groups' rows, purified; the items simulated with DIF in group
// "a" are flagged and keep their own estimates.
TEST(ResponseRuns, ConcurrentCalibrationOfSeveralGroups) {
    ScratchDir dir;
    testing::copy_inputs(fs::path(TORVEX_SOURCE_DIR) / "examples" / "responses_2pl", dir.path());
    auto rows_of = [&](const char* file, const std::string& group, bool header) {
        std::istringstream lines(testing::read_bytes(dir.path() / file));
        std::string text, line;
        std::getline(lines, line);
        if (header) text = "grp," + line + "\n";
        for (int row = 0; row < 400 && std::getline(lines, line); ++row)
            text += group + "," + line + "\n";
        return text;
    };
    write_bytes(dir.path() / "long.csv", rows_of("reference_responses.csv", "ref", true) +
                                             rows_of("focal_responses.csv", "a", false) +
                                             rows_of("reference_responses.csv", "b", false));
    write_bytes(dir.path() / "concurrent.toml",
                "[model]\nparameters = 2\nmetric = \"logistic\"\n[reference]\nresponses = "
                "\"long.csv\"\nid = \"id\"\n[groups]\ncolumn = \"grp\"\nreference = \"ref\"\n"
                "[calibration]\npoints = 21\n[linking]\nmethod = \"concurrent\"\n"
                "[linking.purify]\nenabled = true\n[outputs]\ncsv = \"long_out.csv\"\n");
    const testing::RunResult c = run_torvex_with(dir.path(), {"run", "concurrent.toml"});
    ASSERT_EQ(c.status, 0) << c.err;
    EXPECT_NE(c.out.find("likelihood-ratio test over all groups: "), std::string::npos) << c.out;
    const auto lr = testing::csv_columns(testing::read_bytes(dir.path() / "long_out.csv"));
    ASSERT_EQ(lr.at("lr_g2").size(), 40u);
    for (std::size_t i = 0; i < 20; ++i) {
        const double g2 = std::stod(lr.at("lr_g2")[i]), p = std::exp(-g2 / 2) * (1 + g2 / 2);
        EXPECT_EQ(lr.at("lr_df")[i], "4");
        EXPECT_NEAR(std::stod(lr.at("p_lr")[i]), p, 1e-6 + 1e-5 * p) << i;
        EXPECT_EQ(lr.at("lr_g2")[i + 20], lr.at("lr_g2")[i]);
        if (i == 4 || i == 11 || i == 16) {
            EXPECT_EQ(lr.at("flag_lr")[i], "1") << i;
            EXPECT_EQ(lr.at("status_chi")[i], "computed") << i;
        }
        if (lr.at("status_chi")[i] == "constrained_equal") {
            EXPECT_EQ(lr.at("reference_b")[i], lr.at("focal_b")[i]) << i;
        }
    }
    // The joint tests of an item that is an anchor in both focal groups
    // are not made (one estimate for all three groups); the others are,
    // and only those count in the adjusted p-values.
    const auto joint = testing::csv_columns(testing::read_bytes(dir.path() / "long_out_joint.csv"));
    ASSERT_EQ(joint.at("wald_status").size(), 20u);
    int constrained = 0;
    for (std::size_t i = 0; i < 20; ++i) {
        const bool anchor = lr.at("status_chi")[i] == "constrained_equal" &&
                            lr.at("status_chi")[i + 20] == "constrained_equal";
        EXPECT_EQ(joint.at("wald_status")[i], anchor ? "constrained_equal" : "computed") << i;
        EXPECT_EQ(joint.at("area_status")[i], anchor ? "constrained_equal" : "computed") << i;
        if (anchor) {
            EXPECT_EQ(joint.at("wald_flag")[i], "0") << i;
            EXPECT_EQ(joint.at("wald_p_adjusted")[i], "") << i;
            ++constrained;
        }
    }
    EXPECT_GT(constrained, 10);
}

}  // namespace
}  // namespace torvex::e2e
