// The 2PL on LSAT section 6 against the published marginal maximum
// likelihood figures (D = 1, ability N(0, 1)).
#include <gtest/gtest.h>

#include <cmath>

#include "calibration/calibrate.hpp"
#include "calibration/support.hpp"

namespace torvex::calibration {
namespace {

CalibrationSettings lsat_settings(int points) {
    CalibrationSettings s;
    s.model = ModelKind::TwoParameter;
    s.D = 1.0;
    s.points = points;
    s.parameter_tolerance = 1e-8;
    s.loglik_tolerance = 1e-10;
    return s;
}

// As printed by R's ltm for ltm(LSAT ~ z1): b, SE(b), a per item, and the
// log-likelihood (/work/shared/data/lsat/README.md).
constexpr double PUBLISHED[5][3] = {{-3.3597, 0.8669, 0.8254},
                                    {-1.3696, 0.3073, 0.7229},
                                    {-0.2799, 0.0997, 0.8905},
                                    {-1.8659, 0.4341, 0.6886},
                                    {-3.1236, 0.8700, 0.6575}};
constexpr double PUBLISHED_LOGLIK = -2466.653;

std::vector<double> published_values() {
    std::vector<double> v;
    for (const auto& item : PUBLISHED) {
        v.push_back(item[2]);
        v.push_back(item[0]);
    }
    return v;
}

// "21 Gauss-Hermite points" are the 21-point rule for exp(-x^2), nodes x_i
// and weights w_i, moved to N(0, 1): nodes sqrt(2) x_i, weights
// w_i / sqrt(pi), which is the probabilists' rule the calibration uses.
//
// The log-likelihood meets the printed -2466.653.  The estimates meet the
// printed ones to within 0.0025 (b of item 5, whose SE is 0.87), not to
// the last digit: the published estimates are not quite at the maximum.
// The log-likelihood written out in this test is higher at our estimates
// than at the published ones (by about 1e-5, what an optimiser stopping at
// a relative change of 1e-8 leaves), and its gradient is 0 at ours; with
// 10, 21 or 101 points our estimates agree to the fourth decimal, so the
// differences are not the quadrature's.
TEST(CalibrationLsat6, TwentyOnePointsMeetThePublishedFigures) {
    const Responses data = testing::lsat6();
    const CalibrationSettings s = lsat_settings(21);
    const Calibration cal = calibrate(data, s);
    ASSERT_EQ(cal.status, RunStatus::Converged) << cal.messages.size();
    for (int j = 0; j < 5; ++j) {
        SCOPED_TRACE(j + 1);
        EXPECT_NEAR(cal.items[j].b, PUBLISHED[j][0], 2.5e-3);
        EXPECT_NEAR(cal.items[j].se_b, PUBLISHED[j][1], 1.5e-3);
        EXPECT_NEAR(cal.items[j].a, PUBLISHED[j][2], 1e-3);
        EXPECT_EQ(cal.items[j].c, 0.0);
        EXPECT_EQ(cal.items[j].se_c, 0.0);
        EXPECT_EQ(cal.items[j].status, ItemStatus::Estimated);
    }
    EXPECT_NEAR(cal.log_likelihood, PUBLISHED_LOGLIK, 0.5e-3);
    EXPECT_NEAR(cal.aic, -2 * cal.log_likelihood + 20, 1e-9);
    EXPECT_NEAR(cal.bic, -2 * cal.log_likelihood + 10 * std::log(1000.0), 1e-9);
    EXPECT_EQ(cal.persons, 1000.0);
    EXPECT_EQ(cal.parameters.size(), 10u);

    // The independent log-likelihood: ours is the maximum.
    const ItemMap map = shared_map(1, 5);
    auto f = [&](const std::vector<double>& v) {
        return testing::log_posterior({&data, 1}, map, s, cal.parameters, v);
    };
    std::vector<double> ours;
    for (const ItemEstimate& e : cal.items) {
        ours.push_back(e.a);
        ours.push_back(e.b);
    }
    EXPECT_NEAR(f(ours), cal.log_likelihood, 1e-9);
    EXPECT_GT(f(ours), f(published_values()));
    for (std::size_t i = 0; i < ours.size(); ++i) {
        std::vector<double> up = ours, down = ours;
        up[i] += 1e-5;
        down[i] -= 1e-5;
        EXPECT_NEAR((f(up) - f(down)) / 2e-5, 0.0, 1e-4) << i;
    }
}

// Finer quadrature: the same analysis to about 1e-2 of the published
// figures (and to 1e-4 of the 21-point estimates).
TEST(CalibrationLsat6, SixtyOneAndMorePointsAgreeToAHundredth) {
    const Calibration coarse = calibrate(testing::lsat6(), lsat_settings(21));
    for (int points : {61, 101}) {
        SCOPED_TRACE(points);
        const Calibration cal = calibrate(testing::lsat6(), lsat_settings(points));
        ASSERT_EQ(cal.status, RunStatus::Converged);
        for (int j = 0; j < 5; ++j) {
            EXPECT_NEAR(cal.items[j].b, PUBLISHED[j][0], 1e-2);
            EXPECT_NEAR(cal.items[j].se_b, PUBLISHED[j][1], 1e-2);
            EXPECT_NEAR(cal.items[j].a, PUBLISHED[j][2], 1e-2);
            EXPECT_NEAR(cal.items[j].b, coarse.items[j].b, 1e-4);
            EXPECT_NEAR(cal.items[j].a, coarse.items[j].a, 1e-4);
        }
        EXPECT_NEAR(cal.log_likelihood, PUBLISHED_LOGLIK, 1e-2);
    }
}

}  // namespace
}  // namespace torvex::calibration
