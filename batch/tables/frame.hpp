// A parameter table held in memory, as a program on top has it (an R data
// frame): named columns of numbers or texts, and row names as the labels.
// It is read by the same column names, aliases and checks as a table file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tables/read_table.hpp"

namespace torvex::tables {

struct FrameColumn {
    std::string name;                // as the header of a file would name it
    bool text = false;               // a column of texts, read as a file's cells
    std::vector<double> numbers;     // a column of numbers: NaN is a missing cell
    std::vector<std::string> texts;
};

struct Frame {
    std::string name;                    // where its faults are placed ("reference")
    std::size_t rows = 0;
    std::vector<std::string> row_names;  // the labels; empty when the frame has none
    std::vector<FrameColumn> columns;    // each `rows` long
};

// Reads a frame as read_table reads a file: the faults are placed at the
// frame's name, the row (from 1) as the line and the column's position
// (from 1, after the row names) as the column.
TableReading read_frame(const Frame& frame, const TableOptions& options = {});

}  // namespace torvex::tables
