// S-X^2 item fit: the expected proportions by summed score and the
// statistic against a brute-force sum over every response pattern of a
// five-item test (LSAT6), the merging of sparse score groups, the p-value,
// and complete cases, items without estimates and empty data.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "calibration/calibrate.hpp"
#include "calibration/error.hpp"
#include "calibration/item_fit.hpp"
#include "calibration/support.hpp"

namespace torvex::calibration {
namespace {

using testing::lsat6;

ItemEstimate item(double a, double b, double c = 0.0) {
    ItemEstimate e;
    e.a = a;
    e.b = b;
    e.c = c;
    return e;
}

// The published LSAT6 2PL estimates (D = 1).
std::vector<ItemEstimate> lsat6_items() {
    return {item(0.8254, -3.3597), item(0.7229, -1.3696), item(0.8905, -0.2799),
            item(0.6886, -1.8659), item(0.6575, -3.1236)};
}

// E_ik by summing the marginal probability of every one of the 2^n
// patterns with score k (and item i right) over the quadrature.
std::vector<std::vector<double>> brute_force_expected(const std::vector<ItemEstimate>& items,
                                                      double D, const Quadrature& q) {
    const int n = static_cast<int>(items.size());
    std::vector<double> score(n + 1, 0.0);
    std::vector<std::vector<double>> joint(n, std::vector<double>(n + 1, 0.0));
    for (int pattern = 0; pattern < (1 << n); ++pattern) {
        double marginal = 0.0;
        for (std::size_t point = 0; point < q.theta.size(); ++point) {
            double likelihood = q.weight[point];
            for (int j = 0; j < n; ++j) {
                const double p = items[j].c + (1 - items[j].c) /
                                                  (1 + std::exp(-D * items[j].a * (q.theta[point] - items[j].b)));
                likelihood *= (pattern >> j & 1) ? p : 1 - p;
            }
            marginal += likelihood;
        }
        const int k = __builtin_popcount(static_cast<unsigned>(pattern));
        score[k] += marginal;
        for (int j = 0; j < n; ++j)
            if (pattern >> j & 1) joint[j][k] += marginal;
    }
    for (int j = 0; j < n; ++j)
        for (int k = 0; k <= n; ++k) joint[j][k] /= score[k];
    return joint;
}

// Q(df/2, x/2) by the recursion from df = 1 or 2.
double chi_square_tail(double x, int df) {
    double q = df % 2 == 1 ? std::erfc(std::sqrt(x / 2)) : std::exp(-x / 2);
    for (int d = df % 2 == 1 ? 1 : 2; d < df; d += 2)
        q += std::exp((d / 2.0) * std::log(x / 2) - x / 2 - std::lgamma(d / 2.0 + 1));
    return q;
}

// The observed counts by score of item j on complete rows.
void observed_by_score(const Responses& r, int j, std::vector<double>& persons,
                       std::vector<double>& right) {
    persons.assign(r.items + 1, 0.0);
    right.assign(r.items + 1, 0.0);
    for (std::size_t row = 0; row < r.rows(); ++row) {
        int k = 0;
        bool complete = true;
        for (int i = 0; i < r.items; ++i) {
            if (r.cell(row, i) == MISSING_RESPONSE) complete = false;
            k += r.cell(row, i) == 1;
        }
        if (!complete) continue;
        persons[k] += r.weight[row];
        if (r.cell(row, j) == 1) right[k] += r.weight[row];
    }
}

TEST(ItemFit, AgreesWithEveryPatternSummed) {
    const Responses data = lsat6();
    struct Case {
        const char* name;
        std::vector<ItemEstimate> items;
        CalibrationSettings settings;
        Quadrature quadrature;
    };
    CalibrationSettings two_pl;
    two_pl.model = ModelKind::TwoParameter;
    two_pl.D = 1.0;
    CalibrationSettings three_pl = two_pl;
    three_pl.model = ModelKind::ThreeParameterFreeC;
    three_pl.D = 1.7;
    CalibrationSettings calibrated = two_pl;
    calibrated.points = 21;
    const Calibration fit = calibrate(data, calibrated);
    const Case cases[] = {
        {"LSAT6 2PL, 21 points", lsat6_items(), two_pl, normal_quadrature(21)},
        {"LSAT6 2PL as calibrated, 21 points", fit.items, calibrated, normal_quadrature(21)},
        {"3PL, focal N(0.3, 1.2), 61 points",
         {item(1.2, -1.0, 0.2), item(0.8, 0.5, 0.1), item(1.6, -2.0, 0.25), item(0.5, 1.5, 0.0),
          item(2.0, 0.0, 0.15)},
         three_pl, normal_quadrature(61, 0.3, 1.2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ItemFitResult fit = item_fit(data, c.items, c.settings, c.quadrature);
        const auto expected = brute_force_expected(c.items, c.settings.D, c.quadrature);
        EXPECT_EQ(fit.persons, 1000.0);
        EXPECT_EQ(fit.rows_incomplete, 0);
        for (int j = 0; j < 5; ++j) {
            SCOPED_TRACE(j);
            const ItemFit& f = fit.items[j];
            ASSERT_EQ(f.expected.size(), 6u);
            for (int k = 1; k <= 5; ++k) EXPECT_NEAR(f.expected[k], expected[j][k], 1e-10);
            // The statistic over the groups it reports, from the brute
            // force's proportions; the groups cover scores 1..4 in order.
            std::vector<double> persons, right;
            observed_by_score(data, j, persons, right);
            double statistic = 0.0;
            int next = 1;
            for (const ScoreGroup& g : f.groups) {
                EXPECT_EQ(g.from, next);
                next = g.to + 1;
                double n = 0, o = 0, e = 0;
                for (int k = g.from; k <= g.to; ++k) {
                    n += persons[k];
                    o += right[k];
                    e += persons[k] * expected[j][k];
                }
                EXPECT_NEAR(g.expected, e, 1e-8);
                EXPECT_EQ(g.observed, o);
                statistic += (o - e) * (o - e) / e + (o - e) * (o - e) / (n - e);
            }
            EXPECT_EQ(next, 5);
            EXPECT_NEAR(f.statistic, statistic, 1e-10 * std::max(1.0, statistic));
            EXPECT_EQ(f.df, static_cast<int>(f.groups.size()) - item_parameter_count(c.settings));
            if (f.df >= 1) {
                EXPECT_EQ(f.status, FitStatus::Computed);
                EXPECT_NEAR(f.p, chi_square_tail(f.statistic, f.df), 1e-5);
            } else {
                EXPECT_EQ(f.status, FitStatus::NoDegreesOfFreedom);
                EXPECT_TRUE(std::isnan(f.p));
            }
        }
    }
}

TEST(ItemFit, SparseScoreGroupsMerged) {
    // persons, observed and expected counts right at scores 0..6; the
    // groups formed from 1..5.
    struct Case {
        std::vector<double> persons, expected;
        std::vector<std::pair<int, int>> groups;
    } cases[] = {
        // Every group well filled: none merged.
        {{5, 10, 10, 10, 10, 10, 5}, {0, 3, 5, 5, 6, 8, 5}, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
        // Few right at the low scores (0.4 + 0.7 reach 1 together), few
        // wrong at the high ones (0.4 of 10 at score 4, 1.4 of 20 with 5).
        {{5, 4, 7, 10, 10, 10, 5}, {0, 0.4, 0.7, 5, 9.6, 9.0, 5}, {{1, 2}, {3, 3}, {4, 5}}},
        // The last score alone short (0.5 wrong): merged into the group
        // before it.
        {{5, 10, 10, 10, 10, 10, 5}, {0, 3, 5, 5, 6, 9.5, 5}, {{1, 1}, {2, 2}, {3, 3}, {4, 5}}},
        // Too few persons for even one full group: one group.
        {{1, 1, 1, 0, 0, 0, 1}, {0, 0.2, 0.5, 0, 0, 0, 1}, {{1, 5}}},
    };
    for (const Case& c : cases) {
        const std::vector<double> observed(c.persons.size(), 0.0);
        const auto groups = collapse_score_groups(c.persons, observed, c.expected);
        ASSERT_EQ(groups.size(), c.groups.size());
        for (std::size_t g = 0; g < groups.size(); ++g) {
            EXPECT_EQ(groups[g].from, c.groups[g].first);
            EXPECT_EQ(groups[g].to, c.groups[g].second);
        }
    }
}

TEST(ItemFit, CompleteCasesAndItemsWithoutEstimates) {
    const Responses data = lsat6();
    CalibrationSettings settings;
    settings.model = ModelKind::TwoParameter;
    const Quadrature q = normal_quadrature(21);
    const ItemFitResult plain = item_fit(data, lsat6_items(), settings, q);

    // Rows with a missing response are left out and counted.
    Responses with_missing = data;
    for (int extra = 0; extra < 3; ++extra) {
        const std::int8_t row[5] = {1, MISSING_RESPONSE, 0, 1, 1};
        with_missing.cells.insert(with_missing.cells.end(), row, row + 5);
        with_missing.weight.push_back(7.0);
    }
    const ItemFitResult missing = item_fit(with_missing, lsat6_items(), settings, q);
    EXPECT_EQ(missing.rows_incomplete, 3);
    EXPECT_EQ(missing.persons, 1000.0);
    for (int j = 0; j < 5; ++j) EXPECT_EQ(missing.items[j].statistic, plain.items[j].statistic);

    // An item without estimates is left out of the summed score: the
    // others' fit is that of the four-item test.
    std::vector<ItemEstimate> items = lsat6_items();
    items[2].a = items[2].b = std::nan("");
    const ItemFitResult four = item_fit(data, items, settings, q);
    EXPECT_EQ(four.items[2].status, FitStatus::NotEstimated);
    Responses dropped;
    dropped.items = 4;
    dropped.weight = data.weight;
    for (std::size_t row = 0; row < data.rows(); ++row)
        for (int j = 0; j < 5; ++j)
            if (j != 2) dropped.cells.push_back(data.cell(row, j));
    const std::vector<ItemEstimate> rest = {items[0], items[1], items[3], items[4]};
    const ItemFitResult alone = item_fit(dropped, rest, settings, q);
    for (int j : {0, 1, 3, 4}) {
        const int k = j < 2 ? j : j - 1;
        EXPECT_EQ(four.items[j].statistic, alone.items[k].statistic);
        EXPECT_EQ(four.items[j].expected, alone.items[k].expected);
    }

    // No complete case: a status, not a number.
    Responses none = with_missing;
    none.weight.assign(none.rows(), 0.0);
    for (std::size_t row = data.rows(); row < none.rows(); ++row) none.weight[row] = 1.0;
    const ItemFitResult empty = item_fit(none, lsat6_items(), settings, q);
    for (const ItemFit& f : empty.items) EXPECT_EQ(f.status, FitStatus::NoPersons);

    // Estimates for the wrong number of items, a quadrature without points.
    EXPECT_THROW(item_fit(data, rest, settings, q), Error);
    EXPECT_THROW(item_fit(data, lsat6_items(), settings, Quadrature{}), Error);
}

}  // namespace
}  // namespace torvex::calibration
