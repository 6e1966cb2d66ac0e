// Signed and unsigned areas over a closed ability interval, and the two
// curve routines behind them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "common/model.hpp"
#include "index_run.hpp"
#include "indices/curve.hpp"
#include "numeric/single.hpp"
#include "support/capture.hpp"

namespace torvex {
namespace {

using testing::from_bits;
using testing::IndexRun;
using testing::RefCurve;
using testing::shows_as;
using testing::UNWRITTEN;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// One item of a closed-interval run, D = 1 unless stated.
struct Item {
    std::int32_t NPAR;
    bool FIXC;
    float A, K, THETA1, THETA2;
    float a1, b1, c1, a2, b2, c2;
    float D = 1.0f;
};

IndexRun run_of(const Item& it) {
    IndexRun run;
    run.NPAR = it.NPAR;
    run.FIXC = it.FIXC;
    run.D = it.D;
    run.A = it.A;
    run.K = it.K;
    run.THETA1 = it.THETA1;
    run.THETA2 = it.THETA2;
    run.item(1, it.a1, it.b1, it.c1, it.a2, it.b2, it.c2);
    run.mark_results();
    run.closed();
    return run;
}

// The two curves of the item on group 1's scale, in double.
void reference_curves(const Item& it, RefCurve& p1, RefCurve& p2) {
    const ModelKind model = model_kind(it.NPAR, it.FIXC);
    if (model == ModelKind::OneParameter) {
        p1 = {1.0, it.b1, 0.0};
        p2 = {1.0, double{it.b2} + it.K, 0.0};
        return;
    }
    const bool no_asymptote = model == ModelKind::TwoParameter;
    const double c1 = no_asymptote ? 0.0 : it.c1;
    const double c2 = no_asymptote ? 0.0 : it.c2;
    p1 = {it.a1, it.b1, c1};
    p2 = {double{it.a2} / it.A, double{it.A} * it.b2 + it.K, c2};
}

struct ClosedCase {
    std::string name;
    Item item;
    const char* CSA;  // figures as quoted
    const char* CUA;
    friend void PrintTo(const ClosedCase& c, std::ostream* os) { *os << c.name; }
};

class ClosedCases : public ::testing::TestWithParam<ClosedCase> {};

TEST_P(ClosedCases, GiveTheAreas) {
    const ClosedCase& c = GetParam();
    IndexRun run = run_of(c.item);
    EXPECT_TRUE(shows_as(run.r.CSA(1), c.CSA));
    EXPECT_TRUE(shows_as(run.r.CUA(1), c.CUA));
    EXPECT_GE(run.r.CUA(1), std::fabs(run.r.CSA(1)));
    EXPECT_EQ(run.r.CSA(2), UNWRITTEN);
    EXPECT_EQ(run.r.ESA(1), UNWRITTEN);
}

INSTANTIATE_TEST_SUITE_P(
    Closed, ClosedCases,
    ::testing::Values(
        // The slope A and the discriminations do not enter the one-parameter
        // model.
        ClosedCase{"OneParameter", {1, false, 3.0f, 0.0f, -3, 3, 7, 0, 0, 0.1f, 0.5f, 0}, "0.451",
                   "0.451"},
        // The curves cross at 0, inside the interval: split there.
        ClosedCase{"TwoParameterCrossing", {2, false, 1, 0, -3, 3, 1, 0, 0, 2, 0, 0}, "0.000000",
                   "0.598"},
        // The crossing lies on THETA1: no split.
        ClosedCase{"TwoParameterCrossingAtTheEnd", {2, false, 1, 0, 0, 3, 1, 0, 0, 2, 0, 0},
                   "-0.299", "0.299"},
        // Equal lower asymptotes, crossing at 1.5, with and without FIXC.
        ClosedCase{"EqualAsymptotesFixedC",
                   {3, true, 1, 0, -3, 3, 1, 0, 0.2f, 1.5f, 0.5f, 0.2f},
                   "0.390",
                   "0.445"},
        ClosedCase{"EqualAsymptotes", {3, false, 1, 0, -3, 3, 1, 0, 0.2f, 1.5f, 0.5f, 0.2f},
                   "0.390", "0.445"},
        // Unequal a and c: the trapezoid sum with N = 600.
        ClosedCase{"Trapezoid", {3, false, 1, 0, -3, 3, 1, 0, 0.2f, 2, 0, 0.1f}, "0.300",
                   "0.720"},
        // A difficulty far outside the interval: group 2's curve is 0 there
        // (exponents below -80) and group 1's integral is 3.
        ClosedCase{"FarDifficulty", {2, false, 1, 0, -3, 3, 1, 0, 0, 1, 150, 0}, "3.000000",
                   "3.000000"}),
    [](const auto& info) { return info.param.name; });

// Equal discriminations after equating (2.4 / 2 = 1.2), and every case with
// an empty interval: CUA = |CSA|.
TEST(Closed, UnsignedEqualsSignedWhereTheCurvesCannotCross) {
    IndexRun equal = run_of({2, false, 2.0f, 1.0f, -3, 3, 1.2f, 0.3f, 0, 2.4f, -0.2f, 0});
    EXPECT_NE(equal.r.CSA(1), 0.0f);
    EXPECT_EQ(equal.r.CUA(1), std::fabs(equal.r.CSA(1)));

    const Item empty[] = {
        {1, false, 1, 0, 0.7f, 0.7f, 1, 0, 0, 1, 0.5f, 0},               // one parameter
        {2, false, 1, 0, 0.7f, 0.7f, 1, 0, 0, 2, 0.7f, 0},               // crossing at the ends
        {3, false, 1, 0, 0.7f, 0.7f, 1, 0.5f, 0.3f, 1, 0, 0.1f},         // cannot cross
        {3, false, 1, 0, 0.7f, 0.7f, 1, 0, 0.1f, 1, 1, 0.3f},            // cross outside
        {3, false, 1, 0, 0.7f, 0.7f, 1, 0, 0.2f, 2, 0, 0.1f},            // trapezoid, N = 0
    };
    for (const Item& it : empty) {
        IndexRun run = run_of(it);
        EXPECT_EQ(run.r.CSA(1), 0.0f) << it.NPAR << " " << it.a2;
        EXPECT_EQ(run.r.CUA(1), 0.0f) << it.NPAR << " " << it.a2;
    }
}

// A reversed interval: CSA changes sign, CUA is that of the exchanged ends.
TEST(Closed, ReversedIntervalKeepsTheUnsignedArea) {
    const Item items[] = {
        {1, false, 1, 0.2f, -3, 3, 1, 0, 0, 1, 0.5f, 0},
        {2, false, 1, 0, -3, 3, 1, 0, 0, 2, 0, 0},                      // split at 0
        {3, false, 1, 0, -3, 3, 1, 0, 0.1f, 1, 1, 0.3f},                 // crossing, equal a
        {3, false, 1, 0, -3, 3, 1, 0, 0.2f, 2, 0, 0.1f},                 // trapezoid
        {3, false, 1.2f, 0.1f, -2.5f, 1.37f, 0.8f, 0.4f, 0.15f, 1.5f, -0.2f, 0.25f},
    };
    for (Item it : items) {
        const IndexRun forward = run_of(it);
        std::swap(it.THETA1, it.THETA2);
        const IndexRun reversed = run_of(it);
        EXPECT_EQ(reversed.r.CSA(1), -forward.r.CSA(1)) << it.NPAR << " " << it.c2;
        EXPECT_EQ(reversed.r.CUA(1), forward.r.CUA(1)) << it.NPAR << " " << it.c2;
        EXPECT_GT(reversed.r.CUA(1), 0.0f);
    }
}

// Against the areas integrated numerically in double, across the cases and
// with a normal-metric D and a non-trivial equating.
TEST(Closed, AgreesWithTheIntegratedAreas) {
    struct Checked {
        Item item;
        double tolerance;
    };
    const Checked items[] = {
        {{1, false, 1.4f, -0.3f, -2, 2.5f, 0, 0.2f, 0, 0, 0.6f, 0, 1.703f}, 2e-6},
        {{2, false, 1.3f, -0.4f, -3, 3, 0.8f, 0.3f, 0, 1.5f, 0.2f, 0, 1.703f}, 2e-6},
        {{3, true, 0.9f, 0.2f, -4, 2, 1.1f, -0.5f, 0.22f, 0.7f, 0.1f, 0.22f}, 2e-6},
        {{3, false, 1, 0, -3, 3, 1, 0, 0.1f, 1, 1, 0.3f}, 2e-6},           // crossing, equal a
        {{3, false, 1, 0, 0, 3, 1, 0, 0.1f, 1, 1, 0.3f}, 2e-6},            // ... outside 0..3
        {{3, false, 1, 0, -3, 3, 1, 0, 0.1f, 1, 0.1f, 0.3f}, 2e-6},        // ratio negative
        {{3, false, 1, 0, -3, 3, 1, 0, 0.2f, 2, 0, 0.1f}, 1e-4},           // trapezoid
        {{3, false, 1.2f, 0.1f, -2.5f, 1.37f, 0.8f, 0.4f, 0.15f, 1.5f, -0.2f, 0.25f, 1.703f},
         1e-4},
    };
    for (const Checked& c : items) {
        const Item& it = c.item;
        IndexRun run = run_of(it);
        RefCurve p1, p2;
        reference_curves(it, p1, p2);
        EXPECT_NEAR(run.r.CSA(1), testing::ref_signed_area(p1, p2, it.D, it.THETA1, it.THETA2),
                    c.tolerance)
            << it.NPAR << " " << it.a2 << " " << it.c2;
        EXPECT_NEAR(run.r.CUA(1), testing::ref_unsigned_area(p1, p2, it.D, it.THETA1, it.THETA2),
                    c.tolerance)
            << it.NPAR << " " << it.a2 << " " << it.c2;
    }
}

// Equal discriminations, unequal asymptotes, difficulties near -800: the
// crossing near -801.25 is found without overflowing exp(D*a*b).
TEST(Closed, CrossingOfFarDifficultiesDoesNotOverflow) {
    const Item it{3, false, 1, 0, -830, -760, 1, -800, 0.1f, 1, -790, 0.3f};
    IndexRun run = run_of(it);
    RefCurve p1, p2;
    reference_curves(it, p1, p2);
    const double cua = testing::ref_unsigned_area(p1, p2, 1.0, -830, -760, 700000);
    ASSERT_TRUE(std::isfinite(run.r.CUA(1)));
    EXPECT_GT(run.r.CUA(1), std::fabs(run.r.CSA(1)) + 0.1f);
    EXPECT_NEAR(run.r.CUA(1), cua, 1e-3);
}

// A zero discrimination gives a flat curve at c + (1 - c)/2.
TEST(Closed, ZeroDiscriminationIsAFlatCurve) {
    EXPECT_EQ(curve_integral(-1.0f, 3.0f, 1.0f, 0.0f, 5.0f, 0.2f), to_single(0.6 * 4.0));
    EXPECT_EQ(curve_integral(2.0f, -1.0f, 1.703f, 0.0f, 5.0f, 0.0f), -1.5f);
    const Item it{2, false, 1, 0, -3, 3, 0, 0.4f, 0, 1, 0, 0};
    IndexRun run = run_of(it);
    RefCurve p1, p2;
    reference_curves(it, p1, p2);
    EXPECT_NEAR(run.r.CSA(1), testing::ref_signed_area(p1, p2, 1.0, -3, 3), 2e-6);
    EXPECT_NEAR(run.r.CUA(1), testing::ref_unsigned_area(p1, p2, 1.0, -3, 3), 2e-6);
}

// A NaN interval end: the rounding of N faults and gives the lowest 32-bit
// integer, so no step is taken and only the end term remains.
TEST(Closed, NaNStepCountTakesNoStep) {
    testing::ConsoleCapture console;
    const Item it{3, false, 1, 0, NaN, 3, 1, 0, 0.2f, 2, 0, 0.1f};
    IndexRun run = run_of(it);
    // curve_height at a NaN ability gives c: the end values are |c2 - c1| at THETA1
    // and the curves' difference at THETA2.
    const double at_hi = std::fabs(double{curve_height(3.0f, 1.0f, 2.0f, 0.0f, 0.1f)} -
                                   curve_height(3.0f, 1.0f, 1.0f, 0.0f, 0.2f));
    const double at_lo = std::fabs(double{0.1f} - 0.2f);
    EXPECT_EQ(run.r.CUA(1), to_single((at_lo - at_hi) * 0.5 * 0.01f));
    EXPECT_TRUE(std::isnan(run.r.CSA(1)));
    EXPECT_NE(console.err().find("NINT"), std::string::npos) << console.err();
    EXPECT_NE(console.err().find("called by CLOSED"), std::string::npos) << console.err();
}

// The closed-form integral at and beyond the exponent limits, with the
// arguments in their order (t1, t2, D, a, b, c).
TEST(Sfunc, LimitCases) {
    EXPECT_EQ(curve_integral(-200.0f, 0.0f, 1.0f, 1.0f, -100.0f, 0.0f), 100.0f);
    EXPECT_EQ(curve_integral(0.0f, 1.0f, 1.0f, 1.0f, -100.0f, 0.2f), 1.0f);
    EXPECT_EQ(curve_integral(0.0f, 1.0f, 1.0f, 1.0f, 100.0f, 0.2f), 0.2f);
    EXPECT_EQ(curve_integral(1.0f, 0.0f, 1.0f, 1.0f, 100.0f, 0.2f), -0.2f);
    EXPECT_EQ(curve_integral(0.5f, 0.5f, 1.703f, 1.3f, 0.2f, 0.2f), 0.0f);
    // ln(1 + e^z)/(D a) in the middle: the logistic integral ln 2 from 0 to 0.
    EXPECT_EQ(curve_integral(-1000.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f), to_single(std::log(2.0)));
    // A NaN bound takes the lower form c*t.
    EXPECT_TRUE(std::isnan(curve_integral(NaN, 1.0f, 1.0f, 1.0f, 0.0f, 0.2f)));
}

// Where single precision happens in curve_integral: F(t2) and F(t1) are stored as
// floats and then subtracted.  On this item the difference of the unrounded
// values gives another float.
TEST(Sfunc, SubtractsTheStoredAntiderivatives) {
    auto F = [](double t) { return 0.2 * t + 0.8 * std::log1p(std::exp(t)); };
    const float t1 = 0.3f, t2 = 0.7f;
    const float stored = to_single(double{to_single(F(t2))} - to_single(F(t1)));
    ASSERT_NE(stored, to_single(F(t2) - F(t1)));
    EXPECT_EQ(curve_integral(t1, t2, 1.0f, 1.0f, 0.0f, 0.2f), stored);
}

// The curve height at its limits: z > 80 gives exactly 1, z <= -80 exactly
// c, a NaN z c; the tests look at z rounded to a float.
TEST(Pfunc, LimitCases) {
    EXPECT_EQ(curve_height(100.0f, 1.0f, 1.0f, 0.0f, 0.2f), 1.0f);
    EXPECT_EQ(curve_height(-100.0f, 1.0f, 1.0f, 0.0f, 0.2f), 0.2f);
    EXPECT_EQ(curve_height(NaN, 1.0f, 1.0f, 0.0f, 0.3f), 0.3f);
    EXPECT_EQ(curve_height(0.0f, 1.0f, 1.0f, 0.0f, 0.2f), 0.6f);
    // z = -80 exactly gives c (here 0); the middle form would give 1.8E-35.
    EXPECT_EQ(curve_height(-80.0f, 1.0f, 1.0f, 0.0f, 0.0f), 0.0f);
    EXPECT_GT(curve_height(std::nextafter(-80.0f, 0.0f), 1.0f, 1.0f, 0.0f, 0.0f), 0.0f);
    // theta = -26.666666 with a = 3: z = -79.9999981 before rounding, -80
    // after, so the lower form.
    const float theta = from_bits(0xc1d55555);
    ASSERT_GT(3.0 * theta, -80.0);
    EXPECT_EQ(curve_height(theta, 1.0f, 3.0f, 0.0f, 0.0f), 0.0f);
    EXPECT_GT(curve_height(from_bits(0xc1d55554), 1.0f, 3.0f, 0.0f, 0.0f), 0.0f);
}

}  // namespace
}  // namespace torvex
