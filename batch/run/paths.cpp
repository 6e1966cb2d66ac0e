/*
 * Shortens an output path to its part below the job's folder.
 */
#include "run/paths.hpp"

#include <filesystem>

namespace torvex::batch {
namespace {

namespace fs = std::filesystem;

fs::path job_folder(const std::string& job_path) {
    return fs::path(job_path).parent_path();
}

}  // namespace

std::string shown_name(const std::string& job_path, const std::string& path) {
    const fs::path folder = job_folder(job_path);
    if (folder.empty()) return path;
    // The slash keeps folder "jobs/a" from matching "jobs/ab/out.txt", while "jobs/a/out.txt"
    // becomes "out.txt".
    const std::string prefix = folder.string() + "/";
    if (path.compare(0, prefix.size(), prefix) == 0) return path.substr(prefix.size());
    return path;
}

}  // namespace torvex::batch
