// The test's DTF under item parameter replication: in every draw each
// item's parameters are drawn exactly as that item's own replication draws
// them (draw_item, draw_polytomous of its row and the draw's number), the
// draw's test curve T = sum_i d_i is formed over the items in item order,
// and DTF = E_F[T^2] of the draws gives the observed DTF its p-value and
// cutoff (an unsigned index).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/parameters.hpp"
#include "common/settings.hpp"
#include "indices/dfit.hpp"
#include "replication/draw.hpp"
#include "replication/polytomous.hpp"
#include "replication/relink.hpp"
#include "replication/replicate.hpp"
#include "replication/settings.hpp"

namespace torvex::replication {

// One row of the test: a dichotomous item's estimates (both groups on
// their own scales), or a polytomous item's (`polytomous` not nullptr);
// an item not `taken` (an input missing) is left out of T, as the run's
// DTF leaves it out.
struct DtfItem {
    ItemParameters reference, focal;
    const PolytomousEstimates* polytomous = nullptr;
    bool taken = true;
};

// The observed DTF of the items under the run's A and K and `points`, and
// its replication: status Computed with p and cutoff as summarise gives
// them; MissingInput when no item is taken; an item that cannot be drawn
// from, or whose draws fall out of range, gives the DTF its status.
// `constants`, when not empty, gives every draw its A, K and abilities (a
// draw not linked is left out); `joint` a group's joint draws.  On every
// core, a task per draw: the same bits at any number of threads.
IndexReplication replicate_dtf(const RunSettings& run, const Settings& settings,
                               const AbilityPoints& points, std::span<const DtfItem> items,
                               std::span<const DrawConstants> constants = {},
                               const GroupJoints& joint = {});

}  // namespace torvex::replication
