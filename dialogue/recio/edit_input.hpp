// Input editing: the characters of one field turned into an item's value
// under one data edit descriptor, and the reading of numeric constants that
// list-directed input shares.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "recio/edit_output.hpp"
#include "recio/format.hpp"

namespace torvex::recio {

// Each function returns false with a reason in words when the field cannot
// be read; the item is then left unchanged.

// Iw: an optionally signed whole number in the 32-bit range.
bool read_integer_field(std::string_view field, const EditModes& modes, std::int32_t& value,
                        std::string& reason);

// Fw.d, Ew.d, Dw.d, Gw.d: d implied decimals when the field has no point,
// kP applied when it has no exponent; an all-blank field is zero.  A value
// beyond the single-precision range becomes an infinity.
bool read_real_field(std::string_view field, const FormatNode& node, const EditModes& modes,
                     float& value, std::string& reason);

// Zw: hexadecimal digits giving a 32-bit pattern.
bool read_hex_field(std::string_view field, const EditModes& modes, std::uint32_t& bits,
                    std::string& reason);

// A, Aw into a text of `length` characters: with w at least the length the
// rightmost characters of the field, otherwise the w characters followed by
// blanks.
void read_text_field(std::string_view field, char* text, std::size_t length);

// A numeric constant with no blanks: an optionally signed integer, or a real
// in integer, fixed-point or exponent form (E, D, a sign or a signed
// integer), with `implied` decimals when it has no point and the scale
// factor `scale` when it has no exponent.
bool read_integer_text(std::string_view text, std::int32_t& value, std::string& reason);
bool read_real_text(std::string_view text, int implied, int scale, float& value,
                    std::string& reason);

}  // namespace torvex::recio
