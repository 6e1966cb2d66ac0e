// Jobs whose groups are given by response files, end to end: bad data
// refused with its file, line and column and an honest exit status, or
// told as a status; what `check` says it will calibrate.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_torvex.hpp"
#include "support/scratch.hpp"

namespace torvex::e2e {
namespace {

namespace fs = std::filesystem;
using testing::run_torvex_with;
using testing::ScratchDir;
using testing::write_bytes;

// Responses of 8 persons to three items that every calibration can take.
const std::string GOOD = "id,Q1,Q2,Q3\np1,1,0,1\np2,0,0,1\np3,1,1,0\np4,0,1,1\np5,1,1,1\n"
                         "p6,0,0,0\np7,1,0,0\np8,0,1,0\n";

// A 2PL job of the reference group's responses r.csv and the focal
// group's `focal` (its keys), with more keys in `more`.
std::string job_of(const std::string& reference_keys, const std::string& focal,
                   const std::string& more = "") {
    return "[model]\nparameters = 2\nmetric = \"logistic\"\n" + more +
           "\n[reference]\nresponses = \"r.csv\"\n" + reference_keys + "\n[focal]\n" + focal +
           "\n[outputs]\ncsv = \"items.csv\"\n";
}

const std::string FOCAL_RESPONSES = "responses = \"f.csv\"\nid = \"id\"";

TEST(ResponseRuns, BadDataIsRefusedWithItsPlace) {
    const struct {
        const char* what;
        std::string responses;
        std::string keys;
        std::string focal;
        std::string expected;  // in standard error
    } cases[] = {
        {"an item everyone answers right", "id,Q1,Q2,Q3\np1,1,0,1\np2,1,0,1\np3,1,1,0\np4,1,1,1\n"
         "p5,1,1,1\np6,1,0,0\np7,1,0,0\n", "id = \"id\"", FOCAL_RESPONSES,
         "r.csv:1:2: item \"Q1\": every person who answered it answered right (1) (7 persons)"},
        {"an item no one answers", "id,Q1,Q2,Q3\np1,NA,0,1\np2,.,0,1\np3,,1,0\np4,NA,1,1\n"
         "p5,NA,1,0\np6,NA,0,0\np7,NA,1,0\n", "id = \"id\"", FOCAL_RESPONSES,
         "r.csv:1:2: item \"Q1\": no person answered it"},
        {"a code that is not 0 or 1", "id,Q1,Q2,Q3\np1,1,0,1\np2,0,2,1\n", "id = \"id\"",
         FOCAL_RESPONSES, "r.csv:3:3: column \"Q2\": \"2\" is not a response"},
        {"a negative weight", "w,Q1,Q2,Q3\n1,1,0,1\n-2,0,1,1\n", "weight = \"w\"",
         FOCAL_RESPONSES, "r.csv:3:1: column \"w\": the weight is -2; a weight cannot be below 0"},
        {"a ragged row", "id,Q1,Q2,Q3\np1,1,0,1\np2,0,1\n", "id = \"id\"", FOCAL_RESPONSES,
         "r.csv:3: the row has 3 fields, but the header names 4 columns"},
        {"a group of three persons", "id,Q1,Q2,Q3\np1,1,0,1\np2,0,1,1\np3,1,1,0\n", "id = \"id\"",
         FOCAL_RESPONSES,
         "r.csv: the group has 3 persons with a response, fewer than the 6 item parameters"},
        {"items that match no table", GOOD, "id = \"id\"",
         "file = \"f_table.csv\"\nformat = \"csv\"",
         "f_table.csv: column \"label\": labels found in the focal group only: \"X1\", \"X2\""},
        {"a file and responses both", GOOD, "id = \"id\"\nfile = \"f.csv\"", FOCAL_RESPONSES,
         "give the group's parameter file (reference.file) or its responses "
         "(reference.responses), not both"},
        {"a weight column the file lacks", GOOD, "id = \"id\"\nweight = \"w\"", FOCAL_RESPONSES,
         "r.csv:1: reference.weight names the column \"w\", which the header row does not have"},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        write_bytes(dir.path() / "r.csv", c.responses);
        write_bytes(dir.path() / "f.csv", GOOD);
        write_bytes(dir.path() / "f_table.csv",
                    "label,a,b,var_a,var_b,cov_ab\nX1,1,0,0.1,0.1,0\nX2,1,0,0.1,0.1,0\n");
        write_bytes(dir.path() / "job.toml", job_of(c.keys, c.focal, "[equating]\na = 1\n"));
        for (const char* command : {"check", "run"}) {
            const testing::RunResult r = run_torvex_with(dir.path(), {command, "job.toml"});
            EXPECT_EQ(r.status, 2) << c.what << " (" << command << ")\n" << r.err;
            EXPECT_NE(r.err.find(c.expected), std::string::npos)
                << c.what << " (" << command << ")\n" << r.err;
            EXPECT_FALSE(fs::exists(dir.path() / "items.csv")) << c.what;
        }
    }
}

TEST(ResponseRuns, CheckSaysWhatItWillCalibrate) {
    ScratchDir dir;
    // LSAT6's response patterns with their counts, and a person who
    // answered nothing (left out, and said so).
    const fs::path lsat = fs::path(TORVEX_SOURCE_DIR) / "examples" / "lsat6" / "lsat6_patterns.csv";
    std::string patterns = testing::read_bytes(lsat);
    ASSERT_FALSE(patterns.empty()) << lsat;
    write_bytes(dir.path() / "r.csv", patterns + "NA,NA,NA,NA,NA,2\n");
    write_bytes(dir.path() / "f.csv", patterns);
    write_bytes(dir.path() / "job.toml",
                job_of("count = \"count\"", "responses = \"f.csv\"\ncount = \"count\"",
                       "[calibration]\npoints = 21\n[linking]\nmethod = \"mean-sigma\"\n") +
                    "calibration = \"lsat\"\n");
    const testing::RunResult r = run_torvex_with(dir.path(), {"check", "job.toml"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* line :
         {"calibration: the reference group from r.csv, 1000 persons in 30 patterns, 5 items, "
          "1 rows without a response left out\n",
          "calibration: the focal group from f.csv, 1000 persons in 30 patterns, 5 items\n",
          "calibration: marginal maximum likelihood, 2PL, 21 Gauss-Hermite points, at most 2000 "
          "cycles, covariance observed information\n",
          "items: 5, matched by label\n", "outputs.calibration: lsat_reference_parameters.csv\n",
          "outputs.calibration: lsat_focal_covariance.csv\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    EXPECT_TRUE(testing::folder_contents(dir.path()).size() == 3u);  // nothing written
}

}  // namespace
}  // namespace torvex::e2e
