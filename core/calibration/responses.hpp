// One group's responses in memory: persons (or response patterns) by items,
// each cell 0 (wrong), 1 (right) or MISSING_RESPONSE, and a weight per row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace torvex::calibration {

// The cell of an item a person did not answer (not presented, omitted):
// it leaves that item out of the person's likelihood.
inline constexpr std::int8_t MISSING_RESPONSE = -1;

struct Responses {
    std::int32_t items = 0;
    // rows() * items cells by rows: cells[row * items + item].
    std::vector<std::int8_t> cells;
    // One per row, >= 0: a person's weight (1 for a plain file) or the count
    // of persons who gave a response pattern.
    std::vector<double> weight;

    std::size_t rows() const { return weight.size(); }
    std::int8_t cell(std::size_t row, std::int32_t item) const {
        return cells[row * static_cast<std::size_t>(items) + static_cast<std::size_t>(item)];
    }
};

// Throws Error (BadShape, BadCell, BadWeight, with the row and item) unless
// the responses are well formed: items > 0, at least one row, cells of
// rows() * items values each 0, 1 or MISSING_RESPONSE, finite weights >= 0.
void check_responses(const Responses& responses);

// The same responses with identical rows merged into one pattern whose
// weight is the sum of theirs (rows of weight 0 dropped), in the order of
// each pattern's first row.  A calibration gives the same estimates from
// either; on data with many repeated rows (few items) it is much faster.
Responses compress_patterns(const Responses& responses);

}  // namespace torvex::calibration
