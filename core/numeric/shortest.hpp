// The shortest decimal text of a value that reads back to the same value:
// what the CSV and JSON outputs write for every number, and what messages
// show of the double-precision ones.
#pragma once

#include <charconv>
#include <cmath>
#include <string>

namespace torvex {

// The shortest form of a finite float ("0.1", "1.5e-07", "-3"); "inf",
// "-inf" and "nan" for the others.
inline std::string shortest_text(float value) {
    if (std::isnan(value)) return "nan";
    char buffer[32];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// The same for a double ("0.021312805942719656").
inline std::string shortest_text(double value) {
    if (std::isnan(value)) return "nan";
    char buffer[32];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace torvex
