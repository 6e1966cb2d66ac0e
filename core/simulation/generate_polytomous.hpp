// Simulated responses scored 0..m to graded response and (generalized)
// partial credit items, beside dichotomous ones: the responses of a
// mixed-format test, as calibrate_mixed takes them.
//
// As simulate_responses does, every draw comes from the stream
// (Responses, group, replication), addressed by the cell: person p's score
// on item i is the category of uniform 2 (p * items + i) in the item's
// cumulative category probabilities (models/family.hpp's), and the cell is
// MISSING_RESPONSE when uniform 2 (p * items + i) + 1 is below `missing`.
// The result does not depend on the thread count.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "calibration/responses.hpp"
#include "common/model.hpp"
#include "models/item.hpp"
#include "simulation/generate.hpp"

namespace torvex::simulation {

// One item of a mixed-format test: its model and its true parameters as
// (a, b_1..b_m) (a dichotomous item: m = 1 and its c; the 1PL and PCM
// items have a = 1).
struct MixedTrueItem {
    ItemModel model = ItemModel::Graded;
    PolytomousItem item;
    double c = 0.0;
};

// Throws std::invalid_argument for a D that is not positive, a `missing`
// outside [0, 1], an item with a <= 0, graded thresholds that do not
// increase, a dichotomous item with m != 1 or c outside [0, 1).
calibration::Responses simulate_mixed_responses(std::uint64_t seed, std::span<const MixedTrueItem> items,
                                                std::span<const double> abilities,
                                                const ResponseSettings& settings, std::uint16_t group,
                                                std::uint32_t replication);

}  // namespace torvex::simulation
