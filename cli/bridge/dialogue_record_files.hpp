// Parameter files under a record format for batch runs, read by the
// dialogue's own reader and format parser.
#pragma once

#include "services/record_files.hpp"

namespace torvex::bridge {

class DialogueRecordFiles : public batch::RecordFiles {
public:
    std::optional<batch::FormatFault> check_format(std::string_view format,
                                                   int values) const override;
    std::optional<batch::RecordFault> read(const batch::RecordFile& file,
                                           GroupParameters& out) const override;
};

}  // namespace torvex::bridge
