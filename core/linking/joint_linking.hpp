// The sampling error of several focal groups' linking constants at once.
// Each focal group g is linked to the one reference group by its own
// anchors, so (A_g, K_g) moves with the reference's anchor estimates and
// focal g's: by the joint delta method
//   cov((A_g, K_g), (A_h, K_h)) = J_g,ref S_ref J_h,ref'   (g != h)
// with J_g,ref the reference half of group g's two-group Jacobian
// (linking_error.hpp) and S_ref the reference's covariance, full or by
// items' blocks; the diagonal blocks are each pair's own two-group error.
// The focal groups are calibrated separately, so focal g's estimates enter
// no other group's constants.
//
// With W_h = S_ref x_h (x_h: J_h,ref's two rows at the rows of S_ref that
// group h's reference anchors take), which the two-group step computes for
// every reference item anyway, the cross block is x_g' W_h: a sum over
// group g's anchors of its derivatives times W_h's rows there.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "linking/item_linking.hpp"
#include "linking/linking_error.hpp"
#include "linking/mixed.hpp"

namespace torvex::linking {

// One focal group's linking as the joint error needs it.
struct FocalLinking {
    // The two-group Jacobian of the group's constants over its anchors
    // (the reference's anchors' entries, then the group's, parameter_index).
    LinkingJacobian jacobian;
    // Anchor k's item number (from 1) in the reference's covariance and in
    // this group's, in the Jacobian's order.
    std::vector<int> reference_anchors, focal_anchors;
    // This group's covariance (outlives the call).
    const GroupCovariance* covariance = nullptr;
};

struct JointLinking {
    // Each focal group's two-group linking error with the reference, and
    // every item's covariances with that group's (A, K): the same numbers
    // as items_linking of that pair alone.  groups[g].reference[i] are the
    // reference's item i's; groups[g].focal[j] group g's own item j's.
    std::vector<ItemsLinking> groups;
    // The covariance of (A_1, K_1, ..., A_F, K_F), 2F x 2F by rows; its
    // diagonal blocks are groups[g].error's.
    std::vector<double> constants;

    std::size_t size() const { return groups.size(); }
    // cov(u-th constant of g, v-th of h), 0 for A, 1 for K.
    double covariance(std::size_t g, int u, std::size_t h, int v) const {
        return constants[(2 * g + static_cast<std::size_t>(u)) * 2 * size() + 2 * h +
                         static_cast<std::size_t>(v)];
    }
};

// The error of every focal group's constants and their covariances across
// groups, over the reference's covariance `reference`.
JointLinking joint_linking(std::span<const FocalLinking> focal, const GroupCovariance& reference);

// The same over mixed-format anchors (linking/mixed.hpp), for a test with
// polytomous items: each focal group's Jacobian over its layout's vector,
// its anchors' item numbers in the reference's covariance and in its own
// (in the layout's order, dichotomous first), and its covariance.  A group
// linked over dichotomous anchors alone takes its layout of those anchors.
struct MixedFocalLinking {
    LinkingJacobian jacobian;
    ParameterLayout layout;
    std::vector<int> reference_items, focal_items;
    const MixedGroupCovariance* covariance = nullptr;  // outlives the call
};

struct JointMixedLinking {
    // Each focal group's two-group error and every item's covariances with
    // its (A, K), as items_linking of mixed.hpp gives them for that pair;
    // groups[g].reference indexed by the reference's items.
    std::vector<MixedItemsLinking> groups;
    std::vector<double> constants;  // 2F x 2F by rows, as JointLinking's
};

JointMixedLinking joint_linking(std::span<const MixedFocalLinking> focal,
                                const MixedGroupCovariance& reference);

}  // namespace torvex::linking
