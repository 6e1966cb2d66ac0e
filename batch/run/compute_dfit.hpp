// The DFIT part of a batch run's computing: the focal group's ability
// distribution as the job sets it, and over it every item's NCDIF, CDIF
// and expected differences, the test's DTF, and the ETS delta classes.
#pragma once

#include <span>

#include "common/abilities.hpp"
#include "common/settings.hpp"
#include "indices/dfit.hpp"
#include "outcome/outcome.hpp"
#include "run/compute.hpp"

namespace torvex::batch {

// The distribution's points on the reference scale, under the run's final
// A and K: the normal distribution of the settings, or the estimates (read
// from the settings' file) equally weighted.  Fills the record's settings,
// reference-scale mean and deviation and number of points.
AbilityPoints ability_points(const AbilitySettings& settings, const Equating& equating,
                             std::span<const double> estimates, outcome::DfitRecord& record);

// Fills the DFIT columns and statuses of the outcome, and its DTF, for the
// items whose statuses compute set (an item with a missing a, b or c has
// missing_input and is left out of CDIF and DTF).  Bit-identical for any
// number of threads: the sum of the items' differences is taken point by
// point in item order.
void compute_dfit(const RunSettings& run, const Groups& groups, const AbilityPoints& points,
                  outcome::Outcome& out);

}  // namespace torvex::batch
