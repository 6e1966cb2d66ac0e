/*
 * Turns a finished run into plain text for the console: the job, model, items, calibrations,
 * linking, flagged items, abilities, DTF, replication, threads, warnings and output files.
 * write_summary drives it and fixes the order of the lines. The helpers in the unnamed namespace
 * stream whole lines, while the functions outside it return one line without its newline, so that
 * the caller can append to it or end it. Estimates, p-values and flags are read from the Outcome
 * as stored; only counts and one sum of persons are worked out here.
 */
#include "run/summary.hpp"

#include <algorithm>
#include <charconv>

#include "common/quoted.hpp"
#include "linking/settings.hpp"
#include "numeric/shortest.hpp"
#include "outcome/fields.hpp"
#include "parallel/pool.hpp"

namespace torvex::batch {
namespace {

// Where A and K came from: given, left to their defaults, or linked.
void equating_lines(const job::Job& job, const outcome::Outcome& o, std::ostream& out) {
    // The constants come from the outcome, so they are the ones the run used, linked or not. The
    // line is left open after the colon for the branches below to finish.
    out << "equating: A = " << shortest_text(o.run.equating.A)
        << ", K = " << shortest_text(o.run.equating.K) << ": ";
    if (!o.linking) {
        // One of the two keys is enough to say "given", even if the job sets A alone and K keeps
        // the value it already had.
        const bool given = job.places.count("equating.a") > 0 ||
                           job.places.count("equating.k") > 0;
        out << (given ? "given in [equating]" : "no [equating] or [linking] given") << "\n";
        return;
    }
    const linking::Record& record = *o.linking;
    // The anchors of the first round, which later rounds may change; their own counts follow round
    // by round. Needs a record with at least one round, as front() of an empty vector is
    // undefined.
    const std::size_t anchors = record.rounds.front().anchors.size();
    // "(all items)" appears when the anchors number as many as the labels: 20 anchors, 20 labels
    // and 3 rounds give "from 20 anchors (all items), 3 rounds".
    out << "linked by " << linking::method_word(record.settings.method) << " from " << anchors
        << (anchors == 1 ? " anchor" : " anchors")
        << (anchors == o.labels.size() ? " (all items)" : "") << ", " << record.rounds.size()
        << (record.rounds.size() == 1 ? " round" : " rounds");
    // Without purification there is no search that could settle, so the word is left out rather
    // than printed as "not settled".
    if (record.settings.purify.enabled) out << (record.settled ? ", settled" : ", not settled");
    out << "\n";
    if (const auto& e = record.error) {
        // The source is chosen in order: blocks when the matrices were not full, whatever else is
        // present; then full matrices if either group was calibrated from responses; otherwise the
        // covariance files.
        out << "standard errors: A " << shortest_text(e->se_A) << ", K " << shortest_text(e->se_K)
            << ", covariance " << shortest_text(e->cov_AK) << " (delta method, from the "
            << (!e->full_matrices               ? "items' own blocks"
                : o.calibrations[0] || o.calibrations[1] ? "full covariance matrices"
                                                         : "covariance files")
            << ")\n";
    }
    if (job.given_constants_unused) out << unused_constants(job) << "\n";
    // The criterion and its evaluation count are printed for these two methods only; for another
    // method the rounds show just the constants and the anchors.
    const bool criterion = record.settings.method == linking::Method::Haebara ||
                           record.settings.method == linking::Method::StockingLord;
    for (std::size_t r = 0; r < record.rounds.size(); ++r) {
        const linking::Round& round = record.rounds[r];
        out << "round " << r + 1 << ": A = " << shortest_text(round.A)
            << ", K = " << shortest_text(round.K) << ", " << round.anchors.size()
            << (round.anchors.size() == 1 ? " anchor" : " anchors");
        if (criterion)
            out << ", criterion " << shortest_text(round.criterion) << " after "
                << round.iterations << " evaluations";
        // These are the items flagged in this one round, not a running total, so the figures of
        // successive rounds must not be added up.
        if (record.settings.purify.enabled) out << ", " << round.flagged.size() << " flagged";
        out << "\n";
    }
}

// Each group's calibration from its responses: its status, cycles and fit.
void calibration_lines(const outcome::Outcome& o, std::ostream& out) {
    // A concurrent calibration is one model of both groups: its line
    // below gives the joint figures.
    for (std::size_t g = 0; g < o.calibrations.size() && !o.likelihood_ratio; ++g) {
        // A group without a calibration record gets no line, so a run may show a line for one
        // group and none for the other.
        if (!o.calibrations[g]) continue;
        const outcome::CalibrationRecord& c = *o.calibrations[g];
        out << "calibration of the " << (g == 0 ? "reference" : "focal") << " group: " << c.status
            << " after " << c.cycles << (c.cycles == 1 ? " cycle" : " cycles") << ", "
            << shortest_text(c.persons) << " persons, " << c.items << " items, " << c.points
            << " points, log-likelihood " << shortest_text(c.log_likelihood) << ", AIC "
            << shortest_text(c.aic) << ", BIC " << shortest_text(c.bic) << "\n";
        for (const std::string& m : c.messages) out << "  " << m << "\n";
    }
    // S-X^2 of each calibrated group: the items it was computed for, and
    // those whose p-value is below the run's alpha (unadjusted).
    for (std::size_t g = 0; g < o.calibrations.size(); ++g) {
        if (!o.calibrations[g]) continue;
        const outcome::CalibrationRecord& c = *o.calibrations[g];
        // Both counts come from one pass. sx2_status and p_sx2 run in parallel, one entry per
        // item, and p_sx2 is read only where the status says "computed".
        std::size_t computed = 0, below = 0;
        for (std::size_t i = 0; i < c.sx2_status.size(); ++i)
            if (c.sx2_status[i] == "computed") {
                ++computed;
                // Strictly below: a p equal to alpha is not counted, and neither is a NaN, since
                // comparing it is false.
                below += c.p_sx2[i] < o.alpha ? 1 : 0;
            }
        out << "item fit (S-X2) in the " << (g == 0 ? "reference" : "focal") << " group: "
            << computed << " of " << c.sx2_status.size() << " items computed, " << below
            << " with p below " << shortest_text(o.alpha) << "\n";
    }
    if (const auto& lr = o.likelihood_ratio) {
        // "tested" counts the items whose status lets a p-value be shown, "flagged" the stored
        // flags of the family, which must be as long as the status list.
        std::size_t flagged = 0, tested = 0;
        for (std::size_t i = 0; i < lr->status.size(); ++i) {
            tested += outcome::p_shown(lr->status[i]) ? 1 : 0;
            flagged += lr->family.flagged[i] ? 1 : 0;
        }
        // The joint figures (cycles, items, log-likelihood, AIC, BIC) are read from the first
        // record, which therefore has to exist whenever likelihood_ratio is set.
        const outcome::CalibrationRecord& c = *o.calibrations[0];
        // Persons are the one figure summed over the groups: records of 500 and 450 persons print
        // 950. A missing second record adds zero.
        const double persons = c.persons + (o.calibrations[1] ? o.calibrations[1]->persons : 0.0);
        // "settled" or "not settled" is said only when there was more than one round. The anchors
        // are those of the last round, so the list of rounds must not be empty.
        out << "concurrent calibration: " << lr->status_final << " after " << c.cycles
            << " cycles, " << shortest_text(persons) << " persons, " << c.items << " items, "
            << c.points << " points, log-likelihood " << shortest_text(c.log_likelihood)
            << ", AIC " << shortest_text(c.aic) << ", BIC " << shortest_text(c.bic)
            << "; focal mean "
            << shortest_text(lr->mean) << " (SE " << shortest_text(lr->se_mean) << "), sd "
            << shortest_text(lr->sd) << " (SE " << shortest_text(lr->se_sd)
            << ") on the reference scale\n"
            << "likelihood-ratio test: " << flagged << " of " << tested << " flagged, "
            << lr->rounds.size() << (lr->rounds.size() == 1 ? " round" : " rounds")
            << (lr->rounds.size() > 1 ? (lr->settled ? ", settled" : ", not settled") : "")
            << ", the last with " << lr->rounds.back().anchors.size() << " anchors\n";
    }
}

// The items each test flagged in the outputs, of the items it tested.
void flagged_line(const job::Job& job, const outcome::Outcome& o, std::ostream& out) {
    // Pairs each statistic with the Outcome member holding its flags, so one loop serves all six
    // tests. A new test needs a row here with the matching family, or its flags would be counted
    // under another name.
    const struct {
        Statistic statistic;
        const outcome::PFamily outcome::Outcome::*family;
    } tests[] = {{Statistic::CHI, &outcome::Outcome::chi},
                 {Statistic::ESA, &outcome::Outcome::esa},
                 {Statistic::H, &outcome::Outcome::h},
                 {Statistic::CHI_LINKED, &outcome::Outcome::chi_linked},
                 {Statistic::ESA_LINKED, &outcome::Outcome::esa_linked},
                 {Statistic::H_LINKED, &outcome::Outcome::h_linked}};
    // Leaves before the heading is written, so that no empty list follows it.
    if (!o.run.has_matrices) {
        out << "flagged: no test without matrices (model.matrices = false)\n";
        return;
    }
    // Alpha and the adjustment are only named here; the flags counted below were decided when the
    // families were filled.
    out << "flagged (adjusted p below " << shortest_text(job.linking.alpha) << ", adjustment "
        << linking::adjustment_word(job.linking.adjust) << "):";
    // A space before the first test and a comma before later ones. It changes only after a test is
    // printed, so skipped tests leave no stray comma.
    const char* separator = " ";
    for (const auto& test : tests) {
        // A test the model does not have is left out altogether instead of reading "0 of 0".
        if (!model_has(o.run.model, o.run.has_matrices, test.statistic)) continue;
        // The linking-aware tests only where A and K carry an error.
        if (test.statistic != outcome::plain_statistic(test.statistic) &&
            !(o.linking && o.linking->error))
            continue;
        std::size_t tested = 0, flagged = 0;
        for (std::size_t i = 0; i < o.status.size(); ++i) {
            // Items whose test was not computed stay out of the denominator: 20 items with 2 not
            // computed and 3 flagged print "3 of 18".
            tested += o.status[i][static_cast<int>(test.statistic)] == Status::Computed ? 1 : 0;
            flagged += (o.*test.family).flagged[i] ? 1 : 0;
        }
        // A linking-aware statistic takes the name of its plain one plus " linked", so CHI_LINKED
        // prints as "Lord's chi-square linked".
        const Statistic plain = outcome::plain_statistic(test.statistic);
        out << separator << (plain == Statistic::CHI ? "Lord's chi-square"
                             : plain == Statistic::ESA ? "Z(ESA)"
                                                       : "Z(H)")
            << (plain != test.statistic ? " linked" : "") << " " << flagged << " of " << tested;
        separator = ", ";
    }
    out << "\n";
}

// The items replication flagged per index, of the items it replicated.
void replication_flagged_line(const job::Job& job, const outcome::Outcome& o, std::ostream& out) {
    // Reads o.replication without testing it; write_summary calls this only when replication was
    // run.
    out << "flagged by replication (adjusted p below " << shortest_text(job.linking.alpha)
        << ", adjustment " << linking::adjustment_word(job.linking.adjust) << "):";
    const char* separator = " ";
    // With no index to list, the loop below does nothing and this text ends the line instead.
    if (outcome::replicated_indices(o).empty()) out << " no index without matrices (model.matrices = false)";
    for (const replication::IndexInfo& info : outcome::replicated_indices(o)) {
        std::size_t tested = 0, flagged = 0;
        // The families are indexed by the enum value of the index, and their flags run parallel to
        // the replicated items.
        const outcome::PFamily& family = o.replication->families[static_cast<int>(info.index)];
        for (std::size_t i = 0; i < o.replication->items.size(); ++i) {
            tested += o.replication->items[i][info.index].status == Status::Computed ? 1 : 0;
            flagged += family.flagged[i] ? 1 : 0;
        }
        out << separator << info.name << " " << flagged << " of " << tested;
        separator = ", ";
    }
    out << "\n";
    // Items whose indices had too few usable draws, said apart from the
    // warnings that list them.
    std::size_t few = 0;
    // An item counts once however many of its indices fell short, because any_of stops at the
    // first.
    for (const replication::ItemReplication& item : o.replication->items)
        few += std::any_of(item.index.begin(), item.index.end(),
                           [](const replication::IndexReplication& x) {
                               return x.status == Status::TooFewDraws;
                           })
                   ? 1
                   : 0;
    // The limit is held in tenths, so multiplying by ten gives a percentage: 8 of ten would print
    // as 80 %.
    if (few > 0)
        out << "too few usable draws (below " << replication::USABLE_DRAWS_OF_TEN * 10
            << " %): " << few << (few == 1 ? " item" : " items")
            << ", not reported (too_few_draws; see the warnings)\n";
}

// "; replication p = 0.04 (999 draws)" after a replicated DTF, or why it
// has none; nothing without replication.
std::string dtf_replication_text(const outcome::Outcome& o) {
    // Each non-empty text starts with "; " because it continues the DTF line, whose newline the
    // caller writes.
    if (!o.replication) return "";
    const replication::IndexReplication& r = o.replication->dtf;
    if (r.status != Status::Computed) return std::string("; replication: ") + status_name(r.status);
    return "; replication p = " + shortest_text(r.p) + " (" + std::to_string(r.draws) + " draws)";
}

}  // namespace

// Built from the settings alone, so it can be worded before any draw is made. A null other than
// Oshima gets the focal wording, so a further null would need its own case.
std::string replication_line(const replication::Settings& s) {
    return "replication: " + std::to_string(s.draws) + " draws per item, seed " +
           std::to_string(s.seed) + ", null " + replication::null_word(s.null) +
           (s.null == replication::Null::Oshima
                ? " (both groups' draws centred on the reference estimates)"
                : " (both groups' draws centred on the focal estimates on the reference scale)") +
           (s.relink ? ", A and K linked again in every draw" : ", A and K fixed");
}

// With `redraws` false the counts of repeated draws are left out and only the choice of covariance
// is told.
std::string drawing_line(const replication::Drawing& drawing, bool redraws) {
    std::string line = "replication draws: ";
    const char* groups[2] = {"reference", "focal"};
    for (std::size_t g = 0; g < 2; ++g) {
        const replication::GroupDrawing& d = drawing[g];
        // Decides the unit of a repeated draw too: a full matrix draws all items jointly, so a
        // whole vector is repeated; with separate blocks only one item's draw is.
        const bool full = d.covariance == replication::DrawCovariance::Full;
        line += std::string(g == 0 ? "" : "; ") + groups[g] + " " +
                replication::covariance_word(d.covariance) +
                (full ? " (its covariance file's matrix, every item jointly)"
                      : " (each item's own block)");
        if (redraws)
            line += ", " + std::to_string(d.redraws) +
                    (full ? " vectors" : " item draws") + " drawn again out of range";
    }
    return line;
}

std::string model_words(ModelKind kind) {
    return std::string(parameters_name(kind)) + (model_info(kind).fixed_c ? " with a fixed c" : "");
}

std::string model_line(const RunSettings& run) {
    return "model: " + model_words(run.model) + ", D = " + shortest_text(run.D) +
           (run.has_matrices ? ", with variance-covariance matrices" : ", without matrices");
}

// Missing input is mentioned only when there is some: 40 items matched by label with one
// incomplete give "items: 40, matched by label, 1 item with missing input".
std::string items_line(const GroupsReading& reading) {
    std::string line = "items: " + std::to_string(reading.groups.items()) +
                       (reading.by_label ? ", matched by label" : ", matched by position");
    if (reading.items_missing > 0)
        line += ", " + std::to_string(reading.items_missing) +
                (reading.items_missing == 1 ? " item" : " items") + " with missing input";
    return line;
}

// For a normal distribution `estimates` and `missing` are ignored; they describe a file of
// abilities.
std::string ability_line(const AbilitySettings& a, std::size_t estimates, std::size_t missing) {
    if (a.source == AbilitySource::Normal)
        return "dfit: focal abilities normal, mean " + shortest_text(a.mean) + " and sd " +
               shortest_text(a.sd) + " on the focal scale, " + std::to_string(a.points) +
               " Gauss-Hermite points";
    // The parenthesis opened before the column name is closed by the scale in the last return, so
    // text added in between stays inside it.
    std::string line = "dfit: focal abilities from " + escaped(a.file) + " (column \"" +
                       escaped(a.column) +
                       "\", " + std::to_string(estimates) +
                       (estimates == 1 ? " estimate" : " estimates");
    if (missing > 0) line += ", " + std::to_string(missing) + " missing";
    return line + (a.focal_scale ? ", on the focal scale)" : ", on the reference scale)");
}

// Quotes the constants as the job holds them, not those of the outcome, which the equating line
// has already shown.
std::string unused_constants(const job::Job& job) {
    return "[equating] of the job (A = " + shortest_text(job.run.equating.A) +
           ", K = " + shortest_text(job.run.equating.K) +
           ") not used: linking.method is set on the command line";
}

std::string threads_line() {
    return "threads: " + parallel::thread_words(parallel::thread_choice());
}

// Only reports: the "written" lines come from the job's settings and test nothing on disk, so call
// this after the outputs have been written. `warnings` is the caller's count.
void write_summary(const job::Job& job, const GroupsReading& reading, const outcome::Outcome& o,
                   std::size_t warnings, std::ostream& out) {
    out << "job: " << escaped(job.path) << "\n";
    out << model_line(o.run) << "\n";
    out << items_line(reading) << "\n";
    calibration_lines(o, out);
    equating_lines(job, o, out);
    flagged_line(job, o, out);
    out << ability_line(o.dfit.settings, o.dfit.points, o.dfit.missing);
    // Narrowing to float drops the digits beyond about seven, so rounding noise such as
    // 0.30000000000000004 becomes the same float as 0.3.
    if (o.dfit.settings.source == AbilitySource::Normal)
        out << "; mean " << shortest_text(static_cast<float>(o.dfit.mean)) << " and sd "
            << shortest_text(static_cast<float>(o.dfit.sd)) << " on the reference scale";
    out << "\n";
    out << "DTF: ";
    // Without a DTF to show, its status is named instead and the replication text is not asked
    // for.
    if (values_shown(o.dfit.dtf))
        out << shortest_text(o.dfit.DTF) << " over " << o.dfit.items
            << (o.dfit.items == 1 ? " item" : " items") << dtf_replication_text(o) << "\n";
    else
        out << "not computed (" << status_name(o.dfit.dtf) << ")\n";
    if (o.replication) {
        out << replication_line(o.replication->settings) << "\n";
        // The draws are done by now, hence `true`: the line includes how many were repeated.
        out << drawing_line(o.replication->drawing, true) << "\n";
        replication_flagged_line(job, o, out);
    }
    out << threads_line() << "\n";
    out << "warnings: ";
    if (warnings == 0)
        out << "none\n";
    else
        out << warnings << " (on standard error)\n";
    for (const auto& [key, path] : job::OUTPUT_KEYS) {
        // Each key is paired with a pointer to an optional path in the outputs; one that was not
        // set is skipped before the path is read.
        if (!(job.outputs.*path)) continue;
        const std::string& target = *(job.outputs.*path);
        // A target of "-" stands for standard output and is named so rather than as a path.
        out << "written: " << (target == "-" ? "standard output" : escaped(target)) << " (" << key
            << ")\n";
    }
    for (const job::CalibrationFile& file : job::calibration_files(job))
        out << "written: " << escaped(file.path) << " (outputs.calibration)\n";
}

}  // namespace torvex::batch
