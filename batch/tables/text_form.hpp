// What a file's bytes look like when they are UTF-16 text rather than the
// UTF-8 every reader takes by default: Windows programs often save a table
// that way, and its NUL bytes would otherwise be read as odd cells.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace torvex::tables {

// Why the bytes look like UTF-16 text ("it starts with a UTF-16 byte-order
// mark", "it holds NUL bytes"); none when they do not.
std::optional<std::string> utf16_sign(std::string_view bytes);

}  // namespace torvex::tables
