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
#include "run/read_groups.hpp"

namespace torvex::batch {

// Per focal group k, the calibrations of pair_job(job, k): [reference,
// focal k].
struct PairCalibrations {
    std::vector<Calibrations> pairs;
    // linking.method = "concurrent": per pair, the likelihood-ratio test
    // over every group (the same in each) with the pair's focal mean and SD.
    std::vector<outcome::LikelihoodRatioRecord> likelihood_ratio;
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

// linking.method = "concurrent": every group in one model (the reference
// N(0, 1), each focal group's mean and SD free, the anchors shared by all),
// each item's likelihood-ratio test over all groups, purified as in a
// two-group run; `first` the first pair's reading (its labels the items,
// every group holding each), `anchors` the named ones (item numbers, all
// when empty).  Each pair's groups then hold their estimates and
// covariance blocks of the one model.
std::vector<Diagnostic> calibrate_pairs_concurrently(const job::Job& job,
                                                     PairCalibrations& calibrations,
                                                     const GroupsReading& first,
                                                     const std::vector<int>& anchors,
                                                     const CalibrationProgress& progress = {});

// The reference against itself: both groups the reference's calibration
// (read_reference's groups).
Calibrations reference_calibrations(const PairCalibrations& calibrations);

// Each pair's calibration records in its outcome.
void record_pair_calibrations(const job::Job& job, const PairCalibrations& calibrations,
                              outcome::GroupsOutcome& g);

}  // namespace torvex::batch
