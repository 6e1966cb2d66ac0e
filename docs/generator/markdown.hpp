// What the Markdown pages share: a table cell's escaping, code spans and
// the note that a page is generated.
#pragma once

#include <string>
#include <string_view>

#include "pages.hpp"

namespace torvex::docs {

// Text for a table cell: a bar would end the cell.
inline std::string cell(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '|') out += '\\';
        out += c;
    }
    return out;
}

// A code span; bars escaped for a table cell.
inline std::string code(std::string_view text) { return std::string("`") + cell(text) + "`"; }

// The text with a capital first letter and a full stop.
inline std::string sentence(std::string_view text) {
    std::string out(text);
    if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
    if (!out.empty() && out.back() != '.') out += '.';
    return out;
}

inline std::string generated_note(std::string_view source) {
    return std::string("<!-- Generated from ") + std::string(source) +
           " by docs/generator; do not edit. Regenerate with: " + REGENERATE + " -->\n\n";
}

}  // namespace torvex::docs
