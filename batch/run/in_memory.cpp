/*
 * Runs a two-group job, or calibrates a single group, for a caller that holds its data in memory,
 * and hands the outcome, faults and warnings back in a struct. A job comes either from settings
 * strings over an empty document or from a job file; both routes end in computed(), which pools
 * the last faults and then either stops with them or computes. Faults pile up stage by stage, and
 * the costly stages (calibration, linking, writing outputs) start only while the list is empty.
 * calibrate_frame takes its settings the same way but ends with the calibrated group instead of an
 * outcome.
 */
#include "run/in_memory.hpp"

#include <sstream>
#include <string_view>
#include <tuple>

#include <toml++/toml.h>

#include "job/linking_faults.hpp"
#include "run/concurrent.hpp"
#include "job/read_job.hpp"
#include "job/sections.hpp"
#include "job/values.hpp"
#include "linking/error.hpp"
#include "run/link.hpp"
#include "run/frame_arguments.hpp"
#include "run/linked.hpp"
#include "run/outcome_of.hpp"
#include "run/read_groups.hpp"
#include "run/run.hpp"

namespace torvex::batch {

job::Reading read_settings(const std::vector<std::string>& settings,
                           const std::vector<std::string>& focal_names) {
    // The focal names enter the job before any section is read, one entry each in the caller's
    // order, so an index into the names is also an index into job.focals.
    job::Reading reading;
    job::Job& job = reading.job;
    for (const std::string& name : focal_names) job.focals.push_back({name, {}});
    job::Values values(job.path);
    values.load("");
    for (const std::string& setting : settings) values.apply_setting(setting);
    job::check_keys(values);
    // The groups and the outputs are files, which a run over frames neither
    // reads nor writes: a key of theirs is refused, never passed over.
    for (const std::string_view section : FILE_SECTIONS) {
        // Null both when the section was never set and when it is set to something other than a
        // table; either way there is no key to refuse here.
        const toml::table* table = values.document()[section].as_table();
        if (table == nullptr) continue;
        for (const auto& [name, node] : *table) {
            const std::string key = std::string(section) + "." + std::string(name.str());
            // A covariance key gets its own message because a matrix does have a way in from
            // memory. For the section "reference" the key reads reference.covariance and the
            // advice names reference_vcov.
            const bool covariance = std::string_view(name.str()) == "covariance";
            values.fault(key, covariance
                                  ? "a run over frames in memory reads no covariance file: give "
                                    "the " + std::string(section) +
                                        " group's covariance matrix itself (in R, " +
                                        std::string(section) + "_vcov = as.matrix(read.csv(FILE, row.names = 1, "
                                        "check.names = FALSE)))"
                                  : "a run over frames in memory reads no files and writes no "
                                    "outputs, so this key has nothing to set");
        }
    }
    job::read_heading(values, job);
    job::read_model(values, job);
    job::read_analysis(values, job);
    job::read_groups_table(values, job);
    job::keep_places(values, job);
    // Taken once, after the last reader: the key check, the refusals above and every section
    // reader report into `values`, so one call returns all their faults together.
    reading.faults = values.sorted_faults();
    return reading;
}

namespace {

// Reads the groups, checks the anchors and computes; the faults of any
// step refuse the run.
Computed computed(const job::Job& job, std::vector<Diagnostic> faults,
                  const GroupsReading& reading, bool link_only,
                  const ProgressCallback& progress) {
    Computed result;
    faults.insert(faults.end(), reading.faults.begin(), reading.faults.end());
    // The three checks from here on add to `faults` and do not stop at the first one, so a caller
    // learns of bad abilities, constants and anchors in one go.
    const tables::AbilitiesReading estimates = job_abilities(job, faults);
    constant_faults(job, reading, faults);
    const std::vector<int> anchors = job_anchors(job, reading, faults);
    result.faults = std::move(faults);
    // From here on the job has no fault. A refused run leaves `outcome` empty and returns before
    // any computation.
    if (!result.faults.empty()) return result;
    std::ostringstream warnings;
    try {
        if (link_only) {
            outcome::Outcome o;
            o.run = job.run;
            o.title = job.title;
            // With given constants there are no rounds to run, so `linking` stays empty and the
            // outcome carries just the run's settings and title.
            if (job.linking.method != linking::Method::Given) {
                o.linking = link_run(job.linking, o.run, reading.groups, anchors);
                // With matrices the constants' standard errors, as the run
                // with the final constants gives them.
                if (o.run.has_matrices) {
                    // The error goes into the last round first and is then copied to the linking
                    // as a whole, so both places report the same standard errors.
                    linking::Round& last = o.linking->rounds.back();
                    last.error = linked_error(o.linking->settings, o.run, reading.groups, last).error;
                    o.linking->error = last.error;
                }
            }
            result.outcome = std::move(o);
        } else {
            result.outcome = outcome_of(job, reading, estimates, anchors, warnings, progress);
        }
    } catch (const linking::Error& error) {
        // The outcome is assigned only once its computation has returned, so a throw leaves it
        // empty; the warnings gathered so far are dropped with it.
        result.faults.push_back(job::linking_fault(job, error));
        return result;
    }
    // The line on items found in one group only comes first, ahead of the warnings of the
    // computation itself.
    if (!reading.reference_only.empty() || !reading.focal_only.empty())
        result.warnings += "torvex: " + left_out_line(reading) + "\n";
    result.warnings += warnings.str();
    return result;
}

}  // namespace

Computed compute_frames(const std::vector<std::string>& settings, const tables::Frame& reference,
                        const tables::Frame& focal, bool link_only,
                        const ProgressCallback& progress, const FrameMatrices& matrices) {
    job::Reading reading = read_settings(settings);
    job::Job& job = reading.job;
    // Each frame is dressed as a CSV file already found readable, its name standing as the path so
    // that faults can be placed by it. `file` points into `job`, so these writes change the job
    // that is read and computed below.
    for (auto [file, frame, matrix] :
         {std::tuple{&job.reference, &reference, matrices.reference},
          std::tuple{&job.focal, &focal, matrices.focal}}) {
        file->path = file->written = frame->name;
        file->form = job::FileForm::Csv;
        file->readable = true;
        // Without a matrix the group's covariance names stay as the settings left them; with one,
        // its name takes their place, and a model run without matrices is refused.
        if (matrix == nullptr) continue;
        file->covariance = file->covariance_written = matrix->name;
        if (!job.run.has_matrices)
            reading.faults.push_back(
                {FaultKind::Settings, Place::in_file(matrix->name),
                 "a covariance matrix gives variances and covariances, which the run reads only "
                 "with matrices"});
    }
    // The frames are read only under settings that tell how.
    if (!reading.faults.empty()) return computed(job, std::move(reading.faults), {}, false, {});
    const GroupsReading groups =
        read_frame_groups(job, reference, focal, matrices.reference, matrices.focal);
    // An empty fault list loses nothing: the settings' faults were ruled out above, and the
    // frames' own faults travel inside `groups`.
    return computed(job, {}, groups, link_only, progress);
}

Computed compute_job(const std::string& path, const std::vector<std::string>& overrides,
                     const RecordFiles& records, const ProgressCallback& progress,
                     const ReportWriter* write) {
    job::Reading reading = job::read_job(path, overrides, records);
    // Added only when the job read without faults, so a job with several focal groups shows its
    // real mistakes first and this refusal once they are gone.
    if ((!reading.job.focals.empty() || !reading.job.group_column.empty()) && reading.faults.empty())
        reading.faults.push_back(
            {FaultKind::Settings, reading.job.place_of("focal"),
             "focal: a job of several focal groups ([[focal]] tables) is run in R by "
             "torvex_dif() with a list of focal frames, or by torvex run on the command line"});
    // Groups given by responses: checked on their stand-ins, then
    // calibrated when the job has no fault.
    std::optional<Calibrations> calibrations;
    // One group given by responses is enough to take the calibrated route for both; `calibrations`
    // being set is what later steps test for.
    if (reading.job.reference.calibrated() || reading.job.focal.calibrated()) {
        calibrations = read_calibrations(reading.job);
        reading.faults.insert(reading.faults.end(), calibrations->faults.begin(),
                              calibrations->faults.end());
    }
    std::optional<outcome::LikelihoodRatioRecord> likelihood_ratio;
    if (calibrations && reading.faults.empty()) {
        // Checked on the stand-ins first, as a run is.
        const GroupsReading stand_ins = read_calibrated_groups(reading.job, records, *calibrations);
        // Assigning instead of appending is right here, since this branch is entered only with an
        // empty list.
        reading.faults = stand_ins.faults;
        if (reading.faults.empty()) {
            // Each EM cycle asks the caller whether to go on (a call of
            // no items: an R session stops the run there on Ctrl-C).
            CalibrationProgress cycles;
            if (progress) cycles = [&progress](const char*, int, bool) { progress(0, 0); };
            CalibratedRun calibrated =
                calibrate_run(reading.job, stand_ins, *calibrations, cycles);
            reading.faults = std::move(calibrated.faults);
            likelihood_ratio = std::move(calibrated.likelihood_ratio);
        }
    }
    const GroupsReading groups = calibrations
                                     ? read_calibrated_groups(reading.job, records, *calibrations)
                                     : read_groups(reading.job, records);
    // A report that cannot hold the run refuses it, as on the command line.
    if (write != nullptr) {
        if (auto fault = report_fault(reading.job, groups.groups.items()))
            reading.faults.push_back(std::move(*fault));
    }
    // With a likelihood-ratio record the run is computed under the job that concurrent_job derives
    // from it, while reading.job stays unchanged for recording the calibrations and writing the
    // outputs.
    Computed result = computed(
        likelihood_ratio ? concurrent_job(reading.job, *likelihood_ratio) : reading.job,
        std::move(reading.faults), groups, false, progress);
    if (calibrations && result.outcome) {
        record_calibrations(reading.job, *calibrations, *result.outcome);
        // Stored before the marking below, because mark_constrained_anchors is handed nothing but
        // the outcome.
        result.outcome->likelihood_ratio = std::move(likelihood_ratio);
        mark_constrained_anchors(*result.outcome);
    }
    if (write != nullptr && result.outcome) {
        // A run ended by its caller writes nothing: asked once more first.
        if (progress) progress(result.outcome->status.size(), result.outcome->status.size());
        std::ostringstream err;
        // The writer reports as on the command line, in lines of text. Each line becomes one fault
        // without its eight-character prefix: "torvex: disk full" is passed on as "disk full".
        if (write_job_outputs(reading.job, *result.outcome, *write, err,
                              calibrations ? &*calibrations : nullptr) != EXIT_DONE) {
            std::istringstream lines(err.str());
            for (std::string line; std::getline(lines, line);)
                result.faults.push_back({FaultKind::Output, Place{},
                                         line.starts_with("torvex: ") ? line.substr(8) : line});
            // A run whose outputs failed counts as refused, so its outcome is withdrawn although
            // it was computed.
            result.outcome.reset();
        }
    }
    return result;
}

CalibratedFrame calibrate_frame(const std::vector<std::string>& settings,
                                const tables::Frame& responses, const std::string& weight,
                                const std::string& count, const CalibrationProgress& progress) {
    // Each early return below leaves `group` as constructed, so a caller must look at `faults`
    // before using the group.
    CalibratedFrame out;
    job::Reading reading = read_settings(settings);
    job::Job& job = reading.job;
    {
        // [calibration] read over the same settings, as a job file's.
        job::Values values(job.path);
        values.load("");
        for (const std::string& setting : settings) values.apply_setting(setting);
        // Set before read_calibration so that the reader sees the reference as a group given by
        // responses. A second Values is needed because read_settings returns the job and its
        // faults but not the values it read.
        job.reference.responses = responses.name;  // a group given by responses
        job::read_calibration(values, job);
        for (const Diagnostic& d : values.sorted_faults()) reading.faults.push_back(d);
    }
    out.model = job.run.model;
    out.faults = std::move(reading.faults);
    if (!out.faults.empty()) return out;
    responses::ResponseOptions options;
    options.weight = weight;
    options.count = count;
    // The ceiling is raised only when the job has scored items; otherwise the default of
    // ResponseOptions stands.
    if (scored_items(job)) options.highest_score = responses::MAX_SCORE;
    responses::ResponseReading read = responses::read_response_frame(responses, options);
    out.faults = std::move(read.faults);
    if (!out.faults.empty()) return out;
    Calibrations calibrations;
    // The single group takes the reference's place, slot 0 here and job.reference below. Being a
    // reference into `calibrations`, it shows what calibrate_groups writes there, and it is moved
    // out only after that call.
    CalibratedGroup& group = calibrations.groups[0];
    group.given = true;
    group.data = std::move(read.data);
    out.faults = check_group(job, group, responses.name);
    if (!out.faults.empty()) return out;
    group.frame.rows = group.data.items.size();  // calibrate_groups takes a group that passed
    job.reference.path = responses.name;
    calibrate_groups(job, calibrations, progress);
    out.faults = std::move(calibrations.faults);
    out.group = std::move(group);
    return out;
}

}  // namespace torvex::batch
