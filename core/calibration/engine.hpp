// The estimation behind calibrate, calibrate_concurrent and the
// likelihood-ratio test: one model of G groups (G = 1 for one group), its
// parameters laid out in one vector, Bock and Aitkin's EM with SQUAREM, and
// the observed information.
//
// The internal parameters (the vector `beta`) are the slope-intercept ones:
// per model item a (or one common slope), d = -a b, gamma = logit c (when
// estimated); per focal group its ability mean and the log of its SD.  The
// order is that of the reported parameters (RunSummary::parameters), one
// internal parameter for each reported one.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "calibration/calibrate.hpp"
#include "calibration/concurrent.hpp"
#include "calibration/em_cycles.hpp"

namespace torvex::calibration::detail {

// One group's rows that answer some identified item, with each column's
// model item (-1: not identified, treated as missing).
struct GroupData {
    std::int32_t columns = 0;
    std::vector<std::int32_t> model_item;
    std::vector<std::int8_t> cells;
    std::vector<double> weight;
    bool has_missing = false;
    double persons = 0.0;
    std::int64_t empty_rows = 0;
    std::size_t rows() const { return weight.size(); }
};

struct Problem {
    CalibrationSettings settings;
    std::int32_t points = 0;
    std::vector<double> node, log_weight;  // the N(0, 1) rule
    std::vector<GroupData> groups;
    std::vector<std::vector<std::int32_t>> column_item;  // the map's model item of each group's column
    std::int32_t model_items = 0;
    std::vector<char> identified;         // per model item
    std::vector<std::string> item_message;  // per model item, why not identified
    // Indices into beta, -1 where the model fixes the parameter.
    std::int32_t common_slope = -1;
    std::vector<std::int32_t> slope, intercept, guessing;  // per model item
    std::vector<std::int32_t> mean, log_sd;                // per group
    std::vector<ParameterRef> parameters;                  // per index of beta
    std::int32_t size() const { return static_cast<std::int32_t>(parameters.size()); }

    double a(std::int32_t k, const std::vector<double>& beta) const {
        if (common_slope >= 0) return beta[common_slope];
        return slope[k] >= 0 ? beta[slope[k]] : 1.0;
    }
    std::int32_t slope_index(std::int32_t k) const {
        return common_slope >= 0 ? common_slope : slope[k];
    }
    double c(std::int32_t k, const std::vector<double>& beta) const;
    double group_mean(std::int32_t g, const std::vector<double>& beta) const {
        return mean[g] >= 0 ? beta[mean[g]] : 0.0;
    }
    double group_sd(std::int32_t g, const std::vector<double>& beta) const;
};

// Checks everything and lays the model out; throws Error.
Problem make_problem(std::span<const Responses> groups, const ItemMap& map,
                     const CalibrationSettings& settings);

// The E-step's expected counts at one beta: per model item and group the
// expected right answers r and answers n at each node, the nodes, and each
// group's expected persons per node.
struct Counts {
    double log_likelihood = 0.0;
    std::vector<double> theta;     // groups * points
    std::vector<double> right, answered;  // model_items * groups * points
    std::vector<double> total;     // groups * points
};
Counts expected_counts(const Problem& problem, const std::vector<double>& beta);

// Where the EM cycles stopped (em_cycles.hpp).
using Fit = EmFit<Counts>;
// EM from the start values, or from `from` (a beta of this problem).
Fit estimate(const Problem& problem, const std::vector<double>* from = nullptr);

// The gradient of the objective (the marginal log-likelihood plus the log
// priors) at beta, from the expected counts at beta (Fisher's identity:
// the complete-data gradient averaged over the posteriors).
std::vector<double> objective_gradient(const Problem& problem, const Counts& counts,
                                       const std::vector<double>& beta);

// Newton's method on the objective from fit.beta, a start close to the
// maximum, given the information there (the negative Hessian, P x P by
// rows); the information is then updated from the gradients (BFGS).  Each
// iteration is one E-step.  Stops when the predicted rise of the objective
// (half the Newton decrement) is below 1e-7 (a far closer approach to the
// maximum than EM's tolerances give) and fills fit; returns false, fit
// untouched, when a step fails (the information not positive definite, no
// rise along the step, an estimate at a clamp) or 30 iterations do not
// reach it: the caller then falls back to EM.  counts_at_start: the
// E-step at fit.beta when the caller has it.
bool refine(const Problem& problem, const std::vector<double>& information, Fit& fit,
            const Counts* counts_at_start = nullptr);

// The covariance of the reported parameters (a, b, c, mean, SD), by rows,
// with the information's condition number; empty when it is not positive
// definite.
struct Covariance {
    std::vector<double> matrix;
    double condition_number = 0.0;
    bool positive_definite = false;
};
Covariance covariance(const Problem& problem, const Fit& fit);

// The observed information of group g's marginal log-likelihood alone at
// fit.beta (fit.counts at it), priors left out, and the priors' alone at
// beta, each P x P by rows in the internal coordinates; the model's
// information is the priors' plus every group's.
std::vector<double> group_information(const Problem& problem, const Fit& fit, std::size_t g);
std::vector<double> prior_information(const Problem& problem, const std::vector<double>& beta);

// Everything reported, from the fit (covariance when the settings ask).
ConcurrentCalibration summarise(const Problem& problem, const Fit& fit);

}  // namespace torvex::calibration::detail
