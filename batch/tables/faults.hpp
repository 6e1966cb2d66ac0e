// The texts of a table's faults, shared by the reader, the column check and
// the matching of items.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/diagnostic.hpp"
#include "common/quoted.hpp"

namespace torvex::tables {

// A fault of one column of a table: its message starts with the column's
// name as the header writes it, `column "b": ...`.
inline Diagnostic column_fault(Place place, std::string_view name, const std::string& message) {
    return {FaultKind::Input, std::move(place), "column \"" + std::string(name) + "\": " + message};
}

// Up to 20 texts in quotes, then how many more: "\"Q1\", \"Q2\" and 3 more".
inline std::string some_quoted(const std::vector<std::string>& texts) {
    constexpr std::size_t LIMIT = 20;
    std::string text;
    for (std::size_t i = 0; i < texts.size() && i < LIMIT; ++i) {
        if (i > 0) text += ", ";
        text += in_quotes(texts[i]);
    }
    if (texts.size() > LIMIT) text += " and " + std::to_string(texts.size() - LIMIT) + " more";
    return text;
}

}  // namespace torvex::tables
