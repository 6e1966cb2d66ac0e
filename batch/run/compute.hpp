// The computing part of a batch run: every index of every item by the
// core's kernels, on every core, and each statistic's status.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <ostream>
#include <string>
#include <vector>

#include "common/abilities.hpp"
#include "common/parameters.hpp"
#include "common/settings.hpp"
#include "models/item.hpp"
#include "polytomous/pair.hpp"
#include "outcome/outcome.hpp"
#include "tables/covariance.hpp"

namespace torvex::batch {

// Both groups' parameters with item I in entry I - 1 of all nine columns,
// the focal group's already in the reference group's item order, and the
// items' labels (empty strings when the files carry none).
struct Groups {
    GroupParameters reference, focal;
    std::vector<std::string> labels;
    // Per item, the parameters a table left missing ("NA", "." or an empty
    // cell): bit p for the reference group, bit 16 + p for the focal group.
    // Empty when no item misses any.
    std::vector<std::uint32_t> missing;
    // A group's full sampling covariance matrix over the analysed items, in
    // this item order (entry I - 1 of the matrix's items is item I), when
    // the job gives its covariance file ([reference] / [focal] covariance);
    // none otherwise.  Each item's own block is in the group's VA, VB, VC,
    // CAB, CAC, CBC columns as well; the cross-item covariances are here
    // only.  See tables/covariance.hpp for its rows and layout.
    std::optional<tables::CovarianceMatrix> reference_covariance, focal_covariance;
    // A test with polytomous items: per item its model (empty when every
    // item is the run's dichotomous model), and for a polytomous item each
    // group's (a, b_1..b_m) with its covariance matrix ((m + 1)^2 by rows,
    // empty without matrices).  A polytomous item's entries of the nine
    // columns hold a alone (b, c and the matrix's entries NaN), and the
    // dichotomous kernels never see it.
    std::vector<ItemModel> models;
    std::vector<PolytomousItem> reference_items, focal_items;
    std::vector<std::vector<double>> reference_blocks, focal_blocks;
    bool polytomous(std::size_t i) const { return !models.empty() && is_polytomous(models[i]); }
    std::size_t items() const { return reference.items(); }
};

// A polytomous focal item on the reference scale, a / A and A b_k + K,
// each rounded once as every stored parameter is (as the dichotomous
// kernels round a2 / A and A b2 + K).
PolytomousItem equated_polytomous(const PolytomousItem& focal, const Equating& equating);

// The settings of a polytomous item's kernels (its model's family) under the run.
PolytomousSettings polytomous_settings(const RunSettings& run, ItemModel model);

// Called after each block of items with the items done and the items in all.
using ProgressCallback = std::function<void(std::size_t done, std::size_t total)>;

// Fills the outcome's parameters, equated focal parameters, results,
// statuses and p-value families by the kernels over all items.  Items whose
// statistic has no p-value (the gamma function could not take it) or was not
// computed for a bad determinant get a warning line each on `warnings`, as
// does every fault of an elementary function an item met.  A statistic that
// needs a parameter an item misses gets the status missing_input (and the
// item a warning): a, b and c are needed by every statistic, variances and
// covariances by those with variances (all but the closed areas).
//
// The DFIT indices take their expectations over `abilities` (see
// compute_dfit.hpp), whose record the outcome keeps; without it, over the
// default N(0, 1) of the focal scale.
void compute(const RunSettings& run, const Groups& groups, outcome::Outcome& out,
             std::ostream& warnings, const ProgressCallback& progress = {});
void compute(const RunSettings& run, const Groups& groups, const AbilitySettings& abilities,
             std::span<const double> estimates, outcome::Outcome& out, std::ostream& warnings,
             const ProgressCallback& progress = {});

}  // namespace torvex::batch
