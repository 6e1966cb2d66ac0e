// Whether the dialogue's fixed-width report can hold a batch run.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "run/report_writer.hpp"

namespace torvex::batch {

// Why the report cannot hold the run, or nullopt: the dialogue's tables
// hold at most 100 items and its texts at most 64 characters.
std::optional<std::string> report_refusal(const ReportHeader& header, std::size_t items);

}  // namespace torvex::batch
