// Item parameter replication: for every item and every replicable index,
// the index's distribution over draws of both groups' parameters under
// the hypothesis of no DIF, read as a p-value and a cutoff.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "common/parameters.hpp"
#include "common/settings.hpp"
#include "common/status.hpp"
#include "indices/dfit.hpp"
#include "replication/indices.hpp"
#include "replication/relink.hpp"
#include "replication/settings.hpp"

namespace torvex::replication {

struct IndexReplication {
    float observed = 0.0f;  // the index of the item's estimates
    // (1 + the draws at least as extreme as the observed value) /
    // (1 + the draws): never 0, and at most alpha with probability at most
    // alpha when the item has no DIF.
    float p = 0.0f;
    // The (1 - alpha) point of the draws (of their magnitudes for a signed
    // index): the value of rank ceil((1 - alpha)(n + 1)) of the n draws,
    // the largest if that rank exceeds n.  An observed value (magnitude)
    // above it has p <= alpha.
    float cutoff = 0.0f;
    std::int32_t draws = 0;  // draws whose index was a number
    Status status = Status::NotForModel;
};

struct ItemReplication {
    std::array<IndexReplication, INDEX_COUNT> index{};
    const IndexReplication& operator[](Index i) const { return index[static_cast<int>(i)]; }
};

// The focal ability points of the DFIT indices when the caller gives none:
// N(0, 1) on the focal scale by DFIT_DEFAULT_POINTS Gauss-Hermite points.
AbilityPoints default_abilities(const RunSettings& run);

// What the evaluations of a run share, with these ability points.
Evaluation evaluation(const RunSettings& run, AbilityPoints abilities);

// One item, row `item` (from 0) of the run; `missing` when a table left a
// value or variance of the item missing (every index: MissingInput).
// `constants`, when not empty, gives every draw its own A and K and focal
// abilities (draw_constants); a draw not linked is left out.
ItemReplication replicate_item(const RunSettings& run, const Settings& settings,
                               const Evaluation& shared, std::uint32_t item,
                               const ItemParameters& reference, const ItemParameters& focal,
                               bool missing = false,
                               std::span<const DrawConstants> constants = {});

// Every item, on every core (OpenMP over the items); `missing` is empty or
// gives each item's missing inputs (non-zero: something is missing);
// `abilities` nullptr takes default_abilities; `relink`, when given, links
// every draw again (draw_constants; the DFIT indices then take each draw's
// default abilities).  The results do not depend on the number of
// threads.
std::vector<ItemReplication> replicate(const RunSettings& run, const Settings& settings,
                                       const GroupParameters& reference,
                                       const GroupParameters& focal,
                                       std::span<const std::uint32_t> missing = {},
                                       const AbilityPoints* abilities = nullptr,
                                       const Relink* relink = nullptr);

}  // namespace torvex::replication
