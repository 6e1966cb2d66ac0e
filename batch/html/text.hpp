// Text and numbers as the page writes them.
#pragma once

#include <string>
#include <string_view>

namespace torvex::html {

// The text with &, <, >, " and ' written as character references, so that
// a title or label from the input is shown as typed, in element content and
// in attribute values alike.
std::string escaped(std::string_view text);

// A figure as the CSV shows it: the shortest form that reads back to the
// same single-precision value, "NaN", "inf" or "-inf".
std::string number(float value);
std::string number(double value);

// A figure rounded to `digits` significant digits, for captions and
// notes where the full value would crowd the drawing ("0.0236", "-86.4",
// "1.2e-05"); "NaN", "inf" and "-inf" as in the CSV.
std::string rounded(double value, int digits = 3);

// The label of an axis tick at a multiple of `step`, with as many
// decimals as the step needs and no trace of binary fractions ("0.3", not
// "0.30000000000000004"; 0 without a sign).
std::string tick_text(double value, double step);

// A pixel coordinate with two decimals, as the SVG drawings write them.
std::string coordinate(double value);

}  // namespace torvex::html
