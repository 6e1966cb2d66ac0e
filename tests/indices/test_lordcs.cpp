// Lord's chi-square and its p-value.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "index_run.hpp"
#include "numeric/gamma.hpp"
#include "numeric/single.hpp"
#include "support/capture.hpp"

namespace torvex {
namespace {

using testing::from_bits;
using testing::IndexRun;
using testing::UNWRITTEN;

// Sets one group's variances and covariances of item i.
void variances(GroupTable& g, int i, float va, float vb, float vc, float cab, float cac,
               float cbc) {
    g.VA(i) = va;
    g.VB(i) = vb;
    g.VC(i) = vc;
    g.CAB(i) = cab;
    g.CAC(i) = cac;
    g.CBC(i) = cbc;
}

IndexRun prepared(std::int32_t NPAR, bool FIXC = false) {
    IndexRun run;
    run.NPAR = NPAR;
    run.FIXC = FIXC;
    run.mark_results();
    return run;
}

TEST(Lordcs, WorkedExamples) {
    // One parameter: DIFB = 0.5, SVB = 0.25, CHI = 1, PCHI = Q(0.5, 0.5).
    IndexRun one = prepared(1);
    one.item(1, 0, 1.0f, 0, 0, 0.5f, 0);
    one.g1.VB(1) = one.g2.VB(1) = 0.125f;
    one.lordcs();
    EXPECT_EQ(one.r.CHI(1), 1.0f);
    EXPECT_NEAR(one.r.PCHI(1), std::erfc(std::sqrt(0.5)), 2e-7);

    // Two parameters: DET = 0.0625, CHI = 2, PCHI = Q(1, 1) = 1/e.
    IndexRun two = prepared(2);
    two.item(1, 1.5f, 0.5f, 0, 1.0f, 0.0f, 0);
    variances(two.g1, 1, 0.125f, 0.125f, 0, 0, 0, 0);
    variances(two.g2, 1, 0.125f, 0.125f, 0, 0, 0, 0);
    two.lordcs();
    EXPECT_EQ(two.r.CHI(1), 2.0f);
    EXPECT_NEAR(two.r.PCHI(1), std::exp(-1.0), 2e-7);
    EXPECT_EQ(two.r.ESA(1), UNWRITTEN);
}

// Identical estimates give CHI = 0 and PCHI = 1 in every form; fixed c gives
// the two-parameter statistic whatever the c values.
TEST(Lordcs, FormsOfTheStatistic) {
    struct Form {
        std::int32_t NPAR;
        bool FIXC;
    };
    for (Form f : {Form{1, false}, Form{2, false}, Form{3, true}, Form{3, false}}) {
        IndexRun run = prepared(f.NPAR, f.FIXC);
        run.item(1, 1.3f, -0.4f, 0.2f, 1.3f, -0.4f, 0.2f);
        variances(run.g1, 1, 0.05f, 0.04f, 0.01f, 0.01f, 0.002f, 0.003f);
        variances(run.g2, 1, 0.06f, 0.03f, 0.02f, -0.01f, 0.001f, 0.002f);
        run.lordcs();
        EXPECT_EQ(run.r.CHI(1), 0.0f) << f.NPAR << f.FIXC;
        EXPECT_EQ(run.r.PCHI(1), 1.0f) << f.NPAR << f.FIXC;
    }

    IndexRun two = prepared(2);
    IndexRun fixed = prepared(3, true);
    for (IndexRun* run : {&two, &fixed}) {
        run->item(1, 1.3f, -0.4f, 0.0f, 0.9f, 0.2f, 0.0f);
        variances(run->g1, 1, 0.05f, 0.04f, 0.0f, 0.01f, 0.0f, 0.0f);
        variances(run->g2, 1, 0.06f, 0.03f, 0.0f, -0.01f, 0.0f, 0.0f);
    }
    fixed.item(1, 1.3f, -0.4f, 0.25f, 0.9f, 0.2f, 0.1f);
    variances(fixed.g1, 1, 0.05f, 0.04f, 0.3f, 0.01f, 0.02f, -0.02f);
    variances(fixed.g2, 1, 0.06f, 0.03f, 0.5f, -0.01f, 0.05f, 0.04f);
    two.lordcs();
    fixed.lordcs();
    EXPECT_GT(two.r.CHI(1), 1.0f);
    EXPECT_EQ(fixed.r.CHI(1), two.r.CHI(1));
    EXPECT_EQ(fixed.r.PCHI(1), two.r.PCHI(1));
}

// Group 2 is put on group 1's scale: with A = 2 and K = 1 the item equals,
// float for float, the item with A = 1 whose group-2 values were
// transformed by hand (powers of two keep every float exact).
TEST(Lordcs, EquatingTransformsGroupTwo) {
    auto fill = [](IndexRun& run, float a2, float b2, float va2, float vb2, float cac2,
                   float cbc2) {
        run.item(1, 1.1f, 0.6f, 0.2f, a2, b2, 0.15f);
        variances(run.g1, 1, 0.05f, 0.04f, 0.01f, 0.01f, 0.002f, 0.003f);
        variances(run.g2, 1, va2, vb2, 0.02f, 0.006f, cac2, cbc2);
    };
    IndexRun scaled = prepared(3);
    scaled.A = 2.0f;
    scaled.K = 1.0f;
    // b2 = -0.25 is compared as 0.5, a2 = 1.8 as 0.9; VB2 counts four-fold,
    // VA2 a quarter, CBC2 double, CAC2 half; CAB2 and VC2 unchanged.
    fill(scaled, 1.8f, -0.25f, 0.24f, 0.0075f, 0.004f, 0.0025f);
    IndexRun by_hand = prepared(3);
    fill(by_hand, 0.9f, 0.5f, 0.06f, 0.03f, 0.002f, 0.005f);
    scaled.lordcs();
    by_hand.lordcs();
    EXPECT_GT(by_hand.r.CHI(1), 0.1f);
    EXPECT_EQ(scaled.r.CHI(1), by_hand.r.CHI(1));
    EXPECT_EQ(scaled.r.PCHI(1), by_hand.r.PCHI(1));
    EXPECT_EQ(scaled.g2.B(1), -0.25f);  // the tables keep what was read
}

// The three-parameter statistic against the quadratic form solved in
// double by elimination.
TEST(Lordcs, ThreeParameterFormAgreesWithASolvedSystem) {
    struct Item {
        float A, K;
        float a1, b1, c1, a2, b2, c2;
        float v1[6], v2[6];  // VA, VB, VC, CAB, CAC, CBC
    };
    const Item items[] = {
        {1.0f, 0.0f, 1.2f, 0.3f, 0.2f, 0.9f, 0.5f, 0.25f,
         {0.05f, 0.04f, 0.01f, 0.01f, 0.002f, 0.003f},
         {0.06f, 0.03f, 0.02f, -0.01f, 0.004f, -0.002f}},
        {1.3f, -0.4f, 0.8f, -1.0f, 0.15f, 1.4f, -0.2f, 0.1f,
         {0.09f, 0.2f, 0.004f, -0.03f, 0.005f, 0.01f},
         {0.07f, 0.1f, 0.006f, 0.02f, -0.003f, 0.008f}},
    };
    for (const Item& it : items) {
        IndexRun run = prepared(3);
        run.A = it.A;
        run.K = it.K;
        run.item(1, it.a1, it.b1, it.c1, it.a2, it.b2, it.c2);
        variances(run.g1, 1, it.v1[0], it.v1[1], it.v1[2], it.v1[3], it.v1[4], it.v1[5]);
        variances(run.g2, 1, it.v2[0], it.v2[1], it.v2[2], it.v2[3], it.v2[4], it.v2[5]);
        run.lordcs();

        const double A = it.A;
        double d[3] = {it.a1 - it.a2 / A, it.b1 - (A * it.b2 + it.K), double{it.c1} - it.c2};
        double m[3][3] = {
            {it.v1[0] + it.v2[0] / (A * A), it.v1[3] + double{it.v2[3]}, it.v1[4] + it.v2[4] / A},
            {0, it.v1[1] + A * A * it.v2[1], it.v1[5] + A * it.v2[5]},
            {0, 0, double{it.v1[2]} + it.v2[2]}};
        m[1][0] = m[0][1];
        m[2][0] = m[0][2];
        m[2][1] = m[1][2];
        // Solve m x = d by Gaussian elimination; chi = d . x.
        double x[3] = {d[0], d[1], d[2]};
        double w[3][3];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) w[r][c] = m[r][c];
        for (int p = 0; p < 3; ++p) {
            for (int r = p + 1; r < 3; ++r) {
                const double f = w[r][p] / w[p][p];
                for (int c = p; c < 3; ++c) w[r][c] -= f * w[p][c];
                x[r] -= f * x[p];
            }
        }
        for (int p = 2; p >= 0; --p) {
            for (int c = p + 1; c < 3; ++c) x[p] -= w[p][c] * x[c];
            x[p] /= w[p][p];
        }
        const double chi = d[0] * x[0] + d[1] * x[1] + d[2] * x[2];
        EXPECT_NEAR(run.r.CHI(1), chi, 2e-5 * chi) << it.a1;
        const double tail = std::erfc(std::sqrt(chi / 2)) +
                            std::sqrt(2 * chi / std::acos(-1.0)) * std::exp(-chi / 2);
        EXPECT_NEAR(run.r.PCHI(1), tail, 1e-5 * tail + 1e-7) << it.a1;
    }
}

// The limit of 100 is tested on the chi-square before rounding.
TEST(Lordcs, PValueAtTheLimitOf100) {
    auto chi_of = [](float DIFB, float SVB) {
        IndexRun run = prepared(1);
        run.g1.B(1) = DIFB;
        run.g1.VB(1) = SVB;
        run.lordcs();
        return run.r;
    };
    // Exactly 100: p = 0.
    EXPECT_EQ(chi_of(10.0f, 1.0f).CHI(1), 100.0f);
    EXPECT_EQ(chi_of(10.0f, 1.0f).PCHI(1), 0.0f);
    // 5.34522486^2 / 0.285714298 = 99.9999962 rounds to CHI = 100, yet p is
    // Q(0.5, 50) because the unrounded value is below 100.
    const float DIFB = from_bits(0x40ab0c15), SVB = from_bits(0x3e924925);
    ASSERT_LT(double{DIFB} * DIFB / SVB, 100.0);
    const ResultTable r = chi_of(DIFB, SVB);
    EXPECT_EQ(r.CHI(1), 100.0f);
    EXPECT_EQ(r.PCHI(1), upper_incomplete_gamma(0.5f, 50.0f, nullptr));
    EXPECT_GT(r.PCHI(1), 0.0f);
}

// Bad determinants: zero, negative or NaN; and an SVB of the one-parameter
// form that is not positive.  The item is skipped, the others computed.
TEST(Lordcs, BadDeterminantsSkipTheItem) {
    struct Bad {
        const char* name;
        std::int32_t NPAR;
        bool FIXC;
        float v1[6];
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Bad bad[] = {
        {"two-parameter, DET = 0", 2, false, {0.5f, 0.5f, 0, 0.5f, 0, 0}},
        {"fixed c, DET < 0", 3, true, {0.1f, 0.1f, 0, 0.3f, 0, 0}},
        {"three-parameter, DET = 0", 3, false, {0.5f, 0.5f, 0.5f, 0, 0.5f, 0}},
        {"three-parameter, NaN variance", 3, false, {nan, 0.1f, 0.1f, 0, 0, 0}},
        {"one-parameter, SVB = 0", 1, false, {0.1f, 0.0f, 0.1f, 0, 0, 0}},
        {"one-parameter, SVB < 0", 1, false, {0.1f, -0.2f, 0.1f, 0, 0, 0}},
    };
    for (const Bad& b : bad) {
        testing::ConsoleCapture console;
        IndexRun run = prepared(b.NPAR, b.FIXC);
        run.NITEM = 5;
        for (int i = 1; i <= 5; ++i) {
            run.item(i, 1.0f, 0.1f * i, 0.2f, 1.2f, 0.0f, 0.1f);
            variances(run.g1, i, 0.1f, 0.1f, 0.1f, 0, 0, 0);
            variances(run.g2, i, 0.1f, 0.1f, 0.1f, 0, 0, 0);
        }
        variances(run.g1, 3, b.v1[0], b.v1[1], b.v1[2], b.v1[3], b.v1[4], b.v1[5]);
        variances(run.g2, 3, 0, 0, 0, 0, 0, 0);
        run.lordcs();
        for (int i : {1, 2, 4, 5}) {
            EXPECT_GT(run.r.CHI(i), 0.0f) << b.name << " item " << i;
            EXPECT_GT(run.r.PCHI(i), 0.0f) << b.name << " item " << i;
        }
        EXPECT_EQ(run.r.CHI(3), UNWRITTEN) << b.name;
        EXPECT_EQ(run.r.PCHI(3), UNWRITTEN) << b.name;
        EXPECT_EQ(console.err(), "") << b.name;
        EXPECT_EQ(console.out(),
                  "\r\nCALCULATING LORD CHI-SQUARE\r\n\r\nITEM   3 HAS BAD DETERMINANT!\r\n")
            << b.name;
    }
}

// The message record: a blank, "ITEM ", the item number right-justified in
// three columns, " HAS BAD DETERMINANT!", then an empty record.
TEST(Lordcs, BadDeterminantMessageRecord) {
    testing::ConsoleCapture console;
    IndexRun run = prepared(2);
    run.NITEM = 100;  // every variance 0: every determinant is 0
    run.lordcs();
    const std::string out = console.out();
    EXPECT_EQ(out.rfind("\r\nCALCULATING LORD CHI-SQUARE\r\n\r\nITEM   1 HAS BAD DETERMINANT!\r\n"
                        "\r\nITEM   2 HAS BAD DETERMINANT!\r\n",
                        0),
              0u);
    EXPECT_NE(out.find("\r\nITEM   7 HAS BAD DETERMINANT!\r\n\r\nITEM   8 "), std::string::npos);
    EXPECT_NE(out.find("\r\nITEM  42 HAS BAD DETERMINANT!\r\n"), std::string::npos);
    EXPECT_TRUE(out.ends_with("\r\nITEM  99 HAS BAD DETERMINANT!\r\n"
                              "\r\nITEM 100 HAS BAD DETERMINANT!\r\n"));
    EXPECT_EQ(run.r.CHI(100), UNWRITTEN);
}

// A slope A of 0 is not guarded: a2 / A is infinite and the two-parameter
// statistic is NaN, whose p-value goes through the continued fraction's
// pause.
TEST(Lordcs, ZeroSlopeFollowsIeeeArithmetic) {
    testing::ConsoleCapture console("\n");
    IndexRun run = prepared(2);
    run.A = 0.0f;
    run.item(1, 1.0f, 0.5f, 0, 1.0f, 0.2f, 0);
    variances(run.g1, 1, 0.1f, 0.1f, 0, 0, 0, 0);
    variances(run.g2, 1, 0.1f, 0.1f, 0, 0, 0, 0);
    run.lordcs();
    EXPECT_TRUE(std::isnan(run.r.CHI(1)));
    EXPECT_TRUE(std::isnan(run.r.PCHI(1)));
    EXPECT_NE(console.err().find("Execution suspended : A too large, ITMAX too small"),
              std::string::npos);
}

}  // namespace
}  // namespace torvex
