/*
 * Turns a finished fit into the reported result. The covariance matrix comes first, since the
 * standard errors of items and groups are read from its diagonal. The item loop then fills
 * model_items and notes boundary and unidentified items, the group loop copies those estimates
 * into each group's column order, and the flags, the convergence and the matrix together decide
 * the run's status.
 */
#include <cmath>
#include <limits>
#include <string>

#include "calibration/engine.hpp"

namespace torvex::calibration::detail {

namespace {

constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

}  // namespace

ConcurrentCalibration summarise(const Problem& p, const Fit& fit) {
    ConcurrentCalibration out;
    const CalibrationSettings& s = p.settings;
    const std::vector<double>& beta = fit.beta;
    const auto P = static_cast<std::size_t>(p.size());
    Covariance cov;
    const bool asked = s.covariance != CovarianceMethod::None;
    if (asked) cov = covariance(p, fit);
    out.parameters = p.parameters;
    out.covariance = cov.matrix;
    out.condition_number = asked ? cov.condition_number : not_a_number;
    // Standard error of the parameter at this index. A negative index marks a parameter that is
    // not estimated and gives 0, even when there is no matrix; an empty matrix gives NaN for the
    // others. The diagonal entry of index 2 with P = 5 is element 2 * 5 + 2 = 12.
    auto se = [&](std::int32_t index) {
        if (index < 0) return 0.0;
        if (cov.matrix.empty()) return not_a_number;
        return std::sqrt(cov.matrix[static_cast<std::size_t>(index) * P + static_cast<std::size_t>(index)]);
    };
    bool boundary = false, unidentified = false;
    for (std::int32_t k = 0; k < p.model_items; ++k) {
        ItemEstimate e;
        if (!p.identified[k]) {
            e.a = e.b = e.c = e.se_a = e.se_b = e.se_c = not_a_number;
            e.status = ItemStatus::NotIdentified;
            e.message = p.item_message[k];
            unidentified = true;
            out.messages.push_back("item " + std::to_string(k + 1) + ": " + e.message + "; it is not estimated");
        } else {
            e.a = p.a(k, beta);
            // The fit holds the intercept d = -a b, so b is -d / a: d = -0.75 with a = 1.5 gives b
            // = 0.5.
            e.b = -beta[p.intercept[k]] / e.a;
            e.c = p.c(k, beta);
            e.se_a = se(p.slope_index(k));
            e.se_b = se(p.intercept[k]);
            e.se_c = se(p.guessing[k]);
            std::string why;
            // Only the first bound that is passed gets reported. The tests on c need a guessing
            // index, so a c that is not estimated, such as a fixed c of 0, is not flagged.
            if (std::abs(e.a) > MAX_SLOPE) why = "|a| = " + std::to_string(std::abs(e.a)) + " beyond " + std::to_string(MAX_SLOPE);
            else if (std::abs(e.b) > MAX_DIFFICULTY) why = "|b| = " + std::to_string(std::abs(e.b)) + " beyond " + std::to_string(MAX_DIFFICULTY);
            else if (p.guessing[k] >= 0 && e.c < MIN_ASYMPTOTE) why = "c ran to 0";
            else if (p.guessing[k] >= 0 && e.c > MAX_ASYMPTOTE) why = "c = " + std::to_string(e.c) + " beyond " + std::to_string(MAX_ASYMPTOTE);
            if (!why.empty()) {
                e.status = ItemStatus::Boundary;
                e.message = "the estimate ran to a bound: " + why;
                boundary = true;
                out.messages.push_back("item " + std::to_string(k + 1) + ": " + e.message);
            }
        }
        // Unidentified items are pushed too, which keeps model_items[k] in step with item k for
        // the lookup by column_item below.
        out.model_items.push_back(e);
    }
    const auto G = p.groups.size();
    out.items.resize(G);
    for (std::size_t g = 0; g < G; ++g) {
        // The groups' own columns, not-identified ones too.
        for (std::int32_t j = 0; j < p.groups[g].columns; ++j) {
            // Columns of different groups that map to the same model item receive copies of one
            // estimate.
            out.items[g].push_back(out.model_items[static_cast<std::size_t>(p.column_item[g][j])]);
        }
        const auto gi = static_cast<std::int32_t>(g);
        out.mean.push_back(p.group_mean(gi, beta));
        out.sd.push_back(p.group_sd(gi, beta));
        out.se_mean.push_back(se(p.mean[g]));
        out.se_sd.push_back(se(p.log_sd[g]));
        out.persons += p.groups[g].persons;
        out.empty_rows += p.groups[g].empty_rows;
    }
    out.log_likelihood = fit.counts.log_likelihood;
    out.log_prior = fit.log_prior;
    // The prior's log density enters neither criterion. With a log-likelihood of -500, P = 10 and
    // 1000 persons, AIC is 1000 + 20 = 1020 and BIC about 1000 + 69.1 = 1069.1.
    out.aic = -2.0 * out.log_likelihood + 2.0 * static_cast<double>(P);
    out.bic = -2.0 * out.log_likelihood + std::log(out.persons) * static_cast<double>(P);
    out.cycles = fit.cycles;
    // The order sets the precedence: a run out of cycles hides the later conditions, and a failed
    // matrix hides a boundary item. positive_definite counts only when a covariance was asked for,
    // since cov is otherwise never filled.
    if (!fit.converged) {
        out.status = RunStatus::MaxCycles;
        out.messages.push_back("no convergence in " + std::to_string(s.max_cycles) + " cycles");
    } else if (asked && !cov.positive_definite) {
        out.status = RunStatus::NotPositiveDefinite;
    } else if (boundary) {
        out.status = RunStatus::Boundary;
    } else if (unidentified) {
        out.status = RunStatus::NotIdentified;
    }
    // Kept apart from the chain above so that a run whose status is MaxCycles still carries this
    // message.
    if (asked && !cov.positive_definite) {
        out.messages.push_back("the information matrix is singular or not positive definite (condition number " +
                               std::to_string(cov.condition_number) +
                               "): the data do not identify the model; no standard errors");
    }
    return out;
}

}  // namespace torvex::calibration::detail
