/*
 * Turns texts and floats into TOML notation and decodes UTF-8 one character at a time. is_utf8
 * steps through a text with utf8_character and stops at the first failure. toml_string does no
 * such check and passes bytes from 0x80 up unchanged, so its result is only as valid as its input.
 */
#include "job/toml_text.hpp"

#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdio>

#include "numeric/single.hpp"

namespace torvex::job {

std::string toml_string(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", u);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// `at` must lie inside the text. `code` may hold a partial value after a failure, so it means
// something only when the result is not 0.
std::size_t utf8_character(std::string_view text, std::size_t at, std::uint32_t& code) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        // Continuation bytes cannot begin a character, 0xC0 and 0xC1 could only begin overlong
        // forms, and 0xF5 and above would pass U+10FFFF.
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 0x29 =
        // 0xE9.
        code = (code << 6) | (next & 0x3F);
    }
    // The lead byte alone cannot rule these out: E0 80 80 has the right shape but decodes to 0.
    if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) ||
        (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
        return 0;
    }
    return length;
}

bool is_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t code = 0;
        const std::size_t length = utf8_character(text, i, code);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string toml_float(float value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char buffer[64];
    // The shortest form of the float; in the rare case where reading it as
    // a double and rounding that to single precision would not give the
    // float back, the double the float is exactly.
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    double back = 0.0;
    std::from_chars(buffer, end, back);
    if (to_single(back) != value) {
        end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value)).ptr;
    }
    std::string text(buffer, end);
    // 1.0 comes out of to_chars as "1", which TOML would read as an integer; a form with an
    // exponent is already a float.
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

}  // namespace torvex::job
