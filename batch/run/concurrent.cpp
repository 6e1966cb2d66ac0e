/*
 * Calibrates several groups in one model and turns the result into the frames and covariance
 * blocks that a run reads as tables. calibrate_groups_concurrently first tests every item by
 * likelihood ratio, repeating with fewer anchors when purification is on, then fits a final model
 * with the surviving anchors shared and hands each group its part. calibrate_run chooses between
 * this and separate calibrations. concurrent_job and mark_constrained_anchors then apply the
 * resulting record to the run's job and to its outcome. Failures of the calibration are gathered
 * as faults, and a record with faults is not passed on by calibrate_run.
 */
#include "run/concurrent.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "adjust/adjust.hpp"
#include "calibration/concurrent.hpp"
#include "calibration/error.hpp"
#include "calibration/likelihood_ratio.hpp"
#include "numeric/single.hpp"
#include "run/outcome_of.hpp"
#include "run/p_families.hpp"

namespace torvex::batch {
namespace {

// A group's responses to the run's items, in the run's order.
calibration::Responses run_responses(const responses::ResponseData& data,
                                     const std::vector<std::string>& labels) {
    // Each label's column in the group's own file, looked up once and used for every row. Each
    // label has to be among the data's items: a label not found would give the index one past the
    // last column.
    std::vector<std::size_t> column;
    for (const std::string& label : labels)
        column.push_back(static_cast<std::size_t>(
            std::find(data.items.begin(), data.items.end(), label) - data.items.begin()));
    calibration::Responses r;
    r.items = static_cast<std::int32_t>(labels.size());
    r.weight = data.weights;
    r.cells.reserve(data.rows() * labels.size());
    // Cells go row by row with the items in the run's order, so with 3 items the cell of row 2,
    // item 1 (both from 0) lies at 2 * 3 + 1 = 7.
    for (std::size_t row = 0; row < data.rows(); ++row)
        for (const std::size_t k : column) r.cells.push_back(data.at(row, k));
    return r;
}

// Anything other than A or B comes out as "c", so callers pass item parameters only.
const char* prefix_of(calibration::Quantity q) {
    return q == calibration::Quantity::A ? "a" : q == calibration::Quantity::B ? "b" : "c";
}

// Group g's frame and covariance block from the concurrent calibration:
// each of its items' estimates, and the rows and columns of their model
// items' parameters.
void fill_group(CalibratedGroup& group, const calibration::ConcurrentCalibration& c,
                const calibration::ItemMap& map, int g, const std::vector<std::string>& labels,
                ModelKind model, const std::string& name) {
    const ModelInfo& m = model_info(model);
    tables::Frame& frame = group.frame;
    frame = {};
    frame.name = name;
    frame.rows = labels.size();
    frame.columns.push_back({"label", true, {}, labels});
    auto column = [&](const char* header, double calibration::ItemEstimate::*value) {
        tables::FrameColumn col{header, false, {}, {}};
        // The estimates are rounded to single precision before they enter the frame as doubles.
        // They are taken in the order of the calibration's items, which has to be that of the
        // labels for the rows to match.
        for (const calibration::ItemEstimate& item : c.items[static_cast<std::size_t>(g)])
            col.numbers.push_back(static_cast<double>(to_single(item.*value)));
        frame.columns.push_back(std::move(col));
    };
    if (m.has_a) column("a", &calibration::ItemEstimate::a);
    column("b", &calibration::ItemEstimate::b);
    if (m.has_c) column("c", &calibration::ItemEstimate::c);
    // Cleared first, so that a calibration without a covariance matrix leaves the group with none,
    // not with one from before. The caller decides whether that is a fault.
    group.covariance.reset();
    if (c.covariance.empty()) return;
    // The rows of the full matrix for each of the group's items, in its order.
    std::vector<std::size_t> rows;
    tables::CovarianceInput input;
    input.name = name + " (the concurrent calibration's covariance matrix)";
    const auto& columns = map.column[static_cast<std::size_t>(g)];
    // Going item by item puts an item's parameters next to each other, in the order the
    // calibration lists them. The map leads from the group's item to its model item; where groups
    // share a model item, the same rows go into each group's block.
    for (std::size_t j = 0; j < labels.size(); ++j)
        for (std::size_t r = 0; r < c.parameters.size(); ++r) {
            const calibration::ParameterRef& p = c.parameters[r];
            // The index alone does not identify an item's parameter, since the list can hold other
            // quantities too; the quantity has to be checked with it.
            const bool item = p.quantity == calibration::Quantity::A ||
                              p.quantity == calibration::Quantity::B ||
                              p.quantity == calibration::Quantity::C;
            if (item && p.index == columns[j]) {
                rows.push_back(r);
                input.row_names.push_back(std::string(prefix_of(p.quantity)) + "." + labels[j]);
            }
        }
    input.column_names = input.row_names;
    const std::size_t n = rows.size(), all = c.parameters.size();
    input.values.resize(n * n);
    // Picks the group's rows and columns out of the full matrix and stores them column by column.
    // With rows = {4, 7} and 10 parameters in all, i = 0 and k = 1 copies entry 4 * 10 + 7 = 47 to
    // values[2].
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t k = 0; k < n; ++k) input.values[k * n + i] = c.covariance[rows[i] * all + rows[k]];
    group.covariance = std::move(input);
}

}  // namespace

ConcurrentRun calibrate_concurrently(const job::Job& job, const std::vector<std::string>& labels,
                                     const std::vector<int>& anchors, Calibrations& calibrations,
                                     const CalibrationProgress& progress) {
    ConcurrentRun out = calibrate_groups_concurrently(
        job, labels, anchors, {&calibrations.groups[0], &calibrations.groups[1]},
        {job.reference.path, job.focal.path}, progress);
    // The means stay empty when a fault stops the work before the final model, and the record then
    // keeps its defaults. Entry 0 is the reference group, entry 1 the focal group.
    if (out.mean.size() == 2) {
        out.record.mean = out.mean[1];
        out.record.sd = out.sd[1];
        out.record.se_mean = out.se_mean[1];
        out.record.se_sd = out.se_sd[1];
    }
    return out;
}

ConcurrentRun calibrate_groups_concurrently(const job::Job& job,
                                            const std::vector<std::string>& labels,
                                            const std::vector<int>& anchors,
                                            const std::vector<CalibratedGroup*>& calibrated,
                                            const std::vector<std::string>& paths,
                                            const CalibrationProgress& progress) {
    ConcurrentRun out;
    outcome::LikelihoodRatioRecord& lr = out.record;
    const std::size_t n = labels.size();
    // The calibrated groups and the paths run in parallel: entry g of each is the same group, with
    // the reference at 0.
    const std::size_t G = calibrated.size();
    std::vector<calibration::Responses> groups;
    for (const CalibratedGroup* group : calibrated) groups.push_back(run_responses(group->data, labels));
    calibration::CalibrationSettings settings = calibration_settings(job);
    const linking::Settings& l = job.linking;
    // The named anchors (0-based); all items when none are named.
    std::vector<std::int32_t> named;
    if (anchors.empty())
        for (std::size_t i = 0; i < n; ++i) named.push_back(static_cast<std::int32_t>(i));
    else
        for (const int a : anchors) named.push_back(a - 1);
    // Every item is tested, the anchors included.
    std::vector<std::int32_t> studied(n);
    for (std::size_t i = 0; i < n; ++i) studied[i] = static_cast<std::int32_t>(i);

    const char* const both = G == 2 ? "reference and focal" : "reference and every focal";
    if (progress) progress(both, 0, false);
    const auto start = std::chrono::steady_clock::now();
    try {
        // The final model looks its anchors up by binary search, which needs them sorted. Later
        // rounds filter this list and so keep its order.
        std::sort(named.begin(), named.end());
        std::vector<std::int32_t> current = named;
        const int rounds = l.purify.enabled ? l.purify.max_rounds : 1;
        std::vector<calibration::LikelihoodRatio> tests;
        // Without purification the anchors are settled from the start. With it, only a round that
        // repeats the flags before it settles them; running out of rounds leaves this false.
        lr.settled = !l.purify.enabled;
        for (int round = 0; round < rounds; ++round) {
            tests = calibration::likelihood_ratio_dif(groups, studied, current, settings);
            // Reset in every round, so these columns end up holding the last round's tests alone.
            lr.g2.assign(n, NAN);
            lr.p.assign(n, NAN);
            lr.df.assign(n, 0);
            lr.status.assign(n, Status::Computed);
            lr.messages.assign(n, std::string());
            std::vector<bool> computed(n, false);
            for (const calibration::LikelihoodRatio& t : tests) {
                const auto i = static_cast<std::size_t>(t.item);
                lr.g2[i] = to_single(t.g2);
                lr.p[i] = to_single(t.p);
                lr.df[i] = t.df;
                lr.messages[i] = t.message;
                // A test without a finite p-value is kept out of both adjustments below, so it can
                // neither be flagged nor count towards the size of a family.
                computed[i] = std::isfinite(lr.p[i]);
                if (!computed[i]) lr.status[i] = Status::NotANumber;
            }
            // Purification flags by its own level and adjustment; the
            // outputs' family by the run's.
            const outcome::PFamily purified =
                adjust::family(lr.p, computed, l.purify.adjust, l.purify.alpha);
            outcome::LikelihoodRatioRecord::Round r;
            for (const std::int32_t a : current) r.anchors.push_back(a + 1);
            for (std::size_t i = 0; i < n; ++i)
                if (purified.flagged[i]) r.flagged.push_back(static_cast<int>(i) + 1);
            lr.family = adjust::family(lr.p, computed, l.adjust, l.alpha);
            // Compared before this round is stored, so back() is still the round before. Equal
            // flags would give the same anchors again, and so the same tests: if round 1 flags
            // item 2 of 5 and round 2, run without it, flags item 2 again, the loop ends. Only
            // neighbouring rounds are compared, so flags that alternate go on until the limit.
            const bool repeated = !lr.rounds.empty() && lr.rounds.back().flagged == r.flagged;
            lr.rounds.push_back(std::move(r));
            if (!l.purify.enabled) break;
            if (repeated) {
                lr.settled = true;
                break;
            }
            // The next round's anchors: the named ones less those flagged.
            std::vector<std::int32_t> next;
            // Filtered from the named anchors, not from the current ones, so an item dropped in an
            // earlier round comes back once it is no longer flagged.
            for (const std::int32_t a : named)
                if (!purified.flagged[static_cast<std::size_t>(a)]) next.push_back(a);
            if (next.empty()) {
                out.faults.push_back({FaultKind::Input, job.place_of("linking.purify.enabled"),
                                      "linking.purify: every anchor was flagged by the "
                                      "likelihood-ratio test, so no item is left to constrain "
                                      "the groups' scales"});
                break;
            }
            // If this was the last round allowed, the list made here is the one the final model
            // shares.
            current = std::move(next);
        }
        if (out.faults.empty()) {
            // The final model: the last round's anchors shared, every other
            // item free in each group.
            std::vector<std::int32_t> free;
            for (const std::int32_t a : current) lr.shared.push_back(a + 1);
            // Splits the items in two: with 5 items and current = {0, 2, 3, 4}, the record's
            // shared items are 1, 3, 4, 5 and the free list is {1}, numbered from 0.
            for (std::size_t i = 0; i < n; ++i)
                if (!std::binary_search(current.begin(), current.end(),
                                        static_cast<std::int32_t>(i)))
                    free.push_back(static_cast<std::int32_t>(i));
            const calibration::ItemMap map =
                calibration::shared_map(static_cast<std::int32_t>(G), static_cast<std::int32_t>(n), free);
            // The final model's cycles are shown (the tests' fits run in
            // parallel and show none).
            if (progress)
                settings.on_cycle = [&progress, both](const calibration::Progress& p) {
                    progress(both, p.cycle, false);
                };
            const calibration::ConcurrentCalibration c =
                calibration::calibrate_concurrent(groups, map, settings);
            out.mean = c.mean;
            out.sd = c.sd;
            out.se_mean = c.se_mean;
            out.se_sd = c.se_sd;
            lr.log_likelihood = c.log_likelihood;
            lr.status_final = calibration::status_name(c.status);
            for (int g = 0; g < static_cast<int>(G); ++g) {
                CalibratedGroup& group = *calibrated[static_cast<std::size_t>(g)];
                const std::string& path = paths[static_cast<std::size_t>(g)];
                calibration::Calibration summary;
                // Copies only the summary part that both calibration types share. The items differ
                // by group and are filled in separately.
                static_cast<calibration::RunSummary&>(summary) = c;
                summary.items = c.items[static_cast<std::size_t>(g)];
                // Each group's items in its file's order, as a calibration of
                // its own gives them (the run's items; those left out NaN).
                std::vector<calibration::ItemEstimate> in_file(group.data.items.size());
                // Starts every item of the file as not identified. The loop below then overwrites
                // those in the run, so whatever it does not reach keeps NaN estimates and this
                // message.
                for (calibration::ItemEstimate& e : in_file) {
                    e.a = e.b = e.c = e.se_a = e.se_b = e.se_c = NAN;
                    e.status = calibration::ItemStatus::NotIdentified;
                    e.message = "not among the run's items";
                }
                for (std::size_t j = 0; j < n; ++j) {
                    const auto k = static_cast<std::size_t>(
                        std::find(group.data.items.begin(), group.data.items.end(), labels[j]) -
                        group.data.items.begin());
                    in_file[k] = summary.items[j];
                }
                summary.items = std::move(in_file);
                // Stored before fit_items, which is given the group and not the summary.
                group.result = std::move(summary);
                // Item fit over the group's own estimated ability
                // distribution (the reference group's N(0, 1)); the items
                // not in the run have no estimates and are left out.
                fit_items(group, settings, c.mean[static_cast<std::size_t>(g)],
                          c.sd[static_cast<std::size_t>(g)]);
                fill_group(group, c, map, g, labels, job.run.model, path);
                // A missing matrix matters only to a run that uses matrices. The loop goes on
                // after the fault, so each group without one is reported under its own path.
                if (job.run.has_matrices && !group.covariance)
                    out.faults.push_back(
                        {FaultKind::Input, Place::in_file(path),
                         "the concurrent calibration gave no covariance matrix (status " +
                             lr.status_final +
                             "): set model.matrices = false to compare the estimates alone"});
            }
        }
    } catch (const calibration::Error& error) {
        // Only the calibration's own errors become a fault; any other exception passes through to
        // the caller.
        out.faults.push_back({FaultKind::Input, job.place_of("linking.method"),
                              std::string("the concurrent calibration cannot be done: ") +
                                  error.what()});
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The groups are fitted together, so each gets the whole elapsed time, tests included; adding
    // the groups' times would count it more than once. This and the closing progress call are
    // reached after a caught error as well.
    for (CalibratedGroup* group : calibrated) group->seconds = seconds;
    if (progress) progress(both, 0, true);
    return out;
}

CalibratedRun calibrate_run(const job::Job& job, const GroupsReading& reading,
                            Calibrations& calibrations, const CalibrationProgress& progress) {
    CalibratedRun out;
    if (!job.concurrent) {
        calibrate_groups(job, calibrations, progress);
        // Copied, so the calibrations keep their own list of faults too.
        out.faults = calibrations.faults;
        return out;
    }
    std::vector<int> anchors;
    if (!job.linking.anchors.empty()) {
        // The anchors as a linking method names them.
        job::Job named = job;
        // The changed method serves the anchor lookup only; the calibration below gets the job as
        // it was given.
        named.linking.method = linking::Method::MeanMean;
        anchors = job_anchors(named, reading, out.faults);
        if (!out.faults.empty()) return out;
    }
    ConcurrentRun run =
        calibrate_concurrently(job, reading.groups.labels, anchors, calibrations, progress);
    out.faults = std::move(run.faults);
    // Set only when nothing failed, so a present record tells later steps that a concurrent run
    // was completed.
    if (out.faults.empty()) out.likelihood_ratio = std::move(run.record);
    return out;
}

void mark_constrained_anchors(outcome::Outcome& o) {
    if (!o.likelihood_ratio) return;
    for (const int anchor : o.likelihood_ratio->shared) {
        const auto i = static_cast<std::size_t>(anchor - 1);
        if (i >= o.status.size()) continue;
        // Only statuses that stand for a finished computation are replaced. One such as
        // missing_input stays, so the reason a value is absent is not lost.
        for (Status& status : o.status[i])
            if (status == Status::Computed || status == Status::NotANumber)
                status = Status::ConstrainedEqual;
    }
    // Comes after all the statuses are changed, so that the families are formed from the final
    // ones. An outcome without the record returned earlier and keeps its families untouched.
    fill_p_families(o);
}

job::Job concurrent_job(const job::Job& job, const outcome::LikelihoodRatioRecord& record) {
    job::Job out = job;
    // Giving either the mean or the SD in the job is enough to keep both of the job's values: with
    // dfit.mean alone set, the estimated SD is not used. A distribution from estimates is left as
    // it is.
    if (job.abilities.source == AbilitySource::Normal && !job.places.count("dfit.mean") &&
        !job.places.count("dfit.sd")) {
        out.abilities.mean = record.mean;
        out.abilities.sd = record.sd;
    }
    return out;
}

}  // namespace torvex::batch
