// The mixed-format example (examples/mixed: 20 3PL, 5 graded response and
// 5 generalized partial credit items) run by the built program: its CSV as
// checked in, the JSON's steps as arrays, the page's cards, the same test
// in two focal groups (groups.toml), and the refusals of what a test with
// polytomous items does not have.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/run_torvex.hpp"
#include "support/scratch.hpp"

namespace torvex::e2e {
namespace {

namespace fs = std::filesystem;
using testing::copy_inputs;
using testing::read_bytes;
using testing::run_torvex_with;
using testing::RunResult;
using testing::ScratchDir;

const fs::path EXAMPLE = fs::path(TORVEX_SOURCE_DIR) / "examples" / "mixed";

TEST(BatchPolytomous, MixedExampleOutputs) {
    ScratchDir dir;
    copy_inputs(EXAMPLE, dir.path());
    const RunResult run = run_torvex_with(dir.path(), {"run", "job.toml", "--html", "page.html"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The page: a card per item; a polytomous item's card draws its
    // expected-score curves and, beneath, every category's curve in both
    // groups (5 GRM items of 4 categories, GPCM items of 4, 3, 4, 3, 4).
    const std::string page = read_bytes(dir.path() / "page.html");
    auto count = [&page](const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = page.find(what); at != std::string::npos; at = page.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("<figure class=\"item"), 30u);
    EXPECT_EQ(count("<svg class=\"item-plot categories\""), 10u);
    EXPECT_EQ(count("category\" points="), 2u * (5u * 4u + 4u + 3u + 4u + 3u + 4u));
    EXPECT_NE(page.find("expected-score curves, expected score against ability"), std::string::npos);
    // Every item is an anchor, the polytomous ones too.
    EXPECT_NE(run.out.find("linked by stocking-lord from 30 anchors"), std::string::npos) << run.out;
    EXPECT_EQ(read_bytes(dir.path() / "items.csv"), read_bytes(EXAMPLE / "expected" / "items.csv"));

    const nlohmann::json j = nlohmann::json::parse(read_bytes(dir.path() / "run.json"));
    const nlohmann::json& g02 = j["items"][21];
    EXPECT_EQ(g02["label"], "G02");
    EXPECT_EQ(g02["model"], "GRM");
    EXPECT_EQ(g02["categories"], 4);
    ASSERT_EQ(g02["reference"]["b"].size(), 3u);
    ASSERT_EQ(g02["focal_equated"]["b"].size(), 3u);
    // The signed area is the sum of the thresholds' differences.
    double sum = 0.0;
    for (int k = 0; k < 3; ++k)
        sum += g02["focal_equated"]["b"][k].get<double>() - g02["reference"]["b"][k].get<double>();
    EXPECT_NEAR(g02["esa"]["value"].get<double>(), sum, 1e-6);
    EXPECT_EQ(g02["h"]["status"], "not_for_model");
    EXPECT_EQ(g02["ets"]["status"], "not_for_model");
    EXPECT_EQ(g02["esa_linked"]["status"], "computed");
    EXPECT_TRUE(g02["eua"]["variance"].is_null());
    EXPECT_EQ(j["items"][0]["model"], "3PL");
    EXPECT_EQ(j["items"][0]["h"]["status"], "computed");
    // G02's matrix as its row of reference.csv gives it: the JSON's rows
    // over (a, b1, b2, b3), the CSV's cells by the table's own names.
    const double table[4][4] = {{0.00578, -0.00200, -0.00161, -0.00177},
                                {-0.00200, 0.01106, 0.00268, 0.00295},
                                {-0.00161, 0.00268, 0.00720, 0.00238},
                                {-0.00177, 0.00295, 0.00238, 0.00872}};
    ASSERT_EQ(g02["reference"]["matrix"].size(), 4u);
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(g02["reference"]["matrix"][r][c].get<float>(),
                            static_cast<float>(table[r][c]));
    EXPECT_FALSE(j["items"][0]["reference"].contains("matrix"));
    const std::string csv = read_bytes(dir.path() / "items.csv");
    const auto cells = [](const std::string& line) {
        std::vector<std::string> out;
        std::string cell;
        for (char ch : line) {
            if (ch == ',') out.push_back(std::exchange(cell, ""));
            else cell += ch;
        }
        out.push_back(cell);
        return out;
    };
    const std::vector<std::string> header = cells(csv.substr(0, csv.find('\n')));
    const std::size_t at = csv.find("\n22,G02,");
    ASSERT_NE(at, std::string::npos);
    const std::vector<std::string> row = cells(csv.substr(at + 1, csv.find('\n', at + 1) - at - 1));
    ASSERT_EQ(row.size(), header.size());
    const struct {
        const char* column;
        double value;
    } given[] = {{"reference_var_a", 0.00578},  {"reference_var_b1", 0.01106},
                 {"reference_var_b3", 0.00872}, {"reference_cov_ab2", -0.00161},
                 {"reference_cov_b1b3", 0.00295}, {"reference_cov_b2b3", 0.00238}};
    for (const auto& g : given) {
        const auto column = std::find(header.begin(), header.end(), g.column);
        ASSERT_NE(column, header.end()) << g.column;
        EXPECT_FLOAT_EQ(std::stof(row[static_cast<std::size_t>(column - header.begin())]),
                        static_cast<float>(g.value))
            << g.column;
    }
}

// groups.toml: the reference and two focal groups, the first job.toml's.
// Its CSVs as checked in; the first group's rows are job.toml's table with
// the group's name before each; a polytomous item's joint Wald test has
// 2 (m + 1) degrees of freedom; the JSON nests each group's run.
TEST(BatchPolytomous, MixedExampleInTwoFocalGroups) {
    ScratchDir dir;
    copy_inputs(EXAMPLE, dir.path());
    const RunResult groups = run_torvex_with(dir.path(), {"run", "groups.toml", "--html", "page.html"});
    ASSERT_EQ(groups.status, 0) << groups.err;
    const RunResult pair = run_torvex_with(dir.path(), {"run", "job.toml"});
    ASSERT_EQ(pair.status, 0) << pair.err;
    const std::string long_csv = read_bytes(dir.path() / "groups.csv");
    EXPECT_EQ(long_csv, read_bytes(EXAMPLE / "expected" / "groups.csv"));
    EXPECT_EQ(read_bytes(dir.path() / "groups_joint.csv"),
              read_bytes(EXAMPLE / "expected" / "groups_joint.csv"));
    const std::string two = read_bytes(dir.path() / "items.csv");
    std::string first;
    std::size_t at = 0;
    for (std::size_t end = two.find('\n'); end != std::string::npos; at = end + 1, end = two.find('\n', at))
        first += (at == 0 ? std::string("group,") : std::string("first,")) + two.substr(at, end - at + 1);
    EXPECT_EQ(long_csv.substr(0, first.size()), first);

    const nlohmann::json j = nlohmann::json::parse(read_bytes(dir.path() / "groups.json"));
    ASSERT_EQ(j["groups"].size(), 2u);
    EXPECT_EQ(j["groups"][1]["name"], "second");
    EXPECT_EQ(j["groups"][1]["run"]["items"][21]["model"], "GRM");
    const nlohmann::json& g02 = j["joint"]["items"][21];
    EXPECT_EQ(g02["label"], "G02");
    EXPECT_EQ(g02["wald"]["df"], 8);
    EXPECT_EQ(g02["area"]["df"], 2);
    EXPECT_TRUE(g02["wald_linked"]["flagged"].get<bool>());
    EXPECT_EQ(j["joint"]["items"][26]["wald"]["df"], 6);  // P02: three categories
    // The page: a polytomous item's card draws the expected scores.
    const std::string page = read_bytes(dir.path() / "page.html");
    EXPECT_NE(page.find("GRM, 4 categories: a "), std::string::npos);
    EXPECT_NE(page.find(">expected score</text>"), std::string::npos);
}

TEST(BatchPolytomous, WhatPolytomousTestsDoNotHaveIsRefusedAtItsKey) {
    const struct {
        const char* option;
        const char* value;
        const char* message;
    } cases[] = {
        {"--set", "outputs.report=report.out", "outputs.report: the test has polytomous items"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ScratchDir dir;
        copy_inputs(EXAMPLE, dir.path());
        const RunResult run = run_torvex_with(dir.path(), {"run", "job.toml", c.option, c.value});
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(dir.path() / "items.csv"));
    }
}

}  // namespace
}  // namespace torvex::e2e
