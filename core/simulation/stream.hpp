// Random numbers for simulation studies that depend only on where they are
// used.  A stream is named by the study's seed and a place (what it draws,
// the group, the replication); its numbers are addressed by their index, so
// any draw can be made on its own, by any thread, in any order, and gives
// the same bits.  The numbers come from the counter-based generator
// Philox4x32-10 (Random123), as the replication's normal deviates do:
// the seed is the generator's key and the place and the index its counter.
#pragma once

#include <cstdint>

namespace torvex::simulation {

// What a stream draws.  The simulation's own draws use the first three;
// a study that needs streams of its own (a resampling, a random choice of
// items) takes keys from FIRST_USER_KEY on.
enum class StreamKey : std::uint16_t {
    Items = 1,      // the items' true parameters
    Abilities = 2,  // the persons' true abilities
    Responses = 3,  // the 0/1 responses and which are missing
};
inline constexpr std::uint16_t FIRST_USER_KEY = 256;

// Where a stream is used.  The key and the group share one counter word
// (16 bits each), the replication has a word of its own and the index the
// other two: 2^64 numbers per stream.
struct StreamPlace {
    std::uint16_t key = 0;
    std::uint16_t group = 0;        // 0: the reference group, 1, 2, ...: focal groups
    std::uint32_t replication = 0;  // the replication of a study, from 0
};

inline StreamPlace place(StreamKey key, std::uint16_t group, std::uint32_t replication) {
    return {static_cast<std::uint16_t>(key), group, replication};
}

class Stream {
public:
    Stream(std::uint64_t seed, StreamPlace place) : seed_(seed), place_(place) {}

    // The index-th uniform in (0, 1): u = (floor(x / 2^11) + 1/2) / 2^53 of
    // one 64-bit half of the Philox block index / 2 (53 bits, never 0 or 1).
    double uniform(std::uint64_t index) const;

    // The index-th standard normal deviate (index < 2^63): Box-Muller's
    // sqrt(-2 ln u1) cos(2 pi u2) of the two uniforms of one Philox block,
    // block 2^63 + index, which no uniform of the stream uses.
    double normal(std::uint64_t index) const;

    std::uint64_t seed() const { return seed_; }
    StreamPlace place() const { return place_; }

private:
    std::uint64_t seed_;
    StreamPlace place_;
};

// A stream read in order from a starting index: for draws that take a
// varying number of numbers (rejection sampling), each given a range of
// indices of its own so that it never reads another draw's numbers.
class Cursor {
public:
    Cursor(const Stream& stream, std::uint64_t first) : stream_(stream), next_(first) {}
    double uniform() { return stream_.uniform(next_++); }
    double normal() { return stream_.normal(next_++); }

private:
    const Stream& stream_;
    std::uint64_t next_;
};

}  // namespace torvex::simulation
