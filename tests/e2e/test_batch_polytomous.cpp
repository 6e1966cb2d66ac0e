// The mixed-format example (examples/mixed: 20 3PL, 5 graded response and
// 5 generalized partial credit items) run by the built program: its CSV as
// checked in, the JSON's steps as arrays, the page's cards, the same test
// in two focal groups (groups.toml), and the refusals of what a test with
// polytomous items does not have.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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

// A CSV as rows of cells (no quoted commas in the outputs compared here).
std::vector<std::vector<std::string>> csv_cells(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string cell;
    for (char ch : text) {
        if (ch == ',') {
            row.push_back(std::exchange(cell, ""));
        } else if (ch == '\n') {
            row.push_back(std::exchange(cell, ""));
            rows.push_back(std::exchange(row, {}));
        } else if (ch != '\r') {
            cell += ch;
        }
    }
    return rows;
}

// Two CSVs of one run's columns equal cell by cell, numbers as floats
// (within 4 units of the last place), every other cell as text, but for
// the columns `skipped`.
void expect_same_cells(const std::string& got, const std::string& want,
                       const std::vector<std::string>& skipped = {}) {
    const auto a = csv_cells(got), b = csv_cells(want);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a[0], b[0]);
    for (std::size_t r = 1; r < a.size(); ++r) {
        ASSERT_EQ(a[r].size(), b[r].size());
        for (std::size_t c = 0; c < a[r].size(); ++c) {
            if (std::find(skipped.begin(), skipped.end(), a[0][c]) != skipped.end()) continue;
            char* end_a = nullptr;
            char* end_b = nullptr;
            const float x = std::strtof(a[r][c].c_str(), &end_a);
            const float y = std::strtof(b[r][c].c_str(), &end_b);
            if (!a[r][c].empty() && *end_a == '\0' && !b[r][c].empty() && *end_b == '\0' &&
                !std::isnan(x))
                EXPECT_FLOAT_EQ(x, y) << "row " << r << ", column " << a[0][c];
            else
                EXPECT_EQ(a[r][c], b[r][c]) << "row " << r << ", column " << a[0][c];
        }
    }
}

// The full-matrix variant of the example (job_full.toml): its CSV as
// checked in, its standard errors from the covariance files.
TEST(BatchPolytomous, FullMatrixExampleOutputs) {
    ScratchDir dir;
    copy_inputs(EXAMPLE, dir.path());
    const RunResult run = run_torvex_with(dir.path(), {"run", "job_full.toml"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_bytes(dir.path() / "items_full.csv"),
              read_bytes(EXAMPLE / "expected" / "items_full.csv"));
    const nlohmann::json j = nlohmann::json::parse(read_bytes(dir.path() / "run_full.json"));
    EXPECT_EQ(j["linking"]["standard_errors"]["from"], "covariance files");
}

// An example group's table given instead as its estimates
// (GROUP_estimates.csv) and a block-diagonal covariance file
// (GROUP_vcov.csv), each item's block as its table row gives it and no
// covariance between items, written into `dir`.
void write_block_diagonal(const fs::path& dir, const std::string& group) {
    const auto rows = csv_cells(read_bytes(EXAMPLE / (group + ".csv")));
    const std::vector<std::string>& header = rows[0];
    const auto at = [&](const std::vector<std::string>& row, const std::string& name) {
        return row[static_cast<std::size_t>(std::find(header.begin(), header.end(), name) -
                                            header.begin())];
    };
    std::string estimates = "item,model,a,b,c,b1,b2,b3\n";
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> blocks;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const auto& row = rows[r];
        const std::string label = at(row, "item");
        for (const char* k : {"item", "model", "a", "b", "c", "b1", "b2", "b3"})
            estimates += at(row, k) + (std::string(k) == "b3" ? "\n" : ",");
        if (at(row, "model") == "3PL") {
            names.insert(names.end(), {"a." + label, "b." + label});
            blocks.push_back({at(row, "var_a"), at(row, "cov_ab"), at(row, "cov_ab"),
                              at(row, "var_b")});
            continue;
        }
        const int m = at(row, "b3") != "NA" ? 3 : 2;
        names.push_back("a." + label);
        std::vector<std::string> block;
        for (int i = 0; i <= m; ++i) {
            if (i > 0) names.push_back("b" + std::to_string(i) + "." + label);
            for (int k = 0; k <= m; ++k) {
                const int lo = std::min(i, k), hi = std::max(i, k);
                const std::string name =
                    lo == hi ? (lo == 0 ? "var_a" : "var_b" + std::to_string(lo))
                    : lo == 0 ? "cov_ab" + std::to_string(hi)
                              : "cov_b" + std::to_string(lo) + "b" + std::to_string(hi);
                block.push_back(at(row, name));
            }
        }
        blocks.push_back(block);
    }
    std::string vcov = "\"\"";
    for (const std::string& name : names) vcov += ",\"" + name + "\"";
    vcov += "\n";
    std::size_t first = 0, row = 0;
    for (const auto& block : blocks) {
        const auto width = static_cast<std::size_t>(std::lround(std::sqrt(block.size())));
        for (std::size_t i = 0; i < width; ++i, ++row) {
            vcov += "\"" + names[row] + "\"";
            for (std::size_t c = 0; c < names.size(); ++c)
                vcov += "," + (c >= first && c < first + width
                                   ? block[i * width + c - first]
                                   : std::string("0"));
            vcov += "\n";
        }
        first += width;
    }
    testing::write_bytes(dir / (group + "_estimates.csv"), estimates);
    testing::write_bytes(dir / (group + "_vcov.csv"), vcov);
}

// The example's tables given instead as estimates with block-diagonal
// covariance files: every figure of the CSV as from the tables' columns,
// in a job of one focal group (job_full.toml) and of two (groups.toml).
TEST(BatchPolytomous, BlockDiagonalCovarianceFilesGiveTheColumnsFigures) {
    ScratchDir dir;
    copy_inputs(EXAMPLE, dir.path());
    const RunResult columns = run_torvex_with(dir.path(), {"run", "job.toml"});
    ASSERT_EQ(columns.status, 0) << columns.err;
    for (const char* group : {"reference", "focal", "focal2"}) write_block_diagonal(dir.path(), group);
    const RunResult files = run_torvex_with(dir.path(), {"run", "job_full.toml"});
    ASSERT_EQ(files.status, 0) << files.err;
    expect_same_cells(read_bytes(dir.path() / "items_full.csv"), read_bytes(dir.path() / "items.csv"));

    // Two focal groups: the pairs and the joint tests (the covariance of
    // the groups' constants from the full matrices) as from the columns.
    std::string groups = read_bytes(dir.path() / "groups.toml");
    for (const std::string group : {"reference", "focal", "focal2"}) {
        const std::string table = "file = \"" + group + ".csv\"\n";
        const std::size_t at = groups.find(table);
        ASSERT_NE(at, std::string::npos) << group;
        groups.replace(at, table.size(),
                       "file = \"" + group + "_estimates.csv\"\ncovariance = \"" + group +
                           "_vcov.csv\"\n");
    }
    for (const std::string output : {"groups.csv", "groups.json"}) {
        const std::size_t at = groups.find("\"" + output + "\"");
        ASSERT_NE(at, std::string::npos) << output;
        groups.replace(at + 1, output.size(), "full_" + output);
    }
    testing::write_bytes(dir.path() / "groups_full.toml", groups);
    const RunResult by_columns = run_torvex_with(dir.path(), {"run", "groups.toml"});
    ASSERT_EQ(by_columns.status, 0) << by_columns.err;
    const RunResult by_files = run_torvex_with(dir.path(), {"run", "groups_full.toml"});
    ASSERT_EQ(by_files.status, 0) << by_files.err;
    expect_same_cells(read_bytes(dir.path() / "full_groups.csv"),
                      read_bytes(dir.path() / "groups.csv"));
    expect_same_cells(read_bytes(dir.path() / "full_groups_joint.csv"),
                      read_bytes(dir.path() / "groups_joint.csv"));
}

// A small mixed test: two 2PL items, a graded and a partial credit item
// scored 0..2, each with its own block (values exact in binary).
const char* const SMALL_TABLES[2] = {
    "item,model,a,b,b1,b2\nM1,2PL,1,-0.5,NA,NA\nM2,2PL,1.25,0.5,NA,NA\n"
    "G1,GRM,0.75,NA,-1,0.5\nP1,GPCM,1.5,NA,0.25,-0.5\n",
    "item,model,a,b,b1,b2\nM1,2PL,1.125,-0.625,NA,NA\nM2,2PL,1.5,0.375,NA,NA\n"
    "G1,GRM,0.875,NA,-1.125,0.25\nP1,GPCM,1.625,NA,0.125,-0.375\n"};
const char* const SMALL_NAMES[10] = {"a.M1", "b.M1", "a.M2", "b.M2", "a.G1",
                                     "b1.G1", "b2.G1", "a.P1", "b1.P1", "b2.P1"};
// The per-item blocks: 2PL (var_a, cov_ab, var_b), polytomous (a, b1, b2).
std::vector<double> small_blocks(int group) {
    const double s = group == 0 ? 1.0 : 1.25;
    std::vector<double> m(100, 0.0);
    const auto put = [&](std::size_t i, std::size_t j, double v) { m[i * 10 + j] = m[j * 10 + i] = v; };
    for (std::size_t first : {0u, 2u}) {
        put(first, first, s / 64), put(first, first + 1, -s / 512), put(first + 1, first + 1, s / 128);
    }
    for (std::size_t first : {4u, 7u}) {
        put(first, first, s / 64);
        put(first + 1, first + 1, s / 128), put(first + 2, first + 2, s / 128);
        put(first, first + 1, -s / 1024), put(first, first + 2, -s / 1024);
        put(first + 1, first + 2, s / 512);
    }
    return m;
}
// A value as written with every digit (std::to_string keeps 6 decimals).
std::string exact(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}
std::string vcov_file(const std::vector<double>& m) {
    std::string text = "\"\"";
    for (const char* name : SMALL_NAMES) text += std::string(",\"") + name + "\"";
    text += "\n";
    for (std::size_t i = 0; i < 10; ++i) {
        text += std::string("\"") + SMALL_NAMES[i] + "\"";
        for (std::size_t j = 0; j < 10; ++j) {
            text += ',';
            text += exact(m[i * 10 + j]);
        }
        text += "\n";
    }
    return text;
}
// The same blocks as the tables' columns.
std::string with_columns(int group) {
    const std::vector<double> m = small_blocks(group);
    std::string text = "item,model,a,b,b1,b2,var_a,cov_ab,var_b,var_b1,var_b2,cov_ab1,cov_ab2,cov_b1b2\n";
    const auto rows = csv_cells(SMALL_TABLES[group]);
    const std::size_t first[4] = {0, 2, 4, 7};
    const auto cell = [&](std::size_t i, std::size_t j) { return exact(m[i * 10 + j]); };
    for (std::size_t k = 0; k < 4; ++k) {
        for (const std::string& c : rows[k + 1]) text += c + ",";
        const std::size_t f = first[k];
        if (k < 2)
            text += cell(f, f) + "," + cell(f, f + 1) + "," + cell(f + 1, f + 1) + ",NA,NA,NA,NA,NA\n";
        else
            text += cell(f, f) + ",NA,NA," + cell(f + 1, f + 1) + "," + cell(f + 2, f + 2) + "," +
                    cell(f, f + 1) + "," + cell(f, f + 2) + "," + cell(f + 1, f + 2) + "\n";
    }
    return text;
}
std::string small_job(bool files, const std::string& extra) {
    std::string job = "[model]\nparameters = 2\nmetric = \"logistic\"\nmatrices = true\n";
    for (const char* g : {"reference", "focal"}) {
        job += std::string("[") + g + "]\nfile = \"" + g + (files ? "_estimates" : "_columns") +
               ".csv\"\nformat = \"csv\"\n";
        if (files) job += std::string("covariance = \"") + g + "_vcov.csv\"\n";
    }
    return job + "[linking]\nmethod = \"mean-mean\"\n" + extra +
           "[outputs]\ncsv = \"items.csv\"\njson = \"run.json\"\n";
}

// Cross-item covariances in the full matrices enter the standard errors of
// A and K: against the delta method written here for mean-mean over every
// anchor (A = sum a_F / sum a_R, K = mean b_R - A mean b_F over every b and
// step), with the whole matrices and, apart, with the blocks alone.
TEST(BatchPolytomous, CrossItemCovariancesEnterTheLinkingErrors) {
    ScratchDir dir;
    std::vector<double> matrices[2] = {small_blocks(0), small_blocks(1)};
    const auto cross = [&](int g, std::size_t i, std::size_t j, double v) {
        matrices[g][i * 10 + j] = matrices[g][j * 10 + i] = v;
    };
    cross(0, 0, 4, 1.0 / 256);   // a.M1, a.G1
    cross(0, 3, 9, 1.0 / 512);   // b.M2, b2.P1
    cross(1, 2, 7, 3.0 / 1024);  // a.M2, a.P1
    cross(1, 1, 5, 1.0 / 256);   // b.M1, b1.G1
    for (int g = 0; g < 2; ++g) {
        const std::string group = g == 0 ? "reference" : "focal";
        dir.put(group + "_estimates.csv", SMALL_TABLES[g]);
        dir.put(group + "_vcov.csv", vcov_file(matrices[g]));
    }
    dir.put("job.toml", small_job(true, ""));
    const RunResult run = run_torvex_with(dir.path(), {"run", "job.toml"});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json j = nlohmann::json::parse(dir.read("run.json"));

    // Each row's parameter in both groups, as stored (single precision).
    const float a[2][4] = {{1.0f, 1.25f, 0.75f, 1.5f}, {1.125f, 1.5f, 0.875f, 1.625f}};
    const float b[2][6] = {{-0.5f, 0.5f, -1.0f, 0.5f, 0.25f, -0.5f},
                           {-0.625f, 0.375f, -1.125f, 0.25f, 0.125f, -0.375f}};
    const std::size_t a_rows[4] = {0, 2, 4, 7}, b_rows[6] = {1, 3, 5, 6, 8, 9};
    double sum_a[2] = {0, 0}, mean_b[2] = {0, 0};
    for (int g = 0; g < 2; ++g) {
        for (float x : a[g]) sum_a[g] += x;
        for (float x : b[g]) mean_b[g] += x / 6.0;
    }
    const double A = sum_a[1] / sum_a[0];
    EXPECT_NEAR(j["A"].get<double>(), A, 1e-6);
    // The gradients of A and K in each group's rows.
    const auto errors = [&](bool with_cross) {
        double var[2] = {0, 0};  // A, K
        for (int g = 0; g < 2; ++g) {
            std::vector<double> dA(10, 0.0), dK(10, 0.0);
            const double da = g == 0 ? -A / sum_a[0] : 1.0 / sum_a[0];
            for (std::size_t r : a_rows) dA[r] = da, dK[r] = -mean_b[1] * da;
            for (std::size_t r : b_rows) dK[r] = g == 0 ? 1.0 / 6.0 : -A / 6.0;
            const std::vector<double> S = with_cross ? matrices[g] : small_blocks(g);
            for (std::size_t r = 0; r < 10; ++r)
                for (std::size_t c = 0; c < 10; ++c) {
                    var[0] += dA[r] * S[r * 10 + c] * dA[c];
                    var[1] += dK[r] * S[r * 10 + c] * dK[c];
                }
        }
        return std::pair{std::sqrt(var[0]), std::sqrt(var[1])};
    };
    const auto [se_A, se_K] = errors(true);
    const auto [blocks_A, blocks_K] = errors(false);
    const nlohmann::json& se = j["linking"]["standard_errors"];
    EXPECT_NEAR(se["A"].get<double>(), se_A, 1e-9 * se_A);
    EXPECT_NEAR(se["K"].get<double>(), se_K, 1e-9 * se_K);
    EXPECT_GT(std::fabs(se_A - blocks_A), 0.01 * se_A);
    EXPECT_GT(std::fabs(se_K - blocks_K), 0.01 * se_K);
}

// Replication relinked in every draw: block-diagonal covariance files (the
// groups drawn jointly, every draw one vector over all four items, the
// relinking over both kinds of anchor from it) give what the same blocks
// in the tables' columns give, each item drawn from its own block.
TEST(BatchPolytomous, JointDrawsOfBlockDiagonalFilesReplicateAsTheColumns) {
    ScratchDir dir;
    for (int g = 0; g < 2; ++g) {
        const std::string group = g == 0 ? "reference" : "focal";
        dir.put(group + "_estimates.csv", SMALL_TABLES[g]);
        dir.put(group + "_columns.csv", with_columns(g));
        dir.put(group + "_vcov.csv", vcov_file(small_blocks(g)));
    }
    const std::string replication = "[replication]\ndraws = 150\nseed = 3\nrelink = true\n";
    dir.put("files.toml", small_job(true, replication));
    dir.put("columns.toml", small_job(false, replication));
    const RunResult columns = run_torvex_with(dir.path(), {"run", "columns.toml"});
    ASSERT_EQ(columns.status, 0) << columns.err;
    const std::string by_columns = dir.read("items.csv");
    const nlohmann::json own = nlohmann::json::parse(dir.read("run.json"));
    const RunResult files = run_torvex_with(dir.path(), {"run", "files.toml"});
    ASSERT_EQ(files.status, 0) << files.err;
    // How each group was drawn differs, and nothing else.
    const std::string drawn = dir.read("items.csv");
    EXPECT_NE(drawn.find(",full,full"), std::string::npos);
    EXPECT_NE(by_columns.find(",per_item,per_item"), std::string::npos);
    expect_same_cells(drawn, by_columns,
                      {"replication_reference_covariance", "replication_focal_covariance"});
    const nlohmann::json joint = nlohmann::json::parse(dir.read("run.json"));
    EXPECT_EQ(joint["items"][2]["replication"].dump(), own["items"][2]["replication"].dump());
    EXPECT_EQ(joint["items"][2]["replication"]["ncdif"]["status"], "computed");
    EXPECT_EQ(joint["items"][2]["replication"]["ncdif"]["draws"], 150);
}

// Relinked replication with the groups drawn jointly: a graded item X1
// that is no anchor and has almost no sampling error varies from draw to
// draw only by the draw's relinked A and K, so the spread of its
// replicated signed area (the 95 % cutoff of |ESA| over 1.96) is the
// linking error's.  With a covariance shared by every anchor's b in the
// reference group (0.0039, as an error of the group's origin), that spread
// is the delta method's over the full matrices (the run's linking-aware
// variance of X1's signed area), and not the blocks' alone.
TEST(BatchPolytomous, RelinkedJointDrawsCarryTheCrossItemCovariances) {
    constexpr std::size_t N = 13;
    const auto matrix = [](int g, double shared) {
        const std::vector<double> blocks = small_blocks(g);
        std::vector<double> m(N * N, 0.0);
        for (std::size_t i = 0; i < 10; ++i)
            for (std::size_t j = 0; j < 10; ++j) m[i * N + j] = blocks[i * 10 + j];
        for (std::size_t i = 10; i < N; ++i) m[i * N + i] = 1e-8;
        for (std::size_t i : {1u, 3u, 5u, 6u, 8u, 9u})
            for (std::size_t j : {1u, 3u, 5u, 6u, 8u, 9u}) m[i * N + j] += shared;
        return m;
    };
    const auto file = [](const std::vector<double>& m) {
        std::vector<std::string> names(SMALL_NAMES, SMALL_NAMES + 10);
        names.insert(names.end(), {"a.X1", "b1.X1", "b2.X1"});
        std::string text = "\"\"";
        for (const std::string& name : names) text += ",\"" + name + "\"";
        text += "\n";
        for (std::size_t i = 0; i < N; ++i) {
            text += "\"" + names[i] + "\"";
            for (std::size_t j = 0; j < N; ++j) {
                text += ',';
                text += exact(m[i * N + j]);
            }
            text += "\n";
        }
        return text;
    };
    const char* const x1[2] = {"X1,GRM,1,NA,-0.5,0.5\n", "X1,GRM,1.125,NA,-0.625,0.25\n"};
    const std::string extra =
        "anchors = [\"M1\", \"M2\", \"G1\", \"P1\"]\n"
        "[replication]\ndraws = 1000\nseed = 3\nrelink = true\n";
    // The spread of X1's replicated signed area and its linking-aware
    // standard error, with the reference group's shared covariance or
    // without it.
    const auto run = [&](double shared) {
        ScratchDir dir;
        for (int g = 0; g < 2; ++g) {
            const std::string group = g == 0 ? "reference" : "focal";
            dir.put(group + "_estimates.csv", std::string(SMALL_TABLES[g]) + x1[g]);
            dir.put(group + "_vcov.csv", file(matrix(g, g == 0 ? shared : 0.0)));
        }
        dir.put("job.toml", small_job(true, extra));
        const RunResult result = run_torvex_with(dir.path(), {"run", "job.toml"});
        EXPECT_EQ(result.status, 0) << result.err;
        const nlohmann::json j = nlohmann::json::parse(dir.read("run.json"));
        const nlohmann::json& item = j["items"][4];
        EXPECT_EQ(item["label"], "X1");
        EXPECT_EQ(item["replication"]["esa"]["draws"], 1000);
        return std::pair{item["replication"]["esa"]["cutoff"].get<double>() / 1.959964,
                         std::sqrt(item["esa_linked"]["variance"].get<double>())};
    };
    const auto [spread_full, se_full] = run(1.0 / 256);
    const auto [spread_blocks, se_blocks] = run(0.0);
    // (Within 10 %: the cutoff of 1,000 draws has a sampling error of
    // about 3 %; the relinking drawn from each anchor's own block instead
    // gives a spread 17 % below the full matrices' error.)
    EXPECT_NEAR(spread_full, se_full, 0.1 * se_full);
    EXPECT_NEAR(spread_blocks, se_blocks, 0.1 * se_blocks);
    EXPECT_GT(se_full, 1.3 * se_blocks);
}

}  // namespace
}  // namespace torvex::e2e
