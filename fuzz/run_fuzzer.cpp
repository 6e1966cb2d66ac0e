// Fuzz target: a whole run.  The input holds the console input and the two
// parameter files, separated by lines "#FILE#":
//
//     <answers>#FILE#\n<first file>#FILE#\n<second file>
//
// The run happens in a scratch folder; every file name the dialogue gives is
// kept inside it, and commands typed at a pause are not run.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "driver/torvex.hpp"
#include "harness.hpp"
#include "recio/console.hpp"
#include "recio/recio.hpp"
#include "recio/runtime.hpp"
#include "scratch.hpp"

namespace {

// Inputs whose trapezoid sum would take more steps than a fuzz run can wait
// for are passed over: an interval of width w costs 100 w steps per item.
struct TooSlow {};

std::string folder;

void write_file(const std::string& name, std::string_view contents) {
    std::ofstream f(folder + "/" + name, std::ios::binary | std::ios::trunc);
    f.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

std::string confine(const std::string& name) {
    std::string safe;
    for (char ch : name) safe += (ch == '/' || ch == '\0') ? '_' : ch;
    if (safe == "." || safe == "..") safe = "dot";
    return folder + "/" + safe;
}

void screened_param(torvex::RunSpec& run) {
    torvex::calls::param(run);
    double width = static_cast<double>(run.THETA2) - static_cast<double>(run.THETA1);
    if (!(std::fabs(width) <= 200.0)) throw TooSlow{};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    folder = torvex::fuzz::scratch_folder("run");
    torvex::recio::set_path_resolver(confine);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    constexpr std::string_view MARK = "#FILE#\n";
    std::string_view parts[3];
    for (int i = 0; i < 2; ++i) {
        std::size_t at = input.find(MARK);
        if (at == std::string_view::npos) break;
        parts[i] = input.substr(0, at);
        input.remove_prefix(at + MARK.size());
    }
    if (parts[0].data() == nullptr) {
        parts[0] = input;
    } else if (parts[1].data() == nullptr) {
        parts[1] = input;
    } else {
        parts[2] = input;
    }
    write_file("p1", parts[1]);
    write_file("p2", parts[2]);
    std::remove((folder + "/out").c_str());

    // Commands typed at a pause are not run.
    torvex::fuzz::QuietConsole console{std::string(parts[0]), [](const char*) { return 0; }};
    torvex::Steps steps;
    steps.param = screened_param;
    try {
        torvex::TORVEX(steps);
    } catch (const torvex::fuzz::RunEnded&) {
    } catch (const TooSlow&) {
        torvex::recio::close_all();
    }
    return 0;
}
