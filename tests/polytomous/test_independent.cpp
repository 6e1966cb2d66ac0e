// Every polytomous index against a computation written here alone: the
// curves from their textbook formulas in long double, crossings by a scan
// and bisection, each area by adaptive Simpson integration, the
// expectations over the normal density by Simpson as well, and Lord's
// chi-square by a Gauss-Jordan inverse.  Half of the table scores the
// categories 1..m+1, which no difference index may notice.  Then the
// delta-method variance of the signed area against finite differences of the
// integrated area, which also shows that it does not depend on the slopes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "polytomous/areas.hpp"
#include "polytomous/dfit.hpp"
#include "polytomous/lord.hpp"

namespace torvex {
namespace {

using Long = long double;

struct Own {
    bool graded;
    Long D, a;
    std::vector<Long> b;
    Long lowest;  // the score of category 0

    Long expected(Long t) const {
        const std::size_t m = b.size();
        if (graded) {
            Long e = 0;
            for (Long bk : b) e += 1 / (1 + std::exp(-D * a * (t - bk)));
            return lowest + e;
        }
        std::vector<Long> z(m + 1, 0);
        for (std::size_t k = 1; k <= m; ++k) z[k] = z[k - 1] + D * a * (t - b[k - 1]);
        Long top = z[0];
        for (Long v : z) top = std::max(top, v);
        Long num = 0, den = 0;
        for (std::size_t k = 0; k <= m; ++k) {
            const Long w = std::exp(z[k] - top);
            num += (lowest + static_cast<Long>(k)) * w;
            den += w;
        }
        return num / den;
    }
};

Long simpson_step(const std::function<Long(Long)>& f, Long a, Long b, Long fa, Long fm, Long fb,
                  Long whole, Long tolerance, int depth) {
    const Long m = (a + b) / 2, lm = (a + m) / 2, rm = (m + b) / 2;
    const Long flm = f(lm), frm = f(rm);
    const Long left = (m - a) / 6 * (fa + 4 * flm + fm), right = (b - m) / 6 * (fm + 4 * frm + fb);
    if (depth <= 0 || std::fabs(left + right - whole) <= 15 * tolerance)
        return left + right + (left + right - whole) / 15;
    return simpson_step(f, a, m, fa, flm, fm, left, tolerance / 2, depth - 1) +
           simpson_step(f, m, b, fm, frm, fb, right, tolerance / 2, depth - 1);
}

// Over pieces of width at most 1/2, each to its share of the tolerance, so
// that a long stretch where f is nearly 0 cannot end the recursion early.
Long simpson(const std::function<Long(Long)>& f, Long a, Long b, Long tolerance) {
    const int pieces = std::max(1, static_cast<int>(std::ceil(2 * (b - a))));
    Long sum = 0;
    for (int i = 0; i < pieces; ++i) {
        const Long u = a + (b - a) * i / pieces, v = i + 1 == pieces ? b : a + (b - a) * (i + 1) / pieces;
        const Long fu = f(u), fv = f(v), fm = f((u + v) / 2);
        sum += simpson_step(f, u, v, fu, fm, fv, (v - u) / 6 * (fu + 4 * fm + fv), tolerance / pieces, 60);
    }
    return sum;
}

// The signed and unsigned integrals of g over [lo, hi], split where g
// changes sign on a scan of 0.01 (each found by bisection).
struct Own2 {
    Long signed_area = 0, unsigned_area = 0;
    int crossings = 0;
};
Own2 own_areas(const std::function<Long(Long)>& g, Long lo, Long hi, bool integrate = true) {
    std::vector<Long> ends{lo};
    const int steps = static_cast<int>(std::ceil((hi - lo) / 0.01L));
    Long u = lo, gu = g(lo);
    for (int i = 1; i <= steps; ++i) {
        const Long v = i == steps ? hi : lo + (hi - lo) * i / steps, gv = g(v);
        if ((gu < 0) != (gv < 0) && gu != 0 && gv != 0) {
            Long x = u, y = v;
            for (int k = 0; k < 100; ++k) {
                const Long mid = (x + y) / 2;
                ((g(mid) < 0) == (gu < 0) ? x : y) = mid;
            }
            ends.push_back((x + y) / 2);
        }
        u = v;
        gu = gv;
    }
    ends.push_back(hi);
    Own2 out;
    out.crossings = static_cast<int>(ends.size()) - 2;
    if (!integrate) return out;
    for (std::size_t k = 0; k + 1 < ends.size(); ++k) {
        const Long piece = simpson(g, ends[k], ends[k + 1], 1e-12L);
        out.signed_area += piece;
        out.unsigned_area += std::fabs(piece);
    }
    return out;
}

struct Row {
    PolytomousFamily family;
    double a_r;
    std::vector<double> b_r;
    double a_f;
    std::vector<double> b_f;
    int crossings;  // over the whole line
};

const std::vector<Row>& rows() {
    using F = PolytomousFamily;
    static const std::vector<Row> table{
        {F::Graded, 1.0, {-1, 0, 1}, 1.0, {-0.7, 0.3, 1.3}, 0},
        {F::Graded, 1.0, {-1.5, 0, 1.5}, 2.0, {-0.6, -0.2, 0.2}, 1},
        {F::Graded, 0.8, {-2, -0.5, 1, 2.2}, 1.5, {-1, 0, 0.3, 1.0}, 1},
        {F::Graded, 1.0, {-1, 0, 1}, 1.0, {-1.65, 0.47, 0.67}, 2},
        {F::Graded, 1.0, {-1, 0, 1}, 1.0, {-0.75, -0.43, 1.7}, 2},
        {F::Graded, 1.0, {-1, 0, 1}, 1.02, {-1.4, -0.83, 1.25}, 3},  // one far out, near 9
        {F::Graded, 1.0, {-1, 0, 1}, 1.6, {-1.2, 0.1, 0.9}, 3},
        {F::GeneralizedPartialCredit, 1.0, {-1, 0, 1}, 1.0, {-0.7, 0.3, 1.3}, 0},
        {F::GeneralizedPartialCredit, 0.8, {-2, -0.5, 1, 2.2}, 1.5, {-1, 0, 0.3, 1.0}, 1},
        {F::GeneralizedPartialCredit, 1.0, {0.5, -0.5, 1.0}, 1.4, {-0.3, 0.4, 0.2}, 1},
        {F::GeneralizedPartialCredit, 1.0, {-1, 0, 1}, 1.0, {-0.3, -0.65, 1.74}, 2},
        {F::GeneralizedPartialCredit, 1.0, {-1, 0, 1}, 1.0, {-0.84, -1.24, 1.76}, 2},
        {F::GeneralizedPartialCredit, 1.2, {-1.5, -0.5, 0.5, 1.5}, 1.2, {-1.8, -0.3, 0.2, 1.9}, 3},
        // Slopes far apart, and two steep items that nearly agree.
        {F::Graded, 0.55, {-3, 2}, 4.0, {-0.5, 0.4}, 1},
        {F::GeneralizedPartialCredit, 0.6, {1, -1, 0.5}, 5.0, {0.2, -0.1, 0.3}, 1},
        {F::Graded, 3.5, {-2.0, -1.9, 1.0, 1.05}, 3.4, {-2.02, -1.88, 1.01, 1.05}, 3},
    };
    return table;
}

PolytomousItem item(double a, const std::vector<double>& b) {
    PolytomousItem out;
    out.a = a;
    out.steps = static_cast<int>(b.size());
    for (std::size_t k = 0; k < b.size(); ++k) out.b[k] = b[k];
    return out;
}

// A covariance matrix of (a, b_1..b_m) that is positive definite: a
// diagonal with small correlations between neighbours.
std::vector<double> covariance(int n, double scale) {
    std::vector<double> s(static_cast<std::size_t>(n * n), 0.0);
    for (int i = 0; i < n; ++i) {
        s[static_cast<std::size_t>(i * n + i)] = scale * (1.0 + 0.3 * i);
        if (i + 1 < n)
            s[static_cast<std::size_t>(i * n + i + 1)] = s[static_cast<std::size_t>((i + 1) * n + i)] =
                0.25 * scale;
    }
    return s;
}

// chi^2 = v' S^-1 v with S^-1 by Gauss-Jordan elimination.
Long own_chi_square(std::vector<Long> s, const std::vector<Long>& v) {
    const std::size_t n = v.size();
    std::vector<Long> inverse(n * n, 0);
    for (std::size_t i = 0; i < n; ++i) inverse[i * n + i] = 1;
    for (std::size_t c = 0; c < n; ++c) {
        const Long pivot = s[c * n + c];
        for (std::size_t j = 0; j < n; ++j) {
            s[c * n + j] /= pivot;
            inverse[c * n + j] /= pivot;
        }
        for (std::size_t r = 0; r < n; ++r) {
            if (r == c) continue;
            const Long f = s[r * n + c];
            for (std::size_t j = 0; j < n; ++j) {
                s[r * n + j] -= f * s[c * n + j];
                inverse[r * n + j] -= f * inverse[c * n + j];
            }
        }
    }
    Long chi = 0;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) chi += v[i] * inverse[i * n + j] * v[j];
    return chi;
}

constexpr double D = 1.702;

TEST(PolytomousIndependent, EveryIndexAgreesWithItsOwnIntegral) {
    int index = 0;
    for (const Row& row : rows()) {
        const Long lowest = index++ % 2;  // half the table scores the categories from 1
        SCOPED_TRACE(testing::Message() << family_info(row.family).name << " row " << index
                                        << " scored from " << static_cast<double>(lowest));
        const bool graded = row.family == PolytomousFamily::Graded;
        const Own reference{graded, D, row.a_r, {row.b_r.begin(), row.b_r.end()}, lowest};
        const Own focal{graded, D, row.a_f, {row.b_f.begin(), row.b_f.end()}, lowest};
        const auto gap = [&](Long t) { return reference.expected(t) - focal.expected(t); };

        const int n = static_cast<int>(row.b_r.size()) + 1;
        const std::vector<double> sr = covariance(n, 0.01), sf = covariance(n, 0.02);
        PolytomousSettings settings;
        settings.family = row.family;
        settings.D = D;
        settings.theta_low = -2.5;
        settings.theta_high = 1.75;
        const PolytomousPair pair{item(row.a_r, row.b_r), item(row.a_f, row.b_f), sr, sf};

        const Own2 line = own_areas(gap, -40, 40);
        // The crossings are counted on curves scored from 0, whose far
        // tails keep their digits in long double.
        const Own r0{graded, D, row.a_r, reference.b, 0}, f0{graded, D, row.a_f, focal.b, 0};
        EXPECT_EQ(own_areas([&](Long t) { return r0.expected(t) - f0.expected(t); }, -40, 40, false).crossings,
                  row.crossings);
        const PolytomousSignedArea closed = polytomous_signed_area(settings, pair);
        EXPECT_NEAR(closed.area, static_cast<double>(line.signed_area), 1e-8 * static_cast<double>(line.unsigned_area));
        const PolytomousAreas areas = polytomous_line_areas(settings, pair);
        ASSERT_EQ(areas.status, Status::Computed);
        EXPECT_EQ(areas.crossings, row.crossings);
        EXPECT_NEAR(areas.unsigned_area, static_cast<double>(line.unsigned_area), 1e-8 * static_cast<double>(line.unsigned_area));
        EXPECT_NEAR(areas.signed_area, static_cast<double>(line.signed_area), 1e-8 * static_cast<double>(line.unsigned_area));

        for (const auto& [low, high] : {std::pair{-2.5, 1.75}, std::pair{1.75, -2.5}, std::pair{-0.9, 0.6}}) {
            settings.theta_low = low;
            settings.theta_high = high;
            const Own2 own = own_areas(gap, std::min(low, high), std::max(low, high));
            const double sign = low < high ? 1.0 : -1.0;
            const PolytomousAreas inside = polytomous_interval_areas(settings, pair);
            ASSERT_EQ(inside.status, Status::Computed);
            EXPECT_NEAR(inside.unsigned_area, static_cast<double>(own.unsigned_area), 1e-8 * static_cast<double>(own.unsigned_area));
            EXPECT_NEAR(inside.signed_area, sign * static_cast<double>(own.signed_area), 1e-8 * static_cast<double>(own.unsigned_area));
        }

        // NCDIF and both expected differences over N(0.3, 1.1^2) by the
        // kernel's quadrature against Simpson on the density (pieces split
        // at the test's own crossings for the unsigned one); the float the
        // values are stored in holds 6e-8 of them.
        const Long mean = 0.3L, sd = 1.1L, pi = 3.141592653589793238462643383279502884L;
        const auto density = [&](Long t) { return std::exp(-(t - mean) * (t - mean) / (2 * sd * sd)) / (sd * std::sqrt(2 * pi)); };
        const Long ncdif = simpson([&](Long t) { return gap(t) * gap(t) * density(t); }, -12, 12, 1e-13L);
        const Own2 weighted = own_areas([&](Long t) { return -gap(t) * density(t); }, -12, 12);
        const DfitItem normal = polytomous_normal_dfit(settings, 0.3, 1.1, pair);
        EXPECT_NEAR(normal.NCDIF, static_cast<double>(ncdif), 6e-8 * static_cast<double>(ncdif));
        EXPECT_NEAR(normal.SIGNED, static_cast<double>(weighted.signed_area), 6e-8 * static_cast<double>(weighted.unsigned_area));
        EXPECT_NEAR(normal.UNSIGNED, static_cast<double>(weighted.unsigned_area), 6e-8 * static_cast<double>(weighted.unsigned_area));
        std::vector<double> scratch;
        // Over a sample the unsigned difference is the plain mean.
        const std::vector<double> sample{-1.7, -0.4, 0.05, 0.8, 1.9, 2.6};
        const AbilityPoints given = estimated_abilities(sample, Equating{}, false);
        Long mean_unsigned = 0;
        for (double t : sample) mean_unsigned += std::fabs(gap(t)) / sample.size();
        const DfitItem dfit_sample = polytomous_dfit_item(settings, given, pair, scratch);
        EXPECT_NEAR(dfit_sample.UNSIGNED, static_cast<double>(mean_unsigned), 1e-7 * static_cast<double>(mean_unsigned));

        std::vector<Long> summed(sr.size()), v(static_cast<std::size_t>(n));
        for (std::size_t i = 0; i < sr.size(); ++i) summed[i] = static_cast<Long>(sr[i]) + sf[i];
        v[0] = static_cast<Long>(row.a_r) - row.a_f;
        for (int k = 1; k < n; ++k) v[static_cast<std::size_t>(k)] = static_cast<Long>(row.b_r[static_cast<std::size_t>(k - 1)]) - row.b_f[static_cast<std::size_t>(k - 1)];
        const Long chi = own_chi_square(summed, v);
        const PolytomousChiSquare wald = polytomous_lord_chi_square(settings, pair);
        ASSERT_EQ(wald.status, Status::Computed);
        EXPECT_EQ(wald.df, n);
        EXPECT_NEAR(wald.chi_square, static_cast<double>(chi), 1e-12 * static_cast<double>(chi));
        // The p-value of chi^2 with n degrees of freedom (the core's float
        // routine, so to its precision): Q(n/2, chi/2) by the test's own sum
        // for even n, Q(1/2 + j, x) by erfc and its series for odd n.
        const Long x = chi / 2;
        Long q = 0;
        if (n % 2 == 0) {
            Long term = 1;
            for (int j = 0; j < n / 2; ++j) {
                q += term;
                term *= x / (j + 1);
            }
            q *= std::exp(-x);
        } else {
            // Q(1/2 + J, x) = erfc(sqrt x) + e^-x sum_{i<J} x^(i+1/2) / Gamma(i + 3/2).
            q = std::erfc(std::sqrt(x));
            Long term = std::sqrt(x) / (std::sqrt(pi) / 2);
            for (int j = 0; j < n / 2; ++j) {
                q += std::exp(-x) * term;
                term *= x / (1.5L + j);
            }
        }
        EXPECT_NEAR(wald.p, static_cast<double>(q), 2e-6 * static_cast<double>(q) + 1e-9);
    }
}

// Var(signed area) = g' S g with g the gradient of the area: the gradient by
// central differences of the integrated signed area (not its closed form)
// is -1 on each reference threshold, +1 on each focal one and 0 on both
// slopes, and the variance from it is the kernel's.
TEST(PolytomousIndependent, SignedAreaVarianceMatchesFiniteDifferences) {
    for (const Row& row : rows()) {
        SCOPED_TRACE(testing::Message() << family_info(row.family).name << " a_F " << row.a_f);
        const int n = static_cast<int>(row.b_r.size()) + 1;
        const std::vector<double> sr = covariance(n, 0.01), sf = covariance(n, 0.03);
        PolytomousSettings settings;
        settings.family = row.family;
        settings.D = D;
        const PolytomousPair pair{item(row.a_r, row.b_r), item(row.a_f, row.b_f), sr, sf};
        std::vector<double> gradient(static_cast<std::size_t>(2 * n));
        const double h = 1e-4;
        for (int group = 0; group < 2; ++group)
            for (int j = 0; j < n; ++j) {
                PolytomousPair up = pair, down = pair;
                (group == 0 ? up.reference : up.focal).parameter(j) += h;
                (group == 0 ? down.reference : down.focal).parameter(j) -= h;
                const double fd = (polytomous_line_areas(settings, up).signed_area -
                                   polytomous_line_areas(settings, down).signed_area) / (2 * h);
                gradient[static_cast<std::size_t>(group * n + j)] = fd;
                const double expected = j == 0 ? 0.0 : (group == 0 ? -1.0 : 1.0);
                EXPECT_NEAR(fd, expected, 1e-5) << "group " << group << " j " << j;
            }
        double variance = 0.0;
        for (int group = 0; group < 2; ++group) {
            const std::vector<double>& s = group == 0 ? sr : sf;
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j)
                    variance += gradient[static_cast<std::size_t>(group * n + i)] *
                                s[static_cast<std::size_t>(i * n + j)] *
                                gradient[static_cast<std::size_t>(group * n + j)];
        }
        const PolytomousSignedArea closed = polytomous_signed_area(settings, pair);
        EXPECT_NEAR(closed.variance, variance, 1e-5 * variance);
        EXPECT_NEAR(closed.z, closed.area / std::sqrt(variance), 1e-5 * std::fabs(closed.z) + 1e-12);
    }
}

}  // namespace
}  // namespace torvex
