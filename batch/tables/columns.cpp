/*
 * Ties the header names of a parameter table to the parameters a model reads, reports the columns
 * that are missing and copies out those the model needs. One static list of known columns serves
 * every lookup, by header name, by parameter or by extra value, and callers get pointers or
 * references into it. For a table with an intercept, slope_intercept rewrites the columns and
 * their list of present names; it has to run before check_columns, which goes by that list, and
 * model_columns comes last, since it copies without reporting gaps.
 */
#include "tables/columns.hpp"

#include <algorithm>
#include <cctype>
#include <optional>

#include "numeric/single.hpp"
#include "tables/cells.hpp"
#include "tables/faults.hpp"

namespace torvex::tables {
namespace {

// Built once, on the first call, and never changed after, so the pointers and references that
// column_named and column_of hand out stay valid for the rest of the run.
const std::vector<ColumnName>& column_names() {
    using P = Parameter;
    // The label entry must stay first, because label_column takes the front. Names and aliases
    // must be in lower case: column_named lowers the header but not these. An alias used in two
    // entries would go to the earlier one.
    static const std::vector<ColumnName> names = {
        {"label", "the item's label", {"item", "name", "id", "item_id", "itemid", "item_name"}, {}},
        {"a", "discrimination", {"slope", "disc", "discrimination", "alpha", "a1", "z1"}, P::A},
        {"b", "difficulty", {"difficulty", "threshold", "beta", "loc", "location"}, P::B},
        {"c", "lower asymptote", {"g", "guess", "guessing", "asymptote", "lower"}, P::C},
        {"va", "variance of a", {"var_a", "vara", "var(a)", "var_a1", "var(a1)"}, P::VA},
        {"vb", "variance of b", {"var_b", "varb", "var(b)"}, P::VB},
        {"vc", "variance of c", {"var_c", "varc", "var(c)", "var_g", "var(g)"}, P::VC},
        {"cab", "covariance of a and b", {"cov_ab", "cov_ba", "covab", "cov(a,b)", "cov(b,a)"},
         P::CAB},
        {"cac", "covariance of a and c",
         {"cov_ac", "cov_ca", "covac", "cov(a,c)", "cov(c,a)", "cov_ag", "cov(a,g)", "cov_a1c",
          "cov(a1,c)", "cov(c,a1)", "cov_a1g", "cov(a1,g)", "cov(g,a1)"},
         P::CAC},
        {"cbc", "covariance of b and c",
         {"cov_bc", "cov_cb", "covbc", "cov(b,c)", "cov(c,b)", "cov_bg", "cov(b,g)"}, P::CBC},
        {"se_a", "standard error of a", {"sea", "a_se", "se(a)", "se_slope", "se_a1", "se(a1)"},
         P::VA, true},
        {"se_b", "standard error of b", {"seb", "b_se", "se(b)", "se_difficulty"}, P::VB, true},
        {"se_c", "standard error of c", {"sec", "c_se", "se(c)", "se_g", "g_se", "se(g)"}, P::VC,
         true},
        {"d", "intercept", {"intercept", "(intercept)"}, {}, false, Extra::Intercept},
        {"vd", "variance of d", {"var_d", "var(d)", "var_intercept"}, {}, false,
         Extra::VarIntercept},
        {"se_d", "standard error of d", {"sed", "d_se", "se(d)", "se_intercept"}, {}, true,
         Extra::VarIntercept},
        {"cad", "covariance of a1 and d",
         {"cov_ad", "cov_da", "cov_a1d", "cov(a1,d)", "cov(d,a1)", "cov(a,d)", "cov(d,a)"}, {},
         false, Extra::CovSlopeIntercept},
        {"cdc", "covariance of d and c", {"cov_dc", "cov_cd", "cov(d,c)", "cov(c,d)", "cov_dg", "cov(d,g)",
                                              "cov(g,d)"},
         {}, false, Extra::CovInterceptC},
        {"u", "upper asymptote", {"upper", "upper_asymptote"}, {}, false, Extra::Upper},
    };
    return names;
}

std::string lower_trimmed(std::string_view text) {
    std::string out(trimmed(text));
    for (char& c : out) {
        // Lowers ASCII letters only, whatever the locale; other bytes, such as those of UTF-8
        // letters, pass unchanged.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The standard-error column that gives parameter p, if any.
const ColumnName* standard_error_of(Parameter p) {
    // Only VA, VB and VC have such an entry. The entry for se_d fills an extra value and has no
    // parameter, so it matches no p here.
    for (const ColumnName& column : column_names())
        if (column.standard_error && column.parameter == p) return &column;
    return nullptr;
}

// Looks for the canonical name, so a column read under an alias counts only if table.present lists
// it by its canonical name.
bool has(const Table& table, const ColumnName& column) {
    return std::find(table.present.begin(), table.present.end(), column.canonical) !=
           table.present.end();
}


// "the two-parameter model", "the three-parameter model with fixed c".
std::string model_name(ModelKind kind) {
    return std::string("the ") + parameters_words(kind) + " model" +
           (model_info(kind).fixed_c ? " with fixed c" : "");
}

// "a, b and c"
std::string listed(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The separator goes before each name but the first, so one name stands alone, two give "a
        // and b", and an empty list gives an empty text.
        if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

}  // namespace

std::vector<Parameter> needed(ModelKind model, bool has_matrices) {
    std::vector<Parameter> list;
    // Walking RECORD_ORDER fixes the order of the result, and with it the order of the faults and
    // of the names listed in check_columns.
    for (Parameter p : RECORD_ORDER)
        if (model_has(model, has_matrices, p)) list.push_back(p);
    return list;
}

const ColumnName& column_of(Extra e) {
    // The standard_error test matters for VarIntercept, which both vd and se_d fill: it picks vd.
    // Extra::None matches the label entry, the first whose extra is None.
    for (const ColumnName& column : column_names())
        if (!column.standard_error && column.extra == e) return column;
    return label_column();  // not reached: every extra value has its column
}

SlopeInterceptGradient slope_intercept_gradient(double a1, double d, double D) {
    // Nothing guards against a1 = 0: the divisions then give infinities or NaN, which check_form
    // in covariance.cpp looks for with isfinite. For a1 = 2, d = 1, D = 2 the result is (0.5,
    // 0.25, -0.5).
    return {1.0 / D, d / (a1 * a1), -1.0 / a1};
}

void slope_intercept(Table& table, double D, bool zero_covariances) {
    using P = Parameter;
    const auto extra = [&table](Extra e) -> std::vector<float>& {
        // Extra::None is 0 and has no slot, so Intercept is slot 0 and Upper slot 4; calling this
        // with None would index out of range.
        return table.extra[static_cast<std::size_t>(e) - 1];
    };
    const std::vector<float>& d = extra(Extra::Intercept);
    // A table without an intercept is left as it is. The intercept stays in the table after the
    // conversion, so a second call would take a for a1 and divide by D again.
    if (d.empty()) return;
    const std::size_t n = d.size();
    auto& cols = table.columns;
    // A column counts as given only when it is as long as the intercept column; an absent one is
    // empty and fails the test.
    const bool slope = cols[P::A].size() == n;
    const bool var_a1 = cols[P::VA].size() == n, var_d = extra(Extra::VarIntercept).size() == n;
    const bool cov_ad = extra(Extra::CovSlopeIntercept).size() == n;
    const bool cov_ac = cols[P::CAC].size() == n, cov_dc = extra(Extra::CovInterceptC).size() == n;
    // Results go into new vectors and are stored only after the loop, because the table's a column
    // holds a1 until then and every row reads it.
    std::vector<float> a(n), b(n), va(n), vb(n), cab(n), cac(n), cbc(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Without a slope column a1 is 1, so b is simply -d, and no a column is written below.
        const double a1 = slope ? cols[P::A][i] : 1.0, di = d[i];
        const double v11 = var_a1 ? cols[P::VA][i] : 0.0;
        const double v22 = var_d ? extra(Extra::VarIntercept)[i] : 0.0;
        const double v12 = cov_ad ? extra(Extra::CovSlopeIntercept)[i] : 0.0;
        const double v13 = cov_ac ? cols[P::CAC][i] : 0.0;
        const double v23 = cov_dc ? extra(Extra::CovInterceptC)[i] : 0.0;
        const SlopeInterceptGradient g = slope_intercept_gradient(a1, di, D);
        const double ga = g.a_a1, gb1 = g.b_a1, gb2 = g.b_d;
        a[i] = to_single(a1 / D);
        b[i] = to_single(-di / a1);
        va[i] = to_single(ga * ga * v11);
        // The full quadratic form of the gradient. With a1 = 2, d = 1, D = 2, v11 = 0.04, v22 =
        // 0.01 and v12 = 0, it gives 0.0625 * 0.04 + 0.25 * 0.01 = 0.005, and va is 0.25 * 0.04 =
        // 0.01. The sums are in double and rounded once on storing.
        vb[i] = to_single(gb1 * gb1 * v11 + gb2 * gb2 * v22 + 2.0 * gb1 * gb2 * v12);
        cab[i] = to_single(ga * (gb1 * v11 + gb2 * v12));
        cac[i] = to_single(ga * v13);
        cbc[i] = to_single(gb1 * v13 + gb2 * v23);
    }
    // Moves the values into the table and records the canonical name once, as a and va may be
    // listed already. Without the name check_columns would report the new b column as missing.
    auto fill = [&table](P p, std::vector<float>& values) {
        table.columns[p] = std::move(values);
        const std::string name(column_of(p).canonical);
        if (std::find(table.present.begin(), table.present.end(), name) == table.present.end())
            table.present.push_back(name);
    };
    if (slope) fill(P::A, a);
    fill(P::B, b);
    if (var_a1) fill(P::VA, va);
    if (var_d) fill(P::VB, vb);
    // A covariance the table lacks counts as zero only when the job says so.
    if (cov_ad || (zero_covariances && var_a1)) fill(P::CAB, cab);
    if (cov_ac) fill(P::CAC, cac);
    // Even with the covariance of d and c taken as zero, cbc need not be zero: it keeps the term
    // gb1 * v13. With a1 = 2, d = 1 and v13 = 0.02 it is 0.25 * 0.02 = 0.005, so it is stored
    // rather than left out.
    if (cov_dc || (zero_covariances && cov_ac)) fill(P::CBC, cbc);
}

const ColumnName* column_named(std::string_view header) {
    const std::string name = lower_trimmed(header);
    // The whole name must match, not a part of it: " Slope " becomes "slope" and finds the entry
    // for a, while "slope2" finds nothing.
    for (const ColumnName& column : column_names()) {
        if (name == column.canonical) return &column;
        for (std::string_view alias : column.aliases) {
            if (name == alias) return &column;
        }
    }
    return nullptr;
}

const ColumnName& column_of(Parameter p) {
    // An entry without a parameter equals no p, and skipping standard errors makes VA give va
    // rather than se_a.
    for (const ColumnName& column : column_names())
        if (!column.standard_error && column.parameter == p) return column;
    return label_column();  // not reached: every parameter has its column
}

namespace {

// The name R's check.names (make.names) gives a column name: every
// character other than a letter, digit, point or underscore a point, and
// an "X" before a name that does not start with a letter or a point.
std::string r_made_name(std::string_view name) {
    std::string made(name);
    // The cast to unsigned char is needed because isalnum is undefined for negative values, which
    // bytes above 127 have where char is signed.
    for (char& ch : made)
        if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '.' || ch == '_')) ch = '.';
    // Tests the first character of the original name, since in the copy a leading "(" is already a
    // point and would pass as a valid start. So "(intercept)" becomes "X.intercept.", while
    // "se(a)" becomes "se.a.".
    if (!name.empty() && !std::isalpha(static_cast<unsigned char>(name[0])) && name[0] != '.')
        made.insert(made.begin(), 'X');
    return made;
}

// The column name that R's check.names turned into `header`, when it is
// one (such as "(Intercept)" read as "X.Intercept.").
}  // namespace

std::optional<std::string_view> mangled_column(std::string_view header) {
    const std::string_view t = trimmed(header);
    for (const ColumnName& column : column_names()) {
        std::vector<std::string_view> names = column.aliases;
        names.push_back(column.canonical);
        for (const std::string_view name : names) {
            const std::string made = r_made_name(name);
            // A name R leaves unchanged is no mangled one and is column_named's to find. The equal
            // lengths are also what keeps std::equal below, which is given no end for t, from
            // reading past the header. The view returned points at a string literal, so it
            // outlives the copied list.
            if (made == name || made.size() != t.size()) continue;
            if (std::equal(made.begin(), made.end(), t.begin(), [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) ==
                           std::tolower(static_cast<unsigned char>(b));
                }))
                return name;
        }
    }
    return std::nullopt;
}

const ColumnName& label_column() { return column_names().front(); }

std::vector<Diagnostic> check_columns(const Table& table, const std::string& path, ModelKind model,
                                      bool has_matrices, bool zero_covariances) {
    const std::vector<Parameter> parameters = needed(model, has_matrices);
    std::vector<std::string> names;
    for (Parameter p : parameters) names.emplace_back(column_of(p).canonical);
    const std::string found = table.header.empty() ? "none" : some_quoted(table.header);

    std::vector<Diagnostic> faults;
    // A table with none of the variances the matrices need: one fault that
    // says what the run asks for and the ways to give it.
    std::vector<std::string> variances;
    // A parameter the model does not have without matrices is a variance or covariance, so the
    // same test separates the two kinds here, in none and in the loop below.
    for (Parameter p : parameters)
        if (!model_has(model, false, p)) variances.emplace_back(column_of(p).canonical);
    const bool none = has_matrices && std::none_of(parameters.begin(), parameters.end(), [&](Parameter p) {
        return !model_has(model, false, p) && has(table, column_of(p));
    });
    if (none) {
        faults.push_back(
            {FaultKind::Input, Place::in_file(path),
             "with matrices (model.matrices) the run needs each item's variances and "
             "covariances, for the statistics' variances, the linking-aware tests and "
             "replication, and the table has none: give the group's covariance matrix (its "
             "covariance key, such as reference.covariance), or the columns " +
                 listed(variances) + " (or the standard errors se_a, se_b, se_c with "
                 "model.covariances = \"zero\"), or leave matrices out (the table's columns "
                 "are " + found + ")"});
    }
    for (Parameter p : parameters) {
        const ColumnName& column = column_of(p);
        if (has(table, column)) continue;
        // The single fault above already covers these; a missing a, b or c still gets a fault of
        // its own.
        if (none && !model_has(model, false, p)) continue;
        const bool covariance = p == Parameter::CAB || p == Parameter::CAC || p == Parameter::CBC;
        if (covariance && zero_covariances) continue;
        // For VB the text names vb, var_b, varb and var(b), then se_b as its standard error; a
        // covariance has no such alternative.
        std::string names_it = in_quotes(column.canonical);
        for (std::string_view alias : column.aliases) names_it += ", " + in_quotes(alias);
        if (const ColumnName* se = standard_error_of(p))
            names_it += ", or its standard error " + in_quotes(se->canonical);
        faults.push_back(column_fault(
            Place::in_file(path), column.canonical,
            "no column gives the " + std::string(column.meaning) + ": " + model_name(model) +
                (has_matrices ? " with matrices" : "") + " needs " + listed(names) +
                "; name the column " + names_it + " (the table's columns are " + found + ")" +
                (covariance ? "; or, when the table has standard errors only, set model"
                                  ".covariances = \"zero\" to take the covariances as zero"
                            : std::string())));
    }
    return faults;
}

GroupParameters model_columns(const Table& table, ModelKind model, bool has_matrices) {
    const std::size_t n = rows(table);
    GroupParameters g;
    g.resize(n);
    for (Parameter p : needed(model, has_matrices)) {
        const std::vector<float>& from = table.columns[p];
        // The shorter length guards columns that are absent, such as a covariance left out under
        // zero_covariances: nothing is copied and the group's column stays as resize left it.
        std::copy_n(from.begin(), std::min(n, from.size()), g[p].begin());
    }
    return g;
}

}  // namespace torvex::tables
