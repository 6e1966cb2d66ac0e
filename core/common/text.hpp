// Fixed-length, blank-padded texts: the run's names, titles and formats
// (64 characters), the one-letter answers and the report's form feed and
// significance flags.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace torvex {

template <std::size_t N>
struct Text {
    std::array<char, N> chars;

    Text() { chars.fill(' '); }
    explicit Text(std::string_view s) { assign(s); }

    // Keeps the first N characters of s and pads the rest with blanks.
    void assign(std::string_view s) {
        chars.fill(' ');
        for (std::size_t i = 0; i < N && i < s.size(); ++i) chars[i] = s[i];
    }

    // All N characters, trailing blanks included.
    std::string_view view() const { return {chars.data(), N}; }

    // The text without its trailing blanks.
    std::string_view trimmed() const {
        std::size_t n = N;
        while (n > 0 && chars[n - 1] == ' ') --n;
        return {chars.data(), n};
    }

    bool operator==(const Text&) const = default;
};

using Text64 = Text<64>;

}  // namespace torvex
