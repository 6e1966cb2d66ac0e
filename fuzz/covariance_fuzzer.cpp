// Fuzz target: covariance files.  The first byte of the input chooses the
// model (bits 0-1: 1PL, 2PL, 3PL with a fixed c, 3PL with a free c) and
// how many of the table's items Q1..Q4 are analysed (bits 2-3: 1 to 4, the
// last ones first); the rest is the file:
//
//     <byte><covariance file>
//
// A file read without faults gives a finite symmetric matrix over exactly the
// analysed items' parameters, each once, and every item's block.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "tables/covariance.hpp"
#include "scratch.hpp"

namespace {

std::string folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    folder = torvex::fuzz::scratch_folder("covariance");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace torvex;
    if (size == 0) return 0;
    constexpr ModelKind MODELS[] = {ModelKind::OneParameter, ModelKind::TwoParameter,
                                    ModelKind::ThreeParameterFixedC,
                                    ModelKind::ThreeParameterFreeC};
    const ModelKind model = MODELS[data[0] & 3];
    const std::vector<std::string> table{"Q1", "Q2", "Q3", "Q4"};
    const std::size_t analysed = ((data[0] >> 2) & 3) + 1;
    const std::vector<std::string> items(table.rbegin(), table.rbegin() + static_cast<long>(analysed));
    const std::string path = folder + "/vcov.csv";
    {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data) + 1, static_cast<std::streamsize>(size - 1));
    }
    const tables::CovarianceReading r =
        tables::read_covariance(path, items, table, model, "focal.covariance");
    if (!r.faults.empty()) return 0;
    const std::vector<Parameter> parameters = tables::matrix_parameters(model);
    const tables::CovarianceMatrix& m = r.matrix;
    if (m.size() != items.size() * parameters.size()) std::abort();
    if (m.values.size() != m.size() * m.size()) std::abort();
    for (std::size_t item = 0; item < items.size(); ++item)
        for (const Parameter p : parameters)
            if (!m.row(item, p)) std::abort();
    for (std::size_t i = 0; i < m.size(); ++i) {
        if (!std::isfinite(m(i, i))) std::abort();
        for (std::size_t j = 0; j < i; ++j)
            if (m(i, j) != m(j, i) || !std::isfinite(m(i, j))) std::abort();
    }
    for (const Parameter p : ALL_PARAMETERS)
        if (!r.blocks[p].empty() && r.blocks[p].size() != items.size()) std::abort();
    return 0;
}
