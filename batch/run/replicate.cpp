#include "run/replicate.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "adjust/adjust.hpp"
#include "run/compute_dfit.hpp"
#include "run/linked.hpp"
#include "replication/dtf.hpp"
#include "replication/joint.hpp"
#include "replication/polytomous.hpp"
#include "replication/relink.hpp"
#include "replication/replicate.hpp"

namespace torvex::batch {

namespace {

// The DTF's replication over the items the run's DTF takes (those whose
// NCDIF is not missing_input): not computed without the run's DTF, and
// missing_input when a taken item has no variances to draw from.
replication::IndexReplication dtf_replication(
    const RunSettings& run, const Groups& groups, const replication::Settings& settings,
    const AbilityPoints& points, std::span<const replication::PolytomousEstimates> polytomous,
    std::span<const std::uint32_t> rows, std::span<const replication::DrawConstants> constants,
    const replication::GroupJoints& joint, const outcome::Outcome& out) {
    replication::IndexReplication r;
    if (!outcome::values_shown(out.dfit.dtf)) {
        r.status = out.dfit.dtf;
        return r;
    }
    const std::size_t n = groups.items();
    std::vector<replication::DtfItem> items(n);
    std::size_t k = 0;
    for (std::size_t i = 0; i < n; ++i) {
        replication::DtfItem& item = items[i];
        item.taken =
            out.status[i][static_cast<int>(outcome::Statistic::NCDIF)] != Status::MissingInput;
        if (k < rows.size() && rows[k] == i) {
            item.polytomous = &polytomous[k++];
        } else {
            item.reference = groups.reference.item(i);
            item.focal = groups.focal.item(i);
            if (item.taken && i < groups.missing.size() && groups.missing[i] != 0) {
                r.status = Status::MissingInput;
                return r;
            }
        }
    }
    return replication::replicate_dtf(run, settings, points, items, constants, joint);
}

}  // namespace

void compute_replication(const RunSettings& run, const Groups& groups,
                         replication::Settings settings, const AbilitySettings& abilities,
                         std::span<const double> estimates, outcome::Outcome& out,
                         bool with_dtf) {
    auto points_under = [&abilities, estimates](const Equating& equating) {
        outcome::DfitRecord unused;
        return ability_points(abilities, equating, estimates, unused);
    };
    const AbilityPoints points = points_under(run.equating);
    settings.alpha = out.alpha;
    outcome::ReplicationOutcome r;
    r.settings = settings;
    std::optional<replication::Relink> relink;
    if (settings.relink && out.linking)
        relink = replication::Relink{out.linking->settings.method, out.linking->settings.criterion,
                                     out.linking->rounds.back().anchors, points_under};
    // A group with a covariance file is drawn from its full matrix.
    const std::optional<tables::CovarianceMatrix>* files[2] = {&groups.reference_covariance,
                                                              &groups.focal_covariance};
    const GroupParameters* own[2] = {&groups.reference, &groups.focal};
    linking::GroupCovariance matrices[2];
    for (std::size_t g = 0; g < 2; ++g)
        if (files[g]->has_value()) matrices[g] = group_covariance(*files[g], *own[g], true);
    replication::FullCovariances full{files[0]->has_value() ? &matrices[0] : nullptr,
                                      files[1]->has_value() ? &matrices[1] : nullptr};
    // A test with polytomous items: the dichotomous engine takes the
    // dichotomous items (the polytomous ones marked missing, so that it
    // draws nothing for them), and the polytomous engine the others, with
    // each draw's constants relinked over the same anchors.
    std::vector<std::uint32_t> missing = groups.missing;
    std::vector<replication::PolytomousEstimates> polytomous;
    std::vector<std::uint32_t> rows;
    for (std::size_t i = 0; i < groups.models.size(); ++i) {
        if (!groups.polytomous(i)) continue;
        if (missing.empty()) missing.assign(groups.items(), 0);
        missing[i] = 1;
        polytomous.push_back({polytomous_family(item_model_info(groups.models[i]).family),
                              groups.reference_items[i], groups.focal_items[i],
                              groups.reference_blocks[i], groups.focal_blocks[i]});
        rows.push_back(static_cast<std::uint32_t>(i));
    }
    // A mixed-format test's group with a full matrix is drawn jointly over
    // all its items, dichotomous and polytomous, every draw one vector, and
    // both engines and the relinking take those draws.
    std::array<replication::JointDraws, 2> joints;
    replication::GroupJoints joint{};
    for (std::size_t g = 0; g < 2 && !polytomous.empty(); ++g) {
        if (!files[g]->has_value()) continue;
        const tables::CovarianceMatrix& m = **files[g];
        std::vector<replication::PolytomousRows> items;
        for (std::size_t k = 0; k < rows.size(); ++k) {
            replication::PolytomousRows p{rows[k], &polytomous[k], {}};
            p.rows.resize(static_cast<std::size_t>(polytomous[k].reference.parameters()));
            for (std::size_t r = 0; r < m.entries.size(); ++r)
                if (m.entries[r].item == rows[k])
                    p.rows[static_cast<std::size_t>(m.entries[r].step)] = r;
            items.push_back(std::move(p));
        }
        joints[g] = replication::mixed_joint_draws(run, settings, static_cast<std::uint32_t>(g),
                                                   matrices[g], groups.reference, groups.focal,
                                                   items, groups.missing);
        joint[g] = &joints[g];
        full.drawn[g] = joint[g];
    }
    // A dichotomous test's group with a full matrix is drawn jointly here
    // (as replicate() would draw it), so that the DTF's draws take the
    // same vectors.
    for (std::size_t g = 0; g < 2 && polytomous.empty(); ++g) {
        if (!files[g]->has_value() || matrices[g].full.empty()) continue;
        joints[g] = replication::joint_draws(run, settings, static_cast<std::uint32_t>(g),
                                             matrices[g], groups.reference, groups.focal, missing);
        joint[g] = &joints[g];
        full.drawn[g] = joint[g];
    }
    // Relinked over polytomous anchors, each draw's constants come from
    // both kinds of anchor, drawn as their own replication draws them, and
    // both engines take them.
    // (The dichotomous anchors first, then the polytomous ones, each kind
    // in the anchors' order, as the run linked them.)
    std::vector<replication::DrawConstants> constants;
    if (relink && has_polytomous_anchor(groups, relink->anchors)) {
        replication::Relink dichotomous = *relink;
        dichotomous.anchors.clear();
        std::vector<replication::PolytomousAnchorRow> anchors;
        for (int number : relink->anchors) {
            const auto row = static_cast<std::uint32_t>(number - 1);
            if (!groups.polytomous(row)) {
                dichotomous.anchors.push_back(number);
                continue;
            }
            const auto k = static_cast<std::size_t>(std::find(rows.begin(), rows.end(), row) -
                                                    rows.begin());
            anchors.push_back({row, &polytomous[k]});
        }
        constants = replication::draw_constants(run, settings, dichotomous, groups.reference,
                                                groups.focal, joint, anchors);
        relink->drawn = &constants;
    } else if (relink) {
        constants = replication::draw_constants(run, settings, *relink, groups.reference,
                                                groups.focal, joint);
        relink->drawn = &constants;
    }
    r.items = replication::replicate(run, settings, groups.reference, groups.focal, missing,
                                     &points, relink ? &*relink : nullptr, full, &r.drawing);
    if (!polytomous.empty()) {
        const std::vector<replication::PolytomousReplication> items =
            replication::replicate_polytomous(run, settings, polytomous, rows, &points, constants,
                                              joint);
        for (std::size_t k = 0; k < rows.size(); ++k) r.items[rows[k]] = items[k].item;
    }
    if (with_dtf)
        r.dtf = dtf_replication(run, groups, settings, points, polytomous, rows, constants,
                                joint, out);
    const std::size_t n = r.items.size();
    for (const replication::IndexInfo& info : replication::INDICES) {
        std::vector<float> p(n, 0.0f);
        std::vector<bool> computed(n, false);
        for (std::size_t i = 0; i < n; ++i) {
            const replication::IndexReplication& x = r.items[i][info.index];
            computed[i] = x.status == Status::Computed;
            p[i] = x.p;
        }
        r.families[static_cast<int>(info.index)] =
            adjust::family(p, computed, out.adjust, out.alpha);
    }
    out.replication = std::move(r);
}

void replication_warnings(const outcome::Outcome& out, std::ostream& warnings) {
    if (!out.replication) return;
    const std::int32_t draws = out.replication->settings.draws;
    for (std::size_t i = 0; i < out.replication->items.size(); ++i) {
        std::string which;
        std::int32_t fewest = draws, most = 0;
        for (const replication::IndexInfo& info : replication::INDICES) {
            const replication::IndexReplication& x = out.replication->items[i][info.index];
            if (x.status != Status::TooFewDraws) continue;
            which += (which.empty() ? "" : ", ") + std::string(info.name);
            fewest = std::min(fewest, x.draws);
            most = std::max(most, x.draws);
        }
        if (which.empty()) continue;
        std::string name = "item " + std::to_string(i + 1);
        if (i < out.labels.size() && !out.labels[i].empty())
            name += " (\"" + out.labels[i] + "\")";
        const std::string usable = fewest == most ? std::to_string(fewest)
                                                  : std::to_string(fewest) + " to " +
                                                        std::to_string(most);
        warnings << "torvex: " << name << ": replication of " << which << " not reported: "
                 << usable << " of " << draws << " draws usable, below the "
                 << replication::USABLE_DRAWS_OF_TEN * 10
                 << " % needed (the others not linked or not a number): too_few_draws\n";
    }
}

}  // namespace torvex::batch
