#include "tables/cells.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <optional>

#include "common/quoted.hpp"
#include "numeric/shortest.hpp"
#include "numeric/single.hpp"

namespace torvex::tables {
namespace {

// A cell as the text of a number, without its blanks and a leading plus:
// an optional sign, digits with an optional point, an optional exponent.
// Nothing when the cell is anything else.
std::optional<std::string_view> number_text(std::string_view cell) {
    cell = trimmed(cell);
    if (cell.empty()) return std::nullopt;
    const std::size_t sign = (cell[0] == '+' || cell[0] == '-') ? 1 : 0;
    // Digits or a point must come first: no "inf", "nan" or hexadecimal.
    if (sign >= cell.size() ||
        !(std::isdigit(static_cast<unsigned char>(cell[sign])) || cell[sign] == '.')) {
        return std::nullopt;
    }
    const std::string_view body = cell[0] == '+' ? cell.substr(1) : cell;
    double value = 0.0;
    const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (end != body.data() + body.size()) return std::nullopt;
    if (error != std::errc{} && error != std::errc::result_out_of_range) return std::nullopt;
    return body;
}

// A number's text as a double; beyond the range of double an infinity or a
// zero of its sign.
double to_double(std::string_view text) {
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        return std::strtod(std::string(text).c_str(), nullptr);
    }
    return value;
}

// A number's text as the nearest float, rounded once from the decimal as the
// record readers do; beyond the range of float an infinity or a zero of its
// sign.
float to_float(std::string_view text) {
    float value = 0.0f;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        const double wide = to_double(text);
        if (std::fabs(wide) >= 1.0) return wide > 0 ? INFINITY : -INFINITY;
        return text[0] == '-' ? -0.0f : 0.0f;
    }
    return value;
}

}  // namespace

std::string beyond_single(std::string_view cell) {
    return "beyond single precision (about 3.4e38): " + in_quotes(cell);
}

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::optional<double> number_value(std::string_view cell) {
    const std::optional<std::string_view> text = number_text(cell);
    if (!text) return std::nullopt;
    return to_double(*text);
}

bool missing_cell(std::string_view cell) {
    cell = trimmed(cell);
    return cell.empty() || cell == "NA" || cell == ".";
}

CellValue parameter_value(std::string_view cell, bool standard_error, char decimal) {
    std::string pointed;
    if (decimal != '.') {
        pointed.assign(cell);
        for (char& ch : pointed) {
            if (ch == '.') return {NAN, "not a number with the decimal comma: " + in_quotes(cell)};
            if (ch == decimal) ch = '.';
        }
    }
    const std::optional<std::string_view> text =
        number_text(decimal != '.' ? std::string_view(pointed) : cell);
    if (!text) {
        // A number with a decimal comma where the mark is a point, as a
        // spreadsheet of a comma locale writes it.
        std::string comma(cell);
        std::replace(comma.begin(), comma.end(), ',', '.');
        const bool decimal_comma = decimal == '.' && comma != cell && number_text(comma);
        return {NAN, "not a number: " + in_quotes(cell) +
                         (decimal_comma ? " (a decimal comma: set the group's decimal = \",\"; "
                                          "in R, read the file with read.csv2() or dec = \",\")"
                                        : "")};
    }
    if (standard_error && to_double(*text) < 0.0)
        return {NAN, "a standard error cannot be negative: " + in_quotes(cell)};
    // A standard error is squared into its variance in double precision and
    // stored once.
    CellValue v;
    if (standard_error) {
        const double se = to_double(*text);
        v.value = to_single(se * se);
    } else {
        v.value = to_float(*text);
    }
    if (!std::isfinite(v.value)) v.fault = beyond_single(cell);
    return v;
}

CellValue parameter_number(double value, bool standard_error) {
    if (standard_error && value < 0.0)
        return {NAN, "a standard error cannot be negative: " + in_quotes(shortest_text(value))};
    CellValue v;
    v.value = to_single(standard_error ? value * value : value);
    if (!std::isfinite(v.value)) v.fault = beyond_single(shortest_text(value));
    return v;
}

}  // namespace torvex::tables
