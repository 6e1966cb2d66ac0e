// The EM cycles of a marginal maximum likelihood calibration, accelerated
// by SQUAREM, over any model's E-step and M-step: the dichotomous engine
// (one or several groups) and the mixed-format one (items scored 0..m) run
// the same cycles, the same convergence rule and the same extrapolation.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "calibration/settings.hpp"

namespace torvex::calibration::detail {

// Where the cycles stopped: the internal parameters, the E-step's
// expected counts at them (their log-likelihood inside), the log prior at
// them, the cycles run and whether the convergence rule held.
template <class Counts>
struct EmFit {
    std::vector<double> beta;
    Counts counts;  // at beta
    double log_prior = 0.0;
    std::int32_t cycles = 0;
    bool converged = false;
};

// The largest absolute difference between two vectors of one length.
inline double largest_change(const std::vector<double>& x, const std::vector<double>& y) {
    double most = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) most = std::max(most, std::abs(x[i] - y[i]));
    return most;
}

// Runs the cycles from fit.beta. `Model` gives, at internal parameters
// beta: counts(beta), the E-step (a Counts with its log_likelihood);
// log_prior(beta); reported(beta), the parameters the convergence rule
// watches; maximise(counts, beta), the M-step from beta; clamp(beta), the
// parameters' bounds. A cycle converges when no reported parameter moved
// more than settings.parameter_tolerance and the objective (log-likelihood
// plus log prior) not more than settings.loglik_tolerance since the cycle
// before; settings.max_cycles bounds the cycles, settings.on_cycle hears
// each one.
//
// SQUAREM (Varadhan & Roland 2008, scheme S3): two EM steps give r and v;
// the step length alpha = -|r| / |v| (at most -1), and one more EM step
// from the extrapolated point keeps it stable; back to the second EM step
// when the objective would fall.
template <class Counts, class Model>
void run_em_cycles(EmFit<Counts>& fit, const CalibrationSettings& s, const Model& model) {
    std::vector<double> before;
    double before_objective = 0.0;
    for (fit.cycles = 0;; ++fit.cycles) {
        fit.counts = model.counts(fit.beta);
        fit.log_prior = model.log_prior(fit.beta);
        const double objective = fit.counts.log_likelihood + fit.log_prior;
        std::vector<double> now = model.reported(fit.beta);
        const double change = fit.cycles > 0 ? largest_change(now, before) : 0.0;
        if (s.on_cycle) s.on_cycle(Progress{fit.cycles, objective, change});
        if (fit.cycles > 0 && change <= s.parameter_tolerance &&
            std::abs(objective - before_objective) <= s.loglik_tolerance) {
            fit.converged = true;
            return;
        }
        if (fit.cycles == s.max_cycles) return;
        before = std::move(now);
        before_objective = objective;
        std::vector<double> x1 = model.maximise(fit.counts, fit.beta);
        if (!s.accelerate) {
            fit.beta = std::move(x1);
            continue;
        }
        const Counts counts1 = model.counts(x1);
        std::vector<double> x2 = model.maximise(counts1, x1);
        double rr = 0.0, vv = 0.0;
        std::vector<double> r(x1.size()), v(x1.size());
        for (std::size_t i = 0; i < x1.size(); ++i) {
            r[i] = x1[i] - fit.beta[i];
            v[i] = x2[i] - 2.0 * x1[i] + fit.beta[i];
            rr += r[i] * r[i];
            vv += v[i] * v[i];
        }
        if (vv == 0.0 || !std::isfinite(vv)) {
            fit.beta = std::move(x2);
            continue;
        }
        const double alpha = std::min(-1.0, -std::sqrt(rr / vv));
        std::vector<double> jump(x1.size());
        for (std::size_t i = 0; i < x1.size(); ++i) jump[i] = fit.beta[i] - 2.0 * alpha * r[i] + alpha * alpha * v[i];
        model.clamp(jump);
        const Counts counts_jump = model.counts(jump);
        const double jump_objective = counts_jump.log_likelihood + model.log_prior(jump);
        if (std::isfinite(jump_objective) && jump_objective >= objective) {
            fit.beta = model.maximise(counts_jump, jump);
        } else {
            fit.beta = std::move(x2);
        }
    }
}

}  // namespace torvex::calibration::detail
