#include "run/link.hpp"

#include <sstream>

#include <cmath>
#include <optional>

#include "linking/anchors.hpp"
#include "linking/check_settings.hpp"
#include "linking/criterion.hpp"
#include "linking/error.hpp"
#include "linking/methods.hpp"
#include "linking/mixed.hpp"
#include "linking/purify.hpp"
#include "outcome/fields.hpp"
#include "run/linked.hpp"
#include "run/replicate.hpp"
#include "numeric/single.hpp"

namespace torvex::batch {
namespace {

using outcome::Statistic;
using outcome::Status;

linking::GroupParameters parameters(const GroupParameters& g) {
    return {g[Parameter::A], g[Parameter::B], g[Parameter::C]};
}

}  // namespace

std::vector<int> checked_anchors(const linking::Settings& settings, const RunSettings& run,
                                 const Groups& groups) {
    const std::vector<int> anchors = linking::resolve_anchors(groups.labels, settings.anchors);
    // Graded and partial credit anchors beside dichotomous ones: linked
    // over all of them (purification flags and drops anchors of either
    // kind).
    if (has_polytomous_anchor(groups, anchors)) {
        linking::check_anchors(settings.method, mixed_anchors(run, groups, anchors).anchors);
        return anchors;
    }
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
            case FlagStatistic::LordChiSquareLinked: flag = o.chi_linked.flagged[i]; break;
            case FlagStatistic::ZEsaLinked: flag = o.esa_linked.flagged[i]; break;
            case FlagStatistic::ZHLinked: flag = o.h_linked.flagged[i]; break;
            case FlagStatistic::Cua:
                flag = outcome::status_of(o, i, Statistic::CUA) == Status::Computed &&
                       o.results.closed_unsigned_area[i] > threshold;
                break;
            case FlagStatistic::Eua:
                flag = outcome::status_of(o, i, Statistic::EUA) == Status::Computed &&
                       o.results.unsigned_area[i] > threshold;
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
            linking::purification_statistic(settings, kind, run.has_matrices);
        const double threshold = settings.purify.threshold.value_or(0.0);
        flag = [&, statistic, threshold](float A, float K, linking::Round& linked) {
            RunSettings round = run;
            round.equating = {A, K};
            outcome::Outcome o;
            // The round as compute() takes it for the linking-aware tests;
            // it fills in the round's standard errors.
            o.linking = linking::Record{settings, {linked}, true, std::nullopt};
            // Flagged at purification's own level and adjustment, not the
            // outputs'.
            o.alpha = settings.purify.alpha;
            o.adjust = settings.purify.adjust;
            // A round's warnings would repeat those of the run with the
            // final constants, so they are dropped.
            std::ostringstream dropped;
            compute(round, groups, o, dropped);
            linked.error = o.linking->rounds.back().error;
            if (linking::by_replication(statistic)) {
                // The job's draws and seed (or the defaults), with the round's
                // constants fixed in the draws.
                replication::Settings r = replicated.value_or(replication::Settings{});
                r.relink = false;
                compute_replication(round, groups, r, abilities, estimates, o, false);
            }
            return flagged_items(o, statistic, threshold);
        };
    }
    // Over polytomous anchors each round links the mixed anchors it keeps
    // (once the rounds have dropped every polytomous one, the same
    // constants as over those dichotomous anchors alone).
    linking::Record record =
        has_polytomous_anchor(groups, anchors)
            ? linking::link_items(
                  settings,
                  [&](std::span<const int> current) {
                      return linking::link(settings.method, kind, static_cast<double>(run.D),
                                           mixed_anchors(run, groups, current).anchors,
                                           settings.criterion);
                  },
                  anchors, flag)
            : linking::link_items(settings, kind, static_cast<double>(run.D),
                                  parameters(groups.reference), parameters(groups.focal), anchors,
                                  flag);
    // The record names the statistic purification used, also when the
    // settings left it to the default.
    if (settings.purify.enabled)
        record.settings.purify.statistic =
            linking::purification_statistic(settings, kind, run.has_matrices);
    run.equating = {to_single(record.rounds.back().A), to_single(record.rounds.back().K)};
    // The final constants' standard errors are the last round's; compute()
    // gives them when it runs the items with these constants.
    record.error = record.rounds.back().error;
    return record;
}

}  // namespace torvex::batch
