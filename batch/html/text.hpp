// Text and numbers as the page writes them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace torvex::html {

// The text with &, <, >, " and ' written as character references, so that
// a title or label from the input is shown as typed, in element content and
// in attribute values alike.  No control character reaches the page raw: C0
// controls and DELETE become their control pictures (U+2400 on), C1
// controls and bytes that are not well-formed UTF-8 become U+FFFD.
std::string escaped(std::string_view text);

// A visible name at most `most` characters long (UTF-8 sequences kept
// whole), ending in an ellipsis when it was cut.
std::string shortened(const std::string& text, std::size_t most);

// A figure as the CSV shows it: the shortest form that reads back to the
// same single-precision value, "NaN", "inf" or "-inf".
std::string number(float value);
std::string number(double value);

// A figure rounded to `digits` significant digits for reading, as the
// tables, captions and notes show it ("0.02357", "-86.42", "1.2e-05");
// "NaN", "inf" and "-inf" as in the CSV.  The CSV and JSON keep full
// precision.
std::string rounded(double value, int digits = 4);

// The label of an axis tick at a multiple of `step`, with as many
// decimals as the step needs and no trace of binary fractions ("0.3", not
// "0.30000000000000004"; 0 without a sign).
std::string tick_text(double value, double step);

// A pixel coordinate with two decimals, as the SVG drawings write them.
std::string coordinate(double value);

}  // namespace torvex::html
