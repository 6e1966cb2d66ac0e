/*
 * Maps a seed and a place to normal deviates with no stored state. The seed's two halves form the
 * generator's key and the place fills the counter, so equal arguments give equal bits whatever was
 * drawn before.
 */
#include "replication/generator.hpp"

#include <Random123/philox.h>

#include <cmath>
#include <numbers>

namespace torvex::replication {
namespace {

// The added half keeps u above 0, so the logarithm taken of it stays finite: two zero words give
// 2^-54.
double uniform(std::uint32_t high, std::uint32_t low) {
    const std::uint64_t bits = (static_cast<std::uint64_t>(high) << 32) | low;
    return (static_cast<double>(bits >> 11) + 0.5) * 0x1.0p-53;
}

}  // namespace

std::array<double, 4> normal_deviates(std::uint64_t seed, const DrawPlace& place) {
    return normal_deviates(seed, place, 0);
}

std::array<double, 4> normal_deviates(std::uint64_t seed, const DrawPlace& place,
                                      std::uint32_t quartet) {
    using Philox = r123::Philox4x32;
    const Philox::key_type key = {
        {static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32)}};
    std::array<double, 4> u{};
    for (std::uint32_t block = 0; block < 2; ++block) {
        // Group and attempt share one word, so an attempt counts modulo 65536. Quartet 1 takes
        // blocks 2 and 3, apart from quartet 0's blocks 0 and 1.
        const Philox::ctr_type counter = {
            {place.item, place.draw, (place.group << 16) | (place.attempt & 0xFFFFu), 2 * quartet + block}};
        const Philox::ctr_type words = Philox()(counter, key);
        u[2 * block] = uniform(words[0], words[1]);
        u[2 * block + 1] = uniform(words[2], words[3]);
    }
    std::array<double, 4> z{};
    for (int pair = 0; pair < 2; ++pair) {
        const double r = std::sqrt(-2.0 * std::log(u[2 * pair]));
        const double angle = 2.0 * std::numbers::pi * u[2 * pair + 1];
        z[2 * pair] = r * std::cos(angle);
        z[2 * pair + 1] = r * std::sin(angle);
    }
    return z;
}

}  // namespace torvex::replication
