// Covariance files: the kept matrix over the analysed items in the run's
// order, whatever the order of the file's rows and columns, its names'
// aliases, and the names it passes over.
#include <gtest/gtest.h>

#include <cstdio>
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

// A matrix of many rows (600, more than one block of the factorisation and
// of the parallel split): read as written, with the corner cell holding a
// line end (which sends the whole file through the splitter in order) the
// same, and with the last row's pivot made negative refused by that row.
TEST(CovarianceFile, LargeMatricesReadAsWrittenAndRefusedByTheFaultyRow) {
    constexpr int ITEMS = 200, ROWS = 3 * ITEMS;
    std::vector<std::string> names, items;
    for (int i = 1; i <= ITEMS; ++i) {
        items.push_back(std::to_string(i).insert(0, 1, 'I'));
        for (const char* prefix : {"Dscrmn.", "Dffclt.", "Gussng."}) {
            std::string name = prefix;
            names.push_back(name.append(items.back()));
        }
    }
    // Diagonally dominant, so positive definite: 1 on the diagonal, small
    // entries (exact in binary) elsewhere.
    auto entry = [](int r, int c) {
        return r == c ? 1.0 : ((r * 7 + c * 7) % 5 - 2) / 2048.0;
    };
    auto file = [&](const std::string& corner, double last_pivot) {
        std::string text = corner;
        for (const std::string& name : names) text.append(",\"").append(name).append("\"");
        text += "\n";
        char cell[32];
        for (int r = 0; r < ROWS; ++r) {
            text.append("\"").append(names[r]).append("\"");
            for (int c = 0; c < ROWS; ++c) {
                const double v = r == ROWS - 1 && c == ROWS - 1 ? last_pivot : entry(r, c);
                std::snprintf(cell, sizeof cell, ",%.17g", v);
                text += cell;
            }
            text += "\n";
        }
        return text;
    };
    ScratchDir scratch;
    for (const char* corner : {"\"\"", "\"row\nnames\""}) {
        const std::string path = scratch.put("v.csv", file(corner, 1.0));
        const CovarianceReading r = read_covariance(path, items, items,
                                                    ModelKind::ThreeParameterFreeC, "reference.covariance");
        ASSERT_TRUE(r.faults.empty()) << corner << ": " << r.faults.front().text();
        ASSERT_EQ(r.matrix.values.size(), std::size_t{ROWS} * ROWS);
        bool same = true;
        for (int k = 0; k < ROWS * ROWS; ++k)
            same = same && r.matrix.values[k] == entry(k / ROWS, k % ROWS);
        EXPECT_TRUE(same) << corner;
    }
    const std::string path = scratch.put("v.csv", file("\"\"", -1.0));
    const CovarianceReading r = read_covariance(path, items, items, ModelKind::ThreeParameterFreeC,
                                                "reference.covariance");
    ASSERT_EQ(r.faults.size(), 1u);
    const std::string text = r.faults.front().text();
    EXPECT_NE(text.find("not positive semi-definite"), std::string::npos) << text;
    EXPECT_NE(text.find("Gussng.I200"), std::string::npos) << text;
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
