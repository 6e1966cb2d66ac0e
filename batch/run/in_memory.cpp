#include "run/in_memory.hpp"

#include <sstream>

#include "job/linking_faults.hpp"
#include "job/read_job.hpp"
#include "job/sections.hpp"
#include "job/values.hpp"
#include "linking/error.hpp"
#include "run/link.hpp"
#include "run/outcome_of.hpp"
#include "run/read_groups.hpp"

namespace torvex::batch {
namespace {

// The settings of a job without files or outputs: the sections of the job
// reader that hold no file, from `--set` values over an empty document.
job::Reading read_settings(const std::vector<std::string>& settings) {
    job::Reading reading;
    job::Job& job = reading.job;
    job::Values values(job.path);
    values.load("");
    for (const std::string& setting : settings) values.apply_setting(setting);
    job::check_keys(values);
    job::read_heading(values, job);
    job::read_model(values, job);
    job::read_analysis(values, job);
    job::keep_places(values, job);
    reading.faults = values.sorted_faults();
    return reading;
}

// Reads the groups, checks the anchors and computes; the faults of any
// step refuse the run.
Computed computed(const job::Job& job, std::vector<Diagnostic> faults,
                  const GroupsReading& reading, bool link_only,
                  const ProgressCallback& progress) {
    Computed result;
    faults.insert(faults.end(), reading.faults.begin(), reading.faults.end());
    const tables::AbilitiesReading estimates = job_abilities(job, faults);
    constant_faults(job, reading, faults);
    const std::vector<int> anchors = job_anchors(job, reading, faults);
    result.faults = std::move(faults);
    if (!result.faults.empty()) return result;
    std::ostringstream warnings;
    try {
        if (link_only) {
            outcome::Outcome o;
            o.run = job.run;
            o.title = job.title;
            if (job.linking.method != linking::Method::Given)
                o.linking = link_run(job.linking, o.run, reading.groups, anchors);
            result.outcome = std::move(o);
        } else {
            result.outcome = outcome_of(job, reading, estimates, anchors, warnings, progress);
        }
    } catch (const linking::Error& error) {
        result.faults.push_back(job::linking_fault(job, error));
        return result;
    }
    if (!reading.reference_only.empty() || !reading.focal_only.empty())
        result.warnings += "torvex: " + left_out_line(reading) + "\n";
    result.warnings += warnings.str();
    return result;
}

}  // namespace

Computed compute_frames(const std::vector<std::string>& settings, const tables::Frame& reference,
                        const tables::Frame& focal, bool link_only,
                        const ProgressCallback& progress) {
    job::Reading reading = read_settings(settings);
    job::Job& job = reading.job;
    for (auto [file, frame] : {std::pair{&job.reference, &reference}, std::pair{&job.focal, &focal}}) {
        file->path = file->written = frame->name;
        file->form = job::FileForm::Csv;
        file->readable = true;
    }
    // The frames are read only under settings that tell how.
    if (!reading.faults.empty()) return computed(job, std::move(reading.faults), {}, false, {});
    const GroupsReading groups = read_frame_groups(job, reference, focal);
    return computed(job, {}, groups, link_only, progress);
}

Computed compute_job(const std::string& path, const std::vector<std::string>& overrides,
                     const RecordFiles& records, const ProgressCallback& progress) {
    job::Reading reading = job::read_job(path, overrides, records);
    const GroupsReading groups = read_groups(reading.job, records);
    return computed(reading.job, std::move(reading.faults), groups, false, progress);
}

}  // namespace torvex::batch
