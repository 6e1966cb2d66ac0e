/*
 * Numbers the model items behind each group's columns, then fits all groups together: the input is
 * checked and laid out as one problem, estimated by EM and summarised.
 */
#include "calibration/concurrent.hpp"

#include <algorithm>

#include "calibration/engine.hpp"
#include "calibration/error.hpp"

namespace torvex::calibration {

ItemMap shared_map(std::int32_t groups, std::int32_t items, std::span<const std::int32_t> free_items) {
    ItemMap map;
    map.column.assign(static_cast<std::size_t>(groups), std::vector<std::int32_t>(static_cast<std::size_t>(items)));
    for (std::int32_t j = 0; j < items; ++j) {
        // A repeated index in free_items counts once; one outside 0..items-1 matches no column and
        // has no effect.
        const bool free = std::find(free_items.begin(), free_items.end(), j) != free_items.end();
        for (std::int32_t g = 0; g < groups; ++g) {
            // model_items is the next unused number until the loop over groups ends. With 2
            // groups, 3 items and item 1 free, the columns become {0, 1, 3} and {0, 2, 3}, and
            // model_items 4.
            map.column[g][j] = map.model_items + (free ? g : 0);
        }
        map.model_items += free ? groups : 1;
    }
    return map;
}

ConcurrentCalibration calibrate_concurrent(std::span<const Responses> groups, const ItemMap& map,
                                           const CalibrationSettings& settings) {
    // Throws on bad input before any EM cycle; the fit's beta can be read only through this
    // problem's index layout, so both calls below take it.
    const detail::Problem problem = detail::make_problem(groups, map, settings);
    return detail::summarise(problem, detail::estimate(problem));
}

}  // namespace torvex::calibration
