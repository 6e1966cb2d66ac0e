/*
 * Runs a job of one reference and several focal groups as a set of two-group pairs, then tests the
 * items jointly over the groups. A long table is first expanded into one focal group per value of
 * its group column. Each pair is then read and checked, with the faults gathered in one list so
 * that a refusal can name several at once. Check mode stops there and describes the job. A full
 * run calibrates the groups given by responses, reads the pairs again from the estimates, links
 * them, computes the joint tests and writes the outputs. Pairs, readings, names and message
 * streams are matched by position throughout, so their order must stay that of job.focals.
 */
#include "run/groups_run.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <sstream>

#include "adjust/adjust.hpp"
#include "run/calibration_line.hpp"
#include "run/concurrent.hpp"
#include "run/joint_tests.hpp"
#include "run/pdf.hpp"
#include "run/read_groups.hpp"
#include "tables/read_table.hpp"
#include "common/quoted.hpp"
#include "csv/write_groups.hpp"
#include "html/groups_page.hpp"
#include "job/linking_faults.hpp"
#include "json/write_groups.hpp"
#include "linking/check_settings.hpp"
#include "linking/error.hpp"
#include "numeric/shortest.hpp"
#include "parallel/pool.hpp"
#include "run/joint_tests.hpp"
#include "run/outcome_of.hpp"
#include "run/p_families.hpp"
#include "run/summary.hpp"

namespace torvex::batch {
namespace {

using linking::FlagStatistic;

// The joint test purification flags by, for the statistic the job's
// purification takes: Lord's chi-square's joint twin is the joint Wald
// test, Z(ESA)'s the joint signed-area test.  None for a statistic without
// a joint test.
std::optional<outcome::JointResult outcome::JointItem::*> joint_flagging(FlagStatistic s) {
    // The result is a pointer to member, so the purification rounds can read one chosen test out
    // of every joint item with the same expression. The linked statistics map to their own members
    // and are not folded into the unlinked ones.
    switch (s) {
        case FlagStatistic::LordChiSquare: return &outcome::JointItem::wald;
        case FlagStatistic::LordChiSquareLinked: return &outcome::JointItem::wald_linked;
        case FlagStatistic::ZEsa: return &outcome::JointItem::area;
        case FlagStatistic::ZEsaLinked: return &outcome::JointItem::area_linked;
        default: return std::nullopt;
    }
}

// All three conditions must hold: with given linking constants, or with purification off, a scope
// of Joint has no effect and the pairs are run as separate two-group runs.
bool joint_purification(const job::Job& job) {
    return job.linking.method != linking::Method::Given && job.linking.purify.enabled &&
           job.purify_scope == job::PurifyScope::Joint;
}

// The faults of a job of several groups that its pair jobs do not have.
void groups_faults(const job::Job& job, std::vector<Diagnostic>& faults) {
    // No check here returns early, so a job with several of these settings gets a fault for each
    // in one refusal.
    if (job.outputs.report)
        faults.push_back({FaultKind::Settings, job.place_of("outputs.report"),
                          "outputs.report: the fixed-width report holds two groups; a run of "
                          "several focal groups writes outputs.csv, outputs.json and outputs.html"});
    if (job.outputs.csv && *job.outputs.csv == "-")
        faults.push_back({FaultKind::Settings, job.place_of("outputs.csv"),
                          "outputs.csv: a run of several focal groups writes its joint tests "
                          "into a second CSV beside this one (NAME_joint.csv), so it needs a "
                          "file name, not standard output"});
    if (job.outputs.calibration)
        faults.push_back({FaultKind::Settings, job.place_of("outputs.calibration"),
                          "outputs.calibration: a run of several focal groups does not write its "
                          "calibrations; a two-group job of the reference and each focal group "
                          "writes them (the same estimates: each group is calibrated on its own)"});
    if (job.reference.path == "-")
        faults.push_back({FaultKind::Settings, job.place_of("reference.file"),
                          "reference.file: standard input (\"-\") can be read once, and a run of "
                          "several focal groups reads the reference for every group; give the "
                          "reference's file"});
    if (joint_purification(job)) {
        const FlagStatistic s =
            linking::purification_statistic(job.linking, job.run.model, job.run.has_matrices);
        // groups_outcome_of dereferences the result of joint_flagging without testing it. This
        // fault, which makes execute_groups refuse before computing, is what keeps an empty result
        // from reaching that point.
        if (!joint_flagging(s))
            faults.push_back({FaultKind::Settings, job.place_of("linking.purify.statistic"),
                              "linking.purify.statistic: joint purification (groups.purify = "
                              "\"joint\") flags items by a joint test, of Lord's chi-square "
                              "(\"chi-square\", \"chi-square-linked\") or of the signed areas "
                              "(\"z-esa\", \"z-esa-linked\"), not " +
                                  in_quotes(linking::statistic_word(s)) +
                                  "; or purify each group on its own (groups.purify = "
                                  "\"group\")"});
    }
}

// The values of a long table's (or long response file's) group column, in
// the order of their first rows, or the file's faults; a long table in
// memory (`frame`) stands for the reference's file.
tables::TableReading list_groups(const job::Job& job, const tables::Frame* frame) {
    // A reference given by responses is listed by the response reader. Only the faults and the
    // group values are carried over, as long_table_job uses nothing else, and `frame` plays no
    // part in this branch.
    if (job.reference.calibrated()) {
        responses::ResponseOptions options = response_options(job.reference, "reference");
        options.group_column = job.group_column;
        responses::ResponseReading read = responses::read_responses(job.reference.path, options);
        tables::TableReading listed;
        listed.faults = std::move(read.faults);
        listed.groups = std::move(read.data.groups);
        return listed;
    }
    tables::TableOptions options = table_options(job.reference);
    options.group_column = job.group_column;
    if (frame != nullptr) return tables::read_frame(*frame, options);
    return tables::read_table(
        job.reference.path,
        job.reference.form == job::FileForm::Csv ? tables::TableForm::Csv : tables::TableForm::Whitespace,
        job.reference.skip, options);
}

// Every pair's linking, the groups side by side on the pool (each one's
// linking is the same on any thread, and a failure is thrown as the first
// group's in order would be): by the pair's job or jobs[k], on the pair's
// anchors or anchors[k].
std::vector<PairLinking> link_pairs(const std::vector<PairReading>& pairs,
                                    const tables::AbilitiesReading& estimates,
                                    const std::vector<std::vector<int>>& anchors,
                                    const std::vector<job::Job>* jobs = nullptr) {
    // Each task writes only its own slot k, so the slots need no lock and the results stand in
    // pair order whichever thread ends first. The optional lets the vector exist before any
    // linking is done.
    std::vector<std::optional<PairLinking>> linked(pairs.size());
    parallel::for_each(pairs.size(), 1, [&](std::size_t k) {
        // Only an empty outer list means the pairs' own anchors. If purification has removed all
        // of one group's anchors, its inner list is empty and is passed on empty, not replaced by
        // the full set.
        linked[k] = link_pair(jobs ? (*jobs)[k] : pairs[k].job, pairs[k].reading, estimates,
                              anchors.empty() ? pairs[k].anchors : anchors[k]);
    });
    std::vector<PairLinking> done;
    for (std::optional<PairLinking>& l : linked) done.push_back(std::move(*l));
    return done;
}

// Pairs share the reference's file, so one fault in it would otherwise come back once per pair.
// Two faults count as the same when their text() is equal, and `seen` has to be carried from call
// to call for this to work.
void add_once(std::vector<Diagnostic>& faults, std::set<std::string>& seen,
              const std::vector<Diagnostic>& more) {
    for (const Diagnostic& d : more)
        if (seen.insert(d.text()).second) faults.push_back(d);
}

}  // namespace

// On any fault the job comes back as it was given, not half expanded, with the fault added to the
// list. A job without a group column, or with an unreadable reference, passes through untouched
// and adds no fault.
job::Job long_table_job(const job::Job& job, std::vector<Diagnostic>& faults,
                        const tables::Frame* frame) {
    if (job.group_column.empty() || !job.reference.readable) return job;
    const tables::TableReading listed = list_groups(job, frame);
    if (!listed.faults.empty()) {
        faults.insert(faults.end(), listed.faults.begin(), listed.faults.end());
        return job;
    }
    job::Job expanded = job;
    std::string values;
    for (const std::string& g : listed.groups) values += (values.empty() ? "" : ", ") + in_quotes(g);
    if (std::find(listed.groups.begin(), listed.groups.end(), job.group_reference) == listed.groups.end()) {
        faults.push_back({FaultKind::Settings, job.place_of("groups.reference"),
                          "groups.reference: " + in_quotes(job.group_reference) +
                              " is no value of the column " + in_quotes(job.group_column) + " of " +
                              in_quotes(job.reference.written) + ", whose values are " + values});
        return job;
    }
    // These two fields are set before the loop because each focal group starts as a copy of
    // expanded.reference. The copy then needs only its own group_value to select other rows of the
    // same file.
    expanded.reference.group_column = job.group_column;
    expanded.reference.group_value = job.group_reference;
    for (const std::string& g : listed.groups) {
        if (g == job.group_reference) continue;
        job::FocalGroup focal{g, expanded.reference};
        focal.file.group_value = g;
        // Keys count from 1, in the order of first rows with the reference's value skipped. For
        // the values A, B, C with reference B, A becomes focal[1] and C becomes focal[2]; pair_job
        // builds the same keys from its index.
        const std::string key = "focal[" + std::to_string(expanded.focals.size() + 1) + "]";
        // The expanded groups have no lines of their own in the job, so a fault in, say,
        // focal[2].skip is placed where reference.skip was written.
        for (const char* part : {"file", "format", "skip", "delimiter", "decimal", "encoding",
                                 "responses", "id", "weight", "count", "missing"})
            expanded.places[key + "." + part] = job.place_of(std::string("reference.") + part);
        expanded.focals.push_back(std::move(focal));
    }
    // Reached only when the reference's value is the column's sole value, since any other would
    // have added a focal group above.
    if (expanded.focals.empty()) {
        faults.push_back({FaultKind::Input, job.place_of("groups.column"),
                          "groups.column: the column " + in_quotes(job.group_column) + " of " +
                              in_quotes(job.reference.written) + " holds the reference's value " +
                              in_quotes(job.group_reference) + " alone; a focal group needs rows "
                              "of another value"});
        return job;
    }
    expanded.focal = expanded.focals.front().file;
    return expanded;
}

// `group` counts from 0 and must be below job.focals.size(). The outputs are emptied because the
// files are written once, from the whole job, and not by a pair.
job::Job pair_job(const job::Job& job, std::size_t group) {
    job::Job pair = job;
    pair.focals.clear();
    pair.focal = job.focals[group].file;
    pair.focal_name = job.focals[group].name;
    pair.outputs = job::Outputs{};
    const std::string prefix = "focal[" + std::to_string(group + 1) + "]";
    // The loop walks the places of `job` while changing those of `pair`, so erasing does not
    // disturb the iteration. For group 1 the prefix is "focal[2]": "focal[2].file" is erased and
    // entered again as "focal.file", the key a two-group job uses, while "focal[1].file" is only
    // erased.
    for (const auto& [key, place] : job.places) {
        if (key.starts_with("focal[")) pair.places.erase(key);
        if (key == prefix || key.starts_with(prefix + "."))
            pair.places["focal" + key.substr(prefix.size())] = place;
    }
    return pair;
}

// The pairs are returned even when some have faults, in the order of job.focals, so a caller must
// look at `faults` before using them. Reading goes on after a faulty pair to collect the faults of
// the later ones too.
std::vector<PairReading> read_pairs(const job::Job& job, const RecordFiles& records,
                                    std::vector<Diagnostic>& faults, CovarianceReadings& reuse,
                                    const PairCalibrations* calibrations) {
    std::set<std::string> seen;
    // Faults found before this call are entered first, so a pair that meets one of them again does
    // not repeat it.
    for (const Diagnostic& d : faults) seen.insert(d.text());
    std::vector<PairReading> pairs;
    for (std::size_t k = 0; k < job.focals.size(); ++k) {
        PairReading p;
        p.job = pair_job(job, k);
        p.reading = calibrations ? read_calibrated_groups(p.job, records, calibrations->pairs[k])
                                 : read_groups(p.job, records, reuse);
        add_once(faults, seen, p.reading.faults);
        std::vector<Diagnostic> more;
        // These checks write to a list of their own because they append directly; add_once then
        // filters out what an earlier pair has already reported.
        constant_faults(p.job, p.reading, more);
        p.anchors = job_anchors(p.job, p.reading, more);
        add_once(faults, seen, more);
        pairs.push_back(std::move(p));
    }
    return pairs;
}

ReferenceReading read_reference(const job::Job& job, const RecordFiles& records,
                                CovarianceReadings& reuse, const PairCalibrations* calibrations) {
    // The reference takes the place of its own focal group, so its items are matched with
    // themselves and none drops out for being absent from a real focal group. Taking pair 0 as the
    // base requires at least one focal group.
    job::Job self = pair_job(job, 0);
    self.focal = self.reference;
    ReferenceReading r;
    // The reference may be given by a parameter table while some focal groups are given by
    // responses, so the presence of calibrations alone does not decide how it is read.
    r.reading = calibrations && job.reference.calibrated()
                    ? read_calibrated_groups(self, records, reference_calibrations(*calibrations))
                    : read_groups(self, records, reuse);
    return r;
}

outcome::GroupsOutcome groups_outcome_of(const job::Job& job, const std::vector<PairReading>& pairs,
                                         const ReferenceReading& reference,
                                         const tables::AbilitiesReading& estimates,
                                         std::ostream& warnings) {
    outcome::GroupsOutcome g;
    for (const job::FocalGroup& f : job.focals) g.names.push_back(f.name);
    g.parameterisation = job.run.parameterisation == Parameterisation::Intercept ? "intercept"
                                                                                 : "difficulty";
    g.purify = job.purify_scope == job::PurifyScope::Joint ? "joint" : "group";
    g.adjust_over = job.adjust_over_groups ? "items-and-groups" : "items";
    // Each pair has its own stream, so its messages can be given the group's name at the end.
    std::vector<std::ostringstream> said(pairs.size());
    if (!joint_purification(job)) {
        // Each pair exactly as its two-group run.
        std::vector<PairLinking> linked = link_pairs(pairs, estimates, {});
        // outcome_of receives the linking by move, so linked[k] must not be read after this loop.
        for (std::size_t k = 0; k < pairs.size(); ++k)
            g.pairs.push_back(outcome_of(pairs[k].job, pairs[k].reading, estimates,
                                         std::move(linked[k]), said[k]));
        joint_tests(job, pairs, reference, g);
    } else {
        // Rounds of every group linked without its own purification on the
        // named anchors less the items the last round's joint test flagged,
        // until the flagged set repeats.
        const linking::Purification& purify = job.linking.purify;
        const auto flagging = *joint_flagging(
            linking::purification_statistic(job.linking, job.run.model, job.run.has_matrices));
        std::vector<job::Job> jobs;
        // The copies have purification switched off, or each pair would remove further anchors by
        // its own tests on top of the joint removal. The same copies go to outcome_of, while the
        // jobs in `pairs` keep their settings.
        for (const PairReading& p : pairs) {
            jobs.push_back(p.job);
            jobs.back().linking.purify.enabled = false;
        }
        std::vector<std::set<int>> removed(pairs.size());
        // The optional tells "no round yet" from "a round that flagged nothing". If the first
        // round flags nothing, the second flags nothing too, which counts as a repeat, and the
        // rounds end as settled after two.
        std::optional<std::vector<std::string>> last;
        g.settled = false;
        for (int round = 0; round < purify.max_rounds; ++round) {
            g.pairs.clear();
            std::vector<std::vector<int>> anchors(pairs.size());
            // Anchors are filtered from the full named set, not from the last round's remainder,
            // so an item that is no longer flagged becomes an anchor again.
            for (std::size_t k = 0; k < pairs.size(); ++k)
                for (int a : pairs[k].anchors)
                    if (!removed[k].contains(a)) anchors[k].push_back(a);
            std::vector<PairLinking> linked = link_pairs(pairs, estimates, anchors, &jobs);
            for (std::size_t k = 0; k < pairs.size(); ++k) {
                // The stream is emptied each round, as g.pairs is, so only the last round's
                // messages are passed on; earlier rounds survive only as their lists of flagged
                // labels.
                said[k].str("");
                g.pairs.push_back(outcome_of(jobs[k], pairs[k].reading, estimates,
                                             std::move(linked[k]), said[k]));
            }
            joint_tests(job, pairs, reference, g);
            // Both lists run parallel to g.joint, so family.flagged[j] below refers to joint item
            // j. An item whose test was not computed still takes a position and is marked false.
            std::vector<float> raw;
            std::vector<bool> computed;
            for (const outcome::JointItem& item : g.joint) {
                raw.push_back((item.*flagging).p_value);
                computed.push_back((item.*flagging).status == Status::Computed);
            }
            // Flagging takes the purification's own adjustment and alpha, which may differ from
            // job.linking.adjust.
            const outcome::PFamily family =
                adjust::family(raw, computed, purify.adjust, purify.alpha);
            outcome::JointRound r;
            std::vector<std::set<int>> next(pairs.size());
            for (std::size_t j = 0; j < g.joint.size(); ++j) {
                if (!family.flagged[j]) continue;
                r.flagged.push_back(g.joint[j].label);
                // A joint item can have a different number in each pair, so removal goes by the
                // pair's own number. With items of 4, 0 and 2, item 4 leaves the first group's
                // anchors and item 2 the third's; the 0 removes nothing.
                for (std::size_t k = 0; k < pairs.size(); ++k)
                    if (g.joint[j].items[k] > 0) next[k].insert(g.joint[j].items[k]);
            }
            // The comparison must come before `last` is overwritten. It sees only the round just
            // before: flagging I3, then I3 and I7, then I3 and I7 again settles in round three,
            // but sets that alternate run to max_rounds and leave g.settled false.
            const bool repeated = last && *last == r.flagged;
            last = r.flagged;
            g.rounds.push_back(std::move(r));
            g.settled = repeated;
            if (repeated) break;
            removed = std::move(next);
        }
    }
    // This has to follow the rounds, as it works over the final pairs together, while the rounds
    // above replace g.pairs each time.
    if (job.adjust_over_groups) fill_p_families_across(g.pairs);
    // The long CSV's b1..bm columns are the test's over every group: a
    // group that lacks the items of most categories is written to as many.
    int most_steps = 0;
    for (const outcome::Outcome& o : g.pairs)
        if (o.polytomous) most_steps = std::max(most_steps, o.polytomous->most_steps);
    for (outcome::Outcome& o : g.pairs)
        if (o.polytomous) o.polytomous->most_steps = most_steps;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        const GroupsReading& r = pairs[k].reading;
        if (!r.reference_only.empty() || !r.focal_only.empty())
            warnings << "torvex: group " << in_quotes(g.names[k]) << ": " << left_out_line(r) << "\n";
        // Messages already carrying the program's prefix lose its 8 characters, so the group's
        // name can follow a single prefix. For a group B, "torvex: text" becomes "torvex: group",
        // the quoted name, then "text".
        std::istringstream lines(said[k].str());
        for (std::string line; std::getline(lines, line);)
            warnings << "torvex: group " << in_quotes(g.names[k]) << ": "
                     << (line.starts_with("torvex: ") ? line.substr(8) : line) << "\n";
    }
    return g;
}

int execute_groups(const job::Job& given, const std::vector<Diagnostic>& job_faults, Mode mode,
                   const Facilities& facilities, std::ostream& out, std::ostream& err, bool quiet) {
    std::vector<Diagnostic> faults = job_faults;
    const job::Job job = long_table_job(given, faults);
    // Without a focal group nothing below can work: read_reference builds on group 0 and the
    // concurrent branch uses pairs.front(). A long table that could not be expanded also ends here
    // when it leaves no focal groups.
    if (job.focals.empty()) return refuse(faults, err);
    groups_faults(job, faults);
    if (auto fault = pdf_fault(job)) faults.push_back(std::move(*fault));
    // Groups given by responses: read and checked on their stand-ins, as a
    // two-group run does, and calibrated by a run once everything passed.
    std::optional<PairCalibrations> calibrations;
    if (any_calibrated(job)) calibrations = read_pair_calibrations(job, faults);
    const PairCalibrations* calibrated = calibrations ? &*calibrations : nullptr;
    // The reference's covariance file is read once, not once a pair.
    CovarianceReadings reuse;
    std::vector<PairReading> pairs = read_pairs(job, facilities.records, faults, reuse, calibrated);
    const tables::AbilitiesReading estimates = job_abilities(job, faults);
    // Settings, calibration data, pairs and abilities have all been looked at by now, so one
    // refusal covers them. The reference is read by itself only after these have passed.
    if (!faults.empty()) return refuse(faults, err);
    ReferenceReading reference = read_reference(job, facilities.records, reuse, calibrated);
    // The reference was the last reader of this cache, so its kept readings are released before
    // the calibration and linking.
    reuse.kept.clear();
    if (!reference.reading.faults.empty()) return refuse(reference.reading.faults, err);

    if (mode == Mode::Check) {
        out << "job: " << escaped(job.path) << "\n";
        out << "title: " << job.title << "\n";
        out << model_line(job.run) << "\n";
        out << "reference: " << escaped(job.reference.path);
        if (!job.group_column.empty())
            out << " (the rows of " << in_quotes(job.group_reference) << " in its column "
                << in_quotes(job.group_column) << "; every other value a focal group)";
        out << "\n";
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            out << "focal group " << in_quotes(job.focals[k].name) << ": "
                << escaped(job.focals[k].file.path) << "; " << items_line(pairs[k].reading);
            if (!pairs[k].reading.reference_only.empty() || !pairs[k].reading.focal_only.empty())
                out << "; " << left_out_line(pairs[k].reading);
            out << "\n";
        }
        if (calibrations) {
            const job::CalibrationJob& c = job.calibration;
            out << "calibration: marginal maximum likelihood, " << c.points
                << " Gauss-Hermite points, at most " << c.max_cycles << " cycles, "
                << (job.concurrent ? "every group in one model (concurrent), each item's "
                                     "likelihood-ratio test over all groups"
                                   : "each group given by responses on its own, the reference once")
                << "\n";
        }
        out << "linking: "
            << (job.concurrent ? std::string("none (concurrent calibration)")
                               : std::string(linking::method_word(job.linking.method)));
        if (job.linking.method != linking::Method::Given && job.linking.purify.enabled)
            out << ", purified "
                << (job.purify_scope == job::PurifyScope::Joint ? "by the joint test over every "
                                                                  "group"
                                                                : "in each group on its own");
        out << "\n";
        out << "Wald tests' parameters: "
            << (job.run.parameterisation == Parameterisation::Intercept ? "intercept" : "difficulty")
            << "\n";
        out << "adjustment of p-values: " << linking::adjustment_word(job.linking.adjust) << " over "
            << (job.adjust_over_groups ? "items and groups" : "items") << "\n";
        if (job.outputs.csv)
            out << "outputs.csv: " << escaped(*job.outputs.csv) << " and "
                << escaped(joint_csv_path(*job.outputs.csv)) << "\n";
        if (job.outputs.json) out << "outputs.json: " << escaped(*job.outputs.json) << "\n";
        if (job.outputs.html) out << "outputs.html: " << escaped(*job.outputs.html) << "\n";
        if (job.outputs.pdf) out << "outputs.pdf: " << escaped(*job.outputs.pdf) << "\n";
        out << "nothing was computed or written\n";
        return EXIT_DONE;
    }

    if (calibrations) {
        // Each group calibrated, and every pair read again from the
        // estimates, as from the tables outputs.calibration would write.
        std::vector<Diagnostic> later;
        {
            // The inner block destroys `line` before refuse or the warnings write to the same
            // stream.
            CalibrationLine line(err);
            if (!job.concurrent) {
                later = calibrate_pairs(job, *calibrations, std::ref(line));
            } else {
                // The named anchors as a linking method names them.
                std::vector<int> anchors;
                if (!job.linking.anchors.empty()) {
                    // The changed method exists only in this copy, to make job_anchors look up the
                    // names; no mean-mean linking is done. A fault in the names goes into `later`
                    // and keeps the calibration from starting.
                    job::Job named = pairs.front().job;
                    named.linking.method = linking::Method::MeanMean;
                    anchors = job_anchors(named, pairs.front().reading, later);
                }
                if (later.empty())
                    later = calibrate_pairs_concurrently(job, *calibrations, pairs.front().reading,
                                                         anchors, std::ref(line));
            }
        }
        if (!later.empty()) return refuse(later, err);
        CovarianceReadings calibrated_reuse;
        pairs = read_pairs(job, facilities.records, later, calibrated_reuse, calibrated);
        if (!later.empty()) return refuse(later, err);
        reference = read_reference(job, facilities.records, calibrated_reuse, calibrated);
        if (!reference.reading.faults.empty()) return refuse(reference.reading.faults, err);
        // A concurrent model's DFIT takes each focal group's estimated
        // ability distribution, as a two-group run does.
        for (std::size_t k = 0; k < calibrations->likelihood_ratio.size(); ++k)
            pairs[k].job = concurrent_job(pairs[k].job, calibrations->likelihood_ratio[k]);
    }

    // Warnings are held back until the computation succeeds, so a linking error is reported
    // without them. Exceptions other than linking::Error are not caught here.
    std::ostringstream warnings;
    std::optional<outcome::GroupsOutcome> computed;
    try {
        computed = groups_outcome_of(job, pairs, reference, estimates, warnings);
        if (calibrations) {
            record_pair_calibrations(job, *calibrations, *computed);
            // Every pair carries the likelihood-ratio test over all groups;
            // its anchors' other statistics are constrained equal.
            for (std::size_t k = 0; k < calibrations->likelihood_ratio.size(); ++k) {
                computed->pairs[k].likelihood_ratio = calibrations->likelihood_ratio[k];
                mark_constrained_anchors(computed->pairs[k]);
            }
            mark_constrained_joint(job, *computed);
            // groups_outcome_of filled these families before the likelihood-ratio tests were
            // attached and the anchors marked, so they are filled again over the completed pairs.
            if (!calibrations->likelihood_ratio.empty() && job.adjust_over_groups)
                fill_p_families_across(computed->pairs);
        }
    } catch (const linking::Error& error) {
        return refuse({job::linking_fault(job, error)}, err);
    }
    err << warnings.str();
    const outcome::GroupsOutcome& g = *computed;
    // The callback only picks the writer for the stream it is handed; a kind not named in the
    // first three branches goes to the JSON writer.
    const int status = write_stream_outputs(job, [&](OutputKind kind, std::ostream& stream) {
        if (kind == OutputKind::Csv)
            csv::write_groups_csv(g, stream);
        else if (kind == OutputKind::JointCsv)
            csv::write_joint_csv(g, stream);
        else if (kind == OutputKind::Html)
            html::write_groups_page(g, stream);
        else
            json::write_groups_json(g, stream);
    }, err);
    // `quiet` drops the summary only: the warnings have already gone to `err`, and a failed write
    // returns its status with no summary.
    if (status != EXIT_DONE || quiet) return status;
    // When the JSON goes to standard output, the summary moves to `err` so that its lines do not
    // mix with the document.
    std::ostream& said = job.outputs.json == std::string("-") ? err : out;
    std::size_t flagged = 0;
    // The count is of the family that includes the linking error whenever the groups were linked,
    // in agreement with the wording added to the line below.
    const outcome::PFamily& family = g.linked ? g.wald_linked : g.wald;
    for (bool f : family.flagged) flagged += f ? 1 : 0;
    said << "torvex: " << g.names.size() << " focal groups, " << g.joint.size()
         << " items in the joint tests";
    if (!g.pairs.empty() && g.pairs.front().run.has_matrices)
        said << "; " << flagged << " flagged by the joint Wald test"
             << (g.linked ? " with the linking error" : "");
    said << "\n";
    // Each calibrated group's calibration (the reference's once); a
    // concurrent model's in one line below.
    const bool concurrent = !g.pairs.empty() && g.pairs.front().likelihood_ratio;
    // Side 0 is the reference and is visited for the first pair only. Three focal groups with
    // everything calibrated thus give four entries, one for the reference and three focal; a side
    // without a calibration is skipped.
    for (std::size_t k = 0; k < g.pairs.size() && !concurrent; ++k)
        for (std::size_t side = k == 0 ? 0 : 1; side < 2; ++side) {
            const auto& c = g.pairs[k].calibrations[side];
            if (!c) continue;
            said << "torvex: calibration of the "
                 << (side == 0 ? std::string("reference") : in_quotes(g.names[k]) + " focal")
                 << " group: " << c->status << " after " << c->cycles << " cycles, "
                 << shortest_text(c->persons) << " persons, log-likelihood "
                 << shortest_text(c->log_likelihood) << "\n";
            for (const std::string& m : c->messages) said << "torvex:   " << m << "\n";
        }
    if (concurrent) {
        // The test covers all groups at once, so the first pair's record serves for the whole run
        // and the flagged items are not summed over pairs.
        const outcome::LikelihoodRatioRecord& lr = *g.pairs.front().likelihood_ratio;
        std::size_t lr_flagged = 0;
        for (const bool f : lr.family.flagged) lr_flagged += f ? 1 : 0;
        const auto& c = g.pairs.front().calibrations[0];
        said << "torvex: concurrent calibration of every group: " << lr.status_final;
        if (c) said << " after " << c->cycles << " cycles";
        said << ", log-likelihood " << shortest_text(lr.log_likelihood)
             << "; likelihood-ratio test over all groups: " << lr_flagged << " of "
             << lr.family.flagged.size() << " flagged, " << lr.rounds.size()
             << (lr.rounds.size() == 1 ? " round" : " rounds") << "\n";
    }
    // The table gives each key with a pointer to its member of job.outputs, so the list follows
    // the table's order and names only outputs that were asked for. outputs.csv is the one key
    // that stands for two files.
    for (const auto& [key, path] : job::OUTPUT_KEYS)
        if (job.outputs.*path) {
            said << "torvex: wrote " << key << " " << escaped(*(job.outputs.*path)) << "\n";
            if (key == std::string("outputs.csv"))
                said << "torvex: wrote the joint tests " << escaped(joint_csv_path(*(job.outputs.*path)))
                     << "\n";
        }
    return EXIT_DONE;
}

}  // namespace torvex::batch
