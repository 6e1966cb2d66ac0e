// Fuzz target: the format parser and format control.  The input is a
// format text; a format that parses is walked through its descriptors, with
// reversion, and then used to write a record of mixed items.
#include <cstdint>
#include <string>
#include <string_view>

#include "harness.hpp"
#include "recio/format.hpp"
#include "recio/recio.hpp"
#include "recio/runtime.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace torvex::recio;
    std::string_view text(reinterpret_cast<const char*>(data), size);

    Format format;
    FormatError error;
    if (!parse_format(text, format, error)) {
        if (error.column < 0 || error.reason.empty()) __builtin_trap();
        return 0;
    }
    FormatCursor cursor(format);
    int reversions = 0;
    for (int steps = 0; steps < 20000; ++steps) {
        const FormatNode* node = cursor.next();
        if (node == nullptr) {
            if (++reversions > 3) break;
            cursor.revert();
        }
    }

    // The same format used for output: each failure is a run-time failure,
    // which closes the files, so the report unit is opened each time.
    torvex::fuzz::QuietConsole console;
    try {
        open_unknown(25, torvex::Text64("/dev/null"));
        torvex::Text<3> flag("** ");
        write(25, text, {std::int32_t{7}, 1.5f, -0.25f, flag, std::int32_t{-12}, 1e30f});
    } catch (const torvex::fuzz::RunEnded&) {
    }
    close(25);
    return 0;
}
