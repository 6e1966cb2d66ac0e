// A parameter recovery study: many data sets simulated from one set of
// true items, each calibrated, and the estimates set against the truth.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "calibration/settings.hpp"
#include "simulation/generate.hpp"

namespace torvex::simulation {

struct RecoveryDesign {
    std::uint64_t seed = 31415;
    // The calibration of every replication; its model and D are also the
    // model and D of the responses.  Without a covariance
    // (CovarianceMethod::None) no coverage is computed.
    calibration::CalibrationSettings settings;
    ItemDistributions items = usual_distributions(2);
    std::size_t item_count = 30;
    std::size_t persons = 1000;
    AbilityDistribution ability;
    std::uint32_t replications = 100;
    bool item_fit = true;  // S-X^2 of every calibration, and the share it rejects
    double level = 0.05;   // of the intervals (1 - level) and of S-X^2
};

// One parameter's recovery over the usable replications and all items:
// bias = mean(estimate - true), rmse = sqrt(mean((estimate - true)^2)),
// and the share of intervals estimate +- z SE that hold the true value
// (NaN without SEs).  count 0 for a parameter the model does not estimate.
struct ParameterRecovery {
    double bias = 0.0, rmse = 0.0, coverage = 0.0;
    double largest = 0.0;  // the largest |estimate - true|
    double count = 0.0;
    std::vector<double> item_coverage;  // per item, over the usable replications
};

struct RecoveryResult {
    TrueItems truth;  // drawn once, from (Items, 0, 0)
    // Replications whose run converged with every item estimated; the
    // others (a status, or a calibration that refused the data) are
    // counted by their run status and left out of the figures.
    std::uint32_t usable = 0;
    std::array<std::uint32_t, 5> statuses{};  // by calibration::RunStatus
    std::uint32_t refused = 0;
    std::string first_refusal;
    ParameterRecovery a, b, c;
    double fit_rejected = 0.0, fit_tested = 0.0;  // S-X^2 below `level`, over items and usable runs
};

// Replication r draws its abilities from (Abilities, 0, r) and its
// responses from (Responses, 0, r); replications run in parallel
// (core/parallel), each calibration on its thread alone, and the figures
// are summed in replication order, so they are the same on any number of
// threads.  Throws std::invalid_argument for a design the generators refuse.
RecoveryResult recovery_study(const RecoveryDesign& design);

}  // namespace torvex::simulation
