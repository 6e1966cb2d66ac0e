/*
 * Samples the anchors of both groups again for every draw and solves the linking on the sampled
 * parameters, which gives each draw its own A, K and focal abilities. The anchors' sampling
 * distributions are built once, before the loop, and the threads then only read them. Each thread
 * writes just the entry of the draw it works on, so the result does not depend on scheduling. An
 * entry that is never completed keeps linked false.
 */
#include "replication/relink.hpp"

#include "linking/anchors.hpp"
#include "linking/error.hpp"
#include "linking/methods.hpp"
#include "linking/mixed.hpp"
#include "numeric/single.hpp"
#include "parallel/pool.hpp"
#include "replication/draw.hpp"
#include "replication/joint.hpp"
#include "replication/polytomous.hpp"
#include "replication/replicate.hpp"

namespace torvex::replication {

// The result has one entry per requested draw even on failure, so callers can index it by draw
// number.
std::vector<DrawConstants> draw_constants(const RunSettings& run, const Settings& settings,
                                          const Relink& relink, const GroupParameters& g1,
                                          const GroupParameters& g2, const GroupJoints& joint,
                                          std::span<const PolytomousAnchorRow> anchors) {
    // A negative count becomes 0 here; cast directly to size_t it would ask for a huge vector.
    const std::size_t draws = static_cast<std::size_t>(std::max(settings.draws, 0));
    std::vector<DrawConstants> out(draws);
    const std::size_t n = relink.anchors.size();
    std::vector<ItemSampling> sampling(n);
    bool drawable = true;
    for (std::size_t k = 0; k < n; ++k) {
        // Anchors count from 1 and rows from 0: anchor 1 reads row 0.
        const auto row = static_cast<std::size_t>(relink.anchors[k] - 1);
        sampling[k] = item_sampling(run, settings.null, g1.item(row), g2.item(row));
        // One anchor that cannot be sampled rules out every draw, since each draw needs the whole
        // anchor set.
        drawable = drawable && sampling_status(sampling[k], joint) == Status::Computed;
    }
    std::vector<PolytomousSampling> polytomous(anchors.size());
    for (std::size_t k = 0; k < polytomous.size(); ++k) {
        polytomous[k] = polytomous_sampling(run, settings.null, *anchors[k].estimates);
        drawable = drawable && polytomous[k].status == Status::Computed;
        // polytomous_sampling is not given the joint draws, so their status is checked separately
        // here.
        for (std::size_t g = 0; g < 2; ++g)
            if (joint[g] != nullptr && joint[g]->status != Status::Computed) drawable = false;
    }
    if (!drawable) return out;
    // One draw at a time: a draw relinks by a whole optimisation (about
    // 18 ms for 1,000 anchors by Haebara), so larger chunks leave threads idle
    // at the end of the loop.
    parallel::for_each(draws, 1, [&](std::size_t d) {
        linking::GroupValues reference, focal;
        bool drawn = true;
        for (std::size_t k = 0; k < n && drawn; ++k) {
            // The row and the draw number fix the deviates, so the anchor gets the same parameters
            // here as in its own replication.
            const auto row = static_cast<std::uint32_t>(relink.anchors[k] - 1);
            const Draw x =
                draw_item(sampling[k], settings.seed, row, static_cast<std::uint32_t>(d), joint);
            drawn = x.status == Status::Computed;
            for (const auto& [values, item] : {std::pair{&reference, &x.reference},
                                               std::pair{&focal, &x.focal}}) {
                values->a.push_back((*item)[Parameter::A]);
                values->b.push_back((*item)[Parameter::B]);
                values->c.push_back((*item)[Parameter::C]);
            }
        }
        linking::MixedAnchors mixed;
        for (std::size_t k = 0; k < polytomous.size() && drawn; ++k) {
            const PolytomousDraw x =
                draw_polytomous(polytomous[k], settings.seed, anchors[k].item,
                                static_cast<std::uint32_t>(d), joint);
            drawn = x.status == Status::Computed;
            mixed.polytomous.push_back({polytomous[k].family, x.reference, x.focal});
        }
        // A failed draw has already pushed its values; returning here discards them before they
        // can be linked.
        if (!drawn) return;
        try {
            const double D = static_cast<double>(run.D);
            linking::Constants c;
            if (mixed.polytomous.empty()) {
                c = linking::link(relink.method, run.model, D,
                                  linking::anchor_parameters(run.model, reference, focal),
                                  relink.criterion);
            } else {
                mixed.dichotomous = linking::anchor_parameters(run.model, reference, focal);
                c = linking::link(relink.method, run.model, D, mixed, relink.criterion);
            }
            // Rounding comes first, so the abilities below are computed from the same constants
            // that are stored.
            out[d].equating = {to_single(c.A), to_single(c.K)};
            out[d].linked = true;
            // The run is shared by all threads, so this draw's constants go into a copy.
            RunSettings linked = run;
            linked.equating = out[d].equating;
            out[d].abilities = relink.abilities ? relink.abilities(out[d].equating)
                                                : default_abilities(linked);
        } catch (const linking::Error&) {
            // Left out of every index.
        }
    });
    return out;
}

}  // namespace torvex::replication
