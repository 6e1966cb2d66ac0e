// Batch runs of one reference and several focal groups ([[focal]] tables),
// end to end: each group's rows of the long CSV and its JSON are those of
// that pair's two-group run, byte for byte; with one focal group the joint
// Wald test is the pair's Lord's chi-square; the example's outputs are as
// checked in; and a job's faults in its groups are told with their places.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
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
using testing::read_bytes;
using testing::run_torvex_with;
using testing::RunResult;
using testing::ScratchDir;

const fs::path EXAMPLE = fs::path(TORVEX_SOURCE_DIR) / "examples" / "groups";
const char* const NAMES[] = {"spanish", "german", "french"};

// The job's head: the model, the reference and the linking, with `extra`
// keys after [linking] (its purification, [groups], [lord]).
std::string head(const std::string& linking) {
    return "match = \"common\"\n[model]\nparameters = 2\nmetric = \"logistic\"\nmatrices = true\n"
           "[reference]\nfile = \"reference.csv\"\nformat = \"csv\"\n" + linking;
}

std::string focal_table(const std::string& name, bool named) {
    return std::string(named ? "[[focal]]\nname = \"" + name + "\"\n" : "[focal]\n") + "file = \"" +
           name + ".csv\"\nformat = \"csv\"\n";
}

RunResult run_job(const fs::path& folder, const std::string& name, const std::string& text) {
    testing::write_bytes(folder / name, text);
    return run_torvex_with(folder, {"run", name});
}

// Each pair's rows of the long CSV, and its document in the JSON, equal
// that pair's two-group run: the linking methods with each group purified
// on its own, and given constants.
TEST(BatchGroups, EachGroupIsItsTwoGroupRun) {
    const std::string linkings[] = {
        "[linking]\nmethod = \"haebara\"\nadjust = \"bh\"\n[linking.purify]\nenabled = true\n"
        "statistic = \"chi-square-linked\"\n",
        "[linking]\nmethod = \"mean-mean\"\n[lord]\nparameters = \"intercept\"\n",
        "[equating]\na = 1.1\nk = 0.2\n"};
    for (const std::string& linking : linkings) {
        SCOPED_TRACE(linking);
        ScratchDir dir;
        copy_inputs(EXAMPLE, dir.path());
        std::string job = head(linking);
        for (const char* name : NAMES) job += focal_table(name, true);
        if (linking.find("purify") != std::string::npos) job += "[groups]\npurify = \"group\"\n";
        job += "[outputs]\ncsv = \"all.csv\"\njson = \"all.json\"\n";
        const RunResult all = run_job(dir.path(), "all.toml", job);
        ASSERT_EQ(all.status, 0) << all.err;
        const std::vector<std::string> long_rows = lines_of(read_bytes(dir.path() / "all.csv"));
        const nlohmann::json doc = nlohmann::json::parse(read_bytes(dir.path() / "all.json"));
        std::size_t at = 1;
        for (std::size_t k = 0; k < std::size(NAMES); ++k) {
            const std::string name = NAMES[k];
            const RunResult pair = run_job(
                dir.path(), name + ".toml",
                head(linking) + focal_table(name, false) + "[outputs]\ncsv = \"" + name +
                    "_pair.csv\"\njson = \"" + name + "_pair.json\"\n");
            ASSERT_EQ(pair.status, 0) << pair.err;
            const std::vector<std::string> rows = lines_of(read_bytes(dir.path() / (name + "_pair.csv")));
            EXPECT_EQ(long_rows.front(), "group," + rows.front());
            for (std::size_t r = 1; r < rows.size(); ++r, ++at) {
                ASSERT_LT(at, long_rows.size());
                EXPECT_EQ(long_rows[at], name + "," + rows[r]);
            }
            nlohmann::json alone = nlohmann::json::parse(read_bytes(dir.path() / (name + "_pair.json")));
            nlohmann::json within = doc["groups"][k]["run"];
            EXPECT_EQ(doc["groups"][k]["name"], name);
            // The echo of the job names other files; everything computed is the same.
            alone.erase("job");
            within.erase("job");
            EXPECT_EQ(within, alone);
        }
        EXPECT_EQ(at, long_rows.size());
    }
}

// Joint purification: every group's final constants come from the named
// anchors less the items the joint test flagged in the round before, the
// same in every group, and each group's figures are its two-group run on
// those anchors without purification.
TEST(BatchGroups, JointPurificationTakesFlaggedItemsOutOfEveryGroup) {
    ScratchDir dir;
    copy_inputs(EXAMPLE, dir.path());
    const RunResult run = run_torvex_with(dir.path(), {"run", "job.toml"});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json doc = nlohmann::json::parse(read_bytes(dir.path() / "run.json"));
    const nlohmann::json& rounds = doc["joint"]["rounds"];
    ASSERT_GE(rounds.size(), 2u);
    const std::vector<std::string> flagged = rounds[rounds.size() - 2]["flagged"];
    EXPECT_EQ(flagged, rounds.back()["flagged"].get<std::vector<std::string>>());
    ASSERT_FALSE(flagged.empty());
    const std::vector<std::string> long_rows = lines_of(read_bytes(dir.path() / "items.csv"));
    for (std::size_t k = 0; k < std::size(NAMES); ++k) {
        const std::string name = NAMES[k];
        const nlohmann::json& items = doc["groups"][k]["run"]["items"];
        std::string anchors = "[";
        std::size_t count = 0;
        for (const nlohmann::json& item : items) {
            const std::string label = item["label"];
            if (std::find(flagged.begin(), flagged.end(), label) != flagged.end()) continue;
            anchors += (count++ ? ", \"" : "\"") + label + "\"";
        }
        anchors += "]";
        const std::vector<int> used = doc["groups"][k]["run"]["linking"]["rounds"][0]["anchors"];
        EXPECT_EQ(used.size(), count) << name;
        const RunResult pair = run_job(
            dir.path(), name + ".toml",
            head("[linking]\nmethod = \"haebara\"\nadjust = \"holm\"\nanchors = " + anchors + "\n") +
                focal_table(name, false) + "[outputs]\ncsv = \"" + name + "_pair.csv\"\n");
        ASSERT_EQ(pair.status, 0) << pair.err;
        const std::vector<std::string> rows = lines_of(read_bytes(dir.path() / (name + "_pair.csv")));
        std::size_t matched = 0;
        for (std::size_t r = 1; r < rows.size(); ++r)
            for (const std::string& row : long_rows)
                if (row == name + "," + rows[r]) ++matched;
        EXPECT_EQ(matched, rows.size() - 1) << name;
    }
}

// groups.adjust = "items-and-groups": one family over every item and
// group; Bonferroni then multiplies by the tests of all groups.
TEST(BatchGroups, AdjustmentOverItemsAndGroups) {
    ScratchDir dir;
    copy_inputs(EXAMPLE, dir.path());
    std::string job = head("[linking]\nmethod = \"mean-mean\"\nadjust = \"bonferroni\"\n");
    for (const char* name : NAMES) job += focal_table(name, true);
    job += "[groups]\nadjust = \"items-and-groups\"\n[outputs]\ncsv = \"all.csv\"\n";
    const RunResult run = run_job(dir.path(), "all.toml", job);
    ASSERT_EQ(run.status, 0) << run.err;
    auto table = csv_columns(read_bytes(dir.path() / "all.csv"));
    const std::vector<std::string>& p = table["p_chi"];
    const std::vector<std::string>& adjusted = table["p_chi_adjusted"];
    ASSERT_EQ(p.size(), 119u);
    for (std::size_t i = 0; i < p.size(); ++i) {
        const double expected = std::min(1.0, 119.0 * std::stod(p[i]));
        EXPECT_NEAR(std::stod(adjusted[i]), expected, 1e-6 * std::max(expected, 1e-30)) << i;
    }
}

// With a single [[focal]] table the joint Wald test is the pair's Lord's
// chi-square, plain and with the linking error, in either parameterisation.
TEST(BatchGroups, OneGroupJointTestIsLordsChiSquare) {
    for (const char* form : {"difficulty", "intercept"}) {
        SCOPED_TRACE(form);
        ScratchDir dir;
        copy_inputs(EXAMPLE, dir.path());
        const RunResult run = run_job(
            dir.path(), "one.toml",
            head("[linking]\nmethod = \"haebara\"\n[lord]\nparameters = \"" + std::string(form) +
                 "\"\n") +
                focal_table("german", true) + "[outputs]\ncsv = \"one.csv\"\n");
        ASSERT_EQ(run.status, 0) << run.err;
        auto items = csv_columns(read_bytes(dir.path() / "one.csv"));
        auto joint = csv_columns(read_bytes(dir.path() / "one_joint.csv"));
        ASSERT_EQ(items["chi"].size(), 40u);
        EXPECT_EQ(joint["wald"], items["chi"]);
        EXPECT_EQ(joint["wald_p"], items["p_chi"]);
        EXPECT_EQ(joint["wald_linked"], items["chi_linked"]);
        EXPECT_EQ(joint["wald_linked_p"], items["p_chi_linked"]);
        for (const std::string& df : joint["wald_df"]) EXPECT_EQ(df, "2");
    }
}

// The example's outputs as checked in (examples/groups/expected/), and
// the df rule: I40, which one group lacks, is tested over two groups.
TEST(BatchGroups, ExampleOutputs) {
    ScratchDir dir;
    copy_inputs(EXAMPLE, dir.path());
    const RunResult run = run_torvex_with(dir.path(), {"run", "job.toml", "--html", "page.html"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The page: a card per item, with the reference curve and one curve per
    // group holding the item (I40: two groups), and the chart.
    const std::string page = read_bytes(dir.path() / "page.html");
    auto count = [](const std::string& text, const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count(page, "<figure class=\"item"), 40u);
    const std::size_t i40 = page.find("id=\"item-40\"");
    ASSERT_NE(i40, std::string::npos);
    EXPECT_EQ(count(page.substr(i40, page.find("</figure>", i40) - i40), "<polyline"), 3u);
    EXPECT_EQ(count(page, "<polyline"), 39u * 4u + 3u);
    EXPECT_NE(page.find("id=\"chart\""), std::string::npos);
    for (const char* file : {"items.csv", "items_joint.csv"})
        EXPECT_EQ(read_bytes(dir.path() / file), read_bytes(EXAMPLE / "expected" / file)) << file;
    auto joint = csv_columns(read_bytes(dir.path() / "items_joint.csv"));
    ASSERT_EQ(joint["label"].size(), 40u);
    EXPECT_EQ(joint["label"].back(), "I40");
    EXPECT_EQ(joint["groups"].back(), "2");
    EXPECT_EQ(joint["wald_df"].back(), "4");
    EXPECT_EQ(joint["wald_df"].front(), "6");
    EXPECT_EQ(joint["area_df"].front(), "3");
}

// One long table with a group column gives the outputs of a file per
// group; its faults name the column and the values.
TEST(BatchGroups, LongTableWithAGroupColumn) {
    ScratchDir dir;
    copy_inputs(EXAMPLE, dir.path());
    // The four tables as one, the groups' rows interleaved, the group
    // column in the middle.
    std::vector<std::vector<std::string>> tables;
    for (const char* name : {"reference", "spanish", "german", "french"})
        tables.push_back(lines_of(read_bytes(dir.path() / (std::string(name) + ".csv"))));
    const std::string names[] = {"ref", "spanish", "german", "french"};
    auto with_group = [](const std::string& row, const std::string& group) {
        const std::size_t comma = row.find(',', row.find(',') + 1);
        return row.substr(0, comma) + "," + group + row.substr(comma);
    };
    std::string text = with_group(tables[0][0], "Group") + "\n";
    for (std::size_t r = 1; r < tables[0].size(); ++r)
        for (std::size_t t = 0; t < tables.size(); ++t)
            if (r < tables[t].size()) text += with_group(tables[t][r], names[t]) + "\n";
    testing::write_bytes(dir.path() / "long.csv", text);
    std::string job = read_bytes(dir.path() / "job.toml");
    job = job.substr(0, job.find("[reference]")) +
          "[reference]\nfile = \"long.csv\"\nformat = \"csv\"\n" + job.substr(job.find("[linking]"));
    job.insert(job.find("[groups]") + 9, "column = \"group\"\nreference = \"ref\"\n");
    const RunResult run = run_job(dir.path(), "long.toml", job);
    ASSERT_EQ(run.status, 0) << run.err << job;
    for (const char* file : {"items.csv", "items_joint.csv"})
        EXPECT_EQ(read_bytes(dir.path() / file), read_bytes(EXAMPLE / "expected" / file)) << file;
    const struct {
        std::string from, to, message;
    } faults[] = {
        {"reference = \"ref\"", "reference = \"english\"",
         "groups.reference: \"english\" is no value of the column \"group\""},
        {"column = \"group\"", "column = \"grp\"", "the header row has no column \"grp\""},
        {"[groups]", "[focal]\nfile = \"german.csv\"\nformat = \"csv\"\n[groups]",
         "focal: a job with groups.column takes every group from the [reference] table"},
    };
    for (const auto& f : faults) {
        std::string bad = job;
        bad.replace(bad.find(f.from), f.from.size(), f.to);
        const RunResult refused = run_job(dir.path(), "bad.toml", bad);
        EXPECT_EQ(refused.status, 2);
        EXPECT_NE(refused.err.find(f.message), std::string::npos) << refused.err;
    }
}

// Faults of the groups, each at its place; nothing is written.
TEST(BatchGroups, FaultsAtTheirPlaces) {
    const struct {
        std::string focal;   // the focal tables and anything after them
        std::string message;
    } cases[] = {
        {focal_table("german", true) + "[[focal]]\nname = \"german\"\nfile = \"french.csv\"\nformat = \"csv\"\n",
         "focal[2].name: \"german\" names another focal group too"},
        {"[[focal]]\nfile = \"german.csv\"\nformat = \"csv\"\n", "missing key \"focal[1].name\""},
        {"[[focal]]\nname = \"  \"\nfile = \"german.csv\"\nformat = \"csv\"\n",
         "focal[1].name: is empty"},
        {focal_table("german", true) + "[[focal]]\nname = \"x\"\nfile = \"none.csv\"\nformat = \"csv\"\n",
         "focal[2].file: cannot open \"none.csv\""},
        {focal_table("german", true) + "[[focal]]\nname = \"x\"\nfile = \"french.csv\"\nformat = \"csv\"\nskip = \"a\"\n",
         "focal[2].skip: expected a whole number"},
        {focal_table("german", false) + "name = \"g\"\n", "focal.name: names a group of [[focal]] tables"},
        {focal_table("german", false) + "[groups]\npurify = \"group\"\n",
         "groups.purify: applies to a job of several focal groups"},
        {focal_table("german", true) + "[outputs]\nreport = \"r.out\"\n",
         "outputs.report: the fixed-width report holds two groups"},
        {focal_table("german", true) + "[linking.purify]\nenabled = true\nstatistic = \"cua\"\nthreshold = 0.1\n",
         "linking.purify.statistic: joint purification"},
        {focal_table("german", true) + "[[focal]]\nname = \"x\"\nresponses = \"french.csv\"\n",
         "focal[1].file: the other focal groups are given by their responses: give every focal "
         "group by its responses"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.focal);
        ScratchDir dir;
        copy_inputs(EXAMPLE, dir.path());
        std::string job = head("[linking]\nmethod = \"mean-mean\"\n") + c.focal;
        if (job.find("[outputs]") == std::string::npos) job += "[outputs]\ncsv = \"x.csv\"\n";
        const RunResult run = run_job(dir.path(), "bad.toml", job);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(dir.path() / "x.csv"));
    }
}

// --set names a key of one of several groups as focal[N].KEY, as their
// faults do: it changes that group alone; focal.KEY (which would replace
// every group) and a group the job lacks are refused with the form that
// works.
TEST(BatchGroups, SettingsOfOneGroup) {
    ScratchDir dir;
    copy_inputs(EXAMPLE, dir.path());
    const std::string job = head("[linking]\nmethod = \"mean-mean\"\n") +
                            focal_table("spanish", true) + focal_table("german", true) +
                            "[outputs]\ncsv = \"x.csv\"\n";
    testing::write_bytes(dir.path() / "job.toml", job);
    const RunResult set = run_torvex_with(dir.path(), {"check", "job.toml", "--set",
                                                       "focal[2].file=\"french.csv\""});
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_NE(set.out.find("focal group \"spanish\": spanish.csv"), std::string::npos) << set.out;
    EXPECT_NE(set.out.find("focal group \"german\": french.csv"), std::string::npos) << set.out;
    const struct {
        std::string setting, message;
    } refused[] = {
        {"focal[2].file=\"none.csv\"",
         "--set focal[2].file=\"none.csv\": focal[2].file: cannot open \"none.csv\""},
        {"focal[2].skip=x", "focal[2].skip: expected a whole number"},
        {"focal.file=\"french.csv\"", "the job has 2 [[focal]] tables: name the group by its "
                                      "number, as the group's faults do, such as focal[1].file=..."},
        {"focal[3].file=\"french.csv\"", "focal[3]: the job has 2 [[focal]] tables, focal[1] to focal[2]"},
        {"focal[0].skip=1", "focal[0]: the job has 2 [[focal]] tables"},
        {"focal[1].name=german", "focal[2].name: \"german\" names another focal group too"},
    };
    for (const auto& r : refused) {
        const RunResult run = run_torvex_with(dir.path(), {"run", "job.toml", "--set", r.setting});
        EXPECT_EQ(run.status, 2) << r.setting;
        EXPECT_NE(run.err.find(r.message), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(dir.path() / "x.csv"));
    }
    // A job of one [focal] table takes focal.KEY, and refuses focal[N].KEY.
    testing::write_bytes(dir.path() / "pair.toml", head("[linking]\nmethod = \"mean-mean\"\n") +
                                                       focal_table("german", false));
    const RunResult pair = run_torvex_with(dir.path(), {"check", "pair.toml", "--set",
                                                        "focal[1].file=\"french.csv\""});
    EXPECT_EQ(pair.status, 2);
    EXPECT_NE(pair.err.find("the job has no [[focal]] tables: its one focal group is the [focal] "
                            "table, whose keys are set as focal.file=..."),
              std::string::npos)
        << pair.err;
}

}  // namespace
}  // namespace torvex::e2e
