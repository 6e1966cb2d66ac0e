// The dichotomous anchors' parts of the characteristic-curve criteria, for
// the mixed-format criteria (mixed.cpp) to add their polytomous anchors'
// parts to: the criterion's value and gradient on one scale, its second
// derivatives on one scale, and the solution of the implicit-function
// equations.  Internal to the linking folder.
#pragma once

#include <Eigen/Core>

#include <array>
#include <cstddef>
#include <vector>

#include "common/model.hpp"
#include "linking/anchors.hpp"
#include "linking/criterion.hpp"
#include "linking/linking_error.hpp"
#include "linking/settings.hpp"

namespace torvex::linking::parts {

// Per ability point, the polytomous anchors' part of Stocking and Lord's
// difference of test scores (fixed - moving) and its derivatives in A, K.
struct ScoreSum {
    double diff = 0.0, dA = 0.0, dK = 0.0;
};

// Adds the dichotomous anchors' part of the criterion on the scale of group
// `fixed` (its own curves fixed, the other group's mapped onto it) to
// `total`; for Stocking-Lord `extra` (one per ability point, or null) is
// added to each point's difference of test scores before it is squared.
void dichotomous_value(CriterionValue& total, CurveCriterion kind, double D,
                       const AnchorParameters& anchors, Group fixed, const Quadrature& points,
                       double A, double K, const std::vector<ScoreSum>* extra);

// A residual r = fixed - moving of one ability point, with r_u and r_uv
// over u, v in (A, K).
struct Residual {
    double r = 0.0;
    double ru[2] = {0.0, 0.0};
    double ruv[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
};

using Mixed = Eigen::Matrix<double, 2, Eigen::Dynamic>;

// Adds the dichotomous anchors' part of the criterion's second derivatives
// on the scale of group `fixed`: H in (A, K), M in (A, K) and the
// parameters (columns 0..6n-1 as parameter_index numbers them).  For
// Stocking-Lord, `extra` (per ability point, or null) is added to the
// dichotomous residual of the test scores, and `totals` (or null, else one
// per point) gets the residual used.
void dichotomous_second(Eigen::Matrix2d& H, Mixed& M, CurveCriterion kind, double D,
                        const AnchorParameters& anchors, Group fixed, const Quadrature& points,
                        double A, double K, const std::vector<Residual>* extra,
                        std::vector<Residual>* totals);

// J = -H^-1 M, with the columns of the n dichotomous anchors' parameters
// that `model` does not estimate set to zero first; under the one-parameter
// model A is fixed.  A Hessian that is not positive definite is an Error
// (NoConvergence).
LinkingJacobian solve_jacobian(Method method, ModelKind model, std::size_t n,
                               const Eigen::Matrix2d& H, Mixed M);

}  // namespace torvex::linking::parts
