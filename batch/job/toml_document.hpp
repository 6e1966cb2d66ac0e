// A TOML document read as job files are read: the byte-order mark passed
// over, its nesting bounded before any parser sees it (a document nested
// deeply enough runs the parser out of stack), its characters beyond ASCII
// escaped (toml_ascii.hpp), then parsed by toml++; or where and why it
// cannot be read.
#pragma once

#include <string>
#include <string_view>

#include <toml++/toml.h>

#include "common/diagnostic.hpp"
#include "job/toml_ascii.hpp"

namespace torvex::job {

struct TomlDocument {
    AsciiDocument ascii;  // as toml++ read it: its columns map back to the file's
    toml::table table;
    bool read = false;    // else `place` and `message` say why not
    Place place;
    std::string message;
};

// `path` names the document in places; `bytes` is its content.
TomlDocument read_toml_document(const std::string& path, std::string_view bytes);

}  // namespace torvex::job
