// The likelihood-ratio test of differential item functioning (Thissen,
// Steinberg & Wainer 1988): for a studied item, a concurrent calibration
// with the item's parameters equal across groups (constrained) against one
// with them free in each group, the anchor items shared in both and every
// other item free in both.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "calibration/concurrent.hpp"

namespace torvex::calibration {

struct LikelihoodRatio {
    std::int32_t item = 0;  // the studied item (a column, the same in every group)
    double g2 = 0.0;        // 2 (log L free - log L constrained), >= 0 up to rounding
    std::int32_t df = 0;    // item_parameter_count(settings) * (groups - 1)
    double p = 0.0;         // the upper tail of chi-square(df) at g2
    double log_likelihood_free = 0.0, log_likelihood_constrained = 0.0;
    RunStatus status_free = RunStatus::Converged, status_constrained = RunStatus::Converged;
    // Not empty when either fit did not converge (the statistic is still
    // given, and should not be trusted): what happened.
    std::string message;
};

// Every group has the same items in the same columns.  For each studied
// item s: the constrained model shares `anchors` and s, the free model
// shares `anchors` less s; every other item is free in both.  An anchor set
// of all items but s is given as every item (s is taken out of it).  Models
// that coincide for several studied items are fitted once; the fits run in
// parallel (parallel::for_each) with the same results on any number of
// threads.  The covariance is not computed for these fits.
std::vector<LikelihoodRatio> likelihood_ratio_dif(std::span<const Responses> groups,
                                                  std::span<const std::int32_t> studied,
                                                  std::span<const std::int32_t> anchors,
                                                  const CalibrationSettings& settings);

// The p-value of a chi-square statistic x with df degrees of freedom (the
// core's incomplete gamma function).
double chi_square_upper(double x, std::int32_t df);

}  // namespace torvex::calibration
