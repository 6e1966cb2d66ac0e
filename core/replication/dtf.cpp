#include "replication/dtf.hpp"

#include <algorithm>
#include <cmath>

#include "parallel/pool.hpp"
#include "polytomous/test_dfit.hpp"
#include "replication/joint.hpp"

namespace torvex::replication {
namespace {

// T += d of one item at the points (`d` as long as the points).
void add_item(const RunSettings& run, const AbilityPoints& points, const TestItem& item,
              std::vector<double>& d, std::vector<double>& total) {
    test_item_differences(run, points, item, d);
    add_differences(d, total);
}

TestItem test_item(const DtfItem& item) {
    TestItem t;
    t.taken = item.taken;
    if (item.polytomous != nullptr) {
        t.family = item.polytomous->family;
        t.polytomous_reference = item.polytomous->reference;
        t.polytomous_focal = item.polytomous->focal;
    } else {
        t.reference = item.reference;
        t.focal = item.focal;
    }
    return t;
}

}  // namespace

IndexReplication replicate_dtf(const RunSettings& run, const Settings& settings,
                               const AbilityPoints& points, std::span<const DtfItem> items,
                               std::span<const DrawConstants> constants,
                               const GroupJoints& joint) {
    IndexReplication out;
    const std::size_t n = items.size(), m = points.size();
    std::size_t taken = 0;
    {
        // The observed DTF, T summed over the taken items in item order.
        std::vector<double> total(m, 0.0), d(m);
        for (const DtfItem& item : items) {
            if (!item.taken) continue;
            add_item(run, points, test_item(item), d, total);
            ++taken;
        }
        if (taken == 0) {
            out.status = Status::MissingInput;
            return out;
        }
        out.observed = dtf(points, total);
    }
    if (std::isnan(out.observed)) {
        out.status = Status::NotANumber;
        return out;
    }
    // Each taken item's sampling distribution under the null (a polytomous
    // item's in a list of its own, `slot` its place there), or the status
    // that keeps it from being drawn.
    std::vector<ItemSampling> dichotomous(n);
    std::vector<PolytomousSampling> polytomous;
    std::vector<std::size_t> slot(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        if (!items[i].taken) continue;
        Status status = Status::Computed;
        if (items[i].polytomous != nullptr) {
            slot[i] = polytomous.size();
            polytomous.push_back(polytomous_sampling(run, settings.null, *items[i].polytomous));
            const PolytomousSampling& s = polytomous.back();
            // Without matrices nothing is drawn; else each group from its
            // joint draws or its own factored block, as the item's own
            // replication takes it.
            if (s.status == Status::MissingInput) status = Status::MissingInput;
            for (std::size_t g = 0; g < 2 && status == Status::Computed; ++g) {
                if (joint[g] != nullptr)
                    status = joint[g]->status;
                else if (!s.factored[g])
                    status = Status::NotPositiveDefinite;
            }
        } else {
            dichotomous[i] = item_sampling(run, settings.null, items[i].reference, items[i].focal);
            status = sampling_status(dichotomous[i], joint);
        }
        if (status != Status::Computed) {
            out.status = status;
            return out;
        }
    }

    const std::size_t draws = static_cast<std::size_t>(std::max(settings.draws, 0));
    const bool relinked = !constants.empty();
    std::vector<float> values(draws, NAN);
    std::vector<Status> failed(draws, Status::Computed);
    parallel::for_each(draws, 1, [&](std::size_t d) {
        const auto number = static_cast<std::uint32_t>(d);
        const bool vector_out = (joint[0] != nullptr && joint[0]->drawn[d] == 0) ||
                                (joint[1] != nullptr && joint[1]->drawn[d] == 0);
        if (relinked && !constants[d].linked && !vector_out) return;  // left out
        RunSettings linked = run;
        if (relinked) linked.equating = constants[d].equating;
        const AbilityPoints& at = relinked ? constants[d].abilities : points;
        std::vector<double> total(at.size(), 0.0), differences(at.size());
        TestItem drawn;
        for (std::size_t i = 0; i < n; ++i) {
            if (!items[i].taken) continue;
            const auto row = static_cast<std::uint32_t>(i);
            if (items[i].polytomous != nullptr) {
                const PolytomousDraw x =
                    draw_polytomous(polytomous[slot[i]], settings.seed, row, number, joint);
                if (x.status != Status::Computed) {
                    failed[d] = x.status;
                    return;
                }
                drawn.family = items[i].polytomous->family;
                drawn.polytomous_reference = x.reference;
                drawn.polytomous_focal = x.focal;
            } else {
                const Draw x = draw_item(dichotomous[i], settings.seed, row, number, joint);
                if (x.status != Status::Computed) {
                    failed[d] = x.status;
                    return;
                }
                drawn.family.reset();
                drawn.reference = x.reference;
                drawn.focal = x.focal;
            }
            add_item(linked, at, drawn, differences, total);
        }
        values[d] = dtf(at, total);
    });
    // An item whose draws fell out of range ends its own replication; the
    // DTF, built from that item's draws, ends with it.
    for (Status s : failed)
        if (s != Status::Computed) {
            out.status = s;
            return out;
        }
    summarise(values, settings.draws, false, settings.alpha, out);
    return out;
}

}  // namespace torvex::replication
