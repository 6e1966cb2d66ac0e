// What the polytomous kernels say besides their values: a pair that fails
// its check computes nothing and names the fault; Lord's chi-square needs
// matrices and a positive definite sum; the same item twice gives areas of
// 0; and a bank of items gives the same bits on one thread and on several.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "parallel/pool.hpp"
#include "polytomous/indices.hpp"

namespace torvex {
namespace {

PolytomousItem item(double a, std::vector<double> b) {
    PolytomousItem out;
    out.a = a;
    out.steps = static_cast<int>(b.size());
    for (std::size_t k = 0; k < b.size(); ++k) out.b[k] = b[k];
    return out;
}

std::vector<double> diagonal(int n, double v) {
    std::vector<double> s(static_cast<std::size_t>(n * n), 0.0);
    for (int i = 0; i < n; ++i) s[static_cast<std::size_t>(i * n + i)] = v;
    return s;
}

TEST(PolytomousStatuses, AFaultyPairComputesNothing) {
    PolytomousSettings s;  // graded
    const std::vector<double> m = diagonal(4, 0.01);
    const PolytomousPair unordered{item(1.0, {-1, 0.5, 0.2}), item(1.0, {-1, 0, 1}), m, m};
    const PolytomousIndices r = polytomous_indices(s, unordered, 0.0, 1.0);
    EXPECT_EQ(r.signed_area.fault, ItemFault::ThresholdsNotIncreasing);
    EXPECT_EQ(r.line.fault, ItemFault::ThresholdsNotIncreasing);
    EXPECT_EQ(r.interval.fault, ItemFault::ThresholdsNotIncreasing);
    EXPECT_EQ(r.lord.fault, ItemFault::ThresholdsNotIncreasing);
    for (Status status : {r.signed_area.status, r.line.status, r.interval.status, r.lord.status, r.dfit.ncdif})
        EXPECT_EQ(status, Status::NotANumber);
    EXPECT_TRUE(std::isnan(r.signed_area.area) && std::isnan(r.line.unsigned_area) &&
                std::isnan(r.lord.chi_square) && std::isnan(r.dfit.NCDIF));
    // The same steps are a partial credit item's, which may be in any order.
    s.family = PolytomousFamily::GeneralizedPartialCredit;
    EXPECT_EQ(polytomous_indices(s, unordered, 0.0, 1.0).line.status, Status::Computed);
    const PolytomousPair differ{item(1.0, {-1, 0.5, 0.2}), item(1.0, {-1, 0}), m, m};
    EXPECT_EQ(polytomous_lord_chi_square(s, differ).fault, ItemFault::CategoriesDiffer);
}

TEST(PolytomousStatuses, LordNeedsMatricesWithAPositiveDefiniteSum) {
    const PolytomousSettings s;
    const PolytomousPair bare{item(1.0, {-1, 0, 1}), item(1.2, {-1, 0.2, 1}), {}, {}};
    EXPECT_EQ(polytomous_lord_chi_square(s, bare).status, Status::NotForModel);
    // Without matrices the signed area has no test but is still computed.
    const PolytomousSignedArea untested = polytomous_signed_area(s, bare);
    EXPECT_EQ(untested.status, Status::Computed);
    EXPECT_DOUBLE_EQ(untested.area, 0.2);
    EXPECT_EQ(untested.variance, 0.0);
    std::vector<double> singular = diagonal(4, 0.01);
    singular[5] = 0.0;  // b_1's variance 0 in both groups
    const PolytomousPair flat{bare.reference, bare.focal, singular, singular};
    EXPECT_EQ(polytomous_lord_chi_square(s, flat).status, Status::BadDeterminant);
}

TEST(PolytomousStatuses, OneItemTwiceHasNoArea) {
    PolytomousSettings s;
    s.family = PolytomousFamily::GeneralizedPartialCredit;
    const PolytomousPair same{item(1.3, {0.4, -0.2}), item(1.3, {0.4, -0.2}), {}, {}};
    const PolytomousIndices r = polytomous_indices(s, same, 0.0, 1.0);
    EXPECT_EQ(r.line.status, Status::Computed);
    EXPECT_EQ(r.line.unsigned_area, 0.0);
    EXPECT_EQ(r.interval.unsigned_area, 0.0);
    EXPECT_EQ(r.dfit.NCDIF, 0.0f);
    // Items one unit of the last place apart: their difference is at the
    // rounding of the curves, and the areas cannot hold ten digits.
    const PolytomousPair close{item(1.3, {0.4, -0.2}), item(1.3, {0.4, std::nextafter(-0.2, 1.0)}), {}, {}};
    const PolytomousAreas beyond = polytomous_line_areas(s, close);
    EXPECT_EQ(beyond.status, Status::BeyondPrecision);
    EXPECT_NEAR(beyond.signed_area, std::nextafter(-0.2, 1.0) + 0.2, 1e-16);
    s.theta_low = s.theta_high = 1.0;
    const PolytomousPair apart{item(1.3, {0.4, -0.2}), item(0.8, {0.1, 0.2}), {}, {}};
    EXPECT_EQ(polytomous_interval_areas(s, apart).unsigned_area, 0.0);
}

// Curves whose gap keeps its sign: the unsigned area over the line is the
// magnitude of the closed-form signed area to the last bit, also where the
// value lies within 1e-15 of a midpoint between two floats (the mixed
// example's item P05, whose quadrature alone rounded to the float below);
// curves that cross keep their integrated unsigned area.
TEST(PolytomousStatuses, TheUnsignedAreaOfCurvesThatDoNotCrossIsTheSignedAreasMagnitude) {
    PolytomousSettings s;
    s.family = PolytomousFamily::GeneralizedPartialCredit;
    s.D = 1.0;
    const PolytomousPair p05{item(1.09202, {-1.171, -0.18503, 0.64021}),
                             item(1.0879037, {-1.2469995, -0.4050706, 0.48463613}), {}, {}};
    const PolytomousIndices r = polytomous_indices(s, p05, -4.0, 4.0);
    ASSERT_EQ(r.line.status, Status::Computed);
    EXPECT_EQ(r.line.unsigned_area, std::fabs(r.signed_area.area));
    EXPECT_EQ(static_cast<float>(r.line.unsigned_area), std::fabs(static_cast<float>(r.signed_area.area)));
    s.family = PolytomousFamily::Graded;
    const PolytomousPair shifted{item(1.2, {-1.0, 0.0, 1.0}), item(1.2, {-0.7, 0.3, 1.3}), {}, {}};
    EXPECT_EQ(polytomous_line_areas(s, shifted).unsigned_area, std::fabs(polytomous_signed_area(s, shifted).area));
    const PolytomousPair crossing{item(0.8, {-1.0, 0.0, 1.0}), item(1.6, {-1.0, 0.1, 1.0}), {}, {}};
    const PolytomousAreas crossed = polytomous_line_areas(s, crossing);
    EXPECT_GT(crossed.unsigned_area, 1.5 * std::fabs(crossed.signed_area));
}

TEST(PolytomousStatuses, ABankGivesTheSameBitsOnAnyNumberOfThreads) {
    std::vector<PolytomousPair> pairs;
    const std::vector<double> m = diagonal(5, 0.004);
    for (int i = 0; i < 48; ++i) {
        const double t = 0.1 * (i % 11) - 0.5;
        pairs.push_back({item(0.7 + 0.03 * i, {t - 1.5, t - 0.4, t + 0.3, t + 1.2}),
                         item(0.9 + 0.01 * (i % 7), {t - 1.2, t - 0.5, t + 0.5, t + 1.4}), m, m});
    }
    for (PolytomousFamily family : {PolytomousFamily::Graded, PolytomousFamily::GeneralizedPartialCredit}) {
        PolytomousSettings s;
        s.family = family;
        s.D = 1.702;
        std::vector<PolytomousIndices> one(pairs.size()), many(pairs.size());
        parallel::set_threads(1);
        polytomous_bank(s, pairs, 0.2, 1.1, one);
        parallel::set_threads(4);
        polytomous_bank(s, pairs, 0.2, 1.1, many);
        parallel::set_threads(0);
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            const double a[] = {one[i].line.unsigned_area, one[i].interval.signed_area,
                                one[i].interval.unsigned_area, one[i].lord.chi_square,
                                one[i].signed_area.z, one[i].dfit.NCDIF};
            const double b[] = {many[i].line.unsigned_area, many[i].interval.signed_area,
                                many[i].interval.unsigned_area, many[i].lord.chi_square,
                                many[i].signed_area.z, many[i].dfit.NCDIF};
            EXPECT_EQ(std::memcmp(a, b, sizeof a), 0) << i;
            EXPECT_EQ(one[i].line.status, Status::Computed);
        }
    }
}

}  // namespace
}  // namespace torvex
