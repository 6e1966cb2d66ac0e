// The one check of the linking settings, which `check` and `run` share: the
// criterion's rule, points and range, and purification's method, rounds, level,
// threshold and statistic against the run's model and whether it has
// variance-covariance matrices.  The job reader calls it once the settings
// are read, so `check` refuses what the run could not do; the computing
// steps call it for the statistic purification uses.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/model.hpp"
#include "linking/settings.hpp"

namespace torvex::linking {

// A setting the run cannot use: the job key that holds it, and what is
// wrong.  `missing` says the key is needed and not given; the message then
// says what it would hold.
struct SettingFault {
    std::string key;
    std::string message;
    bool missing = false;
};

struct SettingsCheck {
    // The statistic that flags items in purification (the one named, or
    // Lord's chi-square by default with matrices); unset when purification
    // is off or cannot be done.
    std::optional<FlagStatistic> statistic;
    std::vector<SettingFault> faults;
};

// Every fault of the settings for a run of this model, with or without
// matrices.  A statistic the run cannot have is a p-value without matrices,
// Z(H) under the one-parameter model, or an exact area under a free c.
SettingsCheck check_settings(const Settings& settings, ModelKind model, bool matrices);

// The faults of the criterion alone, for the steps that compute it: 2 to
// MAX_CRITERION_POINTS points; for the grid a finite range with the lower
// end first and weights not all zero; for Gauss-Hermite no range and no
// weights other than the grid's defaults.
std::vector<SettingFault> check_criterion(const Criterion& criterion);

// The statistic purification uses; throws an Error (BadSetting) with the
// first fault when the settings cannot purify this run.
FlagStatistic purification_statistic(const Settings& settings, ModelKind model, bool matrices);

// How messages name a statistic: "Lord's chi-square", "Z(ESA)", ...
const char* statistic_name(FlagStatistic statistic);

}  // namespace torvex::linking
