// The name of an output as the job wrote it, which the fixed-width report
// shows, as the dialogue shows the name typed.
#pragma once

#include <string>

namespace torvex::batch {

// The name as written in the job, from the path read_job resolved: a path
// in the job's folder shown relative to it, any other path as it is.
std::string shown_name(const std::string& job_path, const std::string& path);

}  // namespace torvex::batch
