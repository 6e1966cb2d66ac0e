/*
 * Runs the calibrations of a job with several focal groups as a row of two-group jobs. The index k
 * ties everything together: focal group k of the job, the calibrations at pairs[k] and the outcome
 * at g.pairs[k]. Reading fills the pairs first, then one of the two calibrating functions updates
 * them in place, and recording comes last. The reference is estimated in pair 0 only and copied
 * from there to the later pairs, so pair 0 must be finished before they use it.
 */
#include "run/calibrate_pairs.hpp"

#include <algorithm>
#include <set>
#include <string>

#include "run/concurrent.hpp"
#include "run/groups_run.hpp"

namespace torvex::batch {
namespace {

// The key is a diagnostic's whole text, and the caller keeps `seen` across calls, so a reference
// fault met again in each pair is added once, at its first place in the order.
void add_once(std::vector<Diagnostic>& faults, std::set<std::string>& seen,
              const std::vector<Diagnostic>& more) {
    for (const Diagnostic& d : more)
        if (seen.insert(d.text()).second) faults.push_back(d);
}

}  // namespace

bool any_calibrated(const job::Job& job) {
    if (job.reference.calibrated()) return true;
    for (const job::FocalGroup& f : job.focals)
        if (f.file.calibrated()) return true;
    return false;
}

PairCalibrations read_pair_calibrations(const job::Job& job, std::vector<Diagnostic>& faults) {
    std::set<std::string> seen;
    // Faults the caller already holds count as seen, so reading does not add them again.
    for (const Diagnostic& d : faults) seen.insert(d.text());
    PairCalibrations out;
    for (std::size_t k = 0; k < job.focals.size(); ++k) {
        out.pairs.push_back(read_calibrations(pair_job(job, k)));
        add_once(faults, seen, out.pairs.back().faults);
    }
    return out;
}

std::vector<Diagnostic> calibrate_pairs(const job::Job& job, PairCalibrations& calibrations,
                                        const CalibrationProgress& progress) {
    std::vector<Diagnostic> faults;
    std::set<std::string> seen;
    std::vector<Calibrations>& pairs = calibrations.pairs;
    // The names the progress is told: "reference", and each focal group's.
    std::vector<std::string> names;
    // Built in full before the loop because a progress callback may keep the pointer between
    // calls, as CalibrationLine's thread does. A focal group named B is shown as "B" focal, quotes
    // included.
    for (const job::FocalGroup& f : job.focals) names.push_back("\"" + f.name + "\" focal");
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        Calibrations& c = pairs[k];
        // The reference is calibrated in the first pair; the others take
        // its calibration.
        const bool reference = c.groups[0].given;
        // With `given` cleared the reference is passed over here; the copy after the calibration
        // brings back the flag together with the estimates.
        if (k > 0) c.groups[0].given = false;
        CalibrationProgress named;
        if (progress)
            named = [&progress, &names, k](const char* group, int cycle, bool done) {
                progress(std::string(group) == "focal" ? names[k].c_str() : group, cycle, done);
            };
        // The faults of reading were already handed over by read_pair_calibrations; what is left
        // after the next call is the calibration's own.
        c.faults.clear();
        calibrate_groups(pair_job(job, k), c, named);
        add_once(faults, seen, c.faults);
        if (k > 0 && reference) c.groups[0] = pairs[0].groups[0];
    }
    return faults;
}

std::vector<Diagnostic> calibrate_pairs_concurrently(const job::Job& job,
                                                     PairCalibrations& calibrations,
                                                     const GroupsReading& first,
                                                     const std::vector<int>& anchors,
                                                     const CalibrationProgress& progress) {
    std::vector<Diagnostic> faults;
    std::vector<Calibrations>& pairs = calibrations.pairs;
    const std::vector<std::string>& labels = first.groups.labels;
    // Slot 0 is the reference and slot k + 1 is focal group k, with `paths` in the same order. The
    // pointers reach into `pairs`, which must not be resized while they are in use.
    std::vector<CalibratedGroup*> groups{&pairs[0].groups[0]};
    std::vector<std::string> paths{job.reference.path};
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        groups.push_back(&pairs[k].groups[1]);
        paths.push_back(job.focals[k].file.path);
        // One model of every group: each holds every item of the run.
        const std::vector<std::string>& items = pairs[k].groups[1].data.items;
        for (const std::string& label : labels)
            if (std::find(items.begin(), items.end(), label) == items.end()) {
                faults.push_back({FaultKind::Input, job.place_of("linking.method"),
                                  "linking.method = \"concurrent\": the focal group \"" +
                                      job.focals[k].name + "\" has no item \"" + label +
                                      "\"; one model of several groups needs every item of the "
                                      "reference in every focal group (or a two-group job of "
                                      "each focal group)"});
                // One missing item is enough for a group, but the other groups are still checked,
                // so one run tells of each group that falls short.
                break;
            }
    }
    if (!faults.empty()) return faults;
    ConcurrentRun run = calibrate_groups_concurrently(job, labels, anchors, groups, paths, progress);
    if (!run.faults.empty()) return run.faults;
    // Emptied so that entry k again belongs to pair k if the calibration is repeated.
    calibrations.likelihood_ratio.clear();
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        if (k > 0) pairs[k].groups[0] = pairs[0].groups[0];
        outcome::LikelihoodRatioRecord record = run.record;
        // Shifted by one past the reference: the first pair (k = 0) takes mean[1], the second
        // mean[2].
        record.mean = run.mean[k + 1];
        record.sd = run.sd[k + 1];
        record.se_mean = run.se_mean[k + 1];
        record.se_sd = run.se_sd[k + 1];
        calibrations.likelihood_ratio.push_back(std::move(record));
    }
    return faults;
}

// Without pairs the result has neither group given, so any() is false. The faults of the first
// pair are not carried over.
Calibrations reference_calibrations(const PairCalibrations& calibrations) {
    Calibrations self;
    if (calibrations.pairs.empty()) return self;
    self.groups[0] = self.groups[1] = calibrations.pairs.front().groups[0];
    return self;
}

void record_pair_calibrations(const job::Job& job, const PairCalibrations& calibrations,
                              outcome::GroupsOutcome& g) {
    for (std::size_t k = 0; k < calibrations.pairs.size() && k < g.pairs.size(); ++k)
        record_calibrations(pair_job(job, k), calibrations.pairs[k], g.pairs[k]);
}

}  // namespace torvex::batch
