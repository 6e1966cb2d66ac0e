/*
 * Computes a run of one reference and several focal groups whose tables are all in memory, given
 * either as one frame per group or as one long frame split by a column. The settings become a job,
 * the frames are attached to it as if they were files, and each focal group is then read as its
 * own pair with the reference. The pairs, together with a reading of the reference against itself,
 * go to groups_outcome_of for the pair results and joint tests. Faults are collected in stages,
 * and a stage with any fault ends the run before the next begins.
 */
#include "run/in_memory_groups.hpp"

#include <set>
#include <sstream>

#include "job/linking_faults.hpp"
#include "linking/error.hpp"
#include "run/groups_run.hpp"
#include "run/in_memory.hpp"
#include "run/outcome_of.hpp"

namespace torvex::batch {
namespace {

// A group read from memory: its file's path is the frame's name, which
// places its faults.
void frame_file(job::GroupFile& file, const std::string& name,
                const tables::CovarianceInput* covariance) {
    file.path = file.written = name;
    file.form = job::FileForm::Csv;
    file.readable = true;
    if (covariance != nullptr) file.covariance = file.covariance_written = covariance->name;
}

}  // namespace

ComputedGroups compute_frame_groups(const std::vector<std::string>& settings,
                                    const tables::Frame& reference,
                                    const tables::CovarianceInput* reference_covariance,
                                    const std::vector<FocalFrame>& focals) {
    ComputedGroups result;
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (const FocalFrame& f : focals) {
        // Pushed even when the name is refused, so that names[k], and with it job.focals[k], stays
        // in step with focals[k].
        names.push_back(f.name);
        // An empty name is caught before it reaches the set. For the names A, B, A only the third
        // insert fails, so the fault is told once, at the repeat.
        if (f.name.empty() || !seen.insert(f.name).second)
            result.faults.push_back({FaultKind::Settings, Place::in_file(f.name),
                                     "every focal group needs a name of its own"});
    }
    job::Reading reading = read_settings(settings, names);
    job::Job& job = reading.job;
    // One long frame (groups.column): its groups are its column's values.
    const bool long_table = !job.group_column.empty();
    // The two ways of giving groups exclude each other: frames need at least one group, a long
    // table allows none beside it. These checks and the settings' own faults are gathered before
    // the first return.
    if (focals.empty() && !long_table)
        result.faults.push_back({FaultKind::Settings, Place{}, "give at least one focal group"});
    if (!focals.empty() && long_table)
        result.faults.push_back({FaultKind::Settings, job.place_of("groups.column"),
                                 "groups.column: a long table holds every group; give no frames "
                                 "of focal groups beside it"});
    if (long_table && reference_covariance != nullptr)
        result.faults.push_back({FaultKind::Settings, Place::in_file(reference_covariance->name),
                                 "a long table of several groups takes each item's variances and "
                                 "covariances from its columns, not from a covariance matrix"});
    result.faults.insert(result.faults.end(), reading.faults.begin(), reading.faults.end());
    if (!result.faults.empty()) return result;
    // The reference frame is attached first in both cases, because long_table_job works from a job
    // whose reference already names the long table.
    frame_file(job.reference, reference.name, reference_covariance);
    if (long_table) {
        // The whole job is replaced: afterwards job.focals holds a group for each other value of
        // the column, and the loop over pairs below no longer depends on `focals`.
        job = long_table_job(job, result.faults, &reference);
        if (!result.faults.empty()) return result;
    } else {
        for (std::size_t k = 0; k < focals.size(); ++k)
            frame_file(job.focals[k].file, focals[k].frame->name, focals[k].covariance);
        // The first focal group also stands as the job's single focal file. front() is valid
        // because an empty list was refused above.
        job.focal = job.focals.front().file;
    }
    for (const job::GroupFile* file : {&job.reference, &job.focal})
        if (!file->covariance.empty() && !job.run.has_matrices)
            result.faults.push_back({FaultKind::Settings, Place::in_file(file->covariance),
                                     "a covariance matrix gives variances and covariances, which "
                                     "the run reads only with matrices"});
    if (!result.faults.empty()) return result;

    std::vector<PairReading> pairs;
    std::set<std::string> told;
    for (std::size_t k = 0; k < job.focals.size(); ++k) {
        PairReading p;
        p.job = pair_job(job, k);
        // In a long table both sides come from the same frame, and the pair job tells which rows
        // belong to which side.
        p.reading = long_table
                        ? read_frame_groups(p.job, reference, reference, nullptr, nullptr)
                        : read_frame_groups(p.job, reference, *focals[k].frame,
                                            reference_covariance, focals[k].covariance);
        // The reference's faults (a long table's too) are told once, not
        // once a group.
        for (const Diagnostic& d : p.reading.faults)
            if (told.insert(d.text()).second) result.faults.push_back(d);
        // Constants and anchors are checked only for a pair that read cleanly, but the loop goes
        // on after a faulty pair so that the later groups' faults are found too.
        if (p.reading.faults.empty()) {
            constant_faults(p.job, p.reading, result.faults);
            p.anchors = job_anchors(p.job, p.reading, result.faults);
        }
        pairs.push_back(std::move(p));
    }
    if (!result.faults.empty()) return result;
    ReferenceReading self;
    {
        // Any pair job would serve as the base, since its focal side is overwritten with the
        // reference; group 0 is sure to exist. Matching the reference with itself keeps all its
        // items, including those that some focal group lacks.
        job::Job j = pair_job(job, 0);
        j.focal = j.reference;
        self.reading = read_frame_groups(j, reference, reference, reference_covariance,
                                         reference_covariance);
    }
    const tables::AbilitiesReading estimates = job_abilities(job, result.faults);
    if (!result.faults.empty()) return result;
    std::ostringstream warnings;
    try {
        // pairs[k] belongs to job.focals[k], and all of them are free of faults by now. A linking
        // error thrown here leaves the outcome empty and is returned as a fault.
        result.outcome = groups_outcome_of(job, pairs, self, estimates, warnings);
    } catch (const linking::Error& error) {
        result.faults.push_back(job::linking_fault(job, error));
        return result;
    }
    result.warnings = warnings.str();
    return result;
}

}  // namespace torvex::batch
