// A batch run from a job as read: check it and both parameter files, say
// what the run would do, or compute every index and write the outputs.
#pragma once

#include <ostream>
#include <vector>

#include "common/diagnostic.hpp"
#include "job/job.hpp"
#include "outcome/outcome.hpp"
#include "run/calibrate_groups.hpp"
#include "run/facilities.hpp"
#include "run/report_writer.hpp"

namespace torvex::batch {

// Exit statuses of batch runs (the dialogue's are in recio/runtime.hpp).
inline constexpr int EXIT_DONE = 0;
inline constexpr int EXIT_JOB_REFUSED = 2;      // a fault of the job or its files; nothing written
inline constexpr int EXIT_OUTPUT_FAILED = 3;    // an output could not be written; nothing written
inline constexpr int EXIT_RESOURCES = 4;        // memory ran out (an input could not be held); nothing written
inline constexpr int EXIT_INTERRUPTED = 130;    // SIGINT: the temporary files removed
inline constexpr int EXIT_TERMINATED = 143;     // SIGTERM: the temporary files removed

enum class Mode {
    Check,  // read and check everything, say what the run would do, compute nothing
    Run,    // compute and write the outputs
};

// Runs or checks a job.  `faults` are those found while reading the job
// file; with any, or with any found in the parameter files or the outputs,
// every fault is listed on `err` ("place: message", one a line)
// and nothing is written.  `out` gets what `check` says; `err` also gets
// warnings and the progress line.  Record-format files are read and the
// fixed-width report written by the facilities the caller hands in.  A run
// whose outputs were written says what it did on `out` (on `err` when an
// output is standard output), unless `quiet`.
int execute(const job::Job& job, const std::vector<Diagnostic>& faults, Mode mode,
            const Facilities& facilities, std::ostream& out, std::ostream& err,
            bool quiet = false);

// Writes the job's outputs of a computed outcome as a run writes them
// (whole or not at all; the report refused when it cannot hold the run);
// the exit status, with why an output could not be written on `err`.  With
// `calibrations`, the calibration files of outputs.calibration too.
int write_job_outputs(const job::Job& job, const outcome::Outcome& o, const ReportWriter& report,
                      std::ostream& err, const Calibrations* calibrations = nullptr);

}  // namespace torvex::batch
