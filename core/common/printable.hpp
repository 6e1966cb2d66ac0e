// Texts that the outputs write as they are (titles, item labels): UTF-8
// with no control character but the tab, so that no report, CSV, JSON or
// HTML page gets a byte a terminal or a reader would act on, and every
// output shows the same text.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace torvex {

// What is wrong with a text, as a message ends ("holds the control
// character U+001B at character 6"); nothing when it is printable.
inline std::optional<std::string> unprintable(std::string_view text) {
    char code[16];
    std::size_t character = 0;
    for (std::size_t at = 0; at < text.size(); ++character) {
        const auto byte = static_cast<unsigned char>(text[at]);
        std::uint32_t point = byte;
        std::size_t length = 1;
        if (byte >= 0x80) {
            length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 0;
            if (length != 0) point = byte & (0x3F >> (length - 1));
            for (std::size_t k = 1; length != 0 && k < length; ++k) {
                const auto next = at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0;
                if ((next & 0xC0) != 0x80) length = 0;
                point = point << 6 | (next & 0x3F);
            }
            constexpr std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
            if (length == 0 || point < least[length] || point > 0x10FFFF ||
                (point >= 0xD800 && point <= 0xDFFF)) {
                std::snprintf(code, sizeof code, "0x%02X", byte);
                return "is not UTF-8 text: the byte " + std::string(code) + " at character " +
                       std::to_string(character + 1) + " begins no character";
            }
        }
        if ((point < 0x20 && point != '\t') || (point >= 0x7F && point <= 0x9F)) {
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(point));
            return "holds the control character " + std::string(code) + " at character " +
                   std::to_string(character + 1) + "; only printable characters and tabs are "
                   "written into the outputs";
        }
        at += length;
    }
    return std::nullopt;
}

}  // namespace torvex
