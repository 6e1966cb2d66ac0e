// The polytomous items of a parameter table: each row's model (a per-item
// model column, else the job's model.family, else the run's dichotomous
// model) and, for a graded response or (generalized) partial credit item,
// its slope and m thresholds or steps with their covariance matrix.
//
// The columns, their names compared without regard to case once blanks,
// "_", ".", "(", ")" and "," are taken out (so "cov(a,b1)" is "cov_ab1"):
//   model (itemtype, type)  the item's model: 1PL, 2PL, 3PL, GRM, GPCM, PCM
//                           (and the words of common/model.hpp's ITEM_MODELS)
//   a (slope, a1, ...)      the slope, the dichotomous items' a column;
//                           its variance var_a (se_a) likewise
//   b1 .. b19               IRT form: the thresholds (graded) or steps
//   d1 .. d19               slope-intercept form (a1 in the a column):
//                           b_k = -d_k / a1 for a graded item, and
//                           b_k = -(d_k - d_{k-1}) / a1 for a partial credit
//                           one (models/slope_intercept.hpp); a = a1 / D
//   var_bK, se_bK           the variance (standard error) of b_K (var_dK ...)
//   cov_abK, cov_bKa        the covariance of a and b_K (cov_a1dK, cov_adK)
//   cov_bJbK                the covariance of b_J and b_K (cov_dJdK)
// An item's m is its last step given; a step missing before it, an item
// with no steps, a slope not above 0, graded thresholds that do not
// increase, and (with matrices) a variance left out are refused with the
// item, its line and the value.  A covariance left out is refused too,
// unless model.covariances = "zero" takes it as 0.  A partial credit (PCM)
// item has a = 1: its a cell may be left out, or hold 1.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/diagnostic.hpp"
#include "common/model.hpp"
#include "models/item.hpp"
#include "tables/table.hpp"

namespace torvex::tables {

struct PolytomousOptions {
    std::optional<ItemModel> job_model;  // model.family: every item's without a model column
    ItemModel dichotomous = ItemModel::ThreePL;  // the run's dichotomous items' model
    bool has_matrices = false;
    bool zero_covariances = false;
    double D = 1.0;
    char decimal = '.';
    std::string group = "reference";
};

// Per row of the table.
struct PolytomousRows {
    std::vector<ItemModel> models;
    std::vector<PolytomousItem> items;               // dichotomous rows: left at their defaults
    std::vector<std::vector<double>> covariance;     // (m + 1)^2 by rows; empty for a
                                                     // dichotomous row or without matrices
};

struct PolytomousReading {
    PolytomousRows rows;
    std::vector<Diagnostic> faults;
    bool any = false;  // some row is polytomous
};

// Whether the table can hold a polytomous item: it has a model column or
// a numbered step column, or the job names a polytomous model.
bool may_be_polytomous(const Table& table, const std::optional<ItemModel>& job_model);

PolytomousReading read_polytomous(const Table& table, const std::string& path,
                                  const PolytomousOptions& options);

// The header of the table's first column of a step's variance, standard
// error or covariance (var_b1, se_d2, cov_ab1, ...); empty when it has none.
std::string polytomous_matrix_column(const Table& table);

// The name of entry j of (a, b_1..b_m) as messages and outputs write it.
std::string polytomous_parameter_name(int j);

}  // namespace torvex::tables
