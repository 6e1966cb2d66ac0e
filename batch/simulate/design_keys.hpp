// The keys of a design file, listed once: each key's dotted path, the
// type of its value (a factor's levels are an array of it, or one value),
// its words or bounds, the value a design without it gets and what it
// holds.  The reader checks keys, types and bounds against this table, and
// docs/simulation.md lists it (a test checks that every key is there).
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace torvex::simulate {

enum class KeyType { Table, Whole, Number, Word, Words, Text };

struct DesignKey {
    std::string_view path;
    KeyType type;
    bool factor;                         // a list of levels, one condition each
    std::span<const char* const> words;  // Word, Words: the words allowed (any case)
    std::optional<double> least, most;   // Whole, Number: the bounds (inclusive)
    std::string_view fallback;           // the TOML value without the key; "" none (required)
    std::string_view doc;
};

std::span<const DesignKey> design_keys();
const DesignKey* find_design_key(std::string_view path);

}  // namespace torvex::simulate
