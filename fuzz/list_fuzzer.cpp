// Fuzz target: free-form (list-directed) numbers from the console.  The
// input is the console input; integers and reals are read from it the way
// the dialogue reads its number answers, until the input ends or a value
// cannot be read.
#include <cstdint>
#include <string>

#include "harness.hpp"
#include "recio/recio.hpp"
#include "recio/runtime.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace torvex::recio;
    torvex::fuzz::QuietConsole console(std::string(reinterpret_cast<const char*>(data), size));
    std::int32_t n = 0, m = 0;
    float x = 0.0f, y = 0.0f;
    try {
        for (int i = 0; i < 20; ++i) {
            read_list(CONSOLE_IN, {n});
            read_list(CONSOLE_IN, {x});
            read_list(CONSOLE_IN, {m, y, x});
        }
    } catch (const torvex::fuzz::RunEnded&) {
    }
    return 0;
}
