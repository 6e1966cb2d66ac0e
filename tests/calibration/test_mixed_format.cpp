// The calibration of items scored 0..m (calibrate_mixed): recovery of
// simulated graded and partial credit tests within their SEs, the
// log-likelihood, its stationarity and its curvature against code of this
// file, the two-category items against calibrate()'s 2PL and 1PL, the
// refused inputs, and the same bits on any number of threads.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "calibration/calibrate.hpp"
#include "calibration/error.hpp"
#include "calibration/mixed_format.hpp"
#include "numeric/gauss_hermite.hpp"
#include "parallel/pool.hpp"
#include "simulation/generate.hpp"
#include "simulation/generate_polytomous.hpp"

namespace torvex::calibration {
namespace {

using simulation::MixedTrueItem;

constexpr std::uint64_t SEED = 20270103;

MixedTrueItem true_item(ItemModel model, double a, std::vector<double> b, double c = 0.0) {
    MixedTrueItem t;
    t.model = model;
    t.item.a = a;
    t.item.steps = static_cast<int>(b.size());
    for (std::size_t k = 0; k < b.size(); ++k) t.item.b[k] = b[k];
    t.c = c;
    return t;
}

// Ten items of one family, three or four categories, slopes 0.8 to 1.7.
std::vector<MixedTrueItem> ten_items(ItemModel model) {
    std::vector<MixedTrueItem> items;
    for (int i = 0; i < 10; ++i) {
        const double a = 0.8 + 0.1 * i;
        const double shift = -0.6 + 0.13 * i;
        if (i % 2 == 0) items.push_back(true_item(model, a, {shift - 1.1, shift, shift + 1.0}));
        else items.push_back(true_item(model, a, {shift - 0.8, shift + 0.7}));
    }
    if (model == ItemModel::GeneralizedPartialCredit) {
        // Steps out of order, which the partial credit model allows.
        items[3].item.b[0] = 0.6;
        items[3].item.b[1] = -0.4;
    }
    return items;
}

std::vector<ItemSpec> specs_of(const std::vector<MixedTrueItem>& items) {
    std::vector<ItemSpec> specs;
    for (const MixedTrueItem& t : items) specs.push_back({t.model, t.item.steps + 1});
    return specs;
}

Responses simulate(const std::vector<MixedTrueItem>& items, std::size_t persons, std::uint32_t replication) {
    const std::vector<double> theta = simulation::draw_abilities(SEED, persons, {0.0, 1.0}, 0, replication);
    return simulation::simulate_mixed_responses(SEED, items, theta, {1.0, 0.0}, 0, replication);
}

// Recovery: every a and b_k within 4 SEs of the truth, and the squared
// z's averaging near 1 (the SEs are the spread they claim to be).
TEST(MixedFormat, RecoversGradedAndPartialCreditTestsWithinTheirErrors) {
    for (ItemModel model : {ItemModel::Graded, ItemModel::GeneralizedPartialCredit}) {
        SCOPED_TRACE(item_model_name(model));
        const std::vector<MixedTrueItem> items = ten_items(model);
        const Responses r = simulate(items, 2000, 1);
        const MixedCalibration cal = calibrate_mixed(r, specs_of(items), CalibrationSettings{});
        ASSERT_EQ(cal.status, RunStatus::Converged);
        double squares = 0.0;
        int count = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const MixedItemEstimate& e = cal.items[i];
            ASSERT_EQ(e.steps, items[i].item.steps);
            const double za = (e.a - items[i].item.a) / e.se_a;
            EXPECT_LT(std::abs(za), 4.0) << "item " << i + 1 << " a";
            squares += za * za;
            ++count;
            for (int k = 0; k < e.steps; ++k) {
                const double z = (e.b[k] - items[i].item.b[k]) / e.se_b[k];
                EXPECT_LT(std::abs(z), 4.0) << "item " << i + 1 << " b" << k + 1;
                squares += z * z;
                ++count;
            }
            // The item's covariance block holds its SEs on the diagonal.
            ASSERT_EQ(e.covariance.size(), static_cast<std::size_t>((e.steps + 1) * (e.steps + 1)));
            EXPECT_DOUBLE_EQ(std::sqrt(e.covariance[0]), e.se_a);
            EXPECT_DOUBLE_EQ(std::sqrt(e.covariance.back()), e.se_b.back());
        }
        EXPECT_GT(squares / count, 0.5);
        EXPECT_LT(squares / count, 1.6);
    }
}

// The marginal log-likelihood written out here: the category probabilities
// from their definitions (cumulative logistic differences; exponentials of
// the steps' partial sums), a plain sum over the persons and the nodes.
double category_probability(ItemModel model, double a, const std::vector<double>& b, double c, int x,
                            double theta) {
    const int m = static_cast<int>(b.size());
    switch (model) {
        case ItemModel::OnePL:
        case ItemModel::TwoPL:
        case ItemModel::ThreePL: {
            const double p = c + (1.0 - c) / (1.0 + std::exp(-a * (theta - b[0])));
            return x == 1 ? p : 1.0 - p;
        }
        case ItemModel::Graded: {
            auto star = [&](int k) { return k == 0 ? 1.0 : k > m ? 0.0 : 1.0 / (1.0 + std::exp(-a * (theta - b[k - 1]))); };
            return star(x) - star(x + 1);
        }
        default: {
            std::vector<double> e(m + 1);
            double z = 0.0, sum = 0.0;
            for (int k = 0; k <= m; ++k) {
                if (k > 0) z += a * (theta - b[k - 1]);
                e[k] = std::exp(z);
                sum += e[k];
            }
            return e[x] / sum;
        }
    }
}

double own_log_likelihood(const Responses& r, const std::vector<ItemSpec>& specs,
                          const std::vector<MixedItemEstimate>& items, int points) {
    const GaussHermiteRule rule = gauss_hermite(points);
    double total = 0.0;
    for (std::size_t row = 0; row < r.rows(); ++row) {
        double like = 0.0;
        for (std::size_t q = 0; q < rule.theta.size(); ++q) {
            double product = rule.weight[q];
            for (std::int32_t j = 0; j < r.items; ++j) {
                const std::int8_t x = r.cell(row, j);
                if (x == MISSING_RESPONSE) continue;
                const MixedItemEstimate& e = items[static_cast<std::size_t>(j)];
                product *= category_probability(specs[static_cast<std::size_t>(j)].model, e.a, e.b, e.c, x, rule.theta[q]);
            }
            like += product;
        }
        total += r.weight[row] * std::log(like);
    }
    return total;
}

// Entry v of the item's reported parameter vector (a, b_1..b_m) for the
// free parameters only: a where the model estimates it.
struct Free {
    std::size_t item;
    int entry;  // 0 a, k b_k
};
double& entry(std::vector<MixedItemEstimate>& items, const Free& f) {
    return f.entry == 0 ? items[f.item].a : items[f.item].b[static_cast<std::size_t>(f.entry - 1)];
}

// At the estimates the log-likelihood of this file equals the
// calibration's, its gradient by central differences is 0, and the inverse
// of its finite-difference Hessian is the calibration's (Louis) covariance.
TEST(MixedFormat, LogLikelihoodGradientAndCovarianceAgainstOwnCode) {
    const std::vector<MixedTrueItem> items{
        true_item(ItemModel::Graded, 1.2, {-1.0, 0.1, 1.2}),
        true_item(ItemModel::GeneralizedPartialCredit, 0.9, {-0.5, 0.4}),
        true_item(ItemModel::PartialCredit, 1.0, {0.3, -0.2}),
        true_item(ItemModel::TwoPL, 1.5, {0.2}),
        true_item(ItemModel::Graded, 0.7, {-0.3, 0.9}),
        true_item(ItemModel::OnePL, 1.0, {-0.4}),
    };
    Responses r = simulate(items, 600, 2);
    // A few missing cells: left out of their persons' likelihoods.
    for (std::size_t i = 0; i < r.cells.size(); i += 37) r.cells[i] = MISSING_RESPONSE;
    const std::vector<ItemSpec> specs = specs_of(items);
    CalibrationSettings s;
    s.points = 31;
    s.parameter_tolerance = 1e-10;
    s.loglik_tolerance = 1e-11;
    const MixedCalibration cal = calibrate_mixed(r, specs, s);
    ASSERT_EQ(cal.status, RunStatus::Converged);
    std::vector<MixedItemEstimate> at = cal.items;
    const double own = own_log_likelihood(r, specs, at, s.points);
    EXPECT_NEAR(own, cal.log_likelihood, 1e-9 * std::abs(own));
    EXPECT_NEAR(mixed_log_likelihood(r, specs, cal.items, s), own, 1e-9 * std::abs(own));

    std::vector<Free> free;
    for (std::size_t j = 0; j < items.size(); ++j) {
        if (!item_model_info(items[j].model).unit_slope) free.push_back({j, 0});
        for (int k = 1; k <= items[j].item.steps; ++k) free.push_back({j, k});
    }
    ASSERT_EQ(free.size(), cal.parameters.size());
    const auto P = static_cast<Eigen::Index>(free.size());
    const double h = 1e-4;
    auto value = [&](std::vector<MixedItemEstimate> x) { return own_log_likelihood(r, specs, x, s.points); };
    Eigen::MatrixXd hess(P, P);
    for (Eigen::Index u = 0; u < P; ++u) {
        std::vector<MixedItemEstimate> up = at, down = at;
        entry(up, free[u]) += h;
        entry(down, free[u]) -= h;
        EXPECT_NEAR((value(up) - value(down)) / (2 * h), 0.0, 2e-4) << "parameter " << u;
        for (Eigen::Index v = u; v < P; ++v) {
            std::vector<MixedItemEstimate> pp = at, pm = at, mp = at, mm = at;
            entry(pp, free[u]) += h, entry(pp, free[v]) += h;
            entry(pm, free[u]) += h, entry(pm, free[v]) -= h;
            entry(mp, free[u]) -= h, entry(mp, free[v]) += h;
            entry(mm, free[u]) -= h, entry(mm, free[v]) -= h;
            hess(u, v) = hess(v, u) = (value(pp) - value(pm) - value(mp) + value(mm)) / (4 * h * h);
        }
    }
    const Eigen::MatrixXd cov = (-hess).inverse();
    for (Eigen::Index u = 0; u < P; ++u)
        for (Eigen::Index v = 0; v < P; ++v) {
            const double ours = cal.covariance[static_cast<std::size_t>(u * P + v)];
            EXPECT_NEAR(ours, cov(u, v), 2e-4 * std::sqrt(cov(u, u) * cov(v, v))) << u << ", " << v;
        }
}

// A graded or partial credit item of two categories is the 2PL (the
// partial credit model's the 1PL): the same estimates and SEs as
// calibrate() gives, to 1e-6.
TEST(MixedFormat, TwoCategoryItemsAreTheDichotomousModels) {
    std::vector<MixedTrueItem> items;
    for (int i = 0; i < 8; ++i) items.push_back(true_item(ItemModel::TwoPL, 0.7 + 0.15 * i, {-1.2 + 0.35 * i}));
    const Responses r = simulate(items, 1500, 3);
    CalibrationSettings s;
    s.parameter_tolerance = 1e-10;
    s.loglik_tolerance = 1e-10;
    struct Case {
        ModelKind dichotomous;
        std::vector<ItemModel> as;
    };
    const std::vector<Case> cases{
        {ModelKind::TwoParameter, {ItemModel::Graded, ItemModel::GeneralizedPartialCredit, ItemModel::TwoPL}},
        {ModelKind::OneParameter, {ItemModel::PartialCredit, ItemModel::OnePL}},
    };
    for (const Case& c : cases) {
        s.model = c.dichotomous;
        const Calibration two = calibrate(r, s);
        for (ItemModel model : c.as) {
            SCOPED_TRACE(item_model_name(model));
            const std::vector<ItemSpec> specs(items.size(), ItemSpec{model, 2});
            const MixedCalibration mixed = calibrate_mixed(r, specs, s);
            EXPECT_NEAR(mixed.log_likelihood, two.log_likelihood, 1e-8 * std::abs(two.log_likelihood));
            for (std::size_t i = 0; i < items.size(); ++i) {
                EXPECT_NEAR(mixed.items[i].a, two.items[i].a, 1e-6);
                EXPECT_NEAR(mixed.items[i].b[0], two.items[i].b, 1e-6);
                EXPECT_NEAR(mixed.items[i].se_a, two.items[i].se_a, 1e-6);
                EXPECT_NEAR(mixed.items[i].se_b[0], two.items[i].se_b, 1e-6);
            }
            ASSERT_EQ(mixed.covariance.size(), two.covariance.size());
            for (std::size_t k = 0; k < two.covariance.size(); ++k)
                EXPECT_NEAR(mixed.covariance[k], two.covariance[k], 1e-7);
        }
    }
}

// Refused: a score above the item's m (with its row and item), a category
// no one gave (in the middle, or at the top: data with fewer categories
// than declared), a dichotomous model declared with three categories, and
// more than 20.
TEST(MixedFormat, RefusesScoresAndCategoriesThatDoNotFit) {
    Responses r;
    r.items = 2;
    r.cells = {0, 0, 1, 1, 3, 2, 2, 0, 1, 1, 0, 2};
    r.weight.assign(6, 1.0);
    struct Case {
        const char* what;
        std::vector<ItemSpec> specs;
        std::vector<std::int8_t> cells;
        Fault fault;
        std::int64_t row;
        std::int32_t item;
        const char* words;
    };
    const std::vector<Case> cases{
        {"score above m", {{ItemModel::Graded, 3}, {ItemModel::Graded, 3}}, r.cells, Fault::BadCell, 2, 0,
         "the response 3 is not a score 0..2"},
        {"middle category unused", {{ItemModel::Graded, 4}, {ItemModel::Graded, 3}},
         {0, 0, 1, 1, 3, 2, 3, 0, 1, 1, 0, 2}, Fault::BadCategories, -1, 0, "no one scored 2 of its 4"},
        {"fewer categories than declared", {{ItemModel::Graded, 4}, {ItemModel::GeneralizedPartialCredit, 4}},
         r.cells, Fault::BadCategories, -1, 1, "no one scored 3 of its 4"},
        {"dichotomous with three", {{ItemModel::Graded, 4}, {ItemModel::TwoPL, 3}}, r.cells,
         Fault::BadCategories, -1, 1, "has 2 categories, not 3"},
        {"too many categories", {{ItemModel::Graded, 21}, {ItemModel::Graded, 3}}, r.cells,
         Fault::BadCategories, -1, 0, "a polytomous item has 2 to 20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Responses bad = r;
        bad.cells = c.cells;
        try {
            calibrate_mixed(bad, c.specs, CalibrationSettings{});
            ADD_FAILURE() << "not refused";
        } catch (const Error& e) {
            EXPECT_EQ(e.fault(), c.fault);
            EXPECT_EQ(e.row(), c.row);
            EXPECT_EQ(e.item(), c.item);
            EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
        }
    }
}

TEST(MixedFormat, SameBitsOnAnyNumberOfThreads) {
    std::vector<MixedTrueItem> items = ten_items(ItemModel::Graded);
    items.push_back(true_item(ItemModel::ThreePL, 1.3, {0.4}, 0.2));
    items.push_back(true_item(ItemModel::GeneralizedPartialCredit, 1.1, {0.5, -0.5, 1.0}));
    const Responses r = simulate(items, 1200, 4);
    const std::vector<ItemSpec> specs = specs_of(items);
    parallel::set_threads(1);
    const MixedCalibration one = calibrate_mixed(r, specs, CalibrationSettings{});
    parallel::set_threads(6);
    const MixedCalibration six = calibrate_mixed(r, specs, CalibrationSettings{});
    parallel::set_threads(0);
    EXPECT_EQ(one.covariance, six.covariance);
    EXPECT_EQ(one.log_likelihood, six.log_likelihood);
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(one.items[i].a, six.items[i].a);
        EXPECT_EQ(one.items[i].b, six.items[i].b);
        EXPECT_EQ(one.items[i].c, six.items[i].c);
    }
    // The 3PL item's c is estimated (under its prior) and has an SE.
    EXPECT_GT(one.items[10].se_c, 0.0);
}

}  // namespace
}  // namespace torvex::calibration
