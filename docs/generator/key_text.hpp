// What the pages of the job's keys (the job file's, the R settings') say of
// a key beyond its type: the values it allows.
#pragma once

#include <string>

#include "job/keys.hpp"

namespace torvex::docs {

// The values a key allows beyond its type: its words, or a count's bounds.
inline std::string choices(const job::KeySpec& key) {
    if (!key.words.empty()) return job::listed_words(key);
    if (key.type != job::Type::Whole) return "";
    const std::string unit = key.counts.empty() ? "" : std::string(" ") + std::string(key.counts);
    if (key.least && key.most)
        return std::to_string(*key.least) + std::string(" to ") + std::to_string(*key.most) + unit;
    if (key.least) return std::string("at least ") + std::to_string(*key.least) + unit;
    if (key.most) return std::string("at most ") + std::to_string(*key.most) + unit;
    return "";
}

}  // namespace torvex::docs
