/*
 * Looks for signs of UTF-16 in raw bytes: a byte-order mark of either order first, then a NUL byte
 * anywhere.
 */
#include "tables/text_form.hpp"

namespace torvex::tables {

std::optional<std::string> utf16_sign(std::string_view bytes) {
    const std::string_view mark = bytes.substr(0, 2);
    if (mark == "\xFF\xFE" || mark == "\xFE\xFF") return "it starts with a UTF-16 byte-order mark";
    if (bytes.find('\0') != std::string_view::npos) return "it holds NUL bytes";
    return std::nullopt;
}

}  // namespace torvex::tables
