// A small SVG writer: elements with their attributes and text written in
// order to a stream.  Every attribute value and every text goes through
// escaped() here, so that no caller escapes (or forgets to) on its own.
#pragma once

#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>

namespace torvex::html {

// A number as a stream writes it by default (six significant digits):
// sizes and positions that are not pixel coordinates (coordinate()).
std::string plain(double value);

class SvgWriter {
public:
    struct Attribute {
        std::string_view name;
        std::string value;
    };
    using Attributes = std::initializer_list<Attribute>;

    explicit SvgWriter(std::ostream& out) : out_(out) {}

    // <name a="v" ...>
    SvgWriter& open(std::string_view name, Attributes attributes = {});
    // </name>
    SvgWriter& close(std::string_view name);
    // <name a="v" .../>
    SvgWriter& empty(std::string_view name, Attributes attributes);
    // <name a="v" ...>text</name>
    SvgWriter& element(std::string_view name, Attributes attributes, std::string_view text);
    // Text inside the open element.
    SvgWriter& text(std::string_view text);
    // A line break between elements.
    SvgWriter& newline();

private:
    void start(std::string_view name, Attributes attributes);
    std::ostream& out_;
};

}  // namespace torvex::html
