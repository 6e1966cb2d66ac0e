// What a calibration is asked to do: the model, the quadrature, when to
// stop, the priors and how the covariance matrix is obtained; and the
// statuses it reports.  docs/calibration.md explains each default.
#pragma once

#include <cstdint>
#include <functional>

#include "common/model.hpp"

namespace torvex::calibration {

// A normal prior (on log a, or on b): a penalty (x - mean)^2 / (2 sd^2)
// on the log-likelihood, which pulls the estimate toward `mean`.
struct NormalPrior {
    bool active = false;
    double mean = 0.0;
    double sd = 1.0;  // > 0
};

// A beta prior on the lower asymptote c: the log density
// (alpha - 1) log c + (beta - 1) log(1 - c) added to the log-likelihood.
// alpha, beta >= 1; its mode is (alpha - 1) / (alpha + beta - 2).
struct BetaPrior {
    bool active = false;
    double alpha = 5.0;
    double beta = 17.0;
};

struct Priors {
    // 3PL: on by default, Beta(5, 17), mode 0.2, the weight of 20 persons
    // guessing at 1 in 5: without it c of an easy item has almost no
    // information and runs to 0 or wanders.  Not used by the other models.
    BetaPrior c{true, 5.0, 17.0};
    // Off by default; a normal prior on log a (0, 0.5 is the usual choice)
    // keeps a weakly informative slope from running to 0 or to very large
    // values.
    NormalPrior log_a{false, 0.0, 0.5};
    // Off by default; a normal prior on b (0, 2) keeps the difficulty of an
    // item that almost everyone (or no one) answers right finite.
    NormalPrior b{false, 0.0, 2.0};
};

enum class CovarianceMethod {
    ObservedInformation,  // the exact second derivatives of the marginal log-likelihood (default)
    CrossProduct,         // the sum over persons of the outer products of their gradients
    None,                 // no covariance matrix, no standard errors
};

// The most quadrature points: each E-step visits every point for every
// person and item.
inline constexpr std::int32_t MAX_POINTS = 201;

// Bounds beyond which an estimate counts as run away (status Boundary):
// |a| or |b| above these, c below MIN_ASYMPTOTE (with no prior on c) or above
// MAX_ASYMPTOTE.
inline constexpr double MAX_SLOPE = 20.0;
inline constexpr double MAX_DIFFICULTY = 20.0;
inline constexpr double MIN_ASYMPTOTE = 1e-4;
inline constexpr double MAX_ASYMPTOTE = 0.95;

// An information matrix whose condition number exceeds this is taken as
// singular (status NotPositiveDefinite): the model is not identified by the
// data in some direction, and the SEs would have no digit to trust.
inline constexpr double MAX_CONDITION_NUMBER = 1e10;

// Where a fit stands after a cycle's E-step, for a caller's progress line.
struct Progress {
    std::int32_t cycle = 0;
    double log_likelihood = 0.0;  // plus the priors' log densities
    double largest_change = 0.0;  // of a reported parameter since the cycle before (0 at first)
};

struct CalibrationSettings {
    // OneParameter (a = 1, or one slope common to all items with
    // common_slope), TwoParameter, ThreeParameterFixedC (c = fixed_c for
    // every item, not estimated) or ThreeParameterFreeC (c estimated).
    ModelKind model = ModelKind::TwoParameter;
    bool common_slope = false;  // OneParameter only
    double fixed_c = 0.2;       // ThreeParameterFixedC only, in [0, 1)
    double D = 1.0;             // the curve is c + (1 - c) / (1 + exp(-D a (theta - b))); > 0
    // Gauss-Hermite points for the N(0, 1) ability, 2 to MAX_POINTS.  61
    // (R's mirt uses as many) leaves the estimates within a small part of an
    // SE of the finely integrated ones on tests of moderate length; long
    // tests of steep items need 101 or more (docs/calibration.md).
    std::int32_t points = 61;
    std::int32_t max_cycles = 500;  // accelerated EM cycles (each three E-steps)
    // Converged when in one cycle no a, b or c changes by more than
    // parameter_tolerance and the log-likelihood by no more than
    // loglik_tolerance.
    double parameter_tolerance = 1e-4;
    double loglik_tolerance = 1e-4;
    Priors priors;
    CovarianceMethod covariance = CovarianceMethod::ObservedInformation;
    // SQUAREM acceleration of the EM cycles (Varadhan & Roland 2008); off,
    // plain EM (much slower, the same estimates).
    bool accelerate = true;
    // Called, when set, after each cycle's E-step on the thread that runs
    // the fit (the calibration itself writes nothing).  likelihood_ratio_dif
    // does not call it: its fits run in parallel.
    std::function<void(const Progress&)> on_cycle;
};

// Throws Error (BadSetting) unless every setting is in its domain.
void check_settings(const CalibrationSettings& settings);

// An item's status.
enum class ItemStatus {
    Estimated,      // its parameters estimated
    NotIdentified,  // no information on it (everyone answered it right, or wrong, or no
                    // one answered it): left out of the model; its parameters are NaN
    Boundary,       // an estimate ran to a bound (MAX_SLOPE, MAX_DIFFICULTY, MIN_ASYMPTOTE,
                    // MAX_ASYMPTOTE): the value is reported but is not a usable estimate
};

// The run's status: the first that applies of MaxCycles,
// NotPositiveDefinite, Boundary, NotIdentified, else Converged.
enum class RunStatus {
    Converged,            // the tolerances were met, every item estimated
    MaxCycles,            // max_cycles ran out before the tolerances were met
    NotIdentified,        // converged, but some item (or the run) had no information
    Boundary,             // converged, but some item's estimate ran to a bound
    NotPositiveDefinite,  // the information matrix is singular (or its condition number
                          // exceeds MAX_CONDITION_NUMBER) or not positive definite: no
                          // covariance matrix, no standard errors
};

const char* status_name(ItemStatus status);  // "estimated", "not_identified", "boundary"
const char* status_name(RunStatus status);   // "converged", "max_cycles", "not_identified",
                                             // "boundary", "not_positive_definite"

// The number of item parameters the model estimates per item (1 for the 1PL,
// whose common slope, if any, counts once for the test): the LR test's df per
// focal group.
std::int32_t item_parameter_count(const CalibrationSettings& settings);

}  // namespace torvex::calibration
