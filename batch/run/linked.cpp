/*
 * Carries the sampling error of the anchors' estimates into the linking constants A and K by the
 * delta method. linked_error is the entry: it takes one round's constants and kept anchors, builds
 * each group's covariance, gets the Jacobian of the constants and has items_linking combine them.
 * Anchors that all have a, b and c go the plain way; polytomous ones go through mixed_error, whose
 * blocks vary in size by item. Anchor numbers count from 1 while items are indexed from 0, hence
 * the subtractions of 1. A result without `error` means that the constants have no standard
 * errors.
 */
#include "run/linked.hpp"

#include <cmath>

#include "linking/anchors.hpp"
#include "linking/criterion.hpp"
#include "linking/error.hpp"

namespace torvex::batch {
namespace {

// Passes on the estimates only; their variances and covariances travel separately, through
// group_covariance or the mixed_ functions.
linking::GroupParameters parameters(const GroupParameters& g) {
    return {g[Parameter::A], g[Parameter::B], g[Parameter::C]};
}

}  // namespace

// `full` may be true only when `file` holds a matrix, which is dereferenced unchecked;
// linked_error ensures it by deriving `full` from both groups' files. One form is filled: the
// matrix with its rows, or the blocks.
linking::GroupCovariance group_covariance(const std::optional<tables::CovarianceMatrix>& file,
                                          const GroupParameters& group, bool full) {
    linking::GroupCovariance c;
    const std::size_t items = group.items();
    if (full) {
        c.full = file->values;
        c.size = file->size();
        c.rows.resize(items);
        // A polytomous item's rows (those of its b_1..b_m have a step, and
        // its a is beside them) are not a dichotomous item's a, b, c.
        std::vector<bool> polytomous(items, false);
        // This pass must finish before rows are assigned: a polytomous item's a has no step of its
        // own, so only its b rows tell it from a dichotomous item's a, and they may come later in
        // the file.
        for (const tables::CovarianceEntry& e : file->entries)
            if (e.step > 0 && e.item < items) polytomous[e.item] = true;
        // The position r in the entry list serves as the row and column in c.full, so the entries
        // must stay in the matrix's order.
        for (std::size_t r = 0; r < file->entries.size(); ++r) {
            const tables::CovarianceEntry& e = file->entries[r];
            if (e.item < items && !polytomous[e.item])
                c.rows[e.item][static_cast<std::size_t>(e.parameter)] = r;
        }
        return c;
    }
    using P = Parameter;
    // Six stored columns give nine cells: (0,2) and (2,0) both read CAC, so each block is
    // symmetric by construction.
    const P cells[3][3] = {{P::VA, P::CAB, P::CAC}, {P::CAB, P::VB, P::CBC}, {P::CAC, P::CBC, P::VC}};
    c.blocks.resize(items);
    for (std::size_t i = 0; i < items; ++i) {
        const ItemParameters item = group.item(i);
        for (std::size_t p = 0; p < 3; ++p)
            for (std::size_t q = 0; q < 3; ++q) c.blocks[i][p][q] = item[cells[p][q]];
    }
    return c;
}

// Needs `mixed` or `error` to be set, as both are dereferenced unchecked. Without `mixed`, only
// the constants' own variances and covariance are filled in.
PolytomousLinking LinkedError::polytomous_item(std::size_t i, const Equating& equating) const {
    const double A = static_cast<double>(equating.A), K = static_cast<double>(equating.K);
    if (mixed) return mixed->polytomous_item(i, A, K);
    PolytomousLinking linking;
    linking.A = A;
    linking.K = K;
    // Squaring undoes the root linked_error took: a standard error of 0.1 goes back to a variance
    // of 0.01.
    linking.var_A = error->se_A * error->se_A;
    linking.var_K = error->se_K * error->se_K;
    linking.cov_AK = error->cov_AK;
    return linking;
}

bool has_polytomous_anchor(const Groups& groups, std::span<const int> anchors) {
    for (int number : anchors)
        if (groups.polytomous(static_cast<std::size_t>(number - 1))) return true;
    return false;
}

// Two passes put the dichotomous anchors first: of anchors 2, 5 and 7 with 5 polytomous, `items`
// becomes 2, 7, 5. It must match the order of the parameters in `anchors`, since mixed_error uses
// it to tell whose parameters they are.
MixedAnchorItems mixed_anchors(const RunSettings& run, const Groups& groups,
                               std::span<const int> anchors) {
    MixedAnchorItems out;
    std::vector<int> dichotomous;
    for (int number : anchors)
        if (!groups.polytomous(static_cast<std::size_t>(number - 1))) dichotomous.push_back(number);
    out.anchors.dichotomous = linking::anchor_parameters(run.model, parameters(groups.reference),
                                                         parameters(groups.focal), dichotomous);
    out.items = dichotomous;
    for (int number : anchors) {
        const auto i = static_cast<std::size_t>(number - 1);
        if (!groups.polytomous(i)) continue;
        out.anchors.polytomous.push_back(
            {polytomous_family(item_model_info(groups.models[i]).family), groups.reference_items[i],
             groups.focal_items[i]});
        out.items.push_back(number);
    }
    return out;
}

// A group's own blocks over every item's parameter vector: (a, b, c) of a
// dichotomous item from its columns, (a, b_1..b_m) of a polytomous one.
linking::MixedGroupCovariance mixed_blocks(const GroupParameters& group,
                                           const std::vector<std::vector<double>>& polytomous,
                                           const Groups& groups) {
    using P = Parameter;
    // The same symmetric layout as in group_covariance, here flattened by rows: cell (1,2) goes to
    // 1*3 + 2 = 5 and holds CBC.
    const P cells[3][3] = {{P::VA, P::CAB, P::CAC}, {P::CAB, P::VB, P::CBC}, {P::CAC, P::CBC, P::VC}};
    linking::MixedGroupCovariance c;
    c.blocks.resize(group.items());
    for (std::size_t i = 0; i < group.items(); ++i) {
        if (groups.polytomous(i)) {
            // `polytomous` is indexed over all items, not over the polytomous ones alone, so it
            // must reach at least to the last polytomous item.
            c.blocks[i] = polytomous[i];
            continue;
        }
        const ItemParameters item = group.item(i);
        c.blocks[i].resize(9);
        for (std::size_t p = 0; p < 3; ++p)
            for (std::size_t q = 0; q < 3; ++q) c.blocks[i][p * 3 + q] = item[cells[p][q]];
    }
    return c;
}

linking::MixedGroupCovariance mixed_full(const tables::CovarianceMatrix& m, const Groups& groups) {
    linking::MixedGroupCovariance c;
    c.full = m.values;
    c.size = m.size();
    c.rows.resize(groups.items());
    // Each parameter starts without a row, and one the file does not list stays so. A polytomous
    // item's length is taken from the reference group's item, for the focal matrix too.
    for (std::size_t i = 0; i < groups.items(); ++i)
        c.rows[i].assign(groups.polytomous(i)
                             ? static_cast<std::size_t>(groups.reference_items[i].parameters())
                             : 3,
                         std::nullopt);
    for (std::size_t r = 0; r < m.entries.size(); ++r) {
        const tables::CovarianceEntry& e = m.entries[r];
        if (e.item >= groups.items()) continue;
        // A polytomous item's step is its index directly: 0 for a, k for b_k. A dichotomous item
        // uses the parameter's enum value, so A, B and C must keep the values 0, 1 and 2.
        const std::size_t entry = groups.polytomous(e.item)
                                      ? static_cast<std::size_t>(e.step)
                                      : static_cast<std::size_t>(e.parameter);
        // An entry beyond the item's parameter vector is dropped instead of being written past its
        // end.
        if (entry < c.rows[e.item].size()) c.rows[e.item][entry] = r;
    }
    return c;
}

namespace {

// The error of constants linked over mixed anchors (or over dichotomous
// anchors in a test with polytomous items and full matrices), from both
// groups' full matrices when both have one, else from each item's own
// block.
LinkedError mixed_error(const linking::Settings& settings, const RunSettings& run,
                        const Groups& groups, const linking::Round& round) {
    LinkedError out;
    const bool full = groups.reference_covariance && groups.focal_covariance;
    const MixedAnchorItems mixed = mixed_anchors(run, groups, round.anchors);
    // Only the two curve methods get quadrature points from the criterion; the others pass an
    // empty set.
    const bool curve = settings.method == linking::Method::Haebara ||
                       settings.method == linking::Method::StockingLord;
    try {
        const linking::LinkingJacobian jacobian = linking::linking_jacobian(
            settings.method, run.model, static_cast<double>(run.D), mixed.anchors, round.A, round.K,
            curve ? linking::quadrature(settings.criterion) : linking::Quadrature{},
            settings.criterion.symmetric);
        out.mixed = linking::items_linking(
            jacobian, linking::parameter_layout(mixed.anchors), mixed.items, mixed.items,
            full ? mixed_full(*groups.reference_covariance, groups)
                 : mixed_blocks(groups.reference, groups.reference_blocks, groups),
            full ? mixed_full(*groups.focal_covariance, groups)
                 : mixed_blocks(groups.focal, groups.focal_blocks, groups));
    } catch (const linking::Error&) {
        // The exception leaves before `mixed` is assigned, so the caller gets neither `mixed` nor
        // `error`.
        return out;
    }
    const linking::LinkingError& e = out.mixed->error;
    out.error = linking::ConstantsError{std::sqrt(e.var_A), std::sqrt(e.var_K), e.cov_AK, full};
    return out;
}

// Runs over `models`, so a test with an empty list counts as having no polytomous item.
bool any_polytomous(const Groups& groups) {
    for (std::size_t i = 0; i < groups.models.size(); ++i)
        if (groups.polytomous(i)) return true;
    return false;
}

}  // namespace

// Uses the anchors the round kept, not the job's whole list, so each purification round has its
// own error. A polytomous item that is no anchor takes the mixed way with full matrices, and the
// plain way with own blocks.
LinkedError linked_error(const linking::Settings& settings, const RunSettings& run,
                         const Groups& groups, const linking::Round& round) {
    LinkedError out;
    if (!run.has_matrices) return out;
    // One group's file alone is not enough: both groups then use their items' own blocks.
    const bool full = groups.reference_covariance && groups.focal_covariance;
    // With full matrices a polytomous item that is no anchor still covaries
    // with A and K through its cross-item covariances.
    if (has_polytomous_anchor(groups, round.anchors) || (full && any_polytomous(groups)))
        return mixed_error(settings, run, groups, round);
    const linking::AnchorParameters anchors = linking::anchor_parameters(
        run.model, parameters(groups.reference), parameters(groups.focal), round.anchors);
    const bool curve = settings.method == linking::Method::Haebara ||
                       settings.method == linking::Method::StockingLord;
    linking::LinkingJacobian jacobian;
    try {
        jacobian = linking::linking_jacobian(
            settings.method, run.model, static_cast<double>(run.D), anchors, round.A, round.K,
            curve ? linking::quadrature(settings.criterion) : linking::Quadrature{},
            settings.criterion.symmetric);
    } catch (const linking::Error&) {
        return out;
    }
    out.items = linking::items_linking(
        jacobian, round.anchors,
        group_covariance(groups.reference_covariance, groups.reference, full),
        group_covariance(groups.focal_covariance, groups.focal, full));
    const linking::LinkingError& e = out.items.error;
    // `full` is stored beside the standard errors, so the record tells which kind of covariance
    // they came from.
    out.error = linking::ConstantsError{std::sqrt(e.var_A), std::sqrt(e.var_K), e.cov_AK, full};
    return out;
}

}  // namespace torvex::batch
