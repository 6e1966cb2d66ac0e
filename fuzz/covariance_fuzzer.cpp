// Fuzz target: covariance files.  The first byte of the input chooses the
// model (bits 0-1: 1PL, 2PL, 3PL with a fixed c, 3PL with a free c) and
// how many of the table's items Q1..Q4 are analysed (bits 2-3: 1 to 4, the
// last ones first), and whether Q3 is a graded item (bit 4) scored 0..2 or
// 0..3 (bit 5), its rows a.Q3, b1.Q3, ...; the rest is the file:
//
//     <byte><covariance file>
//
// A file read without faults gives a finite symmetric matrix over exactly the
// analysed items' parameters, each once, and every item's block (the graded
// item's (m + 1) x (m + 1), finite and symmetric).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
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
    tables::Estimates estimates;
    const bool graded = (data[0] & 16) != 0;
    const int steps = (data[0] & 32) != 0 ? 3 : 2;
    std::size_t graded_item = items.size();  // Q3's place among the analysed items
    for (std::size_t i = 0; i < items.size(); ++i)
        if (graded && items[i] == "Q3") graded_item = i;
    if (graded_item < items.size()) {
        estimates.a.assign(items.size(), 1.0);
        estimates.b.assign(items.size(), 0.0);
        estimates.polytomous.assign(items.size(), std::nullopt);
        tables::PolytomousShape shape;
        shape.item.a = 1.2;
        shape.item.steps = steps;
        shape.item.b = {-1.0, 0.0, 1.0};
        estimates.polytomous[graded_item] = shape;
    }
    const tables::CovarianceReading r =
        tables::read_covariance(path, items, table, model, "focal.covariance", estimates);
    if (!r.faults.empty()) return 0;
    const std::vector<Parameter> parameters = tables::matrix_parameters(model);
    const tables::CovarianceMatrix& m = r.matrix;
    const std::size_t expected_rows =
        graded_item < items.size()
            ? (items.size() - 1) * parameters.size() + static_cast<std::size_t>(steps + 1)
            : items.size() * parameters.size();
    if (m.size() != expected_rows) std::abort();
    if (m.values.size() != m.size() * m.size()) std::abort();
    for (std::size_t item = 0; item < items.size(); ++item) {
        if (item == graded_item) {
            if (!m.row(item, Parameter::A)) std::abort();
            for (int k = 1; k <= steps; ++k)
                if (!m.row(item, Parameter::B, k)) std::abort();
            const std::vector<double>& block = r.polytomous_blocks[item];
            const auto w = static_cast<std::size_t>(steps + 1);
            if (block.size() != w * w) std::abort();
            for (std::size_t j = 0; j < w; ++j)
                for (std::size_t k = 0; k < w; ++k)
                    if (!std::isfinite(block[j * w + k]) || block[j * w + k] != block[k * w + j])
                        std::abort();
            continue;
        }
        for (const Parameter p : parameters)
            if (!m.row(item, p)) std::abort();
    }
    for (std::size_t i = 0; i < m.size(); ++i) {
        if (!std::isfinite(m(i, i))) std::abort();
        for (std::size_t j = 0; j < i; ++j)
            if (m(i, j) != m(j, i) || !std::isfinite(m(i, j))) std::abort();
    }
    for (const Parameter p : ALL_PARAMETERS)
        if (!r.blocks[p].empty() && r.blocks[p].size() != items.size()) std::abort();
    return 0;
}
