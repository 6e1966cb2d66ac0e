/*
 * Builds the vectors and matrices from which a Wald contrast between a reference and a focal item
 * is assembled. Parameters and covariances first go onto the reference scale, form_point then maps
 * the parameters and gives the Jacobians, and contrast_covariance joins the two groups' matrices
 * through them. Matrices stay 3 x 3 whatever the model, and tested_parameters says which entries
 * enter the test. The functions keep no state.
 */
#include "indices/wald_form.hpp"

#include <cmath>

namespace torvex {

TestedParameters tested_parameters(ModelKind model) {
    const ModelInfo& m = model_info(model);
    // Only the first `count` indices have meaning; the zeros after them are filler.
    if (!m.has_a) return {1, {1, 0, 0}};
    if (!m.free_c) return {2, {0, 1, 0}};
    return {3, {0, 1, 2}};
}

Vector3 curve_parameters(ModelKind model, const ItemParameters& item) {
    const ModelInfo& m = model_info(model);
    return {m.has_a ? static_cast<double>(item[Parameter::A]) : 1.0, item[Parameter::B],
            m.has_c ? static_cast<double>(item[Parameter::C]) : 0.0};
}

Vector3 equated_parameters(ModelKind model, const ItemParameters& focal, const Equating& equating) {
    const Vector3 own = curve_parameters(model, focal);
    const double A = equating.A;
    const bool has_a = model_info(model).has_a;
    return {has_a ? own[0] / A : 1.0, A * own[1] + equating.K, own[2]};
}

Matrix3 own_covariance(const ItemParameters& item) {
    using P = Parameter;
    const double va = item[P::VA], vb = item[P::VB], vc = item[P::VC];
    const double cab = item[P::CAB], cac = item[P::CAC], cbc = item[P::CBC];
    return {{{va, cab, cac}, {cab, vb, cbc}, {cac, cbc, vc}}};
}

Matrix3 equated_covariance(const ItemParameters& focal, double A) {
    const Matrix3 S = own_covariance(focal);
    // With A = 2 the variance of a is divided by 4, that of b multiplied by 4, and their
    // covariance is unchanged, as (1 / A) * A = 1.
    const double t[3] = {1.0 / A, A, 1.0};
    Matrix3 out{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i][j] = t[i] * S[i][j] * t[j];
    return out;
}

FormPoint form_point(Parameterisation form, double D, const Vector3& r, bool c_compared) {
    FormPoint p{};
    if (form == Parameterisation::Difficulty) {
        p.value = r;
        for (int i = 0; i < 3; ++i) p.jacobian[i][i] = 1.0;
        return p;
    }
    // Slope-intercept form: a1 = D a, d = -D a b, and logit(c) when c is
    // compared; a c that is not (none, or one fixed and common) stays as it
    // is, being neither compared nor random.
    const double a = r[0], b = r[1], c = r[2];
    p.value[0] = D * a;
    // Depends on both a and b, hence the off-diagonal derivative: D = 2, a = 1.5, b = 0.5 give
    // values 3 and -1.5, and row 1 of the Jacobian is (-1, -3, 0).
    p.value[1] = -D * a * b;
    p.jacobian[0][0] = D;
    p.jacobian[1][0] = -D * b;
    p.jacobian[1][1] = -D * a;
    if (!c_compared) {
        // Set to 0 for either group, so the third entry of the contrast vanishes.
        p.value[2] = 0.0;
        p.jacobian[2][2] = 1.0;
    } else {
        // c = 0.2 gives log(0.25) = -1.386 and the derivative 1 / 0.16 = 6.25.
        p.value[2] = std::log(c / (1.0 - c));
        p.jacobian[2][2] = 1.0 / (c * (1.0 - c));
    }
    return p;
}

Matrix3 sandwich(const Matrix3& J1, const Matrix3& M, const Matrix3& J2) {
    Matrix3 out{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double s = 0.0;
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l) s += J1[i][k] * M[k][l] * J2[j][l];
            out[i][j] = s;
        }
    }
    return out;
}

// The focal covariance must already be on the reference scale, matching the parameters given to
// form_point.
Matrix3 contrast_covariance(const Matrix3& reference_covariance, const Matrix3& focal_covariance,
                            const FormPoint& reference, const FormPoint& focal,
                            const EquatedMatrix* term) {
    // cov(r, r), cov(e, e) and cov(r, e) before the maps; with A and K held
    // fixed the groups are independent.
    Matrix3 rr = reference_covariance, ee = focal_covariance, re{};
    if (term) {
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                // Rows and columns 0..2 of `term` belong to r, and 3..5 to e.
                rr[i][j] += (*term)[i][j];
                ee[i][j] += (*term)[3 + i][3 + j];
                re[i][j] = (*term)[i][3 + j];
            }
        }
    }
    const Matrix3 a = sandwich(reference.jacobian, rr, reference.jacobian);
    const Matrix3 b = sandwich(focal.jacobian, ee, focal.jacobian);
    // Subtracted below together with its transpose, which keeps the result symmetric; it is zero
    // without `term`.
    const Matrix3 c = sandwich(reference.jacobian, re, focal.jacobian);
    Matrix3 out{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i][j] = a[i][j] + b[i][j] - c[i][j] - c[j][i];
    return out;
}

}  // namespace torvex
