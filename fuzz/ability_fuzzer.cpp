// Fuzz target: files of ability estimates.  The first byte of the input
// chooses the column read (bit 0: "theta" or "est") and the most estimates
// taken (bits 1-3: 1 to 8, or bit 4: 10,000,000); the rest is the file:
//
//     <byte><ability file>
//
// A file read without faults gives at least one estimate and at most the
// most taken, every one a finite number.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tables/abilities.hpp"
#include "scratch.hpp"

namespace {

std::string folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    folder = torvex::fuzz::scratch_folder("ability");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string column = (data[0] & 1) ? "est" : "theta";
    const std::size_t most =
        (data[0] & 0x10) ? std::size_t{10'000'000} : static_cast<std::size_t>(((data[0] >> 1) & 7) + 1);
    const std::string path = folder + "/theta.csv";
    {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data) + 1, static_cast<std::streamsize>(size - 1));
    }
    const torvex::tables::AbilitiesReading r = torvex::tables::read_abilities(path, column, most);
    if (!r.faults.empty()) return 0;
    if (r.theta.empty() || r.theta.size() > most) std::abort();
    for (const double theta : r.theta)
        if (!std::isfinite(theta)) std::abort();
    return 0;
}
