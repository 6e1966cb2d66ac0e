#include "job/toml_document.hpp"

#include <cstdint>

#include "job/bounds.hpp"
#include "job/nesting.hpp"
#include "job/values.hpp"

namespace torvex::job {

TomlDocument read_toml_document(const std::string& path, std::string_view bytes) {
    TomlDocument d;
    // A byte-order mark is not part of the document; columns on the first
    // line count from after it, as an editor that hides it shows them.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    if (const Nesting deep = document_nesting(bytes, MAX_NESTING); deep.depth > MAX_NESTING) {
        d.place = Place::in_file(path, deep.line, deep.column);
        d.message = nesting_message();
        return d;
    }
    d.ascii = ascii_document(bytes);
    if (d.ascii.bad_line != 0) {
        d.place = Place::in_file(path, d.ascii.bad_line, d.ascii.bad_column);
        d.message = "not a valid TOML document: " + d.ascii.reason;
        return d;
    }
    try {
        d.table = toml::parse(d.ascii.text, std::string_view(path));
    } catch (const toml::parse_error& e) {
        const auto line = static_cast<std::int32_t>(e.source().begin.line);
        const int column = static_cast<int>(e.source().begin.column);
        d.place = Place::in_file(path, line, d.ascii.original_column(line, column));
        d.message = "not a valid TOML document: " + std::string(e.description());
        return d;
    }
    d.read = true;
    return d;
}

}  // namespace torvex::job
