// The DFIT indices in batch runs, end to end: the [dfit] keys reach the
// outputs (checked against a dense trapezoid over the normal density with
// this file's own curves), a file of ability estimates on either scale,
// items with a missing input left out of CDIF and DTF, the ETS classes of a
// one-parameter run, and the faults of the keys and of the file with their
// places.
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

using testing::csv_columns;
using testing::run_torvex_with;
using testing::RunResult;
using testing::ScratchDir;

struct Item2 {
    double a, b;
};

// Three 2PL items; the focal ones on their own scale.
const Item2 REFERENCE[] = {{1.5, 0.0}, {0.75, -1.0}, {1.25, 1.0}};
const Item2 FOCAL[] = {{1.0, 0.5}, {1.25, -0.5}, {1.0, 1.25}};
constexpr double D = 1.7, A = 1.25, K = -0.5;

double curve(double theta, const Item2& p) { return 1.0 / (1.0 + std::exp(-D * p.a * (theta - p.b))); }

double difference(int i, double theta) {
    const Item2 f{FOCAL[i].a / A, A * FOCAL[i].b + K};
    return curve(theta, f) - curve(theta, REFERENCE[i]);
}

// E[g] for theta ~ N(mean, sd^2) by the trapezoid rule with 200,001 points
// over mean +- 10 sd.
template <class G>
double expectation(G g, double mean, double sd) {
    const int n = 200000;
    const double lo = mean - 10 * sd, h = 20 * sd / n;
    double sum = 0.0;
    for (int k = 0; k <= n; ++k) {
        const double t = lo + k * h, z = (t - mean) / sd;
        const double f = std::exp(-0.5 * z * z) / (sd * std::sqrt(2 * M_PI)) * g(t);
        sum += (k == 0 || k == n) ? 0.5 * f : f;
    }
    return sum * h;
}

std::string table(const Item2 (&items)[3], const std::string& missing_b = "") {
    std::string text = "label,a,b\n";
    for (int i = 0; i < 3; ++i) {
        char row[64];
        std::snprintf(row, sizeof row, "Q%d,%g,%g\n", i + 1, items[i].a, items[i].b);
        text += i == 2 && !missing_b.empty() ? "Q3,1.0," + missing_b + "\n" : row;
    }
    return text;
}

std::string job(const std::string& dfit, int parameters = 2) {
    return "title = \"dfit\"\n[model]\nparameters = " + std::to_string(parameters) +
           "\nd = 1.7\n[reference]\nfile = \"g1.csv\"\nformat = \"csv\"\n"
           "[focal]\nfile = \"g2.csv\"\nformat = \"csv\"\n[equating]\na = " +
           (parameters == 1 ? std::string("1.0") : std::string("1.25")) +
           "\nk = -0.5\n[outputs]\ncsv = \"items.csv\"\njson = \"run.json\"\n" + dfit;
}

struct Outputs {
    RunResult result;
    std::map<std::string, std::vector<std::string>> csv;
    nlohmann::json json;
};

Outputs run_in(ScratchDir& work, const std::string& job_text,
           const std::vector<std::string>& extra = {}) {
    work.put("job.toml", job_text);
    std::vector<std::string> args{"run", "job.toml"};
    args.insert(args.end(), extra.begin(), extra.end());
    Outputs r{run_torvex_with(work.path(), args), {}, {}};
    if (r.result.status == 0) {
        r.csv = csv_columns(work.read("items.csv"));
        r.json = nlohmann::json::parse(work.read("run.json"));
    }
    return r;
}

double cell(const Outputs& r, const std::string& column, int item) {
    return std::stod(r.csv.at(column).at(static_cast<std::size_t>(item)));
}

// A normal distribution with its mean and sd on the focal scale, carried by
// A and K: every item's NCDIF, CDIF and signed difference, and DTF.
TEST(BatchDfit, NormalDistributionOfTheJobReachesTheOutputs) {
    ScratchDir work;
    work.put("g1.csv", table(REFERENCE));
    work.put("g2.csv", table(FOCAL));
    const Outputs r = run_in(work, job("[dfit]\nmean = 0.5\nsd = 0.75\npoints = 161\n"));
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    const double mean = A * 0.5 + K, sd = A * 0.75;
    auto total = [](double t) { return difference(0, t) + difference(1, t) + difference(2, t); };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto d = [i](double t) { return difference(i, t); };
        EXPECT_NEAR(cell(r, "ncdif", i), expectation([&](double t) { return d(t) * d(t); }, mean, sd),
                    1e-7);
        EXPECT_NEAR(cell(r, "cdif", i), expectation([&](double t) { return d(t) * total(t); }, mean, sd),
                    1e-7);
        EXPECT_NEAR(cell(r, "signed_difference", i), expectation(d, mean, sd), 1e-7);
        EXPECT_EQ(r.csv.at("status_ets").at(static_cast<std::size_t>(i)), "not_for_model");
    }
    const nlohmann::json& dfit = r.json["dfit"];
    EXPECT_NEAR(dfit["dtf"]["value"].get<double>(),
                expectation([&](double t) { return total(t) * total(t); }, mean, sd), 1e-7);
    EXPECT_EQ(dfit["points"], 161);
    EXPECT_DOUBLE_EQ(dfit["reference_mean"].get<double>(), mean);
    EXPECT_DOUBLE_EQ(dfit["reference_sd"].get<double>(), sd);
    EXPECT_EQ(r.json["items"][0]["ncdif"]["status"], "computed");
    EXPECT_NE(r.result.out.find("dfit: focal abilities normal, mean 0.5 and sd 0.75 on the focal "
                                "scale, 161 Gauss-Hermite points; mean 0.125 and sd 0.9375 on the "
                                "reference scale\nDTF: "),
              std::string::npos)
        << r.result.out;
}

// Estimates from a file: equally weighted, an empty or NA cell passed over,
// on the focal scale carried by A and K or on the reference scale as they
// are; `check` names the file and the count.
TEST(BatchDfit, EstimatesFromAFile) {
    ScratchDir work;
    work.put("g1.csv", table(REFERENCE));
    work.put("g2.csv", table(FOCAL));
    work.put("abilities.csv", "id,Theta\n1,-1.5\n2,0.25\n3,NA\n4,1.0\n5,\n6,2.0\n");
    const std::vector<double> estimates{-1.5, 0.25, 1.0, 2.0};
    for (const char* scale : {"focal", "reference"}) {
        SCOPED_TRACE(scale);
        const Outputs r = run_in(work, job(std::string("[dfit]\nability = \"file\"\nfile = "
                                                   "\"abilities.csv\"\ncolumn = \"theta\"\n"
                                                   "scale = \"") + scale + "\"\n"));
        ASSERT_EQ(r.result.status, 0) << r.result.err;
        const bool focal = std::string(scale) == "focal";
        for (int i = 0; i < 3; ++i) {
            double squared = 0.0, absolute = 0.0;
            for (double e : estimates) {
                const double d = difference(i, focal ? A * e + K : e);
                squared += d * d / 4;
                absolute += std::fabs(d) / 4;
            }
            EXPECT_NEAR(cell(r, "ncdif", i), squared, 1e-7);
            EXPECT_NEAR(cell(r, "unsigned_difference", i), absolute, 1e-7);
        }
        EXPECT_EQ(r.json["dfit"]["estimates"], 4);
        EXPECT_EQ(r.json["dfit"]["missing"], 2);
        EXPECT_EQ(r.json["dfit"]["scale"], scale);
    }
    work.put("job.toml", job("[dfit]\nability = \"file\"\nfile = \"abilities.csv\"\n"));
    const RunResult check = run_torvex_with(work.path(), {"check", "job.toml"});
    ASSERT_EQ(check.status, 0) << check.err;
    EXPECT_NE(check.out.find("abilities.csv (column \"theta\", 4 estimates, 2 missing, on the "
                             "focal scale)\n"),
              std::string::npos)
        << check.out;
}

// An item whose b is missing has missing_input for every DFIT index and
// adds nothing to the others' CDIF or to DTF.
TEST(BatchDfit, ItemWithAMissingInputIsLeftOut) {
    ScratchDir work;
    work.put("g1.csv", table(REFERENCE));
    work.put("g2.csv", table(FOCAL, "NA"));
    const Outputs r = run_in(work, job(""));
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    for (const char* s : {"ncdif", "cdif", "signed_difference", "unsigned_difference"})
        EXPECT_EQ(r.csv.at(std::string("status_") + s).at(2), "missing_input") << s;
    const double mean = K, sd = A;
    auto total = [](double t) { return difference(0, t) + difference(1, t); };
    EXPECT_NEAR(cell(r, "cdif", 0),
                expectation([&](double t) { return difference(0, t) * total(t); }, mean, sd), 1e-7);
    EXPECT_NEAR(r.json["dfit"]["dtf"]["value"].get<double>(),
                expectation([&](double t) { return total(t) * total(t); }, mean, sd), 1e-7);
    EXPECT_EQ(r.json["dfit"]["items"], 2);
}

// Under the one-parameter model each item has its ETS delta and class.
TEST(BatchDfit, OneParameterRunHasTheEtsClasses) {
    ScratchDir work;
    work.put("g1.csv", "label,b\nQ1,0.0\nQ2,0.0\nQ3,1.0\n");
    // Delta = -2.35 * 1.7 * (b_F + K - b_R) with K = -0.5.
    work.put("g2.csv", "label,b\nQ1,0.5\nQ2,0.8\nQ3,1.0\n");
    const Outputs r = run_in(work, job("", 1));
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    const char* expected[] = {"A", "B", "C"};  // |Delta| = 0, 1.1985, 1.9975
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r.csv.at("status_ets").at(static_cast<std::size_t>(i)), "computed");
        EXPECT_EQ(r.csv.at("ets_class").at(static_cast<std::size_t>(i)), expected[i]) << i;
        EXPECT_EQ(r.json["items"][i]["ets"]["class"], expected[i]);
    }
    EXPECT_NEAR(cell(r, "ets_delta", 1), -2.35 * 1.7 * 0.3, 1e-6);
}

// Faults of the keys and of the file, each with its place.
TEST(BatchDfit, FaultsSayWhere) {
    struct Case {
        const char* description;
        std::string dfit;
        std::string abilities;  // abilities.csv
        std::string message;
    };
    const Case cases[] = {
        {"sd not above 0", "[dfit]\nsd = 0\n", "", "job.toml:18:6: dfit.sd: must be a finite number above 0, not 0"},
        {"points out of range", "[dfit]\npoints = 0\n", "",
         "job.toml:18:10: dfit.points: must be a whole number of points from 1 to 1000, not 0"},
        {"unknown source", "[dfit]\nability = \"uniform\"\n", "",
         "job.toml:18:11: dfit.ability: must be \"normal\" or \"file\", not \"uniform\""},
        {"file without its source", "[dfit]\nfile = \"abilities.csv\"\n", "x\n",
         "job.toml:18:8: dfit.file: the estimates of a file are read with ability = \"file\""},
        {"normal keys with a file", "[dfit]\nability = \"file\"\nfile = \"abilities.csv\"\nmean = 1\n",
         "theta\n0\n", "job.toml:20:8: dfit.mean: belongs to the normal distribution"},
        {"file missing", "[dfit]\nability = \"file\"\n", "", "missing key \"dfit.file\""},
        {"file that does not open", "[dfit]\nability = \"file\"\nfile = \"none.csv\"\n", "",
         "dfit.file: cannot open"},
        {"column not there", "[dfit]\nability = \"file\"\nfile = \"abilities.csv\"\n", "id,score\n1,0\n",
         "abilities.csv:1: dfit.file: the header row names no column \"theta\""},
        {"cell not a number", "[dfit]\nability = \"file\"\nfile = \"abilities.csv\"\n",
         "id theta\n1 0.5\n2 high\n",
         "abilities.csv:3:2: dfit.file: column \"theta\": not a number: \"high\""},
        {"no estimate", "[dfit]\nability = \"file\"\nfile = \"abilities.csv\"\n", "theta\nNA\n",
         "abilities.csv:1: dfit.file: the file holds no ability estimate after its header row"},
        {"unknown key", "[dfit]\nmaen = 1\n", "", "unknown key \"dfit.maen\"; the nearest known key is \"dfit.mean\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        ScratchDir work;
        work.put("g1.csv", table(REFERENCE));
        work.put("g2.csv", table(FOCAL));
        if (!c.abilities.empty()) work.put("abilities.csv", c.abilities);
        const Outputs r = run_in(work, job(c.dfit));
        EXPECT_EQ(r.result.status, 2);
        EXPECT_NE(r.result.err.find(c.message), std::string::npos) << r.result.err;
        EXPECT_FALSE(std::filesystem::exists(work.path() / "items.csv"));
    }
}

}  // namespace
}  // namespace torvex::e2e
