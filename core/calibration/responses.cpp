/*
 * Validates one group's response matrix and merges its duplicate rows. Both functions walk the
 * cells row by row from the offset row * items. The check throws at the first fault it meets; the
 * merge tests nothing and indexes straight into cells and weight, so its input must already be
 * well formed.
 */
#include "calibration/responses.hpp"

#include <cmath>
#include <string>
#include <unordered_map>

#include "calibration/error.hpp"

namespace torvex::calibration {

void check_responses(const Responses& r) {
    if (r.items <= 0) throw Error(Fault::BadShape, "the responses have no items");
    if (r.rows() == 0) throw Error(Fault::BadShape, "the responses have no rows");
    const std::size_t items = static_cast<std::size_t>(r.items);
    // rows() is the length of weight, so this ties the two vectors together: 3 weights and 4 items
    // need 12 cells. The indexing below depends on it.
    if (r.cells.size() != r.rows() * items) {
        throw Error(Fault::BadShape, std::to_string(r.cells.size()) + " cells for " +
                                         std::to_string(r.rows()) + " rows of " +
                                         std::to_string(r.items) + " items");
    }
    for (std::size_t row = 0; row < r.rows(); ++row) {
        const double w = r.weight[row];
        // NaN compares false with 0, so w < 0.0 alone would let it through.
        if (!std::isfinite(w) || w < 0.0) {
            throw Error(Fault::BadWeight,
                        "row " + std::to_string(row + 1) + ": the weight is not a number >= 0",
                        static_cast<std::int64_t>(row));
        }
        for (std::size_t j = 0; j < items; ++j) {
            const std::int8_t x = r.cells[row * items + j];
            if (x != 0 && x != 1 && x != MISSING_RESPONSE) {
                throw Error(Fault::BadCell,
                            "row " + std::to_string(row + 1) + ", item " + std::to_string(j + 1) +
                                ": the response " + std::to_string(static_cast<int>(x)) +
                                " is not 0, 1 or missing",
                            static_cast<std::int64_t>(row), static_cast<std::int32_t>(j));
            }
        }
    }
}

Responses compress_patterns(const Responses& r) {
    const std::size_t items = static_cast<std::size_t>(r.items);
    Responses out;
    out.items = r.items;
    std::unordered_map<std::string, std::size_t> seen;
    seen.reserve(r.rows());
    for (std::size_t row = 0; row < r.rows(); ++row) {
        if (r.weight[row] == 0.0) continue;
        const auto* first = reinterpret_cast<const char*>(r.cells.data() + row * items);
        // The key is the row's bytes, its length given so that zero cells do not end it.
        // out.rows() is read before the weight is pushed, so a new pattern maps to the index it is
        // about to take.
        auto [at, added] = seen.try_emplace(std::string(first, items), out.rows());
        if (added) {
            out.cells.insert(out.cells.end(), r.cells.begin() + static_cast<std::ptrdiff_t>(row * items),
                             r.cells.begin() + static_cast<std::ptrdiff_t>((row + 1) * items));
            out.weight.push_back(r.weight[row]);
        } else {
            // Rows 10, 01, 10 with weights 1, 2, 3 become 10 with weight 4 and 01 with weight 2.
            out.weight[at->second] += r.weight[row];
        }
    }
    return out;
}

}  // namespace torvex::calibration
