// LSAT section 6: the 30 response patterns of 1,000 examinees to five items
// with their counts (Bock & Lieberman 1970), copied from
// /work/shared/data/lsat/lsat6_patterns.csv (item1-item5, count).
#pragma once

#include <array>

namespace torvex::calibration::testing {

// Holds one five-item data set in compressed form: each entry is a distinct row of right (1) and
// wrong (0) answers with the number of examinees who gave it. The test support turns each entry
// into one weighted row.
struct Lsat6Pattern {
    std::array<int, 5> cells;
    int count;
};

// The counts sum to 1,000. Of the 32 possible patterns, 0 1 0 1 0 and 0 1 1 0 0 are absent.
inline constexpr std::array<Lsat6Pattern, 30> LSAT6_PATTERNS{{
    {{0, 0, 0, 0, 0}, 3},
    {{0, 0, 0, 0, 1}, 6},
    {{0, 0, 0, 1, 0}, 2},
    {{0, 0, 0, 1, 1}, 11},
    {{0, 0, 1, 0, 0}, 1},
    {{0, 0, 1, 0, 1}, 1},
    {{0, 0, 1, 1, 0}, 3},
    {{0, 0, 1, 1, 1}, 4},
    {{0, 1, 0, 0, 0}, 1},
    {{0, 1, 0, 0, 1}, 8},
    {{0, 1, 0, 1, 1}, 16},
    {{0, 1, 1, 0, 1}, 3},
    {{0, 1, 1, 1, 0}, 2},
    {{0, 1, 1, 1, 1}, 15},
    {{1, 0, 0, 0, 0}, 10},
    {{1, 0, 0, 0, 1}, 29},
    {{1, 0, 0, 1, 0}, 14},
    {{1, 0, 0, 1, 1}, 81},
    {{1, 0, 1, 0, 0}, 3},
    {{1, 0, 1, 0, 1}, 28},
    {{1, 0, 1, 1, 0}, 15},
    {{1, 0, 1, 1, 1}, 80},
    {{1, 1, 0, 0, 0}, 16},
    {{1, 1, 0, 0, 1}, 56},
    {{1, 1, 0, 1, 0}, 21},
    {{1, 1, 0, 1, 1}, 173},
    {{1, 1, 1, 0, 0}, 11},
    {{1, 1, 1, 0, 1}, 61},
    {{1, 1, 1, 1, 0}, 28},
    {{1, 1, 1, 1, 1}, 298},
}};

}  // namespace torvex::calibration::testing
