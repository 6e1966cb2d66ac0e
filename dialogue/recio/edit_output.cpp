#include "recio/edit_output.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace torvex::recio {
namespace {

std::string stars(int w) { return std::string(static_cast<std::size_t>(w), '*'); }

std::string right_justified(std::string_view body, int w) {
    if (body.size() > static_cast<std::size_t>(w)) return stars(w);
    std::string field(static_cast<std::size_t>(w) - body.size(), ' ');
    field += body;
    return field;
}

const char* sign_of(bool negative, const EditModes& modes) {
    return negative ? "-" : modes.plus ? "+" : "";
}

// printf-style decimal form of x with `precision` digits, exact and rounded
// ties-to-even (std::to_chars with a precision is exact).
std::string decimal(double x, std::chars_format style, int precision) {
    std::string buffer(static_cast<std::size_t>(precision) + 400, '\0');
    auto r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x, style, precision);
    buffer.resize(static_cast<std::size_t>(r.ptr - buffer.data()));
    return buffer;
}

// Digits and exponent of a scientific form "d.ddde+xx": the digits without
// the point, and xx.
void split_scientific(const std::string& s, std::string& digits, int& exponent) {
    std::size_t e = s.find('e');
    digits.clear();
    for (std::size_t i = 0; i < e; ++i) {
        if (s[i] != '.') digits += s[i];
    }
    std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exponent);
}

// The power of ten of the leading digit of a positive x, exactly (a float
// widened to double has far fewer than 120 significant digits).
int decimal_exponent(double x) {
    std::string digits;
    int exponent = 0;
    split_scientific(decimal(x, std::chars_format::scientific, 120), digits, exponent);
    return exponent;
}

// Infinity and NaN in a field of w, as the GNU Fortran run-time writes them.
std::string non_finite(int w, float value, const EditModes& modes) {
    if (w < 3) return stars(w);
    if (std::isnan(value)) return right_justified("NaN", w);
    bool negative = std::signbit(value);
    bool signed_field = negative || modes.plus;
    if (negative && w == 3) return stars(w);
    std::string body;
    if (signed_field && w > 3) body += negative ? '-' : '+';
    body += w > (signed_field ? 8 : 7) ? "Infinity" : "Inf";
    return right_justified(body, w);
}

// x (not negative) scaled by 10^k and rounded to d decimals: the digits
// before the point ("0" at least) and the d digits after it.
void fixed_parts(double x, int d, int k, std::string& whole, std::string& fraction) {
    std::string digits;  // all digits of the scaled, rounded value; the last d are the fraction
    int places = d + k;  // decimals of x that survive the rounding
    if (places >= 0) {
        std::string s = decimal(x, std::chars_format::fixed, places);
        for (char c : s) {
            if (c != '.') digits += c;
        }
    } else {
        // Rounding to a multiple of 10^q left of the point: x / 10^q rounded
        // to a whole number N, and the printed value is N * 10^-d.
        int q = -places;
        int lead = x == 0.0 ? -1000 : decimal_exponent(x);
        int kept = lead - q + 1;  // digits of N
        if (kept >= 1) {
            int exponent = 0;
            split_scientific(decimal(x, std::chars_format::scientific, kept - 1), digits, exponent);
            if (exponent > lead) digits += '0';  // the rounding carried into a new digit
        } else if (kept == 0) {
            // N is 1 when x is above half of 10^q; an exact half goes to the even 0.
            std::string exact;
            int exponent = 0;
            split_scientific(decimal(x, std::chars_format::scientific, 120), exact, exponent);
            bool above_half = exact[0] > '5' ||
                              (exact[0] == '5' && exact.find_first_not_of('0', 1) != std::string::npos);
            digits.assign(1, above_half ? '1' : '0');
        } else {
            digits.assign(1, '0');
        }
    }
    std::size_t places_after = static_cast<std::size_t>(d);
    std::string padded;
    if (digits.size() < places_after + 1) padded.assign(places_after + 1 - digits.size(), '0');
    padded += digits;
    std::string_view all(padded);
    std::string_view before = all.substr(0, all.size() - places_after);
    fraction.assign(all.substr(all.size() - places_after));
    std::size_t first = before.find_first_not_of('0');
    whole.assign(first == std::string_view::npos ? std::string_view("0") : before.substr(first));
}

// Fw.d with scale factor k: "0" before the point only when there is room.
std::string edit_fixed(int w, int d, int k, float value, const EditModes& modes) {
    std::string whole, fraction;
    fixed_parts(std::fabs(static_cast<double>(value)), d, k, whole, fraction);
    std::string body = sign_of(std::signbit(value), modes);
    std::size_t needed = body.size() + whole.size() + 1 + fraction.size();
    if (whole == "0" && d > 0 && needed > static_cast<std::size_t>(w)) whole.clear();
    body += whole;
    body += '.';
    body += fraction;
    return right_justified(body, w);
}

// Ew.d, Ew.dEe, Dw.d with scale factor k (-d < k < d+2, checked by the
// statement): k <= 0 gives 0.[-k zeros][d+k digits], k > 0 gives
// [k digits].[d-k+1 digits]; then the exponent.
std::string edit_exponent(int w, int d, int e, int k, char letter, float value,
                          const EditModes& modes) {
    double x = std::fabs(static_cast<double>(value));
    int significant = k <= 0 ? d + k : d + 1;
    std::string digits;
    int exponent = 0;
    if (x == 0.0) {
        digits.assign(static_cast<std::size_t>(significant), '0');
    } else {
        split_scientific(decimal(x, std::chars_format::scientific, significant - 1), digits,
                         exponent);
        exponent = exponent + 1 - k;
    }
    std::string mantissa;
    if (k <= 0) {
        mantissa = "0.";
        mantissa.append(static_cast<std::size_t>(-k), '0');
        mantissa += digits;
    } else {
        mantissa = digits.substr(0, static_cast<std::size_t>(k)) + "." +
                   digits.substr(static_cast<std::size_t>(k));
    }
    int magnitude = std::abs(exponent);
    std::string power = exponent < 0 ? "-" : "+";
    char buffer[16];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, magnitude);
    std::string_view magnitude_digits(buffer, static_cast<std::size_t>(r.ptr - buffer));
    int exponent_digits = e > 0 ? e : (magnitude <= 99 ? 2 : 3);
    if (magnitude_digits.size() > static_cast<std::size_t>(exponent_digits)) return stars(w);
    power.append(static_cast<std::size_t>(exponent_digits) - magnitude_digits.size(), '0');
    power += magnitude_digits;
    if (e > 0 || magnitude <= 99) power.insert(0, 1, letter);
    std::string sign = sign_of(std::signbit(value), modes);
    if (k <= 0 && sign.size() + mantissa.size() + power.size() > static_cast<std::size_t>(w)) {
        mantissa.erase(0, 1);  // the optional zero before the point
    }
    return right_justified(sign + mantissa + power, w);
}

}  // namespace

std::string edit_integer(const FormatNode& node, std::int32_t value, const EditModes& modes) {
    if (node.m == 0 && value == 0) return std::string(static_cast<std::size_t>(node.w), ' ');
    std::int64_t magnitude = std::abs(static_cast<std::int64_t>(value));
    char buffer[24];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, magnitude);
    std::string digits(buffer, r.ptr);
    if (node.m > 0 && digits.size() < static_cast<std::size_t>(node.m)) {
        digits.insert(0, static_cast<std::size_t>(node.m) - digits.size(), '0');
    }
    return right_justified(sign_of(value < 0, modes) + digits, node.w);
}

std::string edit_real(const FormatNode& node, float value, const EditModes& modes) {
    if (!std::isfinite(value)) return non_finite(node.w, value, modes);
    switch (node.edit) {
        case Edit::F:
            return edit_fixed(node.w, node.d, modes.scale, value, modes);
        case Edit::E:
            return edit_exponent(node.w, node.d, node.e, modes.scale, 'E', value, modes);
        case Edit::D:
            return edit_exponent(node.w, node.d, 0, modes.scale, 'D', value, modes);
        default: {
            // G: E editing for magnitudes below 0.1 or from 10^d on (zero
            // included); otherwise F editing with d significant digits
            // followed by blanks where the exponent would stand.
            double x = std::fabs(static_cast<double>(value));
            int lead = x == 0.0 ? -1000 : decimal_exponent(x);
            if (lead < -1 || lead >= node.d) {
                return edit_exponent(node.w, node.d, node.e, modes.scale, 'E', value, modes);
            }
            int blanks = node.e > 0 ? node.e + 2 : 4;
            if (node.w - blanks < 1) return stars(node.w);
            std::string field = edit_fixed(node.w - blanks, node.d - 1 - lead, 0, value, modes);
            if (field.front() == '*') return stars(node.w);
            return field + std::string(static_cast<std::size_t>(blanks), ' ');
        }
    }
}

std::string edit_hex(const FormatNode& node, std::uint32_t bits) {
    char buffer[16];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, bits, 16);
    std::string digits(buffer, r.ptr);
    for (char& c : digits) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return right_justified(digits, node.w);
}

std::string edit_text(const FormatNode& node, std::string_view text) {
    if (node.w == 0) return std::string(text);
    std::size_t w = static_cast<std::size_t>(node.w);
    if (w <= text.size()) return std::string(text.substr(0, w));
    return std::string(w - text.size(), ' ') + std::string(text);
}

}  // namespace torvex::recio
