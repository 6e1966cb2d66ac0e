// Under the one-parameter model batch runs equate group 2's difficulty as
// A*b2 + K in every index; the dialogue's closed areas take b2 + K.
#include <gtest/gtest.h>

#include "indices/closed_areas.hpp"
#include "indices/curve.hpp"
#include "indices/exact_areas.hpp"
#include "numeric/single.hpp"

namespace torvex {
namespace {

TEST(OneParameterEquating, ClosedAreasFollowTheRunSetting) {
    RunSettings run;
    run.model = ModelKind::OneParameter;
    run.D = 1.7f;
    run.equating = {2.0f, 0.5f};
    run.theta_low = -3.0f;
    run.theta_high = 3.0f;
    ItemParameters g1, g2;
    g1[Parameter::B] = 0.3f;
    g2[Parameter::B] = -0.4f;

    auto csa_for = [&](float b2_star) {
        return to_single(static_cast<double>(curve_integral(-3.0f, 3.0f, 1.7f, 1.0f, 0.3f, 0.0f)) -
                         curve_integral(-3.0f, 3.0f, 1.7f, 1.0f, b2_star, 0.0f));
    };
    const float with_slope = to_single(2.0 * -0.4f + 0.5f);
    const float without = to_single(static_cast<double>(-0.4f) + 0.5f);

    EXPECT_EQ(closed_areas(run, g1, g2).closed_signed_area, csa_for(with_slope));
    EXPECT_EQ(exact_areas(run, g1, g2).signed_area,
              to_single(static_cast<double>(with_slope) - 0.3f));
    run.slope_on_one_parameter = false;
    EXPECT_EQ(closed_areas(run, g1, g2).closed_signed_area, csa_for(without));
    EXPECT_NE(csa_for(with_slope), csa_for(without));
}

}  // namespace
}  // namespace torvex
