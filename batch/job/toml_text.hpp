// Values written as TOML text, for job files that TORVEX writes and for
// overrides it parses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace torvex::job {

// A text as a TOML basic string: in double quotes, with quotes, backslashes
// and control characters escaped.  The text must be UTF-8 (see is_utf8).
std::string toml_string(std::string_view text);

// Whether a text is valid UTF-8, as every TOML document must be.
bool is_utf8(std::string_view text);

// The UTF-8 character at `at` of a text: its length in bytes with its code
// point, or 0 when the bytes there are not UTF-8 (overlong forms,
// surrogates and code points beyond U+10FFFF are not).
std::size_t utf8_character(std::string_view text, std::size_t at, std::uint32_t& code);

// A float as a TOML float that a job reader gives back exactly: TOML
// numbers are read as doubles and stored through to_single, so this is the
// shortest form that comes back as the same float that way ("1.1", "-0.2",
// "1.0", "inf", "nan").
std::string toml_float(float value);

}  // namespace torvex::job
