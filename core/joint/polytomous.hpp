// The joint tests of one polytomous item (graded response or generalized
// partial credit, categories 0..m) over several focal groups, each against
// the one reference group, as joint/wald.hpp gives them for a dichotomous
// item.
//
// Contrast g is d_g = v_R - v_g*, the reference's parameter vector
// (a, b_1..b_m) less focal group g's carried onto the reference scale by
// its own constants (a / A_g, A_g b_k + K_g); the stacked d = (d_1..d_G)
// has df G (m + 1), and its covariance has
//   diagonal blocks  S_R + J_g S_g J_g (J_g = diag(1/A_g, A_g, ..., A_g)),
//                    Lord's chi-square of that pair (polytomous/lord.hpp);
//   off-diagonal     S_R: the reference's estimates are shared.
// The linking-aware twin adds to each diagonal block the pair's own term
// (polytomous/linking.hpp) and to each off-diagonal block, with L_g =
// dv_g* / d(A_g, K_g) (rows a: (-a_g / A_g^2, 0), b_k: (b_k,g, 1), on the
// focal scale), X_g = cov(v_R, (A_g, K_g)) and C_gh the covariance of
// (A_g, K_g) with (A_h, K_h),
//   - X_h L_h' - L_g X_g' + L_g C_gh L_h'.
// The statistic d' cov(d)^-1 d by a Cholesky factor, in double precision.
// With one contrast it is the pair's Lord's chi-square by its kernel.
//
// The joint signed-area test stacks the pairs' signed areas sum_k (b_k^g* -
// b_k^R) with their variances from the two-group kernel on the diagonal
// and, off it, the sum of the b entries of cov(d_g, d_h) (the area's
// gradient is -1 on every b entry of d); df G.
//
// The parameters compared are always (a, b_1..b_m): the run's
// parameterisation of the dichotomous Wald tests does not apply.
#pragma once

#include <cstddef>
#include <span>

#include "joint/wald.hpp"
#include "polytomous/linking.hpp"
#include "polytomous/pair.hpp"

namespace torvex {

// One focal group's part of a polytomous item's joint test.
struct PolytomousJointGroup {
    // The group's item on the reference scale, as the pair's kernels take
    // it (the stored a / A_g, A_g b_k + K_g), its matrix on its own scale
    // ((m + 1)^2 by rows), and its constants onto the reference scale.
    PolytomousItem equated;
    std::span<const double> covariance;
    double A = 1.0, K = 0.0;
    // The linking-aware tests only: the pair's linking as its two-group
    // linking-aware tests take it, and the group's rows in the constants'
    // covariance.
    PolytomousLinking linking;
    std::size_t group = 0;
};

// The reference's item and its matrix.
struct PolytomousJointReference {
    PolytomousItem item;
    std::span<const double> covariance;
};

// The joint test of equal parameters: no group, Status::MissingInput; no
// matrices, Status::NotForModel; a pair its family refuses, Status::NotANumber;
// a stacked covariance not positive definite, Status::BadDeterminant.
JointTest polytomous_joint_wald(const PolytomousSettings& settings,
                                const PolytomousJointReference& reference,
                                std::span<const PolytomousJointGroup> groups);
JointTest polytomous_joint_wald(const PolytomousSettings& settings,
                                const PolytomousJointReference& reference,
                                std::span<const PolytomousJointGroup> groups,
                                const ConstantsCovariance& constants);

// The joint test of zero signed areas.
JointTest polytomous_joint_signed_area(const PolytomousSettings& settings,
                                       const PolytomousJointReference& reference,
                                       std::span<const PolytomousJointGroup> groups);
JointTest polytomous_joint_signed_area(const PolytomousSettings& settings,
                                       const PolytomousJointReference& reference,
                                       std::span<const PolytomousJointGroup> groups,
                                       const ConstantsCovariance& constants);

}  // namespace torvex
