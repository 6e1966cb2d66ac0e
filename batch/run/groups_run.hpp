// A batch run of one reference and several focal groups ([[focal]]
// tables): each focal group run against the reference exactly as that
// pair's two-group job would run (its pair job), and the joint tests of
// every item over all the groups that hold it.
#pragma once

#include <ostream>
#include <vector>

#include "common/diagnostic.hpp"
#include "job/job.hpp"
#include "outcome/groups.hpp"
#include "run/calibrate_pairs.hpp"
#include "run/facilities.hpp"
#include "run/read_groups.hpp"
#include "run/run.hpp"
#include "tables/abilities.hpp"
#include "tables/frame.hpp"

namespace torvex::batch {

// The two-group job of focal group `group` (from 0): the job with that
// group as its one [focal] table, no outputs, and the places of the
// group's keys as those of [focal].
job::Job pair_job(const job::Job& job, std::size_t group);

// A job of one long table (groups.column): the job with the reference's
// rows as [reference] and a [[focal]] group of each other value of the
// column, in the order of their first rows, each reading its rows of the
// same file (or of `frame`, a long table in memory, when given).  The job
// itself when it has no groups.column; a fault of the table or the groups
// goes to `faults`.
job::Job long_table_job(const job::Job& job, std::vector<Diagnostic>& faults,
                        const tables::Frame* frame = nullptr);

// One focal group against the reference, as read.
struct PairReading {
    job::Job job;            // the pair job
    GroupsReading reading;
    std::vector<int> anchors;  // as job_anchors gives them for the pair job
};

// The reference against itself: every reference item in its order, and
// the reference's covariance over them, which the joint tests and the
// joint linking error index by.
struct ReferenceReading {
    GroupsReading reading;
};

// Reads every focal group's pair (and the reference against itself); the
// faults of all, each once, go to `faults`.  A covariance file read for the
// same items is taken from `reuse` (the reference's, read once).  Groups
// given by responses are read from `calibrations` (their stand-ins before
// the calibration, their estimates after it).
std::vector<PairReading> read_pairs(const job::Job& job, const RecordFiles& records,
                                    std::vector<Diagnostic>& faults, CovarianceReadings& reuse,
                                    const PairCalibrations* calibrations = nullptr);
ReferenceReading read_reference(const job::Job& job, const RecordFiles& records,
                                CovarianceReadings& reuse,
                                const PairCalibrations* calibrations = nullptr);

// The run's outcome: each pair by outcome_of (with joint purification,
// rounds of every group linked on the anchors the joint tests left), then
// the joint tests.  Throws linking::Error as outcome_of does.
outcome::GroupsOutcome groups_outcome_of(const job::Job& job, const std::vector<PairReading>& pairs,
                                         const ReferenceReading& reference,
                                         const tables::AbilitiesReading& estimates,
                                         std::ostream& warnings);

// execute() for a job with [[focal]] tables.
int execute_groups(const job::Job& job, const std::vector<Diagnostic>& faults, Mode mode,
                   const Facilities& facilities, std::ostream& out, std::ostream& err, bool quiet);

}  // namespace torvex::batch
