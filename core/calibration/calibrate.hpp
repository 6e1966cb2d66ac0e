// Marginal maximum likelihood calibration of one group (ability N(0, 1)):
// Bock and Aitkin's EM over Gauss-Hermite quadrature, with the covariance
// matrix of every estimated parameter from the observed information.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "calibration/responses.hpp"
#include "calibration/settings.hpp"

namespace torvex::calibration {

// One item's estimates.  A parameter the model fixes (a = 1 in the 1PL,
// c = 0 in the 1PL and 2PL, c = fixed_c) has its value and an SE of 0; an
// item that is not identified has NaN throughout; SEs are NaN when the run
// computed no covariance (CovarianceMethod::None, NotPositiveDefinite).
struct ItemEstimate {
    double a = 1.0, b = 0.0, c = 0.0;
    double se_a = 0.0, se_b = 0.0, se_c = 0.0;
    ItemStatus status = ItemStatus::Estimated;
    std::string message;  // why, for a status other than Estimated
};

// What an estimated parameter is: an item's a, b or c (index: the item;
// the 1PL's common slope has index -1), or a group's ability mean or SD
// (index: the group; concurrent calibration).
enum class Quantity { A, B, C, Mean, SD };
struct ParameterRef {
    Quantity quantity = Quantity::B;
    std::int32_t index = 0;
    // A polytomous item's b_k (calibrate_mixed): k, from 1; 0 for every other.
    std::int32_t step = 0;
    bool operator==(const ParameterRef&) const = default;
};

// What every calibration reports on its run.
struct RunSummary {
    // The estimated parameters in the order of the covariance matrix: the
    // common slope first (1PL with common_slope), then per item a, b, c as
    // the model estimates them (items not identified left out), then, in a
    // concurrent calibration, each focal group's mean and SD.
    std::vector<ParameterRef> parameters;
    // parameters.size() squared, by rows; empty when none was computed.
    std::vector<double> covariance;
    double log_likelihood = 0.0;  // the marginal log-likelihood at the estimates, weights counted
    double log_prior = 0.0;       // the priors' log densities without their constants (0 with none): the EM maximises the sum
    double aic = 0.0;             // -2 log L + 2 k, k = parameters.size()
    double bic = 0.0;             // -2 log L + k log(persons)
    double persons = 0.0;         // the weights of the rows with at least one response
    std::int64_t empty_rows = 0;  // rows with no response at all: left out
    std::int32_t cycles = 0;      // EM cycles (each accelerated cycle counts once)
    // The ratio of the information matrix's largest eigenvalue to its
    // smallest (infinite when that is <= 0); NaN with no covariance asked.
    double condition_number = 0.0;
    RunStatus status = RunStatus::Converged;
    std::vector<std::string> messages;  // one per fact behind a status, in words
};

struct Calibration : RunSummary {
    std::vector<ItemEstimate> items;  // one per item column
};

// The covariance of item j's (a, b, c) out of the full matrix, by rows, 0
// where a parameter is fixed (the common slope's row where it is shared);
// NaN when there is no matrix or the item is not identified.
std::array<double, 9> item_covariance(const RunSummary& run, std::int32_t item);

// Throws Error on malformed responses or settings, or TooFewPersons; every
// other trouble (an item with no information, a run to a bound, no
// convergence, a singular information matrix) is a status with a message.
// The E-step runs on parallel::threads() threads with the same result on any
// number.
Calibration calibrate(const Responses& responses, const CalibrationSettings& settings);

}  // namespace torvex::calibration
