// The typed getters of a job's values: each value is checked against the
// type its key has in the table of job keys.
#include <cmath>

#include "common/quoted.hpp"
#include "numeric/shortest.hpp"
#include "job/keys.hpp"
#include "job/values.hpp"
#include "numeric/single.hpp"

namespace torvex::job {
namespace {

// The node must be an integer or a float, as callers check first: for any other type
// as_floating_point() gives a null pointer, which is dereferenced here. Integers beyond 2^53 in
// size may be rounded.
double as_double(const toml::node& node) {
    return node.is_integer() ? static_cast<double>(node.as_integer()->get())
                             : node.as_floating_point()->get();
}

// The node of a key when its value passes `is`, nullptr when the key is
// absent; a fault that names the key's type otherwise.
template <class Is>
const toml::node* typed(Values& values, std::string_view key, Is is) {
    const toml::node* node = values.find(key);
    // Both an absent key and a refused value end in nullptr for the caller; only the refused one
    // leaves a fault behind. A caller that must tell them apart asks Values::given or
    // Values::has_fault.
    if (node == nullptr || is(*node)) return node;
    std::string found = found_as(*node);
    // A float where a whole number is due says what it is: 1e12 is written
    // as a float though it has no fraction; nan and inf are no numbers.
    if (const auto* real = node->as_floating_point(); real && key_spec(key).type == Type::Whole) {
        // The tests run from special to ordinary, as nan and the infinities must be named before
        // the comparison with floor, which an infinity would pass. 1e12 equals its floor and gets
        // the advice on digits; 1.5 does not and keeps the plain wording of found_as.
        const double v = real->get();
        if (std::isnan(v))
            found = "nan, which is not a number";
        else if (std::isinf(v))
            found = std::string(v > 0 ? "inf" : "-inf") + ", an infinity";
        else if (v == std::floor(v))
            found = shortest_text(v) +
                    ", a number written with a fraction or an exponent; write a whole number "
                    "in digits alone";
    }
    values.fault(key, std::string("expected ") + expected(key_spec(key).type) + ", found " + found);
    return nullptr;
}

}  // namespace

const char* found_as(const toml::node& node) {
    switch (node.type()) {
        case toml::node_type::string: return "a text";
        case toml::node_type::integer: return "a whole number";
        case toml::node_type::floating_point: return "a number with a fraction";
        case toml::node_type::boolean: return "true or false";
        case toml::node_type::array: return "an array";
        case toml::node_type::table: return "a table";
        default: return "a date or time";
    }
}

std::string trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    // A character other than a blank or tab is known to exist by now, so this search cannot fail.
    // For " ab " first is 1 and last is 2, which gives a length of 2.
    const std::size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

std::string plain_word(std::string_view text) {
    std::string out = trimmed(text);
    for (char& c : out) {
        // Only the letters A to Z change; the bytes of characters beyond ASCII pass through
        // untouched, and no locale is involved.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::optional<std::string> Values::text(std::string_view key) {
    const toml::node* node = typed(*this, key, [](const toml::node& n) { return n.is_string(); });
    if (node == nullptr) return std::nullopt;
    return node->as_string()->get();
}

std::optional<std::int64_t> Values::whole(std::string_view key) {
    const toml::node* node = typed(*this, key, [](const toml::node& n) { return n.is_integer(); });
    if (node == nullptr) return std::nullopt;
    return node->as_integer()->get();
}

std::optional<double> Values::number(std::string_view key) {
    // is_number() takes integers as well as floats, so 2 and 2.0 read alike. nan and inf are
    // floats in TOML and pass here too; a caller that needs a finite value must check it, as
    // single() does.
    const toml::node* node = typed(*this, key, [](const toml::node& n) { return n.is_number(); });
    if (node == nullptr) return std::nullopt;
    return as_double(*node);
}

std::optional<bool> Values::flag(std::string_view key) {
    const toml::node* node = typed(*this, key, [](const toml::node& n) { return n.is_boolean(); });
    if (node == nullptr) return std::nullopt;
    return node->as_boolean()->get();
}

std::optional<std::pair<double, double>> Values::pair(std::string_view key) {
    const toml::node* node = typed(*this, key, [](const toml::node& n) { return n.is_array(); });
    if (node == nullptr) return std::nullopt;
    const toml::array& array = *node->as_array();
    // The size is tested first, so elements 0 and 1 are looked at only when both exist. [1, 2, 3]
    // is reported as "an array of 3 values", and [1, "a"] as "an array of 2 that are not both
    // numbers".
    if (array.size() != 2 || !array[0].is_number() || !array[1].is_number()) {
        fault(key, std::string("expected ") + expected(Type::Pair) + ", found an array of " +
                       std::to_string(array.size()) +
                       (array.size() == 2 ? " that are not both numbers" : " values"));
        return std::nullopt;
    }
    return std::pair{as_double(array[0]), as_double(array[1])};
}

std::optional<std::int32_t> Values::count(std::string_view key) {
    const std::optional<std::int64_t> value = whole(key);
    if (!value) return std::nullopt;
    const KeySpec& spec = key_spec(key);
    // A bound the key does not set falls back to the 32-bit limit, and the comparison is made in
    // 64 bits before the cast below. With no upper bound set, 3000000000 is therefore refused as
    // above 2147483647 instead of being narrowed to another number.
    const std::int64_t least = spec.least.value_or(INT32_MIN);
    const std::int64_t most = spec.most.value_or(INT32_MAX);
    if (*value < least || *value > most) {
        const std::string counted = "a whole number of " + std::string(spec.counts);
        const std::string range =
            spec.least && spec.most ? " from " + std::to_string(least) + " to " + std::to_string(most)
            : spec.least            ? " of at least " + std::to_string(least)
                                    : " within 32 bits";
        fault(key, "must be " + counted + range + ", not " + std::to_string(*value));
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*value);
}

std::optional<float> Values::single(std::string_view key, bool positive) {
    const std::optional<double> value = number(key);
    if (!value) return std::nullopt;
    const float stored = to_single(*value);
    // Finiteness is tested after the rounding, since a double such as 1e39 is finite but too large
    // for single precision. The message shows the double as read, not the rounded value.
    if (!std::isfinite(stored)) {
        fault(key, "must be a finite number within single precision (at most about 3.4e38 "
                   "in size), not " + shortest_text(*value));
        return std::nullopt;
    }
    // The sign is also tested on the rounded value: 1e-50 is above 0 as a double but becomes 0 in
    // single precision, and would otherwise be stored as a zero where a positive number is
    // required.
    if (positive && !(stored > 0.0f)) {
        fault(key, "must be a positive number");
        return std::nullopt;
    }
    return stored;
}

std::optional<std::size_t> Values::word(std::string_view key) {
    const std::optional<std::string> value = text(key);
    if (!value) return std::nullopt;
    const KeySpec& spec = key_spec(key);
    for (std::size_t i = 0; i < spec.words.size(); ++i) {
        // Both sides go through plain_word, so blanks around the word and its case do not matter.
        // The index is a position in the key's `words`, which callers use to look up the table's
        // own spelling or to choose a case.
        if (plain_word(*value) == plain_word(spec.words[i])) return i;
    }
    fault(key, "must be " + listed_words(spec) + ", not " + in_quotes(*value));
    return std::nullopt;
}

}  // namespace torvex::job
