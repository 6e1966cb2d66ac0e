#include "tables/columns.hpp"

#include <algorithm>

#include "tables/cells.hpp"
#include "tables/faults.hpp"

namespace torvex::tables {
namespace {

const std::vector<ColumnName>& column_names() {
    using P = Parameter;
    static const std::vector<ColumnName> names = {
        {"label", "the item's label", {"item", "name", "id", "item_id", "itemid", "item_name"}, {}},
        {"a", "discrimination", {"slope", "disc", "discrimination", "alpha", "a1"}, P::A},
        {"b", "difficulty", {"difficulty", "threshold", "beta", "loc", "location"}, P::B},
        {"c", "lower asymptote", {"g", "guess", "guessing", "asymptote", "lower"}, P::C},
        {"va", "variance of a", {"var_a", "vara", "var(a)"}, P::VA},
        {"vb", "variance of b", {"var_b", "varb", "var(b)"}, P::VB},
        {"vc", "variance of c", {"var_c", "varc", "var(c)", "var_g", "var(g)"}, P::VC},
        {"cab", "covariance of a and b", {"cov_ab", "cov_ba", "covab", "cov(a,b)", "cov(b,a)"},
         P::CAB},
        {"cac", "covariance of a and c",
         {"cov_ac", "cov_ca", "covac", "cov(a,c)", "cov(c,a)", "cov_ag", "cov(a,g)"}, P::CAC},
        {"cbc", "covariance of b and c",
         {"cov_bc", "cov_cb", "covbc", "cov(b,c)", "cov(c,b)", "cov_bg", "cov(b,g)"}, P::CBC},
        {"se_a", "standard error of a", {"sea", "a_se", "se(a)", "se_slope"}, P::VA, true},
        {"se_b", "standard error of b", {"seb", "b_se", "se(b)", "se_difficulty"}, P::VB, true},
        {"se_c", "standard error of c", {"sec", "c_se", "se(c)", "se_g", "g_se", "se(g)"}, P::VC,
         true},
    };
    return names;
}

std::string lower_trimmed(std::string_view text) {
    std::string out(trimmed(text));
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The standard-error column that gives parameter p, if any.
const ColumnName* standard_error_of(Parameter p) {
    for (const ColumnName& column : column_names())
        if (column.standard_error && column.parameter == p) return &column;
    return nullptr;
}

bool has(const Table& table, const ColumnName& column) {
    return std::find(table.present.begin(), table.present.end(), column.canonical) !=
           table.present.end();
}

// The parameters a model reads, in the order the messages name them.
std::vector<Parameter> needed(ModelKind model, bool VARCOV) {
    std::vector<Parameter> list;
    for (Parameter p : RECORD_ORDER)
        if (model_has(model, VARCOV, p)) list.push_back(p);
    return list;
}

// "the two-parameter model", "the three-parameter model with fixed c".
std::string model_name(ModelKind kind) {
    return std::string("the ") + parameters_words(kind) + " model" +
           (model_info(kind).FIXC ? " with fixed c" : "");
}

// "a, b and c"
std::string listed(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

}  // namespace

const ColumnName* column_named(std::string_view header) {
    const std::string name = lower_trimmed(header);
    for (const ColumnName& column : column_names()) {
        if (name == column.canonical) return &column;
        for (std::string_view alias : column.aliases) {
            if (name == alias) return &column;
        }
    }
    return nullptr;
}

const ColumnName& column_of(Parameter p) {
    for (const ColumnName& column : column_names())
        if (!column.standard_error && column.parameter == p) return column;
    return label_column();  // not reached: every parameter has its column
}

const ColumnName& label_column() { return column_names().front(); }

std::vector<Diagnostic> check_columns(const Table& table, const std::string& path, ModelKind model,
                                      bool VARCOV) {
    const std::vector<Parameter> parameters = needed(model, VARCOV);
    std::vector<std::string> names;
    for (Parameter p : parameters) names.emplace_back(column_of(p).canonical);
    const std::string found = table.header.empty() ? "none" : some_quoted(table.header);

    std::vector<Diagnostic> faults;
    for (Parameter p : parameters) {
        const ColumnName& column = column_of(p);
        if (has(table, column)) continue;
        std::string names_it = in_quotes(column.canonical);
        for (std::string_view alias : column.aliases) names_it += ", " + in_quotes(alias);
        if (const ColumnName* se = standard_error_of(p))
            names_it += ", or its standard error " + in_quotes(se->canonical);
        faults.push_back(column_fault(
            Place::in_file(path), column.canonical,
            "no column gives the " + std::string(column.meaning) + ": " + model_name(model) +
                (VARCOV ? " with matrices" : "") + " needs " + listed(names) +
                "; name the column " + names_it + " (the table's columns are " + found + ")"));
    }
    return faults;
}

GroupParameters model_columns(const Table& table, ModelKind model, bool VARCOV) {
    const std::size_t n = rows(table);
    GroupParameters g;
    g.resize(n);
    for (Parameter p : needed(model, VARCOV)) {
        const std::vector<float>& from = table.columns[p];
        std::copy_n(from.begin(), std::min(n, from.size()), g[p].begin());
    }
    return g;
}

}  // namespace torvex::tables
