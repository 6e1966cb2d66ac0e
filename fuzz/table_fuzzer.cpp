// Fuzz target: parameter tables.  The first byte of the input chooses the
// form (bit 0: CSV or whitespace) and the skip count (bits 1-2); the rest
// holds the reference table, optionally followed by the focal table after a
// line "#TABLE#":
//
//     <byte><reference table>#TABLE#\n<focal table>
//
// Both are read, checked for the columns of every model with and without
// matrices, and matched; the columns of a model are taken when the check
// passes.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/model.hpp"
#include "tables/columns.hpp"
#include "tables/matching.hpp"
#include "tables/read_table.hpp"
#include "scratch.hpp"

namespace {

std::string folder;

std::string write_file(const std::string& name, std::string_view contents) {
    const std::string path = folder + "/" + name;
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    return path;
}

// The same number of entries in every column present.
void check_shape(const torvex::tables::Table& table) {
    const std::size_t n = torvex::tables::rows(table);
    for (const torvex::Parameter p : torvex::ALL_PARAMETERS) {
        const std::vector<float>& column = table.columns[p];
        if (!column.empty() && column.size() != n) std::abort();
    }
    if (!table.labels.empty() && table.labels.size() != n) std::abort();
}

// A table's reading, its columns' check and the matching of its items find
// faults of the input alone.
void check_kinds(const std::vector<torvex::Diagnostic>& faults) {
    for (const torvex::Diagnostic& fault : faults)
        if (fault.kind != torvex::FaultKind::Input) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    folder = torvex::fuzz::scratch_folder("table");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace torvex::tables;
    if (size == 0) return 0;
    const TableForm form = (data[0] & 1) ? TableForm::Whitespace : TableForm::Csv;
    const int skip = (data[0] >> 1) & 3;
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    constexpr std::string_view MARK = "#TABLE#\n";
    std::string_view focal_text = input;
    const std::size_t at = input.find(MARK);
    if (at != std::string_view::npos) {
        focal_text = input.substr(at + MARK.size());
        input = input.substr(0, at);
    }
    const std::string reference_path = write_file("reference", input);
    const std::string focal_path = write_file("focal", focal_text);
    const TableReading reference = read_table(reference_path, form, skip);
    const TableReading focal = read_table(focal_path, form, skip);
    check_shape(reference.table);
    check_shape(focal.table);
    check_kinds(reference.faults);
    check_kinds(focal.faults);

    for (const torvex::ModelKind model :
         {torvex::ModelKind::OneParameter, torvex::ModelKind::TwoParameter,
          torvex::ModelKind::ThreeParameterFixedC, torvex::ModelKind::ThreeParameterFreeC}) {
        for (const bool has_matrices : {false, true}) {
            const std::vector<torvex::Diagnostic> faults =
                check_columns(reference.table, reference_path, model, has_matrices);
            check_kinds(faults);
            if (faults.empty()) {
                const torvex::GroupParameters g = model_columns(reference.table, model, has_matrices);
                if (g.items() != rows(reference.table)) std::abort();
            }
        }
    }
    const Matching matching = match_items(reference.table, reference_path, focal.table, focal_path);
    check_kinds(matching.faults);
    if (matching.faults.empty()) {
        // The matched rows pair up, each a row of its table, and no row
        // serves two items.
        if (matching.reference_rows.size() != matching.focal_rows.size()) std::abort();
        const struct {
            const std::vector<int>& matched;
            std::size_t rows;
        } sides[] = {{matching.reference_rows, rows(reference.table)},
                     {matching.focal_rows, rows(focal.table)}};
        for (const auto& side : sides) {
            std::vector<bool> used(side.rows, false);
            for (const int row : side.matched) {
                if (row < 0 || static_cast<std::size_t>(row) >= used.size() || used[row])
                    std::abort();
                used[row] = true;
            }
        }
    }
    return 0;
}
