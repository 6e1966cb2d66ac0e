// One item's draws under the hypothesis of no DIF: both groups' parameters
// drawn from a normal distribution with the null's centre and the group's
// own sampling covariance block, each group on its own scale.
#pragma once

#include <array>
#include <cstdint>

#include "common/parameters.hpp"
#include "common/settings.hpp"
#include "common/status.hpp"
#include "replication/generator.hpp"
#include "replication/settings.hpp"

namespace torvex::replication {

// Redraws of one group's parameters before the item's replication gives up
// with DrawsOutOfRange.
inline constexpr std::uint32_t MAX_ATTEMPTS = 100;

// One group's sampling distribution: the centre of the parameters the
// model estimates (b; a, b; or a, b, c with a free c) and the lower
// Cholesky factor of their covariance block, both on the group's scale.
struct GroupSampling {
    std::array<double, 3> centre{};
    std::array<double, 6> factor{};  // L by rows: L00; L10 L11; L20 L21 L22
    ItemParameters base;             // the group's values: its variances, a fixed c
};

struct ItemSampling {
    int size = 0;  // parameters drawn, 1 to 3
    std::array<Parameter, 3> drawn{};
    GroupSampling reference, focal;
    Status status = Status::Computed;  // NotPositiveDefinite when a block is not
    // Per group (0 reference, 1 focal): whether its own block has a factor.
    std::array<bool, 2> factored{true, true};
};

// One parameter carried from the focal scale to the reference scale
// (a* = a / A, b* = A b + K, or b + K without a slope: the dialogue's
// one-parameter rule; c unchanged) and back (a = A a*, b = (b* - K) / A).
double to_reference_scale(const Equating& equating, Parameter p, double value, bool slope);
double to_focal_scale(const Equating& equating, Parameter p, double value, bool slope);

// The sampling distributions of an item's two groups under the null.  The
// focal group's estimates are carried to the reference scale by
// a* = a/A, b* = A*b + K (b + K under the dialogue's one-parameter rule)
// and back by its inverse, c unchanged; with a fixed c both groups keep
// the centre's c.
ItemSampling item_sampling(const RunSettings& run, Null null, const ItemParameters& reference,
                           const ItemParameters& focal);

// One draw of both groups (the focal group on its own scale), or the
// status DrawsOutOfRange when a group's draws fell outside a > 0 and
// 0 <= c < 1 MAX_ATTEMPTS times: a draw outside is drawn again with the
// next attempt's deviates, so the draws follow the normal distribution
// restricted to the parameters' range.
//
// A group with joint draws (joint.hpp; nullptr: none) takes the item's rows
// of that draw's vector instead, and its draw is out of range when the
// whole vector was.
struct Draw {
    ItemParameters reference, focal;
    Status status = Status::Computed;
    std::array<std::uint32_t, 2> redraws{};  // per group: draws of its own block again
};
struct JointDraws;
using GroupJoints = std::array<const JointDraws*, 2>;  // reference, focal
Draw draw_item(const ItemSampling& sampling, std::uint64_t seed, std::uint32_t item,
               std::uint32_t draw, const GroupJoints& joint = {});

// Whether an item can be drawn from: Computed, or the status of the first
// group that cannot be (its own block, or its joint draws, not positive
// definite).
Status sampling_status(const ItemSampling& sampling, const GroupJoints& joint = {});

}  // namespace torvex::replication
