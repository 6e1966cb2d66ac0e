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
    // Per group (0 the reference): the ability mean and SD on the
    // reference scale and their standard errors.
    std::vector<double> mean, sd, se_mean, se_sd;
};

// `labels` are the run's items in its order (the stand-ins' matching);
// `anchors` their numbers (from 1) constrained equal, all items when empty.
ConcurrentRun calibrate_concurrently(const job::Job& job, const std::vector<std::string>& labels,
                                     const std::vector<int>& anchors, Calibrations& calibrations,
                                     const CalibrationProgress& progress = {});

// The same over G groups in one model (`calibrated[0]` the reference, each
// with its response file's path in `paths`): every group's responses to
// `labels` (each group holds every one), the likelihood-ratio test of each
// item on (the item's parameters) x (G - 1) degrees of freedom, and each
// group's frame and covariance block from the final model.  The record's
// focal mean and SD are left to the caller (ConcurrentRun::mean, ...).
ConcurrentRun calibrate_groups_concurrently(const job::Job& job,
                                            const std::vector<std::string>& labels,
                                            const std::vector<int>& anchors,
                                            const std::vector<CalibratedGroup*>& calibrated,
                                            const std::vector<std::string>& paths,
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

// In the outcome of a concurrent run (its likelihood_ratio set), the
// statistics of each anchor of the final model that were computed get the
// status constrained_equal: the anchor's two groups' parameters are one
// estimate, so every comparison of them is 0 by construction and a test of
// it says nothing (Lord's chi-square 0, p 1).  The values stay, the
// p-values go, and the families are adjusted over the items tested.
void mark_constrained_anchors(outcome::Outcome& o);

// The job a concurrent run computes with: the DFIT indices' focal
// distribution, when the job does not give its mean or SD, the estimated
// focal mean and SD (the groups are on one scale, A = 1 and K = 0).
job::Job concurrent_job(const job::Job& job, const outcome::LikelihoodRatioRecord& record);

}  // namespace torvex::batch
