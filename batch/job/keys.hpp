// The keys of a job file, listed once: each key's dotted path, the type of
// its value, the words a text key allows, the smallest whole number a count
// allows, the value a job without the key gets, and what it holds.  The
// reader checks keys and types against this table, and its messages (the
// nearest known key, the allowed words, a missing key) take their words
// from it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace torvex::job {

// What a key holds.
enum class Type {
    Table,
    Text,        // a string
    Whole,       // an integer
    Number,      // an integer or a float
    Flag,        // a boolean
    Pair,        // an array of two numbers
    Anchors,     // an array of labels (strings) and item numbers (integers)
    Parameters,  // 1, 2 or 3, or "1PL", "2PL", "3PL"
};

struct KeySpec {
    std::string_view path;
    Type type;
    std::span<const char* const> words;  // a Text key of these words only (any case);
                                         // Parameters: the names of 1, 2 and 3
    std::optional<std::int64_t> least;   // a Whole key's smallest value, when it has one
    std::string_view counts;             // what a Whole key counts ("items")
    std::string_view fallback;           // the TOML value of a job without the key;
                                         // empty when there is none
    std::string_view doc;                // what the key holds
    std::optional<std::int64_t> most{};  // a Whole key's largest value, when it has one
};

// Every key, tables before their keys.
std::span<const KeySpec> job_keys();

// The key of a path in the table: "focal[N].KEY", a key of the N-th
// [[focal]] table, is "focal.KEY"; any other path is itself.
std::string key_path(std::string_view path);

// The key of a dotted path; nullptr when the job vocabulary has none.
const KeySpec* find_key(std::string_view path);

// The key of a path the reader knows to be in the table.
const KeySpec& key_spec(std::string_view path);

// The suggestion for an unknown key: a known key of the same name in
// another table, else the nearest known key of the same table.
std::string nearest_key(std::string_view path);

// What a value of the type looks like, as messages say it.
const char* expected(Type type);

// A key's words as messages list them: "\"a\", \"b\" or \"c\"".
std::string listed_words(const KeySpec& key);

// The table part and the last part of a dotted path.
std::string_view parent_part(std::string_view path);
std::string_view last_part(std::string_view path);

}  // namespace torvex::job
