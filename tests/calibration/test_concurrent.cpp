// Concurrent calibration of several groups and the likelihood-ratio test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "calibration/concurrent.hpp"
#include "calibration/error.hpp"
#include "calibration/likelihood_ratio.hpp"
#include "calibration/support.hpp"
#include "parallel/pool.hpp"

namespace torvex::calibration {
namespace {

using testing::TrueItem;

std::vector<TrueItem> bank(int n) {
    std::vector<TrueItem> items;
    for (int j = 0; j < n; ++j) items.push_back({0.8 + 0.6 * ((j * 7) % 5) / 4.0, -1.6 + 3.2 * j / (n - 1), 0.0});
    return items;
}

TEST(CalibrationConcurrent, OneGroupIsCalibrate) {
    const Responses lsat = testing::lsat6();
    CalibrationSettings s;
    const Calibration alone = calibrate(lsat, s);
    const ConcurrentCalibration together = calibrate_concurrent({&lsat, 1}, shared_map(1, 5), s);
    EXPECT_EQ(together.log_likelihood, alone.log_likelihood);
    EXPECT_EQ(together.covariance, alone.covariance);
    ASSERT_EQ(together.items.size(), 1u);
    for (int j = 0; j < 5; ++j) {
        EXPECT_EQ(together.items[0][j].a, alone.items[j].a);
        EXPECT_EQ(together.items[0][j].b, alone.items[j].b);
    }
    EXPECT_EQ(together.mean, std::vector<double>{0.0});
    EXPECT_EQ(together.sd, std::vector<double>{1.0});
}

// A focal group of mean 0.5 and SD 1.2 on the reference scale: the
// estimates within two of their SEs (and the items' as well), and the
// covariance, means and SDs included, the finite-difference Hessian's of an
// independently written log-likelihood.
TEST(CalibrationConcurrent, FocalMeanAndSdAreRecovered) {
    const std::vector<TrueItem> items = bank(6);
    const std::vector<Responses> groups{compress_patterns(testing::simulate(items, 2000, 0.0, 1.0, 21)),
                                        compress_patterns(testing::simulate(items, 2000, 0.5, 1.2, 22))};
    CalibrationSettings s;
    s.points = 31;
    s.parameter_tolerance = 1e-8;
    s.loglik_tolerance = 1e-10;
    // Item 5 free in each group: it does not count for the scale.
    const std::vector<std::int32_t> free_items{5};
    const ItemMap map = shared_map(2, 6, free_items);
    const ConcurrentCalibration run = calibrate_concurrent(groups, map, s);
    ASSERT_EQ(run.status, RunStatus::Converged);
    EXPECT_EQ(run.mean[0], 0.0);
    EXPECT_EQ(run.sd[0], 1.0);
    EXPECT_NEAR(run.mean[1], 0.5, 2 * run.se_mean[1]);
    EXPECT_NEAR(run.sd[1], 1.2, 2 * run.se_sd[1]);
    EXPECT_GT(run.se_mean[1], 0.01);
    EXPECT_LT(run.se_mean[1], 0.1);
    EXPECT_EQ(run.model_items.size(), 7u);
    for (int j = 0; j < 5; ++j) {
        EXPECT_EQ(run.items[0][j].b, run.items[1][j].b);
        EXPECT_NEAR(run.items[0][j].b, items[j].b, 3 * run.items[0][j].se_b);
    }
    EXPECT_NE(run.items[0][5].b, run.items[1][5].b);
    EXPECT_NEAR(run.items[1][5].b, items[5].b, 3 * run.items[1][5].se_b);

    auto f = [&](const std::vector<double>& v) {
        return testing::log_posterior(groups, map, s, run.parameters, v);
    };
    EXPECT_NEAR(f(testing::estimates(run)), run.log_likelihood, 1e-7);
    const Eigen::MatrixXd hessian = testing::difference_hessian(f, testing::estimates(run), 1e-4);
    const Eigen::MatrixXd info = testing::covariance_matrix(run).inverse();
    EXPECT_LT((info + hessian).cwiseAbs().maxCoeff() / info.diagonal().maxCoeff(), 1e-4);
}

TEST(CalibrationConcurrent, GroupsThatShareNoItemAreRefused) {
    const std::vector<Responses> groups{testing::lsat6(), testing::lsat6()};
    const std::vector<std::int32_t> all{0, 1, 2, 3, 4};
    try {
        (void)calibrate_concurrent(groups, shared_map(2, 5, all), CalibrationSettings{});
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.fault(), Fault::BadItemMap) << e.what();
    }
}

// G2 of each studied item against the two fits made directly by EM to
// tight tolerances (the test's fits end at the maxima by Newton's method
// from the model that shares the most items, or by EM from its estimates
// where a model is not a relaxation of it), a DIF item found, and the same
// results on one thread and on several.  Anchors: some items (the free
// model and one constrained model relax the first constrained one, the
// other constrained model does not), and every item (each free model
// relaxes the constrained one).
TEST(CalibrationLikelihoodRatio, AgainstDirectRefits) {
    std::vector<TrueItem> items = bank(6), shifted = items;
    shifted[2].b += 0.8;  // DIF in item 2
    const std::vector<Responses> groups{compress_patterns(testing::simulate(items, 1500, 0.0, 1.0, 31)),
                                        compress_patterns(testing::simulate(shifted, 1500, 0.3, 1.0, 32))};
    CalibrationSettings s;
    s.points = 31;
    CalibrationSettings tight = s;
    tight.parameter_tolerance = 1e-8;
    tight.loglik_tolerance = 1e-10;
    tight.max_cycles = 5000;
    const std::vector<std::int32_t> studied{2, 3};
    for (const std::vector<std::int32_t>& anchors : {std::vector<std::int32_t>{0, 1, 5},
                                                     std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}}) {
        SCOPED_TRACE(anchors.size());
        parallel::set_threads(1);
        const std::vector<LikelihoodRatio> serial = likelihood_ratio_dif(groups, studied, anchors, s);
        parallel::set_threads(4);
        const std::vector<LikelihoodRatio> tests = likelihood_ratio_dif(groups, studied, anchors, s);
        parallel::set_threads(0);
        ASSERT_EQ(tests.size(), 2u);
        for (std::size_t i = 0; i < studied.size(); ++i) {
            SCOPED_TRACE(studied[i]);
            const std::int32_t item = studied[i];
            // Free: anchors but the item shared, everything else free;
            // constrained: the studied item shared too.
            std::vector<std::int32_t> free_items, constrained_free;
            for (std::int32_t j = 0; j < 6; ++j) {
                const bool anchor = std::find(anchors.begin(), anchors.end(), j) != anchors.end();
                if (anchor && j != item) continue;
                free_items.push_back(j);
                if (j != item) constrained_free.push_back(j);
            }
            const ConcurrentCalibration free = calibrate_concurrent(groups, shared_map(2, 6, free_items), tight);
            const ConcurrentCalibration constrained =
                calibrate_concurrent(groups, shared_map(2, 6, constrained_free), tight);
            ASSERT_EQ(free.status, RunStatus::Converged);
            ASSERT_EQ(constrained.status, RunStatus::Converged);
            EXPECT_NEAR(tests[i].log_likelihood_free, free.log_likelihood, 1e-6);
            EXPECT_NEAR(tests[i].log_likelihood_constrained, constrained.log_likelihood, 1e-6);
            const double g2 = 2.0 * (free.log_likelihood - constrained.log_likelihood);
            EXPECT_NEAR(tests[i].g2, g2, 1e-6);
            EXPECT_EQ(tests[i].g2, serial[i].g2);
            EXPECT_EQ(tests[i].df, 2);
            EXPECT_NEAR(tests[i].p, chi_square_upper(g2, 2), 1e-7);
            EXPECT_NEAR(tests[i].p, std::exp(-g2 / 2.0), 1e-6);  // chi-square(2)'s tail
            EXPECT_TRUE(tests[i].message.empty());
        }
        EXPECT_LT(tests[0].p, 1e-4);
        // With every item an anchor the DIF item contaminates the others'.
        if (anchors.size() == 3) {
            EXPECT_GT(tests[1].p, 1e-3);
        }
    }
}

}  // namespace
}  // namespace torvex::calibration
