// Reading a job file: the document parsed by toml++, the command line's
// settings merged into it, every key checked against the table of job keys
// and each section read, then the files checked.  Every fault adds a
// diagnostic and reading goes on, so one pass finds them all.
#include "job/read_job.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "files/read_input.hpp"
#include "job/keys.hpp"
#include "common/printable.hpp"
#include "job/bounds.hpp"
#include "job/sections.hpp"
#include "job/values.hpp"

namespace torvex::job {
namespace {

namespace fs = std::filesystem;

// The job file's bytes; nothing, with the fault, when it cannot be read or
// is larger than a job file can be (read no further than that).
std::optional<std::string> job_bytes(const std::string& path, std::vector<Diagnostic>& faults) {
    constexpr files::InputBounds bounds{MAX_JOB_BYTES, MAX_JOB_BYTES, "job files"};
    std::string bytes;
    if (const auto failed = files::read_input(path, bounds, "the job file", bytes)) {
        faults.push_back({FaultKind::Settings, Place::in_file(path), failed->message, failed->resources});
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

void read_heading(Values& values, Job& job) {
    if (const std::optional<std::string> title = values.text("title")) {
        if (const auto why = unprintable(*title))
            values.fault("title", *why);
        else
            job.title = *title;
    }
    if (const auto match = values.word("match")) job.match = key_spec("match").words[*match];
}

void read_analysis(Values& values, Job& job) {
    read_equating(values, job);
    read_lord(values, job);
    read_linking(values, job);
    read_dfit(values, job);
    read_replication(values, job);
}

std::vector<std::pair<std::string, GroupFile*>> group_files(Job& job) {
    std::vector<std::pair<std::string, GroupFile*>> files{{"reference", &job.reference}};
    if (job.focals.empty()) files.emplace_back("focal", &job.focal);
    for (std::size_t g = 0; g < job.focals.size(); ++g)
        files.emplace_back(focal_key(g), &job.focals[g].file);
    return files;
}

std::vector<std::pair<std::string, const GroupFile*>> group_files(const Job& job) {
    std::vector<std::pair<std::string, const GroupFile*>> files;
    for (auto& [name, file] : group_files(const_cast<Job&>(job))) files.emplace_back(name, file);
    return files;
}

Reading read_job(const std::string& path, const std::vector<std::string>& overrides,
                 const batch::RecordFiles& records, const std::vector<PathSetting>& paths) {
    Reading reading;
    Job& job = reading.job;
    job.path = path;
    const std::optional<std::string> bytes = job_bytes(path, reading.faults);
    if (!bytes) return reading;

    Values values(path);
    if (values.load(*bytes)) {
        for (const std::string& setting : overrides) values.apply_setting(setting);
        for (const PathSetting& p : paths) values.apply_path(p.key, p.option, p.path);
        const std::size_t focal_tables = values.split_focal_tables();
        check_keys(values);
        read_heading(values, job);
        const bool model_known = read_model(values, job);
        read_calibration(values, job);
        bool record_form = false;
        read_group(values, "reference", model_known, records, job, job.reference, record_form);
        if (focal_tables == 0 && values.given("groups.column") && !values.given("focal")) {
            // One long table: the focal groups come from the reference's file.
        } else if (focal_tables == 0) {
            read_group(values, "focal", model_known, records, job, job.focal, record_form);
            if (values.given("focal.name"))
                values.fault("focal.name", "names a group of [[focal]] tables; a job of one "
                                           "[focal] table has no group names");
        } else {
            read_focal_groups(values, focal_tables, model_known, records, job, record_form);
        }
        read_groups_table(values, job);
        if (record_form && !job.items && !values.given("model.items")) {
            values.missing("model.items");
        }
        read_analysis(values, job);
        // The concurrent model and its likelihood-ratio test are for
        // right/wrong items; items scored 0..m are calibrated separately.
        if (job.concurrent && (values.given("calibration.categories") || values.given("calibration.models")))
            values.fault("linking.method",
                         "\"concurrent\" calibrates right/wrong items only; items scored 0..m "
                         "(calibration.categories, calibration.models) are calibrated group by group "
                         "and linked: choose another linking method");
        read_outputs(values, job);
        check_paths(values, job);
        keep_places(values, job);
        // The parameter files are read even when the job has other faults,
        // so that their faults are listed with the job's.
        const bool model_readable = model_known && !values.has_fault("model.parameters") &&
                                    !values.has_fault("model.fixed_c") &&
                                    !values.has_fault("model.matrices");
        for (auto& [name, file] : group_files(job)) {
            file->readable = model_readable && !file->path.empty() &&
                             (values.given(name + ".format") || file->calibrated()) &&
                             !values.has_fault(name) &&
                             (file->form != FileForm::Record ||
                              (job.items && !values.has_fault("model.items")));
        }
        if (!job.focals.empty()) job.focal = job.focals.front().file;
    }
    reading.faults = values.sorted_faults();
    return reading;
}

}  // namespace torvex::job
