// A batch run from a job as read: check it and both parameter files, say
// what the run would do, or compute every index and write the outputs.
#pragma once

#include <optional>
#include <functional>
#include <ostream>
#include <string>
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
inline constexpr int EXIT_INTERNAL = 70;        // a fault of the program itself; nothing written
inline constexpr int EXIT_INTERRUPTED = 130;    // SIGINT: the temporary files removed
inline constexpr int EXIT_TERMINATED = 143;     // SIGTERM: the temporary files removed

// The exit status of a run refused for a fault of this kind: the job's and
// its files' (input, settings) refuse it, an output's fails it.
constexpr int exit_status(FaultKind kind) {
    switch (kind) {
        case FaultKind::Input:
        case FaultKind::Settings: return EXIT_JOB_REFUSED;
        case FaultKind::Output: return EXIT_OUTPUT_FAILED;
        case FaultKind::Internal: return EXIT_INTERNAL;
    }
    return EXIT_INTERNAL;
}

// The exit status of a run refused by `faults` (at least one): that of
// resources when an input could not be held in memory (no fault of the
// job: the run may succeed with more), else that of the gravest kind
// among them (the program's, then an output's, then the job's).
int refusal_status(const std::vector<Diagnostic>& faults);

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

// The fault of a job whose fixed-width report cannot hold its run of
// `items` items (a fault of the settings, at outputs.report), or nothing:
// the run is refused by it before anything is computed.
std::optional<Diagnostic> report_fault(const job::Job& job, std::size_t items);

// Writes the job's outputs of a computed outcome as a run writes them
// (whole or not at all; the report refused when it cannot hold the run);
// the exit status, with why an output could not be written on `err`.  With
// `calibrations`, the calibration files of outputs.calibration too.
int write_job_outputs(const job::Job& job, const outcome::Outcome& o, const ReportWriter& report,
                      std::ostream& err, const Calibrations* calibrations = nullptr);

// The kinds of output a run writes; JointCsv is the joint tests' CSV of a
// run of several focal groups, written beside its CSV; the calibration's
// parameter and covariance tables of a group given by responses.
// Pdf is the HTML page printed by headless Chromium: its writer is asked
// for the page (OutputKind::Html).
enum class OutputKind { Report, Csv, Json, Html, Pdf, JointCsv, CalibrationParameters, CalibrationCovariance };

// Writes one output (not the report) into a stream.
using StreamWriter = std::function<void(OutputKind, std::ostream&)>;

// Writes the job's outputs by `writer` as write_job_outputs does (whole or
// not at all); a report among them fails.
int write_stream_outputs(const job::Job& job, const StreamWriter& writer, std::ostream& err);

// The joint tests' CSV beside a CSV: "results.csv" -> "results_joint.csv".
std::string joint_csv_path(const std::string& csv);

// Lists the faults on `err`; the exit status of a refused job.
int refuse(const std::vector<Diagnostic>& faults, std::ostream& err);

}  // namespace torvex::batch
