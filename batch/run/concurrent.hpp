// linking.method = "concurrent": both groups, given by their responses,
// calibrated in one model (the reference group's ability N(0, 1), the focal
// group's mean and SD estimated) with the anchors' parameters shared and
// every other item's free in each group, so that both come out on one scale
// without linking; and the likelihood-ratio test of each item, each with
// the anchors less itself constrained, purified by its own flags when the
// job asks.  The groups' estimates and covariance blocks then fill the
// calibrations' frames and matrices, which the run reads as tables.
#pragma once

#include <optional>
#include <vector>

#include "common/diagnostic.hpp"
#include "job/job.hpp"
#include "outcome/outcome.hpp"
#include "run/calibrate_groups.hpp"
#include "run/read_groups.hpp"

namespace torvex::batch {

struct ConcurrentRun {
    outcome::LikelihoodRatioRecord record;
    std::vector<Diagnostic> faults;
};

// `labels` are the run's items in its order (the stand-ins' matching);
// `anchors` their numbers (from 1) constrained equal, all items when empty.
ConcurrentRun calibrate_concurrently(const job::Job& job, const std::vector<std::string>& labels,
                                     const std::vector<int>& anchors, Calibrations& calibrations,
                                     const CalibrationProgress& progress = {});

// Calibrates the job's groups given by responses once the job has passed
// every check on their stand-ins (`reading`): each group on its own, or
// both concurrently (the anchors named by the job); the faults, and the
// likelihood-ratio record of a concurrent run.
struct CalibratedRun {
    std::vector<Diagnostic> faults;
    std::optional<outcome::LikelihoodRatioRecord> likelihood_ratio;
};
CalibratedRun calibrate_run(const job::Job& job, const GroupsReading& reading,
                            Calibrations& calibrations, const CalibrationProgress& progress = {});

// The job a concurrent run computes with: the DFIT indices' focal
// distribution, when the job does not give its mean or SD, the estimated
// focal mean and SD (the groups are on one scale, A = 1 and K = 0).
job::Job concurrent_job(const job::Job& job, const outcome::LikelihoodRatioRecord& record);

}  // namespace torvex::batch
