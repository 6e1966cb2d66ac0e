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

// As it is, but every control character written as an escape (\n, \r,
// \t, \x1b), so that a file name with a line end keeps a summary one line
// per entry.
inline std::string escaped(std::string_view text) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20 || u == 0x7f) {
            out += "\\x";
            out += HEX[u >> 4];
            out += HEX[u & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace torvex
