// The dialogue's fixed-width report of a batch run, written by the
// dialogue's own writer so that a run the dialogue could express gives the
// same bytes.  The command line hands batch runs the writer (cli/bridge),
// since batch runs do not include the dialogue.
#pragma once

#include <cstdint>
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

class ReportWriter {
public:
    virtual ~ReportWriter() = default;

    // Writes the report of the outcome into the file at `path` (the header
    // shows header.outfil).  False with the reason when it cannot be written.
    virtual bool write(const outcome::Outcome& o, const ReportHeader& header,
                       const std::string& path, std::string& reason) const = 0;
};

}  // namespace torvex::batch
