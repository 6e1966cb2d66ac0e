// Covariance files: the kept matrix over the analysed items in the run's
// order, whatever the order of the file's rows and columns, its names'
// aliases, and the names it passes over.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>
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

// A mixed-format test's matrix: a 2PL item M1, a graded item G1 scored
// 0..3 and a partial credit item P1 scored 0..2.
struct MixedFixture {
    std::vector<std::string> names = {"a.M1",  "b.M1",  "a.G1", "b1.G1", "b2.G1",
                                      "b3.G1", "a.P1",  "b1.P1", "b2.P1"};
    std::vector<std::string> items = {"M1", "G1", "P1"};
    // Positive definite: a diagonal of 0.0625 with cross terms of
    // +-1/256 (exact in binary).
    std::vector<double> values = std::vector<double>(81, 0.0);
    Estimates estimates;
    MixedFixture() {
        for (int r = 0; r < 9; ++r)
            for (int c = 0; c < 9; ++c)
                values[r * 9 + c] = r == c ? 0.0625 : ((r + c) % 3 - 1) / 256.0;
        estimates.a = {1.2, 0.9, 1.1};
        estimates.b = {0.3, NAN, NAN};
        estimates.D = 1.7;
        PolytomousItem graded;
        graded.a = 0.9;
        graded.steps = 3;
        graded.b = {-1.0, 0.25, 1.5};
        PolytomousItem partial;
        partial.a = 1.1;
        partial.steps = 2;
        partial.b = {0.5, -0.75};
        estimates.polytomous = {std::nullopt, PolytomousShape{ItemModel::Graded, graded},
                                PolytomousShape{ItemModel::GeneralizedPartialCredit, partial}};
    }
    // The file of `rows` (indices into names) by rows and columns, with
    // `names` as given.
    std::string file(const std::vector<std::string>& shown) const {
        std::string text = "\"\"";
        for (const std::string& name : shown) text.append(",\"").append(name).append("\"");
        text += "\n";
        for (std::size_t r = 0; r < shown.size(); ++r) {
            text.append("\"").append(shown[r]).append("\"");
            for (std::size_t c = 0; c < shown.size(); ++c) {
                const double v = r < 9 && c < 9 ? values[r * 9 + c] : 0.0;
                text.append(",").append(std::to_string(v));
            }
            text += "\n";
        }
        return text;
    }
};

// The rows of a polytomous item are its a, b1..bm, each b_k with its step;
// rows and columns in any order; each polytomous item's own block rounded
// once.
TEST(CovarianceFile, PolytomousItemsRowsBesideDichotomousOnes) {
    const MixedFixture f;
    // The file's rows and columns reversed, the run's items as the table's.
    std::vector<std::string> names(f.names.rbegin(), f.names.rend());
    std::vector<double> by_columns(81);
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c) by_columns[c * 9 + r] = f.values[(8 - r) * 9 + (8 - c)];
    const CovarianceReading r = read_covariance(CovarianceInput{"vcov", names, names, by_columns},
                                                f.items, f.items, ModelKind::TwoParameter,
                                                f.estimates);
    ASSERT_TRUE(r.faults.empty()) << r.faults.front().text();
    using P = Parameter;
    const std::vector<CovarianceEntry> entries = {
        {0, P::A, 0}, {0, P::B, 0}, {1, P::A, 0}, {1, P::B, 1}, {1, P::B, 2},
        {1, P::B, 3}, {2, P::A, 0}, {2, P::B, 1}, {2, P::B, 2}};
    EXPECT_EQ(r.matrix.entries, entries);
    EXPECT_EQ(r.matrix.values, f.values);
    EXPECT_EQ(r.matrix.row(1, P::B, 2), 4u);
    EXPECT_FALSE(r.matrix.row(1, P::B));
    ASSERT_EQ(r.polytomous_blocks.size(), 3u);
    EXPECT_TRUE(r.polytomous_blocks[0].empty());
    ASSERT_EQ(r.polytomous_blocks[1].size(), 16u);
    ASSERT_EQ(r.polytomous_blocks[2].size(), 9u);
    for (std::size_t j = 0; j < 4; ++j)
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_EQ(r.polytomous_blocks[1][j * 4 + k],
                      static_cast<float>(f.values[(2 + j) * 9 + 2 + k]));
    EXPECT_EQ(r.polytomous_blocks[2][1 * 3 + 2], static_cast<float>(f.values[7 * 9 + 8]));
    // The dichotomous item's block in its columns; a polytomous item has none there.
    EXPECT_EQ(r.blocks[P::VA][0], 0.0625f);
    EXPECT_TRUE(std::isnan(r.blocks[P::VA][1]));
}

// In slope-intercept form (a1, d1..dm) a polytomous item's rows are turned
// into (a, b1..bm) by the delta method, the whole matrix with its cross
// terms: against J V J' with J by central differences of a = a1 / D and
// b_k = -d_k / a1 (graded), b_k = -(d_k - d_{k-1}) / a1 (partial credit),
// and of the 2PL item's a = a1 / D, b = -d / a1.
TEST(CovarianceFile, PolytomousSlopeInterceptNamesTurnedByTheDeltaMethod) {
    const MixedFixture f;
    const std::vector<std::string> names = {"a1.M1", "d.M1",  "a1.G1", "d1.G1", "d2.G1",
                                            "d3.G1", "a1.P1", "d1.P1", "d2.P1"};
    const double D = f.estimates.D;
    // Each item's (a1, d...) at its estimates, and the map to (a, b...).
    const auto point = [&](std::size_t item) {
        const double a1 = D * f.estimates.a[item];
        std::vector<double> p = {a1};
        if (item == 0) p.push_back(-a1 * f.estimates.b[0]);
        else {
            const PolytomousItem& x = f.estimates.polytomous[item]->item;
            double d = 0.0;
            for (int k = 0; k < x.steps; ++k) {
                d = item == 1 ? -a1 * x.b[k] : d - a1 * x.b[k];
                p.push_back(d);
            }
        }
        return p;
    };
    const auto map = [&](std::size_t item, const std::vector<double>& p) {
        std::vector<double> out = {p[0] / D};
        for (std::size_t k = 1; k < p.size(); ++k) {
            const double before = item == 2 && k > 1 ? p[k - 1] : 0.0;  // d_0 = 0
            out.push_back(-(p[k] - before) / p[0]);
        }
        return out;
    };
    const std::size_t first[3] = {0, 2, 6}, width[3] = {2, 4, 3};
    std::vector<double> J(81, 0.0);
    for (std::size_t i = 0; i < 3; ++i) {
        const std::vector<double> at = point(i);
        for (std::size_t l = 0; l < width[i]; ++l) {
            std::vector<double> up = at, down = at;
            up[l] += 1e-6;
            down[l] -= 1e-6;
            const std::vector<double> hi = map(i, up), lo = map(i, down);
            for (std::size_t k = 0; k < width[i]; ++k)
                J[(first[i] + k) * 9 + first[i] + l] = (hi[k] - lo[k]) / 2e-6;
        }
    }
    const CovarianceReading r = read_covariance(CovarianceInput{"vcov", names, names, f.values},
                                                f.items, f.items, ModelKind::TwoParameter,
                                                f.estimates);
    ASSERT_TRUE(r.faults.empty()) << r.faults.front().text();
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j) {
            double want = 0.0;
            for (int k = 0; k < 9; ++k)
                for (int l = 0; l < 9; ++l) want += J[i * 9 + k] * f.values[k * 9 + l] * J[j * 9 + l];
            EXPECT_NEAR(r.matrix(i, j), want, 1e-7 * std::abs(want) + 1e-12) << i << "," << j;
        }
    EXPECT_EQ(r.polytomous_blocks[1][2 * 4 + 3], static_cast<float>(r.matrix(4, 5)));
}

// Refused with the name and its place: a parameter the item does not have,
// a name twice, a row left out, a missing cell, an asymmetric cross-item
// pair, a block that is not positive semi-definite, a partial credit item.
TEST(CovarianceFile, PolytomousFaultsNameTheItemAndThePlace) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::size_t, std::string>> renamed;  // row and column names
        std::vector<std::pair<std::pair<int, int>, double>> cells;  // (row, column) set
        bool drop_last = false;                                    // b2.P1 left out
        bool partial_credit = false;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"a step beyond m", {{5, "b4.G1"}}, {}, false, false,
         {"v.csv:1:7", "item \"G1\" is a graded response item scored 0..3", "no \"b4\""}},
        {"c of a polytomous item", {{5, "c.G1"}}, {}, false, false,
         {"v.csv:1:7", "it has no \"c\""}},
        {"b of a polytomous item", {{5, "Dffclt.G1"}}, {}, false, false, {"no \"Dffclt\""}},
        {"a step of a dichotomous item", {{1, "b1.M1"}}, {}, false, false,
         {"v.csv:1:3", "item \"M1\" is a dichotomous item", "no \"b1\""}},
        {"a name twice", {{5, "b2.G1"}}, {}, false, false,
         {"v.csv:1:7", "names b2 of item \"G1\" a second time"}},
        {"a row left out", {}, {}, true, false,
         {"missing entry: no row for b2 of item \"P1\" (such as \"b2.P1\")"}},
        {"a missing diagonal cell", {}, {{{4, 4}, NAN}}, false, false,
         {"v.csv:6:6", "row \"b2.G1\", column \"b2.G1\": missing entry"}},
        {"an asymmetric cross-item pair", {}, {{{3, 7}, 0.03}}, false, false,
         {"v.csv:5:9", "not symmetric: row \"b1.G1\", column \"b1.P1\""}},
        {"a block not semi-definite", {}, {{{3, 4}, 0.07}, {{4, 3}, 0.07}}, false, false,
         {"not positive semi-definite: the block of item \"G1\""}},
        {"a partial credit item", {}, {}, false, true,
         {"item \"P1\": a partial credit (PCM) item", "call it GPCM"}},
    };
    ScratchDir scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MixedFixture f;
        std::vector<std::string> names = f.names;
        for (const auto& [k, name] : c.renamed) names[k] = name;
        if (c.partial_credit) f.estimates.polytomous[2]->model = ItemModel::PartialCredit;
        for (const auto& [at, v] : c.cells) f.values[at.first * 9 + at.second] = v;
        std::string text = f.file(names);
        if (c.drop_last) {
            // The last row and column of the file left out.
            std::vector<std::string> shown(names.begin(), names.end() - 1);
            text = f.file(shown);
        }
        // std::to_string writes NaN as "nan": a missing cell is NA.
        for (std::size_t at = text.find("nan"); at != std::string::npos; at = text.find("nan"))
            text.replace(at, 3, "NA");
        const std::string path = scratch.put("v.csv", text);
        const CovarianceReading r = read_covariance(path, f.items, f.items,
                                                    ModelKind::TwoParameter,
                                                    "reference.covariance", f.estimates);
        ASSERT_FALSE(r.faults.empty());
        std::string all;
        for (const Diagnostic& d : r.faults) all += d.text() + "\n";
        for (const std::string& part : c.said) EXPECT_NE(all.find(part), std::string::npos) << all;
    }
}

}  // namespace
}  // namespace torvex::tables
