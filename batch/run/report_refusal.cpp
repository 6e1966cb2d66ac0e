/*
 * Tests the item count, then the header texts in order, and returns a message for the first limit
 * exceeded.
 */
#include "run/report_refusal.hpp"

#include "common/items.hpp"
#include "common/text.hpp"

namespace torvex::batch {

std::optional<std::string> report_refusal(const ReportHeader& header, std::size_t items) {
    // Exactly MAX_ITEMS items still fit, and a count of 0 passes.
    if (items > static_cast<std::size_t>(MAX_ITEMS)) {
        return "the fixed-width report holds at most " + std::to_string(MAX_ITEMS) +
               " items and this run has " + std::to_string(items) +
               "; write outputs.csv or outputs.json instead";
    }
    // The entries refer to the header's strings without copying them, which holds because the
    // table lives only during this call.
    const struct {
        const char* what;
        const std::string& text;
    } texts[] = {{"the title", header.title},
                 {"the reference file's name", header.file1},
                 {"the reference file's format", header.format1},
                 {"the focal file's name", header.file2},
                 {"the focal file's format", header.format2},
                 {"the report's name", header.outfil}};
    for (const auto& t : texts) {
        // The size is in bytes: 40 letters of two bytes each in UTF-8 count as 80.
        if (t.text.size() > Text64{}.chars.size()) {
            return std::string("the fixed-width report shows ") + t.what +
                   " in 64 characters and it has " + std::to_string(t.text.size()) +
                   "; shorten it, or write outputs.csv or outputs.json instead";
        }
    }
    return std::nullopt;
}

}  // namespace torvex::batch
