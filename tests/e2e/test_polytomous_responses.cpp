// Jobs whose groups are response files scored 0..m under model.family:
// calibrated, linked and tested; the written calibration tables read back
// as parameter files give the same figures; bad scores refused with their
// place; S-X^2 of items scored 0..m in the CSV.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "calibration/mixed_format.hpp"
#include "calibration/mixed_item_fit.hpp"
#include "simulation/generate.hpp"
#include "simulation/generate_polytomous.hpp"
#include "support/csv_text.hpp"
#include "support/run_torvex.hpp"
#include "support/scratch.hpp"

namespace torvex::e2e {
namespace {

using testing::run_torvex_with;
using testing::ScratchDir;
using testing::write_bytes;

// Eight graded items of four categories; in the focal group item 3's
// thresholds 0.6 higher.  Mixed: items 1 to 4 3PL instead, 7 and 8 GPCM.
calibration::Responses simulated(int group, bool mixed) {
    std::vector<simulation::MixedTrueItem> items;
    for (int i = 0; i < 8; ++i) {
        simulation::MixedTrueItem t;
        // The slopes run from 0.9 at i = 0 to 1.6 at i = 7; the mixed branches below leave them as
        // they are.
        t.item.a = 0.9 + 0.1 * i;
        t.item.steps = 3;
        // The index is zero-based: i == 2 is the item labelled I3 in the CSV, the one the tests
        // expect to be flagged.
        const double shift = (group == 1 && i == 2) ? 0.6 : 0.0;
        // For I3 this gives -0.8, 0.2 and 1.2 in the reference group and -0.2, 0.8 and 1.8 in the
        // focal one.
        for (int k = 0; k < 3; ++k) t.item.b[static_cast<std::size_t>(k)] = -1.0 + 0.1 * i + k + shift;
        // Overwrites the steps and b[0] set above, so the shift has to be added again: I3's
        // difficulty is 0.0 in the reference group and 0.6 in the focal one. With one step the
        // scores are 0 and 1.
        if (mixed && i < 4) {
            t.model = ItemModel::ThreePL;
            t.item.steps = 1;
            t.item.b[0] = -0.8 + 0.4 * i + shift;
            t.c = 0.2;
        }
        // Items that neither mixed branch touches keep MixedTrueItem's default model, which these
        // tests rely on being the graded one.
        if (mixed && i >= 6) t.model = ItemModel::GeneralizedPartialCredit;
        items.push_back(t);
    }
    // Both draws take a fixed first argument and the group's number, so that a second call with
    // the same arguments gives the same responses; the mixed-format test depends on this.
    const std::vector<double> theta =
        simulation::draw_abilities(7, mixed ? 3000 : 1500, {0.0, 1.0}, static_cast<std::uint16_t>(group), 0);
    return simulation::simulate_mixed_responses(7, items, theta, {1.0, 0.0}, static_cast<std::uint16_t>(group), 0);
}

// One line per respondent under the labels I1 to I8, which models.csv and the expected messages
// use too.
std::string responses_csv(int group, bool mixed = false) {
    const calibration::Responses r = simulated(group, mixed);
    std::string text = "I1,I2,I3,I4,I5,I6,I7,I8\n";
    for (std::size_t row = 0; row < r.rows(); ++row) {
        for (std::int32_t j = 0; j < r.items; ++j) {
            if (j > 0) text += ',';
            // Each score becomes one digit, which holds for scores 0 to 9; here they reach 3. The
            // bad-score test counts on this width when it overwrites a single character.
            text += static_cast<char>('0' + r.cell(row, j));
        }
        text += "\n";
    }
    return text;
}

// The refusal test edits this text by searching for the categories line, the [linking] heading and
// the quoted method name, so these must stay as spelled and in this order.
const std::string JOB = "[model]\nfamily = \"GRM\"\nmetric = \"logistic\"\n"
                        "[reference]\nresponses = \"r.csv\"\n[focal]\nresponses = \"f.csv\"\n"
                        "[calibration]\ncategories = 4\n[linking]\nmethod = \"stocking-lord\"\n"
                        "[outputs]\ncsv = \"items.csv\"\ncalibration = \"cal\"\n";

// The first job calibrates from responses and writes parameter tables; the second starts from
// those tables, so equal figures show that they carry enough for linking and testing.
TEST(PolytomousResponses, CalibratedTablesReadBackToTheSameFigures) {
    ScratchDir dir;
    write_bytes(dir.path() / "r.csv", responses_csv(0));
    write_bytes(dir.path() / "f.csv", responses_csv(1));
    write_bytes(dir.path() / "job.toml", JOB);
    const testing::RunResult calibrated = run_torvex_with(dir.path(), {"run", "job.toml", "--html", "page.html"});
    // Stops on failure, since the lines below index into files the run has to have written.
    ASSERT_EQ(calibrated.status, 0) << calibrated.err;
    // The page names the item fit of items scored 0..m for what it is.
    EXPECT_NE(testing::read_bytes(dir.path() / "page.html").find("Kang and Chen"), std::string::npos);
    const std::string header = testing::lines_of(testing::read_bytes(dir.path() / "cal_reference_parameters.csv"))[0];
    // rfind from position 0 can match only at the start, so this pins the first columns and leaves
    // those after cov_ab1 open. Four categories give three thresholds, b1 to b3.
    EXPECT_EQ(header.rfind("label,model,a,b1,b2,b3,var_a,var_b1,var_b2,var_b3,cov_ab1", 0), 0u) << header;
    const std::string names = testing::lines_of(testing::read_bytes(dir.path() / "cal_focal_covariance.csv"))[0];
    EXPECT_EQ(names.rfind("\"\",a.I1,b1.I1,b2.I1,b3.I1,a.I2", 0), 0u) << names;

    // Matrices are on but no covariance file is named: the covariances come from the var_ and cov_
    // columns of the parameter tables. Family, metric and linking method must repeat JOB's for the
    // figures to be comparable.
    write_bytes(dir.path() / "again.toml",
                "[model]\nfamily = \"GRM\"\nmetric = \"logistic\"\nmatrices = true\n"
                "[reference]\nfile = \"cal_reference_parameters.csv\"\nformat = \"csv\"\n"
                "[focal]\nfile = \"cal_focal_parameters.csv\"\nformat = \"csv\"\n"
                "[linking]\nmethod = \"stocking-lord\"\n[outputs]\ncsv = \"again.csv\"\n");
    const testing::RunResult again = run_torvex_with(dir.path(), {"run", "again.toml"});
    ASSERT_EQ(again.status, 0) << again.err;
    const auto first = testing::csv_columns(testing::read_bytes(dir.path() / "items.csv"));
    const auto second = testing::csv_columns(testing::read_bytes(dir.path() / "again.csv"));
    // Keeps the comparison below from passing on an empty table.
    ASSERT_EQ(second.at("label").size(), 8u);
    // Cells are compared as text, without tolerance. The loop follows the second run's columns, so
    // a column found only in the first is not compared.
    for (const auto& [column, cells] : second) EXPECT_EQ(first.at(column), cells) << column;
    // The item with DIF, and it alone, flagged by the linking-aware chi-square.
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(first.at("flag_chi_linked")[i], i == 2 ? "1" : "0") << i;
    EXPECT_EQ(first.at("reference_calibration_status")[0], "estimated");
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(first.at("reference_status_sx2")[i], "computed") << i;
}

// r.csv keeps its bad score through all three runs while job.toml is rewritten, so the second and
// third messages must appear in spite of it.
TEST(PolytomousResponses, BadScoresAndDeclarationsAreRefusedWithTheirPlace) {
    ScratchDir dir;
    std::string bad = responses_csv(0);
    bad[bad.find('\n') + 1] = '4';  // line 2, column 1: above m = 3
    write_bytes(dir.path() / "r.csv", bad);
    write_bytes(dir.path() / "f.csv", responses_csv(1));
    write_bytes(dir.path() / "job.toml", JOB);
    const testing::RunResult run = run_torvex_with(dir.path(), {"run", "job.toml"});
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("r.csv:2:1: item \"I1\": the score 4 is above the item's highest, 3"), std::string::npos)
        << run.err;
    // model.family without the categories, and the categories without it.
    const std::string no_count = JOB.substr(0, JOB.find("categories = 4\n")) + JOB.substr(JOB.find("[linking]"));
    // The cut runs from the categories line to [linking], so the [calibration] heading stays, with
    // no key under it.
    write_bytes(dir.path() / "job.toml", no_count);
    const testing::RunResult missing = run_torvex_with(dir.path(), {"run", "job.toml"});
    EXPECT_NE(missing.status, 0);
    EXPECT_NE(missing.err.find("give their number of categories, m + 1, as calibration.categories"),
              std::string::npos)
        << missing.err;
    // The concurrent model is the right/wrong items'.
    std::string concurrent = JOB;
    // 15 is the length of the quoted name, 13 characters and two quotes. If JOB named another
    // method, find would return npos and replace would throw std::out_of_range.
    concurrent.replace(concurrent.find("\"stocking-lord\""), 15, "\"concurrent\"");
    write_bytes(dir.path() / "job.toml", concurrent);
    const testing::RunResult one_model = run_torvex_with(dir.path(), {"run", "job.toml"});
    EXPECT_NE(one_model.status, 0);
    EXPECT_NE(one_model.err.find("\"concurrent\" calibrates right/wrong items only"), std::string::npos)
        << one_model.err;
}

// A mixed-format test: 3PL items beside graded and partial credit ones
// named by calibration.models, calibrated, written and read back; the
// table's own faults with their place.
TEST(PolytomousResponses, MixedFormatTestsByTheirTableOfModels) {
    ScratchDir dir;
    write_bytes(dir.path() / "r.csv", responses_csv(0, true));
    write_bytes(dir.path() / "f.csv", responses_csv(1, true));
    // I1 to I4 are not listed and fall to the 3PL model that parameters = 3 declares.
    write_bytes(dir.path() / "models.csv", "item,model,categories\nI5,GRM,4\nI6,GRM,4\nI7,GPCM,4\nI8,GPCM,4\n");
    const std::string job = "[model]\nparameters = 3\nmetric = \"logistic\"\n"
                            "[reference]\nresponses = \"r.csv\"\n[focal]\nresponses = \"f.csv\"\n"
                            "[calibration]\nmodels = \"models.csv\"\n[linking]\nmethod = \"haebara\"\n"
                            "[outputs]\ncsv = \"items.csv\"\ncalibration = \"cal\"\n";
    write_bytes(dir.path() / "job.toml", job);
    const testing::RunResult calibrated = run_torvex_with(dir.path(), {"run", "job.toml", "--html", "page.html"});
    ASSERT_EQ(calibrated.status, 0) << calibrated.err;
    // The page names the item fit of items scored 0..m for what it is.
    EXPECT_NE(testing::read_bytes(dir.path() / "page.html").find("Kang and Chen"), std::string::npos);
    const std::string header = testing::lines_of(testing::read_bytes(dir.path() / "cal_focal_parameters.csv"))[0];
    // The columns of both kinds of item stand side by side: b and c for the 3PL items, b1 to b3
    // for the others.
    EXPECT_EQ(header.rfind("label,model,a,b,c,b1,b2,b3,var_a,cov_ab,var_b,var_c,cov_ac,cov_bc,var_b1", 0), 0u) << header;
    // No table of models is named here, so each item's model has to come from the model column of
    // the tables read.
    write_bytes(dir.path() / "again.toml",
                "[model]\nparameters = 3\nmetric = \"logistic\"\nmatrices = true\n"
                "[reference]\nfile = \"cal_reference_parameters.csv\"\nformat = \"csv\"\n"
                "[focal]\nfile = \"cal_focal_parameters.csv\"\nformat = \"csv\"\n"
                "[linking]\nmethod = \"haebara\"\n[outputs]\ncsv = \"again.csv\"\n");
    const testing::RunResult again = run_torvex_with(dir.path(), {"run", "again.toml"});
    ASSERT_EQ(again.status, 0) << again.err;
    const auto first = testing::csv_columns(testing::read_bytes(dir.path() / "items.csv"));
    const auto second = testing::csv_columns(testing::read_bytes(dir.path() / "again.csv"));
    for (const auto& [column, cells] : second) EXPECT_EQ(first.at(column), cells) << column;
    EXPECT_EQ(first.at("model")[0], "3PL");
    EXPECT_EQ(first.at("model")[4], "GRM");
    EXPECT_EQ(first.at("model")[7], "GPCM");
    // I3 is a 3PL item in this test; the flags of the other items are not asserted.
    EXPECT_EQ(first.at("flag_chi_linked")[2], "1");
    // S-X^2 of every item over the summed scores 0..20: the CSV's figures
    // are the kernel's on the same calibration, rounded once to single
    // precision.
    std::vector<calibration::ItemSpec> specs;
    // Repeats models.csv in the order of the response columns, with two categories for the
    // unlisted 3PL items; a change to one needs the same change in the other.
    for (int i = 0; i < 8; ++i)
        specs.push_back({i < 4 ? ItemModel::ThreePL : i < 6 ? ItemModel::Graded : ItemModel::GeneralizedPartialCredit,
                         i < 4 ? 2 : 4});
    // These must match the job: a free c for parameters = 3 and D = 1.0 for the logistic metric.
    // Fields not set here keep their defaults, which have to agree with the program's.
    calibration::CalibrationSettings settings;
    settings.model = ModelKind::ThreeParameterFreeC;
    settings.D = 1.0;
    // Regenerates the scores written to f.csv, so the kernel works on the data the program read.
    const calibration::Responses focal = simulated(1, true);
    const calibration::MixedCalibration fitted = calibration::calibrate_mixed(focal, specs, settings);
    const calibration::ItemFitResult fit = calibration::mixed_item_fit(
        focal, fitted.items, settings, calibration::normal_quadrature(settings.points));
    for (std::size_t i = 0; i < 8; ++i) {
        const calibration::ItemFit& f = fit.items[i];
        ASSERT_EQ(f.status, calibration::FitStatus::Computed) << i;
        EXPECT_EQ(first.at("focal_status_sx2")[i], "computed") << i;
        // The reference group is not recalibrated here, so only its status is checked.
        EXPECT_EQ(first.at("reference_status_sx2")[i], "computed") << i;
        // The bound is relative: rounding to single precision moves a value by about 6e-8 of
        // itself, well within 1e-6. A statistic of 20 may differ by 2e-5.
        EXPECT_NEAR(std::stod(first.at("focal_sx2")[i]), f.statistic, 1e-6 * f.statistic) << i;
        EXPECT_EQ(first.at("focal_sx2_df")[i], std::to_string(f.df)) << i;
        // Scaling by p keeps the check strict for small values: at p = 0.001 the allowed
        // difference is 1e-9.
        EXPECT_NEAR(std::stod(first.at("focal_p_sx2")[i]), f.p, 1e-6 * f.p) << i;
    }

    // The first entry is good and the next four have one fault each; I5 is at fault only where it
    // comes again.
    write_bytes(dir.path() / "models.csv", "item,model,categories\nI5,GRM,4\nQ9,GRM,4\nI6,GRX,4\nI7,GPCM,30\nI5,GRM,4\n");
    const testing::RunResult bad = run_torvex_with(dir.path(), {"run", "job.toml"});
    EXPECT_NE(bad.status, 0);
    for (const char* fault : {"models.csv:3:1: the item \"Q9\" is not in the response file r.csv",
                              "models.csv:4:2: item \"I6\": \"GRX\" is not a model of the run",
                              "models.csv:5:3: item \"I7\": \"30\" is not a number of categories 2 to 20",
                              "models.csv:6:1: the item \"I5\" is listed twice"})
        EXPECT_NE(bad.err.find(fault), std::string::npos) << fault << "\n" << bad.err;
}

}  // namespace
}  // namespace torvex::e2e
