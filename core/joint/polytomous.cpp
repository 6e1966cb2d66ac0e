/*
 * Tests one polytomous item across several focal groups at once, against a shared reference group.
 * One statistic uses the full parameter differences and the other the signed areas, along the same
 * path: usable screens the input, contrast prepares each group's pair, between gives the
 * covariance of two groups' differences, and the stacked system goes to quadratic_form and finish.
 * A null constants pointer treats the linking constants as fixed; otherwise their error enters the
 * focal matrices and the off-diagonal blocks. Screening must come first, because later steps index
 * the matrices by the item's size.
 */
#include "joint/polytomous.hpp"

#include <array>
#include <vector>

#include "joint/stacked.hpp"
#include "polytomous/areas.hpp"
#include "polytomous/lord.hpp"

namespace torvex {
namespace {

using joint_detail::finish;
using joint_detail::no_test;
using joint_detail::quadratic_form;
using joint_detail::Stacked;

using Rows = std::array<std::array<double, 2>, MAX_PARAMETERS>;

// Contrast g's pair as its two-group kernels take it: the focal matrix
// carried onto the reference scale, with the pair's linking term added for
// the linking-aware tests.
struct Contrast {
    // pair.focal_covariance views the `focal` vector below, so a Contrast has to be moved, not
    // copied: a move keeps the heap buffer, while a copy's span would still view the source's.
    // pair.reference_covariance views the caller's storage.
    PolytomousPair pair;
    std::vector<double> focal;  // J S_g J (+ the linking term)
    Rows rows{};                // L_g
};

Contrast contrast(const PolytomousJointReference& reference, const PolytomousJointGroup& group,
                  const ConstantsCovariance* constants) {
    Contrast c;
    const int n = reference.item.parameters();
    const auto size = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    c.focal.assign(group.covariance.begin(), group.covariance.end());
    // Rescaling comes before the linking term is added, so that the term is not itself rescaled by
    // A.
    equate_covariance(c.focal, n, group.A);
    if (constants) {
        std::vector<double> term(size);
        polytomous_linking_term(group.linking, group.equated, term);
        for (std::size_t i = 0; i < size; ++i) c.focal[i] += term[i];
        // The rows stay zero without constants, where between returns before reading them.
        c.rows = polytomous_linking_rows(group.A, group.K, group.equated);
    }
    c.pair.reference = reference.item;
    c.pair.focal = group.equated;
    c.pair.reference_covariance = reference.covariance;
    c.pair.focal_covariance = c.focal;
    return c;
}

// cov(d_g, d_h) for g != h, (m + 1)^2 by rows: the reference's matrix, and
// with the constants' error -X_h L_h' - L_g X_g' + L_g C_gh L_h'.
std::vector<double> between(const PolytomousJointReference& reference,
                            const PolytomousJointGroup& g, const Contrast& cg,
                            const PolytomousJointGroup& h, const Contrast& ch,
                            const ConstantsCovariance* constants) {
    const auto n = static_cast<std::size_t>(reference.item.parameters());
    // Both differences start from the same reference estimates, so they are correlated even with
    // fixed constants: cov(r - e_g, r - e_h) = cov(r, r) for independent groups.
    std::vector<double> block(reference.covariance.begin(), reference.covariance.end());
    if (!constants) return block;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            double v = 0.0;
            for (std::size_t u = 0; u < 2; ++u) {
                v -= h.linking.reference[i][u] * ch.rows[j][u];
                v -= cg.rows[i][u] * g.linking.reference[j][u];
                // The constants' covariance is looked up by the groups' own `group` numbers, not
                // by their positions in the span.
                for (std::size_t w = 0; w < 2; ++w)
                    v += cg.rows[i][u] * (*constants)(g.group, static_cast<int>(u), h.group,
                                                     static_cast<int>(w)) *
                         ch.rows[j][w];
            }
            block[i * n + j] += v;
        }
    return block;
}

// What every joint test of the item asks first: each pair its family
// accepts, and matrices of the item's size.
Status usable(const PolytomousSettings& settings, const PolytomousJointReference& reference,
              std::span<const PolytomousJointGroup> groups) {
    // The first problem found decides the status: a matrix of the wrong size, an empty one
    // included, gives NotForModel, and a refused pair gives NotANumber.
    const auto n = static_cast<std::size_t>(reference.item.parameters());
    if (reference.covariance.size() != n * n) return Status::NotForModel;
    for (const PolytomousJointGroup& g : groups) {
        if (g.covariance.size() != n * n) return Status::NotForModel;
        if (!check_pair(settings.info(), reference.item, g.equated).good()) return Status::NotANumber;
    }
    return Status::Computed;
}

JointTest wald(const PolytomousSettings& settings, const PolytomousJointReference& reference,
               std::span<const PolytomousJointGroup> groups, const ConstantsCovariance* constants) {
    const std::size_t G = groups.size();
    const int p = reference.item.parameters();
    // Three focal groups and an item with four parameters give 12.
    const int df = static_cast<int>(G) * p;
    if (G == 0) return no_test(Status::MissingInput, 0);
    if (const Status s = usable(settings, reference, groups); s != Status::Computed)
        return no_test(s, df);
    if (G == 1) {
        // One contrast: the pair's Lord's chi-square, by its kernel (which
        // adds the linking term itself).
        const Contrast plain = contrast(reference, groups[0], nullptr);
        // `plain` was built without constants, since passing them there as well would count the
        // linking term twice.
        const PolytomousChiSquare chi =
            constants ? polytomous_lord_chi_square(settings, plain.pair, groups[0].linking)
                      : polytomous_lord_chi_square(settings, plain.pair);
        JointTest out;
        out.statistic = to_single(chi.chi_square);
        out.p_value = chi.p;
        out.value = chi.chi_square;
        out.df = df;
        out.status = chi.status;
        return out;
    }

    // The contrasts are prepared before any stacking, because an off-diagonal block needs those of
    // both its groups.
    std::vector<Contrast> contrasts;
    for (const PolytomousJointGroup& g : groups) contrasts.push_back(contrast(reference, g, constants));
    const auto n = static_cast<std::size_t>(p);
    Stacked s(G * n);
    for (std::size_t g = 0; g < G; ++g) {
        const PolytomousPair& pg = contrasts[g].pair;
        for (std::size_t i = 0; i < n; ++i)
            s.contrasts[g * n + i] = pg.reference.parameter(static_cast<int>(i)) -
                                     pg.focal.parameter(static_cast<int>(i));
        for (std::size_t h = 0; h < G; ++h) {
            std::vector<double> block;
            if (g == h) {
                // The linking term, if there is one, is already in focal_covariance and must not
                // be added again here.
                block.resize(n * n);
                for (std::size_t e = 0; e < n * n; ++e)
                    block[e] = pg.reference_covariance[e] + pg.focal_covariance[e];
            } else {
                block = between(reference, groups[g], contrasts[g], groups[h], contrasts[h], constants);
            }
            // With n = 3, entry (2, 1) of the block for g = 1, h = 0 lands in row 5, column 1.
            for (std::size_t i = 0; i < n; ++i)
                for (std::size_t j = 0; j < n; ++j) s.at(g * n + i, h * n + j) = block[i * n + j];
        }
    }
    double value = 0.0;
    if (!quadratic_form(s, value)) return no_test(Status::BadDeterminant, df);
    return finish(value, df, false, nullptr);
}

JointTest signed_area(const PolytomousSettings& settings, const PolytomousJointReference& reference,
                      std::span<const PolytomousJointGroup> groups,
                      const ConstantsCovariance* constants) {
    const std::size_t G = groups.size();
    // One area per group, whatever the item's number of steps.
    const int df = static_cast<int>(G);
    if (G == 0) return no_test(Status::MissingInput, 0);
    if (const Status s = usable(settings, reference, groups); s != Status::Computed)
        return no_test(s, df);
    std::vector<Contrast> contrasts;
    Stacked s(G);
    for (std::size_t g = 0; g < G; ++g) {
        contrasts.push_back(contrast(reference, groups[g], constants));
        // The pair's area and its variance, by the two-group kernel (the
        // linking term is in the contrast's focal matrix already).
        const PolytomousSignedArea area = polytomous_signed_area(settings, contrasts[g].pair);
        // A pair without a computed area ends the joint test with that pair's status, and the
        // remaining groups are not examined.
        if (area.status != Status::Computed) return no_test(area.status, df);
        s.contrasts[g] = area.area;
        s.at(g, g) = area.variance;
    }
    const auto n = static_cast<std::size_t>(reference.item.parameters());
    // A separate loop, since between reads both groups' contrasts and the first loop has to finish
    // preparing them. The diagonal already holds the kernel's variances.
    for (std::size_t g = 0; g < G; ++g)
        for (std::size_t h = 0; h < G; ++h) {
            if (g == h) continue;
            const std::vector<double> block =
                between(reference, groups[g], contrasts[g], groups[h], contrasts[h], constants);
            // Summing the block from index 1 gives the covariance of the two groups' sums of b
            // differences; row and column 0, which belong to a, are left out. With n = 3 the
            // entries are (1,1), (1,2), (2,1) and (2,2).
            double v = 0.0;
            for (std::size_t i = 1; i < n; ++i)
                for (std::size_t j = 1; j < n; ++j) v += block[i * n + j];
            s.at(g, h) = v;
        }
    double value = 0.0;
    if (!quadratic_form(s, value)) return no_test(Status::BadDeterminant, df);
    return finish(value, df, true, nullptr);
}

}  // namespace

// Takes A and K as exact, so the groups' differences correlate through the reference matrix alone.
JointTest polytomous_joint_wald(const PolytomousSettings& settings,
                                const PolytomousJointReference& reference,
                                std::span<const PolytomousJointGroup> groups) {
    return wald(settings, reference, groups, nullptr);
}

// The constants' error reaches the variances through the focal matrices and the covariances
// through between; with a single group the two-group kernel adds it instead.
JointTest polytomous_joint_wald(const PolytomousSettings& settings,
                                const PolytomousJointReference& reference,
                                std::span<const PolytomousJointGroup> groups,
                                const ConstantsCovariance& constants) {
    return wald(settings, reference, groups, &constants);
}

JointTest polytomous_joint_signed_area(const PolytomousSettings& settings,
                                       const PolytomousJointReference& reference,
                                       std::span<const PolytomousJointGroup> groups) {
    return signed_area(settings, reference, groups, nullptr);
}

// Unlike the joint Wald test, a single group takes the same stacked route as several, with its
// linking term added by contrast.
JointTest polytomous_joint_signed_area(const PolytomousSettings& settings,
                                       const PolytomousJointReference& reference,
                                       std::span<const PolytomousJointGroup> groups,
                                       const ConstantsCovariance& constants) {
    return signed_area(settings, reference, groups, &constants);
}

}  // namespace torvex
