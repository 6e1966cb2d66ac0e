// Fuzz target: the command line and the job file together.  The input is
// the arguments, one a line, then a line "#JOB#" and the job file:
//
//     run\njob.toml\n--csv\nout.csv\n#JOB#\n<job file>
//
// torvex's own main runs them in a scratch folder (the current folder
// while the input runs) that holds two record
// files (g1.par, g2.par) and two CSV tables (t1.csv, t2.csv) for the job
// to name.  Inputs that could reach outside the folder (any '/' or
// backslash, which TOML texts could turn into one), that would run the
// dialogue (no arguments) or more than 4 threads are passed over.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "command/command_line.hpp"
#include "scratch.hpp"

namespace {

std::string folder;
std::filesystem::path started_in;  // the fuzzer's own folder, for its corpus

void write_file(const std::string& name, std::string_view contents) {
    std::ofstream f(folder + "/" + name, std::ios::binary | std::ios::trunc);
    f.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

// Whether a --threads value asks for more threads than the fuzzer runs.
bool many_threads(std::string_view value) {
    return std::strtoll(std::string(value).c_str(), nullptr, 10) > 4;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    folder = torvex::fuzz::scratch_folder("command");
    started_in = std::filesystem::current_path();
    write_file("g1.par", "    1.0000    0.5000\n    1.2000   -0.1000\n");
    write_file("g2.par", "    0.9000    0.6000\n    1.1000    0.2000\n");
    write_file("t1.csv", "label,a,b,c\nQ1,1.0,0.5,0.2\nQ2,1.2,-0.1,0.1\n");
    write_file("t2.csv", "label,a,b,c\nQ2,1.1,0.2,0.15\nQ1,0.9,0.6,0.2\n");
    // What check and run say on standard output is not looked at.
    const int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, STDOUT_FILENO) < 0) std::abort();
    close(null);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.find_first_of("/\\") != std::string_view::npos) return 0;
    constexpr std::string_view MARK = "#JOB#\n";
    const std::size_t at = input.find(MARK);
    std::string_view rest = input.substr(0, at);
    std::vector<std::string> arguments{"torvex"};
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        arguments.emplace_back(rest.substr(0, end));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    if (arguments.size() < 2) return 0;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string_view a = arguments[i];
        if (a.starts_with("--threads=") && many_threads(a.substr(10))) return 0;
        if (a == "--threads" && i + 1 < arguments.size() && many_threads(arguments[i + 1])) return 0;
    }
    write_file("job.toml", at == std::string_view::npos ? "" : input.substr(at + MARK.size()));

    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The command runs in the scratch folder; the fuzzer writes its corpus
    // from its own once the input is done.
    std::filesystem::current_path(folder);
    const int status = torvex::cli::main(static_cast<int>(arguments.size()), argv.data());
    std::filesystem::current_path(started_in);
    // A batch command ends done or with a fault of the job, its files or an
    // output; anything else (a fault of the program, 70) is a finding.
    if (status != 0 && status != 2 && status != 3) std::abort();
    return 0;
}
