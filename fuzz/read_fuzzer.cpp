// Fuzz target: formatted reads of a parameter file.  The input's first line
// is the record format; the rest is the file, read item by item into reals
// until a field cannot be read or the file ends.
#include <cstdint>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "harness.hpp"

#include "recio/recio.hpp"
#include "recio/runtime.hpp"
#include "scratch.hpp"

namespace {

std::string path;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    path = torvex::fuzz::scratch_folder("read") + "/items";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace torvex::recio;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t end = input.find('\n');
    std::string_view format = input.substr(0, end);
    std::string_view records = end == std::string_view::npos ? "" : input.substr(end + 1);
    {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f.write(records.data(), static_cast<std::streamsize>(records.size()));
    }
    torvex::fuzz::QuietConsole console;
    torvex::Text64 name(path);
    if (!open_old(26, name)) __builtin_trap();
    float v[9] = {};
    try {
        for (int item = 0; item < 50; ++item) {
            ReadStatus status = read(26, format, {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]});
            if (!status) {
                if (status.reason.empty()) __builtin_trap();
                break;
            }
        }
    } catch (const torvex::fuzz::RunEnded&) {
    }
    close(26);
    return 0;
}
