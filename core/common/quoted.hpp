// A text as messages show it.
#pragma once

#include <string>
#include <string_view>

namespace torvex {

// In double quotes, control characters as "?", cut after `limit` characters
// (bytes) with "..." after it.
inline std::string in_quotes(std::string_view text, std::size_t limit = 80) {
    std::string out = "\"";
    for (char c : text.substr(0, limit)) {
        out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    }
    if (text.size() > limit) out += "...";
    return out + "\"";
}

}  // namespace torvex
