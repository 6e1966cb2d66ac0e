// What computing an item costs, in curve evaluations (about 10 ns each), and
// the work below which a loop over items runs on the calling thread:
// starting and joining threads takes about a millisecond.
#pragma once

namespace torvex {

inline constexpr double PARALLEL_WORK = 100000.0;

}  // namespace torvex
