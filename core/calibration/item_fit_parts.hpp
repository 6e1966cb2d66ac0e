// What the dichotomous and the mixed-format S-X² share: the complete cases
// (the rows that answer every item the fit uses, each with its summed score
// and its weight) and the statistic's p-value and status from its df.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "calibration/item_fit.hpp"
#include "calibration/likelihood_ratio.hpp"
#include "calibration/responses.hpp"

namespace torvex::calibration::detail {

// Calls on_row(row, score, weight) for each row with a response to every
// item of `used`; returns the number of rows left out for a missing one.
template <class OnRow>
std::int64_t for_complete_rows(const Responses& responses, const std::vector<std::int32_t>& used, OnRow on_row) {
    std::int64_t incomplete = 0;
    for (std::size_t row = 0; row < responses.rows(); ++row) {
        std::size_t score = 0;
        bool complete = true;
        for (std::int32_t j : used) {
            const std::int8_t x = responses.cell(row, j);
            if (x == MISSING_RESPONSE) {
                complete = false;
                break;
            }
            score += static_cast<std::size_t>(x);
        }
        if (!complete) {
            ++incomplete;
            continue;
        }
        on_row(row, score, responses.weight[row]);
    }
    return incomplete;
}

// The fit's df, and its p-value from the chi-square's upper tail when the
// df is at least 1 (else no p-value, and the status says why).
inline void finish_fit(ItemFit& fit, std::int32_t df) {
    fit.df = df;
    if (fit.df >= 1) {
        fit.p = chi_square_upper(fit.statistic, fit.df);
        fit.status = FitStatus::Computed;
    } else {
        fit.p = std::numeric_limits<double>::quiet_NaN();
        fit.status = FitStatus::NoDegreesOfFreedom;
    }
}

}  // namespace torvex::calibration::detail
