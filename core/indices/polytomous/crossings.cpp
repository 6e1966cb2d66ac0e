#include "polytomous/crossings.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "numeric/brent.hpp"

namespace torvex {
namespace {

// The grid that brackets the crossings: every threshold of both items and
// the points b +- 2^j / (D a), j = -1..5, about each; with the range's ends
// at most 2 + 2 * 19 * 15 points.
constexpr std::array<double, 7> GRID_SCALES{0.5, 1.0, 2.0, 4.0, 8.0, 16.0, 32.0};
static_assert(MOST_CUTS == 2 + 2 * MAX_STEPS * (1 + 2 * static_cast<int>(GRID_SCALES.size())));

double slope(const PolytomousSettings& s, const PolytomousItem& item) { return s.D * item.a; }

}  // namespace

bool same_item(const PolytomousItem& x, const PolytomousItem& y) {
    if (x.steps != y.steps || x.a != y.a) return false;
    for (int k = 0; k < x.steps; ++k)
        if (x.b[static_cast<std::size_t>(k)] != y.b[static_cast<std::size_t>(k)]) return false;
    return true;
}

int crossing_ends(const PolytomousSettings& s, const PolytomousPair& pair, double lo, double hi,
                  std::span<double, MOST_PIECES + 1> ends, double& rough) {
    const FamilyInfo& family = s.info();
    const auto gap = [&](double t) { return score_gap(family, s.D, pair, t); };
    std::array<double, MOST_CUTS> cuts;
    int n = 0;
    cuts[static_cast<std::size_t>(n++)] = lo;
    cuts[static_cast<std::size_t>(n++)] = hi;
    for (const PolytomousItem* item : {&pair.reference, &pair.focal}) {
        const double scale = 1.0 / slope(s, *item);
        for (double b : item->thresholds()) {
            auto add = [&](double t) {
                if (lo < t && t < hi) cuts[static_cast<std::size_t>(n++)] = t;
            };
            add(b);
            for (double j : GRID_SCALES) {
                add(b - j * scale);
                add(b + j * scale);
            }
        }
    }
    std::sort(cuts.begin(), cuts.begin() + n);
    n = static_cast<int>(std::unique(cuts.begin(), cuts.begin() + n) - cuts.begin());

    // The gap at every cut; a sign change between two cuts brackets a
    // crossing, a gap of 0 at an inner cut is one.  The trapezoid sum of |gap|
    // over the cuts is the rough unsigned area that sets the pieces' floor.
    std::array<double, MOST_CUTS> heights;
    for (int i = 0; i < n; ++i) heights[static_cast<std::size_t>(i)] = gap(cuts[static_cast<std::size_t>(i)]);
    rough = 0.0;
    int pieces = 0;
    ends[static_cast<std::size_t>(pieces++)] = lo;
    for (int i = 0; i + 1 < n; ++i) {
        const double u = cuts[static_cast<std::size_t>(i)], v = cuts[static_cast<std::size_t>(i + 1)];
        const double gu = heights[static_cast<std::size_t>(i)], gv = heights[static_cast<std::size_t>(i + 1)];
        rough += 0.5 * (std::fabs(gu) + std::fabs(gv)) * (v - u);
        if (i > 0 && gu == 0.0) {
            ends[static_cast<std::size_t>(pieces++)] = u;
        } else if ((gu < 0.0 && gv > 0.0) || (gu > 0.0 && gv < 0.0)) {
            const double tolerance =
                4.0 * std::numeric_limits<double>::epsilon() * std::max({std::fabs(u), std::fabs(v), 1.0});
            ends[static_cast<std::size_t>(pieces++)] = brent_root(gap, u, v, gu, gv, tolerance);
        }
    }
    ends[static_cast<std::size_t>(pieces)] = hi;
    return pieces;
}

}  // namespace torvex
