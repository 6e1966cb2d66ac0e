// Marginal maximum likelihood calibration of one group (ability N(0, 1))
// whose items are scored 0..m: graded response (GRM), generalized partial
// credit (GPCM) and partial credit (PCM, a = 1) items, beside dichotomous
// 1PL, 2PL and 3PL ones in a mixed-format test.  Bock and Aitkin's EM over
// Gauss-Hermite quadrature as calibrate() runs it (SQUAREM-accelerated,
// damped Newton M-steps per item on the analytic gradient and Hessian of
// the expected complete-data log-likelihood, the same priors), and the
// covariance matrix of every reported parameter from the observed
// information by Louis' formula (or its cross-product form).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "calibration/calibrate.hpp"
#include "calibration/responses.hpp"
#include "calibration/settings.hpp"
#include "common/model.hpp"

namespace torvex::calibration {

// What an item is: its model and its number of categories m + 1 (2 for a
// dichotomous item; 2 to 20 for a polytomous one).  A 3PL item's c is
// estimated unless settings.model is ThreeParameterFixedC, when it is
// settings.fixed_c.
struct ItemSpec {
    ItemModel model = ItemModel::TwoPL;
    std::int32_t categories = 2;
};

// One item's estimates in the parameter vector the parameter tables read:
// (a, b_1..b_m) for a polytomous item, (a, b) and c for a dichotomous one
// (b holds its one b).  A parameter the model fixes has an SE of 0 (its
// covariance row and column 0); SEs are NaN with no covariance matrix.
struct MixedItemEstimate {
    ItemModel model = ItemModel::TwoPL;
    std::int32_t steps = 1;  // m
    double a = 1.0, c = 0.0;
    std::vector<double> b;   // b_1..b_m
    double se_a = 0.0, se_c = 0.0;
    std::vector<double> se_b;
    // (m + 1)^2 by rows over (a, b_1..b_m); empty with no covariance matrix.
    std::vector<double> covariance;
    // A 3PL item with c estimated: c's variance and its covariances with a
    // and b (0 otherwise, NaN with no covariance matrix).
    double var_c = 0.0, cov_ac = 0.0, cov_bc = 0.0;
    ItemStatus status = ItemStatus::Estimated;
    std::string message;
};

struct MixedCalibration : RunSummary {
    std::vector<MixedItemEstimate> items;  // one per item column
};

// Throws Error unless each item's spec is in its domain (BadCategories: a
// dichotomous model with other than 2 categories, a polytomous one outside
// 2..20) and the responses fit it: every cell is 0..m of its item or
// MISSING_RESPONSE (BadCell, with the row and item), and every category of
// every item is given by some person of weight above 0 (BadCategories,
// with the item): a category no one used has no finite threshold, and
// merging it into a neighbour would change the item's model, so it is
// refused rather than collapsed.
void check_mixed(const Responses& responses, std::span<const ItemSpec> items);

// The calibration (check_mixed first; TooFewPersons as calibrate()).  The
// reported parameters (RunSummary::parameters) are per item a (where
// estimated), b (step 0, dichotomous) or b_1..b_m (steps 1..m), c (where
// estimated).  The E-step and the information run on parallel::threads()
// threads with the same result on any number.
MixedCalibration calibrate_mixed(const Responses& responses, std::span<const ItemSpec> items,
                                 const CalibrationSettings& settings);

// The marginal log-likelihood of the responses at the given estimates (the
// items' a, b and c as calibrate_mixed reports them), over the settings'
// quadrature: what calibrate_mixed maximises, less the priors.
double mixed_log_likelihood(const Responses& responses, std::span<const ItemSpec> items,
                            std::span<const MixedItemEstimate> estimates,
                            const CalibrationSettings& settings);

}  // namespace torvex::calibration
