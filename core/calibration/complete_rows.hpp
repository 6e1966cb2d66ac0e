// The complete cases of an item fit: the rows that answer every item it
// uses, each with its summed score (the sum of its scores over those items)
// and its weight.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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

}  // namespace torvex::calibration::detail
