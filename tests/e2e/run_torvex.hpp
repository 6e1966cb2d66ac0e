// Runs the built torvex in a scratch folder with an answers file on its
// standard input, and collects what it wrote.
#pragma once

#include <filesystem>
#include <string>

namespace torvex::e2e {

namespace fs = std::filesystem;

struct RunResult {
    int status = -1;     // exit status of the process
    std::string out;     // standard output, as bytes
    std::string err;     // standard error, as bytes
};

// The whole content of a file, as bytes.
std::string read_bytes(const fs::path& path);
void write_bytes(const fs::path& path, const std::string& bytes);

// A fresh folder under the system's temporary folder, removed with the
// object.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Copies the files of an example folder, leaving out the expected results.
void copy_inputs(const fs::path& example, const fs::path& to);

// Runs torvex in `folder` with `answers` (a file in that folder) on its
// standard input.
RunResult run_torvex(const fs::path& folder, const std::string& answers = "answers.txt");

}  // namespace torvex::e2e
