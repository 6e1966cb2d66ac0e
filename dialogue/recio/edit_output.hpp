// Output editing: one item turned into the characters of its field under
// one data edit descriptor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "recio/format.hpp"

namespace torvex::recio {

// The modes that S, SP, SS, kP, BN and BZ set for the rest of a statement.
struct EditModes {
    bool plus = false;        // SP: a plus sign before positive numbers
    int scale = 0;            // kP
    bool blank_zero = false;  // BZ (input only)
};

// Iw, Iw.m: right-justified digits, at least m of them; a field of w "*"
// when the value does not fit.
std::string edit_integer(const FormatNode& node, std::int32_t value, const EditModes& modes);

// Fw.d, Ew.d, Ew.dEe, Dw.d, Gw.d, Gw.dEe of a single-precision value, rounded
// exactly (ties to even); infinities and NaN as "Infinity", "Inf", "NaN".
std::string edit_real(const FormatNode& node, float value, const EditModes& modes);

// Zw: the 32-bit pattern of an integer or real in upper-case hexadecimal.
std::string edit_hex(const FormatNode& node, std::uint32_t bits);

// A, Aw: the whole text, or w characters (leftmost w, or blanks first).
std::string edit_text(const FormatNode& node, std::string_view text);

}  // namespace torvex::recio
