// A job of several focal groups whose groups are given by responses: each
// pair job (the reference and one focal group) reads and checks its groups
// as a two-group job does, the reference is calibrated once and each focal
// group on its own, and each pair then reads its calibrated groups as
// tables, so that the run goes on exactly as from the tables the
// calibrations would write.
#pragma once

#include <vector>

#include "common/diagnostic.hpp"
#include "job/job.hpp"
#include "outcome/groups.hpp"
#include "run/calibrate_groups.hpp"

namespace torvex::batch {

// Per focal group k, the calibrations of pair_job(job, k): [reference,
// focal k].
struct PairCalibrations {
    std::vector<Calibrations> pairs;
};

// Whether any group of the job (of several focal groups) is given by
// responses.
bool any_calibrated(const job::Job& job);

// Reads every pair's response files (the reference's for each pair, its
// faults told once) and gives each group that passed its stand-in tables.
PairCalibrations read_pair_calibrations(const job::Job& job, std::vector<Diagnostic>& faults);

// Calibrates the reference once (in the first pair) and each focal group;
// the faults, each once.  `progress` as calibrate_groups tells it, a focal
// group named by its name.
std::vector<Diagnostic> calibrate_pairs(const job::Job& job, PairCalibrations& calibrations,
                                        const CalibrationProgress& progress = {});

// The reference against itself: both groups the reference's calibration
// (read_reference's groups).
Calibrations reference_calibrations(const PairCalibrations& calibrations);

// Each pair's calibration records in its outcome.
void record_pair_calibrations(const job::Job& job, const PairCalibrations& calibrations,
                              outcome::GroupsOutcome& g);

}  // namespace torvex::batch
