// Reading parameter tables: CSV files and whitespace-separated tables with a
// header row that names the columns, any number of items.
//
// Header names are compared without regard to case and surrounding blanks.
// Each column of the table below may be named by its canonical name or any
// of its aliases (the names that calibration programs export); columns with
// other names are passed over.  Standard errors stand in for variances: they
// are squared (in double precision, then stored in single precision).
//
//   canonical  what it holds                   aliases
//   label      the item's label                item, name, id, item_id, itemid, item_name
//   a          discrimination                  slope, disc, discrimination, alpha, a1
//   b          difficulty                      difficulty, threshold, beta, loc, location
//   c          lower asymptote                 g, guess, guessing, asymptote, lower
//   va         variance of a                   var_a, vara, var(a)
//   vb         variance of b                   var_b, varb, var(b)
//   vc         variance of c                   var_c, varc, var(c), var_g, var(g)
//   cab        covariance of a and b           cov_ab, cov_ba, covab, cov(a,b), cov(b,a)
//   cac        covariance of a and c           cov_ac, cov_ca, covac, cov(a,c), cov(c,a),
//                                              cov_ag, cov(a,g)
//   cbc        covariance of b and c           cov_bc, cov_cb, covbc, cov(b,c), cov(c,b),
//                                              cov_bg, cov(b,g)
//   se_a       standard error of a (gives va)  sea, a_se, se(a), se_slope
//   se_b       standard error of b (gives vb)  seb, b_se, se(b), se_difficulty
//   se_c       standard error of c (gives vc)  sec, c_se, se(c), se_g, g_se, se(g)
//
// CSV files follow RFC 4180: fields separated by commas, a field in double
// quotes may hold commas, line ends and doubled quotes; lines end in CR LF
// or LF (a lone CR ends a line too); a UTF-8 byte-order mark and a missing
// last line end are accepted; empty lines are passed over.
//
// Whitespace tables separate fields by blanks and tabs; a field in double
// quotes may hold blanks (a doubled quote stands for one), as R's
// write.table writes them.  Empty lines and lines whose first character
// other than a blank is "#" are passed over as comments.
//
// In both forms the header row follows `skip` lines, which are passed over
// whatever they hold; every row after it is one item, with as many fields as
// the header.  Every cell of a recognised parameter column is a number:
// an optional sign, digits with an optional decimal point, and an optional
// exponent (1, -0.2, .5, 1e-3, 2.5E+01), within single precision; blanks
// around it are allowed.  Labels are kept without surrounding blanks.
#pragma once

#include <string>
#include <vector>

#include "common/model.hpp"
#include "tables/table.hpp"

namespace torvex::tables {

enum class TableForm { Csv, Whitespace };

struct TableReading {
    Table table;
    std::vector<TableFault> faults;
};

// Reads a table.  With faults the table holds the rows that could be read
// (every column present has one entry per such row); it is usable only
// without faults.
TableReading read_table(const std::string& path, TableForm form, int skip);

// The number of items (rows) of a table.
std::size_t rows(const Table& table);

// The columns the model reads that the table lacks: a for the two- and
// three-parameter models, b always, c for the three-parameter model (with a
// fixed c too), and with matrices the variances and covariances of the
// parameters that carry them (b; a and b; a and b under a fixed c; a, b and
// c otherwise).  One fault per missing column, naming what the model needs.
std::vector<TableFault> check_columns(const Table& table, const std::string& path, ModelKind model,
                                      bool VARCOV);

// The group's columns as the model reads them: every column as long as the
// table, those the model does not read filled with zeros, as the record
// readers leave them.  The table must hold every column check_columns asks
// for.
GroupParameters model_columns(const Table& table, ModelKind model, bool VARCOV);

// How the items of the two groups correspond: focal_of_reference[i] is the
// focal row (from 0) of reference row i.  By label when both tables have
// labels: every label must appear once in each table (labels found in one
// group only, and labels found twice, are listed).  Otherwise by position:
// both tables must have the same number of rows.
struct Matching {
    std::vector<int> focal_of_reference;
    std::vector<TableFault> faults;
};

Matching match_items(const Table& reference, const std::string& reference_path,
                     const Table& focal, const std::string& focal_path);

}  // namespace torvex::tables
