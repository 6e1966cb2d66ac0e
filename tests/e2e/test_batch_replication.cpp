// Batch runs with [replication]: the replicated indices' columns and keys,
// the same bytes on 1, 2 and 15 threads, the settings in check, the summary
// and the JSON, and the statuses of an item with a missing value.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "support/csv_text.hpp"
#include "support/run_torvex.hpp"
#include "support/scratch.hpp"

namespace torvex::e2e {
namespace {

using testing::csv_columns;
using testing::run_torvex_with;
using testing::ScratchDir;

// 30 three-parameter items with matrices; item 1 has a large DIF in b,
// item 2 misses the focal group's c.
void write_bank(ScratchDir& work, int parameters) {
    std::mt19937_64 random(3);
    auto next = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    const bool three = parameters == 3;
    const std::string header = three ? "label,a,b,c,va,cab,vb,cac,cbc,vc\n" : "label,a,b,va,cab,vb\n";
    std::string reference = header, focal = header;
    for (int i = 1; i <= 30; ++i) {
        const double a = next(0.7, 1.8), b = next(-1.5, 1.5), c = next(0.1, 0.25);
        for (std::string* group : {&reference, &focal}) {
            const double shift = group == &focal && i == 1 ? 1.2 : 0.0;
            // Drawn one by one (c, b, a), as the arguments of one call
            // would be drawn in an order each compiler picks.
            const std::string c_text =
                !three ? "" : group == &focal && i == 2 ? "NA" : std::to_string(c + next(-0.02, 0.02));
            const double b_drawn = b + shift + next(-0.1, 0.1);
            const double a_drawn = a + next(-0.1, 0.1);
            char text[256];
            if (three)
                std::snprintf(text, sizeof text, "Q%02d,%.4f,%.4f,%s,0.012,0.002,0.015,0.001,0.0015,0.0012\n",
                              i, a_drawn, b_drawn, c_text.c_str());
            else
                std::snprintf(text, sizeof text, "Q%02d,%.4f,%.4f,0.012,0.002,0.015\n", i, a_drawn,
                              b_drawn);
            *group += text;
        }
    }
    work.put("g1.csv", reference);
    work.put("g2.csv", focal);
    work.put("job.toml", "title = \"replicated\"\n[model]\nparameters = " +
                             std::to_string(parameters) +
                             "\nmetric = \"normal\"\nmatrices = true\n[reference]\nfile = "
                             "\"g1.csv\"\nformat = \"csv\"\n[focal]\nfile = \"g2.csv\"\nformat = "
                             "\"csv\"\n[equating]\na = 1.1\nk = -0.1\n[replication]\ndraws = "
                             "200\nseed = 7\n[outputs]\ncsv = \"items.csv\"\njson = \"run.json\"\n");
}

TEST(BatchReplication, SameBytesOnOneTwoAndFifteenThreads) {
    ScratchDir work;
    write_bank(work, 3);
    std::string csv, json;
    for (const char* threads : {"1", "2", "15"}) {
        const auto r = run_torvex_with(work.path(), {"run", "job.toml", "--threads", threads});
        ASSERT_EQ(r.status, 0) << r.err;
        if (csv.empty()) {
            csv = work.read("items.csv");
            json = work.read("run.json");
            EXPECT_NE(r.out.find("replication: 200 draws per item, seed 7, null oshima"),
                      std::string::npos)
                << r.out;
            EXPECT_NE(r.out.find("flagged by replication (adjusted p below 0.05, adjustment "
                                 "none): csa 1 of 29, cua 1 of 29, ncdif 1 of 29"),
                      std::string::npos)
                << r.out;
            continue;
        }
        EXPECT_TRUE(work.read("items.csv") == csv) << threads;
        EXPECT_TRUE(work.read("run.json") == json) << threads;
    }
    auto columns = csv_columns(csv);
    for (const std::string index : {"csa", "cua", "ncdif", "signed_difference", "unsigned_difference"})
        for (const std::string& name :
             {"p_" + index + "_rep", "p_" + index + "_rep_adjusted", "cutoff_" + index + "_rep",
              "flag_" + index + "_rep", "status_" + index + "_rep", "draws_" + index + "_rep"})
            EXPECT_EQ(columns.count(name), 1u) << name;
    EXPECT_EQ(columns.count("p_esa_rep"), 0u);  // no exact areas under a free c
    EXPECT_EQ(columns["flag_cua_rep"][0], "1");
    EXPECT_EQ(columns["status_cua_rep"][1], "missing_input");
    EXPECT_EQ(columns["p_cua_rep"][1], "");
    EXPECT_EQ(columns["status_cua_rep"][2], "computed");
    EXPECT_EQ(columns["draws_cua_rep"][2], "200");
    EXPECT_EQ(columns["replication_seed"], std::vector<std::string>(30, "7"));
    EXPECT_EQ(columns["replication_reference_covariance"],
              std::vector<std::string>(30, "per_item"));

    const nlohmann::json doc = nlohmann::json::parse(json);
    EXPECT_EQ(doc["replication"],
              nlohmann::json::parse(R"({"draws": 200, "seed": 7, "null": "oshima", "relink": false,
                                        "alpha": 0.05,
                                        "covariance": {"reference": "per_item", "focal": "per_item"},
                                        "redraws": {"reference": 4, "focal": 9}})"));
    const nlohmann::json& first = doc["items"][0]["replication"]["cua"];
    EXPECT_EQ(first["status"], "computed");
    EXPECT_EQ(first["flagged"], true);
    EXPECT_EQ(first["draws"], 200);
    EXPECT_LT(first["p"].get<double>(), 0.05);
    EXPECT_GT(doc["items"][0]["cua"]["value"].get<double>(), first["cutoff"].get<double>());
    // The test's DTF against its draws, over the 29 items it takes: the
    // first item's DIF takes it beyond every draw.
    const nlohmann::json& dtf = doc["dfit"]["dtf"]["replication"];
    EXPECT_EQ(dtf["status"], "computed");
    EXPECT_EQ(dtf["draws"], 200);
    EXPECT_EQ(doc["dfit"]["items"], 29);
    EXPECT_FLOAT_EQ(dtf["p"].get<float>(), 1.0f / 201.0f);
    EXPECT_GT(doc["dfit"]["dtf"]["value"].get<double>(), dtf["cutoff"].get<double>());
}

TEST(BatchReplication, CheckTellsTheSettingsAndAnotherSeedOtherDraws) {
    ScratchDir work;
    write_bank(work, 2);
    const auto check = run_torvex_with(
        work.path(), {"check", "job.toml", "--set", "replication.null=cervantes"});
    ASSERT_EQ(check.status, 0) << check.err;
    EXPECT_NE(check.out.find("replication: 200 draws per item, seed 7, null cervantes (both "
                             "groups' draws centred on the focal estimates on the reference "
                             "scale), A and K fixed"),
              std::string::npos)
        << check.out;
    ASSERT_EQ(run_torvex_with(work.path(), {"run", "job.toml", "--quiet"}).status, 0);
    const auto seven = csv_columns(work.read("items.csv"));
    ASSERT_EQ(run_torvex_with(work.path(), {"run", "job.toml", "--quiet", "--set", "replication.seed=8"})
                  .status,
              0);
    const auto eight = csv_columns(work.read("items.csv"));
    for (const char* index : {"esa", "eua", "h", "csa", "cua", "ncdif"}) {
        EXPECT_EQ(seven.count("p_" + std::string(index) + "_rep"), 1u) << index;
        EXPECT_NE(seven.at("cutoff_" + std::string(index) + "_rep"),
                  eight.at("cutoff_" + std::string(index) + "_rep"))
            << index;
    }
    // The observed values do not depend on the seed.
    EXPECT_EQ(seven.at("cua"), eight.at("cua"));
    // The DFIT indices' draws take the job's ability distribution; the
    // areas' do not.
    ASSERT_EQ(run_torvex_with(work.path(), {"run", "job.toml", "--quiet", "--set", "dfit.mean=1.5"})
                  .status,
              0);
    const auto shifted = csv_columns(work.read("items.csv"));
    EXPECT_EQ(shifted.at("cutoff_cua_rep"), seven.at("cutoff_cua_rep"));
    EXPECT_NE(shifted.at("cutoff_ncdif_rep"), seven.at("cutoff_ncdif_rep"));
}

// A and K linked by mean-mean and linked again in every draw: said so,
// and the same bytes on 1 and 15 threads.
TEST(BatchReplication, RelinkedInEveryDraw) {
    ScratchDir work;
    write_bank(work, 2);
    const std::vector<std::string> settings = {"--set", "linking.method=mean-mean", "--set",
                                               "replication.relink=true"};
    std::string csv;
    for (const char* threads : {"1", "15"}) {
        std::vector<std::string> arguments = {"run", "job.toml", "--threads", threads};
        arguments.insert(arguments.end(), settings.begin(), settings.end());
        const auto r = run_torvex_with(work.path(), arguments);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("null oshima (both groups' draws centred on the reference "
                             "estimates), A and K linked again in every draw"),
                  std::string::npos)
            << r.out;
        if (csv.empty()) csv = work.read("items.csv");
        EXPECT_TRUE(work.read("items.csv") == csv) << threads;
    }
    EXPECT_EQ(nlohmann::json::parse(work.read("run.json"))["replication"]["relink"], true);
    EXPECT_EQ(csv_columns(csv)["status_esa_rep"][5], "computed");
}

// Draws dropped: an anchor whose c cannot be drawn inside [0, 1) (variance
// 1e4) leaves most draws unlinked, so every relinked index has too few
// usable draws; the summary, the warnings (with the count), the CSV and the
// JSON say so, and no p-value is given.
TEST(BatchReplication, TooFewUsableDrawsAreSaid) {
    ScratchDir work;
    write_bank(work, 3);
    std::string reference = work.read("g1.csv");
    const std::size_t row = reference.find("\nQ03,") + 1;
    const std::size_t end = reference.find('\n', row);
    std::string line = reference.substr(row, end - row);
    for (int k = 0; k < 6; ++k) line.erase(line.rfind(','));
    reference.replace(row, end - row, line + ",10000,0,10000,0,0,10000");
    work.put("g1.csv", reference);
    const auto r = run_torvex_with(
        work.path(), {"run", "job.toml", "--set", "linking.method=mean-mean", "--set",
                      "replication.relink=true", "--set", "replication.draws=100"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("too few usable draws (below 90 %): 29 items"), std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("warnings: none"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("torvex: item 1 (\"Q01\"): replication of csa, cua, ncdif, "
                         "signed_difference, unsigned_difference not reported: "),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(" of 100 draws usable, below the 90 % needed"), std::string::npos);
    auto columns = csv_columns(work.read("items.csv"));
    EXPECT_EQ(columns["status_cua_rep"][0], "too_few_draws");
    EXPECT_EQ(columns["p_cua_rep"][0], "");
    EXPECT_LT(std::stoi(columns["draws_cua_rep"][0]), 90);
    const auto item = nlohmann::json::parse(work.read("run.json"))["items"][0]["replication"];
    EXPECT_EQ(item["csa"]["status"], "too_few_draws");
    EXPECT_TRUE(item["csa"]["p"].is_null());
}

// Purification by CUA's replication p-value takes the item with DIF out of
// the anchors, and says so.
TEST(BatchReplication, PurificationByReplication) {
    ScratchDir work;
    write_bank(work, 3);
    // Purification works on the anchors of a linking, so the method is set as well as the
    // purification itself.
    const auto r = run_torvex_with(
        work.path(), {"run", "job.toml", "--set", "linking.method=mean-mean", "--set",
                      "linking.purify.enabled=true", "--set",
                      "linking.purify.statistic=replication-cua"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto columns = csv_columns(work.read("items.csv"));
    EXPECT_EQ(columns["purified"][0], "1");
    // Each cell equal to "1" adds one. The bound of 4 leaves room for three items besides item 1
    // to be dropped, so a purification that empties the anchor set fails.
    int purified = 0;
    for (const std::string& cell : columns["purified"]) purified += cell == "1";
    EXPECT_LE(purified, 4);
    const nlohmann::json doc = nlohmann::json::parse(work.read("run.json"));
    EXPECT_EQ(doc["linking"]["purify"]["statistic"], "replication-cua");
}

}  // namespace
}  // namespace torvex::e2e
