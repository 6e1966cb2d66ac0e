#include "run/link.hpp"

#include <sstream>

#include <cmath>
#include <optional>

#include "linking/anchors.hpp"
#include "linking/check_settings.hpp"
#include "linking/criterion.hpp"
#include "linking/error.hpp"
#include "linking/linking_error.hpp"
#include "linking/methods.hpp"
#include "linking/purify.hpp"
#include "outcome/fields.hpp"
#include "run/replicate.hpp"
#include "numeric/single.hpp"

namespace torvex::batch {
namespace {

using outcome::Statistic;
using outcome::Status;

linking::GroupParameters parameters(const GroupParameters& g) {
    return {g[Parameter::A], g[Parameter::B], g[Parameter::C]};
}

// The covariance of the anchors' parameters, entry (group, anchor, a|b|c)
// of the vector linking_error.hpp numbers: from the groups' covariance
// files when both gave one (the cells between the anchors kept), else from
// each item's own block.
linking::ParameterCovariance anchor_covariance(const Groups& groups,
                                               const std::vector<int>& anchors,
                                               bool& full_matrices) {
    const std::size_t n = anchors.size();
    full_matrices = groups.reference_covariance && groups.focal_covariance;
    if (full_matrices) {
        // Row of each entry in its group's matrix, or none for a parameter
        // the model does not estimate.
        std::vector<std::optional<std::size_t>> rows(linking::parameter_count(n));
        const tables::CovarianceMatrix* matrices[] = {&*groups.reference_covariance,
                                                      &*groups.focal_covariance};
        for (const linking::Group g : {linking::Group::Reference, linking::Group::Focal}) {
            const tables::CovarianceMatrix& m = *matrices[g == linking::Group::Focal];
            for (std::size_t k = 0; k < n; ++k) {
                const auto item = static_cast<std::size_t>(anchors[k] - 1);
                for (const Parameter p : {Parameter::A, Parameter::B, Parameter::C})
                    rows[linking::parameter_index(n, g, k, p)] = m.row(item, p);
            }
        }
        return [rows = std::move(rows), matrices, n](std::size_t i, std::size_t j) -> double {
            // The groups are calibrated separately: nothing between them.
            if ((i < 3 * n) != (j < 3 * n) || !rows[i] || !rows[j]) return 0.0;
            return (*matrices[i >= 3 * n])(*rows[i], *rows[j]);
        };
    }
    std::vector<linking::ItemCovariance> blocks[2];
    const GroupParameters* group[] = {&groups.reference, &groups.focal};
    for (int g = 0; g < 2; ++g) {
        for (const int item : anchors) {
            const ItemParameters p = group[g]->item(static_cast<std::size_t>(item - 1));
            blocks[g].push_back({p[Parameter::VA], p[Parameter::VB], p[Parameter::VC],
                                 p[Parameter::CAB], p[Parameter::CAC], p[Parameter::CBC]});
        }
    }
    return linking::own_blocks(blocks[0], blocks[1]);
}

// The standard errors of the last round's constants, by the delta method;
// none without sampling variances, or where the criterion's Hessian at its
// minimum is not positive definite.
std::optional<linking::ConstantsError> constants_error(const linking::Settings& settings,
                                                       const RunSettings& run,
                                                       const Groups& groups,
                                                       const linking::Round& last) {
    if (!run.VARCOV) return std::nullopt;
    const linking::AnchorParameters anchors = linking::anchor_parameters(
        run.model, parameters(groups.reference), parameters(groups.focal), last.anchors);
    bool full = false;
    const linking::ParameterCovariance covariance = anchor_covariance(groups, last.anchors, full);
    const bool curve = settings.method == linking::Method::Haebara ||
                       settings.method == linking::Method::StockingLord;
    try {
        const linking::LinkingError e = linking::linking_error(
            settings.method, run.model, static_cast<double>(run.D), anchors, last.A, last.K,
            curve ? linking::quadrature(settings.criterion) : linking::Quadrature{},
            settings.criterion.symmetric, covariance);
        return linking::ConstantsError{std::sqrt(e.var_A), std::sqrt(e.var_K), e.cov_AK, full};
    } catch (const linking::Error&) {
        return std::nullopt;
    }
}

}  // namespace

std::vector<int> checked_anchors(const linking::Settings& settings, const RunSettings& run,
                                 const Groups& groups) {
    const std::vector<int> anchors = linking::resolve_anchors(groups.labels, settings.anchors);
    const ModelKind model = run.model;
    linking::check_anchors(settings.method,
                           linking::anchor_parameters(model, parameters(groups.reference),
                                                      parameters(groups.focal), anchors));
    return anchors;
}

std::vector<int> flagged_items(const outcome::Outcome& o, linking::FlagStatistic statistic,
                               double threshold) {
    using linking::FlagStatistic;
    std::vector<int> flagged;
    const std::size_t n = o.status.size();
    for (std::size_t i = 0; i < n; ++i) {
        bool flag = false;
        switch (statistic) {
            case FlagStatistic::LordChiSquare: flag = o.chi.flagged[i]; break;
            case FlagStatistic::ZEsa: flag = o.esa.flagged[i]; break;
            case FlagStatistic::ZH: flag = o.h.flagged[i]; break;
            case FlagStatistic::Cua:
                flag = outcome::status_of(o, i, Statistic::CUA) == Status::Computed &&
                       o.results.CUA[i] > threshold;
                break;
            case FlagStatistic::Eua:
                flag = outcome::status_of(o, i, Statistic::EUA) == Status::Computed &&
                       o.results.EUA[i] > threshold;
                break;
            case FlagStatistic::ReplicationCsa:
            case FlagStatistic::ReplicationCua:
            case FlagStatistic::ReplicationNcdif: {
                const replication::Index index =
                    statistic == FlagStatistic::ReplicationCsa   ? replication::Index::CSA
                    : statistic == FlagStatistic::ReplicationCua ? replication::Index::CUA
                                                                 : replication::Index::NCDIF;
                flag = o.replication && o.replication->families[static_cast<int>(index)].flagged[i];
                break;
            }
        }
        if (flag) flagged.push_back(static_cast<int>(i) + 1);
    }
    return flagged;
}

linking::Record link_run(const linking::Settings& settings, RunSettings& run,
                         const Groups& groups, const std::vector<int>& anchors,
                         const std::optional<replication::Settings>& replicated,
                         const AbilitySettings& abilities, std::span<const double> estimates) {
    const ModelKind kind = run.model;
    linking::FlagItems flag;
    if (settings.purify.enabled) {
        const linking::FlagStatistic statistic =
            linking::purification_statistic(settings, kind, run.VARCOV);
        const double threshold = settings.purify.threshold.value_or(0.0);
        flag = [&, statistic, threshold](float A, float K) {
            RunSettings round = run;
            round.equating = {A, K};
            outcome::Outcome o;
            // Flagged at purification's own level and adjustment, not the
            // outputs'.
            o.alpha = settings.purify.alpha;
            o.adjust = settings.purify.adjust;
            // A round's warnings would repeat those of the run with the
            // final constants, so they are dropped.
            std::ostringstream dropped;
            compute(round, groups, o, dropped);
            if (linking::by_replication(statistic)) {
                // The job's draws and seed (or the defaults), with the round's
                // constants fixed in the draws.
                replication::Settings r = replicated.value_or(replication::Settings{});
                r.relink = false;
                compute_replication(round, groups, r, abilities, estimates, o);
            }
            return flagged_items(o, statistic, threshold);
        };
    }
    linking::Record record =
        linking::link_items(settings, kind, static_cast<double>(run.D), parameters(groups.reference),
                            parameters(groups.focal), anchors, flag);
    // The record names the statistic purification used, also when the
    // settings left it to the default.
    if (settings.purify.enabled)
        record.settings.purify.statistic =
            linking::purification_statistic(settings, kind, run.VARCOV);
    run.equating = {to_single(record.rounds.back().A), to_single(record.rounds.back().K)};
    record.error = constants_error(settings, run, groups, record.rounds.back());
    return record;
}

}  // namespace torvex::batch
