/*
 * Checks the linking settings against each other, the run's model and the presence of matrices,
 * and picks the statistic that purification flags items by. check_settings gathers the faults in a
 * list, starting with those of check_criterion, and calls chosen_statistic only when purification
 * is on and a linking method is set. purification_statistic runs the same check but throws on the
 * first fault, so the order in which faults are pushed decides which one its caller sees.
 */
#include "linking/check_settings.hpp"

#include "numeric/shortest.hpp"

#include <charconv>
#include <cmath>
#include <utility>

#include "linking/error.hpp"

namespace torvex::linking {
namespace {

// The sum of the criterion's weights before they are scaled to 1, as the
// quadrature takes them.
double weights_sum(const Criterion& criterion) {
    // The caller tests the number of points first, so this loop runs only over a count within the
    // allowed range.
    double sum = 0.0;
    for (int i = 0; i < criterion.points; ++i) sum += criterion_weight(criterion, i);
    return sum;
}

// These two are compared with purify.threshold and need no variances and covariances.
// ReplicationCua is not among them: it is a p-value, and chosen_statistic asks for matrices before
// accepting it.
bool is_area(FlagStatistic s) { return s == FlagStatistic::Cua || s == FlagStatistic::Eua; }

// Whether the model has the statistic at all: a free c leaves the exact
// areas and their tests infinite, and one discrimination for both groups
// leaves the one-parameter model without H.
bool model_has(FlagStatistic s, ModelKind model) {
    const bool free_c = model == ModelKind::ThreeParameterFreeC;
    // There is no default case, so a compiler that warns about unhandled enumerators will point
    // here when one is added. Until it is listed, a new statistic counts as one the model lacks.
    switch (s) {
        case FlagStatistic::LordChiSquare:
        case FlagStatistic::LordChiSquareLinked:
        case FlagStatistic::Cua:
        case FlagStatistic::ReplicationCsa:
        case FlagStatistic::ReplicationCua:
        case FlagStatistic::ReplicationNcdif: return true;
        case FlagStatistic::ZEsa:
        case FlagStatistic::ZEsaLinked:
        case FlagStatistic::Eua: return !free_c;
        case FlagStatistic::ZH:
        case FlagStatistic::ZHLinked: return !free_c && model != ModelKind::OneParameter;
    }
    return false;
}

// The statistic of an enabled purification, or a fault in `faults`.
std::optional<FlagStatistic> chosen_statistic(const Purification& purify, bool matrices,
                                              ModelKind model, std::vector<SettingFault>& faults) {
    // Lord's chi-square exists under every model, so the default skips the model_has test. Without
    // matrices there is no default, because an area statistic also needs a threshold that only the
    // user can give.
    if (!purify.statistic) {
        if (matrices) return FlagStatistic::LordChiSquare;
        faults.push_back({"linking.purify.enabled",
                          "without matrices purification needs linking.purify.statistic = "
                          "\"cua\" or \"eua\" and a threshold"});
        return std::nullopt;
    }
    const FlagStatistic s = *purify.statistic;
    const std::string by = std::string("purification by ") + statistic_name(s);
    // Each test returns at its first failure, so one call adds at most one fault. Z(H) under the
    // one-parameter model without matrices is reported for the matrices alone; the model fault
    // shows once they are present.
    if (!is_area(s) && !matrices) {
        faults.push_back({"linking.purify.statistic",
                          by + " needs the variances and covariances (model.matrices = true); "
                               "without them use \"cua\" or \"eua\" with a threshold"});
        return std::nullopt;
    }
    if (!model_has(s, model)) {
        faults.push_back({"linking.purify.statistic", by + ": the model has no such statistic"});
        return std::nullopt;
    }
    // The model was tested before this, so a user who names the exact area under a free c is not
    // asked for a threshold that could not help. The final true marks the key as missing rather
    // than wrong.
    if (is_area(s) && !purify.threshold) {
        faults.push_back({"linking.purify.threshold",
                          "the area above which an item is taken out of the anchor set", true});
        return std::nullopt;
    }
    return s;
}

}  // namespace

// The results are string literals, so the pointers stay valid for the whole run and callers must
// not free them.
const char* statistic_name(FlagStatistic s) {
    switch (s) {
        case FlagStatistic::LordChiSquare: return "Lord's chi-square";
        case FlagStatistic::ZEsa: return "Z(ESA)";
        case FlagStatistic::ZH: return "Z(H)";
        case FlagStatistic::Cua: return "CUA";
        case FlagStatistic::Eua: return "EUA";
        case FlagStatistic::LordChiSquareLinked: return "Lord's chi-square with the linking error";
        case FlagStatistic::ZEsaLinked: return "Z(ESA) with the linking error";
        case FlagStatistic::ZHLinked: return "Z(H) with the linking error";
        case FlagStatistic::ReplicationCsa: return "CSA's replication p-value";
        case FlagStatistic::ReplicationCua: return "CUA's replication p-value";
        case FlagStatistic::ReplicationNcdif: return "NCDIF's replication p-value";
    }
    return "?";
}

std::vector<SettingFault> check_criterion(const Criterion& criterion) {
    std::vector<SettingFault> faults;
    // No return follows, so a bad number of points and a bad range are reported together.
    if (criterion.points < 2 || criterion.points > MAX_CRITERION_POINTS) {
        faults.push_back({"linking.criterion.points",
                          "the criterion needs from 2 to " + std::to_string(MAX_CRITERION_POINTS) +
                              " ability points, not " + std::to_string(criterion.points)});
    }
    if (criterion.rule == Rule::GaussHermite) {
        // The rule fixes its own points and weights for a standard normal
        // ability: a range or weights other than the grid's defaults would
        // be silently ignored, so they are refused.
        const Criterion grid;
        // The comparison is with a default Criterion, so writing out the default range explicitly
        // is accepted; any other range is a fault.
        if (criterion.lo != grid.lo || criterion.hi != grid.hi) {
            faults.push_back({"linking.criterion.range",
                              "the Gauss-Hermite rule places its points for a standard normal "
                              "ability and takes no range; leave out linking.criterion.range or "
                              "set linking.criterion.quadrature = \"grid\""});
        }
        if (criterion.normal_weights != grid.normal_weights) {
            faults.push_back({"linking.criterion.weights",
                              "the Gauss-Hermite rule has its own weights; leave out "
                              "linking.criterion.weights or set linking.criterion.quadrature = "
                              "\"grid\""});
        }
        // The grid's checks below do not apply to this rule, and its range is already known to
        // equal the defaults.
        return faults;
    }
    // Writing the test as !(lo < hi) rejects equal ends too, as a range of no width would put all
    // points in one place.
    if (!std::isfinite(criterion.lo) || !std::isfinite(criterion.hi) ||
        !(criterion.lo < criterion.hi)) {
        faults.push_back({"linking.criterion.range",
                          "the criterion's range must be two finite numbers, the lower first, "
                          "not [" + shortest_text(criterion.lo) + ", " + shortest_text(criterion.hi) + "]"});
    } else if (criterion.normal_weights && criterion.points >= 2 &&
               criterion.points <= MAX_CRITERION_POINTS && !(weights_sum(criterion) > 0.0)) {
        // The normal density underflows far from 0: over [50, 60] its largest exponential is
        // exp(-1250), far below the smallest double, so all weights become 0. quadrature() divides
        // by this sum and would produce NaN weights.
        faults.push_back({"linking.criterion.weights",
                          "the normal weights of the ability points are all zero over [" +
                              shortest_text(criterion.lo) + ", " + shortest_text(criterion.hi) +
                              "]; give a range nearer 0 or equal weights"});
    }
    return faults;
}

SettingsCheck check_settings(const Settings& settings, ModelKind model, bool matrices) {
    SettingsCheck check;
    // Faults accumulate from here on, so the user sees those of the criterion, rounds, levels and
    // threshold in one pass. A threshold is tested even when purification is off.
    check.faults = check_criterion(settings.criterion);
    const Purification& purify = settings.purify;
    if (purify.max_rounds < 1 || purify.max_rounds > MAX_PURIFICATION_ROUNDS) {
        check.faults.push_back({"linking.purify.max_rounds",
                                "purification takes from 1 to " +
                                    std::to_string(MAX_PURIFICATION_ROUNDS) + " rounds, not " +
                                    std::to_string(purify.max_rounds)});
    }
    // The outputs' level sets their flags, so it is checked with linking
    // off too.
    for (const auto& [key, alpha] : {std::pair{"linking.alpha", settings.alpha},
                                     std::pair{"linking.purify.alpha", purify.alpha}}) {
        // The negated form also catches a NaN, which fails both comparisons. The ends 0 and 1 are
        // refused.
        if (!(alpha > 0.0 && alpha < 1.0)) {
            check.faults.push_back({key, "the level alpha must be a number between 0 and 1, not " +
                                             shortest_text(alpha)});
        }
    }
    if (purify.threshold && !(std::isfinite(*purify.threshold) && *purify.threshold > 0.0)) {
        check.faults.push_back({"linking.purify.threshold",
                                "the area threshold of purification must be a positive finite "
                                "number, not " + shortest_text(*purify.threshold)});
    }
    // With purification off, the statistic stays unset whether or not there are faults, so an
    // empty fault list alone does not mean that a statistic was chosen.
    if (!purify.enabled) return check;
    // Returning here leaves the choice of statistic unchecked; its own faults appear only after a
    // method is set.
    if (settings.method == Method::Given) {
        check.faults.push_back({"linking.purify.enabled",
                                "purification recomputes the equating constants, so it needs a "
                                "linking method; set linking.method"});
        return check;
    }
    check.statistic = chosen_statistic(purify, matrices, model, check.faults);
    // A fault from an earlier check, such as a bad alpha, also discards a statistic that was
    // itself acceptable. A set statistic therefore implies that purification is enabled and the
    // fault list is empty.
    if (!check.faults.empty()) check.statistic.reset();
    return check;
}

FlagStatistic purification_statistic(const Settings& settings, ModelKind model, bool matrices) {
    const SettingsCheck check = check_settings(settings, model, matrices);
    if (!check.faults.empty()) {
        const SettingFault& first = check.faults.front();
        // A missing setting's message says only what the key would hold, so the key goes in front:
        // "linking.purify.threshold is missing: the area above which ...". Other messages stand
        // alone.
        throw Error(Fault::BadSetting, first.missing ? first.key + " is missing: " + first.message
                                                     : first.message);
    }
    // Reached without faults only when purification is off, since an enabled one yields either a
    // statistic or a fault. The test keeps the dereference below from reading an empty optional.
    if (!check.statistic) throw Error(Fault::BadSetting, "purification is not enabled");
    return *check.statistic;
}

}  // namespace torvex::linking
