// A group's full sampling covariance matrix, read from a square CSV file
// with row and column names, as R writes a matrix (write.csv of vcov()):
//
//   "","Dffclt.I31","Dscrmn.I31","Dffclt.I32",...
//   "Dffclt.I31",0.0011,-0.0002,0.0001,...
//
// The first header cell is passed over, the other header cells name the
// columns, and each row starts with its name.  A name is PREFIX.LABEL: the
// prefix (compared without regard to case) names the parameter, the label
// an item of the group's table (compared exactly, as items are matched):
//
//   parameter  prefixes
//   b          Dffclt, b, difficulty
//   a          Dscrmn, a, discrimination
//   c          Gussng, c, g, guessing
//
// or in slope-intercept form, as mirt's vcov() names them: a1 (the slope)
// and d (the intercept) of the logit a1*theta + d, with c as above.  Such a
// matrix is turned into a's and b's by the delta method (the gradient of
// tables/columns.hpp's slope_intercept_gradient at each item's estimates,
// a1 = D*a and d = -a1*b), J V J' over the whole matrix, before its
// positive semi-definite check; a matrix that mixes a1 or d names with a or
// b names is refused.
//
// A graded response or generalized partial credit item of a mixed-format
// test (Estimates::polytomous) has the rows of its parameter vector
// (a, b_1..b_m): a (Dscrmn, a, discrimination) and b1..bm, such as "a.G01",
// "b1.G01", "b2.G01"; or in slope-intercept form a1 and d1..dm, turned into
// (a, b_1..b_m) by the delta method at the item's estimates (the gradient
// of models/slope_intercept.hpp, as a table's columns are).  A name of a
// parameter the item does not have (b or c of a polytomous item, b4 of an
// item scored 0..3, b1 of a dichotomous item) is refused with the item; so
// is a partial credit (PCM) item, whose a is fixed (call it GPCM, or give
// its variances in the table's columns).
//
// The file is read whole within its bounds (files/read_input.hpp); UTF-16
// text is refused as such.  Rows and columns may come in any order, each in
// its own.  Names of items
// the run does not analyse (match = "common" leaves them out) and of
// parameters whose variance the model does not read are passed over, and
// so are their cells.  Refused, each with the file, line and column of the
// cell or name: a file that is not square (as many rows as columns, every
// row as long as the header), a name without a known prefix or whose label
// is no item of the table, a name given twice, a row or column missing for
// a parameter the model reads, a missing ("NA", "." or empty) or
// non-numeric or non-finite cell among those kept, one beyond single
// precision (as a table's column refuses it), two cells (i, j) and (j, i)
// that differ by more than SYMMETRY_TOLERANCE times the larger of the
// diagonal cells (i, i) and (j, j), and a kept matrix that is not positive
// semi-definite, each on its own scale: an item's own block (a pivot of its
// LDLT factorisation below -PSD_TOLERANCE times the block's largest
// diagonal cell), and the whole matrix scaled to a unit diagonal (a pivot
// below -PSD_TOLERANCE).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "common/diagnostic.hpp"
#include "common/model.hpp"
#include "common/parameters.hpp"
#include "models/item.hpp"

namespace torvex::tables {

inline constexpr double SYMMETRY_TOLERANCE = 1e-8;
inline constexpr double PSD_TOLERANCE = 1e-8;

// One row (and the same column) of a kept matrix: item `item` (from 0, in
// the order of the items the reader was given) and one of its parameters
// (A, B or C); a polytomous item's b_k has parameter B and step k (1..m),
// its a step 0, as a dichotomous item's a, b and c.
struct CovarianceEntry {
    std::size_t item = 0;
    Parameter parameter = Parameter::B;
    int step = 0;
    bool operator==(const CovarianceEntry&) const = default;
};

// The sampling covariance matrix of the parameters the model estimates,
// over the analysed items: rows item by item in the items' order, within an
// item a, b, c as far as the model reads their variances (b alone under the
// one-parameter model; a and b under two parameters and a fixed c), within
// a polytomous item a, b_1..b_m.
// `values` holds size() * size() doubles by rows, symmetric: each pair of
// cells (i, j), (j, i) the mean of the two read.  Free of any linear-algebra
// library; Eigen::Map<const Eigen::MatrixXd>(values.data(), n, n) views it.
struct CovarianceMatrix {
    std::vector<CovarianceEntry> entries;
    std::vector<double> values;

    std::size_t size() const { return entries.size(); }
    double operator()(std::size_t row, std::size_t column) const {
        return values[row * entries.size() + column];
    }
    // The row of an item's parameter (a polytomous item's b_k: B and step
    // k); none when the matrix does not hold it.
    std::optional<std::size_t> row(std::size_t item, Parameter p, int step = 0) const {
        for (std::size_t r = 0; r < entries.size(); ++r)
            if (entries[r].item == item && entries[r].parameter == p && entries[r].step == step)
                return r;
        return std::nullopt;
    }
};

// The parameters whose variances a model reads, in the matrix's order
// within an item.
std::vector<Parameter> matrix_parameters(ModelKind model);

struct CovarianceReading {
    CovarianceMatrix matrix;
    // Each item's own block as a table's columns give it: VA, VB, VC, CAB,
    // CAC, CBC (those the model reads; the others empty), one entry per item,
    // each rounded once from its cell's text (a covariance from the cell in
    // the row of the first parameter of a, b, c and the column of the second).
    GroupParameters blocks;
    // Each polytomous item's own block over (a, b_1..b_m), (m + 1)^2 by
    // rows, each cell rounded once as `blocks`; empty for a dichotomous
    // item (and for every item in a test without polytomous items).
    std::vector<std::vector<double>> polytomous_blocks;
    std::vector<Diagnostic> faults;
};

// A graded response or (generalized) partial credit item among the
// analysed items: its model and its estimates (a, b_1..b_m), the point at
// which a matrix in slope-intercept form is turned into (a, b_1..b_m).
struct PolytomousShape {
    ItemModel model = ItemModel::Graded;
    PolytomousItem item;
};

// The analysed items' estimates (in the items' order) and D: the point at
// which a matrix in slope-intercept form is turned into a's and b's.  `a`
// empty: a1 = 1 (a model without a).
struct Estimates {
    std::vector<double> a, b;
    double D = 1.0;
    // Per analysed item, its polytomous shape (none: a dichotomous item);
    // empty when every item is dichotomous.
    std::vector<std::optional<PolytomousShape>> polytomous = {};
};

// Reads the covariance file at `path` for the analysed items, whose labels
// `items` gives in the run's order; `table_labels` are all the labels of the
// group's table (names of its other items are passed over).  `key` is the
// job key that gave the file, which messages name.  Usable only without
// faults.  A matrix in slope-intercept form needs `estimates` (without
// them it is refused).
CovarianceReading read_covariance(const std::string& path, const std::vector<std::string>& items,
                                  const std::vector<std::string>& table_labels, ModelKind model,
                                  const std::string& key, const Estimates& estimates = {});

// A matrix held in memory (an R matrix with dimnames, as vcov() gives it):
// its row and column names, PREFIX.LABEL as a file's, and its cells by
// columns (NaN a missing cell); `name` places its faults (the row and
// column, from 1, as line and column).
struct CovarianceInput {
    std::string name;
    std::vector<std::string> row_names, column_names;
    std::vector<double> values;  // row_names.size() * column_names.size(), by columns
};

// Reads a matrix in memory as read_covariance reads a file, by the same
// names and checks.
CovarianceReading read_covariance(const CovarianceInput& input,
                                  const std::vector<std::string>& items,
                                  const std::vector<std::string>& table_labels, ModelKind model,
                                  const Estimates& estimates = {});

}  // namespace torvex::tables
