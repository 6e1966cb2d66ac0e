// The columns of a parameter table: their names and aliases, and which of
// them a model needs.
//
// Header names are compared without regard to case and surrounding blanks.
// Each column below may be named by its canonical name or any of its
// aliases (the names that calibration programs export); columns with other
// names are passed over.  Standard errors stand in for variances.
//
//   canonical  what it holds                   aliases
//   label      the item's label                item, name, id, item_id, itemid, item_name
//   a          discrimination                  slope, disc, discrimination, alpha, a1
//   b          difficulty                      difficulty, threshold, beta, loc, location
//   c          lower asymptote                 g, guess, guessing, asymptote, lower
//   va         variance of a                   var_a, vara, var(a), var_a1, var(a1)
//   vb         variance of b                   var_b, varb, var(b)
//   vc         variance of c                   var_c, varc, var(c), var_g, var(g)
//   cab        covariance of a and b           cov_ab, cov_ba, covab, cov(a,b), cov(b,a)
//   cac        covariance of a and c           cov_ac, cov_ca, covac, cov(a,c), cov(c,a),
//                                              cov_ag, cov(a,g), cov_a1c, cov(a1,c),
//                                              cov(c,a1), cov_a1g, cov(a1,g), cov(g,a1)
//   cbc        covariance of b and c           cov_bc, cov_cb, covbc, cov(b,c), cov(c,b),
//                                              cov_bg, cov(b,g)
//   se_a       standard error of a (gives va)  sea, a_se, se(a), se_slope, se_a1, se(a1)
//   se_b       standard error of b (gives vb)  seb, b_se, se(b), se_difficulty
//   se_c       standard error of c (gives vc)  sec, c_se, se(c), se_g, g_se, se(g)
//   u          upper asymptote (must be 1)     upper, upper_asymptote
//
// Slope-intercept tables (mirt, ltm) give the logit a1*theta + d: the slope
// a1 in the a column (a1, z1, slope, ...) and the intercept in
//   d          intercept                       intercept, (intercept)
//   vd         variance of d                   var_d, var(d), var_intercept
//   se_d       standard error of d (gives vd)  sed, d_se, se(d), se_intercept
//   cad        covariance of a1 and d          cov_ad, cov_da, cov_a1d, cov(a1,d), cov(a,d)
//   cdc        covariance of d and c           cov_dc, cov_cd, cov(d,c), cov(c,d), cov_dg,
//                                              cov(d,g), cov(g,d)
// and are turned into a = a1 / D and b = -d / a1 (see slope_intercept).
// c and every variance and covariance of c are on the probability scale,
// never of logit(c).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/diagnostic.hpp"
#include "common/model.hpp"
#include "common/parameters.hpp"
#include "tables/table.hpp"

namespace torvex::tables {

// Columns that fill no parameter of their own: the slope-intercept form's
// intercept and its (co)variances, and the upper asymptote.
enum class Extra { None, Intercept, VarIntercept, CovSlopeIntercept, CovInterceptC, Upper };

struct ColumnName {
    std::string_view canonical;
    std::string_view meaning;
    std::vector<std::string_view> aliases;
    std::optional<Parameter> parameter;  // the parameter it fills; none for the label
    bool standard_error = false;         // its square fills the parameter (a variance)
    Extra extra = Extra::None;           // what it fills when no parameter
};

// The column a header name names, if any.
const ColumnName* column_named(std::string_view header);

// The name of a known column that R's check.names (make.names) turned
// into `header` ("(Intercept)" read as "X.Intercept."); none when it is not one.
std::optional<std::string_view> mangled_column(std::string_view header);

// The column that holds parameter p itself (not its standard error), and
// the label column.
const ColumnName& column_of(Parameter p);
const ColumnName& label_column();

// The columns the model reads that the table lacks: a for the two- and
// three-parameter models, b always, c for the three-parameter model (with a
// fixed c too), and with matrices the variances and covariances of the
// parameters that carry them (b; a and b; a and b under a fixed c; a, b and
// c otherwise).  One fault per missing column, naming what the model needs.
// With `zero_covariances` the covariances may be left out (they are
// taken as zero); a fault for them says which key allows that.
std::vector<Diagnostic> check_columns(const Table& table, const std::string& path, ModelKind model,
                                      bool has_matrices, bool zero_covariances = false);

// The column that holds an extra value itself (not its standard error).
const ColumnName& column_of(Extra e);

// A slope-intercept table turned into a and b: a = a1 / D, b = -d / a1,
// and with matrices their variances and covariances by the delta method
// (the gradient of (a, b, c) in (a1, d, c)); a covariance the table lacks
// is taken as zero only with `zero_covariances`.  Before, the a columns
// hold a1's values; after, a's, and the b columns are filled.
void slope_intercept(Table& table, double D, bool zero_covariances);

// The gradient of a = a1 / D and b = -d / a1 in (a1, d) at a point, by
// which the delta method turns slope-intercept variances and covariances
// into a's and b's (c is the same parameter in both forms): a = a1 / D
// gives (1/D, 0), b = -d / a1 gives (d/a1^2, -1/a1).  The tables'
// slope-intercept columns and the covariance matrices in that form
// (tables/covariance.hpp) both use it.
struct SlopeInterceptGradient {
    double a_a1, b_a1, b_d;
};
SlopeInterceptGradient slope_intercept_gradient(double a1, double d, double D);

// The parameters the model reads (with matrices, their variances and
// covariances), in the order messages name them.
std::vector<Parameter> needed(ModelKind model, bool has_matrices);

// The group's columns as the model reads them: every column as long as the
// table, those the model does not read filled with zeros, as the record
// readers leave them.  The table must hold every column check_columns asks
// for.
GroupParameters model_columns(const Table& table, ModelKind model, bool has_matrices);

}  // namespace torvex::tables
