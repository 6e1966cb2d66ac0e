// Exact signed and unsigned areas without sampling variances.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "index_run.hpp"
#include "indices/kernel.hpp"
#include "numeric/single.hpp"

namespace torvex {
namespace {

using testing::from_bits;
using testing::IndexRun;
using testing::shows_as;
using testing::UNWRITTEN;

const double LN_1_PLUS_E2 = std::log(1.0 + std::exp(2.0));

struct Exact1Case {
    std::string name;
    std::int32_t NPAR;
    bool FIXC;
    float D, A, K;
    float a1, b1, c1, a2, b2;
    double ESA, EUA;  // expected, to single precision
    friend void PrintTo(const Exact1Case& c, std::ostream* os) { *os << c.name; }
};

class Exact1Cases : public ::testing::TestWithParam<Exact1Case> {};

TEST_P(Exact1Cases, GiveTheAreas) {
    const Exact1Case& e = GetParam();
    IndexRun run;
    run.NPAR = e.NPAR;
    run.FIXC = e.FIXC;
    run.D = e.D;
    run.A = e.A;
    run.K = e.K;
    run.item(1, e.a1, e.b1, e.c1, e.a2, e.b2, e.c1);
    run.mark_results();
    run.exact1();
    EXPECT_NEAR(run.r.ESA(1), e.ESA, 1.2e-7 * std::fmax(1.0, std::fabs(e.ESA)));
    EXPECT_NEAR(run.r.EUA(1), e.EUA, 1.2e-7 * std::fmax(1.0, std::fabs(e.EUA)));
    EXPECT_GE(run.r.EUA(1), 0.0f);
    EXPECT_EQ(run.r.ESA(2), UNWRITTEN);
    EXPECT_EQ(run.r.CSA(1), UNWRITTEN);
}

// a1 = 1.00002003 and a2 = 1.900038 with A = 1.9: a2 / A differs from a1
// by 1.25E-8 before rounding and equals it after.
const float NEAR_A1 = from_bits(0x3f8000a8);
const float NEAR_A = from_bits(0x3ff33333);
const float NEAR_A2 = from_bits(0x3ff33472);

INSTANTIATE_TEST_SUITE_P(
    Exact1, Exact1Cases,
    ::testing::Values(
        // The one-parameter model looks at neither D nor the discriminations.
        Exact1Case{"OneParameter", 1, false, 1.703f, 1.0f, 0.0f, 3.0f, 0.5f, 0.0f, 7.0f, 0.2f,
                   -0.3, 0.3},
        Exact1Case{"Equating", 1, false, 1.0f, 2.0f, 1.0f, 1.0f, 1.5f, 0.0f, 1.0f, 0.5f, 0.5,
                   0.5},
        // 2.4 / 2 is exactly 1.2: equal discriminations, EUA = |S|.
        Exact1Case{"EqualAfterEquating", 2, false, 1.0f, 2.0f, 0.0f, 1.2f, 0.25f, 0.0f, 2.4f,
                   -1.0f, -2.25, 2.25},
        // X = 2, W = 1, E1 = 1 + e^2, H = ln(1 + e^2) - 1.
        Exact1Case{"TwoParameter", 2, false, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 2.0f, 1.0f, 1.0,
                   LN_1_PLUS_E2 - 1.0},
        // X = -2, W = -1: H is the negative of the first, EUA the same.
        Exact1Case{"TwoParameterExchanged", 2, false, 1.0f, 1.0f, 0.0f, 2.0f, 0.0f, 0.0f, 1.0f,
                   1.0f, 1.0, LN_1_PLUS_E2 - 1.0},
        // |X| of about 10010 on either side: EUA = |S|.
        Exact1Case{"ExponentAbove80", 2, false, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.001f, 10.0f,
                   10.0, 10.0},
        Exact1Case{"ExponentBelowMinus80", 2, false, 1.0f, 1.0f, 0.0f, 1.001f, 0.0f, 0.0f, 1.0f,
                   10.0f, 10.0, 10.0},
        // Equal only after rounding: X is -inf (S > 0) or +inf (S < 0), or
        // NaN when S = 0 as well (H = S = 0).
        Exact1Case{"EqualAfterRoundingPositiveS", 2, false, 1.0f, NEAR_A, 0.0f, NEAR_A1, 0.0f,
                   0.0f, NEAR_A2, 0.5f, 0.5f * NEAR_A, 0.5f * NEAR_A},
        Exact1Case{"EqualAfterRoundingNegativeS", 2, false, 1.0f, NEAR_A, 0.0f, NEAR_A1, 0.0f,
                   0.0f, NEAR_A2, -0.5f, -0.5f * NEAR_A, 0.5f * NEAR_A},
        Exact1Case{"EqualAfterRoundingZeroS", 2, false, 1.0f, NEAR_A, 0.0f, NEAR_A1, 0.0f, 0.0f,
                   NEAR_A2, 0.0f, 0.0, 0.0},
        // Fixed c = 0.2: the factor 0.8 multiplies S and |H|.
        Exact1Case{"FixedC", 3, true, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.2f, 2.0f, 1.0f, 0.8,
                   0.8 * (LN_1_PLUS_E2 - 1.0)},
        Exact1Case{"FixedCEqualDiscriminations", 3, true, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.2f,
                   1.0f, -1.0f, -0.8, 0.8},
        // Same difficulty, different slopes: the kernel's W is its limit
        // 2*(a2* - a1)/(D*a1*a2*), and H = W*ln 2.
        Exact1Case{"EqualDifficulties", 2, false, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 2.0f, 0.0f,
                   0.0, std::log(2.0)},
        Exact1Case{"EqualDifficultiesFixedC", 3, true, 1.703f, 1.0f, 0.0f, 2.0f, 0.5f, 0.25f,
                   0.5f, 0.5f, 0.0, 0.75 * 2.0 * 1.5 / (1.703 * 2.0 * 0.5) * std::log(2.0)}),
    [](const auto& info) { return info.param.name; });

TEST(Exact1, ThreeParametersWithoutFixedCWriteNothing) {
    IndexRun run;
    run.NPAR = 3;
    run.NITEM = 3;
    for (int i = 1; i <= 3; ++i) run.item(i, 1.0f, 0.0f, 0.2f, 2.0f, 1.0f, 0.2f);
    run.mark_results();
    run.exact1();
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(run.r.ESA(i), UNWRITTEN);
        EXPECT_EQ(run.r.EUA(i), UNWRITTEN);
    }
}

TEST(Exact1, WritesItemsOneToNitemOnlyAndKeepsTheParameters) {
    IndexRun run;
    run.NITEM = 4;
    run.A = 2.0f;
    run.K = 0.5f;
    for (int i = 1; i <= 5; ++i) run.item(i, 1.0f, 0.1f * i, 0.0f, 1.5f, 0.2f * i, 0.0f);
    run.mark_results();
    run.exact1();
    for (int i = 1; i <= 4; ++i) {
        EXPECT_FLOAT_EQ(run.r.ESA(i), 2.0f * 0.2f * i + 0.5f - 0.1f * i) << i;
        EXPECT_NE(run.r.EUA(i), UNWRITTEN) << i;
    }
    EXPECT_EQ(run.r.ESA(5), UNWRITTEN);
    EXPECT_EQ(run.g2.A(1), 1.5f);
    EXPECT_EQ(run.g2.B(1), 0.2f);

    run.NITEM = 0;
    run.mark_results();
    run.exact1();
    EXPECT_EQ(run.r.ESA(1), UNWRITTEN);
}

// The kernel itself: which case it takes at the edges of single precision.
TEST(AreaKernel, CasesAtTheSinglePrecisionEdges) {
    using Case = AreaKernel::Case;
    // a1 = 1, a2* = 3, D = 1: X = 1.5*S.  S = -53.3333321 gives
    // X = -79.9999981 before rounding, exactly -80 after: the last case.
    const float at_edge = from_bits(0xc2555555);
    const AreaKernel k = area_kernel(1.0f, 1.0f, 3.0f, at_edge);
    EXPECT_GT(-(1.0 * 3.0 * at_edge) / (1.0 - 3.0), -80.0);
    EXPECT_EQ(k.X, -80.0f);
    EXPECT_EQ(k.which, Case::High);
    EXPECT_EQ(k.H, at_edge);
    // Two floats lower, X is -80.0000095 before rounding: the first case.
    const float below = from_bits(0xc2555557);
    EXPECT_EQ(area_kernel(1.0f, 1.0f, 3.0f, below).which, Case::Low);
    EXPECT_EQ(area_kernel(1.0f, 1.0f, 3.0f, below).H, -below);
    // One float higher, X rounds to -79.9999924: the middle case.
    EXPECT_EQ(area_kernel(1.0f, 1.0f, 3.0f, from_bits(0xc2555554)).which, Case::Middle);

    // a2* equal to a1: X = -inf, +inf or NaN.
    EXPECT_EQ(area_kernel(1.0f, 1.0f, 1.0f, 0.5f).which, Case::Low);
    EXPECT_EQ(area_kernel(1.0f, 1.0f, 1.0f, -0.5f).which, Case::High);
    const AreaKernel undefined = area_kernel(1.0f, 1.0f, 1.0f, 0.0f);
    EXPECT_TRUE(std::isnan(undefined.X));
    EXPECT_EQ(undefined.which, Case::High);
    EXPECT_EQ(undefined.H, 0.0f);

    // The worked example: X = 2, W = 1, E1 = 1 + e^2.
    const AreaKernel ex = area_kernel(1.0f, 1.0f, 2.0f, 1.0f);
    EXPECT_EQ(ex.which, Case::Middle);
    EXPECT_EQ(ex.X, 2.0f);
    EXPECT_EQ(ex.W, 1.0f);
    EXPECT_TRUE(shows_as(ex.E1, "8.39"));
    EXPECT_TRUE(shows_as(ex.H, "1.13"));

    // S = 0: X = 0, W = 2*(a2* - a1)/(D*a1*a2*) = 1, E1 = 2.
    const AreaKernel zero = area_kernel(1.0f, 1.0f, 2.0f, 0.0f);
    EXPECT_EQ(zero.X, 0.0f);
    EXPECT_EQ(zero.W, 1.0f);
    EXPECT_EQ(zero.E1, 2.0f);
    EXPECT_EQ(zero.H, to_single(std::log(2.0)));
}

TEST(AreaKernel, EqualDiscriminationsAreTestedBeforeRounding) {
    EXPECT_TRUE(equal_discriminations(1.2f, 2.4f, 2.0f));
    EXPECT_FALSE(equal_discriminations(NEAR_A1, NEAR_A2, NEAR_A));
    EXPECT_EQ(equated_discrimination(NEAR_A2, NEAR_A), NEAR_A1);
}

// Where single precision happens: E1 = 1 + exp(X) is one formula (not 1
// plus a rounded exp(X)) and the factor 1 - c is never stored.  Each item
// below is one where the other reading gives a different float.
TEST(Exact1, RoundsWhereTheMethodStoresValues) {
    // W = 2S/X and E1 rounded, the logarithm inside H's formula.
    auto kernel_h = [](float S, float X, bool round_exp) {
        const float W = to_single(2.0 * S / X);
        const double e = round_exp ? double{to_single(std::exp(double{X}))} : std::exp(double{X});
        const float E1 = to_single(1.0 + e);
        return to_single(W * std::log(double{E1}) - S);
    };
    // a1 = 1, a2 = 1.25, S = 0.24: X = 1.2, where the two readings of E1
    // give different H.
    const float a1 = 1.0f, a2 = 1.25f, S = 0.24f;
    const float X = to_single(-(1.0 * a1 * a2 * S) / (double{a1} - a2));
    ASSERT_NE(kernel_h(S, X, false), kernel_h(S, X, true));
    IndexRun run;
    run.item(1, a1, 0.0f, 0.0f, a2, S, 0.0f);
    run.exact1();
    EXPECT_EQ(run.r.EUA(1), std::fabs(kernel_h(S, X, false)));

    // ESA = (1 - c)*S with 1 - c inside the formula.
    const float c = 0.2f, S3 = 0.01f;
    ASSERT_NE(to_single((1.0 - c) * S3), to_single(double{to_single(1.0 - c)} * S3));
    IndexRun fixed;
    fixed.NPAR = 3;
    fixed.FIXC = true;
    fixed.item(1, 1.0f, 0.0f, c, 1.0f, S3, c);
    fixed.exact1();
    EXPECT_EQ(fixed.r.ESA(1), to_single((1.0 - c) * S3));
}

// EUA against the unsigned area itself, integrated numerically in double.
TEST(Exact1, AgreesWithTheIntegratedUnsignedArea) {
    struct Item {
        std::int32_t NPAR;
        float D, A, K, a1, b1, c, a2, b2;
    };
    const Item items[] = {
        {2, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 2.0f, 1.0f},
        {2, 1.703f, 1.0f, 0.0f, 0.8f, 0.3f, 0.0f, 1.3f, -0.4f},
        {2, 1.703f, 1.25f, -0.2f, 1.4f, -0.5f, 0.0f, 0.9f, 0.6f},
        {3, 1.0f, 0.8f, 0.3f, 1.1f, 0.2f, 0.25f, 1.6f, -0.7f},
        {2, 1.0f, 1.0f, 0.0f, 1.0f, 0.5f, 0.0f, 1.5f, 0.5f},  // same difficulty
    };
    for (const Item& it : items) {
        IndexRun run;
        run.NPAR = it.NPAR;
        run.FIXC = it.NPAR == 3;
        run.D = it.D;
        run.A = it.A;
        run.K = it.K;
        run.item(1, it.a1, it.b1, it.c, it.a2, it.b2, it.c);
        run.exact1();
        const testing::RefCurve p1{it.a1, it.b1, it.c};
        const testing::RefCurve p2{double{it.a2} / it.A, double{it.A} * it.b2 + it.K, it.c};
        const double esa = testing::ref_signed_area(p1, p2, it.D, -60.0, 60.0, 400000);
        const double eua = testing::ref_unsigned_area(p1, p2, it.D, -60.0, 60.0, 400000);
        EXPECT_NEAR(run.r.ESA(1), esa, 2e-6) << it.a1 << " " << it.a2;
        EXPECT_NEAR(run.r.EUA(1), eua, 2e-6) << it.a1 << " " << it.a2;
    }
}

}  // namespace
}  // namespace torvex
