// The sampling error of the linking constants: the covariance of A and K by
// the delta method, cov(A, K) = J S J', from the covariance S of the
// anchors' parameters in both groups and the Jacobian J of (A, K) in those
// parameters.  The moment methods' Jacobian is in closed form; the
// characteristic-curve methods' comes from the implicit function theorem
// at the criterion's minimum, J = -H^-1 M, with H the criterion's Hessian
// in (A, K) and M its mixed second derivatives in (A, K) and the
// parameters, both analytic over the criterion's own ability points.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "common/model.hpp"
#include "linking/anchors.hpp"
#include "linking/criterion.hpp"
#include "linking/settings.hpp"

namespace torvex::linking {

enum class Group { Reference, Focal };  // Y and X

// The anchors' parameters as one vector: the reference group's anchors,
// then the focal group's, each anchor as a, b, c.  Entry of parameter
// `parameter` (Parameter::A, B or C) of anchor `anchor` (from 0) of a group,
// with `anchors` anchors in all.
inline std::size_t parameter_index(std::size_t anchors, Group group, std::size_t anchor,
                                   Parameter parameter) {
    return ((group == Group::Focal ? anchors : 0) + anchor) * 3 +
           static_cast<std::size_t>(parameter);
}
inline std::size_t parameter_count(std::size_t anchors) { return 6 * anchors; }

// The covariance of entries i and j of that vector.
using ParameterCovariance = std::function<double(std::size_t i, std::size_t j)>;

// The derivatives of A and K in every entry of the parameter vector.  A
// parameter the model does not estimate (a under the one-parameter model, c
// unless it is free) has derivatives 0, and under the one-parameter model A
// is fixed at 1, so every dA is 0.
struct LinkingJacobian {
    std::vector<double> dA, dK;
};

struct LinkingError {
    double var_A = 0.0, var_K = 0.0, cov_AK = 0.0;
    LinkingJacobian jacobian;
};

// The Jacobian of the method's (A, K) at the constants it gave for these
// anchors (for Haebara and Stocking-Lord the criterion's minimum over
// `points`, in the symmetric form when `symmetric`; the moment methods
// ignore both).  A characteristic-curve criterion whose Hessian in (A, K)
// is not positive definite at (A, K) has no Jacobian there: an Error
// (NoConvergence).  Method::Given is an Error (BadSetting): its constants
// have no sampling error.
LinkingJacobian linking_jacobian(Method method, ModelKind model, double D,
                                 const AnchorParameters& anchors, double A, double K,
                                 const Quadrature& points, bool symmetric);

// J S J' for a Jacobian over `jacobian.dA.size()` parameters.
LinkingError linking_error(const LinkingJacobian& jacobian, const ParameterCovariance& covariance);

// Both steps at once.
LinkingError linking_error(Method method, ModelKind model, double D,
                           const AnchorParameters& anchors, double A, double K,
                           const Quadrature& points, bool symmetric,
                           const ParameterCovariance& covariance);

// One item's variances and covariances of a, b and c, as a parameter file
// gives them.
struct ItemCovariance {
    double va = 0.0, vb = 0.0, vc = 0.0, cab = 0.0, cac = 0.0, cbc = 0.0;
};

// The covariance when only each item's own matrix is known: the items'
// blocks on the diagonal, zero between items and between the groups (which
// are calibrated separately).  Both spans hold one entry per anchor, in the
// anchors' order; the covariance keeps copies of them.
ParameterCovariance own_blocks(std::span<const ItemCovariance> reference,
                               std::span<const ItemCovariance> focal);

}  // namespace torvex::linking
