#include "numeric/tail.hpp"

#include "numeric/gamma.hpp"
#include "numeric/single.hpp"

namespace torvex {

// A statistic of 100 or more lies so far in the tail that its probability
// is reported as 0.
constexpr double TAIL_LIMIT = 100.0;

float tail_probability(float a, double tested, float T) {
    if (tested >= TAIL_LIMIT) return 0.0f;
    const float half = to_single(T / 2.0);
    return GAMMQ(a, half);
}

}  // namespace torvex
