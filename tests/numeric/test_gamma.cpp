// The incomplete gamma function, its two evaluations and ln Gamma.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "numeric/gamma.hpp"
#include "numeric/single.hpp"
#include "numeric/tail.hpp"
#include "recio/replay.hpp"
#include "support/capture.hpp"

namespace torvex {
namespace {

// The routines as the dialogue runs them: what they meet (pauses, function
// faults) is reported at once, through the record facility.
float upper_incomplete_gamma(float a, float x) {
    Trace trace;
    const float q = torvex::upper_incomplete_gamma(a, x, &trace);
    recio::replay(trace);
    return q;
}
torvex::IncompleteGamma incomplete_gamma_series(float a, float x) {
    Trace trace;
    const torvex::IncompleteGamma p = torvex::incomplete_gamma_series(a, x, &trace);
    recio::replay(trace);
    return p;
}
torvex::IncompleteGamma incomplete_gamma_fraction(float a, float x) {
    Trace trace;
    const torvex::IncompleteGamma q = torvex::incomplete_gamma_fraction(a, x, &trace);
    recio::replay(trace);
    return q;
}
float log_gamma(float x) { return torvex::log_gamma(x, nullptr); }
float tail_probability(float a, double tested, float T) {
    return torvex::tail_probability(a, tested, T, nullptr).P;
}

// Q(a, x) for the three a of the callers, from closed forms in double.
double reference_q(double a, double x) {
    const double root = std::sqrt(x);
    if (a == 0.5) return std::erfc(root);
    if (a == 1.0) return std::exp(-x);
    return std::erfc(root) + 2.0 * root / std::sqrt(std::numbers::pi) * std::exp(-x);  // a = 1.5
}

float q_by_series(float a, float x) { return to_single(1.0 - incomplete_gamma_series(a, x).value); }
float q_by_fraction(float a, float x) { return incomplete_gamma_fraction(a, x).value; }

struct QCase {
    const char* name;
    float a, x;
    double expected;
    double tolerance;
};

// Q(a, 0) = 1 exactly; the usual critical points to six decimals.
TEST(Gammq, WorkedValues) {
    const QCase cases[] = {
        {"x = 0, a = 0.5", 0.5f, 0.0f, 1.0, 0.0},
        {"x = 0, a = 1", 1.0f, 0.0f, 1.0, 0.0},
        {"x = 0, a = 1.5", 1.5f, 0.0f, 1.0, 0.0},
        {"x = 0, a = 7", 7.0f, 0.0f, 1.0, 0.0},
        {"Z = 1", 0.5f, 0.5f, std::erfc(std::sqrt(0.5)), 2e-7},
        {"two-tailed 5 %", 0.5f, to_single(1.959964 * 1.959964 / 2), 0.05, 5e-7},
        {"two-tailed 1 %", 0.5f, to_single(2.5758293 * 2.5758293 / 2), 0.01, 5e-7},
        {"two-tailed 0.1 %", 0.5f, to_single(3.2905267 * 3.2905267 / 2), 0.001, 5e-7},
        {"chi-square 2 df, 5 %", 1.0f, to_single(5.9914645 / 2), 0.05, 5e-7},
        {"chi-square 3 df, 5 %", 1.5f, to_single(7.8147279 / 2), 0.05, 5e-7},
        {"chi-square 1 df = 1", 0.5f, 0.5f, std::erfc(std::sqrt(0.5)), 2e-7},
        {"chi-square 2 df = 2", 1.0f, 1.0f, std::exp(-1.0), 2e-7},
    };
    for (const QCase& c : cases) {
        EXPECT_NEAR(upper_incomplete_gamma(c.a, c.x), c.expected, c.tolerance) << c.name;
    }
}

// x < a + 1 takes the series, x = a + 1 exactly the continued fraction.
TEST(Gammq, BranchChoice) {
    for (float a : {0.5f, 1.0f, 1.5f, 2.25f}) {
        const float edge = a + 1.0f;
        const float below = std::nextafter(edge, 0.0f);
        EXPECT_EQ(upper_incomplete_gamma(a, edge), q_by_fraction(a, edge)) << a;
        EXPECT_EQ(upper_incomplete_gamma(a, below), q_by_series(a, below)) << a;
        // Both evaluations agree near the switch, so no step appears there.
        EXPECT_NEAR(q_by_series(a, edge), q_by_fraction(a, edge), 1e-6) << a;
    }
    // Z = 1 by the series, the 5 % point by the continued fraction.
    EXPECT_EQ(upper_incomplete_gamma(0.5f, 0.5f), q_by_series(0.5f, 0.5f));
    EXPECT_EQ(upper_incomplete_gamma(0.5f, 1.9207294f), q_by_fraction(0.5f, 1.9207294f));
}

// Over the whole range the callers use, against closed forms in double.
TEST(Gammq, AgreesWithClosedFormsOverTheCallersRange) {
    for (float a : {0.5f, 1.0f, 1.5f}) {
        for (int i = 0; i < 500; ++i) {
            const float x = to_single(i * 0.1 + 0.001);
            const double ref = reference_q(a, x);
            EXPECT_NEAR(upper_incomplete_gamma(a, x), ref, 2e-7 + 2e-6 * ref) << "a " << a << " x " << x;
        }
    }
}

TEST(Gammln, WorkedValues) {
    EXPECT_NEAR(log_gamma(0.5f), std::log(std::sqrt(std::numbers::pi)), 2e-7);
    EXPECT_NEAR(log_gamma(1.5f), -0.1207822, 2e-7);
    // The approximation's own error shows at 1: about -3.4E-11, not 0.
    EXPECT_LT(log_gamma(1.0f), -3.3e-11f);
    EXPECT_GT(log_gamma(1.0f), -3.5e-11f);
    for (float x : {0.25f, 2.0f, 3.5f, 10.0f, 30.0f}) {
        EXPECT_NEAR(log_gamma(x), std::lgamma(double{x}), 1e-6 * std::fmax(1.0, std::lgamma(x)));
    }
}

// The callers' rule: 100 or more gives 0 without evaluation.
TEST(TailProbability, LimitOf100) {
    EXPECT_EQ(tail_probability(0.5f, 100.0, 100.0f), 0.0f);
    EXPECT_EQ(tail_probability(1.5f, std::numeric_limits<double>::infinity(),
                               std::numeric_limits<float>::infinity()),
              0.0f);
    // Compared before rounding: just below 100, the rounded 100 is evaluated.
    const float p = tail_probability(0.5f, 99.99999, 100.0f);
    EXPECT_GT(p, 0.0f);
    EXPECT_NEAR(p, reference_q(0.5, 50.0), 1e-3 * reference_q(0.5, 50.0));
    EXPECT_NEAR(tail_probability(0.5f, 99.0, 99.0f), 2.5e-23, 0.05e-23);
    EXPECT_NEAR(tail_probability(0.5f, 99.0, 99.0f), reference_q(0.5, 49.5),
                2e-6 * reference_q(0.5, 49.5));
}

// A negative x pauses without a message in upper_incomplete_gamma and again in incomplete_gamma_series, and
// gives 1.
TEST(Gammq, NegativeArgumentPausesTwice) {
    testing::ConsoleCapture console("\n\n");
    EXPECT_EQ(upper_incomplete_gamma(0.5f, -1.0f), 1.0f);
    EXPECT_EQ(console.err(), "\r\nExecution suspended : \r\n\r\nExecution suspended : \r\n");
}

// A NaN statistic fails every comparison: the continued fraction runs its
// 100 iterations, pauses, and the logarithm and exponential of NaN fault.
TEST(Gammq, NaNArgumentRunsOutOfIterations) {
    testing::ConsoleCapture console("\n");
    EXPECT_TRUE(std::isnan(upper_incomplete_gamma(0.5f, std::numeric_limits<float>::quiet_NaN())));
    const std::string err = console.err();
    const auto pause = err.find("\r\nExecution suspended : A too large, ITMAX too small\r\n");
    const auto log = err.find("LOG");
    const auto exp = err.find("EXP");
    ASSERT_EQ(pause, 0u) << err;
    ASSERT_NE(log, std::string::npos) << err;
    ASSERT_NE(exp, std::string::npos) << err;
    EXPECT_LT(log, exp);
    EXPECT_NE(err.find("called by GCF\r\ncalled by GAMMQ\r\n"), std::string::npos) << err;
}

// The series also pauses when it does not converge, then goes on with the
// sum reached.
TEST(Gser, PausesWhenTheSeriesDoesNotConverge) {
    testing::ConsoleCapture console("\n");
    const torvex::IncompleteGamma p = incomplete_gamma_series(0.5f, 70.0f);
    EXPECT_EQ(console.err(), "\r\nExecution suspended : A too large, ITMAX too small\r\n");
    EXPECT_EQ(p.log_gamma_a, log_gamma(0.5f));
}

// a <= 0 pauses without a message before anything is evaluated.
TEST(Gammq, NonPositiveShapePauses) {
    testing::ConsoleCapture console("\n");
    upper_incomplete_gamma(-2.0f, 1.0f);
    EXPECT_EQ(console.err().rfind("\r\nExecution suspended : \r\n", 0), 0u) << console.err();
}

}  // namespace
}  // namespace torvex
