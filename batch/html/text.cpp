/*
 * Turns input text and computed figures into strings for the page. escaped walks its text one
 * UTF-8 sequence at a time, with utf8_length decoding and validating each. The functions for
 * figures format a value and settle how special cases such as NaN or negative zero are spelled.
 * Nothing is kept between calls.
 */
#include "html/text.hpp"

#include <charconv>
#include <cmath>
#include <algorithm>
#include <cstdio>

#include "numeric/shortest.hpp"

namespace torvex::html {

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0
// when it is not one (a stray continuation byte, a sequence cut short, an
// overlong form, a surrogate or a code point beyond U+10FFFF).
std::size_t utf8_length(std::string_view text, char32_t& code) {
    // The cast keeps bytes from 0x80 up positive where char is signed. The text must not be empty,
    // since byte(0) is read at once; escaped calls this only while text is left.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(k) & 0x3F);
    }
    // The least value catches overlong forms that the lead byte lets through: E0 80 80 decodes to
    // 0, below 0x800.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        char32_t code = 0;
        const std::size_t length = utf8_length(text, code);
        if (length == 0) {
            out += "\uFFFD";  // a byte that is not part of well-formed UTF-8
            // Only one byte is dropped, so a good character after a broken lead survives: C3 41
            // gives U+FFFD and then A.
            text.remove_prefix(1);
            continue;
        }
        const std::string_view character = text.substr(0, length);
        text.remove_prefix(length);
        if (code < 0x20) {
            // The control picture of the character (U+2400 to U+241F): a
            // NUL, an escape or a line break is seen, not obeyed.
            const char32_t picture = 0x2400 + code;
            out += static_cast<char>(0xE0 | (picture >> 12));
            out += static_cast<char>(0x80 | ((picture >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (picture & 0x3F));
            continue;
        }
        if (code == 0x7F) {
            out += "\u2421";  // the picture of DELETE
            continue;
        }
        if (code >= 0x80 && code <= 0x9F) {
            out += "\uFFFD";  // C1 controls have no picture
            continue;
        }
        switch (code) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += character;
        }
    }
    return out;
}

std::string shortened(const std::string& text, std::size_t most) {
    std::size_t characters = 0;
    for (std::size_t k = 0; k < text.size(); ++k) {
        if ((static_cast<unsigned char>(text[k]) & 0xC0) == 0x80) continue;
        // Only the first byte of a character gets here, so a cut never splits one, and well-formed
        // text of exactly `most` characters is returned whole.
        if (characters == most) return text.substr(0, k) + "\u2026";
        ++characters;
    }
    return text;
}

std::string number(float value) {
    if (std::isnan(value)) return "NaN";
    return shortest_text(value);
}

std::string number(double value) {
    if (std::isnan(value)) return "NaN";
    char buffer[32];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string rounded(double value, int digits) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
    return std::string(buffer) == "-0" ? "0" : buffer;
}

std::string tick_text(double value, double step) {
    if (!(step > 0.0) || !std::isfinite(step) || !std::isfinite(value)) return rounded(value);
    // A step of 0.2 gives ceil(0.699) = 1 decimal, and a step of 50 clamps to 0. Subtracting 1e-9
    // stops a rounding error in the logarithm from adding a decimal to a power of ten.
    const int decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9)), 0, 15);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, std::round(value / step) * step);
    std::string text = buffer;
    // Zeros are stripped only when there is a point, or 10 would turn into 1.
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    return text == "-0" ? "0" : text;
}

std::string coordinate(double value) {
    char buffer[32];
    // to_chars ignores the locale, so the decimal mark is a point under any locale. A value such
    // as -0.001 comes out as -0.00 and loses its sign below.
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    std::string text(buffer, result.ptr);
    return text == "-0.00" ? "0.00" : text;
}

}  // namespace torvex::html
