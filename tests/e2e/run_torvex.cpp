/*
 * Runs the built program through the shell in a given folder and returns its exit status and both
 * output streams as bytes. The folder, usually a ScratchFolder filled by copy_inputs or
 * write_bytes, must hold the answers file before run_torvex is called. The streams go through two
 * hidden files there, which are read and then removed, so that the folder keeps only the inputs
 * and the program's own files.
 */
#include "run_torvex.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <sys/wait.h>
#include <unistd.h>

namespace torvex::e2e {

std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void write_bytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

ScratchFolder::ScratchFolder() {
    static int serial = 0;
    // The process id separates test programs running at once, the serial the folders within one.
    path_ = fs::temp_directory_path() /
            ("torvex_e2e_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
    fs::remove_all(path_);
    fs::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

void copy_inputs(const fs::path& example, const fs::path& to) {
    for (const fs::directory_entry& entry : fs::directory_iterator(example)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("expected", 0) != 0) fs::copy(entry.path(), to / name);
    }
}

namespace {

// A path quoted for the shell.
std::string quoted(const fs::path& path) {
    std::string out = "'";
    for (char c : path.string()) {
        // A quote cannot be escaped inside single quotes, so it closes them, adds an escaped quote
        // and reopens: o'k becomes 'o'\''k'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

}  // namespace

RunResult run_torvex(const fs::path& folder, const std::string& answers) {
    const fs::path out = folder / ".stdout";
    const fs::path err = folder / ".stderr";
    const std::string command = "cd " + quoted(folder) + " && " + quoted(TORVEX_EXE) + " < " +
                                quoted(folder / answers) + " > " + quoted(out) + " 2> " +
                                quoted(err);
    int raw = std::system(command.c_str());
    // WEXITSTATUS has a meaning only after a normal exit, so a shell killed by a signal throws
    // instead.
    if (raw == -1 || !WIFEXITED(raw)) throw std::runtime_error("cannot run " + command);
    RunResult result;
    result.status = WEXITSTATUS(raw);
    result.out = read_bytes(out);
    result.err = read_bytes(err);
    fs::remove(out);
    fs::remove(err);
    return result;
}

}  // namespace torvex::e2e
