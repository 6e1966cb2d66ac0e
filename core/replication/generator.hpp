// Normal deviates that depend only on where they are used: a draw's
// deviates come from the counter-based generator Philox4x32-10 (Random123)
// keyed by the run's seed, with the item, the draw, the group and the
// attempt in the counter.  No state passes from one draw to the next, so
// the draws are the same in any order, on any number of threads.
#pragma once

#include <array>
#include <cstdint>

namespace torvex::replication {

// Where a block of deviates is used.
struct DrawPlace {
    std::uint32_t item = 0;     // the item's row, from 0
    std::uint32_t draw = 0;     // the draw, from 0
    std::uint32_t group = 0;    // 0: reference, 1: focal
    std::uint32_t attempt = 0;  // redraws of the same group after a draw out of range
};

// Four independent standard normal deviates for one place: two Philox
// blocks of four 32-bit words give four uniforms of 53 bits in (0, 1),
// u = (floor(x / 2^11) + 1/2) / 2^53 of each 64-bit word pair, and the
// Box-Muller transform turns each pair (u1, u2) into
// sqrt(-2 ln u1) cos(2 pi u2) and sqrt(-2 ln u1) sin(2 pi u2).
std::array<double, 4> normal_deviates(std::uint64_t seed, const DrawPlace& place);

// The next four deviates of the same place, for a block of more than four
// parameters: quartet q takes the Philox blocks 2q and 2q + 1 (quartet 0
// is normal_deviates itself).
std::array<double, 4> normal_deviates(std::uint64_t seed, const DrawPlace& place,
                                      std::uint32_t quartet);

}  // namespace torvex::replication
