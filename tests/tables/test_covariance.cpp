// Covariance files: the kept matrix over the analysed items in the run's
// order, whatever the order of the file's rows and columns, its names'
// aliases, and the names it passes over.
#include <gtest/gtest.h>

#include <cmath>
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

// A matrix in slope-intercept form (mirt's a1, d and g names) turned into
// a's and b's: against the delta method with the Jacobian of
// (a1, d, g) -> (a1 / D, -d / a1, g) by central differences, over the whole
// matrix (the cross-item cells too), from a file and from a matrix in
// memory, under the 3PL and under the 1PL (a fixed: b's variance alone).
TEST(CovarianceFile, SlopeInterceptNamesTurnedByTheDeltaMethod) {
    constexpr double D = 1.702;
    const std::vector<double> a = {0.8, 1.3}, b = {-0.4, 1.1};
    // (a1, d, g) of both items by rows, positive definite, with cross terms.
    const std::vector<double> v = {0.040, -0.010, 0.002, 0.004, 0.001, 0.000,   //
                                   -0.010, 0.090, -0.003, 0.002, 0.006, 0.001,  //
                                   0.002, -0.003, 0.010, 0.000, 0.001, 0.001,   //
                                   0.004, 0.002, 0.000, 0.060, 0.020, 0.003,    //
                                   0.001, 0.006, 0.001, 0.020, 0.120, -0.004,   //
                                   0.000, 0.001, 0.001, 0.003, -0.004, 0.020};
    const std::vector<std::string> names = {"a1.Q1", "d.Q1", "g.Q1", "a1.Q2", "d.Q2", "g.Q2"};
    // The Jacobian by central differences at each item's (a1, d, g), in the
    // parameters the model estimates (a1 fixed under the 1PL).
    const auto f = [](int k, double a1, double d, double g) {
        return k == 0 ? a1 / D : k == 1 ? -d / a1 : g;
    };
    const auto jacobian_of = [&](const std::vector<int>& free) {
        std::vector<double> jacobian(36, 0.0);
        constexpr double h = 1e-6;
        for (int i = 0; i < 2; ++i) {
            const double point[3] = {D * a[i], -D * a[i] * b[i], 0.2};
            for (int k = 0; k < 3; ++k)
                for (int l : free) {
                    double up[3] = {point[0], point[1], point[2]};
                    double down[3] = {point[0], point[1], point[2]};
                    up[l] += h;
                    down[l] -= h;
                    jacobian[(3 * i + k) * 6 + 3 * i + l] =
                        (f(k, up[0], up[1], up[2]) - f(k, down[0], down[1], down[2])) / (2 * h);
                }
        }
        return jacobian;
    };
    const auto expected = [&](const std::vector<double>& jacobian, int r, int c) {  // J V J'
        double sum = 0.0;
        for (int k = 0; k < 6; ++k)
            for (int l = 0; l < 6; ++l)
                sum += jacobian[r * 6 + k] * v[k * 6 + l] * jacobian[c * 6 + l];
        return sum;
    };

    ScratchDir scratch;
    std::string text = "\"\"";
    for (const std::string& name : names) text.append(",\"").append(name).append("\"");
    text.append("\n");
    for (int r = 0; r < 6; ++r) {
        text.append("\"").append(names[r]).append("\"");
        for (int c = 0; c < 6; ++c) text.append(",").append(std::to_string(v[r * 6 + c]));
        text.append("\n");
    }
    const std::string path = scratch.put("v.csv", text);
    const CovarianceInput input{"reference_vcov", names, names, v};  // symmetric: by rows = by columns
    const std::vector<std::string> items = {"Q1", "Q2"};
    struct Case {
        ModelKind model;
        std::vector<int> free;  // the parameters of (a1, d, g) the model estimates
        std::vector<int> kept;  // the rows of (a1, d, g) of both items it reads
    };
    for (const Case& c : {Case{ModelKind::ThreeParameterFreeC, {0, 1, 2}, {0, 1, 2, 3, 4, 5}},
                          Case{ModelKind::OneParameter, {1}, {1, 4}}}) {
        const std::vector<double> jacobian = jacobian_of(c.free);
        const Estimates estimates{a, b, D};
        for (int from_file = 0; from_file < 2; ++from_file) {
            const CovarianceReading r =
                from_file ? read_covariance(path, items, items, c.model, "reference.covariance",
                                            estimates)
                          : read_covariance(input, items, items, c.model, estimates);
            ASSERT_TRUE(r.faults.empty()) << r.faults.front().text();
            const std::size_t n = c.kept.size();
            ASSERT_EQ(r.matrix.size(), n);
            for (std::size_t i = 0; i < n; ++i)
                for (std::size_t j = 0; j < n; ++j) {
                    const double want = expected(jacobian, c.kept[i], c.kept[j]);
                    EXPECT_NEAR(r.matrix(i, j), want, 1e-7 * std::abs(want) + 1e-12)
                        << "model " << static_cast<int>(c.model) << ", file " << from_file
                        << ", cell " << i << "," << j;
                }
            // Each item's own block as its columns, rounded once.
            const std::size_t row_b = *r.matrix.row(1, Parameter::B);
            EXPECT_EQ(r.blocks[Parameter::VB][1], static_cast<float>(r.matrix(row_b, row_b)));
        }
    }

    // Refused: a1 and d beside a and b in one matrix (naming both), and an
    // item whose estimates give no gradient (a missing b, a = 0).
    struct Refusal {
        std::vector<std::string> names;
        Estimates estimates;
        std::vector<std::string> said;
    };
    const Refusal refusals[] = {
        {{"a1.Q1", "b.Q1"}, {{0.8}, {-0.4}, D}, {"mix", "a1.Q1", "b.Q1"}},
        {{"a1.Q1", "d.Q1"}, {{0.8}, {NAN}, D}, {"item \"Q1\"", "missing"}},
        {{"a1.Q1", "d.Q1"}, {{0.0}, {0.3}, D}, {"item \"Q1\"", "a1 = 0"}},
    };
    for (const Refusal& refusal : refusals) {
        const CovarianceReading r = read_covariance(
            CovarianceInput{"focal_vcov", refusal.names, refusal.names, {0.04, 0.0, 0.0, 0.09}},
            {"Q1"}, {"Q1"}, ModelKind::TwoParameter, refusal.estimates);
        ASSERT_EQ(r.faults.size(), 1u) << refusal.names[1];
        const std::string fault = r.faults.front().text();
        for (const std::string& part : refusal.said)
            EXPECT_NE(fault.find(part), std::string::npos) << fault;
    }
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
