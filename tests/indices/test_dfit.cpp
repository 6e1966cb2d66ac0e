// NCDIF, the expected differences, CDIF and DTF against an independent
// computation: adaptive Simpson integration over the normal density with
// this file's own logistic curve and equating, in double precision; and the
// ETS delta classes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "indices/dfit.hpp"
#include "numeric/gauss_hermite.hpp"

namespace torvex {
namespace {

// A curve's parameters, here in double precision.
struct Item3 {
    double a, b, c;
};

struct Pair {
    Item3 reference, focal;  // focal on its own scale
};

double logistic(double theta, double D, const Item3& p) {
    return p.c + (1.0 - p.c) / (1.0 + std::exp(-D * p.a * (theta - p.b)));
}

// The focal curve on the reference scale: a/A, A*b + K, c.
Item3 to_reference(const Item3& p, double A, double K) { return {p.a / A, A * p.b + K, p.c}; }

double simpson_step(const std::function<double(double)>& f, double lo, double hi, double flo,
                    double fmid, double fhi, double whole, double tolerance, int depth) {
    const double mid = 0.5 * (lo + hi);
    const double left_mid = f(0.5 * (lo + mid)), right_mid = f(0.5 * (mid + hi));
    const double left = (mid - lo) / 6.0 * (flo + 4.0 * left_mid + fmid);
    const double right = (hi - mid) / 6.0 * (fmid + 4.0 * right_mid + fhi);
    if (depth <= 0 || std::fabs(left + right - whole) <= 15.0 * tolerance)
        return left + right + (left + right - whole) / 15.0;
    return simpson_step(f, lo, mid, flo, left_mid, fmid, left, tolerance / 2.0, depth - 1) +
           simpson_step(f, mid, hi, fmid, right_mid, fhi, right, tolerance / 2.0, depth - 1);
}

// The integral of f over [lo, hi] by adaptive Simpson to about 1e-13.
double integrate(const std::function<double(double)>& f, double lo, double hi) {
    // Sixteen panels first, so that no panel's three points miss a feature.
    double sum = 0.0;
    const int panels = 16;
    for (int i = 0; i < panels; ++i) {
        const double a = lo + (hi - lo) * i / panels, b = lo + (hi - lo) * (i + 1) / panels;
        const double fa = f(a), fm = f(0.5 * (a + b)), fb = f(b);
        sum += simpson_step(f, a, b, fa, fm, fb, (b - a) / 6.0 * (fa + 4.0 * fm + fb), 1e-14, 50);
    }
    return sum;
}

// E[g(theta)] for theta ~ N(mean, sd^2), over mean +- 12 sd.
double normal_expectation(const std::function<double(double)>& g, double mean, double sd) {
    const double pi = 3.14159265358979323846;
    auto f = [&](double t) {
        const double z = (t - mean) / sd;
        return std::exp(-0.5 * z * z) / (sd * std::sqrt(2.0 * pi)) * g(t);
    };
    return integrate(f, mean - 12.0 * sd, mean + 12.0 * sd);
}

struct ModelCase {
    const char* name;
    ModelKind model;
    double D, A, K, mean, sd;
    std::vector<Pair> items;
};

ItemParameters parameters(const Item3& p) {
    ItemParameters out;
    out[Parameter::A] = static_cast<float>(p.a);
    out[Parameter::B] = static_cast<float>(p.b);
    out[Parameter::C] = static_cast<float>(p.c);
    return out;
}

// Item values exactly representable as floats, so that the kernel and this
// file read the same parameters.
std::vector<ModelCase> model_cases() {
    return {
        {"1PL",
         ModelKind::OneParameter,
         1.0,
         1.0,
         0.25,
         0.0,
         1.0,
         {{{1, -1.0, 0}, {1, -0.5, 0}}, {{1, 0.5, 0}, {1, 0.75, 0}}, {{1, 2.0, 0}, {1, 1.0, 0}}}},
        {"2PL",
         ModelKind::TwoParameter,
         1.703,
         1.25,
         -0.5,
         0.5,
         0.75,
         {{{1.5, 0.0, 0}, {1.0, 0.5, 0}},
          {{0.75, -1.0, 0}, {1.25, -0.5, 0}},
          {{2.5, 1.0, 0}, {2.0, 1.25, 0}}}},
        {"3PL (fixed c)",
         ModelKind::ThreeParameterFixedC,
         1.703,
         0.875,
         0.125,
         -0.25,
         1.25,
         {{{1.25, 0.5, 0.25}, {1.5, 0.25, 0.25}},
          {{2.0, -0.5, 0.125}, {1.75, 0.0, 0.125}},
          {{0.5, 1.5, 0.2}, {0.625, 1.0, 0.2}}}},
        {"3PL",
         ModelKind::ThreeParameterFreeC,
         1.703,
         1.0,
         0.0,
         0.0,
         1.0,
         {{{1.25, 0.5, 0.25}, {1.0, 0.25, 0.125}},
          {{2.0, -0.5, 0.0625}, {2.25, -0.25, 0.25}},
          {{0.75, 1.5, 0.2}, {0.75, 1.5, 0.3}}}},
    };
}

RunSettings settings(const ModelCase& m) {
    RunSettings run;
    run.model = m.model;
    run.D = static_cast<float>(m.D);
    run.equating = {static_cast<float>(m.A), static_cast<float>(m.K)};
    return run;
}

// Every value the kernels give against the integrals, to 1e-7, with the
// normal distribution N(mean, sd) of the focal scale carried by A and K and
// the default number of points.
TEST(Dfit, MatchesIndependentIntegrationForEveryModel) {
    for (const ModelCase& m : model_cases()) {
        SCOPED_TRACE(m.name);
        const RunSettings run = settings(m);
        const AbilityPoints points =
            normal_abilities(run.equating, m.mean, m.sd, DFIT_DEFAULT_POINTS);
        ASSERT_EQ(points.size(), static_cast<std::size_t>(DFIT_DEFAULT_POINTS));
        const double mean = m.A * m.mean + m.K, sd = m.A * m.sd;

        const std::size_t n = m.items.size();
        std::vector<double> all(n * points.size());
        auto difference = [&](std::size_t i, double t) {
            const Pair& p = m.items[i];
            Item3 f = to_reference(p.focal, m.A, m.K);
            Item3 r = p.reference;
            if (m.model == ModelKind::OneParameter) f.a = r.a = 1.0;
            if (m.model == ModelKind::OneParameter || m.model == ModelKind::TwoParameter)
                f.c = r.c = 0.0;
            return logistic(t, m.D, f) - logistic(t, m.D, r);
        };
        double dtf = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            std::vector<double> scratch;
            const DfitItem got = dfit_item(run, points, parameters(m.items[i].reference),
                                           parameters(m.items[i].focal), scratch);
            dfit_differences(run, points, parameters(m.items[i].reference),
                             parameters(m.items[i].focal),
                             std::span<double>(all).subspan(i * points.size(), points.size()));
            auto d = [&](double t) { return difference(i, t); };
            EXPECT_NEAR(got.NCDIF,
                        normal_expectation([&](double t) { return d(t) * d(t); }, mean, sd),
                        1e-7);
            EXPECT_NEAR(got.SIGNED, normal_expectation(d, mean, sd), 1e-7);
            // |d| has a kink where the curves cross, at which Gauss-Hermite
            // converges slowly; the one-parameter curves never cross.
            EXPECT_NEAR(got.UNSIGNED,
                        normal_expectation([&](double t) { return std::fabs(d(t)); }, mean, sd),
                        m.model == ModelKind::OneParameter ? 1e-7 : 2e-3);
            EXPECT_EQ(got.ncdif, Status::Computed);
            EXPECT_GT(got.NCDIF, 1e-4);  // every item has some DIF
        }
        const std::unique_ptr<bool[]> taken(new bool[n]);
        for (std::size_t i = 0; i < n; ++i) taken[i] = true;
        const Compensatory c = compensatory(points, all, std::span<const bool>(taken.get(), n));
        for (std::size_t i = 0; i < n; ++i) {
            const double expected = normal_expectation(
                [&](double t) {
                    double total = 0.0;
                    for (std::size_t j = 0; j < n; ++j) total += difference(j, t);
                    return difference(i, t) * total;
                },
                mean, sd);
            EXPECT_NEAR(c.CDIF[i], expected, 1e-7) << "CDIF of item " << i;
            dtf += expected;
        }
        EXPECT_NEAR(c.DTF, dtf, 1e-7);
        EXPECT_NEAR(c.DTF,
                    normal_expectation(
                        [&](double t) {
                            double total = 0.0;
                            for (std::size_t j = 0; j < n; ++j) total += difference(j, t);
                            return total * total;
                        },
                        mean, sd),
                    1e-7);
    }
}

// Abilities from a file: the plain means over the estimates, carried from
// the focal scale by A and K or taken as they are.
TEST(Dfit, EstimatedAbilitiesAreEquallyWeightedMeans) {
    const ModelCase m = model_cases()[3];  // free c, with crossing curves
    RunSettings run = settings(m);
    run.equating = {1.25f, -0.5f};
    const std::vector<double> estimates{-2.0, -0.75, -0.1, 0.0, 0.3, 1.2, 2.5};
    for (bool focal_scale : {true, false}) {
        SCOPED_TRACE(focal_scale);
        const AbilityPoints points = estimated_abilities(estimates, run.equating, focal_scale);
        ASSERT_EQ(points.size(), estimates.size());
        for (const Pair& p : m.items) {
            const Item3 f = to_reference(p.focal, 1.25, -0.5);
            double squared = 0.0, plain = 0.0, absolute = 0.0;
            for (double e : estimates) {
                const double t = focal_scale ? 1.25 * e - 0.5 : e;
                const double d = logistic(t, m.D, f) - logistic(t, m.D, p.reference);
                squared += d * d / 7.0;
                plain += d / 7.0;
                absolute += std::fabs(d) / 7.0;
            }
            std::vector<double> scratch;
            const DfitItem got =
                dfit_item(run, points, parameters(p.reference), parameters(p.focal), scratch);
            EXPECT_NEAR(got.NCDIF, squared, 1e-7);
            EXPECT_NEAR(got.SIGNED, plain, 1e-7);
            EXPECT_NEAR(got.UNSIGNED, absolute, 1e-7);
        }
    }
    EXPECT_TRUE(estimated_abilities({}, run.equating, true).theta.empty());
}

// The normal distribution's points: the mean and variance carried to the
// reference scale, and no points for settings outside their domain.
TEST(Dfit, NormalAbilitiesCarryMeanAndDeviation) {
    const AbilityPoints p = normal_abilities({2.0f, 0.5f}, 0.25, 1.5, 15);
    double sum = 0.0, mean = 0.0, square = 0.0;
    for (std::size_t q = 0; q < p.size(); ++q) {
        sum += p.weight[q];
        mean += p.weight[q] * p.theta[q];
        square += p.weight[q] * p.theta[q] * p.theta[q];
    }
    EXPECT_NEAR(sum, 1.0, 1e-14);
    EXPECT_NEAR(mean, 2.0 * 0.25 + 0.5, 1e-13);
    EXPECT_NEAR(square - mean * mean, (2.0 * 1.5) * (2.0 * 1.5), 1e-12);
    EXPECT_EQ(normal_abilities({1.0f, 0.0f}, 0.0, 1.0, 1).theta, std::vector<double>{0.0});
    EXPECT_TRUE(normal_abilities({}, 0.0, 0.0, 10).theta.empty());
    EXPECT_TRUE(normal_abilities({}, 0.0, 1.0, 0).theta.empty());
    EXPECT_TRUE(normal_abilities({}, NAN, 1.0, 10).theta.empty());
}

// Items left out of CDIF (a missing input) add nothing to the others' CDIF
// or to DTF.
TEST(Dfit, CompensatoryLeavesOutItemsNotTaken) {
    const AbilityPoints points{{-1.0, 1.0}, {0.5, 0.5}};
    const std::vector<double> d{0.1, 0.2, 9.0, 9.0, -0.3, 0.1};
    const bool taken[] = {true, false, true};
    const Compensatory c = compensatory(points, d, taken);
    // T = (-0.2, 0.3): CDIF_0 = 0.5 * (0.1 * -0.2 + 0.2 * 0.3), CDIF_2 = 0.5 * (0.06 + 0.03)
    EXPECT_FLOAT_EQ(c.CDIF[0], 0.02f);
    EXPECT_EQ(c.cdif[1], Status::MissingInput);
    EXPECT_EQ(c.CDIF[1], 0.0f);
    EXPECT_FLOAT_EQ(c.CDIF[2], 0.045f);
    EXPECT_FLOAT_EQ(c.DTF, 0.065f);
    EXPECT_EQ(c.dtf, Status::Computed);
}

// The ETS classes at and around the bounds 1 and 1.5 of |Delta|, with the
// focal difficulty equated by K; not for the other models.
TEST(Dfit, EtsDeltaClasses) {
    RunSettings run;
    run.model = ModelKind::OneParameter;
    run.D = 1.0f;
    run.equating = {1.0f, 0.25f};
    struct Case {
        float b_reference, b_focal;  // focal on its own scale
        EtsClass expected;
    };
    // Delta = -2.35 * (b_F + 0.25 - b_R)
    const Case cases[] = {
        {0.0f, -0.25f, EtsClass::A},   // 0
        {0.0f, 0.125f, EtsClass::A},   // -0.88
        {0.0f, 0.25f, EtsClass::B},    // -1.175
        {0.5f, 0.0f, EtsClass::A},     // 0.5875
        {0.75f, 0.0f, EtsClass::B},    // 1.175
        {1.0f, 0.0f, EtsClass::C},     // 1.7625
        {0.0f, 0.5f, EtsClass::C},     // -1.7625
    };
    for (const Case& c : cases) {
        ItemParameters r, f;
        r[Parameter::B] = c.b_reference;
        f[Parameter::B] = c.b_focal;
        const EtsDelta e = ets_delta(run, r, f);
        EXPECT_EQ(e.status, Status::Computed);
        EXPECT_FLOAT_EQ(e.DELTA, static_cast<float>(-2.35 * (c.b_focal + 0.25 - c.b_reference)));
        EXPECT_EQ(e.category, c.expected) << c.b_reference << " " << c.b_focal;
    }
    // D scales the shift into the log odds ratio.
    run.D = 1.703f;
    ItemParameters r, f;
    f[Parameter::B] = 0.25f;  // shift 0.5
    EXPECT_FLOAT_EQ(ets_delta(run, r, f).DELTA, static_cast<float>(-2.35 * 1.703f * 0.5));
    run.model = ModelKind::TwoParameter;
    EXPECT_EQ(ets_delta(run, r, f).status, Status::NotForModel);
}

}  // namespace
}  // namespace torvex
