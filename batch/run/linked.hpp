// The linking error of a round's constants as the linking-aware tests need
// it: the covariance of A and K by the delta method, and each item's
// covariances with them, from the groups' covariance files when both gave
// one, else from each item's own block.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "common/settings.hpp"
#include "indices/linking_term.hpp"
#include "linking/item_linking.hpp"
#include "linking/mixed.hpp"
#include "linking/record.hpp"
#include "run/compute.hpp"

namespace torvex::batch {

struct LinkedError {
    // The round's standard errors; none without matrices (run.has_matrices), or
    // where the criterion's second derivatives at its minimum are not
    // positive definite.
    std::optional<linking::ConstantsError> error;
    linking::ItemsLinking items;  // with `error`
    // With polytomous anchors: every item's covariances with A and K over
    // the mixed anchors (then `items` is empty).
    std::optional<linking::MixedItemsLinking> mixed;

    // Item i's LinkingCovariance (only with `error`).
    LinkingCovariance item(std::size_t i) const {
        return mixed ? mixed->dichotomous_item(i) : items.item(i);
    }
    // Polytomous item i's, under the constants `equating` (only with
    // `error`): over mixed anchors as the linking gives it; over
    // dichotomous anchors alone a polytomous item is no anchor and its
    // block is independent of every other item's, so its estimates have no
    // covariance with A and K.
    PolytomousLinking polytomous_item(std::size_t i, const Equating& equating) const;
};

// The anchors of a test with polytomous items: the dichotomous ones (in
// ascending order) under the run's model, then the polytomous ones, and
// each anchor's item number in that order.
struct MixedAnchorItems {
    linking::MixedAnchors anchors;
    std::vector<int> items;
};
bool has_polytomous_anchor(const Groups& groups, std::span<const int> anchors);
MixedAnchorItems mixed_anchors(const RunSettings& run, const Groups& groups,
                               std::span<const int> anchors);

// A group's own blocks over every item's parameter vector, as the mixed
// linking error takes them: (a, b, c) of a dichotomous item from its
// columns, (a, b_1..b_m) of a polytomous one from `polytomous` (the group's
// blocks of Groups).
linking::MixedGroupCovariance mixed_blocks(const GroupParameters& group,
                                           const std::vector<std::vector<double>>& polytomous,
                                           const Groups& groups);

// A group's full matrix (its covariance file) over every item's parameter
// vector, as the mixed linking error takes it: the rows of a dichotomous
// item's a, b, c and of a polytomous item's a, b_1..b_m.
linking::MixedGroupCovariance mixed_full(const tables::CovarianceMatrix& m, const Groups& groups);

// A group's covariance as the linking error and the replication's draws
// take it: with `full`, its file's matrix with the row of every item's a, b
// and c; else each item's own block from the group's columns.
linking::GroupCovariance group_covariance(const std::optional<tables::CovarianceMatrix>& file,
                                          const GroupParameters& group, bool full);

// The error of `round`'s constants (linked by `settings`) over its anchors.
LinkedError linked_error(const linking::Settings& settings, const RunSettings& run,
                         const Groups& groups, const linking::Round& round);

}  // namespace torvex::batch
