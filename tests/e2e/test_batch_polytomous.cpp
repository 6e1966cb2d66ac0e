// The mixed-format example (examples/mixed: 20 3PL, 5 graded response and
// 5 generalized partial credit items) run by the built program: its CSV as
// checked in, the JSON's steps as arrays, the page's cards, and the
// refusals of what a test with polytomous items does not yet have.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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
}

TEST(BatchPolytomous, WhatPolytomousTestsDoNotHaveIsRefusedAtItsKey) {
    const struct {
        const char* option;
        const char* value;
        const char* message;
    } cases[] = {
        {"--set", "outputs.report=report.out", "outputs.report: the test has polytomous items"},
        {"--set", "replication.relink=true", "replication.relink: the test has polytomous items"},
        {"--set", "linking.purify.enabled=true",
         "purification over polytomous anchors is not in batch runs yet"},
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
