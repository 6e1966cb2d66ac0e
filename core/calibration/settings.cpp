/*
 * Rejects calibration settings outside their domain, gives the statuses their words and looks up a
 * model's parameter count. The checks go through one helper that throws on the first failed
 * condition, so a call reports a single fault. The fixed c and the beta prior are tested only
 * under the model that uses them, and a prior that is switched off is not tested.
 */
#include "calibration/settings.hpp"

#include <cmath>
#include <string>

#include "calibration/error.hpp"

namespace torvex::calibration {

namespace {

void require(bool ok, const std::string& message) {
    if (!ok) throw Error(Fault::BadSetting, message);
}

void check_normal(const NormalPrior& prior, const char* name) {
    if (!prior.active) return;
    // The sd must be above 0 because the prior densities divide by sd * sd.
    require(std::isfinite(prior.mean) && std::isfinite(prior.sd) && prior.sd > 0.0,
            std::string("the prior on ") + name + " needs a finite mean and an sd > 0");
}

}  // namespace

void check_settings(const CalibrationSettings& s) {
    require(std::isfinite(s.D) && s.D > 0.0, "D must be a number > 0");
    require(s.points >= 2 && s.points <= MAX_POINTS,
            "points must be 2 to " + std::to_string(MAX_POINTS));
    require(s.max_cycles >= 1, "max_cycles must be at least 1");
    require(std::isfinite(s.parameter_tolerance) && s.parameter_tolerance > 0.0,
            "the parameter tolerance must be a number > 0");
    require(std::isfinite(s.loglik_tolerance) && s.loglik_tolerance > 0.0,
            "the log-likelihood tolerance must be a number > 0");
    // Reads as an implication: it fails only when common_slope is set and the model is not
    // OneParameter.
    require(!s.common_slope || s.model == ModelKind::OneParameter,
            "a common slope is a 1PL's: the other models estimate one slope per item");
    if (s.model == ModelKind::ThreeParameterFixedC) {
        // 1 is excluded because the curve c + (1 - c) / (1 + exp(...)) would then be 1 at every
        // ability.
        require(std::isfinite(s.fixed_c) && s.fixed_c >= 0.0 && s.fixed_c < 1.0,
                "the fixed c must be in [0, 1)");
    }
    if (s.model == ModelKind::ThreeParameterFreeC && s.priors.c.active) {
        // With both at least 1, the prior's second derivative in logit c, -(alpha + beta - 2) c (1
        // - c), is never positive; Beta(5, 17) at c = 0.2 gives -20 * 0.16 = -3.2.
        require(std::isfinite(s.priors.c.alpha) && std::isfinite(s.priors.c.beta) &&
                    s.priors.c.alpha >= 1.0 && s.priors.c.beta >= 1.0,
                "the beta prior on c needs alpha >= 1 and beta >= 1");
    }
    check_normal(s.priors.log_a, "log a");
    check_normal(s.priors.b, "b");
}

const char* status_name(ItemStatus status) {
    switch (status) {
        case ItemStatus::Estimated: return "estimated";
        case ItemStatus::NotIdentified: return "not_identified";
        case ItemStatus::Boundary: return "boundary";
    }
    // Reached only by a value that is none of the enumerators.
    return "unknown";
}

const char* status_name(RunStatus status) {
    switch (status) {
        case RunStatus::Converged: return "converged";
        case RunStatus::MaxCycles: return "max_cycles";
        case RunStatus::NotIdentified: return "not_identified";
        case RunStatus::Boundary: return "boundary";
        case RunStatus::NotPositiveDefinite: return "not_positive_definite";
    }
    return "unknown";
}

std::int32_t item_parameter_count(const CalibrationSettings& s) {
    return model_info(s.model).chi_df;
}

}  // namespace torvex::calibration
