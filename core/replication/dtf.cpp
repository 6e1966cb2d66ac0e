#include "replication/dtf.hpp"

#include <algorithm>
#include <cmath>

#include "parallel/pool.hpp"
#include "polytomous/test_dfit.hpp"
#include "replication/joint.hpp"

namespace torvex::replication {
namespace {

// Each item's sampling distribution under the null, or the status that
// keeps it from being drawn.
struct ItemNull {
    ItemSampling dichotomous;
    PolytomousSampling polytomous;
    Status status = Status::Computed;
};

// The DTF of one set of parameters (focal items on their own scale) under
// `run`'s A and K: T summed over the taken items in item order.
float test_dtf(const RunSettings& run, const AbilityPoints& points,
               std::span<const TestItem> items) {
    std::vector<double> total(points.size(), 0.0), d(points.size());
    for (const TestItem& item : items) {
        if (!item.taken) continue;
        test_item_differences(run, points, item, d);
        add_differences(d, total);
    }
    return dtf(points, total);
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
    const std::size_t n = items.size();
    std::vector<TestItem> observed(n);
    std::size_t taken = 0;
    for (std::size_t i = 0; i < n; ++i) {
        observed[i] = test_item(items[i]);
        taken += items[i].taken ? 1 : 0;
    }
    if (taken == 0) {
        out.status = Status::MissingInput;
        return out;
    }
    out.observed = test_dtf(run, points, observed);
    if (std::isnan(out.observed)) {
        out.status = Status::NotANumber;
        return out;
    }
    std::vector<ItemNull> nulls(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (!items[i].taken) continue;
        ItemNull& s = nulls[i];
        if (items[i].polytomous != nullptr) {
            s.polytomous = polytomous_sampling(run, settings.null, *items[i].polytomous);
            // Without matrices nothing is drawn; else each group from its
            // joint draws or its own factored block, as the item's own
            // replication takes it.
            if (s.polytomous.status == Status::MissingInput) s.status = Status::MissingInput;
            for (std::size_t g = 0; g < 2 && s.status == Status::Computed; ++g) {
                if (joint[g] != nullptr)
                    s.status = joint[g]->status;
                else if (!s.polytomous.factored[g])
                    s.status = Status::NotPositiveDefinite;
            }
        } else {
            s.dichotomous = item_sampling(run, settings.null, items[i].reference, items[i].focal);
            s.status = sampling_status(s.dichotomous, joint);
        }
        if (s.status != Status::Computed) {
            out.status = s.status;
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
        std::vector<TestItem> drawn = observed;
        for (std::size_t i = 0; i < n; ++i) {
            if (!items[i].taken) continue;
            const auto row = static_cast<std::uint32_t>(i);
            if (items[i].polytomous != nullptr) {
                const PolytomousDraw x =
                    draw_polytomous(nulls[i].polytomous, settings.seed, row, number, joint);
                if (x.status != Status::Computed) {
                    failed[d] = x.status;
                    return;
                }
                drawn[i].polytomous_reference = x.reference;
                drawn[i].polytomous_focal = x.focal;
            } else {
                const Draw x = draw_item(nulls[i].dichotomous, settings.seed, row, number, joint);
                if (x.status != Status::Computed) {
                    failed[d] = x.status;
                    return;
                }
                drawn[i].reference = x.reference;
                drawn[i].focal = x.focal;
            }
        }
        if (relinked) {
            RunSettings linked = run;
            linked.equating = constants[d].equating;
            values[d] = test_dtf(linked, constants[d].abilities, drawn);
        } else {
            values[d] = test_dtf(run, points, drawn);
        }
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
