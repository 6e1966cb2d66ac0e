// Concurrent calibration: several groups in one model, the reference group
// (group 0) with ability N(0, 1), every other group with its own ability
// mean and SD estimated, so that every item comes out on the reference
// group's scale without linking.  Items shared across groups (anchors) have
// one set of parameters; the others have one per group.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "calibration/calibrate.hpp"

namespace torvex::calibration {

// Which model item each group's column is: column[g][j] (from 0) for
// groups[g]'s item j.  Columns of different groups that name the same
// model item share its parameters; a model item named by one group alone
// is that group's own.  Every model item 0..model_items-1 is named by some
// column, and no group names one twice.
struct ItemMap {
    std::int32_t model_items = 0;
    std::vector<std::vector<std::int32_t>> column;
};

// The map that shares every column j across all groups (each group has the
// same items in the same order) but those in `free_items`, which get one
// model item per group.
ItemMap shared_map(std::int32_t groups, std::int32_t items, std::span<const std::int32_t> free_items = {});

struct ConcurrentCalibration : RunSummary {
    // One per model item; ParameterRef indices are model items.
    std::vector<ItemEstimate> model_items;
    // Per group, per column: its model item's estimates.
    std::vector<std::vector<ItemEstimate>> items;
    // Per group: the ability mean and SD and their SEs (group 0: 0 and 1,
    // SEs 0).
    std::vector<double> mean, sd, se_mean, se_sd;
};

// Throws Error on malformed responses, settings or map (BadItemMap: also
// when no model item is shared by a focal group and the reference group,
// directly or through other groups, so that its mean and SD have nothing
// to rest on), or TooFewPersons.  With one group it gives what calibrate
// gives.
ConcurrentCalibration calibrate_concurrent(std::span<const Responses> groups, const ItemMap& map,
                                           const CalibrationSettings& settings);

}  // namespace torvex::calibration
