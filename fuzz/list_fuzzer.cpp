// Fuzz target: free-form (list-directed) numbers from the console.  The
// input is the console input; integers and reals are read from it the way
// the dialogue reads its number answers, until the input ends or a value
// cannot be read.
#include <cstdint>
#include <sstream>
#include <string>

#include "recio/console.hpp"
#include "recio/recio.hpp"
#include "recio/runtime.hpp"

namespace {

struct RunEnded {
    int status;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    torvex::recio::set_exit_handler([](int status) { throw RunEnded{status}; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace torvex::recio;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out, err;
    console::redirect(in, out, err);
    std::int32_t n = 0, m = 0;
    float x = 0.0f, y = 0.0f;
    try {
        for (int i = 0; i < 20; ++i) {
            read_list(CONSOLE_IN, {n});
            read_list(CONSOLE_IN, {x});
            read_list(CONSOLE_IN, {m, y, x});
        }
    } catch (const RunEnded&) {
    }
    console::restore();
    return 0;
}
