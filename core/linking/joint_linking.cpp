/*
 * Builds the joint covariance of several focal groups' constants in two stages. First
 * items_linking runs for each focal group against the shared reference covariance; then
 * constants_covariance copies each group's own error to the diagonal blocks and fills the blocks
 * between groups through cross. The second stage reads the item tables of both groups in a pair,
 * so every group's result must be there before it starts. The two joint_linking overloads differ
 * in their anchor layout but share that template.
 */
#include "linking/joint_linking.hpp"

#include "linking/error.hpp"
#include "parallel/pool.hpp"

namespace torvex::linking {
namespace {

// x_g' W_h: group g's reference derivatives, anchor by anchor, times the
// reference anchors' covariances with group h's (A, K) (W_h's rows there).
double cross(const FocalLinking& g, const ItemsLinking& h, int u, int v) {
    // u picks the constant of g and v that of h. When the reference covariance is held as item
    // blocks, h.reference is zero for items that are not anchors of h, so just the anchors common
    // to both groups contribute; a full matrix can also link different anchors.
    const std::size_t n = g.reference_anchors.size();
    double sum = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        const auto item = static_cast<std::size_t>(g.reference_anchors[k] - 1);
        for (int q = 0; q < 3; ++q) {
            const std::size_t e = parameter_index(n, Group::Reference, k, static_cast<Parameter>(q));
            const double derivative = u == 0 ? g.jacobian.dA[e] : g.jacobian.dK[e];
            sum += derivative * h.reference[item][static_cast<std::size_t>(q)]
                                           [static_cast<std::size_t>(v)];
        }
    }
    return sum;
}

// The same over a mixed layout: every entry of group g's reference anchors.
double cross(const MixedFocalLinking& g, const MixedItemsLinking& h, int u, int v) {
    double sum = 0.0;
    for (std::size_t k = 0; k < g.reference_items.size(); ++k) {
        const auto item = static_cast<std::size_t>(g.reference_items[k] - 1);
        // The number of entries varies by anchor, so the layout gives both the loop's bound and
        // the Jacobian's index; reference_items must follow the layout's order.
        for (int q = 0; q < g.layout.entries(k); ++q) {
            const std::size_t e = g.layout.index(Group::Reference, k, q);
            const double derivative = u == 0 ? g.jacobian.dA[e] : g.jacobian.dK[e];
            sum += derivative * h.reference[item][static_cast<std::size_t>(q)]
                                           [static_cast<std::size_t>(v)];
        }
    }
    return sum;
}

// The 2F x 2F covariance of the constants from each group's own error and
// the cross blocks x_g' W_h (their mean from either side keeps the matrix
// exactly symmetric).
template <typename Focal, typename Items, typename ErrorOf>
std::vector<double> constants_covariance(std::span<const Focal> focal,
                                         const std::vector<Items>& groups, ErrorOf error_of) {
    const std::size_t F = focal.size();
    const std::size_t n = 2 * F;
    std::vector<double> constants(n * n, 0.0);
    // Constant u of group g has row 2g + u, and constant v of group h has column 2h + v. With F =
    // 2, at(1, 0, 0, 1) is row 2, column 1 of a 4 x 4 matrix, element 2 * 4 + 1 = 9.
    const auto at = [&](std::size_t g, int u, std::size_t h, int v) -> double& {
        return constants[(2 * g + static_cast<std::size_t>(u)) * n + 2 * h +
                         static_cast<std::size_t>(v)];
    };
    for (std::size_t g = 0; g < F; ++g) {
        const LinkingError& e = error_of(groups[g]);
        at(g, 0, g, 0) = e.var_A;
        at(g, 1, g, 1) = e.var_K;
        at(g, 0, g, 1) = e.cov_AK;
        at(g, 1, g, 0) = e.cov_AK;
        // Each pair is visited once, with h above g, and the block below the diagonal is written
        // as the mirror of the one above.
        for (std::size_t h = g + 1; h < F; ++h) {
            for (int u = 0; u < 2; ++u) {
                for (int v = 0; v < 2; ++v) {
                    // The second call swaps u and v because x_h' W_g is the transpose of x_g' W_h.
                    // Should rounding give 0.0100 and 0.0102, both mirrored elements become
                    // 0.0101.
                    const double c = 0.5 * (cross(focal[g], groups[h], u, v) +
                                            cross(focal[h], groups[g], v, u));
                    at(g, u, h, v) = c;
                    at(h, v, g, u) = c;
                }
            }
        }
    }
    return constants;
}

}  // namespace

JointMixedLinking joint_linking(std::span<const MixedFocalLinking> focal,
                                const MixedGroupCovariance& reference) {
    const std::size_t F = focal.size();
    // Checked for all groups before the pool starts, since the tasks dereference the pointer.
    for (const MixedFocalLinking& f : focal)
        if (!f.covariance)
            throw Error(Fault::BadSetting, "a focal group's linking has no covariance");
    JointMixedLinking out;
    // Sized beforehand so that each task assigns to its own existing element and the vector never
    // reallocates while tasks run.
    out.groups.resize(F);
    parallel::for_each(F, 1, [&](std::size_t g) {
        const MixedFocalLinking& f = focal[g];
        out.groups[g] = items_linking(f.jacobian, f.layout, f.reference_items, f.focal_items,
                                      reference, *f.covariance);
    });
    out.constants = constants_covariance(focal, out.groups,
                                         [](const MixedItemsLinking& l) -> const LinkingError& {
                                             // The explicit return type makes the lambda hand back
                                             // a reference; a deduced one would copy the error
                                             // with its Jacobian.
                                             return l.error;
                                         });
    return out;
}

JointLinking joint_linking(std::span<const FocalLinking> focal, const GroupCovariance& reference) {
    const std::size_t F = focal.size();
    for (const FocalLinking& f : focal)
        if (!f.covariance)
            throw Error(Fault::BadSetting, "a focal group's linking has no covariance");
    JointLinking out;
    out.groups.resize(F);
    // Each pair's own error, as the two-group step computes it; the groups
    // apart on the pool (each writes its own entry).
    parallel::for_each(F, 1, [&](std::size_t g) {
        const FocalLinking& f = focal[g];
        out.groups[g] = items_linking(f.jacobian, f.reference_anchors, f.focal_anchors, reference,
                                      *f.covariance);
    });
    // This must follow the loop over the groups, because a block between g and h reads the
    // reference tables of both.
    out.constants = constants_covariance(focal, out.groups,
                                         [](const ItemsLinking& l) -> const LinkingError& {
                                             return l.error;
                                         });
    return out;
}

}  // namespace torvex::linking
