// The computing part of a batch run once both groups are read: the anchors
// checked, the constants linked when the job asks, and every index computed
// into the outcome the writers read.  `torvex run` and the programs that
// hold their groups in memory share it.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "common/diagnostic.hpp"
#include "job/job.hpp"
#include "outcome/outcome.hpp"
#include "run/compute.hpp"
#include "run/read_groups.hpp"
#include "tables/abilities.hpp"

namespace torvex::batch {

// match = "common": the items of one table only, which the run leaves out
// ("left out (match = \"common\"): reference only: ...; focal only: ...").
std::string left_out_line(const GroupsReading& reading);

// The anchor items of a linked job whose groups were read in full; a fault
// of the anchors goes to `faults`.  Empty for a job that gives A and K.
std::vector<int> job_anchors(const job::Job& job, const GroupsReading& reading,
                             std::vector<Diagnostic>& faults);

// The constants' rule, for check and run alike: the quantities a run forms
// from the given A and K and the DFIT distribution must stay within single
// precision (about 3.4e38), so 1/A, every item's a2/A and A*b2 + K, and
// the ability points mean + sd*z on both scales; a value that leaves it is
// a fault at its key (equating.a, equating.k, dfit.mean or dfit.sd).
void constant_faults(const job::Job& job, const GroupsReading& reading,
                     std::vector<Diagnostic>& faults);

// The focal examinees' ability estimates of the DFIT indices, read when
// the job takes them from a file (else none); their faults go to `faults`.
tables::AbilitiesReading job_abilities(const job::Job& job, std::vector<Diagnostic>& faults);

// The outcome of the job: its echo, the linking record when it links (A and
// K of its last round used), then every index by compute(), whose item
// warnings go to `warnings`.  Throws linking::Error when linking fails.
outcome::Outcome outcome_of(const job::Job& job, const GroupsReading& reading,
                            const tables::AbilitiesReading& estimates,
                            const std::vector<int>& anchors, std::ostream& warnings,
                            const ProgressCallback& progress = {});

// The linking of outcome_of: the run's settings with the constants of the
// linking's last round, and its record (none when A and K are given).
// Throws linking::Error when linking fails.
struct PairLinking {
    RunSettings run;
    std::optional<outcome::LinkingRecord> record;
};
PairLinking link_pair(const job::Job& job, const GroupsReading& reading,
                      const tables::AbilitiesReading& estimates, const std::vector<int>& anchors);

// outcome_of after its linking (link_pair's), the same outcome: a run of
// several focal groups links every group first, the groups side by side.
outcome::Outcome outcome_of(const job::Job& job, const GroupsReading& reading,
                            const tables::AbilitiesReading& estimates, PairLinking linked,
                            std::ostream& warnings, const ProgressCallback& progress = {});

}  // namespace torvex::batch
