// CDIF and DTF over a mixed-format test: dichotomous and polytomous items
// add their differences into one test curve.  A test of dichotomous items
// alone gives the dichotomous steps' bits; a two-category graded or
// partial credit item in place of a two-parameter item changes no figure;
// a mixed test's CDIF and DTF agree with the expected scores summed here
// from the models' own curves, under the normal distribution's points and
// under a file of focal abilities.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "indices/dfit.hpp"
#include "parallel/pool.hpp"
#include "polytomous/test_dfit.hpp"

namespace torvex {
namespace {

using P = Parameter;

ItemParameters dichotomous(float a, float b, float c = 0.0f) {
    ItemParameters p;
    p[P::A] = a;
    p[P::B] = b;
    p[P::C] = c;
    return p;
}
PolytomousItem polytomous(double a, std::initializer_list<double> b) {
    PolytomousItem item;
    item.a = a;
    item.steps = static_cast<int>(b.size());
    std::copy(b.begin(), b.end(), item.b.begin());
    return item;
}
TestItem dichotomous_item(ItemParameters r, ItemParameters f) {
    TestItem t;
    t.reference = r;
    t.focal = f;
    return t;
}
TestItem polytomous_item(PolytomousFamily family, PolytomousItem r, PolytomousItem f) {
    TestItem t;
    t.family = family;
    t.polytomous_reference = r;
    t.polytomous_focal = f;
    return t;
}

RunSettings run_of(ModelKind model) {
    return {.model = model, .has_matrices = false, .D = 1.7f, .equating = {1.1f, -0.2f}};
}

// The dichotomous items' figures as the dichotomous steps give them.
TEST(MixedDfit, DichotomousTestsGiveTheDichotomousBits) {
    const RunSettings run = run_of(ModelKind::ThreeParameterFreeC);
    std::vector<TestItem> items;
    for (int i = 0; i < 40; ++i)
        items.push_back(dichotomous_item(
            dichotomous(0.8f + 0.03f * i, -1.5f + 0.07f * i, 0.1f + 0.002f * i),
            dichotomous(0.75f + 0.03f * i, -1.2f + 0.07f * i, 0.12f)));
    items[7].taken = false;
    const AbilityPoints points = normal_abilities(run.equating, 0.0, 1.0, 61);
    const std::size_t m = points.size();
    std::vector<double> differences(items.size() * m);
    std::vector<char> taken(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        dfit_differences(run, points, items[i].reference, items[i].focal,
                         std::span<double>(differences).subspan(i * m, m));
        taken[i] = items[i].taken;
    }
    const std::vector<bool> taken_bits(taken.begin(), taken.end());
    bool flags[40];
    for (std::size_t i = 0; i < 40; ++i) flags[i] = taken_bits[i];
    const Compensatory expected = compensatory(points, differences, flags);
    for (int threads : {1, 15}) {
        parallel::set_threads(threads);
        const TestDfit r = test_dfit(run, points, items);
        EXPECT_EQ(r.DTF, expected.DTF);
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(r.CDIF[i], expected.CDIF[i]) << i;
            EXPECT_EQ(r.cdif[i], expected.cdif[i]) << i;
            if (!items[i].taken) continue;
            const DfitItem own =
                dfit_item(points, std::span<const double>(differences).subspan(i * m, m));
            EXPECT_EQ(r.item[i].NCDIF, own.NCDIF);
            EXPECT_EQ(r.item[i].UNSIGNED, own.UNSIGNED);
        }
        EXPECT_EQ(r.item[7].ncdif, Status::MissingInput);
    }
    parallel::set_threads(0);
}

// Two-parameter items, and the same test with some of them as graded or
// partial credit items of two categories: the same floats.
TEST(MixedDfit, TwoCategoryItemsAreTwoParameterItems) {
    const RunSettings run = run_of(ModelKind::TwoParameter);
    std::vector<TestItem> two, mixed;
    for (int i = 0; i < 12; ++i) {
        const float ar = 0.7f + 0.1f * i, br = -1.2f + 0.2f * i;
        const float af = ar * (i % 3 == 0 ? 1.2f : 0.95f), bf = br + (i % 4 == 0 ? 0.4f : 0.05f);
        two.push_back(dichotomous_item(dichotomous(ar, br), dichotomous(af, bf)));
        if (i % 3 == 2)
            mixed.push_back(two.back());
        else
            mixed.push_back(polytomous_item(i % 3 == 0 ? PolytomousFamily::Graded
                                                       : PolytomousFamily::GeneralizedPartialCredit,
                                            polytomous(ar, {br}), polytomous(af, {bf})));
    }
    for (const AbilityPoints& points :
         {normal_abilities(run.equating, 0.3, 1.1, 41),
          estimated_abilities(std::vector<double>{-2.1, -0.4, 0.0, 0.35, 1.2, 2.6}, run.equating,
                              true)}) {
        const TestDfit x = test_dfit(run, points, two), y = test_dfit(run, points, mixed);
        EXPECT_EQ(x.DTF, y.DTF);
        for (std::size_t i = 0; i < two.size(); ++i) {
            EXPECT_EQ(x.CDIF[i], y.CDIF[i]) << i;
            EXPECT_EQ(x.item[i].NCDIF, y.item[i].NCDIF) << i;
            EXPECT_EQ(x.item[i].SIGNED, y.item[i].SIGNED) << i;
            EXPECT_EQ(x.item[i].UNSIGNED, y.item[i].UNSIGNED) << i;
        }
    }
}

// The graded and partial credit expected scores from their definitions,
// P*_k = logistic(D a (theta - b_k)) summed, and sum_k k exp(sum_{v<=k}
// D a (theta - b_v)) / sum_k exp(...).
double graded_score(double D, const PolytomousItem& item, double t) {
    double e = 0.0;
    for (int k = 0; k < item.steps; ++k) e += 1.0 / (1.0 + std::exp(-D * item.a * (t - item.b[k])));
    return e;
}
double partial_credit_score(double D, const PolytomousItem& item, double t) {
    double numerator = 0.0, denominator = 1.0, z = 0.0;
    for (int k = 1; k <= item.steps; ++k) {
        z += D * item.a * (t - item.b[static_cast<std::size_t>(k - 1)]);
        numerator += k * std::exp(z);
        denominator += std::exp(z);
    }
    return numerator / denominator;
}

TEST(MixedDfit, MixedTestAgainstTheExpectedScoresSummed) {
    const RunSettings run = run_of(ModelKind::ThreeParameterFreeC);
    const double D = run.D, A = run.equating.A, K = run.equating.K;
    std::vector<TestItem> items = {
        dichotomous_item(dichotomous(1.1f, 0.2f, 0.2f), dichotomous(1.0f, 0.5f, 0.18f)),
        polytomous_item(PolytomousFamily::Graded, polytomous(1.3, {-1.0, 0.1, 1.2}),
                        polytomous(1.1, {-0.6, 0.4, 1.3})),
        polytomous_item(PolytomousFamily::GeneralizedPartialCredit,
                        polytomous(0.8, {0.5, -0.4, 1.0, 1.5}), polytomous(0.9, {0.8, -0.2, 0.9, 1.6})),
        dichotomous_item(dichotomous(0.7f, -1.0f, 0.15f), dichotomous(0.7f, -1.1f, 0.15f)),
    };
    for (const AbilityPoints& points :
         {normal_abilities(run.equating, 0.0, 1.0, 81),
          estimated_abilities(std::vector<double>{-1.7, -0.9, -0.1, 0.2, 0.8, 1.9, 2.4}, run.equating,
                              true)}) {
        const TestDfit r = test_dfit(run, points, items);
        std::vector<double> cdif(items.size(), 0.0), ncdif(items.size(), 0.0);
        double dtf = 0.0;
        for (std::size_t q = 0; q < points.size(); ++q) {
            const double t = points.theta[q];
            std::vector<double> d(items.size());
            for (std::size_t i = 0; i < items.size(); ++i) {
                const TestItem& it = items[i];
                if (!it.family) {
                    const auto p = [&](double a, double b, double c) {
                        return c + (1 - c) / (1 + std::exp(-D * a * (t - b)));
                    };
                    d[i] = p(it.focal[P::A] / A, A * it.focal[P::B] + K, it.focal[P::C]) -
                           p(it.reference[P::A], it.reference[P::B], it.reference[P::C]);
                    continue;
                }
                PolytomousItem f = it.polytomous_focal;
                f.a /= A;
                for (int k = 0; k < f.steps; ++k) f.b[k] = A * f.b[k] + K;
                const auto score = *it.family == PolytomousFamily::Graded ? graded_score
                                                                          : partial_credit_score;
                d[i] = score(D, f, t) - score(D, it.polytomous_reference, t);
            }
            double total = 0.0;
            for (double x : d) total += x;
            for (std::size_t i = 0; i < items.size(); ++i) {
                cdif[i] += points.weight[q] * d[i] * total;
                ncdif[i] += points.weight[q] * d[i] * d[i];
            }
            dtf += points.weight[q] * total * total;
        }
        // Float figures against double sums (the focal values here are not
        // rounded as stored: a few units of 1e-7).
        EXPECT_NEAR(r.DTF, dtf, 2e-6 * dtf + 1e-9);
        double sum = 0.0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            // CDIF cancels across the items: its error is of the size of T.
            EXPECT_NEAR(r.CDIF[i], cdif[i], 2e-6 * dtf) << i;
            EXPECT_NEAR(r.item[i].NCDIF, ncdif[i], 2e-6 * ncdif[i] + 1e-9) << i;
            sum += r.CDIF[i];
        }
        EXPECT_NEAR(sum, r.DTF, 1e-6 * r.DTF);
        EXPECT_GT(r.DTF, 0.01);
    }
}

// A polytomous item whose slope is not positive gives not-a-number to its
// own indices and, through the test curve, to every CDIF and the DTF.
TEST(MixedDfit, AnItemThatFailsItsCheckSpoilsTheTestCurve) {
    const RunSettings run = run_of(ModelKind::TwoParameter);
    const std::vector<TestItem> items = {
        dichotomous_item(dichotomous(1.0f, 0.0f), dichotomous(1.0f, 0.3f)),
        polytomous_item(PolytomousFamily::Graded, polytomous(-0.5, {0.0, 1.0}),
                        polytomous(1.0, {0.0, 1.0}))};
    const TestDfit r = test_dfit(run, normal_abilities(run.equating, 0, 1, 21), items);
    EXPECT_EQ(r.item[1].ncdif, Status::NotANumber);
    EXPECT_EQ(r.cdif[0], Status::NotANumber);
    EXPECT_EQ(r.dtf, Status::NotANumber);
}

}  // namespace
}  // namespace torvex
