// Linking from mixed-format anchors: dichotomous items (1PL, 2PL, 3PL, as
// AnchorParameters holds them) beside graded response and generalized
// partial credit items (models/family.hpp), in any mixture.
//
// - mean-mean: A = sum(a_X) / sum(a_Y) over every anchor's slope (one per
//   item), K = mean(b_Y) - A*mean(b_X) over every anchor's b: a
//   dichotomous anchor's b and each threshold or step of a polytomous one
//   count as one b each; mean-sigma: A = sd(b_Y) / sd(b_X) over those b.
// - Haebara: a dichotomous anchor's term is its one squared curve
//   difference, as for dichotomous anchors alone; a polytomous anchor's is
//   half the sum over its categories 0..m of the squared differences of the
//   category probabilities.  A dichotomous item's two categories have equal
//   and opposite differences, so the half makes a two-category polytomous
//   anchor count exactly as the same item under the 2PL, and between item
//   types the weights are those of the criterion summed over every
//   category of every item (half of it, with the same minimum).
// - Stocking-Lord: the squared difference of the expected test scores, the
//   sum over the anchors of P (dichotomous) and of E = sum_k k P_k
//   (polytomous).
// - Symmetric or not, over the criterion's ability points, as for
//   dichotomous anchors (criterion.hpp).
//
// With no polytomous anchor every function here gives the bits the
// dichotomous functions give (it calls them).  The dichotomous anchors'
// terms are those functions' own code; the polytomous terms are added to
// them.
//
// The parameter vector of the linking error (linking_error.hpp): first the
// dichotomous anchors' 6 n entries exactly as parameter_index lays them
// out; then the reference group's polytomous anchors, each as its
// parameter vector (a, b_1..b_m), in the anchors' order; then the focal
// group's, likewise.  ParameterLayout gives the entries.
//
// A batch run with polytomous items links as follows: MixedAnchors from
// the anchors (anchor_parameters under the run's dichotomous model for the
// dichotomous ones, in ascending item order; a PolytomousAnchor for each
// polytomous one), link() for the constants, linking_jacobian() at them,
// then items_linking() with each group's MixedGroupCovariance over all the
// run's items for var(A), var(K), cov(A, K) and every item's covariances
// with A and K (dichotomous_item() gives a dichotomous item's as
// ItemsLinking::item does, polytomous_item() a polytomous item's for the
// kernels of polytomous/linking.hpp).  Errors are linking::Error as
// elsewhere; an Error's anchor() is the anchor's index in MixedAnchors'
// order.  Under the one-parameter model A is 1 for every anchor.  The
// polytomous terms run on every core (core/parallel), the same bits on
// any number of threads.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "common/model.hpp"
#include "indices/linking_term.hpp"
#include "polytomous/linking.hpp"
#include "linking/anchors.hpp"
#include "linking/criterion.hpp"
#include "linking/linking_error.hpp"
#include "linking/methods.hpp"
#include "linking/settings.hpp"
#include "models/family.hpp"
#include "models/item.hpp"

namespace torvex::linking {

// One polytomous anchor: its family and its parameters in both groups
// (the same number of categories; each group's on its own scale).
struct PolytomousAnchor {
    PolytomousFamily family = PolytomousFamily::Graded;
    PolytomousItem reference, focal;  // Y and X
};

struct MixedAnchors {
    AnchorParameters dichotomous;              // under the run's ModelKind
    std::vector<PolytomousAnchor> polytomous;  // after the dichotomous ones
    std::size_t size() const { return dichotomous.size() + polytomous.size(); }
};

// Every slope of a group's anchors, one per anchor (dichotomous first), and
// every b: a dichotomous anchor's b, then each polytomous anchor's
// b_1..b_m, in the anchors' order.
std::vector<double> all_a(const MixedAnchors& anchors, Group group);
std::vector<double> all_b(const MixedAnchors& anchors, Group group);

// Where each anchor's parameters lie in the vector of the linking error.
// Anchors are numbered 0..size()-1, the dichotomous ones first; an entry is
// 0 a, 1 b, 2 c for a dichotomous anchor and 0 a, k b_k for a polytomous
// one.
struct ParameterLayout {
    std::size_t dichotomous = 0;      // n_d
    std::vector<std::size_t> start;   // each polytomous anchor's first entry within its group's block
    std::vector<int> width;           // and its m + 1 entries
    std::size_t group_width = 0;      // the polytomous entries of one group

    std::size_t count() const { return 6 * dichotomous + 2 * group_width; }
    std::size_t anchors() const { return dichotomous + start.size(); }
    // The number of entries of anchor `anchor`: 3, or m + 1.
    int entries(std::size_t anchor) const;
    std::size_t index(Group group, std::size_t anchor, int entry) const;
};

ParameterLayout parameter_layout(const MixedAnchors& anchors);

// As check_anchors: too few anchors (TooFewAnchors: none, or for the
// methods that need two anchors fewer than two b's in all, so that one
// polytomous anchor of three or more categories is enough), or every b of
// a group equal (ZeroSpread, for those methods).  A
// polytomous anchor whose two groups' category counts differ, or whose
// parameters its family refuses (models/family.hpp check_pair), is an Error
// (BadSetting) that gives the anchor's index (from 0, dichotomous first).
void check_anchors(Method method, const MixedAnchors& anchors);

Constants mean_mean(ModelKind model, const MixedAnchors& anchors);
Constants mean_sigma(ModelKind model, const MixedAnchors& anchors);

// The criterion and its gradient at (A, K), A > 0.
CriterionValue criterion_value(CurveCriterion kind, bool symmetric, double D,
                               const MixedAnchors& anchors, const Quadrature& points, double A,
                               double K);

// As characteristic_curve and link for dichotomous anchors (the same
// optimiser, start and tolerance).  `model` is the dichotomous anchors'
// model; under the one-parameter model A is 1 for every anchor.
Constants characteristic_curve(Method method, ModelKind model, double D,
                               const MixedAnchors& anchors, const Criterion& criterion);
Constants link(Method method, ModelKind model, double D, const MixedAnchors& anchors,
               const Criterion& criterion);

// The derivatives of A and K in every entry of the layout's vector (the
// implicit-function derivatives of the criterion's minimum, or the moment
// methods' closed forms); errors as linking_jacobian for dichotomous
// anchors.  linking_error(jacobian, covariance) of linking_error.hpp then
// gives var(A), var(K), cov(A, K) for a covariance over that vector.
LinkingJacobian linking_jacobian(Method method, ModelKind model, double D,
                                 const MixedAnchors& anchors, double A, double K,
                                 const Quadrature& points, bool symmetric);

// The covariance when only each item's own matrix is known: the dichotomous
// anchors' 3 x 3 blocks (ItemCovariance), each polytomous anchor's
// (m + 1) x (m + 1) block by rows over (a, b_1..b_m); zero between items
// and between groups.  One entry per anchor of each kind, in the anchors'
// order.
ParameterCovariance own_blocks(const MixedAnchors& anchors,
                               std::span<const ItemCovariance> dichotomous_reference,
                               std::span<const ItemCovariance> dichotomous_focal,
                               std::span<const std::vector<double>> polytomous_reference,
                               std::span<const std::vector<double>> polytomous_focal);

// One group's sampling covariance over the run's items, dichotomous and
// polytomous: a full matrix, or each item's own block.  An item's
// parameter vector is (a, b, c) for a dichotomous item, (a, b_1..b_m) for
// a polytomous one.
struct MixedGroupCovariance {
    // The full matrix, `size` x `size` by rows (symmetric); empty without one.
    std::span<const double> full;
    std::size_t size = 0;
    // With `full`: each item's rows of its parameter vector's entries (none
    // for a parameter not estimated).
    std::vector<std::vector<std::optional<std::size_t>>> rows;
    // Without `full`: each item's own block over its parameter vector, by
    // rows (k x k for k entries).
    std::vector<std::vector<double>> blocks;
};

struct MixedItemsLinking {
    LinkingError error;  // the covariance of A and K, and its Jacobian
    // Each item's covariances of the entries of its parameter vector with A
    // (0) and K (1), per group: [item][entry][0 A, 1 K].
    std::vector<std::vector<std::array<double, 2>>> reference, focal;

    // A dichotomous item's part as the linking-aware tests of dichotomous
    // items take it (indices/linking_term.hpp); entries it lacks are 0.
    LinkingCovariance dichotomous_item(std::size_t i) const;
    // A polytomous item's, as the polytomous linking-aware tests take it
    // (polytomous/linking.hpp), with the constants A and K.
    PolytomousLinking polytomous_item(std::size_t i, double A, double K) const;
};

// As items_linking of item_linking.hpp: the linking error of `jacobian`
// (over `layout`'s vector) and every item's covariances with A and K.
// `reference_items` and `focal_items` give each anchor's item number (from
// 1) in that group's covariance, anchor by anchor in the layout's order
// (dichotomous first); an anchor's item there must have as many entries
// as the anchor (3, or m + 1), else an Error (BadSetting).
MixedItemsLinking items_linking(const LinkingJacobian& jacobian, const ParameterLayout& layout,
                                std::span<const int> reference_items,
                                std::span<const int> focal_items,
                                const MixedGroupCovariance& reference,
                                const MixedGroupCovariance& focal);

}  // namespace torvex::linking
