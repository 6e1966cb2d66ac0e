// Item parameter replication for graded response and generalized partial
// credit items, with the engine of the dichotomous items (draw.hpp,
// replicate.hpp): the same nulls, the same counter-based deviates, the
// same relinked constants of every draw, the same p-values and cutoffs.
//
// Each group's draws of an item follow the normal distribution with the
// null's centre and the group's (m + 1) x (m + 1) sampling covariance of
// (a, b_1..b_m) on its own scale, x = centre + L z with L the lower
// Cholesky factor.  z_j, the j-th deviate, is deviate j mod 4 of the
// generator's place {item, draw, group, attempt} at quartet j / 4
// (generator.hpp): the first four are the very deviates a dichotomous
// item's block takes, so an item with two categories draws what the
// two-parameter item draws.  Each value is rounded once, as a stored
// parameter.  A draw whose item fails the family's check (a <= 0, a value
// not finite, graded thresholds not increasing after rounding) is drawn
// again whole with the next attempt's deviates, up to MAX_ATTEMPTS times,
// then the item's indices get draws_out_of_range.
//
// The indices of a draw are those of the item's estimates, by the same
// kernels (polytomous/): the signed area between the expected-score
// curves (as ESA), the unsigned area over the whole line (EUA), both areas
// over the closed interval (CSA, CUA), NCDIF and the signed and unsigned
// expected differences at the focal abilities' points (as the dichotomous
// replication takes them), and Lord's chi-square on (a, b_1..b_m) with the
// groups' matrices (the focal one carried by each draw's A).  H has no
// polytomous form (not_for_model).  The focal draws are carried to the
// reference scale by a* = a / A, b_k* = A b_k + K, each rounded once, as
// the dichotomous curves are (indices/item_curves.hpp; equated_as_stored);
// the signed area takes A b_k + K unrounded, as the dichotomous exact
// areas take the shift.  A two-category item so gives the two-parameter
// item's figures to the bit for every index but the unsigned area over
// the whole line (the dichotomous closed form is evaluated in single
// precision: within a few units of the float's last place).
//
// Relinking (relink.hpp, draw_constants) may take polytomous anchors; a
// group with a full matrix over a mixed-format test is drawn jointly
// (joint.hpp, mixed_joint_draws).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "common/settings.hpp"
#include "common/status.hpp"
#include "models/family.hpp"
#include "models/item.hpp"
#include "polytomous/pair.hpp"
#include "replication/draw.hpp"
#include "replication/indices.hpp"
#include "replication/relink.hpp"
#include "replication/replicate.hpp"
#include "replication/settings.hpp"

namespace torvex::replication {

// One polytomous item's estimates as replication takes them: both groups'
// (a, b_1..b_m) on their own scales, the focal group's not yet equated,
// and each group's sampling covariance of them, (m + 1) x (m + 1) by rows
// on its own scale (empty: no matrices, nothing replicated).
struct PolytomousEstimates {
    PolytomousFamily family = PolytomousFamily::Graded;
    PolytomousItem reference, focal;
    std::span<const double> reference_covariance, focal_covariance;
};

// The sampling distribution of both groups under the null.
struct PolytomousGroupSampling {
    std::array<double, MAX_PARAMETERS> centre{};
    // L by rows, packed: entry (i, j), j <= i, at i (i + 1) / 2 + j.
    std::array<double, MAX_PARAMETERS*(MAX_PARAMETERS + 1) / 2> factor{};
};
struct PolytomousSampling {
    PolytomousFamily family = PolytomousFamily::Graded;
    int size = 0;  // m + 1
    PolytomousGroupSampling reference, focal;
    std::array<bool, 2> factored{true, true};  // per group: its matrix has a factor
    Status status = Status::Computed;  // NotPositiveDefinite, or MissingInput without matrices
};
PolytomousSampling polytomous_sampling(const RunSettings& run, Null null,
                                       const PolytomousEstimates& estimates);

// One draw of both groups (the focal group on its own scale), with the
// group's redraws; status DrawsOutOfRange after MAX_ATTEMPTS draws out of
// range.  A group with joint draws (`joint`, joint.hpp) takes the item's
// rows of that draw's vector (JointDraws::polytomous_rows).
struct PolytomousDraw {
    PolytomousItem reference, focal;
    Status status = Status::Computed;
    std::array<std::uint32_t, 2> redraws{};
};
PolytomousDraw draw_polytomous(const PolytomousSampling& sampling, std::uint64_t seed,
                               std::uint32_t item, std::uint32_t draw,
                               const GroupJoints& joint = {});

// The replicated indices of one polytomous item: `item` in the indices of
// the dichotomous replication (H not_for_model), and Lord's chi-square
// (an unsigned index: a draw is as extreme when at least as large).
struct PolytomousReplication {
    ItemReplication item;
    IndexReplication lord;
};

// The values of every index for one pair of estimates (the focal on its
// own scale), under the run's A and K and with the shared abilities.
struct PolytomousValues {
    IndexValues indices;
    float lord = 0.0f;
    Status lord_status = Status::NotForModel;
};
PolytomousValues polytomous_values(const RunSettings& run, const Evaluation& shared,
                                   const PolytomousEstimates& estimates,
                                   std::vector<double>& scratch);

// One item, row `item` of the test (from 0; its place in the generator's
// counter, as a dichotomous item's row is); `missing` gives every index
// MissingInput; `constants`, when not empty, each draw's A, K and focal
// abilities (draw_constants over the run's dichotomous anchors); a draw
// not linked is left out; `joint` a group's joint draws.
PolytomousReplication replicate_polytomous_item(const RunSettings& run, const Settings& settings,
                                                const Evaluation& shared, std::uint32_t item,
                                                const PolytomousEstimates& estimates,
                                                bool missing = false,
                                                std::span<const DrawConstants> constants = {},
                                                const GroupJoints& joint = {});

// A bank of polytomous items on every core, item `rows[i]` of the test
// for estimates[i] (empty `rows`: i); the same bits at any number of
// threads.  `abilities` nullptr takes default_abilities; `missing`, when
// given, is non-zero for estimates[i] with a value missing (MissingInput).
std::vector<PolytomousReplication> replicate_polytomous(
    const RunSettings& run, const Settings& settings, std::span<const PolytomousEstimates> estimates,
    std::span<const std::uint32_t> rows = {}, const AbilityPoints* abilities = nullptr,
    std::span<const DrawConstants> constants = {}, const GroupJoints& joint = {},
    std::span<const std::uint32_t> missing = {});

}  // namespace torvex::replication
