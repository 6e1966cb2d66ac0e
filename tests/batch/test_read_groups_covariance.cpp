// The groups' full covariance matrices as a batch run keeps them for later
// steps: over the analysed items only, in the run's item order, each
// group's by its own labels.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "job/read_job.hpp"
#include "run/read_groups.hpp"
#include "support/record_files.hpp"
#include "support/scratch.hpp"

namespace torvex::batch {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

const fs::path EST2PL = fs::path(TORVEX_SOURCE_DIR) / "examples" / "est2pl";

TEST(GroupsCovariance, Est2plCommonItemsInTheRunsOrderWithTheirCrossCovariances) {
    ScratchDir scratch;
    for (const char* name : {"form1_a_b.csv", "form1_a_b_vcov.csv"})
        fs::copy_file(EST2PL / name, scratch.path() / name);
    const std::string text =
        "match = \"common\"\n[model]\nparameters = 2\nmetric = \"logistic\"\nmatrices = true\n"
        "covariances = \"zero\"\n"
        "[reference]\nfile = \"ref.csv\"\nformat = \"csv\"\n"
        "[focal]\nfile = \"form1_a_b.csv\"\nformat = \"csv\"\ncovariance = \"form1_a_b_vcov.csv\"\n"
        "[outputs]\njson = \"out.json\"\n";
    // The reference table: form 1's common items I40 down to I31, with
    // standard errors.
    std::string reference = "label,a,b,se_a,se_b\n";
    for (int i = 40; i >= 31; --i)
        reference.append("I").append(std::to_string(i)).append(",1.0,0.0,0.1,0.1\n");
    scratch.put("ref.csv", reference);
    const job::Reading read = job::read_job(scratch.put("job.toml", text), {}, testing::record_files());
    ASSERT_TRUE(read.faults.empty()) << read.faults.front().text();
    const GroupsReading groups = read_groups(read.job, testing::record_files());
    ASSERT_TRUE(groups.complete) << (groups.faults.empty() ? "" : groups.faults.front().text());
    EXPECT_FALSE(groups.groups.reference_covariance);
    ASSERT_TRUE(groups.groups.focal_covariance);
    const tables::CovarianceMatrix& m = *groups.groups.focal_covariance;
    ASSERT_EQ(m.size(), 20u);
    EXPECT_EQ(groups.groups.labels.front(), "I40");
    // Rows a, b of I40 first; cells as form1_a_b_vcov.csv writes them
    // (rows Dscrmn.I40, Dffclt.I31; columns Dffclt.I40, Dscrmn.I39).
    const std::size_t a40 = *m.row(0, Parameter::A), b40 = *m.row(0, Parameter::B);
    const std::size_t b31 = *m.row(9, Parameter::B), a39 = *m.row(1, Parameter::A);
    EXPECT_EQ(a40, 0u);
    EXPECT_EQ(b40, 1u);
    EXPECT_DOUBLE_EQ(m(a40, b40), -0.0011220952595693);
    EXPECT_DOUBLE_EQ(m(b31, a39), -7.06645843069718e-05);
    EXPECT_EQ(groups.groups.focal[Parameter::CAB][0], static_cast<float>(-0.0011220952595693));
}

}  // namespace
}  // namespace torvex::batch
