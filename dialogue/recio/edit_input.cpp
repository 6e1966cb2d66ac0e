/*
 * Turns the characters of one input field into a value in two stages. The field functions first
 * settle what blanks mean, then pass the remaining text to the constant readers, which can also be
 * called directly on text without blanks. Those check the form by hand, so that a refusal can name
 * the offending character, and leave the conversion itself to std::from_chars. Output values are
 * written only once everything has been accepted. Real numbers are carried as a digit string and a
 * power of ten until one final conversion, so no intermediate rounding occurs.
 */
#include "recio/edit_input.hpp"

#include <cctype>
#include <charconv>
#include <cstring>
#include <limits>

namespace torvex::recio {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string quoted(char c) {
    if (std::isprint(static_cast<unsigned char>(c))) return std::string("'") + c + "'";
    char buffer[8];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<unsigned char>(c));
    return "the character of code " + std::string(buffer, r.ptr);
}

// The characters of a numeric field as the number's text: leading blanks
// dropped, other blanks dropped (BN) or read as zeros (BZ).
std::string numeric_text(std::string_view field, const EditModes& modes) {
    std::string text;
    for (char c : field) {
        if (c == ' ') {
            // Leading blanks stay out even under BZ, because text is still empty then: " 1 2 "
            // gives "12" under BN and "1020" under BZ.
            if (modes.blank_zero && !text.empty()) text += '0';
        } else {
            text += c;
        }
    }
    return text;
}

// The single-precision value nearest to +-digits * 10^power, rounded once;
// beyond the range it is an infinity, below it a zero of the same sign.
float decimal_to_single(bool negative, std::string_view digits, std::int64_t power) {
    std::size_t first = digits.find_first_not_of('0');
    float zero = negative ? -0.0f : 0.0f;
    float infinity = negative ? -std::numeric_limits<float>::infinity()
                              : std::numeric_limits<float>::infinity();
    if (first == std::string_view::npos) return zero;
    // Leading zeros would inflate the digit count and with it the magnitude below.
    digits.remove_prefix(first);
    // The value lies in [10^(magnitude-1), 10^magnitude); floats span about
    // 1.4e-45 to 3.4e38, so far outside that the answer is known.
    std::int64_t magnitude = static_cast<std::int64_t>(digits.size()) + power;
    // Digits "125" with power -2 have magnitude 1, and 1.25 does lie in [1, 10). These two tests
    // also keep huge saturated exponents away from the conversion.
    if (magnitude > 40) return infinity;
    if (magnitude < -46) return zero;
    std::string text(digits);
    text += 'e';
    char buffer[24];
    auto written = std::to_chars(buffer, buffer + sizeof buffer, power);
    text.append(buffer, written.ptr);
    float value = 0.0f;
    auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars reports overflow and underflow with the same code and leaves value alone, so the
    // sign of the magnitude tells them apart.
    if (r.ec == std::errc::result_out_of_range) return magnitude > 0 ? infinity : zero;
    return negative ? -value : value;
}

// Reads an exponent's digits, saturating far beyond any useful power.
std::int64_t exponent_digits(std::string_view digits) {
    std::int64_t v = 0;
    for (char c : digits) {
        // Once v has reached 1000000000 further digits are ignored, so it stays below 10^10 and
        // cannot overflow.
        if (v < 1000000000) v = v * 10 + (c - '0');
    }
    return v;
}

}  // namespace

bool read_integer_text(std::string_view text, std::int32_t& value, std::string& reason) {
    std::size_t i = 0;
    bool negative = false;
    // The sign is consumed here; a second one is then refused as a character that is not a digit.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::size_t start = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    if (i < text.size()) {
        reason = quoted(text[i]) + " cannot appear in an integer";
        return false;
    }
    if (i == start) {
        reason = "an integer needs at least one digit";
        return false;
    }
    // from_chars accepts a minus but no plus, so the text is rebuilt. Converting with the minus in
    // place lets -2147483648 through, whose magnitude alone would not fit.
    std::string digits = negative ? "-" : "";
    digits.append(text.substr(start));
    std::int32_t v = 0;
    auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
        reason = "the integer is outside the 32-bit range";
        return false;
    }
    value = v;
    return true;
}

bool read_real_text(std::string_view text, int implied, int scale, float& value,
                    std::string& reason) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::string digits;
    bool point = false;
    std::int64_t decimals = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (is_digit(c)) {
            digits += c;
            // The point itself is not stored; counting the digits behind it is enough to place it
            // again through the power.
            if (point) ++decimals;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits.empty()) {
        // A character that could begin an exponent is not blamed: "E5" and "+" lack a digit, while
        // "x" is named as the stray character.
        bool stray = i < text.size() && std::string_view("EeDd+-").find(text[i]) == std::string_view::npos;
        reason = stray ? quoted(text[i]) + " cannot appear in a number"
                       : "a number needs at least one digit";
        return false;
    }
    // Whatever follows the mantissa must be an exponent. A second point, as in "1.2.3", also ends
    // the scan above and is refused below.
    bool has_exponent = i < text.size();
    std::int64_t exponent = 0;
    if (has_exponent) {
        char c = text[i];
        if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
            // Without a letter the sign alone starts the exponent and is left for the step below,
            // so "1.5+3" reads as 1500.
            ++i;
        } else if (c != '+' && c != '-') {
            reason = quoted(c) + " cannot appear in a number";
            return false;
        }
        bool exponent_negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            exponent_negative = text[i++] == '-';
        }
        std::size_t start = i;
        while (i < text.size() && is_digit(text[i])) ++i;
        if (i < text.size()) {
            reason = quoted(text[i]) + " cannot appear in an exponent";
            return false;
        }
        if (i == start) {
            reason = "the exponent has no digits";
            return false;
        }
        exponent = exponent_digits(text.substr(start));
        if (exponent_negative) exponent = -exponent;
    }
    // A written point overrides the implied decimals, and an exponent overrides the scale. With
    // implied 2 and scale 0, "12345" gets power -2 and gives 123.45; with scale 1, "1.5" becomes
    // 15 * 10^-2, or 0.15.
    std::int64_t power = exponent - (point ? decimals : implied) - (has_exponent ? 0 : scale);
    value = decimal_to_single(negative, digits, power);
    return true;
}

bool read_integer_field(std::string_view field, const EditModes& modes, std::int32_t& value,
                        std::string& reason) {
    std::string text = numeric_text(field, modes);
    // A blank field counts as zero; the constant reader would refuse it for want of a digit.
    if (text.empty()) {
        value = 0;
        return true;
    }
    return read_integer_text(text, value, reason);
}

bool read_real_field(std::string_view field, const FormatNode& node, const EditModes& modes,
                     float& value, std::string& reason) {
    std::string text = numeric_text(field, modes);
    if (text.empty()) {
        value = 0.0f;
        return true;
    }
    return read_real_text(text, node.d, modes.scale, value, reason);
}

bool read_hex_field(std::string_view field, const EditModes& modes, std::uint32_t& bits,
                    std::string& reason) {
    std::string text = numeric_text(field, modes);
    for (char c : text) {
        // from_chars would stop quietly at the first foreign character, so all are checked
        // beforehand; this refuses signs too.
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            reason = quoted(c) + " is not a hexadecimal digit";
            return false;
        }
    }
    std::size_t first = text.find_first_not_of('0');
    // Covers the blank field as well as one made up of zeros.
    if (first == std::string::npos) {
        bits = 0;
        return true;
    }
    std::uint32_t v = 0;
    auto r = std::from_chars(text.data() + first, text.data() + text.size(), v, 16);
    if (r.ec == std::errc::result_out_of_range) {
        reason = "the value has more than 32 bits";
        return false;
    }
    bits = v;
    return true;
}

void read_text_field(std::string_view field, char* text, std::size_t length) {
    if (length == 0) return;
    // For a length of 4, "ABCDEF" leaves "CDEF" and "AB" leaves "AB" and two blanks.
    if (field.size() >= length) {
        std::memcpy(text, field.data() + (field.size() - length), length);
    } else {
        // An empty view may hold a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!field.empty()) std::memcpy(text, field.data(), field.size());
        std::memset(text + field.size(), ' ', length - field.size());
    }
}

}  // namespace torvex::recio
