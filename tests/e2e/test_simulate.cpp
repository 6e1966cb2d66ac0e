// torvex simulate: a small study run whole on one thread and on all, in 4
// shards merged, and interrupted after some replications and resumed,
// gives the same bytes in every output; merge refuses shards that do not
// make one study.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_torvex.hpp"
#include "support/scratch.hpp"

namespace torvex::e2e {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::run_torvex_with;
using testing::RunResult;
using testing::ScratchDir;
using testing::write_bytes;

// Four conditions (no DIF and DIF in b, separate calibrations linked by
// Haebara on 2 anchors and a concurrent one) of 3 replications.
std::string design(int replications = 3, int seed = 77) {
    // Only dif_size (0.0, 0.8) and calibration (separate, concurrent) hold two values, so the
    // crossing gives 2 x 2 = 4 conditions. With the default 3 replications that makes the 12 the
    // resume test counts on; a longer list here changes the counts expected there.
    return "[design]\nreplications = " + std::to_string(replications) + "\nseed = " +
           std::to_string(seed) +
           "\ntests = [\"lord\", \"lord-linked\", \"esa\", \"esa-linked\", \"h\", \"h-linked\", "
           "\"replication-esa\", \"replication-ncdif\"]\nreplication_draws = 100\n\n"
           "[factors]\nitems = [6]\nreference_persons = [200]\nfocal_persons = [200]\n"
           "focal_mean = [-0.5]\ndif_size = [0.0, 0.8]\ndif_share = [0.34]\nanchors = [2]\n"
           "linking = [\"haebara\"]\ncalibration = [\"separate\", \"concurrent\"]\n";
}

const char* const OUTPUTS[] = {"summary.csv", "summary.json", "records.csv", "simulation.html"};

void expect_same_outputs(const fs::path& a, const fs::path& b) {
    for (const char* name : OUTPUTS) {
        // A failed ASSERT leaves only this helper, not the test that called it: the remaining
        // names are skipped, the failure is recorded and the caller goes on.
        ASSERT_TRUE(fs::exists(b / name)) << b / name;
        EXPECT_EQ(read_bytes(a / name), read_bytes(b / name)) << name << " of " << b;
    }
}

// Builds the merge command up to its shard paths, in the order of `which`: shards_of("shards", {3,
// 1}) ends in shards/shard-3-of-4.json shards/shard-1-of-4.json. The caller must still append
// --out.
std::vector<std::string> shards_of(const std::string& dir, std::vector<int> which, int of = 4) {
    std::vector<std::string> args = {"simulate", "--merge"};
    for (const int i : which) args.push_back(dir + "/shard-" + std::to_string(i) + "-of-" + std::to_string(of) + ".json");
    return args;
}

// The one-thread run in "one" is the yardstick: the threaded, merged and resumed runs are each
// compared with it and not with one another, so its own exit status and row counts are checked
// first.
TEST(Simulate, WholeShardedThreadedAndResumedRunsAgree) {
    ScratchDir work;
    write_bytes(work.path() / "design.toml", design());
    const RunResult one = run_torvex_with(work.path(), {"simulate", "design.toml", "--out", "one", "--threads", "1"});
    ASSERT_EQ(one.status, 0) << one.err;
    const std::string csv = read_bytes(work.path() / "one" / "summary.csv");
    // 4 conditions x 8 tests, and a header.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 33);
    const std::string records = read_bytes(work.path() / "one" / "records.csv");
    // A header, then one line per condition, replication and item: 1 + 4 x 3 x 6 = 73.
    EXPECT_EQ(std::count(records.begin(), records.end(), '\n'), 1 + 4 * 3 * 6);

    const RunResult all = run_torvex_with(work.path(), {"simulate", "design.toml", "--out", "all"});
    ASSERT_EQ(all.status, 0) << all.err;
    expect_same_outputs(work.path() / "one", work.path() / "all");

    // Shards are numbered from 1 and share one output directory, where the numbers in their file
    // names keep them apart. Two threads in each run cover sharding and threading together.
    for (int i = 1; i <= 4; ++i) {
        const RunResult shard = run_torvex_with(
            work.path(), {"simulate", "design.toml", "--out", "shards", "--shard", std::to_string(i) + "/4",
                          "--threads", "2"});
        ASSERT_EQ(shard.status, 0) << shard.err;
    }
    // Given out of order: the merge puts the replications in their order.
    std::vector<std::string> merge = shards_of("shards", {3, 1, 4, 2});
    merge.insert(merge.end(), {"--out", "merged"});
    const RunResult merged = run_torvex_with(work.path(), merge);
    ASSERT_EQ(merged.status, 0) << merged.err;
    expect_same_outputs(work.path() / "one", work.path() / "merged");

    // Stopped after 5 of the 12 replications, as a killed run would be: the
    // checkpoint holds them, and no output is written.
    ASSERT_EQ(setenv("TORVEX_SIMULATE_STOP_AFTER", "5", 1), 0);
    const RunResult stopped = run_torvex_with(work.path(), {"simulate", "design.toml", "--out", "resumed"});
    // Cleared before the first assertion on the stopped run: a failing ASSERT leaves the test at
    // once, and a variable still set in this process could reach later runs and stop them after 5
    // replications as well.
    unsetenv("TORVEX_SIMULATE_STOP_AFTER");
    ASSERT_EQ(stopped.status, 130) << stopped.err;
    EXPECT_TRUE(fs::exists(work.path() / "resumed" / "checkpoint.json"));
    EXPECT_FALSE(fs::exists(work.path() / "resumed" / "summary.csv"));
    // What a run killed in the middle of writing its checkpoint leaves.
    write_bytes(work.path() / "resumed" / ".checkpoint.json.tmp-99999", "{\"cut");
    const RunResult resumed = run_torvex_with(work.path(), {"simulate", "design.toml", "--out", "resumed"});
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    // Equal outputs alone would not show a resume, since a run started afresh gives the same
    // bytes; this message shows that the 5 finished replications were taken over.
    EXPECT_NE(resumed.out.find("resumed: 5 of 12 replications"), std::string::npos) << resumed.out;
    EXPECT_FALSE(fs::exists(work.path() / "resumed" / "checkpoint.json"));
    EXPECT_FALSE(fs::exists(work.path() / "resumed" / ".checkpoint.json.tmp-99999"));
    expect_same_outputs(work.path() / "one", work.path() / "resumed");
}

TEST(Simulate, MergeRefusesShardsThatAreNotOneStudy) {
    ScratchDir work;
    // The other two designs differ from this one in one respect each: longer.toml in its
    // replications (2, not 1), reseeded.toml in its seed (78, not 77). A refusal can therefore be
    // pinned to that one difference.
    write_bytes(work.path() / "design.toml", design(1));
    write_bytes(work.path() / "longer.toml", design(2));
    write_bytes(work.path() / "reseeded.toml", design(1, 78));
    // Shard 4/4 of design.toml is not made: the missing-shard cases need the gap, and the shards
    // 4/4 of the other designs are offered in its place. Shard 2/3 supplies a file cut by another
    // count.
    const std::vector<std::pair<std::string, std::string>> runs = {
        {"design.toml", "1/4"}, {"design.toml", "2/4"}, {"design.toml", "3/4"},
        {"longer.toml", "4/4"}, {"reseeded.toml", "4/4"}, {"design.toml", "2/3"}};
    for (const auto& [file, shard] : runs) {
        // The name up to the first dot becomes the output directory, longer.toml going to longer/,
        // so that the two files called shard-4-of-4.json do not overwrite each other.
        const std::string dir = file.substr(0, file.find('.'));
        const RunResult r = run_torvex_with(work.path(), {"simulate", file, "--out", dir, "--shard", shard});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // Each message is a piece looked for in the error output, not the whole of it; the fingerprint
    // case ends at the open bracket, before the value. Order matters: where two shards disagree,
    // the message holds the later one against design/shard-1-of-4.json, given first.
    const struct {
        std::vector<std::string> shards;
        std::string message;
    } cases[] = {
        {{"design/shard-1-of-4.json", "design/shard-2-of-4.json", "design/shard-3-of-4.json"},
         "1 of 4 shards missing: shard-4-of-4.json"},
        {{"design/shard-1-of-4.json", "design/shard-3-of-4.json"},
         "2 of 4 shards missing: shard-2-of-4.json, shard-4-of-4.json"},
        {{"design/shard-1-of-4.json", "design/shard-2-of-4.json", "design/shard-3-of-4.json",
          "longer/shard-4-of-4.json"},
         "longer/shard-4-of-4.json: a shard of another design (fingerprint "},
        {{"design/shard-1-of-4.json", "design/shard-2-of-4.json", "design/shard-3-of-4.json",
          "reseeded/shard-4-of-4.json"},
         "reseeded/shard-4-of-4.json: a shard of another seed (78, not 77 of design/shard-1-of-4.json)"},
        {{"design/shard-1-of-4.json", "design/shard-1-of-4.json"},
         "design/shard-1-of-4.json: shard 1 of 4 is given twice (also design/shard-1-of-4.json)"},
        {{"design/shard-1-of-4.json", "design/shard-2-of-3.json"},
         "design/shard-2-of-3.json: one of 3 shards, not of 4 as design/shard-1-of-4.json"},
        {{"design.toml"}, "design.toml: not a partial result of torvex simulate"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"simulate", "--merge"};
        args.insert(args.end(), c.shards.begin(), c.shards.end());
        args.insert(args.end(), {"--out", "merged"});
        const RunResult r = run_torvex_with(work.path(), args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(work.path() / "merged" / "summary.csv")) << c.message;
    }
    // A checkpoint of another design is refused, never replaced.
    write_bytes(work.path() / "design" / "checkpoint.json",
                read_bytes(work.path() / "longer" / "shard-4-of-4.json"));
    // Without --shard this is a whole run, while the planted checkpoint is a shard of longer.toml;
    // it must be turned down with status 2 rather than resumed from.
    const RunResult r = run_torvex_with(work.path(), {"simulate", "design.toml", "--out", "design"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("checkpoint.json: the checkpoint of another design, seed or shard"), std::string::npos)
        << r.err;
}

// The command line's refusals, each with its message and status 2, and
// nothing written.
TEST(Simulate, RefusesBadArguments) {
    ScratchDir work;
    write_bytes(work.path() / "design.toml", design(1));
    // items = [3] is the fifth line and its 3 the tenth character, which is where the expected
    // 5:10 comes from.
    write_bytes(work.path() / "bad.toml", "[design]\nreplications = 1\nseed = 1\n[factors]\nitems = [3]\n");
    // a.json is never created, so the two merge cases show that the options are checked before a
    // shard is opened. missing.toml is absent too, but there the failed opening is itself the
    // expected refusal.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"simulate", "design.toml", "--out", "o", "--shard", "5/4"},
         "--shard takes I/N with 1 <= I <= N, not \"5/4\""},
        {{"simulate", "design.toml", "--out", "o", "--shard", "1of4"}, "--shard takes I/N"},
        {{"simulate", "--merge", "a.json"}, "simulate --merge needs --out DIR"},
        {{"simulate", "design.toml", "--merge", "a.json", "--out", "o"},
         "simulate --merge takes shards and --out, not a design or --shard"},
        {{"simulate"}, "simulate: the design file DESIGN is required (or --merge SHARD...)"},
        {{"simulate", "design.toml", "--threads", "0"}, "--threads takes from 1 to"},
        {{"simulate", "missing.toml", "--out", "o"}, "missing.toml: cannot open the design file: No such file or directory"},
        {{"simulate", "bad.toml", "--out", "o"},
         "bad.toml:5:10: factors.items: 3 is outside its range, 4 to 1000\n"
         "torvex: the design was refused (1 fault); nothing was written"},
    };
    for (const auto& c : cases) {
        const RunResult r = run_torvex_with(work.path(), c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        // The bad.toml message holds a line break, so this one search also demands that the fault
        // and the closing count stand on adjacent lines.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(work.path() / "o" / "summary.csv")) << c.message;
    }
}

}  // namespace
}  // namespace torvex::e2e
