// The polytomous families' curves: probabilities that sum to 1 and keep
// their digits in both tails, expected scores, the derivatives of the
// expected score against finite differences, the two-category and partial
// credit special cases, and the parameter checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "models/family.hpp"

namespace torvex {
namespace {

// The thresholds are written by index with no resize, so the list must fit the storage of b. The
// slope and thresholds are not checked, which lets the fault table below build invalid items with
// the same helper.
PolytomousItem item(double a, std::vector<double> b) {
    PolytomousItem out;
    out.a = a;
    out.steps = static_cast<int>(b.size());
    for (std::size_t k = 0; k < b.size(); ++k) out.b[k] = b[k];
    return out;
}

// The family and the item belong together: graded items need increasing thresholds to pass
// check_pair, while generalized partial credit items may have them in any order.
struct Case {
    PolytomousFamily family;
    PolytomousItem item;
};

// The list strains particular places: a graded category only 0.01 wide between -0.3 and -0.29,
// unordered partial credit steps, and an item with 19 equal steps, one short of the 20 that the
// check refuses.
std::vector<Case> cases() {
    using F = PolytomousFamily;
    return {{F::Graded, item(1.3, {-1.5, -0.2, 0.9, 2.1})},
            {F::Graded, item(0.4, {-3.0, 4.0})},
            {F::Graded, item(2.7, {-0.3, -0.29, 0.1})},
            {F::GeneralizedPartialCredit, item(0.9, {0.8, -0.6, 1.4, 0.2})},
            {F::GeneralizedPartialCredit, item(2.2, {-1.0, 1.0})},
            {F::GeneralizedPartialCredit, item(1.0, {0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3,
                                                     0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3})}};
}

// The ends at -30 and 30 make large exponents. For the 19-step item at D = 1.702 and theta = 30
// the top numerator has exponent 19 * 1.702 * 29.7, about 960, while exp overflows a double near
// 710.
const double THETAS[] = {-30.0, -6.0, -1.1, 0.0, 0.4, 2.5, 7.0, 30.0};

TEST(PolytomousFamilies, ProbabilitiesSumToOneAndGiveTheExpectedScore) {
    // Running with D = 1 alone would not notice a D that was left out, so a second value is used.
    for (const double D : {1.0, 1.702})
        for (const Case& c : cases()) {
            const FamilyInfo& f = family_info(c.family);
            const int m = c.item.steps;
            // An item of m steps has m + 1 categories, scored 0 to m, and the caller sizes the
            // buffer before the call.
            std::vector<double> p(static_cast<std::size_t>(m + 1));
            for (double t : THETAS) {
                f.probabilities(D, c.item, t, p);
                double sum = 0.0, score = 0.0, complement = 0.0;
                for (int k = 0; k <= m; ++k) {
                    // Zero has to be accepted: for the 19-step item at theta = 30 the lowest
                    // category is near exp(-960), below the smallest double.
                    EXPECT_GE(p[static_cast<std::size_t>(k)], 0.0);
                    sum += p[static_cast<std::size_t>(k)];
                    score += k * p[static_cast<std::size_t>(k)];
                    // The distance below the top score is summed from its own terms. Taken as m -
                    // score it would vanish in the upper tail: with m = 4, a distance of 1e-17
                    // leaves 4 unchanged.
                    complement += (m - k) * p[static_cast<std::size_t>(k)];
                }
                EXPECT_NEAR(sum, 1.0, 1e-14) << f.name << " at " << t;
                const ExpectedScore e = f.expected(D, c.item, t);
                EXPECT_NEAR(e.above_lowest, score, 1e-13 * m);
                // The two parts add to m because k + (m - k) = m in each category and the
                // probabilities sum to 1.
                EXPECT_NEAR(e.above_lowest + e.below_highest, m, 1e-13 * m);
                // Each part holds its own digits where it is small.
                if (score < 1e-3) { EXPECT_NEAR(e.above_lowest / score, 1.0, 1e-12) << t; }
                if (complement < 1e-3) { EXPECT_NEAR(e.below_highest / complement, 1.0, 1e-12) << t; }
                // The last argument is the score given to the lowest category, so it shifts the
                // expected score by a constant.
                EXPECT_DOUBLE_EQ(expected_score(f, D, c.item, t, 1.0), 1.0 + e.above_lowest);
            }
        }
}

// The expected score at many points at once is the score at each point,
// both parts to their own digits: over runs of nodes as the quadrature
// takes them, over a long run (several runs of EXPONENT_RUN points), and
// over runs so wide that the exponents are taken point by point.
TEST(PolytomousFamilies, ScoresAtManyPointsAreTheScoresAtEach) {
    // The first run has uneven spacing, so a method that assumed equal steps would fail. In the
    // second, slope 2.7 at D = 1 already gives exponents near 810 in size.
    std::vector<std::vector<double>> runs = {{-0.9, -0.85, -0.6, -0.2, 0.0, 0.3, 0.31}, {-300.0, 0.0, 300.0}};
    std::vector<double> long_run;
    // The points go from -25 to 24.5.
    for (int i = 0; i < 100; ++i) long_run.push_back(-25.0 + 0.5 * i);
    runs.push_back(long_run);
    for (const double D : {1.0, 1.702})
        for (const Case& c : cases())
            for (const std::vector<double>& theta : runs) {
                const FamilyInfo& f = family_info(c.family);
                std::vector<ExpectedScore> many(theta.size());
                f.expected_points(D, c.item, theta, many);
                for (std::size_t i = 0; i < theta.size(); ++i) {
                    const ExpectedScore one = f.expected(D, c.item, theta[i]);
                    const auto close = [](double x, double y) {
                        // The tolerance is relative, so small values in the tails are held to
                        // their own digits. The floor of 1e-300 matters for values near or below
                        // it, where doubles run out of digits and a purely relative bound could
                        // not be met.
                        return std::fabs(x - y) <= 1e-13 * std::max(std::fabs(y), 1e-300);
                    };
                    EXPECT_TRUE(close(many[i].above_lowest, one.above_lowest))
                        << f.name << " at " << theta[i] << ": " << many[i].above_lowest << " against " << one.above_lowest;
                    EXPECT_TRUE(close(many[i].below_highest, one.below_highest))
                        << f.name << " at " << theta[i] << ": " << many[i].below_highest << " against " << one.below_highest;
                }
            }
}

// The graded categories sum from the top to the cumulative curve P*_j, formed
// directly: a probability lost to cancellation in a tail would show here.
TEST(PolytomousFamilies, GradedCategoriesKeepTheirDigitsInTheTails) {
    const PolytomousItem g = item(1.1, {-2.0, -0.5, 0.5, 3.0});
    std::vector<double> p(5);
    // At t = 25 the first threshold gives x = 1.8722 * 27, about 50.5, so the lowest category is
    // near 1e-22. Computed as 1 minus the cumulative curve it would come out as 0.
    for (double t : {-25.0, -12.0, 12.0, 25.0}) {
        graded_probabilities(1.702, g, t, p);
        for (int j = 1; j <= 4; ++j) {
            const double x = 1.702 * 1.1 * (t - g.b[static_cast<std::size_t>(j - 1)]);
            // P(score >= j) and P(score < j), each from one exponential.
            const double at_least = x < 0 ? std::exp(x) / (1 + std::exp(x)) : 1 / (1 + std::exp(-x));
            // The branch keeps the exponent at or below zero, so exp cannot overflow and the small
            // probability is not found by subtracting from 1.
            const double below = x > 0 ? std::exp(-x) / (1 + std::exp(-x)) : 1 / (1 + std::exp(x));
            double upper = 0.0, lower = 0.0;
            for (int k = j; k <= 4; ++k) upper += p[static_cast<std::size_t>(k)];
            for (int k = 0; k < j; ++k) lower += p[static_cast<std::size_t>(k)];
            // Only a side below one half is compared by ratio; the other is close to 1 in a tail,
            // where lost digits would hardly show.
            if (at_least < 0.5) { EXPECT_NEAR(upper / at_least, 1.0, 1e-12) << t << " " << j; }
            if (below < 0.5) { EXPECT_NEAR(lower / below, 1.0, 1e-12) << t << " " << j; }
        }
    }
}

TEST(PolytomousFamilies, ExpectedScoreDerivativesMatchFiniteDifferences) {
    const double D = 1.702;
    for (const Case& c : cases()) {
        const FamilyInfo& f = family_info(c.family);
        const int n = c.item.parameters();
        std::vector<double> g(static_cast<std::size_t>(n));
        for (double t : {-2.3, -0.4, 0.0, 0.7, 3.1}) {
            f.gradient(D, c.item, t, g);
            for (int j = 0; j < n; ++j) {
                // The central difference has an error of order h squared, about 1e-10, well inside
                // the 1e-8 allowed. The step is also far smaller than the 0.01 gap in the closest
                // graded thresholds, so their order survives the shift.
                const double h = 1e-5;
                PolytomousItem up = c.item, down = c.item;
                // Index 0 is the slope and index j the j-th threshold; the gradient must use the
                // same order.
                up.parameter(j) += h;
                down.parameter(j) -= h;
                const double fd =
                    (expected_score(f, D, up, t) - expected_score(f, D, down, t)) / (2 * h);
                EXPECT_NEAR(g[static_cast<std::size_t>(j)], fd, 1e-8) << f.name << " j=" << j << " t=" << t;
            }
        }
    }
}

// With two categories both families are the two-parameter logistic curve.
TEST(PolytomousFamilies, TwoCategoriesAreTheTwoParameterCurve) {
    const PolytomousItem two = item(1.4, {0.35});
    for (double t : THETAS) {
        const double x = 1.702 * 1.4 * (t - 0.35);
        const double logistic = 1.0 / (1.0 + std::exp(-x));
        // Between 0.5 and 1 neighbouring doubles are about 1.1e-16 apart, so there the bound of
        // 1e-16 demands the identical value.
        for (const FamilyInfo& f : MODEL_FAMILIES)
            EXPECT_NEAR(expected_score(f, 1.702, two, t), logistic, 1e-16) << f.name;
    }
}

// The generalized partial credit item with a = 1 and D = 1 is the partial
// credit model: P_k proportional to exp(sum_{v<=k} (theta - delta_v)).
TEST(PolytomousFamilies, UnitSlopeIsThePartialCreditModel) {
    const std::vector<double> delta{-0.8, 0.6, 0.1};
    const PolytomousItem pcm = partial_credit_item(delta);
    EXPECT_EQ(pcm.a, 1.0);
    std::vector<double> p(4);
    for (double t : {-2.0, 0.0, 1.5}) {
        partial_credit_probabilities(1.0, pcm, t, p);
        // Category 0 has an empty sum, so its numerator is exp(0) = 1. At t = 0 the running sums
        // are 0.8, 0.2 and 0.1, the total is about 5.552 and the first probability about 0.180.
        double numerators[4] = {1.0}, sum = 1.0, s = 0.0;
        for (int k = 1; k <= 3; ++k) {
            s += t - delta[static_cast<std::size_t>(k - 1)];
            numerators[k] = std::exp(s);
            sum += numerators[k];
        }
        for (int k = 0; k <= 3; ++k) EXPECT_NEAR(p[static_cast<std::size_t>(k)], numerators[k] / sum, 1e-15);
    }
}

TEST(PolytomousFamilies, ChecksNameTheFaultAndWhere) {
    const FamilyInfo& grm = family_info(PolytomousFamily::Graded);
    const FamilyInfo& gpcm = family_info(PolytomousFamily::GeneralizedPartialCredit);
    // Group 0 is the reference item and 1 the focal item; parameter 0 is the slope and j the j-th
    // threshold. A value of -1 means that the fault belongs to no single group or parameter.
    struct Row {
        const FamilyInfo* family;
        PolytomousItem reference, focal;
        ItemFault fault;
        int group, parameter;
    };
    PolytomousItem too_many = item(1.0, {0.0});
    // The count is set by hand so that item() does not write 20 thresholds.
    too_many.steps = 20;
    // For thresholds out of order the later one of the pair is named, and equal ones count as a
    // fault: {-1, 0.5, 0.5} gives 3 and {0.2, 0.1, 1} gives 2. The same disorder passes for the
    // generalized partial credit family.
    const Row rows[] = {
        {&grm, item(1.0, {-1, 0, 1}), item(1.2, {-1, 0.5, 1}), ItemFault::None, -1, -1},
        {&grm, item(0.0, {-1, 0, 1}), item(1.0, {-1, 0, 1}), ItemFault::SlopeNotPositive, 0, 0},
        {&grm, item(1.0, {-1, 0, 1}), item(-0.5, {-1, 0, 1}), ItemFault::SlopeNotPositive, 1, 0},
        {&grm, item(1.0, {-1, 0.5, 0.5}), item(1.0, {-1, 0, 1}), ItemFault::ThresholdsNotIncreasing, 0, 3},
        {&grm, item(1.0, {-1, 0, 1}), item(1.0, {0.2, 0.1, 1}), ItemFault::ThresholdsNotIncreasing, 1, 2},
        {&gpcm, item(1.0, {1, 0, -1}), item(1.0, {0.2, 0.1, 1}), ItemFault::None, -1, -1},
        {&gpcm, item(1.0, {1, 0, -1}), item(1.0, {0.2, 0.1}), ItemFault::CategoriesDiffer, -1, -1},
        {&gpcm, too_many, too_many, ItemFault::StepsOutOfRange, 0, -1},
        {&gpcm, item(1.0, {1, NAN}), item(1.0, {0.2, 0.1}), ItemFault::NotFinite, 0, 2},
    };
    for (const Row& r : rows) {
        const ItemCheck c = check_pair(*r.family, r.reference, r.focal);
        EXPECT_EQ(c.fault, r.fault) << item_fault_name(c.fault);
        EXPECT_EQ(c.group, r.group) << item_fault_name(r.fault);
        EXPECT_EQ(c.parameter, r.parameter) << item_fault_name(r.fault);
    }
}

}  // namespace
}  // namespace torvex
