/*
 * Runs a single group through the engine for concurrent calibration, as a problem with one group,
 * and reads one item's 3 by 3 covariance out of the finished run's full matrix.
 */
#include "calibration/calibrate.hpp"

#include <cmath>
#include <limits>

#include "calibration/engine.hpp"

namespace torvex::calibration {

Calibration calibrate(const Responses& responses, const CalibrationSettings& settings) {
    check_responses(responses);
    const ItemMap map = shared_map(1, responses.items);
    const detail::Problem problem = detail::make_problem({&responses, 1}, map, settings);
    ConcurrentCalibration all = detail::summarise(problem, detail::estimate(problem));
    Calibration out;
    // Moves the base part only; all.items is untouched by this and can still be moved from below.
    static_cast<RunSummary&>(out) = std::move(static_cast<RunSummary&>(all));
    out.items = std::move(all.items[0]);
    return out;
}

std::array<double, 9> item_covariance(const RunSummary& run, std::int32_t item) {
    std::array<double, 9> out{};
    const std::size_t P = run.parameters.size();
    // Rows of a, b and c in the full matrix; -1 marks a fixed parameter, whose entries stay 0.
    std::array<std::int32_t, 3> at{-1, -1, -1};
    bool found = false;
    for (std::size_t i = 0; i < P; ++i) {
        const ParameterRef& r = run.parameters[i];
        if (r.quantity == Quantity::A && r.index == -1) at[0] = static_cast<std::int32_t>(i);
        if (r.index != item) continue;
        if (r.quantity == Quantity::A) at[0] = static_cast<std::int32_t>(i);
        if (r.quantity == Quantity::B) {
            at[1] = static_cast<std::int32_t>(i);
            // Only b proves that the item was estimated, since the common slope matches every
            // item.
            found = true;
        }
        if (r.quantity == Quantity::C) at[2] = static_cast<std::int32_t>(i);
    }
    if (run.covariance.empty() || !found) {
        out.fill(std::numeric_limits<double>::quiet_NaN());
        return out;
    }
    // With at = {4, 5, -1}, out[1] is the covariance at row 4, column 5, and the entries for c
    // stay 0.
    for (int v = 0; v < 3; ++v) {
        for (int w = 0; w < 3; ++w) {
            if (at[v] >= 0 && at[w] >= 0) {
                out[static_cast<std::size_t>(v * 3 + w)] =
                    run.covariance[static_cast<std::size_t>(at[v]) * P + static_cast<std::size_t>(at[w])];
            }
        }
    }
    return out;
}

}  // namespace torvex::calibration
