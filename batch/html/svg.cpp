/*
 * Writes SVG markup to a stream piece by piece. Attribute values and text content pass through the
 * escaping routine, while element and attribute names are written as given and must already be
 * valid. Each public call returns the writer so that calls can be chained, and nothing here tracks
 * which elements are open, so the caller must close them in the right order.
 */
#include "html/svg.hpp"

#include <sstream>

#include "html/text.hpp"

namespace torvex::html {

std::string plain(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// Leaves the tag unfinished on purpose: open ends it with a bracket and empty with a slash and
// bracket, so no other output may come in between.
void SvgWriter::start(std::string_view name, Attributes attributes) {
    out_ << '<' << name;
    for (const Attribute& a : attributes) out_ << ' ' << a.name << "=\"" << escaped(a.value) << '"';
}

SvgWriter& SvgWriter::open(std::string_view name, Attributes attributes) {
    start(name, attributes);
    out_ << '>';
    return *this;
}

// The name is not compared with the element last opened; a wrong one gives malformed markup
// without any error.
SvgWriter& SvgWriter::close(std::string_view name) {
    out_ << "</" << name << '>';
    return *this;
}

SvgWriter& SvgWriter::empty(std::string_view name, Attributes attributes) {
    start(name, attributes);
    out_ << "/>";
    return *this;
}

// The content is escaped as text, so child elements cannot be passed through it; they need open,
// their own calls and then close.
SvgWriter& SvgWriter::element(std::string_view name, Attributes attributes, std::string_view content) {
    return open(name, attributes).text(content).close(name);
}

SvgWriter& SvgWriter::text(std::string_view content) {
    out_ << escaped(content);
    return *this;
}

SvgWriter& SvgWriter::newline() {
    out_ << '\n';
    return *this;
}

}  // namespace torvex::html
