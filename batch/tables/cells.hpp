// Reading one cell of a table: a label, or a number of a parameter column.
//
// A number is an optional sign, digits with an optional decimal point, and
// an optional exponent (1, -0.2, .5, 1e-3, 2.5E+01), within single
// precision; blanks around it are allowed; a decimal comma where the
// group's decimal mark is one.  A standard error stands in for
// its variance: it is squared in double precision, then stored in single
// precision.
#pragma once

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

namespace torvex::tables {

// The text without blanks and tabs around it.
std::string_view trimmed(std::string_view text);

// A parameter cell's value as stored, and what is wrong with the cell
// (empty when nothing is).  A cell that is not a number, or a negative
// standard error, stores NaN; one beyond single precision its infinity.
struct CellValue {
    float value = NAN;
    std::string fault;
};

// The fault of a number cell whose value is beyond single precision: a
// table stores it as float, and a covariance file's cell is refused the same.
std::string beyond_single(std::string_view cell);

// A decimal comma (decimal = ',') reads as a point.
CellValue parameter_value(std::string_view cell, bool standard_error, char decimal = '.');

// A number cell held in double precision (a frame's, in memory) as stored:
// rounded once to single precision, a standard error squared first; the
// faults are those of parameter_value.
CellValue parameter_number(double value, bool standard_error);

// A cell's number in double precision (a point as the decimal mark);
// none when the cell is not a number.  Beyond the range of double an
// infinity of its sign.
std::optional<double> number_value(std::string_view cell);

// Whether a cell holds no value, as R ("NA"), SAS and Stata (".") and
// spreadsheets (an empty cell) write one.
bool missing_cell(std::string_view cell);

}  // namespace torvex::tables
