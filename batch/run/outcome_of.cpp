#include "run/outcome_of.hpp"

#include "job/bounds.hpp"
#include "job/linking_faults.hpp"
#include "linking/error.hpp"
#include "run/link.hpp"
#include "run/replicate.hpp"

#ifndef TORVEX_VERSION
#define TORVEX_VERSION "unknown"
#endif

namespace torvex::batch {
namespace {

outcome::InputEcho input_echo(const job::GroupFile& file) {
    return {file.path, form_word(file.form),
            file.form == job::FileForm::Record ? file.format : std::string(), file.skip,
            file.covariance};
}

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
    echo.chart = job.outputs.chart;
    return echo;
}

}  // namespace

std::string left_out_line(const GroupsReading& reading) {
    auto list = [](const std::vector<std::string>& labels) {
        std::string text;
        for (const std::string& label : labels) text += " " + label;
        return labels.empty() ? std::string(" none") : text;
    };
    return "left out (match = \"common\"): reference only:" + list(reading.reference_only) +
           "; focal only:" + list(reading.focal_only);
}

std::vector<int> job_anchors(const job::Job& job, const GroupsReading& reading,
                             std::vector<Diagnostic>& faults) {
    if (!reading.complete || job.linking.method == linking::Method::Given) return {};
    try {
        return checked_anchors(job.linking, job.run, reading.groups);
    } catch (const linking::Error& error) {
        faults.push_back(job::linking_fault(job, error));
    }
    return {};
}

tables::AbilitiesReading job_abilities(const job::Job& job, std::vector<Diagnostic>& faults) {
    tables::AbilitiesReading estimates;
    if (job.abilities.source == AbilitySource::File && !job.abilities.file.empty()) {
        estimates = tables::read_abilities(job.abilities.file, job.abilities.column,
                                           job::MAX_ABILITIES);
        faults.insert(faults.end(), estimates.faults.begin(), estimates.faults.end());
    }
    return estimates;
}

outcome::Outcome outcome_of(const job::Job& job, const GroupsReading& reading,
                            const tables::AbilitiesReading& estimates,
                            const std::vector<int>& anchors, std::ostream& warnings,
                            const ProgressCallback& progress) {
    outcome::Outcome o;
    o.version = TORVEX_VERSION;
    o.job = job_echo(job);
    o.job.match = job.match.empty() ? (reading.by_label ? "label" : "position") : job.match;
    o.job.covariances = !job.reference.covariance.empty() || !job.focal.covariance.empty()
                            ? "file"
                            : job.zero_covariances ? "zero"
                                                   : "given";
    o.job.reference_only = reading.reference_only;
    o.job.focal_only = reading.focal_only;
    o.title = job.title;
    o.alpha = job.linking.alpha;
    o.adjust = job.linking.adjust;
    RunSettings run = job.run;
    if (job.linking.method != linking::Method::Given)
        o.linking = link_run(job.linking, run, reading.groups, anchors, job.replication,
                             job.abilities, estimates.theta);
    compute(run, reading.groups, job.abilities, estimates.theta, o, warnings, progress);
    o.dfit.missing = estimates.missing;
    if (job.replication) {
        compute_replication(run, reading.groups, *job.replication, job.abilities, estimates.theta,
                            o);
        replication_warnings(o, warnings);
    }
    return o;
}

}  // namespace torvex::batch
