// Batch runs that link, end to end: the constants of Kolen and Brennan's
// forms from each method (this program's own figures, pinned) and the
// published ones of the est2pl forms by mean-mean and
// by Haebara over Gauss-Hermite points, a linked run that prints what a run
// given its stored constants prints, purification finding the items made
// to show DIF, and adjusted p-values in the CSV and JSON outputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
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
using testing::copy_inputs;
using testing::csv_columns;
using testing::lines_of;
using testing::run_torvex_with;
using testing::RunResult;
using testing::ScratchDir;

const fs::path EXAMPLES = fs::path(TORVEX_SOURCE_DIR) / "examples";

// A CSV text (without quoted commas) without the columns only a linked run
// fills: the linking-aware tests (a "_linked" name) and anchor, purified.
std::string without_linking_cells(const std::string& csv) {
    const auto cells = [](const std::string& line) {
        std::vector<std::string> out{""};
        for (char c : line) {
            if (c == ',') out.emplace_back();
            else out.back() += c;
        }
        return out;
    };
    const std::vector<std::string> lines = lines_of(csv);
    const std::vector<std::string> names = cells(lines.at(0));
    std::string kept;
    for (const std::string& line : lines) {
        const std::vector<std::string> row = cells(line);
        std::string text;
        bool first = true;
        for (std::size_t k = 0; k < row.size(); ++k) {
            const std::string& name = names.at(k);
            if (name.find("_linked") != std::string::npos || name == "anchor" ||
                name == "purified")
                continue;
            text += (first ? "" : ",") + row[k];
            first = false;
        }
        kept += text + "\n";
    }
    return kept;
}

// The items of Kolen and Brennan (2004), Table 6.5, with D = 1.7 and the
// default criterion: this program's own constants, which
// tests/linking/test_methods.cpp pins and checks (the book's table gives the
// item parameters, not these figures).
TEST(KolenBrennan, EachMethodGivesThePinnedConstants) {
    const struct {
        const char* method;
        double A, K;
    } pinned[] = {{"mean-mean", 1.217266, -0.557155},
                  {"mean-sigma", 1.168892, -0.515543},
                  {"haebara", 1.092919, -0.457488},
                  {"stocking-lord", 1.101547, -0.476496}};
    for (const auto& p : pinned) {
        SCOPED_TRACE(p.method);
        ScratchDir work;
        copy_inputs(EXAMPLES / "kolen_brennan", work.path());
        const RunResult run = run_torvex_with(
            work.path(), {"run", "job.toml", "--set", std::string("linking.method=") + p.method});
        ASSERT_EQ(run.status, 0) << run.err;
        const nlohmann::json json = nlohmann::json::parse(work.read("run.json"));
        const nlohmann::json& linking = json.at("linking");
        EXPECT_EQ(linking.at("method"), p.method);
        EXPECT_EQ(linking.at("anchors").size(), 12u);
        ASSERT_EQ(linking.at("rounds").size(), 1u);
        const nlohmann::json& round = linking.at("rounds")[0];
        const double A = round.at("A"), K = round.at("K");
        EXPECT_NEAR(A, p.A, 1e-6);
        EXPECT_NEAR(K, p.K, 1e-6);
        // The run's constants are the linked ones rounded once to single precision.
        EXPECT_EQ(static_cast<float>(json.at("A").get<double>()), static_cast<float>(A));
        EXPECT_EQ(static_cast<float>(json.at("K").get<double>()), static_cast<float>(K));
        const bool curves = std::string(p.method) == "haebara" ||
                            std::string(p.method) == "stocking-lord";
        EXPECT_EQ(linking.at("criterion").is_null(), !curves);
        EXPECT_EQ(round.at("iterations").get<int>() > 0, curves);
        const auto csv = csv_columns(work.read("items.csv"));
        EXPECT_EQ(csv.at("anchor"), std::vector<std::string>(12, "1"));
        EXPECT_EQ(csv.at("purified"), std::vector<std::string>(12, "0"));
    }
}

TEST(KolenBrennan, CheckTellsTheLinkingWithoutComputing) {
    ScratchDir work;
    copy_inputs(EXAMPLES / "kolen_brennan", work.path());
    const RunResult run = run_torvex_with(
        work.path(), {"check", "job.toml", "--set", "linking.anchors=[\"item3\", 4, \"item36\"]"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* line : {"equating: A and K linked by haebara from 3 anchors: item3 item12 "
                             "item36\n",
                             "criterion: 40 points from -4 to 4, equal weights\n",
                             "adjustment of p-values: none\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\nin\n" << run.out;
    EXPECT_FALSE(fs::exists(work.path() / "run.json"));
}

// The JSON's value as the text a job takes back: the shortest text of the
// stored single-precision number.
std::string constant_text(const nlohmann::json& json, const char* key) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(json.at(key).get<double>()));
    return text;
}

// A linked run and a run given the same stored A and K print the same
// figures: every CSV cell but the linking columns, and the report byte for
// byte; with a Holm adjustment, too, since the report keeps raw p-values.
TEST(LinkedRun, PrintsWhatTheStoredConstantsGiven) {
    ScratchDir linked, given;
    copy_inputs(EXAMPLES / "twopl_varcov_100", linked.path());
    copy_inputs(EXAMPLES / "twopl_varcov_100", given.path());
    const std::vector<std::string> outputs{"--csv", "items.csv", "--json", "run.json"};
    std::vector<std::string> link_args{"run", "job.toml", "--set", "linking.method=stocking-lord",
                                       "--set", "linking.adjust=holm"};
    // The example's [equating] is taken out: a linking method refuses it.
    std::string job = linked.read("job.toml");
    const std::size_t at = job.find("[equating]");
    ASSERT_NE(at, std::string::npos);
    job.erase(at, job.find("[interval]") - at);
    linked.put("job.toml", job);
    link_args.insert(link_args.end(), outputs.begin(), outputs.end());
    const RunResult run = run_torvex_with(linked.path(), link_args);
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json json = nlohmann::json::parse(linked.read("run.json"));

    std::vector<std::string> given_args{"run", "job.toml", "--set",
                                        "equating.a=" + constant_text(json, "A"), "--set",
                                        "equating.k=" + constant_text(json, "K"), "--set",
                                        "linking.adjust=holm"};
    given_args.insert(given_args.end(), outputs.begin(), outputs.end());
    const RunResult again = run_torvex_with(given.path(), given_args);
    ASSERT_EQ(again.status, 0) << again.err;

    EXPECT_TRUE(linked.read("report.out") == given.read("report.out"));
    const std::string linked_csv = linked.read("items.csv");
    EXPECT_EQ(lines_of(linked_csv).at(0).substr(lines_of(linked_csv).at(0).rfind(",anchor")),
              ",anchor,purified");
    EXPECT_TRUE(without_linking_cells(linked_csv) == without_linking_cells(given.read("items.csv")));
    const nlohmann::json given_json = nlohmann::json::parse(given.read("run.json"));
    EXPECT_TRUE(given_json.at("linking").is_null());
    EXPECT_EQ(given_json.at("A"), json.at("A"));
    EXPECT_EQ(given_json.at("K"), json.at("K"));
}

// Holm's step-down adjustment of the p-values in a column, over the cells
// that hold a number (the items whose test was computed).
std::vector<double> holm(const std::vector<std::string>& p) {
    std::vector<std::pair<double, std::size_t>> order;
    for (std::size_t i = 0; i < p.size(); ++i)
        if (!p[i].empty() && p[i] != "NaN") order.emplace_back(std::stof(p[i]), i);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<double> adjusted(p.size(), std::nan(""));
    double running = 0.0;
    const double m = static_cast<double>(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        running = std::max(running, std::min(1.0, (m - static_cast<double>(k)) * order[k].first));
        adjusted[order[k].second] = running;
    }
    return adjusted;
}

// The example of 100 items with Holm's adjustment: every family's adjusted
// p-values and flags in the CSV and the JSON, the report unchanged.
TEST(Adjustment, HolmReachesTheCsvAndJsonButNotTheReport) {
    ScratchDir work;
    copy_inputs(EXAMPLES / "twopl_varcov_100", work.path());
    const RunResult run =
        run_torvex_with(work.path(), {"run", "job.toml", "--set", "linking.adjust=holm", "--csv",
                                      "items.csv", "--json", "run.json"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(work.read("report.out") ==
                testing::read_bytes(EXAMPLES / "twopl_varcov_100" / "expected_report.out"));
    const auto csv = csv_columns(work.read("items.csv"));
    const nlohmann::json json = nlohmann::json::parse(work.read("run.json"));
    EXPECT_EQ(json.at("adjustment"), "holm");
    int raw_flags = 0, adjusted_flags = 0;
    for (const std::string family : {"chi", "esa", "h"}) {
        SCOPED_TRACE(family);
        const std::vector<double> expected = holm(csv.at("p_" + family));
        const std::vector<std::string>& adjusted = csv.at("p_" + family + "_adjusted");
        const std::vector<std::string>& flags = csv.at("flag_" + family);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const nlohmann::json& stat = json.at("items")[i].at(family);
            if (std::isnan(expected[i])) {
                EXPECT_EQ(adjusted[i], "") << "item " << i + 1;
                EXPECT_TRUE(stat.at("p_adjusted").is_null()) << "item " << i + 1;
                continue;
            }
            EXPECT_EQ(std::stof(adjusted[i]), static_cast<float>(expected[i])) << "item " << i + 1;
            EXPECT_EQ(stat.at("p_adjusted").get<double>(), std::stod(adjusted[i]));
            EXPECT_EQ(flags[i], expected[i] < 0.05 ? "1" : "0") << "item " << i + 1;
            EXPECT_EQ(stat.at("flagged").get<bool>(), flags[i] == "1");
            raw_flags += std::stof(csv.at("p_" + family)[i]) < 0.05f;
            adjusted_flags += flags[i] == "1";
        }
    }
    // The adjustment matters on this example: it takes flags away.
    EXPECT_LT(adjusted_flags, raw_flags);
}

// A focal form made from the 100-item example's reference parameters on a
// known scale (A = 1.25, K = -0.3), with DIF put into items 12, 47 and 83.
constexpr double A0 = 1.25, K0 = -0.3;
const std::vector<int> DIF_ITEMS{12, 47, 83};

void write_dif_forms(const fs::path& folder) {
    std::ifstream in(EXAMPLES / "twopl_varcov_100" / "grade4.par");
    std::string header;
    std::getline(in, header);
    std::ofstream y(folder / "reference.csv"), x(folder / "focal.csv");
    y << "label,a,b,var_a,cov_ab,var_b\n";
    x << "label,a,b,var_a,cov_ab,var_b\n";
    y.precision(9);
    x.precision(9);
    double a, b, va, cab, vb;
    for (int item = 1; in >> a >> b >> va >> cab >> vb; ++item) {
        const double ea = 0.01 * std::sin(7.0 * item), eb = 0.02 * std::cos(5.0 * item);
        double b2 = (b - K0) / A0 + eb;
        if (std::find(DIF_ITEMS.begin(), DIF_ITEMS.end(), item) != DIF_ITEMS.end())
            b2 += 1.2 / A0;  // 1.2 on the reference scale
        y << 'Q' << item << ',' << a << ',' << b << ',' << va << ',' << cab << ',' << vb << '\n';
        x << 'Q' << item << ',' << a * A0 * (1.0 + ea) << ',' << b2 << ',' << va * A0 * A0 << ','
          << cab << ',' << vb / (A0 * A0) << '\n';
    }
}

// The job of the forms write_dif_forms writes, with the linking given.
std::string dif_job(const std::string& linking) {
    return "[model]\nparameters = 2\nd = 1.7\nmatrices = true\n"
           "[reference]\nfile = \"reference.csv\"\nformat = \"csv\"\n"
           "[focal]\nfile = \"focal.csv\"\nformat = \"csv\"\n" +
           linking + "[outputs]\ncsv = \"items.csv\"\njson = \"run.json\"\n";
}

TEST(Purification, FlagsTheItemsWithDifAndRecoversTheScale) {
    ScratchDir work;
    write_dif_forms(work.path());
    work.put("job.toml", dif_job("[linking]\nmethod = \"stocking-lord\"\nadjust = \"holm\"\n"
                                 "[linking.purify]\nenabled = true\n"));
    RunResult run = run_torvex_with(work.path(), {"run", "job.toml"});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json json = nlohmann::json::parse(work.read("run.json"));
    const nlohmann::json& linking = json.at("linking");
    EXPECT_TRUE(linking.at("settled").get<bool>());
    EXPECT_EQ(linking.at("purify").at("statistic"), "chi-square");
    const nlohmann::json& last = linking.at("rounds").back();
    EXPECT_EQ(last.at("flagged").get<std::vector<int>>(), DIF_ITEMS);
    EXPECT_EQ(last.at("anchors").size(), 97u);
    EXPECT_NEAR(last.at("A").get<double>(), A0, 0.002);
    EXPECT_NEAR(last.at("K").get<double>(), K0, 0.002);
    const auto csv = csv_columns(work.read("items.csv"));
    for (std::size_t i = 0; i < 100; ++i) {
        const bool dif =
            std::find(DIF_ITEMS.begin(), DIF_ITEMS.end(), static_cast<int>(i) + 1) != DIF_ITEMS.end();
        EXPECT_EQ(csv.at("purified")[i], dif ? "1" : "0") << "item " << i + 1;
        EXPECT_EQ(csv.at("flag_chi")[i] == "1", dif) << "item " << i + 1;
    }

    // One linking over all items is pulled off by the three.
    run = run_torvex_with(work.path(), {"run", "job.toml", "--set", "linking.purify.enabled=false"});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json single = nlohmann::json::parse(work.read("run.json"));
    EXPECT_GT(std::fabs(single.at("linking").at("rounds")[0].at("K").get<double>() - K0), 0.03);
    EXPECT_TRUE(single.at("linking").at("purify").is_null());
}

// Purification flags at its own level and adjustment: here unadjusted
// p-values below 5e-9 take the three items out of the anchors, while the
// outputs' Benjamini-Hochberg p-values (above 1e-8 for the three) flag
// none at the same level.  The JSON records both.
TEST(Purification, HasItsOwnLevelApartFromTheOutputs) {
    ScratchDir work;
    write_dif_forms(work.path());
    work.put("job.toml",
             dif_job("[linking]\nmethod = \"stocking-lord\"\nadjust = \"bh\"\nalpha = 5e-9\n"
                     "[linking.purify]\nenabled = true\nalpha = 5e-9\n"));
    const RunResult run = run_torvex_with(work.path(), {"run", "job.toml"});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json json = nlohmann::json::parse(work.read("run.json"));
    const nlohmann::json& linking = json.at("linking");
    EXPECT_EQ(linking.at("rounds").back().at("flagged").get<std::vector<int>>(), DIF_ITEMS);
    EXPECT_EQ(linking.at("alpha"), 5e-9);
    EXPECT_EQ(linking.at("adjust"), "bh");
    EXPECT_EQ(linking.at("purify").at("alpha"), 5e-9);
    EXPECT_EQ(linking.at("purify").at("adjust"), "none");
    EXPECT_EQ(json.at("alpha"), 5e-9);
    EXPECT_EQ(json.at("adjustment"), "bh");
    const auto columns = csv_columns(work.read("items.csv"));
    const std::vector<std::string>& flags = columns.at("flag_chi");
    EXPECT_EQ(std::count(flags.begin(), flags.end(), "1"), 0);
    EXPECT_NE(run.out.find("flagged (adjusted p below 5e-09, adjustment bh): Lord's chi-square 0 "),
              std::string::npos)
        << run.out;
}

// The est2pl forms (Battauz 2015): form 1 onto the scale of form 5 over the
// ten common items.  Mean-mean and Haebara with 30 Gauss-Hermite points for
// a standard normal ability give the published constants to their five
// decimals; every job of the example writes its CSV and JSON.
TEST(Est2pl, EachJobRunsAndThePublishedConstantsComeOut) {
    const struct {
        const char* job;
        const char* method;
        bool published;
        double A, K;
    } jobs[] = {{"job_mean_mean", "mean-mean", true, 0.96497, -0.47418},
                {"job_haebara", "haebara", true, 0.97152, -0.47511},
                {"job_mean_sigma", "mean-sigma", false, 0, 0},
                {"job_stocking_lord", "stocking-lord", false, 0, 0}};
    const auto five_places = [](double x) { return std::round(x * 1e5) / 1e5; };
    for (const auto& j : jobs) {
        SCOPED_TRACE(j.job);
        ScratchDir work;
        copy_inputs(EXAMPLES / "est2pl", work.path());
        const std::string stem = std::string(j.job).substr(4);
        const RunResult run = run_torvex_with(work.path(), {"run", std::string(j.job) + ".toml"});
        ASSERT_EQ(run.status, 0) << run.err;
        const nlohmann::json json = nlohmann::json::parse(work.read("run_" + stem + ".json"));
        const nlohmann::json& linking = json.at("linking");
        EXPECT_EQ(linking.at("method"), j.method);
        EXPECT_EQ(linking.at("anchors").size(), 10u);
        EXPECT_EQ(csv_columns(work.read("items_" + stem + ".csv")).at("label").front(), "I31");
        const nlohmann::json& round = linking.at("rounds").at(0);
        if (j.published) {
            EXPECT_EQ(five_places(round.at("A")), j.A);
            EXPECT_EQ(five_places(round.at("K")), j.K);
        }
        if (!linking.at("criterion").is_null()) {
            const nlohmann::json& criterion = linking.at("criterion");
            EXPECT_EQ(criterion.at("quadrature"), "gauss-hermite");
            EXPECT_EQ(criterion.at("points"), 30);
            EXPECT_TRUE(criterion.at("range").is_null());
            EXPECT_TRUE(criterion.at("weights").is_null());
        }
    }
}

// With the forms' full covariance matrices the outputs give the standard
// errors of the constants by the delta method: the published ones of
// mean-mean and of Haebara over 30 Gauss-Hermite points.
TEST(Est2pl, StandardErrorsOfTheConstantsFromTheCovarianceFiles) {
    const struct {
        const char* job;
        double se_A, se_K;
    } jobs[] = {{"job_mean_mean", 0.021313, 0.024224}, {"job_haebara", 0.021344, 0.023886}};
    for (const auto& j : jobs) {
        SCOPED_TRACE(j.job);
        ScratchDir work;
        copy_inputs(EXAMPLES / "est2pl", work.path());
        const RunResult run = run_torvex_with(
            work.path(), {"run", std::string(j.job) + ".toml", "--set", "model.matrices=true",
                          "--set", "reference.covariance=form5_a_b_vcov.csv", "--set",
                          "focal.covariance=form1_a_b_vcov.csv"});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string stem = std::string(j.job).substr(4);
        const nlohmann::json json = nlohmann::json::parse(work.read("run_" + stem + ".json"));
        const nlohmann::json& se = json.at("linking").at("standard_errors");
        EXPECT_NEAR(se.at("A").get<double>(), j.se_A, 5e-7);
        EXPECT_NEAR(se.at("K").get<double>(), j.se_K, 5e-7);
        EXPECT_EQ(se.at("from"), "covariance files");
        EXPECT_NE(run.out.find("standard errors: A 0.0213"), std::string::npos) << run.out;
    }
    // The example's own job with the covariance files: Haebara's figures,
    // and I34's chi-square without and with the linking term as docs/linking.md
    // gives them.
    {
        ScratchDir work;
        copy_inputs(EXAMPLES / "est2pl", work.path());
        const RunResult run = run_torvex_with(work.path(), {"run", "job_linked.toml"});
        ASSERT_EQ(run.status, 0) << run.err;
        const nlohmann::json json = nlohmann::json::parse(work.read("run_linked.json"));
        const nlohmann::json& se = json.at("linking").at("standard_errors");
        EXPECT_NEAR(se.at("A").get<double>(), 0.021344, 5e-7);
        EXPECT_NEAR(se.at("K").get<double>(), 0.023886, 5e-7);
        const nlohmann::json& i34 = json.at("items").at(3);
        EXPECT_EQ(i34.at("label"), "I34");
        EXPECT_NEAR(i34.at("chi").at("value").get<double>(), 3.0514, 5e-5);
        EXPECT_NEAR(i34.at("chi_linked").at("value").get<double>(), 4.6908, 5e-5);
    }
    // Without matrices there are none.
    ScratchDir work;
    copy_inputs(EXAMPLES / "est2pl", work.path());
    ASSERT_EQ(run_torvex_with(work.path(), {"run", "job_mean_mean.toml"}).status, 0);
    const nlohmann::json json = nlohmann::json::parse(work.read("run_mean_mean.json"));
    EXPECT_TRUE(json.at("linking").at("standard_errors").is_null());
}

// docs/linking.md's table of the est2pl example: each common item's Lord's
// chi-square without and with the linking error, by mean-mean, mean-sigma
// and Haebara (30 Gauss-Hermite points) with the forms' covariance files,
// to its four decimals.
TEST(Est2pl, ChiSquaresOfTheReadmeTable) {
    const char* jobs[] = {"job_mean_mean", "job_mean_sigma", "job_haebara"};
    // Per item: chi and chi_linked under each job in that order.
    const std::map<std::string, std::array<double, 6>> table{
        {"I31", {0.6620, 0.8034, 0.0264, 0.0377, 0.4702, 0.5557}},
        {"I32", {2.2403, 2.8628, 4.7817, 5.0735, 2.6520, 3.4362}},
        {"I33", {2.0651, 2.7104, 1.0522, 1.4472, 1.9294, 2.5895}},
        {"I34", {3.1018, 4.4394, 2.3624, 4.0892, 3.0514, 4.6908}},
        {"I35", {1.8237, 2.5971, 3.1431, 3.5326, 1.8400, 2.6260}},
        {"I36", {1.3872, 1.6027, 3.1229, 2.7586, 1.5641, 1.8111}},
        {"I37", {2.2194, 2.9866, 1.6406, 2.3512, 1.9344, 2.6416}},
        {"I38", {0.1001, 0.1183, 0.3969, 0.6135, 0.0406, 0.0464}},
        {"I39", {0.6354, 0.7608, 2.3709, 1.8649, 0.8491, 1.0027}},
        {"I40", {0.6616, 0.9815, 0.5666, 0.6938, 0.5002, 0.7944}},
    };
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(jobs[k]);
        ScratchDir work;
        copy_inputs(EXAMPLES / "est2pl", work.path());
        const RunResult run = run_torvex_with(
            work.path(), {"run", std::string(jobs[k]) + ".toml", "--set", "model.matrices=true",
                          "--set", "reference.covariance=form5_a_b_vcov.csv", "--set",
                          "focal.covariance=form1_a_b_vcov.csv"});
        ASSERT_EQ(run.status, 0) << run.err;
        const auto csv = csv_columns(work.read("items_" + std::string(jobs[k]).substr(4) + ".csv"));
        const std::vector<std::string>& labels = csv.at("label");
        ASSERT_EQ(labels.size(), table.size());
        for (std::size_t i = 0; i < labels.size(); ++i) {
            SCOPED_TRACE(labels[i]);
            const std::array<double, 6>& row = table.at(labels[i]);
            EXPECT_NEAR(std::stod(csv.at("chi").at(i)), row[2 * k], 5e-5);
            EXPECT_NEAR(std::stod(csv.at("chi_linked").at(i)), row[2 * k + 1], 5e-5);
        }
    }
}

// The tests with the linking error beside today's in every output: the
// CSV's and JSON's *_linked figures (those the core's kernels give for
// est2pl), purification by one of them with each round's standard errors,
// check saying where the errors will come from; and with A and K given the
// linked cells empty with the status no_linking.
TEST(Est2pl, LinkedTestsInEveryOutput) {
    ScratchDir work;
    copy_inputs(EXAMPLES / "est2pl", work.path());
    const std::vector<std::string> files{"--set", "model.matrices=true", "--set",
                                         "reference.covariance=form5_a_b_vcov.csv", "--set",
                                         "focal.covariance=form1_a_b_vcov.csv"};
    std::vector<std::string> check{"check", "job_mean_mean.toml"};
    check.insert(check.end(), files.begin(), files.end());
    const RunResult checked = run_torvex_with(work.path(), check);
    ASSERT_EQ(checked.status, 0) << checked.err;
    EXPECT_NE(checked.out.find("standard errors of A and K: delta method, from the groups' "
                               "covariance files"),
              std::string::npos)
        << checked.out;

    std::vector<std::string> args{"run", "job_mean_mean.toml", "--html", "page.html", "--set",
                                  "linking.purify.enabled=true", "--set",
                                  "linking.purify.statistic=chi-square-linked"};
    args.insert(args.end(), files.begin(), files.end());
    const RunResult run = run_torvex_with(work.path(), args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Lord's chi-square linked 0 of 10"), std::string::npos) << run.out;

    const auto csv = csv_columns(work.read("items_mean_mean.csv"));
    const std::vector<std::string>& labels = csv.at("label");
    const std::size_t i34 = static_cast<std::size_t>(
        std::find(labels.begin(), labels.end(), "I34") - labels.begin());
    ASSERT_LT(i34, labels.size());
    EXPECT_EQ(csv.at("chi").at(i34), "3.1018202");
    EXPECT_EQ(csv.at("chi_linked").at(i34), "4.4393525");
    EXPECT_EQ(csv.at("status_chi_linked").at(i34), "computed");
    EXPECT_EQ(csv.at("status_h_linked").at(i34), "computed");
    EXPECT_FALSE(csv.at("p_esa_linked_adjusted").at(i34).empty());

    const nlohmann::json json = nlohmann::json::parse(work.read("run_mean_mean.json"));
    const nlohmann::json& linking = json.at("linking");
    EXPECT_EQ(linking.at("purify").at("statistic"), "chi-square-linked");
    for (const nlohmann::json& round : linking.at("rounds")) {
        EXPECT_NEAR(round.at("standard_errors").at("A").get<double>(), 0.021313, 5e-7);
    }
    const nlohmann::json& item = json.at("items").at(i34);
    EXPECT_NEAR(item.at("chi_linked").at("value").get<double>(), 4.4393525, 1e-6);
    EXPECT_EQ(item.at("chi_linked").at("flagged"), false);
    EXPECT_EQ(item.at("esa_linked").at("status"), "computed");
    const std::string page = work.read("page.html");
    EXPECT_NE(page.find("linking error carried"), std::string::npos);

    // Given constants: nothing to carry.
    ScratchDir given;
    copy_inputs(EXAMPLES / "twopl_varcov_100", given.path());
    const RunResult plain =
        run_torvex_with(given.path(), {"run", "job.toml", "--csv", "items.csv"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    const auto given_csv = csv_columns(given.read("items.csv"));
    EXPECT_EQ(given_csv.at("status_chi_linked").front(), "no_linking");
    EXPECT_EQ(given_csv.at("chi_linked").front(), "");
    EXPECT_EQ(given_csv.at("status_h_linked").front(), "no_linking");
}

// Gauss-Hermite fixes its own points and weights: check says so, and a
// range or weights beside it are refused at their place, by check and run.
TEST(Est2pl, GaussHermiteTakesNoRangeOrWeights) {
    ScratchDir work;
    copy_inputs(EXAMPLES / "est2pl", work.path());
    const RunResult checked = run_torvex_with(work.path(), {"check", "job_haebara.toml"});
    ASSERT_EQ(checked.status, 0) << checked.err;
    EXPECT_NE(checked.out.find("criterion: 30 Gauss-Hermite points for a standard normal "
                               "ability\n"),
              std::string::npos)
        << checked.out;
    const struct {
        const char* setting;
        const char* message;
    } refused[] = {
        {"linking.criterion.range=[-3,3]",
         "linking.criterion.range=[-3,3]: linking: the Gauss-Hermite rule places its points"},
        {"linking.criterion.weights=normal",
         "linking.criterion.weights=normal: linking: the Gauss-Hermite rule has its own weights"},
    };
    for (const auto& r : refused) {
        for (const char* command : {"check", "run"}) {
            SCOPED_TRACE(std::string(command) + " " + r.setting);
            const RunResult run =
                run_torvex_with(work.path(), {command, "job_haebara.toml", "--set", r.setting});
            EXPECT_EQ(run.status, 2);
            EXPECT_NE(run.err.find(r.message), std::string::npos) << run.err;
            EXPECT_FALSE(fs::exists(work.path() / "run_haebara.json"));
        }
    }
}

}  // namespace
}  // namespace torvex::e2e
