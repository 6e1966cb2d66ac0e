// S-X^2 for items scored 0..m (mixed_item_fit): two-category graded and
// partial credit items against item_fit's dichotomous statistic; the
// summed-score distribution and the by-category expected proportions
// against a sum over every response pattern of a small mixed test, with
// category curves written here, on one thread and on four; the share of
// items rejected under the true model; and the statuses where the fit
// cannot be computed.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "calibration/error.hpp"
#include "calibration/item_fit.hpp"
#include "calibration/mixed_item_fit.hpp"
#include "parallel/pool.hpp"
#include "simulation/generate.hpp"
#include "simulation/generate_polytomous.hpp"

namespace torvex::calibration {
namespace {

using simulation::MixedTrueItem;

constexpr std::uint64_t SEED = 31337;

MixedItemEstimate estimate(ItemModel model, double a, std::vector<double> b, double c = 0.0) {
    MixedItemEstimate e;
    e.model = model;
    e.steps = static_cast<std::int32_t>(b.size());
    e.a = a;
    e.b = std::move(b);
    e.c = c;
    return e;
}

MixedTrueItem true_item(const MixedItemEstimate& e) {
    MixedTrueItem t;
    t.model = e.model;
    t.item.a = e.a;
    t.item.steps = e.steps;
    for (std::size_t k = 0; k < e.b.size(); ++k) t.item.b[k] = e.b[k];
    t.c = e.c;
    return t;
}

Responses simulate(const std::vector<MixedItemEstimate>& items, std::size_t persons,
                   std::uint32_t replication, double missing = 0.0) {
    std::vector<MixedTrueItem> truth;
    for (const MixedItemEstimate& e : items) truth.push_back(true_item(e));
    const std::vector<double> theta = simulation::draw_abilities(SEED, persons, {0.0, 1.0}, 0, replication);
    return simulation::simulate_mixed_responses(SEED, truth, theta, {1.0, missing}, 0, replication);
}

void expect_relative(double ours, double theirs, double tolerance) {
    EXPECT_NEAR(ours, theirs, tolerance * std::max(1.0, std::abs(theirs)));
}

// Two categories: the graded and the partial credit item are the 2PL, and
// a 3PL item of a mixed calibration is item_fit's 3PL; each gives item_fit's
// statistic, df, p-value and score groups (with missing cells, so the
// complete cases are the same too).
TEST(MixedItemFit, TwoCategoryItemsGiveTheDichotomousStatistic) {
    struct Case {
        ItemModel model;
        ModelKind kind;
        double c;
    };
    const Case cases[] = {{ItemModel::Graded, ModelKind::TwoParameter, 0.0},
                          {ItemModel::GeneralizedPartialCredit, ModelKind::TwoParameter, 0.0},
                          {ItemModel::TwoPL, ModelKind::TwoParameter, 0.0},
                          {ItemModel::ThreePL, ModelKind::ThreeParameterFreeC, 0.2}};
    for (const Case& t : cases) {
        SCOPED_TRACE(item_model_name(t.model));
        std::vector<MixedItemEstimate> mixed;
        std::vector<ItemEstimate> plain;
        for (int i = 0; i < 8; ++i) {
            const double a = 0.6 + 0.2 * i, b = -1.5 + 0.4 * i;
            mixed.push_back(estimate(t.model, a, {b}, t.c));
            ItemEstimate e;
            e.a = a;
            e.b = b;
            e.c = t.c;
            plain.push_back(e);
        }
        const Responses r = simulate(mixed, 1500, 3, 0.01);
        CalibrationSettings s;
        s.model = t.kind;
        s.D = 1.0;
        const Quadrature q = normal_quadrature(41);
        const ItemFitResult ours = mixed_item_fit(r, mixed, s, q);
        const ItemFitResult theirs = item_fit(r, plain, s, q);
        EXPECT_EQ(ours.persons, theirs.persons);
        EXPECT_EQ(ours.rows_incomplete, theirs.rows_incomplete);
        EXPECT_GT(theirs.rows_incomplete, 0);
        for (std::size_t i = 0; i < plain.size(); ++i) {
            const ItemFit& o = ours.items[i];
            const ItemFit& d = theirs.items[i];
            EXPECT_EQ(o.status, FitStatus::Computed) << i;
            EXPECT_EQ(o.status, d.status) << i;
            EXPECT_EQ(o.df, d.df) << i;
            expect_relative(o.statistic, d.statistic, 1e-12);
            expect_relative(o.p, d.p, 1e-12);
            ASSERT_EQ(o.groups.size(), d.groups.size()) << i;
            for (std::size_t g = 0; g < o.groups.size(); ++g) {
                EXPECT_EQ(o.groups[g].from, d.groups[g].from);
                EXPECT_EQ(o.groups[g].to, d.groups[g].to);
                EXPECT_EQ(o.groups[g].observed, d.groups[g].observed);
                expect_relative(o.groups[g].expected, d.groups[g].expected, 1e-12);
            }
            for (std::size_t k = 1; k + 1 < d.expected.size(); ++k)
                expect_relative(o.expected[k], d.expected[k], 1e-12);
        }
    }
}

// The test's own category curves at (a, b_1..b_m), D = 1.
std::vector<double> curve(const MixedItemEstimate& e, double theta) {
    const auto m = static_cast<std::size_t>(e.steps);
    std::vector<double> p(m + 1);
    auto L = [](double z) { return 1.0 / (1.0 + std::exp(-z)); };
    if (e.model == ItemModel::Graded) {
        for (std::size_t k = 0; k <= m; ++k) {
            const double upper = k == 0 ? 1.0 : L(e.a * (theta - e.b[k - 1]));
            const double lower = k == m ? 0.0 : L(e.a * (theta - e.b[k]));
            p[k] = upper - lower;
        }
    } else if (e.model == ItemModel::GeneralizedPartialCredit) {
        double sum = 0.0, z = 0.0;
        for (std::size_t k = 0; k <= m; ++k) {
            if (k > 0) z += e.a * (theta - e.b[k - 1]);
            p[k] = std::exp(z);
            sum += p[k];
        }
        for (double& x : p) x /= sum;
    } else {
        p[1] = e.c + (1.0 - e.c) * L(e.a * (theta - e.b[0]));
        p[0] = 1.0 - p[1];
    }
    return p;
}

// A 3PL, a graded item of 3 categories, a partial credit item of 4 with
// steps out of order and a 2PL: 48 response patterns, summed scores 0..7.
TEST(MixedItemFit, SummedScoresAndCategoryProportionsMatchEveryResponsePattern) {
    const std::vector<MixedItemEstimate> items = {
        estimate(ItemModel::ThreePL, 1.3, {0.2}, 0.18), estimate(ItemModel::Graded, 0.9, {-0.7, 0.8}),
        estimate(ItemModel::GeneralizedPartialCredit, 1.4, {0.5, -0.3, 1.1}),
        estimate(ItemModel::TwoPL, 0.7, {-1.2})};
    CalibrationSettings s;
    s.model = ModelKind::ThreeParameterFreeC;
    s.D = 1.0;
    const Quadrature q = normal_quadrature(21, 0.3, 1.2);
    const int top = 7;
    std::vector<double> score(top + 1, 0.0);
    // joint[i][s][k]: marginal probability of score s with item i in category k.
    std::vector<std::vector<std::vector<double>>> joint(items.size(),
                                                        std::vector<std::vector<double>>(top + 1, std::vector<double>(4, 0.0)));
    for (int x0 = 0; x0 < 2; ++x0)
        for (int x1 = 0; x1 < 3; ++x1)
            for (int x2 = 0; x2 < 4; ++x2)
                for (int x3 = 0; x3 < 2; ++x3) {
                    const int x[] = {x0, x1, x2, x3};
                    double marginal = 0.0;
                    for (std::size_t point = 0; point < q.theta.size(); ++point) {
                        double likelihood = q.weight[point];
                        for (std::size_t i = 0; i < items.size(); ++i)
                            likelihood *= curve(items[i], q.theta[point])[static_cast<std::size_t>(x[i])];
                        marginal += likelihood;
                    }
                    const int total = x0 + x1 + x2 + x3;
                    score[total] += marginal;
                    for (std::size_t i = 0; i < items.size(); ++i) joint[i][total][x[i]] += marginal;
                }
    const std::vector<double> recursion = summed_score_probabilities(items, s, q);
    ASSERT_EQ(recursion.size(), score.size());
    double sum = 0.0;
    for (int k = 0; k <= top; ++k) {
        EXPECT_NEAR(recursion[k], score[k], 1e-14) << k;
        sum += recursion[k];
    }
    EXPECT_NEAR(sum, 1.0, 1e-14);

    const Responses r = simulate(items, 400, 1);
    parallel::set_threads(1);
    const ItemFitResult fit = mixed_item_fit(r, items, s, q);
    parallel::set_threads(4);
    const ItemFitResult four = mixed_item_fit(r, items, s, q);
    parallel::set_threads(0);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::size_t c = static_cast<std::size_t>(items[i].steps) + 1;
        ASSERT_EQ(fit.items[i].category_expected.size(), (top + 1) * c);
        for (int t = 0; t <= top; ++t) {
            double expected_score = 0.0;
            for (std::size_t k = 0; k < c; ++k) {
                const double brute = joint[i][t][k] / score[t];
                EXPECT_NEAR(fit.items[i].category_expected[t * c + k], brute, 1e-12) << i << " " << t << " " << k;
                expected_score += k * brute;
            }
            EXPECT_NEAR(fit.items[i].expected[t], expected_score, 1e-12);
        }
        // The same bits on any number of threads.
        EXPECT_EQ(fit.items[i].category_expected, four.items[i].category_expected);
        EXPECT_EQ(fit.items[i].statistic, four.items[i].statistic);
    }
}

// The generalised merging: a group is closed only when every category's
// expected count reaches 1, and the statistic sums over categories.
TEST(MixedItemFit, MergesScoreGroupsUntilEveryCategoryIsExpectedOnce) {
    // Scores 0..5 of a three-category item; scores 1..4 are used.
    const std::vector<double> persons = {9, 3.75, 3.25, 5, 6, 9};
    const std::vector<double> expected = {9, 0, 0,  3, 0.5, 0.25,  1, 1.5, 0.75,
                                          1, 2, 2,  0.5, 1.5, 4,  0, 0, 9};
    std::vector<double> observed = expected;
    observed[3] = 2;
    observed[4] = 1;
    const std::vector<ScoreGroup> g = collapse_category_groups(persons, observed, expected, 3);
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0].from, 1);  // score 1's 0.5 and 0.25 need score 2
    EXPECT_EQ(g[0].to, 2);
    EXPECT_EQ(g[1].from, 3);  // score 3 closes; score 4 (0.5) joins it at the end
    EXPECT_EQ(g[1].to, 4);
    EXPECT_EQ(g[0].expected_by_category, (std::vector<double>{4, 2, 1}));
    EXPECT_EQ(g[0].observed_by_category, (std::vector<double>{3, 2.5, 1}));
    EXPECT_EQ(g[0].expected, 2 + 2 * 1);
    EXPECT_EQ(g[0].observed, 2.5 + 2 * 1);
    EXPECT_EQ(g[1].persons, 11);
}

// Under the true model: a calibrated 10-item graded test and a mixed one
// (2PL, graded, partial credit items), 1,000 persons, four replications
// each; the share of the 80 items with p < 0.05 and the mean statistic
// per df are what a chi-square of that df gives.
TEST(MixedItemFit, RejectsAboutFivePercentUnderTheTrueModel) {
    std::vector<MixedItemEstimate> graded, mixed;
    for (int i = 0; i < 10; ++i) {
        const double a = 0.8 + 0.12 * i, centre = -1.0 + 0.22 * i;
        graded.push_back(estimate(ItemModel::Graded, a, {centre - 0.9, centre + 0.1, centre + 1.0}));
        if (i % 3 == 0) mixed.push_back(estimate(ItemModel::TwoPL, a, {centre}));
        else if (i % 3 == 1) mixed.push_back(estimate(ItemModel::Graded, a, {centre - 0.8, centre + 0.7}));
        else mixed.push_back(estimate(ItemModel::GeneralizedPartialCredit, a, {centre + 0.3, centre - 0.4, centre + 0.9}));
    }
    int rejected = 0, computed = 0;
    double per_df = 0.0;
    for (const auto* test : {&graded, &mixed}) {
        std::vector<ItemSpec> specs;
        for (const MixedItemEstimate& e : *test) specs.push_back({e.model, e.steps + 1});
        for (std::uint32_t rep = 0; rep < 4; ++rep) {
            const Responses r = simulate(*test, 1000, 10 + rep);
            CalibrationSettings s;
            s.covariance = CovarianceMethod::None;
            const MixedCalibration cal = calibrate_mixed(r, specs, s);
            ASSERT_EQ(cal.status, RunStatus::Converged);
            const ItemFitResult fit = mixed_item_fit(r, cal.items, s, normal_quadrature(s.points));
            for (const ItemFit& f : fit.items) {
                ASSERT_EQ(f.status, FitStatus::Computed);
                ++computed;
                rejected += f.p < 0.05;
                per_df += f.statistic / f.df;
            }
        }
    }
    // Binomial(80, 0.05): 9 or more rejections has probability below 0.01.
    EXPECT_LE(rejected, 8) << rejected << " of " << computed;
    EXPECT_NEAR(per_df / computed, 1.0, 0.15);
}

TEST(MixedItemFit, StatusesWhereTheFitCannotBeComputed) {
    std::vector<MixedItemEstimate> items = {estimate(ItemModel::Graded, 1.0, {-0.5, 0.5}),
                                            estimate(ItemModel::GeneralizedPartialCredit, 1.2, {0.0, 0.4}),
                                            estimate(ItemModel::TwoPL, 0.9, {0.1})};
    CalibrationSettings s;
    const Quadrature q = normal_quadrature(21);
    Responses r = simulate(items, 300, 2);

    // An item without estimates leaves the summed score; the rest go on.
    std::vector<MixedItemEstimate> lost = items;
    lost[1].b[1] = std::nan("");
    const ItemFitResult without = mixed_item_fit(r, lost, s, q);
    EXPECT_EQ(without.items[1].status, FitStatus::NotEstimated);
    EXPECT_TRUE(std::isnan(without.items[1].statistic));
    EXPECT_EQ(without.items[0].expected.size(), 4u);  // scores 0..3 over items 0 and 2

    // Few score groups for the parameters: the statistic without a p-value.
    EXPECT_EQ(without.items[2].status, FitStatus::NoDegreesOfFreedom);
    EXPECT_TRUE(std::isnan(without.items[2].p));
    EXPECT_FALSE(std::isnan(without.items[2].statistic));

    // Every row with a missing cell: no complete case.
    Responses gaps = r;
    for (std::size_t row = 0; row < gaps.rows(); ++row)
        gaps.cells[row * 3 + row % 3] = MISSING_RESPONSE;
    const ItemFitResult none = mixed_item_fit(gaps, items, s, q);
    EXPECT_EQ(none.rows_incomplete, static_cast<std::int64_t>(r.rows()));
    for (const ItemFit& f : none.items) EXPECT_EQ(f.status, FitStatus::NoPersons);

    // Malformed calls.
    EXPECT_THROW(mixed_item_fit(r, std::span(items).first(2), s, q), Error);
    EXPECT_THROW(mixed_item_fit(r, items, s, Quadrature{}), Error);
    Responses high = r;
    high.cells[2] = 2;  // a 2 for the 2PL item
    EXPECT_THROW(mixed_item_fit(high, items, s, q), Error);
}

}  // namespace
}  // namespace torvex::calibration
