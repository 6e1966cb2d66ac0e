/*
 * Fills an outcome's DFIT columns, statuses and DTF in two passes over the items and the ability
 * points. The first pass sums the items' differences at each point into one total. The second
 * computes each item's own indices and sets its differences against that total for CDIF, so it
 * cannot start before the first has ended. DTF comes last, from the same total. compute_dfit
 * relies on statuses set beforehand to know which items to leave out, and on points already on the
 * reference scale, as ability_points makes them.
 */
#include "run/compute_dfit.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/work.hpp"
#include "parallel/pool.hpp"
#include "polytomous/dfit.hpp"

namespace torvex::batch {
namespace {

using outcome::Statistic;
using outcome::Status;

// Points summed over all items by one task of the first pass.
constexpr std::size_t POINT_BLOCK = 16;

// Work exactly at the threshold still counts as small. Both passes turn the answer into their last
// argument, 0 or 1.
bool parallel_for(double work) { return work > PARALLEL_WORK; }

// The points [first, last) of a distribution, for one block of the first
// pass.
AbilityPoints slice(const AbilityPoints& points, std::size_t first, std::size_t last) {
    // Theta and weight are copied over the same range, so entry q of the slice is entry first + q
    // of the full distribution.
    AbilityPoints out;
    out.theta.assign(points.theta.begin() + static_cast<std::ptrdiff_t>(first),
                     points.theta.begin() + static_cast<std::ptrdiff_t>(last));
    out.weight.assign(points.weight.begin() + static_cast<std::ptrdiff_t>(first),
                      points.weight.begin() + static_cast<std::ptrdiff_t>(last));
    return out;
}

// A polytomous item's settings and its pair (the focal item on the
// reference scale; the differences need no matrices).
PolytomousSettings polytomous_dfit_settings(const RunSettings& run, const Groups& groups,
                                            std::size_t i) {
    // Only the family and D are set here; every other setting keeps its default.
    PolytomousSettings settings;
    settings.family = polytomous_family(item_model_info(groups.models[i]).family);
    settings.D = static_cast<double>(run.D);
    return settings;
}
PolytomousPair polytomous_dfit_pair(const RunSettings& run, const Groups& groups, std::size_t i) {
    PolytomousPair pair;
    pair.reference = groups.reference_items[i];
    // The focal item is equated here, before the kernels see it. The dichotomous calls below
    // instead pass the focal item as stored, together with the run.
    pair.focal = equated_polytomous(groups.focal_items[i], run.equating);
    return pair;
}

}  // namespace

AbilityPoints ability_points(const AbilitySettings& settings, const Equating& equating,
                             std::span<const double> estimates, outcome::DfitRecord& record) {
    // The record's mean and deviation are written for the normal source only; with estimates they
    // stay as the caller left them. The settings and the number of points are recorded for both
    // sources.
    record.settings = settings;
    AbilityPoints points;
    if (settings.source == AbilitySource::Normal) {
        points = normal_abilities(equating, settings.mean, settings.sd, settings.points);
        // The focal scale's mean and deviation carried to the reference scale: with A = 1.2, K =
        // 0.5, mean 0 and sd 1 the record gets mean 0.5 and sd 1.2.
        record.mean = static_cast<double>(equating.A) * settings.mean + equating.K;
        record.sd = static_cast<double>(equating.A) * settings.sd;
    } else {
        points = estimated_abilities(estimates, equating, settings.focal_scale);
    }
    record.points = points.size();
    return points;
}

void compute_dfit(const RunSettings& run, const Groups& groups, const AbilityPoints& points,
                  outcome::Outcome& out) {
    const std::size_t n = groups.items();
    const std::size_t m = points.size();
    outcome::ResultColumns& r = out.results;
    for (std::vector<float>* c : {&r.NCDIF, &r.CDIF, &r.SIGNED, &r.UNSIGNED, &r.DELTA})
        c->assign(n, 0.0f);
    // An item left out, or one without an ETS result, keeps class A and DELTA 0, so these columns
    // mean something only together with the item's status.
    r.ETS.assign(n, EtsClass::A);
    auto status = [&](std::size_t i, Statistic s) -> Status& {
        return out.status[i][static_cast<int>(s)];
    };
    // compute gave items missing a, b or c the status missing_input; the
    // others are taken.
    std::vector<char> taken(n);
    std::size_t items = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Kept apart from the statuses because the second pass overwrites the NCDIF status this is
        // read from.
        taken[i] = status(i, Statistic::NCDIF) != Status::MissingInput;
        items += taken[i] ? 1 : 0;
    }
    out.dfit.items = items;

    // First pass: T(theta_q) = sum_i d_i(theta_q), each block of points over
    // every item in item order.
    std::vector<double> total(m, 0.0);
    // Rounded up so that a short last block is kept: 41 points give (41 + 15) / 16 = 3 blocks, the
    // last with 9 points.
    const std::size_t blocks = (m + POINT_BLOCK - 1) / POINT_BLOCK;
    const double work = static_cast<double>(items) * static_cast<double>(m) * DFIT_WORK_PER_POINT;
    parallel::for_each(blocks, 1, [&](std::size_t b) {
        const std::size_t first = b * POINT_BLOCK, last = std::min(m, first + POINT_BLOCK);
        const AbilityPoints part = slice(points, first, last);
        // A view into the total, not a copy. The blocks' ranges do not overlap, so tasks add to it
        // without a lock, and each point's additions follow item order however the blocks are
        // scheduled.
        const std::span<double> sum(total.data() + first, last - first);
        std::vector<double> d(last - first);
        for (std::size_t i = 0; i < n; ++i) {
            if (!taken[i]) continue;
            if (groups.polytomous(i))
                polytomous_differences(polytomous_dfit_settings(run, groups, i), part,
                                       polytomous_dfit_pair(run, groups, i), d);
            else
                dfit_differences(run, part, groups.reference.item(i), groups.focal.item(i), d);
            add_differences(d, sum);
        }
    }, parallel_for(work) ? 0 : 1);

    // Second pass: each item's own values and its CDIF against T.
    parallel::for_chunks(n, 64, [&](std::size_t begin, std::size_t end) {
        // One buffer per chunk, reused from item to item. The item's kernel leaves its differences
        // here for cdif to read, so cdif has to follow it within the same iteration.
        std::vector<double> d;
        for (std::size_t i = begin; i < end; ++i) {
            if (!taken[i]) continue;
            const ItemParameters g1 = groups.reference.item(i), g2 = groups.focal.item(i);
            const bool polytomous = groups.polytomous(i);
            const DfitItem item =
                polytomous ? polytomous_dfit_item(polytomous_dfit_settings(run, groups, i), points,
                                                  polytomous_dfit_pair(run, groups, i), d)
                           : dfit_item(run, points, g1, g2, d);
            r.NCDIF[i] = item.NCDIF;
            r.SIGNED[i] = item.SIGNED;
            r.UNSIGNED[i] = item.UNSIGNED;
            r.CDIF[i] = cdif(points, d, total);
            status(i, Statistic::NCDIF) = item.ncdif;
            status(i, Statistic::SIGNED_DIFFERENCE) = item.signed_difference;
            status(i, Statistic::UNSIGNED_DIFFERENCE) = item.unsigned_difference;
            status(i, Statistic::CDIF) = std::isnan(r.CDIF[i]) ? Status::NotANumber : Status::Computed;
            // The ETS class takes the item's two parameter sets and no ability points. For a
            // polytomous item, or when the run does not ask for it, the status set earlier stands.
            if (run.has(Statistic::ETS) && !polytomous) {
                const EtsDelta e = ets_delta(run, g1, g2);
                r.DELTA[i] = e.DELTA;
                r.ETS[i] = e.category;
                status(i, Statistic::ETS) = e.status;
            }
        }
    }, parallel_for(work) ? 0 : 1);
    // With no item taken the total is all zeros and would pass for a test without any difference,
    // so DTF is not computed and its status says why.
    if (items > 0) {
        out.dfit.DTF = dtf(points, total);
        out.dfit.dtf = std::isnan(out.dfit.DTF) ? Status::NotANumber : Status::Computed;
    } else {
        out.dfit.dtf = Status::MissingInput;
    }
}

}  // namespace torvex::batch
