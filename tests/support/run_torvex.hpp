// Test support: runs the built torvex in a folder with an answers file on
// its standard input, and collects what it wrote.
#pragma once

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "support/scratch.hpp"

namespace torvex::testing {

struct RunResult {
    int status = -1;  // exit status of the process
    std::string out;  // standard output, as bytes
    std::string err;  // standard error, as bytes
};

// A path quoted for the shell.
inline std::string shell_quoted(const std::filesystem::path& path) {
    std::string out = "'";
    for (char c : path.string()) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// Writes the answers, one a line, into the file `answers.txt` of `folder`.
inline void write_answers(const std::filesystem::path& folder,
                          const std::vector<std::string>& answers) {
    std::string text;
    for (const std::string& answer : answers) text += answer + "\n";
    write_bytes(folder / "answers.txt", text);
}

// Runs torvex in `folder` with the arguments (each quoted for the shell)
// and `input` (a file in that folder, or by default none) on its standard
// input, and collects what it wrote, as run_torvex does.
inline RunResult run_torvex_with(const std::filesystem::path& folder,
                                 const std::vector<std::string>& arguments,
                                 const std::string& input = "/dev/null") {
    const std::filesystem::path out = folder / ".stdout";
    const std::filesystem::path err = folder / ".stderr";
    std::string command = "cd " + shell_quoted(folder) + " && " + shell_quoted(TORVEX_EXE);
    for (const std::string& argument : arguments) {
        command += ' ';
        command += shell_quoted(argument);
    }
    command += " < " + shell_quoted(folder / input) + " > " + shell_quoted(out) + " 2> " +
               shell_quoted(err);
    const int raw = std::system(command.c_str());
    if (raw == -1 || !WIFEXITED(raw)) throw std::runtime_error("cannot run " + command);
    RunResult result;
    result.status = WEXITSTATUS(raw);
    result.out = read_bytes(out);
    result.err = read_bytes(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return result;
}

// Runs torvex in `folder` with `answers` (a file in that folder) on its
// standard input and no arguments: the dialogue.  What it writes to its
// standard streams goes through two files in the folder, which are removed
// again, so the run leaves only what the program itself wrote.
inline RunResult run_torvex(const std::filesystem::path& folder,
                            const std::string& answers = "answers.txt") {
    return run_torvex_with(folder, {}, answers);
}

// Copies the files of an example folder, leaving out the expected results.
inline void copy_inputs(const std::filesystem::path& example, const std::filesystem::path& to) {
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::directory_iterator(example)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("expected", 0) != 0) std::filesystem::copy(entry.path(), to / name);
    }
}

// A case's description as a test name: letters and digits kept, everything
// else an underscore.
inline std::string case_name(const char* description) {
    std::string name;
    for (const char* p = description; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

}  // namespace torvex::testing
