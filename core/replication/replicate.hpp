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
#include "linking/item_linking.hpp"
#include "replication/draw.hpp"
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
    // Per group (0 reference, 1 focal) drawn from the item's own block: its
    // draws drawn again for falling outside the parameters' range.
    std::array<std::uint64_t, 2> redraws{};
    const IndexReplication& operator[](Index i) const { return index[static_cast<int>(i)]; }
};

// The p-value, cutoff and usable draws of one index into `r` (whose
// `observed` is set) from its draws (magnitudes for a signed index; the
// draws are reordered), NaN draws left out; fewer usable draws than the
// share of the `wanted` ones give no p-value (too_few_draws).
void summarise(std::vector<float>& draws, std::int32_t wanted, bool is_signed, double alpha,
               IndexReplication& r);

// The focal ability points of the DFIT indices when the caller gives none:
// N(0, 1) on the focal scale by DFIT_DEFAULT_POINTS Gauss-Hermite points.
AbilityPoints default_abilities(const RunSettings& run);

// What the evaluations of a run share, with these ability points.
Evaluation evaluation(const RunSettings& run, AbilityPoints abilities);

// One item, row `item` (from 0) of the run; `missing` when a table left a
// value or variance of the item missing (every index: MissingInput).
// `constants`, when not empty, gives every draw its own A and K and focal
// abilities (draw_constants); a draw not linked is left out.
// `joint` gives the joint draws of a group with a full matrix (joint.hpp).
ItemReplication replicate_item(const RunSettings& run, const Settings& settings,
                               const Evaluation& shared, std::uint32_t item,
                               const ItemParameters& reference, const ItemParameters& focal,
                               bool missing = false,
                               std::span<const DrawConstants> constants = {},
                               const GroupJoints& joint = {});

// Which covariance a group's draws came from: its full matrix (every item
// drawn jointly, joint.hpp) or each item's own block.
enum class DrawCovariance { PerItem, Full };
inline const char* covariance_word(DrawCovariance c) {
    return c == DrawCovariance::Full ? "full" : "per_item";
}
struct GroupDrawing {
    DrawCovariance covariance = DrawCovariance::PerItem;
    // Draws drawn again for falling outside the parameters' range: whole
    // vectors with a full matrix, else each item's own, summed over the
    // items.
    std::uint64_t redraws = 0;
};
using Drawing = std::array<GroupDrawing, 2>;  // reference, focal

// The groups' full sampling covariance matrices, where they have one
// (nullptr, or an empty `full`: each item's own block).
struct FullCovariances {
    const linking::GroupCovariance* reference = nullptr;
    const linking::GroupCovariance* focal = nullptr;
    // A group's joint draws when the caller has drawn them already (a
    // mixed-format test's, mixed_joint_draws over all its items): taken in
    // place of drawing that group here.
    GroupJoints drawn{};
};

// Every item, on every core (OpenMP over the items); `missing` is empty or
// gives each item's missing inputs (non-zero: something is missing);
// `abilities` nullptr takes default_abilities; `relink`, when given, links
// every draw again (draw_constants; the DFIT indices then take each draw's
// default abilities); a group with a full matrix in `full` is drawn
// jointly, every item of a draw from one vector (joint.hpp, the relinking's
// anchors too), and `drawing`, when given, says how each group was drawn.
// The results do not depend on the number of threads.
std::vector<ItemReplication> replicate(const RunSettings& run, const Settings& settings,
                                       const GroupParameters& reference,
                                       const GroupParameters& focal,
                                       std::span<const std::uint32_t> missing = {},
                                       const AbilityPoints* abilities = nullptr,
                                       const Relink* relink = nullptr,
                                       const FullCovariances& full = {},
                                       Drawing* drawing = nullptr);

}  // namespace torvex::replication
