// Test support for the HTML page: the pieces of one item's plot read back
// from the written page.
#pragma once

#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace torvex::testing {

using PixelPoints = std::vector<std::pair<double, double>>;

// The text of the element <figure ... id="item-N"> up to its end.
inline std::string figure_of(const std::string& page, int item) {
    const std::string id = "id=\"item-" + std::to_string(item) + "\"";
    const std::size_t at = page.find(id);
    if (at == std::string::npos) return "";
    const std::size_t end = page.find("</figure>", at);
    return page.substr(at, end - at);
}

// The value of attribute `name` of every element that starts with `start`.
inline std::vector<std::string> attributes(const std::string& text, const std::string& start,
                                           const std::string& name) {
    std::vector<std::string> values;
    for (std::size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1)) {
        const std::size_t end = text.find('>', at);
        const std::string element = text.substr(at, end - at);
        const std::size_t value = element.find(" " + name + "=\"");
        if (value == std::string::npos) continue;
        const std::size_t from = value + name.size() + 3;
        values.push_back(element.substr(from, element.find('"', from) - from));
    }
    return values;
}

// "x,y x,y ..." as numbers.
inline PixelPoints parse_points(const std::string& text) {
    PixelPoints points;
    std::istringstream in(text);
    std::string pair;
    while (in >> pair) {
        const std::size_t comma = pair.find(',');
        points.emplace_back(std::strtod(pair.substr(0, comma).c_str(), nullptr),
                            std::strtod(pair.substr(comma + 1).c_str(), nullptr));
    }
    return points;
}

// "x,y x,y ..." as the coordinate texts, for exact comparison.
inline std::vector<std::string> point_texts(const std::string& text) {
    std::vector<std::string> points;
    std::istringstream in(text);
    std::string pair;
    while (in >> pair) points.push_back(pair);
    return points;
}

// Whether a number that is not finite stands where a coordinate or a
// figure would: after a quote, a comma, a blank or a ">".
inline bool has_non_finite_number(const std::string& text) {
    static const std::regex pattern("[\"=, >]-?(nan|inf)");
    return std::regex_search(text, pattern);
}

}  // namespace torvex::testing
