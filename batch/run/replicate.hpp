// Item parameter replication in a batch run: every item's p-values and
// cutoffs by the core's replication, and their p-value families.
#pragma once

#include <ostream>
#include <span>

#include "common/abilities.hpp"
#include "common/settings.hpp"
#include "outcome/outcome.hpp"
#include "replication/settings.hpp"
#include "run/compute.hpp"

namespace torvex::batch {

// Fills out.replication for the run's final A and K (alpha: the outputs'
// level out.alpha); an item with a missing input gets missing_input.  The
// DFIT indices take the job's ability distribution (`abilities`, with the
// estimates of a file), carried by the run's A and K, or by each draw's
// when the draws link again.  `with_dtf` also replicates the test's DTF
// (out.replication->dtf; a purification round, which reads the items alone,
// leaves it out: status not_for_model).
void compute_replication(const RunSettings& run, const Groups& groups,
                         replication::Settings settings, const AbilitySettings& abilities,
                         std::span<const double> estimates, outcome::Outcome& out,
                         bool with_dtf = true);

// One warning line per item of out.replication with an index that had too
// few usable draws (too_few_draws): the indices, and the usable draws of
// the item's draws with the share needed.
void replication_warnings(const outcome::Outcome& out, std::ostream& warnings);

}  // namespace torvex::batch
