// The fixed-width report of a batch run, written by the dialogue's own
// report writers so that a run the dialogue could express gives the same
// bytes.  Its header holds the names as the job wrote them.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "outcome/outcome.hpp"

namespace torvex::batch {

// What the report header shows of the run besides the outcome's constants:
// the texts of the dialogue's 64-character fields.
struct ReportHeader {
    std::string title;
    std::string file1, format1;
    std::int32_t skip1 = 0;
    std::string file2, format2;
    std::int32_t skip2 = 0;
    std::string outfil;
};

// Why the report cannot hold the run, or nullopt: the dialogue's tables
// hold at most 100 items and its texts at most 64 characters.
std::optional<std::string> report_refusal(const ReportHeader& header, std::size_t items);

// Writes the report of the outcome into the file at `path` (the header
// shows header.outfil).  False with the reason when it cannot be written.
bool write_fixed_report(const outcome::Outcome& o, const ReportHeader& header,
                        const std::string& path, std::string& reason);

}  // namespace torvex::batch
