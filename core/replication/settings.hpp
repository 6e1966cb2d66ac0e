// The settings of item parameter replication: how many draws, the seed of
// the generator, and which estimates the draws under the hypothesis of no
// DIF are centred on.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace torvex::replication {

// The null hypothesis's parameters: both groups' draws share one centre
// (so the item has no DIF in the draws), each group keeps its own sampling
// covariance.
//   Oshima:    the centre is the reference group's estimates (Oshima, Raju
//              and Nanda 2006); the focal draws, on the focal scale, are
//              centred on them carried back by A and K.
//   Cervantes: the centre is the focal group's estimates carried to the
//              reference scale by A and K (Cervantes 2017).
enum class Null { Oshima, Cervantes };

struct NullWord {
    Null null;
    const char* word;
};
inline constexpr std::array<NullWord, 2> NULL_WORDS{{{Null::Oshima, "oshima"},
                                                     {Null::Cervantes, "cervantes"}}};

inline const char* null_word(Null null) {
    for (const NullWord& w : NULL_WORDS)
        if (w.null == null) return w.word;
    return "oshima";
}
inline std::optional<Null> null_of(std::string_view word) {
    for (const NullWord& w : NULL_WORDS)
        if (word == w.word) return w.null;
    return std::nullopt;
}

inline constexpr std::int32_t DEFAULT_DRAWS = 1000;

// The share of an item's draws that must give an index a number (a draw
// left out when its anchors could not be linked, or its kernel gave no
// number): with fewer, the index's p-value and cutoff are not reported
// (status too_few_draws).
// The share is 90 %: nine of every ten draws, counted in integers.
inline constexpr std::int64_t USABLE_DRAWS_OF_TEN = 9;

// The fewest usable draws of `draws` (the share, rounded up).
inline std::int64_t usable_draws_needed(std::int32_t draws) {
    const std::int64_t n = draws > 0 ? draws : 0;
    return (USABLE_DRAWS_OF_TEN * n + 9) / 10;
}
inline constexpr std::uint64_t DEFAULT_SEED = 1;

struct Settings {
    std::int32_t draws = DEFAULT_DRAWS;
    std::uint64_t seed = DEFAULT_SEED;
    Null null = Null::Oshima;
    double alpha = 0.05;  // the cutoffs are the (1 - alpha) points of the draws
    // With A and K linked from anchors: link them again in every draw (see
    // relink.hpp); else A and K are fixed in the draws.
    bool relink = false;

    bool operator==(const Settings&) const = default;
};

}  // namespace torvex::replication
