// The joint tests of one item over several focal groups, each against the
// one reference group: a Wald test of equal item parameters in all groups
// and a Wald test of zero signed areas, each plain and linking-aware.
//
// With m focal groups holding the item, contrast g is d_g = phi(r) -
// phi(e_g) (indices/wald_form.hpp: r the reference's estimates, e_g focal
// group g's carried onto the reference scale by its own A_g and K_g, phi
// the run's parameterisation) over the model's p compared parameters.  The
// stacked d = (d_1, ..., d_m) has df m p, and its covariance has
//   diagonal blocks  cov(d_g, d_g): the reference's and focal g's own
//                    matrices, as Lord's chi-square of that pair;
//   off-diagonal     cov(d_g, d_h) = J_r S_r J_r': the reference's
//                    estimates are shared by every contrast.
// The linking-aware twin adds what the constants' sampling error brings:
// to each diagonal block the pair's own linking term (as the two-group
// linking-aware chi-square has it), and to each off-diagonal block, with
// L_g = de_g / d(A_g, K_g) (linking_rows), X_g the covariance of the
// reference's estimates with (A_g, K_g) and C_gh that of (A_g, K_g) with
// (A_h, K_h),
//   - J_r X_h L_h' J_h' - J_g L_g X_g' J_r' + J_g L_g C_gh L_h' J_h'
// (a focal group's estimates do not enter another group's constants, and
// the groups are calibrated separately).
//
// The statistic is d' cov(d)^-1 d with its chi-square p-value on df
// degrees of freedom.  With a single contrast it is Lord's chi-square of
// that pair, computed by its kernel (indices/lord.hpp), so the joint and
// the pairwise figures are the same bits; with more it is computed in
// double precision from the stored parameters, by a Cholesky factor of
// cov(d), and rounded once.
//
// The joint signed-area test stacks the pairs' signed areas ESA_g (the
// two-group kernel's, indices/exact_areas.hpp) with their variances from
// that kernel on the diagonal and, off it, (1 - c)^2 times the covariance
// of the two contrasts' b entries in difficulty form (the areas move only
// with the difficulties); df m.
#pragma once

#include <cstddef>
#include <span>

#include "common/parameters.hpp"
#include "common/settings.hpp"
#include "common/status.hpp"
#include "indices/linking_term.hpp"
#include "numeric/trace.hpp"

namespace torvex {

// One focal group's part of an item's joint test.
struct JointGroup {
    ItemParameters focal;  // the group's estimates of the item, on its own scale
    Equating equating;     // the group's constants onto the reference scale
    // The linking-aware tests only: the pair's linking covariance, exactly as
    // the two-group linking-aware tests of this pair take it, and the
    // group's index among the run's focal groups (its rows in the
    // constants' covariance).
    LinkingCovariance linking;
    std::size_t group = 0;
};

// The covariance of every focal group's constants, (A_1, K_1, ..., A_F,
// K_F), 2F x 2F by rows (linking/joint_linking.hpp computes it).
struct ConstantsCovariance {
    std::size_t groups = 0;
    std::span<const double> values;

    // cov(u-th constant of group g, v-th of group h), u and v 0 for A, 1 for K.
    double operator()(std::size_t g, int u, std::size_t h, int v) const {
        return values[(2 * g + static_cast<std::size_t>(u)) * 2 * groups + 2 * h +
                      static_cast<std::size_t>(v)];
    }
};

struct JointTest {
    float statistic = 0.0f;  // the statistic, as stored
    float p_value = 0.0f;    // its chi-square upper-tail probability on df
    double value = 0.0;      // the statistic before it is stored
    int df = 0;              // contrasts times the parameters each compares
    Status status = Status::NotForModel;
};

// One item's cost in curve evaluations per contrast (see common/work.hpp).
inline constexpr double JOINT_TEST_WORK = 25.0;

// The joint test of equal parameters.  Needs matrices (run.has_matrices);
// run.equating is not read (each group has its own).  No group: no test
// (Status::MissingInput, df 0).  A stacked covariance that is not positive
// definite: Status::BadDeterminant.
JointTest joint_wald(const RunSettings& run, const ItemParameters& reference,
                     std::span<const JointGroup> groups, Trace* trace = nullptr);

// Its linking-aware twin: each group's `linking` and `group`, and the
// constants' covariance across groups.
JointTest joint_wald(const RunSettings& run, const ItemParameters& reference,
                     std::span<const JointGroup> groups, const ConstantsCovariance& constants,
                     Trace* trace = nullptr);

// The joint test of zero signed areas, for the models that have them
// (run.has(Statistic::ESA)) and with matrices.  A pair whose area or its
// variance the two-group kernel did not compute gives that kernel's status.
JointTest joint_signed_area(const RunSettings& run, const ItemParameters& reference,
                            std::span<const JointGroup> groups, Trace* trace = nullptr);

// Its linking-aware twin.
JointTest joint_signed_area(const RunSettings& run, const ItemParameters& reference,
                            std::span<const JointGroup> groups,
                            const ConstantsCovariance& constants, Trace* trace = nullptr);

}  // namespace torvex
