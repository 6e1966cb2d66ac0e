// The record facility's format checks and readers as the command line hands
// them to job reading and batch runs.
#pragma once

#include "bridge/dialogue_record_files.hpp"

namespace torvex::testing {

inline const batch::RecordFiles& record_files() {
    static const bridge::DialogueRecordFiles files;
    return files;
}

}  // namespace torvex::testing
