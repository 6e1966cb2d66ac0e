// The entry point of a run of one reference and several focal groups:
// each group's result as a two-group run returns it, and the joint tests'
// columns, named as the joint CSV's.
#include <Rcpp.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "interrupt.h"
#include "parallel/pool.hpp"
#include "run/in_memory_groups.hpp"
#include "torvex_r.h"

using namespace torvex;
using namespace torvex_r;

namespace {

struct JointColumn {
    const char* name;
    outcome::JointResult outcome::JointItem::*result;
    outcome::PFamily outcome::GroupsOutcome::*family;
};

constexpr JointColumn JOINT_COLUMNS[] = {
    {"wald", &outcome::JointItem::wald, &outcome::GroupsOutcome::wald},
    {"wald_linked", &outcome::JointItem::wald_linked, &outcome::GroupsOutcome::wald_linked},
    {"area", &outcome::JointItem::area, &outcome::GroupsOutcome::area},
    {"area_linked", &outcome::JointItem::area_linked, &outcome::GroupsOutcome::area_linked},
};

// The joint tests as a list of columns, those the run computed.
Rcpp::List joint_frame(const outcome::GroupsOutcome& g) {
    const std::size_t n = g.joint.size();
    Rcpp::CharacterVector label(n);
    Rcpp::IntegerVector groups(n);
    for (std::size_t i = 0; i < n; ++i) {
        label[i] = g.joint[i].label;
        groups[i] = g.joint[i].groups;
    }
    Rcpp::List out = Rcpp::List::create(Rcpp::Named("label") = label, Rcpp::Named("groups") = groups);
    const bool matrices = !g.pairs.empty() && g.pairs.front().run.has_matrices;
    for (const JointColumn& c : JOINT_COLUMNS) {
        const std::string name = c.name;
        if (!matrices || (name.starts_with("area") && !g.areas) ||
            (name.ends_with("_linked") && !g.linked))
            continue;
        Rcpp::NumericVector statistic(n), p(n), adjusted(n);
        Rcpp::IntegerVector df(n);
        Rcpp::LogicalVector flag(n);
        Rcpp::CharacterVector status(n);
        const outcome::PFamily& family = g.*c.family;
        for (std::size_t i = 0; i < n; ++i) {
            const outcome::JointResult& r = g.joint[i].*c.result;
            const bool computed = r.status == outcome::Status::Computed;
            statistic[i] = computed ? static_cast<double>(r.statistic) : NA_REAL;
            p[i] = computed ? static_cast<double>(r.p_value) : NA_REAL;
            adjusted[i] = computed ? family.adjusted[i] : NA_REAL;
            df[i] = r.df;
            flag[i] = family.flagged[i];
            status[i] = outcome::status_name(r.status);
        }
        out[name] = statistic;
        out[name + "_df"] = df;
        out[name + "_p"] = p;
        out[name + "_p_adjusted"] = adjusted;
        out[name + "_flag"] = flag;
        out[name + "_status"] = status;
    }
    return out;
}

}  // namespace

// [[Rcpp::export(.torvex_frame_groups)]]
Rcpp::List torvex_frame_groups(SEXP reference, Rcpp::List focals, SEXP reference_vcov,
                               Rcpp::List focal_vcovs, Rcpp::CharacterVector names,
                               SEXP typed_settings, int threads) {
    const CallThreads call(threads);
    std::optional<tables::Frame> r;
    std::optional<tables::CovarianceInput> rv;
    std::vector<tables::Frame> f;
    std::vector<std::optional<tables::CovarianceInput>> fv;
    std::vector<std::string> settings, arguments, group_names;
    bool long_table = false;
    // As in the two-group entry: a settings list the C++ side cannot read is
    // a fault of the program; the frames' and matrices' faults are the input's.
    try {
        Settings given = typed_settings_of(typed_settings);
        settings = std::move(given.texts);
        arguments = std::move(given.arguments);
        // A long table of every group comes without focal frames, with one
        // name: the argument that gave it, which places its faults.
        long_table = focals.size() == 0 && names.size() == 1;
        if (focal_vcovs.size() != focals.size() || (names.size() != focals.size() && !long_table))
            throw std::invalid_argument("focal: the groups, their names and their matrices differ in number");
    } catch (const std::invalid_argument& e) {
        return refused(e.what(), FaultKind::Internal);
    }
    try {
        r = frame_of(reference, long_table ? Rcpp::as<std::string>(names[0]) : "reference");
        rv = matrix_of(reference_vcov, "reference_vcov");
        for (R_xlen_t k = 0; k < focals.size(); ++k) {
            const std::string name = Rcpp::as<std::string>(names[k]);
            group_names.push_back(name);
            f.push_back(frame_of(focals[k], "focal$" + name));
            fv.push_back(matrix_of(focal_vcovs[k], "focal_vcov$" + name));
        }
    } catch (const std::invalid_argument& e) {
        return refused(e.what(), FaultKind::Input);
    }
    return guarded([&] {
        // The work holds its own copies: an interrupted run ends on its own.
        const batch::ComputedGroups c = off_r_thread(
            [settings, r = std::move(*r), rv = std::move(rv), f = std::move(f), fv = std::move(fv),
             group_names](const batch::ProgressCallback&) {
                std::vector<batch::FocalFrame> groups;
                for (std::size_t k = 0; k < f.size(); ++k)
                    groups.push_back({group_names[k], &f[k], fv[k] ? &*fv[k] : nullptr});
                return batch::compute_frame_groups(settings, r, rv ? &*rv : nullptr, groups);
            });
        batch::Computed faults;
        faults.faults = c.faults;
        faults.warnings = c.warnings;
        Rcpp::List out = result_of(faults, false, settings, arguments);
        if (!c.outcome) return out;
        Rcpp::List groups(c.outcome->pairs.size());
        for (std::size_t k = 0; k < c.outcome->pairs.size(); ++k) {
            batch::Computed pair;
            pair.outcome = c.outcome->pairs[k];
            groups[static_cast<R_xlen_t>(k)] = result_of(pair, true, settings, arguments);
        }
        groups.names() = Rcpp::wrap(c.outcome->names);  // a long table's: its column's values
        out["groups"] = groups;
        out["joint"] = joint_frame(*c.outcome);
        out["parameterisation"] = c.outcome->parameterisation;
        out["constants_covariance"] = c.outcome->constants_covariance;
        return out;
    });
}
