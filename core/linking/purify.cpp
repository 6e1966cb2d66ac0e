/*
 * Alternates between computing linking constants from the current anchors and flagging items with
 * them, recording every completed round. The first link_items only wraps link as a callback, and
 * the second runs the loop for any source of constants. The history of flagged sets decides when
 * to stop: a repeat of the latest set settles the run, while an older set or the round limit ends
 * it unsettled.
 */
#include "linking/purify.hpp"

#include <algorithm>
#include <string>

#include "linking/error.hpp"
#include "linking/methods.hpp"
#include "numeric/single.hpp"

namespace torvex::linking {

Record link_items(const Settings& settings, ModelKind model, double D,
                                  const GroupParameters& reference, const GroupParameters& focal,
                                  std::span<const int> anchors, const FlagItems& flag) {
    return link_items(
        settings,
        [&](std::span<const int> current) {
            return link(settings.method, model, D, anchor_parameters(model, reference, focal, current),
                        settings.criterion);
        },
        anchors, flag);
}

Record link_items(const Settings& settings, const LinkAnchors& link_anchors,
                  std::span<const int> anchors, const FlagItems& flag) {
    if (settings.method == Method::Given) {
        throw Error(Fault::BadSetting, "linking with given constants computes nothing");
    }
    const bool purifying = settings.purify.enabled;
    if (purifying && !flag) {
        throw Error(Fault::BadSetting, "purification needs a flagging statistic");
    }

    Record record;
    record.settings = settings;
    // The empty first set lets a first round that flags nothing settle at once.
    std::vector<std::vector<int>> flagged_sets{{}};  // what each round took out; none at first
    std::vector<int> current(anchors.begin(), anchors.end());
    for (int round = 1;; ++round) {
        Constants c;
        try {
            c = link_anchors(current);
        } catch (const Error& e) {
            // Round 1 fails on the caller's own anchors, so its error passes unchanged; later
            // shortages are reported with the flagging that caused them.
            if (round == 1 || (e.fault() != Fault::TooFewAnchors && e.fault() != Fault::ZeroSpread)) {
                throw;
            }
            throw Error(e.fault(), std::string(e.what()) + " after purification round " +
                                       std::to_string(round - 1) + " flagged " +
                                       std::to_string(flagged_sets.back().size()) + " items");
        }
        Round r;
        r.A = c.A;
        r.K = c.K;
        r.criterion = c.criterion;
        r.iterations = c.iterations;
        r.anchors = current;
        if (flag) {
            r.flagged = flag(to_single(c.A), to_single(c.K), r);
            // Sorted and without duplicates, so that == compares sets and binary_search below
            // works.
            std::sort(r.flagged.begin(), r.flagged.end());
            r.flagged.erase(std::unique(r.flagged.begin(), r.flagged.end()), r.flagged.end());
        }
        record.rounds.push_back(r);
        if (!purifying) return record;

        // Tested before the round limit, so the last allowed round can still settle.
        if (r.flagged == flagged_sets.back()) {
            record.settled = true;
            return record;
        }
        // An older set would bring back anchors already tried: {3}, {3, 5}, {3} stops at the third
        // round.
        if (std::find(flagged_sets.begin(), flagged_sets.end(), r.flagged) != flagged_sets.end() ||
            round >= settings.purify.max_rounds) {
            record.settled = false;
            return record;
        }
        flagged_sets.push_back(r.flagged);
        current.clear();
        // Filters the original anchors, not the current ones, so an item no longer flagged
        // returns.
        for (int item : anchors) {
            if (!std::binary_search(r.flagged.begin(), r.flagged.end(), item)) {
                current.push_back(item);
            }
        }
    }
}

}  // namespace torvex::linking
