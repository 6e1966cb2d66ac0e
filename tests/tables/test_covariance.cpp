// Covariance files: the kept matrix over the analysed items in the run's
// order, whatever the order of the file's rows and columns, its names'
// aliases, and the names it passes over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scratch.hpp"
#include "tables/covariance.hpp"

namespace torvex::tables {
namespace {

using testing::ScratchDir;

TEST(CovarianceFile, KeepsTheAnalysedItemsInTheRunsOrder) {
    ScratchDir scratch;
    // Items Q1..Q3 of a 3PL calibration, rows in another order than the
    // columns, names by every prefix family; the run analyses Q3 then Q1
    // under two parameters: Q2 and the c entries are passed over (Q2's
    // row holds an NA and c's an asymmetric cell, never looked at).
    const std::string path = scratch.put(
        "v.csv",
        "\"\",\"a.Q1\",\"B.Q1\",\"Gussng.Q1\",\"Discrimination.Q3\",\"difficulty.Q3\",\"b.Q2\"\n"
        "\"Dffclt.Q3\",0.03,0.04,9,0.5,2.0,1\n"
        "\"g.Q1\",0,0,1,7,9,1\n"
        "\"b.Q2\",NA,1,1,1,1,1\n"
        "\"Dscrmn.Q1\",1.0,0.1,0,0.02,0.03,1\n"
        "\"Dscrmn.Q3\",0.02,0.01,0,0.25,0.5,1\n"
        "\"Dffclt.Q1\",0.1,0.4,0,0.01,0.04,1\n");
    const CovarianceReading r = read_covariance(path, {"Q3", "Q1"}, {"Q1", "Q2", "Q3"},
                                                ModelKind::TwoParameter, "focal.covariance");
    ASSERT_TRUE(r.faults.empty()) << r.faults.front().text();
    const std::vector<CovarianceEntry> entries = {
        {0, Parameter::A}, {0, Parameter::B}, {1, Parameter::A}, {1, Parameter::B}};
    EXPECT_EQ(r.matrix.entries, entries);
    const std::vector<double> expected = {0.25, 0.5,  0.02, 0.01,  //
                                          0.5,  2.0,  0.03, 0.04,  //
                                          0.02, 0.03, 1.0,  0.1,   //
                                          0.01, 0.04, 0.1,  0.4};
    EXPECT_EQ(r.matrix.values, expected);
    EXPECT_EQ(r.matrix.row(1, Parameter::B), 3u);
    EXPECT_FALSE(r.matrix.row(1, Parameter::C));
    // Each item's own block as the table's columns, in single precision.
    EXPECT_EQ(r.blocks[Parameter::VA], (std::vector<float>{0.25f, 1.0f}));
    EXPECT_EQ(r.blocks[Parameter::VB], (std::vector<float>{2.0f, 0.4f}));
    EXPECT_EQ(r.blocks[Parameter::CAB], (std::vector<float>{0.5f, 0.1f}));
    EXPECT_TRUE(r.blocks[Parameter::VC].empty());
}

TEST(CovarianceFile, MatrixParametersFollowTheModel) {
    using P = Parameter;
    EXPECT_EQ(matrix_parameters(ModelKind::OneParameter), (std::vector<P>{P::B}));
    EXPECT_EQ(matrix_parameters(ModelKind::TwoParameter), (std::vector<P>{P::A, P::B}));
    EXPECT_EQ(matrix_parameters(ModelKind::ThreeParameterFixedC), (std::vector<P>{P::A, P::B}));
    EXPECT_EQ(matrix_parameters(ModelKind::ThreeParameterFreeC),
              (std::vector<P>{P::A, P::B, P::C}));
}

}  // namespace
}  // namespace torvex::tables
