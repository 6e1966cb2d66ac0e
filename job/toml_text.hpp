// Values written as TOML text, for job files that TORVEX writes and for
// overrides it parses.
#pragma once

#include <string>
#include <string_view>

namespace torvex::job {

// A text as a TOML basic string: in double quotes, with quotes, backslashes
// and control characters escaped.  The text must be UTF-8 (see is_utf8).
std::string toml_string(std::string_view text);

// Whether a text is valid UTF-8, as every TOML document must be.
bool is_utf8(std::string_view text);

// A float as a TOML float that a job reader gives back exactly: TOML
// numbers are read as doubles and stored through to_single, so this is the
// shortest form that comes back as the same float that way ("1.1", "-0.2",
// "1.0", "inf", "nan").
std::string toml_float(float value);

}  // namespace torvex::job
