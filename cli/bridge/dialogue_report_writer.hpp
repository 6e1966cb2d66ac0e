// The fixed-width report of batch runs, written by the dialogue's own report
// writers (ALLOUT, ALLOUT1) from the outcome's results.
#pragma once

#include "run/report_writer.hpp"

namespace torvex::bridge {

class DialogueReportWriter : public batch::ReportWriter {
public:
    bool write(const outcome::Outcome& o, const batch::ReportHeader& header,
               const std::string& path, std::string& reason) const override;
};

}  // namespace torvex::bridge
