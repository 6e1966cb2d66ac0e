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
// and the inner ends at most 4 + 2 * 19 * 15 points.
constexpr std::array<double, 7> GRID_SCALES{0.5, 1.0, 2.0, 4.0, 8.0, 16.0, 32.0};
static_assert(MOST_CUTS == 4 + 2 * MAX_STEPS * (1 + 2 * static_cast<int>(GRID_SCALES.size())));

double slope(const PolytomousSettings& s, const PolytomousItem& item) { return s.D * item.a; }

}  // namespace

bool same_item(const PolytomousItem& x, const PolytomousItem& y) {
    if (x.steps != y.steps || x.a != y.a) return false;
    for (int k = 0; k < x.steps; ++k)
        if (x.b[static_cast<std::size_t>(k)] != y.b[static_cast<std::size_t>(k)]) return false;
    return true;
}

void find_pieces(const PolytomousSettings& s, const PolytomousPair& pair, double lo, double hi,
                 Pieces& out, double inner_lo, double inner_hi) {
    const FamilyInfo& family = s.info();
    const auto gap = [&](double t) { return score_gap(family, s.D, pair, t); };
    const bool inner = lo <= inner_lo && inner_lo < inner_hi && inner_hi <= hi;
    // The cuts in sorted runs (the range's and inner ends, then the 15 cuts
    // about each threshold in order), merged run by run: cheaper than a sort.
    std::array<double, MOST_CUTS> cuts, merged;
    std::array<int, 2 * MAX_STEPS + 2> run_ends;
    int n = 0, runs = 0;
    cuts[static_cast<std::size_t>(n++)] = lo;
    if (inner) {
        cuts[static_cast<std::size_t>(n++)] = inner_lo;
        cuts[static_cast<std::size_t>(n++)] = inner_hi;
    }
    cuts[static_cast<std::size_t>(n++)] = hi;
    run_ends[static_cast<std::size_t>(runs++)] = n;
    for (const PolytomousItem* item : {&pair.reference, &pair.focal}) {
        const double scale = 1.0 / slope(s, *item);
        for (double b : item->thresholds()) {
            auto add = [&](double t) {
                if (lo < t && t < hi) cuts[static_cast<std::size_t>(n++)] = t;
            };
            for (std::size_t j = GRID_SCALES.size(); j-- > 0;) add(b - GRID_SCALES[j] * scale);
            add(b);
            for (double j : GRID_SCALES) add(b + j * scale);
            run_ends[static_cast<std::size_t>(runs++)] = n;
        }
    }
    double* from = cuts.data();
    double* to = merged.data();
    while (runs > 1) {
        int kept = 0, start = 0;
        for (int r = 0; r < runs; r += 2) {
            const int middle = run_ends[static_cast<std::size_t>(r)];
            const int end = r + 1 < runs ? run_ends[static_cast<std::size_t>(r + 1)] : middle;
            std::merge(from + start, from + middle, from + middle, from + end, to + start);
            run_ends[static_cast<std::size_t>(kept++)] = end;
            start = end;
        }
        runs = kept;
        std::swap(from, to);
    }
    n = static_cast<int>(std::unique(from, from + n) - from);
    if (from != cuts.data()) std::copy(from, from + n, cuts.begin());

    // The gap at every cut; a sign change between two cuts brackets a
    // crossing, a gap of 0 at an inner cut is one.  The trapezoid sum of |gap|
    // over the cuts is the rough unsigned area that sets the pieces' floor.
    std::array<double, MOST_CUTS> heights;
    score_gaps(family, s.D, pair, std::span<const double>(cuts.data(), static_cast<std::size_t>(n)),
               std::span<double>(heights.data(), static_cast<std::size_t>(n)));
    out.rough = out.inner_rough = 0.0;
    int pieces = 0;
    const auto end = [&](double t, bool crossing) {
        out.ends[static_cast<std::size_t>(pieces)] = t;
        out.crossing[static_cast<std::size_t>(pieces++)] = crossing;
    };
    end(lo, false);
    for (int i = 0; i + 1 < n; ++i) {
        const double u = cuts[static_cast<std::size_t>(i)], v = cuts[static_cast<std::size_t>(i + 1)];
        const double gu = heights[static_cast<std::size_t>(i)], gv = heights[static_cast<std::size_t>(i + 1)];
        const double cell = 0.5 * (std::fabs(gu) + std::fabs(gv)) * (v - u);
        out.rough += cell;
        if (inner && inner_lo <= u && v <= inner_hi) out.inner_rough += cell;
        const bool mark = inner && (u == inner_lo || u == inner_hi);
        if (i > 0 && (gu == 0.0 || mark)) {
            end(u, gu == 0.0);
        }
        if ((gu < 0.0 && gv > 0.0) || (gu > 0.0 && gv < 0.0)) {
            const double tolerance =
                4.0 * std::numeric_limits<double>::epsilon() * std::max({std::fabs(u), std::fabs(v), 1.0});
            end(brent_root(gap, u, v, gu, gv, tolerance), true);
        }
    }
    out.ends[static_cast<std::size_t>(pieces)] = hi;
    out.crossing[static_cast<std::size_t>(pieces)] = false;
    out.count = pieces;
}

int crossing_ends(const PolytomousSettings& s, const PolytomousPair& pair, double lo, double hi,
                  std::span<double, MOST_PIECES + 1> ends, double& rough) {
    Pieces pieces;
    find_pieces(s, pair, lo, hi, pieces);
    std::copy(pieces.ends.begin(), pieces.ends.begin() + pieces.count + 1, ends.begin());
    rough = pieces.rough;
    return pieces.count;
}

}  // namespace torvex
