// The covariances of an item's own estimates with linked constants A and K,
// for the linking-aware tests (indices/linking_term.hpp).  A and K move
// with the anchors' estimates as the Jacobian J says, so by the delta
// method cov(x, (A, K)) = sum over the anchor vector's entries e of
// cov(x, e) J_e, for each estimate x of the item: nonzero when the item is
// an anchor, or when a full covariance file correlates it with the anchors.
// The groups are calibrated separately, so an estimate covaries only with
// its own group's entries.
#pragma once

#include <cstddef>
#include <functional>

#include "common/model.hpp"
#include "indices/linking_term.hpp"
#include "linking/linking_error.hpp"

namespace torvex::linking {

// The covariance of parameter p (A, B or C) of item `item` (from 0, among
// all the run's items) with parameter q of anchor `anchor` (from 0, in the
// anchors' order) in one group.
using ItemAnchorCovariance =
    std::function<double(std::size_t item, Parameter p, std::size_t anchor, Parameter q)>;

// The item's LinkingCovariance: the linking error's V and, for both groups'
// estimates of the item, their covariances with A and K.  `anchors` is the
// number of anchors the error's Jacobian was taken over.
LinkingCovariance item_linking(const LinkingError& error, std::size_t anchors, std::size_t item,
                               const ItemAnchorCovariance& reference,
                               const ItemAnchorCovariance& focal);

}  // namespace torvex::linking
