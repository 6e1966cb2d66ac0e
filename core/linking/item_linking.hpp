// The covariances of every item's own estimates with linked constants A
// and K, for the linking-aware tests (indices/linking_term.hpp), and the
// covariance of A and K itself.  A and K move with the anchors' estimates
// as the Jacobian J says, so by the delta method, for each estimate x of
// an item, cov(x, (A, K)) = sum over the anchors' entries e of its group of
// cov(x, e) J_e: nonzero when the item is an anchor, or when a full
// covariance file correlates it with the anchors.  The groups are
// calibrated separately, so an estimate covaries only with its own group's
// entries.  With W_g = S_g x_g, where x_g holds J's two rows at the rows of
// group g's matrix S_g that the anchors' entries take, the item's
// covariances are W_g's rows, and var(A, K) = J S J' = sum_g x_g' W_g: one
// product of each group's matrix with two columns.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "common/model.hpp"
#include "indices/linking_term.hpp"
#include "linking/linking_error.hpp"

namespace torvex::linking {

// One group's sampling covariance over the run's items: a full matrix, or
// only each item's own block.
struct GroupCovariance {
    // The full matrix, `size` x `size` by rows (symmetric); empty without one.
    std::span<const double> full;
    std::size_t size = 0;
    // With `full`: the row of each item's a, b and c (none for a parameter
    // the model does not estimate), [item][0 a, 1 b, 2 c].
    std::vector<std::array<std::optional<std::size_t>, 3>> rows;
    // Without `full`: each item's own 3 x 3 block over a, b, c.
    std::vector<std::array<std::array<double, 3>, 3>> blocks;
};

struct ItemsLinking {
    LinkingError error;  // the covariance of A and K, and its Jacobian
    // Each item's covariances of its a, b, c with A (0) and K (1), per group.
    std::vector<std::array<std::array<double, 2>, 3>> reference, focal;

    LinkingCovariance item(std::size_t i) const;
};

// The linking error of a Jacobian over the anchors `anchors` (item numbers
// from 1, in the Jacobian's order), and every item's covariances with A and
// K, from both groups' covariances (with the same number of items).
ItemsLinking items_linking(const LinkingJacobian& jacobian, std::span<const int> anchors,
                           const GroupCovariance& reference, const GroupCovariance& focal);

// The same when the anchors have other numbers in the focal group's
// covariance than in the reference's (`reference_anchors` and
// `focal_anchors`, item numbers from 1, anchor by anchor in the Jacobian's
// order); the covariances may hold different numbers of items.
ItemsLinking items_linking(const LinkingJacobian& jacobian, std::span<const int> reference_anchors,
                           std::span<const int> focal_anchors, const GroupCovariance& reference,
                           const GroupCovariance& focal);

}  // namespace torvex::linking
