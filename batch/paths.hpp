// The two names of a file a job names: the path the run opens (relative
// paths taken from the job's folder) and the name as the job wrote it,
// which the fixed-width report shows, as the dialogue shows the name typed.
#pragma once

#include <string>

namespace torvex::batch {

// The path to open: `path` itself when absolute (or when the job has no
// folder), else the job's folder joined with it.
std::string opened_path(const std::string& job_path, const std::string& path);

// The name as written in the job: a path inside the job's folder shown
// relative to it, any other path as it is.
std::string shown_name(const std::string& job_path, const std::string& path);

}  // namespace torvex::batch
