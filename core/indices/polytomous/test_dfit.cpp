/*
 * Forms items' differences between two groups at the ability points and reduces them to per-item
 * and whole-test indices. test_dfit makes two parallel passes: the first sums the taken items'
 * differences into one curve, a block of points per task, and the second forms them again item by
 * item and sets them against that curve. The second pass must start after the first has ended,
 * because it reads the finished sum. test_item_differences picks the dichotomous or polytomous
 * route, so both passes treat the formats alike.
 */
#include "polytomous/test_dfit.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "indices/kernel.hpp"
#include "parallel/pool.hpp"
#include "polytomous/dfit.hpp"

namespace torvex {
namespace {

// Points summed over every item by one task of T's pass.
constexpr std::size_t POINT_BLOCK = 16;

PolytomousSettings settings_of(const RunSettings& run, PolytomousFamily family) {
    PolytomousSettings s;
    s.family = family;
    s.D = run.D;
    s.theta_low = run.theta_low;
    s.theta_high = run.theta_high;
    return s;
}

// Copies points first..last-1 with their weights, so that a block of T's pass looks like a
// complete set of points to test_item_differences.
AbilityPoints slice(const AbilityPoints& points, std::size_t first, std::size_t last) {
    AbilityPoints out;
    out.theta.assign(points.theta.begin() + static_cast<std::ptrdiff_t>(first),
                     points.theta.begin() + static_cast<std::ptrdiff_t>(last));
    out.weight.assign(points.weight.begin() + static_cast<std::ptrdiff_t>(first),
                      points.weight.begin() + static_cast<std::ptrdiff_t>(last));
    return out;
}

}  // namespace

PolytomousItem equated_as_stored(const PolytomousItem& focal, const Equating& e) {
    // Starting from a copy keeps the number of steps and leaves entries of b past it as they were.
    PolytomousItem out = focal;
    out.a = equated_discrimination(static_cast<float>(focal.a), e.A);
    for (int k = 0; k < focal.steps; ++k) {
        const std::size_t i = static_cast<std::size_t>(k);
        out.b[i] = equated_difficulty(static_cast<float>(focal.b[i]), e.A, e.K);
    }
    return out;
}

void test_item_differences(const RunSettings& run, const AbilityPoints& points,
                           const TestItem& item, std::span<double> differences) {
    if (!item.family) {
        dfit_differences(run, points, item.reference, item.focal, differences);
        return;
    }
    const PolytomousSettings s = settings_of(run, *item.family);
    PolytomousPair pair;
    pair.reference = item.polytomous_reference;
    pair.focal = equated_as_stored(item.polytomous_focal, run.equating);
    if (!check_pair(s.info(), pair.reference, pair.focal).good()) {
        // NaN rather than zero, so that a refused pair is not mistaken for an item without any
        // difference.
        std::fill(differences.begin(), differences.end(), std::numeric_limits<double>::quiet_NaN());
        return;
    }
    polytomous_differences(s, points, pair, differences);
}

TestDfit test_dfit(const RunSettings& run, const AbilityPoints& points,
                   std::span<const TestItem> items) {
    const std::size_t n = items.size(), m = points.size();
    TestDfit out;
    out.item.assign(n, DfitItem{});
    out.CDIF.assign(n, 0.0f);
    out.cdif.assign(n, Status::MissingInput);
    std::size_t taken = 0;
    for (const TestItem& item : items) taken += item.taken ? 1 : 0;

    // T(theta_q), each block of points over every item in item order.
    std::vector<double> total(m, 0.0);
    // Rounded up, so the last block may be short: 41 points give (41 + 15) / 16 = 3 blocks, of 16,
    // 16 and 9.
    const std::size_t blocks = (m + POINT_BLOCK - 1) / POINT_BLOCK;
    parallel::for_each(blocks, 1, [&](std::size_t b) {
        const std::size_t first = b * POINT_BLOCK, last = std::min(m, first + POINT_BLOCK);
        const AbilityPoints part = slice(points, first, last);
        // Blocks cover disjoint ranges of `total`, so the tasks need no lock.
        const std::span<double> sum(total.data() + first, last - first);
        std::vector<double> d(last - first);
        for (const TestItem& item : items) {
            if (!item.taken) continue;
            test_item_differences(run, part, item, d);
            add_differences(d, sum);
        }
    });

    // Each item's own indices and its CDIF against T.
    parallel::for_chunks(n, 64, [&](std::size_t begin, std::size_t end) {
        std::vector<double> d(m);
        for (std::size_t i = begin; i < end; ++i) {
            const TestItem& item = items[i];
            if (!item.taken) {
                // CDIF and its status keep the 0 and MissingInput assigned at the start.
                out.item[i].ncdif = out.item[i].signed_difference =
                    out.item[i].unsigned_difference = Status::MissingInput;
                continue;
            }
            test_item_differences(run, points, item, d);
            out.item[i] = dfit_item(points, d);
            out.CDIF[i] = cdif(points, d, total);
            out.cdif[i] = std::isnan(out.CDIF[i]) ? Status::NotANumber : Status::Computed;
        }
    });
    // With no item taken `total` is all zeros, and a DTF formed from it would pass for a computed
    // result.
    if (taken > 0) {
        out.DTF = dtf(points, total);
        out.dtf = std::isnan(out.DTF) ? Status::NotANumber : Status::Computed;
    }
    return out;
}

}  // namespace torvex
