// Batch runs for a program that holds its data in memory (the R package):
// the groups' tables as frames and the job's settings as `--set` values, or
// a job file; computed as `torvex run` computes them, with nothing written
// to a file or the console.  The outcome, the faults that refused the run
// and the items' warnings come back to the caller.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/diagnostic.hpp"
#include "job/read_job.hpp"
#include "outcome/outcome.hpp"
#include "run/calibrate_groups.hpp"
#include "run/compute.hpp"
#include "run/report_writer.hpp"
#include "services/record_files.hpp"
#include "tables/covariance.hpp"
#include "tables/frame.hpp"

namespace torvex::batch {

struct Computed {
    std::optional<outcome::Outcome> outcome;  // none when the run was refused
    std::vector<Diagnostic> faults;           // why it was refused, every fault at once
    std::string warnings;                     // the lines `torvex run` writes on standard error
};

// The groups' covariance matrices held in memory, when given: each stands
// for the group's covariance file, read by the same names and checks.
struct FrameMatrices {
    const tables::CovarianceInput* reference = nullptr;
    const tables::CovarianceInput* focal = nullptr;
};

// A run of the job that `settings` describe ("model.parameters=2",
// "equating.a=1.1", any job key but the files and outputs; read and checked
// as --set values, so their faults are placed at "--set KEY=VALUE") over two
// frames (their names place their faults).  `link_only`: the linking rounds
// alone, no index computed with the final constants (a job that gives A and
// K then has an outcome without results).  `progress` is called on this
// thread between blocks of items; it may throw to end the run.  A key of
// the groups' files or of the outputs is refused.
Computed compute_frames(const std::vector<std::string>& settings, const tables::Frame& reference,
                        const tables::Frame& focal, bool link_only = false,
                        const ProgressCallback& progress = {}, const FrameMatrices& matrices = {});

// The settings of a job without files or outputs, from `settings` read as
// --set values over an empty document: the sections of the job reader
// that hold no file, and [groups] for a run of the named focal groups.
job::Reading read_settings(const std::vector<std::string>& settings,
                           const std::vector<std::string>& focal_names = {});

// The run of a job file with its overrides, as `torvex run` computes it; the
// job's outputs are checked as the command line checks them, and written
// as it writes them when `write` (the report's writer) is given: an output
// that cannot be written is then a fault, and no output is changed.
Computed compute_job(const std::string& path, const std::vector<std::string>& overrides,
                     const RecordFiles& records, const ProgressCallback& progress = {},
                     const ReportWriter* write = nullptr);

// One group's calibration from responses in memory (an R data frame of
// persons by items), under the job settings `settings` ("model.parameters=2",
// "calibration.points=21", read as --set values): the responses read as a
// response file's (the columns `weight` or `count` named when given),
// checked, then calibrated.  The group holds the estimates' frame and
// covariance matrix as a run reads them; faults instead when refused.
// `progress` is told the calibration's cycles, as calibrate_groups tells
// them (a caller stops the calibration by throwing from it).
struct CalibratedFrame {
    CalibratedGroup group;
    ModelKind model = ModelKind::TwoParameter;
    std::vector<Diagnostic> faults;
};
CalibratedFrame calibrate_frame(const std::vector<std::string>& settings,
                                const tables::Frame& responses, const std::string& weight,
                                const std::string& count,
                                const CalibrationProgress& progress = {});

}  // namespace torvex::batch
