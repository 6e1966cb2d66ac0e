// The settings of a run, once: what every kernel needs to know besides the
// item's parameters.
#pragma once

#include "common/model.hpp"

namespace torvex {

// The constants that put the focal group (group 2) on the reference group's
// scale: a* = a/A, b* = A*b + K, c* = c.
struct Equating {
    float A = 1.0f;
    float K = 0.0f;

    bool operator==(const Equating&) const = default;
};

// The parameters the Wald tests (Lord's chi-square and the joint tests of
// several focal groups) compare.  The statistic depends on the choice: the
// same curves in another parameterisation give another quadratic form.
enum class Parameterisation {
    Difficulty,  // a, b and c as the groups' files give them (the default)
    Intercept,   // the slope-intercept form: slope a1 = D a, intercept
                 // d = -D a b, and the lower asymptote as logit(c) =
                 // log(c / (1 - c)); the covariance by the delta method
};

struct RunSettings {
    ModelKind model = ModelKind::TwoParameter;
    bool has_matrices = false;     // the groups' files carry variances and covariances
    float D = 1.0f;          // the metric's scaling constant
    Equating equating;
    float theta_low = -4.0f;    // the closed interval's ends, in the order given
    float theta_high = 4.0f;
    // Under the one-parameter model the closed-interval areas take group 2's
    // difficulty as A*b2 + K, as the exact areas do.  The dialogue keeps its
    // own figures, which take b2 + K there (false).
    bool slope_on_one_parameter = true;
    // What Lord's chi-square and the joint Wald tests compare.
    Parameterisation parameterisation = Parameterisation::Difficulty;

    bool operator==(const RunSettings&) const = default;

    const ModelInfo& info() const { return model_info(model); }
    bool has(Statistic s) const { return model_has(model, has_matrices, s); }
    bool has(Parameter p) const { return model_has(model, has_matrices, p); }
};

}  // namespace torvex
