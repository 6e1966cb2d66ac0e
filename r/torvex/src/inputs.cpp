// The R objects the R functions pass (frames, covariance matrices, typed
// settings) read into the batch runs' inputs, checked again here.
#include "torvex_r.h"

#include <toml++/toml.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <sstream>
#include <stdexcept>

namespace torvex_r {

using namespace torvex;

namespace {

// An R text as UTF-8: the R functions have made every text UTF-8 (or
// ASCII) before the call, so a text in another encoding is refused here
// rather than translated (a translation can raise an R error, which must
// not unwind C++ frames).
std::string utf8_text(SEXP cell, const std::string& where) {
    if (cell == NA_STRING) return "NA";
    const cetype_t encoding = Rf_getCharCE(cell);
    if (encoding != CE_UTF8 && encoding != CE_NATIVE)
        throw std::invalid_argument(where + " holds a text that is not in UTF-8; convert it with "
                                            "enc2utf8() or iconv(x, to = \"UTF-8\")");
    return std::string(CHAR(cell), static_cast<std::size_t>(LENGTH(cell)));
}

// An R vector's length as a count of rows.
std::size_t length_of(SEXP x) { return static_cast<std::size_t>(Rf_xlength(x)); }


// Element i of an R vector appended to a TOML array.
void push_toml(toml::array& values, SEXP value, R_xlen_t i, const std::string& argument) {
    switch (TYPEOF(value)) {
        case STRSXP: values.push_back(utf8_text(STRING_ELT(value, i), argument)); return;
        case LGLSXP: values.push_back(LOGICAL(value)[i] != 0); return;
        case REALSXP: {
            const double x = REAL(value)[i];
            if (std::isfinite(x) && x == std::trunc(x) && std::fabs(x) < 9.0e15)
                values.push_back(static_cast<std::int64_t>(x));
            else
                values.push_back(x);
            return;
        }
        default: throw std::invalid_argument(argument + ": not a text, a number or TRUE or FALSE");
    }
}

}  // namespace

// A frame as the R functions pass it: list(columns, labels, rows), the
// columns a named list of plain vectors (numbers or texts) `rows` long, the
// labels NULL or `rows` texts.  Checked again here, as nothing may be read
// past a vector's end whatever the caller sends; the frame's name places
// its faults.
tables::Frame frame_of(SEXP given, const std::string& name) {
    const std::string bad = name + ": not a frame as the R functions pass it";
    if (TYPEOF(given) != VECSXP || Rf_xlength(given) != 3) throw std::invalid_argument(bad);
    const SEXP columns = VECTOR_ELT(given, 0), labels = VECTOR_ELT(given, 1),
               rows = VECTOR_ELT(given, 2);
    if (TYPEOF(columns) != VECSXP || TYPEOF(rows) != REALSXP || Rf_xlength(rows) != 1 ||
        !(REAL(rows)[0] >= 0) || !(TYPEOF(labels) == STRSXP || labels == R_NilValue))
        throw std::invalid_argument(bad);
    tables::Frame frame;
    frame.name = name;
    frame.rows = static_cast<std::size_t>(REAL(rows)[0]);
    const SEXP names = Rf_getAttrib(columns, R_NamesSymbol);
    if (TYPEOF(names) != STRSXP || Rf_xlength(names) != Rf_xlength(columns))
        throw std::invalid_argument(name + ": its columns have no names");
    for (R_xlen_t k = 0; k < Rf_xlength(columns); ++k) {
        tables::FrameColumn column;
        column.name = utf8_text(STRING_ELT(names, k), name + ": a column name");
        const std::string where = name + ": column \"" + column.name + "\"";
        const SEXP cells = VECTOR_ELT(columns, k);
        const std::size_t n = length_of(cells);
        if (n != frame.rows)
            throw std::invalid_argument(where + " has " + std::to_string(n) + " values for " +
                                        std::to_string(frame.rows) + " rows");
        if (TYPEOF(cells) == STRSXP) {
            column.text = true;
            column.texts.reserve(n);
            for (std::size_t i = 0; i < n; ++i)
                column.texts.push_back(utf8_text(STRING_ELT(cells, static_cast<R_xlen_t>(i)), where));
        } else if (TYPEOF(cells) == REALSXP) {
            const double* v = REAL(cells);
            column.numbers.assign(v, v + n);
        } else if (TYPEOF(cells) == INTSXP) {
            const int* v = INTEGER(cells);
            column.numbers.reserve(n);
            for (std::size_t i = 0; i < n; ++i)
                column.numbers.push_back(v[i] == NA_INTEGER ? NAN : v[i]);
        } else {
            throw std::invalid_argument(where + " holds neither numbers nor texts");
        }
        frame.columns.push_back(std::move(column));
    }
    if (labels != R_NilValue) {
        if (length_of(labels) != frame.rows)
            throw std::invalid_argument(name + ": " + std::to_string(length_of(labels)) +
                                        " row names for " + std::to_string(frame.rows) + " rows");
        for (std::size_t i = 0; i < frame.rows; ++i) {
            const SEXP label = STRING_ELT(labels, static_cast<R_xlen_t>(i));
            frame.row_names.push_back(label == NA_STRING ? "" : utf8_text(label, name + ": a row name"));
        }
    }
    return frame;
}

// The settings as the R functions pass them: a list of settings, each
// list(key, value, array, argument) with the value an R text, number or
// logical (an array when `array`), or list(text, argument) for a setting of
// `set`, taken as written.  Each becomes "key=value" with the value written
// by toml++ (a whole number as a TOML integer), and the argument that gave it.

Settings typed_settings_of(SEXP given) {
    const std::string bad = "the settings are not as the R functions pass them";
    if (TYPEOF(given) != VECSXP) throw std::invalid_argument(bad);
    Settings out;
    for (R_xlen_t k = 0; k < Rf_xlength(given); ++k) {
        const SEXP entry = VECTOR_ELT(given, k);
        if (TYPEOF(entry) != VECSXP) throw std::invalid_argument(bad);
        std::map<std::string, SEXP> parts;
        const SEXP names = Rf_getAttrib(entry, R_NamesSymbol);
        if (TYPEOF(names) != STRSXP || Rf_xlength(names) != Rf_xlength(entry))
            throw std::invalid_argument(bad);
        for (R_xlen_t j = 0; j < Rf_xlength(entry); ++j)
            parts[CHAR(STRING_ELT(names, j))] = VECTOR_ELT(entry, j);
        const auto text_of = [&](const char* name) {
            const SEXP v = parts.count(name) ? parts[name] : R_NilValue;
            if (TYPEOF(v) != STRSXP || Rf_xlength(v) != 1) throw std::invalid_argument(bad);
            return utf8_text(STRING_ELT(v, 0), bad);
        };
        const std::string argument = text_of("argument");
        out.arguments.push_back(argument);
        if (parts.count("text")) {
            out.texts.push_back(text_of("text"));
            continue;
        }
        const SEXP value = parts.count("value") ? parts["value"] : R_NilValue;
        const SEXP array = parts.count("array") ? parts["array"] : R_NilValue;
        if (TYPEOF(array) != LGLSXP || Rf_xlength(array) != 1 || Rf_xlength(value) < 1)
            throw std::invalid_argument(bad);
        toml::array values;
        for (R_xlen_t i = 0; i < Rf_xlength(value); ++i) push_toml(values, value, i, argument);
        std::ostringstream written;
        if (LOGICAL(array)[0])
            written << values;
        else
            values[0].visit([&written](const auto& node) { written << node; });
        out.texts.push_back(text_of("key") + "=" + written.str());
    }
    return out;
}

// A covariance matrix as the R functions pass it: NULL, or list(values,
// rows, columns) with the cells by columns and the dimnames.
std::optional<tables::CovarianceInput> matrix_of(SEXP given, const std::string& name) {
    if (given == R_NilValue) return std::nullopt;
    const std::string bad = name + ": not a matrix as the R functions pass it";
    if (TYPEOF(given) != VECSXP || Rf_xlength(given) != 3) throw std::invalid_argument(bad);
    const SEXP values = VECTOR_ELT(given, 0), rows = VECTOR_ELT(given, 1),
               columns = VECTOR_ELT(given, 2);
    if (TYPEOF(values) != REALSXP || TYPEOF(rows) != STRSXP || TYPEOF(columns) != STRSXP ||
        length_of(values) != length_of(rows) * length_of(columns))
        throw std::invalid_argument(bad);
    tables::CovarianceInput m;
    m.name = name;
    for (R_xlen_t i = 0; i < Rf_xlength(rows); ++i)
        m.row_names.push_back(utf8_text(STRING_ELT(rows, i), name + ": a row name"));
    for (R_xlen_t j = 0; j < Rf_xlength(columns); ++j)
        m.column_names.push_back(utf8_text(STRING_ELT(columns, j), name + ": a column name"));
    m.values.assign(REAL(values), REAL(values) + length_of(values));
    return m;
}

// A fault as the R error says it: its place (the argument that gave a
// setting, the frame and row of a cell), then its message.
}  // namespace torvex_r
