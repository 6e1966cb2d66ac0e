// The pieces every Wald test of item parameters shares (Lord's chi-square
// of two groups and the joint tests of several focal groups): which of a, b
// and c the model compares, the map into the run's parameterisation with
// its Jacobian, and the covariances of an item's difference vector in that
// form.  Everything here is in double precision; the two-group test rounds
// the entries it stores, the joint tests do not.
//
// Notation: r = (a, b, c) are the reference group's estimates, e = (a*, b*,
// c*) = (a2 / A, A b2 + K, c2) a focal group's estimates on the reference
// scale, phi the parameterisation's map (the identity in difficulty form)
// and J its Jacobian.  The contrast of one focal group is
//   d = phi(r) - phi(e),
// with covariance (delta method, A and K held fixed)
//   J_r S_r J_r' + J_e T S_e T' J_e',       T = diag(1 / A, A, 1),
// S_r and S_e the groups' own 3 x 3 matrices.
#pragma once

#include <array>

#include "common/parameters.hpp"
#include "common/settings.hpp"
#include "indices/linking_term.hpp"

namespace torvex {

using Matrix3 = std::array<std::array<double, 3>, 3>;
using Vector3 = std::array<double, 3>;

// The entries of (a, b, c) the model's Wald tests compare, in that order: b
// under one parameter; a, b under two and under a fixed c; a, b, c under a
// free c.  `count` is the test's degrees of freedom per contrast.
struct TestedParameters {
    int count = 0;
    std::array<int, 3> index{};
};
TestedParameters tested_parameters(ModelKind model);

// An item's (a, b, c) as the model's curve has them: a = 1 under one
// parameter, c = 0 without a lower asymptote.
Vector3 curve_parameters(ModelKind model, const ItemParameters& item);

// The same for a focal group's item carried onto the reference scale by
// `equating`: (a2 / A, A b2 + K, c2).
Vector3 equated_parameters(ModelKind model, const ItemParameters& focal, const Equating& equating);

// An item's own 3 x 3 sampling covariance of (a, b, c) (0 where the model
// does not estimate a parameter).
Matrix3 own_covariance(const ItemParameters& item);

// T S T' for a focal group's own matrix S: its covariance on the reference
// scale with A and K held fixed.
Matrix3 equated_covariance(const ItemParameters& focal, double A);

// phi and J at (a, b, c).  `c_compared` (the model's c is estimated in
// each group) says whether the intercept form takes c to logit(c), which
// is not a number for a c outside (0, 1); otherwise c is left as it is.
struct FormPoint {
    Vector3 value;
    Matrix3 jacobian;
};
FormPoint form_point(Parameterisation form, double D, const Vector3& parameters, bool c_compared);

// J1 M J2'.
Matrix3 sandwich(const Matrix3& J1, const Matrix3& M, const Matrix3& J2);

// The covariance of one contrast d = phi(r) - phi(e), full 3 x 3 over
// (a, b, c)'s images, with `term` (the linking's addition to the
// covariance of (r, e), linking_term.hpp) when given: the blocks of term
// are carried by J_r and J_e like the groups' own matrices.
Matrix3 contrast_covariance(const Matrix3& reference_covariance, const Matrix3& focal_covariance,
                            const FormPoint& reference, const FormPoint& focal,
                            const EquatedMatrix* term);

}  // namespace torvex
