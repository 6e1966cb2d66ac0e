/*
 * Computes one chi-square test per item by stacking a contrast for each focal group, filling their
 * covariance block by block and reducing both to a single quadratic form. The parameter test and
 * the area test each have one internal function behind two public overloads. That function takes
 * the constants' covariance as a pointer: null gives the plain test, and non-null adds the linking
 * terms to every block. Diagonal blocks come from the two-group routines and off-diagonal ones are
 * built here. Cases that cannot be tested return early with a status, and the quadratic form comes
 * last because it overwrites the stacked data.
 */
#include "joint/wald.hpp"

#include <cmath>
#include <vector>

#include "indices/exact_areas.hpp"
#include "indices/lord.hpp"
#include "indices/wald_form.hpp"
#include "joint/stacked.hpp"

namespace torvex {
namespace {

using joint_detail::finish;
using joint_detail::no_test;
using joint_detail::quadratic_form;
using joint_detail::Stacked;

// Contrast g's pieces: its map into the run's parameterisation and, for the
// linking-aware test, L_g and the pair's linking term.
struct Contrast {
    FormPoint equated;
    Matrix3 covariance;  // cov(e_g) with A_g and K_g fixed
    // This and the term below are filled only when the constants' covariance is given, and are
    // read only then.
    LinkingRows rows;
    EquatedMatrix term;
};

// The off-diagonal block's linking part before the maps, in three pieces
// carried by different Jacobians: cov(r, L_h delta_h) = X_h L_h' (reference
// by focal h), cov(L_g delta_g, r) = L_g X_g' (focal g by reference) and
// L_g C_gh L_h' (focal g by focal h).
Matrix3 reference_with_constants(const LinkingCovariance& linking, const LinkingRows& L) {
    // Starts at zero because the loops accumulate. Entry (i, j) sums over the two constants, u = 0
    // for A and u = 1 for K, so rows belong to the reference and columns to the focal group.
    Matrix3 out{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int u = 0; u < 2; ++u) out[i][j] += linking.reference[i][u] * L[j][u];
    return out;
}

// Here g and h are the groups' indexes among the run's focal groups, which address the constants'
// covariance. They are not positions in the span of groups being tested, which can differ when
// some group lacks the item.
Matrix3 constants_between(const LinkingRows& Lg, const LinkingRows& Lh, std::size_t g,
                          std::size_t h, const ConstantsCovariance& constants) {
    Matrix3 out{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int u = 0; u < 2; ++u)
                for (int v = 0; v < 2; ++v)
                    out[i][j] += Lg[i][u] * constants(g, u, h, v) * Lh[j][v];
    return out;
}

Matrix3 transposed(const Matrix3& m) {
    Matrix3 t{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t[i][j] = m[j][i];
    return t;
}

JointTest wald(const RunSettings& run, const ItemParameters& reference,
               std::span<const JointGroup> groups, const ConstantsCovariance* constants,
               Trace* trace) {
    const TestedParameters tested = tested_parameters(run.model);
    const std::size_t m = groups.size();
    // Worked out before any refusal so that an untested item still reports its df: three groups
    // and two compared parameters give 6.
    const int df = static_cast<int>(m) * tested.count;
    if (!run.has(Statistic::CHI)) return no_test(Status::NotForModel, df);
    if (m == 0) return no_test(Status::MissingInput, 0);

    if (m == 1) {
        // One contrast: Lord's chi-square of the pair, by its kernel.
        RunSettings pair = run;
        // The caller's run.equating is not used, so the pair's copy must receive this group's own
        // constants before the kernel sees it.
        pair.equating = groups[0].equating;
        const LordChiSquare chi =
            constants ? lord_chi_square(pair, reference, groups[0].focal, groups[0].linking, trace)
                      : lord_chi_square(pair, reference, groups[0].focal, trace);
        JointTest out;
        out.statistic = chi.chi_square;
        out.p_value = chi.chi_square_p;
        out.value = chi.chi_square;
        out.df = df;
        out.status = chi.status;
        return out;
    }

    const bool c_compared = run.info().free_c;
    const double D = run.D;
    const Matrix3 reference_covariance = own_covariance(reference);
    const FormPoint r =
        form_point(run.parameterisation, D, curve_parameters(run.model, reference), c_compared);
    // J_r S_r J_r', computed once because every off-diagonal block starts from it.
    const Matrix3 shared = sandwich(r.jacobian, reference_covariance, r.jacobian);

    std::vector<Contrast> contrasts(m);
    for (std::size_t g = 0; g < m; ++g) {
        const JointGroup& group = groups[g];
        Contrast& c = contrasts[g];
        const double A = group.equating.A;
        c.equated = form_point(run.parameterisation, D,
                               equated_parameters(run.model, group.focal, group.equating),
                               c_compared);
        // Only A is needed: K shifts the difficulties by a constant, which leaves their variances
        // and covariances unchanged.
        c.covariance = equated_covariance(group.focal, A);
        if (constants) {
            // The derivatives by A and K are taken at the focal estimates on their own scale, not
            // at the equated values used above.
            const double a2 = group.focal[Parameter::A], b2 = group.focal[Parameter::B];
            c.rows = linking_rows(A, a2, b2);
            c.term = linking_term(group.linking, group.equating.A, a2, b2);
        }
    }

    const auto p = static_cast<std::size_t>(tested.count);
    // Group g's parameter i sits at g * p + i. With three groups and two parameters the matrix is
    // 6 x 6, and the second parameter of the second group is row 1 * 2 + 1 = 3.
    Stacked s(m * p);
    for (std::size_t g = 0; g < m; ++g) {
        const Contrast& cg = contrasts[g];
        for (std::size_t i = 0; i < p; ++i) {
            // Maps the compact position among the compared parameters to its place in the
            // three-parameter form. The blocks below are picked through the same index, so
            // contrasts and covariance stay aligned.
            const int k = tested.index[i];
            s.contrasts[g * p + i] = r.value[k] - cg.equated.value[k];
        }
        for (std::size_t h = 0; h < m; ++h) {
            const Contrast& ch = contrasts[h];
            Matrix3 block;
            if (g == h) {
                block = contrast_covariance(reference_covariance, cg.covariance, r, cg.equated,
                                            constants ? &cg.term : nullptr);
            } else {
                block = shared;
                if (constants) {
                    const Matrix3 rh = sandwich(
                        r.jacobian, reference_with_constants(groups[h].linking, ch.rows),
                        ch.equated.jacobian);
                    // The helper gives reference by focal g, while this block needs g's parameters
                    // in its rows. Transposing J_r X_g L_g' J_g' yields J_g L_g X_g' J_r'.
                    const Matrix3 gr = transposed(sandwich(
                        r.jacobian, reference_with_constants(groups[g].linking, cg.rows),
                        cg.equated.jacobian));
                    const Matrix3 gh = sandwich(
                        cg.equated.jacobian,
                        constants_between(cg.rows, ch.rows, groups[g].group, groups[h].group,
                                          *constants),
                        ch.equated.jacobian);
                    // Each contrast is reference minus focal, so a reference term against a
                    // constants term enters with a minus, and constants against constants with a
                    // plus.
                    for (int i = 0; i < 3; ++i)
                        for (int j = 0; j < 3; ++j)
                            block[i][j] += -rh[i][j] - gr[i][j] + gh[i][j];
                }
            }
            for (std::size_t i = 0; i < p; ++i)
                for (std::size_t j = 0; j < p; ++j)
                    s.at(g * p + i, h * p + j) = block[tested.index[i]][tested.index[j]];
        }
    }
    double value = 0.0;
    // Factorises the matrix and solves for the contrasts in place, so neither holds its original
    // content afterwards. A pivot that is zero, negative or not a number ends the test here.
    if (!quadratic_form(s, value)) return no_test(Status::BadDeterminant, df);
    // The false makes the p-value routine compare the unrounded statistic; the area test below
    // passes true and uses the stored single-precision one.
    return finish(value, df, false, trace);
}

JointTest signed_area(const RunSettings& run, const ItemParameters& reference,
                      std::span<const JointGroup> groups, const ConstantsCovariance* constants,
                      Trace* trace) {
    const std::size_t m = groups.size();
    const int df = static_cast<int>(m);
    if (!run.has(Statistic::ESA) || !run.has_matrices) return no_test(Status::NotForModel, df);
    if (m == 0) return no_test(Status::MissingInput, 0);

    // The pairs' areas and variances, by the two-group kernel.
    Stacked s(m);
    std::vector<LinkingRows> rows(m);
    for (std::size_t g = 0; g < m; ++g) {
        RunSettings pair = run;
        pair.equating = groups[g].equating;
        const ExactAreas areas =
            constants ? exact_areas(pair, reference, groups[g].focal, groups[g].linking, trace)
                      : exact_areas(pair, reference, groups[g].focal, trace);
        // One pair without a computed area ends the whole joint test with that pair's status; the
        // group is not dropped and df is not reduced.
        if (areas.esa != Status::Computed) return no_test(areas.esa, df);
        s.contrasts[g] = areas.signed_area;
        s.at(g, g) = areas.signed_area_variance;
        rows[g] = linking_rows(groups[g].equating.A, groups[g].focal[Parameter::A],
                               groups[g].focal[Parameter::B]);
    }
    // Off the diagonal: the b entries of the contrasts' covariance (the
    // reference's difficulty, shared, and with linking the constants' terms),
    // times (1 - c)^2 as the areas are (1 - c) times the shifts.
    const double one_minus_c = run.info().has_c ? 1.0 - reference[Parameter::C] : 1.0;
    // With c = 0.2 and a reference difficulty variance of 0.05, the plain off-diagonal entry is
    // 0.8 * 0.8 * 0.05 = 0.032.
    const double scale = one_minus_c * one_minus_c;
    const double vb = reference[Parameter::VB];
    for (std::size_t g = 0; g < m; ++g) {
        for (std::size_t h = 0; h < m; ++h) {
            if (g == h) continue;
            double v = vb;
            if (constants) {
                const LinkingRows& Lg = rows[g];
                const LinkingRows& Lh = rows[h];
                // Row 1 is the difficulty row. These are the (b, b) entries of the three linking
                // pieces used in the parameter test, with the same signs, but without Jacobians
                // because the areas follow the difficulties directly.
                for (int u = 0; u < 2; ++u) {
                    v -= groups[h].linking.reference[1][u] * Lh[1][u];
                    v -= Lg[1][u] * groups[g].linking.reference[1][u];
                    for (int w = 0; w < 2; ++w)
                        v += Lg[1][u] * (*constants)(groups[g].group, u, groups[h].group, w) *
                             Lh[1][w];
                }
            }
            s.at(g, h) = scale * v;
        }
    }
    double value = 0.0;
    if (!quadratic_form(s, value)) return no_test(Status::BadDeterminant, df);
    return finish(value, df, true, trace);
}

}  // namespace

JointTest joint_wald(const RunSettings& run, const ItemParameters& reference,
                     std::span<const JointGroup> groups, Trace* trace) {
    return wald(run, reference, groups, nullptr, trace);
}

// Each group's linking must be filled in for this overload. With a single group the constants'
// values are not read, since no off-diagonal block exists; with more, each group's index must lie
// within them.
JointTest joint_wald(const RunSettings& run, const ItemParameters& reference,
                     std::span<const JointGroup> groups, const ConstantsCovariance& constants,
                     Trace* trace) {
    return wald(run, reference, groups, &constants, trace);
}

JointTest joint_signed_area(const RunSettings& run, const ItemParameters& reference,
                            std::span<const JointGroup> groups, Trace* trace) {
    return signed_area(run, reference, groups, nullptr, trace);
}

JointTest joint_signed_area(const RunSettings& run, const ItemParameters& reference,
                            std::span<const JointGroup> groups,
                            const ConstantsCovariance& constants, Trace* trace) {
    return signed_area(run, reference, groups, &constants, trace);
}

}  // namespace torvex
