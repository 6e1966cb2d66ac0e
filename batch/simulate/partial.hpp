// Partial results: the records of some of a design's (condition,
// replication) pairs with the design itself (its file's text), its
// fingerprint and its seed, as a shard's result and a run's checkpoint
// hold them.  Every number is written as the shortest text that reads back
// as the same double, so records read back are the records written.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "simulate/engine.hpp"

namespace torvex::simulate {

struct Partial {
    std::string design_name;  // the design file's name
    std::string design_text;  // its bytes
    std::string fingerprint;
    std::uint64_t seed = 0;
    std::uint32_t shard = 0, shards = 0;  // 0 of 0: a whole run's checkpoint
    std::vector<PairRecord> records;      // in pair order
};

std::string partial_json(const Partial& partial);

// Reads a partial result; nothing, with the reason in `why`, when the text
// is not one.
std::optional<Partial> read_partial(const std::string& text, std::string& why);

}  // namespace torvex::simulate
