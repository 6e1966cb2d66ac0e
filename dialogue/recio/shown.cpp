// How diagnostics show texts and name file units.
#include <cctype>
#include <string>
#include <string_view>

#include "recio/recio.hpp"

namespace torvex::recio {

// Only the first 80 characters are kept, and the dots are added on top, so 81 characters come out
// as 83.
std::string shown(std::string_view text) {
    constexpr std::size_t LIMIT = 80;
    std::string s;
    for (char c : text.substr(0, LIMIT)) {
        // isprint is undefined for negative arguments, so a byte above 127 must first pass through
        // unsigned char.
        s += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    }
    if (text.size() > LIMIT) s += "...";
    return s;
}

std::string unit_and_file(int unit, std::string_view name) {
    return "unit " + std::to_string(unit) + ", file \"" + shown(name) + "\"";
}

}  // namespace torvex::recio
