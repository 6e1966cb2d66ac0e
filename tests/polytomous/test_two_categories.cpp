// A graded or generalized partial credit item with two categories is the
// two-parameter logistic item: every polytomous index gives the figure of
// the dichotomous kernels.  Those store floats, so the polytomous values are
// rounded once as they would be stored and must be the same floats; the
// closed-interval areas and the unsigned area are also compared in double,
// against the dichotomous closed forms, to 1e-12.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "indices/dfit.hpp"
#include "indices/exact_areas.hpp"
#include "indices/interval_areas.hpp"
#include "indices/lord.hpp"
#include "numeric/single.hpp"
#include "polytomous/areas.hpp"
#include "polytomous/dfit.hpp"
#include "polytomous/linking.hpp"
#include "polytomous/lord.hpp"

namespace torvex {
namespace {

// Dyadic values, so that the dichotomous kernels' intermediate roundings to
// float are exact and the two computations differ only in their order.
struct TwoPl {
    float a, b, va, vb, cab;
};
struct Row {
    TwoPl reference, focal;
};
const Row ROWS[] = {
    {{1.25f, -0.5f, 0.015625f, 0.0078125f, 0.001953125f}, {0.75f, 0.25f, 0.03125f, 0.015625f, -0.00390625f}},
    {{1.0f, 0.0f, 0.0078125f, 0.0078125f, 0.0f}, {1.0f, 0.375f, 0.0078125f, 0.015625f, 0.0009765625f}},
    {{0.5f, 1.5f, 0.0625f, 0.125f, 0.03125f}, {2.0f, 1.25f, 0.25f, 0.0625f, 0.015625f}},
    {{1.75f, -2.0f, 0.03125f, 0.0625f, -0.0078125f}, {1.5f, -1.0f, 0.015625f, 0.03125f, 0.00390625f}},
    {{0.625f, 0.5f, 0.0078125f, 0.03125f, 0.001953125f}, {0.6875f, -0.25f, 0.0078125f, 0.015625f, 0.0f}},
};

ItemParameters parameters(const TwoPl& p) {
    ItemParameters out;
    out[Parameter::A] = p.a;
    out[Parameter::B] = p.b;
    out[Parameter::VA] = p.va;
    out[Parameter::VB] = p.vb;
    out[Parameter::CAB] = p.cab;
    return out;
}

PolytomousItem item(const TwoPl& p) {
    PolytomousItem out;
    out.a = p.a;
    out.steps = 1;
    out.b[0] = p.b;
    return out;
}

std::vector<double> matrix(const TwoPl& p) { return {p.va, p.cab, p.cab, p.vb}; }

// The dichotomous unsigned area over the whole line in double (the closed
// form the exact areas' kernel evaluates in single precision):
// |2 (a_F - a_R) / (D a_R a_F) ln(1 + e^X) - S|, X = D a_R a_F S / (a_F - a_R),
// S = b_F - b_R; |S| when the slopes are equal.
double unsigned_line_area(double D, const TwoPl& r, const TwoPl& f) {
    const double S = static_cast<double>(f.b) - r.b;
    if (r.a == f.a) return std::fabs(S);
    const double X = D * r.a * f.a * S / (static_cast<double>(f.a) - r.a);
    const double softplus = X > 0 ? X + std::log1p(std::exp(-X)) : std::log1p(std::exp(X));
    return std::fabs(2.0 * (static_cast<double>(f.a) - r.a) / (D * r.a * f.a) * softplus - S);
}

TEST(PolytomousTwoCategories, EveryIndexIsTheTwoParameterFigure) {
    for (const float D : {LOGISTIC.D, NORMAL.D})
        for (const PolytomousFamily family :
             {PolytomousFamily::Graded, PolytomousFamily::GeneralizedPartialCredit})
            for (const Row& row : ROWS) {
                SCOPED_TRACE(testing::Message() << "D " << D << " family " << family_info(family).name
                                                << " a_R " << row.reference.a << " b_R " << row.reference.b);
                RunSettings run;
                run.model = ModelKind::TwoParameter;
                run.has_matrices = true;
                run.D = D;
                run.theta_low = -3.0f;
                run.theta_high = 2.5f;
                const ItemParameters g1 = parameters(row.reference), g2 = parameters(row.focal);

                PolytomousSettings settings;
                settings.family = family;
                settings.D = D;
                settings.theta_low = run.theta_low;
                settings.theta_high = run.theta_high;
                const std::vector<double> vr = matrix(row.reference), vf = matrix(row.focal);
                const PolytomousPair pair{item(row.reference), item(row.focal), vr, vf};

                const ExactAreas exact = exact_areas(run, g1, g2);
                const PolytomousSignedArea signed_area = polytomous_signed_area(settings, pair);
                ASSERT_EQ(signed_area.status, Status::Computed);
                EXPECT_EQ(to_single(signed_area.area), exact.signed_area);
                EXPECT_EQ(to_single(signed_area.variance), exact.signed_area_variance);
                EXPECT_EQ(to_single(signed_area.z), exact.signed_area_z);
                EXPECT_EQ(signed_area.p, exact.signed_area_p);

                const PolytomousAreas line = polytomous_line_areas(settings, pair);
                ASSERT_EQ(line.status, Status::Computed);
                const double closed = unsigned_line_area(D, row.reference, row.focal);
                EXPECT_NEAR(line.unsigned_area, closed, 1e-12 * closed);
                EXPECT_NEAR(line.signed_area, signed_area.area, 1e-12 * line.unsigned_area);
                // The dichotomous kernel rounds its working values to float.
                EXPECT_NEAR(line.unsigned_area, exact.unsigned_area, 4e-7 * exact.unsigned_area);

                const IntervalAreaValues interval = interval_area_values(run, g1, g2);
                const PolytomousAreas inside = polytomous_interval_areas(settings, pair);
                ASSERT_EQ(inside.status, Status::Computed);
                EXPECT_NEAR(inside.unsigned_area, interval.unsigned_area, 1e-12 * interval.unsigned_area);
                EXPECT_NEAR(inside.signed_area, interval.signed_area, 1e-12 * interval.unsigned_area);
                const ClosedAreas stored = interval_areas(run, g1, g2);
                EXPECT_EQ(to_single(inside.signed_area), stored.closed_signed_area);
                EXPECT_EQ(to_single(inside.unsigned_area), stored.closed_unsigned_area);

                const LordChiSquare lord = lord_chi_square(run, g1, g2);
                const PolytomousChiSquare wald = polytomous_lord_chi_square(settings, pair);
                ASSERT_EQ(wald.status, Status::Computed);
                EXPECT_EQ(wald.df, 2);
                EXPECT_EQ(to_single(wald.chi_square), lord.chi_square);
                EXPECT_EQ(wald.p, lord.chi_square_p);

                const AbilityPoints points = normal_abilities(Equating{}, 0.25, 1.2, 41);
                std::vector<double> scratch;
                const DfitItem dichotomous = dfit_item(run, points, g1, g2, scratch);
                const DfitItem polytomous = polytomous_dfit_item(settings, points, pair, scratch);
                EXPECT_EQ(polytomous.NCDIF, dichotomous.NCDIF);
                EXPECT_EQ(polytomous.SIGNED, dichotomous.SIGNED);
                EXPECT_EQ(polytomous.UNSIGNED, dichotomous.UNSIGNED);
            }
}

// With linked constants (A = 2, K = 1/4, dyadic so that equating is exact)
// the linking-aware tests carry the same term as the dichotomous ones.
TEST(PolytomousTwoCategories, TheLinkingAwareTestsAreTheTwoParameterOnes) {
    LinkingCovariance dichotomous;
    dichotomous.var_A = 1.0 / 256;
    dichotomous.var_K = 1.0 / 128;
    dichotomous.cov_AK = 1.0 / 1024;
    dichotomous.reference[0][0] = 1.0 / 512;
    dichotomous.reference[1][1] = 1.0 / 256;
    dichotomous.focal[0][0] = -1.0 / 1024;
    dichotomous.focal[0][1] = 1.0 / 2048;
    dichotomous.focal[1][0] = 1.0 / 512;
    dichotomous.focal[1][1] = -1.0 / 1024;
    PolytomousLinking linking;
    linking.A = 2.0;
    linking.K = 0.25;
    linking.var_A = dichotomous.var_A;
    linking.var_K = dichotomous.var_K;
    linking.cov_AK = dichotomous.cov_AK;
    for (std::size_t j = 0; j < 2; ++j)
        for (std::size_t u = 0; u < 2; ++u) {
            linking.reference[j][u] = dichotomous.reference[j][u];
            linking.focal[j][u] = dichotomous.focal[j][u];
        }
    for (const PolytomousFamily family : {PolytomousFamily::Graded, PolytomousFamily::GeneralizedPartialCredit})
        for (const Row& row : ROWS) {
            SCOPED_TRACE(testing::Message() << family_info(family).name << " a_R " << row.reference.a);
            RunSettings run;
            run.model = ModelKind::TwoParameter;
            run.has_matrices = true;
            run.D = NORMAL.D;
            run.equating = {2.0f, 0.25f};
            const ItemParameters g1 = parameters(row.reference), g2 = parameters(row.focal);
            PolytomousSettings settings;
            settings.family = family;
            settings.D = run.D;
            const std::vector<double> vr = matrix(row.reference);
            std::vector<double> vf = matrix(row.focal);
            equate_covariance(vf, 2, 2.0);
            const PolytomousPair pair{item(row.reference), equated_item(item(row.focal), 2.0, 0.25), vr, vf};

            const ExactAreas exact = exact_areas(run, g1, g2, dichotomous);
            const PolytomousSignedArea signed_area = polytomous_signed_area(settings, pair, linking);
            ASSERT_EQ(signed_area.status, Status::Computed);
            EXPECT_EQ(to_single(signed_area.area), exact.signed_area);
            EXPECT_EQ(to_single(signed_area.variance), exact.signed_area_variance);
            EXPECT_EQ(to_single(signed_area.z), exact.signed_area_z);
            EXPECT_EQ(signed_area.p, exact.signed_area_p);
            // The term moves the variance (either way: X may be negative).
            EXPECT_NE(signed_area.variance, polytomous_signed_area(settings, pair).variance);

            const LordChiSquare lord = lord_chi_square(run, g1, g2, dichotomous);
            const PolytomousChiSquare wald = polytomous_lord_chi_square(settings, pair, linking);
            ASSERT_EQ(wald.status, Status::Computed);
            EXPECT_EQ(to_single(wald.chi_square), lord.chi_square);
            EXPECT_EQ(wald.p, lord.chi_square_p);
        }
}

}  // namespace
}  // namespace torvex
