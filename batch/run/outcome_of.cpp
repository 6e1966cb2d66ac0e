/*
 * Turns a job and its read groups into the finished outcome, and collects beforehand the faults
 * that would spoil the numbers. job_anchors, constant_faults and job_abilities append diagnostics
 * to a shared list instead of throwing. The anchors then go to link_pair, which settles A and K in
 * a copy of the job's run settings, and outcome_of computes the indices with that copy. The order
 * matters: linking sets the constants compute() works with, and replication adds to the outcome
 * compute() has filled.
 */
#include "run/outcome_of.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <utility>

#include "indices/dfit.hpp"
#include "indices/item_curves.hpp"
#include "numeric/shortest.hpp"

#include "job/bounds.hpp"
#include "job/linking_faults.hpp"
#include "linking/error.hpp"
#include "linking/anchors.hpp"
#include "run/link.hpp"
#include "run/linked.hpp"
#include "run/replicate.hpp"

#ifndef TORVEX_VERSION
// Lets a build that sets no version compile; its outcomes carry this word instead.
#define TORVEX_VERSION "unknown"
#endif

namespace torvex::batch {
namespace {

// The format is echoed for record files only; for the other forms it is left empty even if the job
// sets one.
outcome::InputEcho input_echo(const job::GroupFile& file) {
    return {file.path, form_word(file.form),
            file.form == job::FileForm::Record ? file.format : std::string(), file.skip,
            file.covariance};
}

// Copies what the job alone determines. The matching, the kind of covariances and the labels left
// out depend on more than these fields and are added by outcome_of.
outcome::JobEcho job_echo(const job::Job& job) {
    outcome::JobEcho echo;
    echo.path = job.path;
    echo.items = job.items;
    echo.reference = input_echo(job.reference);
    echo.focal = input_echo(job.focal);
    echo.report = job.outputs.report;
    echo.csv = job.outputs.csv;
    echo.json = job.outputs.json;
    echo.html = job.outputs.html;
    echo.pdf = job.outputs.pdf;
    echo.chart = job.outputs.chart;
    return echo;
}

}  // namespace

// Each label brings its own leading space, so labels A1 and A2 in the reference only give
// "reference only: A1 A2; focal only: none".
std::string left_out_line(const GroupsReading& reading) {
    auto list = [](const std::vector<std::string>& labels) {
        std::string text;
        for (const std::string& label : labels) text += " " + label;
        return labels.empty() ? std::string(" none") : text;
    };
    return "left out (match = \"common\"): reference only:" + list(reading.reference_only) +
           "; focal only:" + list(reading.focal_only);
}

// An empty result has two meanings: nothing to link (constants given, or groups not read
// completely), or anchors refused. Only an added fault tells them apart.
std::vector<int> job_anchors(const job::Job& job, const GroupsReading& reading,
                             std::vector<Diagnostic>& faults) {
    if (!reading.complete || job.linking.method == linking::Method::Given) return {};
    std::vector<int> anchors;
    try {
        anchors = checked_anchors(job.linking, job.run, reading.groups);
    } catch (const linking::Error& error) {
        faults.push_back(job::linking_fault(job, error));
        return {};
    }
    // Linking reads each anchor's b in both groups, a (but mean-sigma) and
    // c (the curves' methods): one missing (NA) would make the constants
    // NaN, so such anchors are refused with their values rather than linked.
    const linking::Method method = job.linking.method;
    const auto read = [method](Parameter p) {
        if (p == Parameter::A) return method != linking::Method::MeanSigma;
        if (p == Parameter::C)
            return method == linking::Method::Haebara || method == linking::Method::StockingLord;
        return true;
    };
    // Limits the anchors spelled out in the message, not those counted.
    constexpr std::size_t SHOWN = 5;
    std::size_t count = 0;
    std::string shown;
    for (const int number : anchors) {
        const auto i = static_cast<std::size_t>(number - 1);
        if (reading.groups.polytomous(i)) continue;  // read whole or refused
        std::string missing;
        // A parameter the model lacks or the method does not read may be missing: under mean-sigma
        // an anchor with a = NA and a finite b passes.
        for (const auto& [group, name] : {std::pair{&reading.groups.reference, "reference"},
                                          std::pair{&reading.groups.focal, "focal"}})
            for (Parameter p : {Parameter::A, Parameter::B, Parameter::C})
                if (job.run.has(p) && read(p) && !std::isfinite((*group)[p][i]))
                    missing += std::string(missing.empty() ? "" : ", ") + parameter_name(p) +
                               " = " + (std::isnan((*group)[p][i]) ? "NA" : "inf") + " in the " +
                               name + " group";
        if (missing.empty()) continue;
        // The count before the increment is compared, so anchors 0 to 4 are described. With seven
        // bad anchors the message says 7, describes five and ends in "; ...".
        if (count++ < SHOWN) {
            const std::string& label = reading.groups.labels[i];
            shown += std::string(count == 1 ? "" : "; ") + "item " + std::to_string(number) +
                     (label.empty() ? "" : " (\"" + label + "\")") + ": " + missing;
        }
    }
    // All bad anchors share one diagnostic, and no anchor is returned, not even the complete ones.
    if (count > 0) {
        faults.push_back({FaultKind::Input, job.place_of("linking.anchors"),
                          "linking: " + std::to_string(count) +
                              (count == 1 ? " anchor misses a value" : " anchors miss values") +
                              " the linking reads (" + shown + (count > SHOWN ? "; ..." : "") +
                              "), which would make A and K NaN: leave " +
                              (count == 1 ? "it" : "them") +
                              " out of linking.anchors, or give the values"});
        return {};
    }
    return anchors;
}

namespace {

// NaN and infinity fail here too, so callers need no separate test for them.
bool within_single(double x) {
    return std::isfinite(x) && std::fabs(x) <= static_cast<double>(FLT_MAX);
}

// Whether every point of the normal distribution under `equating` stays
// within single precision.
bool points_within_single(const AbilitySettings& a, const Equating& equating) {
    // No points at all counts as a failure. The scaled sd and mean are worked out in double, where
    // an overflow of single precision still shows as a number: A = 1e30 and sd = 1e10 give 1e40,
    // which is refused.
    const AbilityPoints points = normal_abilities(equating, a.mean, a.sd, a.points);
    if (points.theta.empty()) return false;
    return std::all_of(points.theta.begin(), points.theta.end(), within_single) &&
           within_single(static_cast<double>(equating.A) * a.sd) &&
           within_single(static_cast<double>(equating.A) * a.mean + equating.K);
}

}  // namespace

// What batch runs do not give for a test with polytomous items, refused at
// its key: the fixed-width report (the dialogue's, of dichotomous items).
void polytomous_faults(const job::Job& job, const GroupsReading& reading,
                       std::vector<Diagnostic>& faults) {
    // The early return also keeps the loop from asking about items when there is no list of
    // models.
    if (!reading.complete || reading.groups.models.empty()) return;
    bool any = false;
    for (std::size_t i = 0; i < reading.groups.items(); ++i) any = any || reading.groups.polytomous(i);
    if (!any) return;
    auto refuse = [&](const std::string& key, const std::string& what) {
        faults.push_back({FaultKind::Settings, job.place_of(key),
                          key + ": the test has polytomous items, and " + what});
    };
    if (job.outputs.report)
        refuse("outputs.report", "the fixed-width report holds dichotomous items only: ask for "
                                 "the CSV or JSON output instead");
}

// Checks run from the constants alone to the ability points and then the items, each fault placed
// at the key that causes it. Only constants given in the job are checked, since linked ones are
// not known yet; the distribution is checked either way.
void constant_faults(const job::Job& job, const GroupsReading& reading,
                     std::vector<Diagnostic>& faults) {
    polytomous_faults(job, reading, faults);
    const bool given = job.linking.method == linking::Method::Given;
    const Equating& e = job.run.equating;
    auto fault = [&](const char* key, const std::string& what) {
        faults.push_back({FaultKind::Settings, job.place_of(key), std::string(key) + ": " + what +
                                                 ", beyond single precision (about 3.4e38)"});
    };
    // A = 1e-39 is still a nonzero single, but 1/A = 1e39 is not within range. Returning here
    // avoids further faults from the same A.
    if (given && !within_single(1.0 / static_cast<double>(e.A))) {
        fault("equating.a", "A = " + shortest_text(e.A) + " gives 1/A = " +
                                shortest_text(1.0 / static_cast<double>(e.A)));
        return;
    }
    const AbilitySettings& a = job.abilities;
    // Settings that cannot form a distribution are passed over without a fault from this function.
    if (a.source == AbilitySource::Normal && a.points >= 1 && a.sd > 0.0 && std::isfinite(a.sd) &&
        std::isfinite(a.mean)) {
        const std::string distribution = "N(" + shortest_text(a.mean) + ", " +
                                         shortest_text(a.sd) + "^2) by " +
                                         std::to_string(a.points) + " points";
        // The identity constants test the distribution by itself first, so an sd or mean that is
        // too large is not blamed on A and K.
        if (!points_within_single(a, {1.0f, 0.0f})) {
            // Chooses the key to blame: sd = 1e37 gives 6.4e38, beyond the limit, so dfit.sd; sd =
            // 1 with mean = 1e39 gives dfit.mean.
            const bool by_sd = !within_single(a.sd * 64.0);
            fault(by_sd ? "dfit.sd" : "dfit.mean",
                  "the ability points of " + distribution + " reach " +
                      (by_sd ? std::string("sd times the largest Gauss-Hermite node")
                             : std::string("mean plus sd times a node")));
        } else if (given && !points_within_single(a, e)) {
            fault("equating.a", "A = " + shortest_text(e.A) + " and K = " + shortest_text(e.K) +
                                    " carry the ability points of " + distribution +
                                    " to the reference scale (A*theta + K)");
        }
    }
    if (!given || !reading.complete) return;
    const Groups& g = reading.groups;
    std::size_t bad = 0, first = 0;
    bool by_k = false;
    for (std::size_t i = 0; i < g.items(); ++i) {
        // Items marked missing have no usable values, and polytomous ones have no a, b, c curve to
        // test.
        if ((!g.missing.empty() && g.missing[i] != 0) || g.polytomous(i)) continue;
        const ItemCurves curves = item_curves(job.run, g.reference.item(i), g.focal.item(i));
        if (std::isfinite(curves.focal.a) && std::isfinite(curves.focal.b)) continue;
        // The first bad item alone decides the key and the number shown; later ones only raise the
        // count.
        if (bad++ == 0) {
            first = i;
            // K is to blame only if a/A is finite and A*b fits before K is added: A = 2, b = 1e38
            // and K = 2e38 give 2e38, then 4e38. Otherwise the fault goes to A.
            by_k = std::isfinite(curves.focal.a) &&
                   within_single(static_cast<double>(e.A) * g.focal[Parameter::B][i]);
        }
    }
    if (bad == 0) return;
    // With item 5 the first of three bad ones this reads "item 5 (and 2 more)".
    const std::string which = "item " + std::to_string(first + 1) +
                              (bad > 1 ? " (and " + std::to_string(bad - 1) + " more)" : "");
    fault(by_k ? "equating.k" : "equating.a",
          "A = " + shortest_text(e.A) + " and K = " + shortest_text(e.K) +
              " put the focal a/A or A*b + K of " + which + " at infinity");
}

// For any other source the reading stays empty, and so do the estimates passed on. Faults in the
// file are copied to the list while the reading is still returned, so callers must look at the
// list.
tables::AbilitiesReading job_abilities(const job::Job& job, std::vector<Diagnostic>& faults) {
    tables::AbilitiesReading estimates;
    if (job.abilities.source == AbilitySource::File && !job.abilities.file.empty()) {
        estimates = tables::read_abilities(job.abilities.file, job.abilities.column,
                                           job::MAX_ABILITIES);
        faults.insert(faults.end(), estimates.faults.begin(), estimates.faults.end());
    }
    return estimates;
}

// Links first and passes the result to the overload below; a linking::Error from link_pair is not
// caught here.
outcome::Outcome outcome_of(const job::Job& job, const GroupsReading& reading,
                            const tables::AbilitiesReading& estimates,
                            const std::vector<int>& anchors, std::ostream& warnings,
                            const ProgressCallback& progress) {
    return outcome_of(job, reading, estimates, link_pair(job, reading, estimates, anchors),
                      warnings, progress);
}

// With given constants the run keeps the job's equating and there is no record. Otherwise link_run
// writes the new constants into the copy, so the job itself is unchanged.
PairLinking link_pair(const job::Job& job, const GroupsReading& reading,
                      const tables::AbilitiesReading& estimates, const std::vector<int>& anchors) {
    PairLinking linked{job.run, std::nullopt};
    if (job.linking.method != linking::Method::Given)
        linked.record = link_run(job.linking, linked.run, reading.groups, anchors, job.replication,
                                 job.abilities, estimates.theta);
    return linked;
}

// Takes a linking already made, so `linked.run` must hold the constants that belong to
// `linked.record`.
outcome::Outcome outcome_of(const job::Job& job, const GroupsReading& reading,
                            const tables::AbilitiesReading& estimates, PairLinking linked,
                            std::ostream& warnings, const ProgressCallback& progress) {
    outcome::Outcome o;
    o.version = TORVEX_VERSION;
    o.job = job_echo(job);
    // The job's own word wins; without one, the echo tells how the groups were in fact matched.
    o.job.match = job.match.empty() ? (reading.by_label ? "label" : "position") : job.match;
    // A covariance file for either group is enough for "file", even though full matrices enter the
    // linking error only when both have one.
    o.job.covariances = !job.reference.covariance.empty() || !job.focal.covariance.empty()
                            ? "file"
                            : job.zero_covariances ? "zero"
                                                   : "given";
    o.job.reference_only = reading.reference_only;
    o.job.focal_only = reading.focal_only;
    o.title = job.title;
    // The level and adjustment go in before compute(), which flags items by them, as link_run does
    // for its rounds.
    o.alpha = job.linking.alpha;
    o.adjust = job.linking.adjust;
    RunSettings run = linked.run;
    // The record must be in place before compute(), which fills in the standard errors of the
    // final constants there.
    o.linking = std::move(linked.record);
    compute(run, reading.groups, job.abilities, estimates.theta, o, warnings, progress);
    // compute() receives only the estimates themselves, so what the reading found missing is added
    // afterwards.
    o.dfit.missing = estimates.missing;
    if (job.replication) {
        // Uses the same run settings as compute(), and so the same constants; its warnings are
        // drawn from the outcome once the replication is stored.
        compute_replication(run, reading.groups, *job.replication, job.abilities, estimates.theta,
                            o);
        replication_warnings(o, warnings);
    }
    return o;
}

}  // namespace torvex::batch
