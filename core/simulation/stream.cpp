/*
 * Computes any uniform or normal deviate of a stream directly from the seed, the place and an
 * index, by running the generator on a counter built from them. Nothing is stored between calls,
 * so the order of calls does not matter.
 */
#include "simulation/stream.hpp"

#include <Random123/philox.h>

#include <cmath>
#include <numbers>

namespace torvex::simulation {
namespace {

using Philox = r123::Philox4x32;

// The normal deviates' blocks: the upper half of the block indices.
constexpr std::uint64_t NORMAL_BLOCKS = std::uint64_t{1} << 63;

// Distinct places and indices must give distinct counters, or streams would share numbers. Key 3
// with group 1 makes the first word 0x00030001.
Philox::ctr_type block(std::uint64_t seed, StreamPlace place, std::uint64_t index) {
    const Philox::key_type key = {
        {static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32)}};
    const Philox::ctr_type counter = {
        {(static_cast<std::uint32_t>(place.key) << 16) | place.group, place.replication,
         static_cast<std::uint32_t>(index), static_cast<std::uint32_t>(index >> 32)}};
    return Philox()(counter, key);
}

// Adding the half keeps the result above 0, so its logarithm stays finite.
double to_uniform(std::uint32_t high, std::uint32_t low) {
    const std::uint64_t bits = (static_cast<std::uint64_t>(high) << 32) | low;
    return (static_cast<double>(bits >> 11) + 0.5) * 0x1.0p-53;
}

}  // namespace

double Stream::uniform(std::uint64_t index) const {
    // One block serves two neighbours: indices 6 and 7 both use block 3, its first and second
    // halves.
    const Philox::ctr_type words = block(seed_, place_, index >> 1);
    return (index & 1) == 0 ? to_uniform(words[0], words[1]) : to_uniform(words[2], words[3]);
}

double Stream::normal(std::uint64_t index) const {
    // The top bit keeps these blocks apart from those of uniform, whose index >> 1 never sets it.
    const Philox::ctr_type words = block(seed_, place_, NORMAL_BLOCKS | index);
    const double u1 = to_uniform(words[0], words[1]);
    const double u2 = to_uniform(words[2], words[3]);
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
}

}  // namespace torvex::simulation
