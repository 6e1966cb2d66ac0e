/*
 * Tests each item's indices against their null distribution by simulation. The indices are
 * computed once from the estimates and again from parameters drawn under the null, and the drawn
 * values are then reduced to a p-value and a cutoff. For a whole test, the joint vectors come
 * first, then the relinked constants that read them, and last the items in parallel, which share
 * both read-only.
 */
#include "replication/replicate.hpp"

#include <algorithm>
#include <cmath>

#include "numeric/single.hpp"
#include "parallel/pool.hpp"
#include "replication/draw.hpp"
#include "replication/joint.hpp"

namespace torvex::replication {

// Works in place: `draws` is folded, filtered and reordered. r.observed must be set beforehand.
void summarise(std::vector<float>& draws, std::int32_t wanted, bool is_signed, double alpha,
               IndexReplication& r) {
    // A signed index is tested two-sided, on magnitudes, so its cutoff is a magnitude too.
    if (is_signed)
        for (float& d : draws) d = std::fabs(d);
    // NaN has to go before the selection below, which needs a strict ordering; n then counts
    // usable draws only.
    std::erase_if(draws, [](float d) { return std::isnan(d); });
    const std::size_t n = draws.size();
    r.draws = static_cast<std::int32_t>(n);
    // Every comparison with NaN is false, so without this exit a NaN observed value would get the
    // smallest possible p.
    if (std::isnan(r.observed)) {
        r.status = Status::NotANumber;
        return;
    }
    // The test for n == 0 also protects the index k below, where 0 - 1 would wrap around.
    if (static_cast<std::int64_t>(n) < usable_draws_needed(wanted) || n == 0) {
        r.status = Status::TooFewDraws;
        return;
    }
    const float observed = is_signed ? std::fabs(r.observed) : r.observed;
    const auto extreme = std::count_if(draws.begin(), draws.end(),
                                       [&](float d) { return d >= observed; });
    // Counting the observed value among the draws keeps p above 0: 4 extreme out of 99 give 5 /
    // 100 = 0.05.
    r.p = to_single((1.0 + static_cast<double>(extreme)) / (1.0 + static_cast<double>(n)));
    // With n = 99 and alpha = 0.25 the rank is 0.75 * 100 = 75, so k = 74. With n = 10 and alpha =
    // 0.05, 10.45 rounds up to 11 and is capped at 10, the largest draw.
    const double rank = std::ceil((1.0 - alpha) * (static_cast<double>(n) + 1.0));
    const std::size_t k =
        std::min(n, static_cast<std::size_t>(std::max(1.0, rank))) - 1;  // from 0
    // Only the k-th smallest value is needed, so a full sort is avoided.
    std::nth_element(draws.begin(), draws.begin() + static_cast<std::ptrdiff_t>(k), draws.end());
    r.cutoff = draws[k];
    r.status = Status::Computed;
}


// The points depend on run.equating, so a relinked draw must pass a copy of the run that holds its
// own constants.
AbilityPoints default_abilities(const RunSettings& run) {
    return normal_abilities(run.equating, 0.0, 1.0, DFIT_DEFAULT_POINTS);
}

Evaluation evaluation(const RunSettings& run, AbilityPoints abilities) {
    return {std::move(abilities), trapezoid_grid(run)};
}

// Runs one item through all its draws. Non-empty `constants` must hold an entry for every draw, as
// they are indexed by d.
ItemReplication replicate_item(const RunSettings& run, const Settings& settings,
                               const Evaluation& shared, std::uint32_t item,
                               const ItemParameters& g1, const ItemParameters& g2, bool missing,
                               std::span<const DrawConstants> constants,
                               const GroupJoints& joint) {
    ItemReplication out;
    // True while an index still needs draws. It is cleared once the status is settled, so that
    // summarise does not overwrite that status.
    std::array<bool, INDEX_COUNT> wanted{};
    bool any = false;
    for (const IndexInfo& info : INDICES) {
        const int i = static_cast<int>(info.index);
        wanted[i] = replicable(run, info.index);
        if (wanted[i]) out.index[i].status = missing ? Status::MissingInput : Status::Computed;
        any = any || wanted[i];
    }
    if (!any || missing) return out;

    std::vector<double> scratch;
    // The observed values use the run's own constants, even when the draws are relinked.
    const IndexValues observed = index_values(run, shared, g1, g2, scratch);
    const ItemSampling sampling = item_sampling(run, settings.null, g1, g2);
    const Status drawable = sampling_status(sampling, joint);
    for (int i = 0; i < INDEX_COUNT; ++i) {
        if (!wanted[i]) continue;
        // Stored before the checks, so the observed value is reported even when no p-value can
        // follow.
        out.index[i].observed = observed.value[i];
        if (!values_shown(observed.status[i])) {
            out.index[i].status = observed.status[i];
            wanted[i] = false;
        } else if (drawable != Status::Computed) {
            out.index[i].status = drawable;
            wanted[i] = false;
        }
    }
    if (std::none_of(wanted.begin(), wanted.end(), [](bool w) { return w; })) return out;

    const std::size_t draws = static_cast<std::size_t>(std::max(settings.draws, 0));
    std::array<std::vector<float>, INDEX_COUNT> values;
    for (int i = 0; i < INDEX_COUNT; ++i)
        if (wanted[i]) values[i].reserve(draws);
    const bool relinked = !constants.empty();
    Evaluation own;  // a relinked draw's abilities, with the shared grid
    if (relinked) own.grid = shared.grid;
    for (std::uint32_t d = 0; d < draws; ++d) {
        // A joint vector out of range fails the draw's linking too: it is
        // the item's draws_out_of_range (below), not a draw left out.
        const bool vector_out = (joint[0] != nullptr && joint[0]->drawn[d] == 0) ||
                                (joint[1] != nullptr && joint[1]->drawn[d] == 0);
        if (relinked && !constants[d].linked && !vector_out) {
            // The NaN is dropped by summarise and lowers the usable count, so too many unlinked
            // draws end in TooFewDraws.
            for (int i = 0; i < INDEX_COUNT; ++i)
                if (wanted[i]) values[i].push_back(NAN);
            continue;
        }
        const Draw drawn = draw_item(sampling, settings.seed, item, d, joint);
        // Added before the status check, so the redraws of a failing draw are counted as well.
        out.redraws[0] += drawn.redraws[0];
        out.redraws[1] += drawn.redraws[1];
        // A single draw out of range ends the item: its remaining indices take that status and get
        // no p-value or cutoff.
        if (drawn.status != Status::Computed) {
            for (int i = 0; i < INDEX_COUNT; ++i)
                if (wanted[i]) out.index[i].status = drawn.status;
            return out;
        }
        IndexValues v;
        if (relinked) {
            // The drawn focal item is still on its own scale, so it must be evaluated with the
            // constants of the same draw.
            RunSettings linked = run;
            linked.equating = constants[d].equating;
            own.abilities = constants[d].abilities;
            v = index_values(linked, own, drawn.reference, drawn.focal, scratch);
        } else {
            v = index_values(run, shared, drawn.reference, drawn.focal, scratch);
        }
        for (int i = 0; i < INDEX_COUNT; ++i) {
            if (!wanted[i]) continue;
            // A draw whose kernel gave no value (equal discriminations for
            // H) counts as not a number.
            values[i].push_back(values_shown(v.status[i]) ? v.value[i] : NAN);
        }
    }
    for (const IndexInfo& info : INDICES) {
        const int i = static_cast<int>(info.index);
        if (wanted[i])
            summarise(values[i], settings.draws, info.is_signed, settings.alpha, out.index[i]);
    }
    return out;
}

// The position in the result is the item's row, which is also its place in the generator.
std::vector<ItemReplication> replicate(const RunSettings& run, const Settings& settings,
                                       const GroupParameters& g1, const GroupParameters& g2,
                                       std::span<const std::uint32_t> missing,
                                       const AbilityPoints* abilities, const Relink* relink,
                                       const FullCovariances& full, Drawing* drawing) {
    const Evaluation shared =
        evaluation(run, abilities != nullptr ? *abilities : default_abilities(run));
    // The groups with a full matrix are drawn first, every draw at once.
    std::array<JointDraws, 2> joints;
    // Null means the group's items are drawn one by one. Otherwise the pointer refers to the
    // caller's draws or into `joints`, which must outlive the item loop.
    GroupJoints joint{};
    const linking::GroupCovariance* matrices[2] = {full.reference, full.focal};
    for (std::uint32_t g = 0; g < 2; ++g) {
        // Vectors the caller has already drawn take precedence over the group's matrix.
        if (full.drawn[g] != nullptr) {
            joint[g] = full.drawn[g];
            continue;
        }
        if (matrices[g] == nullptr || matrices[g]->full.empty()) continue;
        joints[g] = joint_draws(run, settings, g, *matrices[g], g1, g2, missing);
        joint[g] = &joints[g];
    }
    // The caller's constants when it drew them (not copied), else drawn here.
    std::vector<DrawConstants> drawn;
    if (relink != nullptr && relink->drawn == nullptr)
        drawn = draw_constants(run, settings, *relink, g1, g2, joint);
    // Without relinking this is the empty `drawn`, which replicate_item takes as a sign to use the
    // run's constants for every draw.
    const std::vector<DrawConstants>& constants =
        relink != nullptr && relink->drawn != nullptr ? *relink->drawn : drawn;
    const std::size_t n = g1.items();
    std::vector<ItemReplication> out(n);
    parallel::for_each(n, 1, [&](std::size_t i) {
        // `missing` may be shorter than the test; items past its end count as complete.
        const bool misses = i < missing.size() && missing[i] != 0;
        out[i] = replicate_item(run, settings, shared, static_cast<std::uint32_t>(i), g1.item(i),
                                g2.item(i), misses, constants, joint);
    });
    // A joint group reports the redraws of its vectors; for any other group the items' redraws are
    // summed, which is why this follows the loop.
    if (drawing != nullptr) {
        for (std::size_t g = 0; g < 2; ++g) {
            GroupDrawing& d = (*drawing)[g];
            d = {};
            if (joint[g] != nullptr) {
                d.covariance = DrawCovariance::Full;
                d.redraws = joint[g]->redraws;
            } else {
                for (const ItemReplication& item : out) d.redraws += item.redraws[g];
            }
        }
    }
    return out;
}

}  // namespace torvex::replication
