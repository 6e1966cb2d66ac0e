// Design files: the grid of conditions they give, and every fault with its
// place (file:line:column) found in one pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "simulate/design.hpp"
#include "simulate/design_keys.hpp"

namespace torvex::simulate {
namespace {

TEST(Design, GridOfFactorsLastFastest) {
    const DesignReading r = read_design_text(
        "d.toml",
        "[design]\nreplications = 7\nseed = 5\ntests = [\"esa\", \"LR\"]\n[factors]\n"
        "items = [10, 20]\nlinking = [\"mean-mean\", \"Haebara\"]\ndif_size = 0.5\n");
    ASSERT_TRUE(r.faults.empty()) << r.faults.front().text();
    const Design& d = r.design;
    EXPECT_EQ(d.replications, 7u);
    EXPECT_EQ(d.seed, 5u);
    EXPECT_EQ(d.alpha, 0.05);
    ASSERT_EQ(d.tests.size(), 2u);
    EXPECT_EQ(d.tests[0], simulate::Test::Esa);
    EXPECT_EQ(d.tests[1], simulate::Test::LikelihoodRatio);
    ASSERT_EQ(d.conditions.size(), 4u);
    EXPECT_EQ(d.conditions[0].items, 10);
    EXPECT_EQ(d.conditions[1].linking, linking::Method::Haebara);
    EXPECT_EQ(d.conditions[2].items, 20);
    EXPECT_EQ(d.conditions[2].linking, linking::Method::MeanMean);
    // 0.2 of 10 items with DIF, the last two.
    EXPECT_EQ(d.conditions[0].dif_items(), 2);
    EXPECT_TRUE(d.conditions[0].has_dif(9));
    EXPECT_FALSE(d.conditions[0].has_dif(7));
    // The fingerprint follows the design's values, not its seed or comments.
    const DesignReading again = read_design_text(
        "e.toml",
        "# the same\n[design]\nreplications = 7\nseed = 6\ntests = [\"esa\", \"lr\"]\n[factors]\n"
        "items = [10, 20]\nlinking = [\"mean-mean\", \"haebara\"]\ndif_size = [0.5]\n");
    EXPECT_EQ(fingerprint(again.design), fingerprint(d));
    const DesignReading other = read_design_text(
        "f.toml", "[design]\nreplications = 8\nseed = 5\ntests = [\"esa\", \"lr\"]\n[factors]\n"
                  "items = [10, 20]\nlinking = [\"mean-mean\", \"haebara\"]\ndif_size = [0.5]\n");
    EXPECT_NE(fingerprint(other.design), fingerprint(d));
}

TEST(Design, FaultsWithTheirPlaces) {
    const struct {
        const char* text;
        const char* fault;
    } cases[] = {
        {"[design]\nreplications = 5\n", "d.toml:1:1: missing key \"design.seed\""},
        {"[design]\nreplications = 0\nseed = 1\n", "d.toml:2:16: design.replications: 0 is outside its range, 1 to 1000000"},
        {"[design]\nreplications = 2\nseed = 1\nrepetitions = 3\n",
         "d.toml:4:15: unknown key \"design.repetitions\"; did you mean \"design.replications\"?"},
        {"[design]\nreplications = 2\nseed = 1\n[factors]\nitems = [10, \"x\"]\n",
         "d.toml:5:14: factors.items: expected a whole number, found a text"},
        {"[design]\nreplications = 2\nseed = 1\n[factors]\nlinking = [\"haebara\", \"lord\"]\n",
         "d.toml:5:23: factors.linking: \"lord\" is none of \"mean-mean\", \"mean-sigma\", \"haebara\" or "
         "\"stocking-lord\""},
        {"[design]\nreplications = 2\nseed = 1\ntests = [\"h\", \"H\"]\n",
         "d.toml:4:15: design.tests: \"h\" is named twice"},
        {"[design]\nreplications = 2\nseed = 1\n[factors]\nitems = []\n",
         "d.toml:5:9: factors.items: give at least one value"},
        {"[design]\nreplications = 2\nseed = 1\n[factors]\nitems = [10]\nanchors = [4]\ndif_size = [1]\n"
         "dif_share = [0.7]\n",
         "d.toml:6:11: condition 1 (items 10, anchors 4, mean-mean, 2PL, separate): the anchors (the "
         "first items) and the DIF items (the last ones) overlap"},
        {"[design]\nreplications = 2\nseed = 1\n[factors]\ncalibration = [\"concurrent\"]\n",
         "d.toml:4:1: condition 1 (items 20, anchors 0, mean-mean, 2PL, concurrent): a concurrent "
         "calibration needs anchors"},
        {"[design]\nreplications = 2\nseed = 1\n[factors]\ndif_parameter = [\"c\"]\ndif_size = [0.1]\n",
         "condition 1 (items 20, anchors 0, mean-mean, 2PL, separate): DIF in c needs the 3PL"},
        {"[design\n", "d.toml:1:8: not a valid TOML document"},
    };
    std::vector<std::pair<std::string, std::string>> more;
    for (const auto& c : cases) more.emplace_back(c.text, c.fault);
    // Nested deeply enough to run a parser out of stack: refused before
    // any parser sees it, as a job file is.
    std::string dotted = "x";
    for (int k = 0; k < 100000; ++k) dotted += ".x";
    more.emplace_back("x = " + std::string(100000, '['), "d.toml:1:");
    more.emplace_back(dotted + " = 1\n", "d.toml:1:");
    for (const auto& [text, fault] : more) {
        const DesignReading r = read_design_text("d.toml", text);
        ASSERT_FALSE(r.faults.empty()) << text.substr(0, 80);
        std::string all;
        for (const Diagnostic& d : r.faults) all += d.text() + "\n";
        EXPECT_NE(all.find(fault), std::string::npos) << all;
    }
    // Every fault at once.
    const DesignReading r = read_design_text(
        "d.toml", "[design]\nreplications = -1\nseed = 1.5\n[factors]\nmodel = [\"4PL\"]\n");
    EXPECT_EQ(r.faults.size(), 3u);
}

// docs/simulation.md names every key of the design table.
TEST(Design, EveryKeyIsDocumented) {
    std::ifstream file(std::filesystem::path(TORVEX_SOURCE_DIR) / "docs" / "simulation.md");
    std::stringstream text;
    text << file.rdbuf();
    for (const DesignKey& key : design_keys()) {
        if (key.type == KeyType::Table) continue;
        const std::string name(key.path.substr(key.path.find('.') + 1));
        EXPECT_NE(text.str().find("`" + name + "`"), std::string::npos) << key.path;
    }
}

}  // namespace
}  // namespace torvex::simulate
