// The parts a batch run takes from the program on top.
#pragma once

#include "services/record_files.hpp"
#include "run/report_writer.hpp"

namespace torvex::batch {

struct Facilities {
    const RecordFiles& records;
    const ReportWriter& report;
};

}  // namespace torvex::batch
