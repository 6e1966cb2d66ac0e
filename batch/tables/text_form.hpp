// What a file's bytes look like when they are UTF-16 text rather than the
// UTF-8 every reader takes by default: Windows programs often save a table
// that way, and its NUL bytes would otherwise be read as odd cells.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tables/table.hpp"

namespace torvex::tables {

// Why the bytes look like UTF-16 text ("it starts with a UTF-16 byte-order
// mark", "it holds NUL bytes"); none when they do not.
std::optional<std::string> utf16_sign(std::string_view bytes);

// The bytes of a file as UTF-8 text by its encoding, moved into `text`; the
// fault when they are not in that encoding (or look like another), naming
// the file as `what` ("the table") and the key `group`.encoding that reads it.
std::optional<std::string> decode_text(std::string& bytes, Encoding encoding,
                                       const std::string& what, const std::string& group,
                                       std::string& text);

}  // namespace torvex::tables
