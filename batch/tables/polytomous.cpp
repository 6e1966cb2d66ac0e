/*
 * Turns the raw columns of a parameter table into polytomous items, row by row, with a covariance
 * matrix for each item when matrices are in use. Header names are first parsed into roles and
 * entries and sorted into a b set and a d set; step values in both sets are refused. Each row then
 * picks its model, reads steps and slope, is converted if given as intercepts, rounded, checked
 * and stored. A row's fault does not stop the rows after it, so the faults must be looked at
 * before the results are used.
 */
#include "tables/polytomous.hpp"

#include <array>
#include <cctype>
#include <cmath>

#include "common/quoted.hpp"
#include "models/family.hpp"
#include "models/slope_intercept.hpp"
#include "numeric/shortest.hpp"
#include "tables/cells.hpp"
#include "tables/faults.hpp"

namespace torvex::tables {
namespace {

// A numbered column's role.  Entry 0 of (a, b_1..b_m) is a; value columns
// give entry `i`, variance and standard-error columns entry (i, i),
// covariance columns entry (i, j).
enum class Role { Model, Value, Variance, StandardError, Covariance };

// What a header name was parsed into. For a value, variance or standard error i equals j and is at
// least 1; for a covariance i is below j; for Model both stay 0 and the form means nothing.
struct Named {
    Role role = Role::Value;
    char form = 'b';  // 'b' IRT form, 'd' slope-intercept form
    int i = 0, j = 0;
};

// The name without blanks, "_", ".", "(", ")", ",", in lower case.
std::string squeezed(std::string_view name) {
    // "Cov(b1, b2)" becomes "covb1b2" and "SE_b.3" becomes "seb3", so the parser below needs to
    // know one spelling only.
    std::string out;
    for (char c : name) {
        if (c == ' ' || c == '\t' || c == '_' || c == '.' || c == '(' || c == ')' || c == ',')
            continue;
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which a char outside ASCII can have.
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// One parameter at the front of `s`: "a" or "a1" (the slope), or b/d and a
// step number 1..19; its entry, or -1.
int parameter_at(std::string_view& s, char& form) {
    if (s.empty()) return -1;
    if (s[0] == 'a') {
        s.remove_prefix(1);
        // The 1 of "a1" is taken only at the end or before the next parameter: "a1b2" leaves "b2",
        // while "a12" leaves "12", which the callers reject as unread text.
        if (!s.empty() && s[0] == '1' && (s.size() == 1 || s[1] == 'b' || s[1] == 'd'))
            s.remove_prefix(1);
        return 0;
    }
    if (s[0] != 'b' && s[0] != 'd') return -1;
    const char f = s[0];
    s.remove_prefix(1);
    int k = 0, digits = 0;
    // At most three digits are read, so k cannot overflow; a fourth digit stays in s and makes the
    // name fail.
    while (!s.empty() && std::isdigit(static_cast<unsigned char>(s[0])) && digits < 3) {
        k = 10 * k + (s[0] - '0');
        s.remove_prefix(1);
        ++digits;
    }
    if (digits == 0 || k < 1 || k > MAX_STEPS) return -1;
    // form is shared by the parameters of one name: the first b or d sets it and a later one must
    // agree, so "covb1d2" is refused. The slope leaves it as it is.
    if (form != 0 && form != f) return -1;
    form = f;
    return k;
}

// Parses a header name into its role and entries, or gives nothing when the name is not one of
// these columns. The whole name has to be used up, so "b1x" is no step column.
std::optional<Named> named(std::string_view header) {
    const std::string s = squeezed(header);
    if (s == "model" || s == "itemtype" || s == "type") return Named{Role::Model};
    std::string_view rest(s);
    Named n;
    char form = 0;
    auto one = [&](Role role) -> std::optional<Named> {
        const int i = parameter_at(rest, form);
        // Entry 0 is refused, so "a" and "var_a" give nothing here; read_polytomous takes the
        // slope and its variance from the table's own A and VA columns.
        if (i < 1 || !rest.empty()) return std::nullopt;
        n.role = role;
        n.i = n.j = i;
        n.form = form;
        return n;
    };
    if (rest.starts_with("var")) {
        rest.remove_prefix(3);
        return one(Role::Variance);
    }
    if (rest.starts_with("se")) {
        rest.remove_prefix(2);
        return one(Role::StandardError);
    }
    if (rest.starts_with("cov")) {
        rest.remove_prefix(3);
        // The two calls must stay in this order and in separate statements, since each one takes
        // its text off the front of rest.
        const int i = parameter_at(rest, form);
        const int j = parameter_at(rest, form);
        if (i < 0 || j < 0 || !rest.empty() || i == j || form == 0) return std::nullopt;
        n.role = Role::Covariance;
        // The smaller entry goes first, so "cov_b2_b1" and "cov_b1_b2" both land at (1, 2), the
        // only half that read_polytomous looks up.
        n.i = std::min(i, j);
        n.j = std::max(i, j);
        n.form = form;
        return n;
    }
    return one(Role::Value);
}

// Joins the first word of each model for a message: three models would read "x, y or z".
std::string model_words() {
    std::string text;
    for (std::size_t k = 0; k < ITEM_MODELS.size(); ++k)
        text += std::string(k == 0 ? "" : k + 1 == ITEM_MODELS.size() ? " or " : ", ") +
                ITEM_MODELS[k].words[0];
    return text;
}

// The columns of one form: per entry of (a, b_1..b_m), the value, the
// variance (or standard error) and each covariance column, by raw index.
struct FormColumns {
    std::array<int, MAX_PARAMETERS> value{};
    std::array<int, MAX_PARAMETERS> variance{};
    std::array<bool, MAX_PARAMETERS> standard_error{};
    std::array<std::array<int, MAX_PARAMETERS>, MAX_PARAMETERS> covariance{};
    bool any = false;
    // Raw index 0 is a real column, so the zeros from the initialisers must be replaced by -1,
    // which stands for a column the table does not have.
    FormColumns() {
        value.fill(-1);
        variance.fill(-1);
        for (auto& row : covariance) row.fill(-1);
    }
};

}  // namespace

// Entry 0 gives "a" and entry 3 gives "b3"; the letter is b even for an item that was given by
// intercepts.
std::string polytomous_parameter_name(int j) {
    std::string name = j == 0 ? "a" : "b";
    if (j > 0) name.append(std::to_string(j));
    return name;
}

// A polytomous job model is enough by itself. Otherwise a model column or a step value column
// decides; variance and covariance columns alone do not count.
bool may_be_polytomous(const Table& table, const std::optional<ItemModel>& job_model) {
    if (job_model && is_polytomous(*job_model)) return true;
    for (const Table::RawColumn& c : table.raw)
        if (const auto n = named(c.name); n && (n->role == Role::Model || n->role == Role::Value))
            return true;
    return false;
}

// Gives the first matrix column's name as the header writes it, or an empty text when there is
// none. Since named refuses entry 0, a variance of the slope alone is not found.
std::string polytomous_matrix_column(const Table& table) {
    for (const Table::RawColumn& c : table.raw)
        if (const auto n = named(c.name); n && (n->role == Role::Variance ||
                                                n->role == Role::StandardError ||
                                                n->role == Role::Covariance))
            return c.name;
    return {};
}

// Results are indexed by table row, and dichotomous rows keep their place with a default item and
// an empty covariance.
PolytomousReading read_polytomous(const Table& table, const std::string& path,
                                  const PolytomousOptions& options) {
    PolytomousReading reading;
    const std::size_t rows_n = rows(table);
    PolytomousRows& out = reading.rows;
    out.models.assign(rows_n, options.dichotomous);
    out.items.assign(rows_n, PolytomousItem{});
    out.covariance.assign(rows_n, {});

    int model_column = -1;
    FormColumns forms[2];  // [0] 'b', [1] 'd'
    for (std::size_t c = 0; c < table.raw.size(); ++c) {
        const auto n = named(table.raw[c].name);
        if (!n) continue;
        const int k = static_cast<int>(c);
        if (n->role == Role::Model) {
            // When two columns parse to the same role and entry, the later one wins, here and in
            // the switch below; the standard error flag is replaced along with its column.
            model_column = k;
            continue;
        }
        FormColumns& f = forms[n->form == 'd' ? 1 : 0];
        f.any = true;
        switch (n->role) {
            case Role::Value: f.value[static_cast<std::size_t>(n->i)] = k; break;
            case Role::Variance:
            case Role::StandardError:
                f.variance[static_cast<std::size_t>(n->i)] = k;
                f.standard_error[static_cast<std::size_t>(n->i)] = n->role == Role::StandardError;
                break;
            case Role::Covariance:
                f.covariance[static_cast<std::size_t>(n->i)][static_cast<std::size_t>(n->j)] = k;
                break;
            case Role::Model: break;
        }
    }
    // Only step values choose the form. With d1 and d2 present the 'd' set is used, and any var_b
    // or cov_b columns are left unread; with no step values at all the form is 'b'.
    bool has_b = false, has_d = false;
    for (int k = 1; k <= MAX_STEPS; ++k) {
        has_b = has_b || forms[0].value[static_cast<std::size_t>(k)] >= 0;
        has_d = has_d || forms[1].value[static_cast<std::size_t>(k)] >= 0;
    }
    if (has_b && has_d) {
        reading.faults.push_back(
            {FaultKind::Input, Place::in_file(path),
             "the table has both threshold columns (b1, b2, ...) and intercept columns (d1, d2, "
             "...): give the IRT form (a, b1..bm) or the slope-intercept form (a1, d1..dm), not "
             "both"});
        return reading;
    }
    const bool intercepts = has_d;
    const FormColumns& f = forms[intercepts ? 1 : 0];
    const char letter = intercepts ? 'd' : 'b';

    const std::vector<float>& a_column = table.columns[Parameter::A];
    const std::vector<float>& va_column = table.columns[Parameter::VA];
    for (std::size_t r = 0; r < rows_n; ++r) {
        const int line = r < table.lines.size() ? table.lines[r] : 0;
        const std::string item = options.group + " item " + std::to_string(r + 1) +
                                 (r < table.labels.size() ? " (\"" + table.labels[r] + "\")" : "");
        auto refuse = [&](int field, const std::string& why) {
            reading.faults.push_back(
                {FaultKind::Input, Place::in_file(path, line, field), item + ": " + why});
        };
        auto raw_cell = [&](int c) -> std::string_view {
            const auto& cells = table.raw[static_cast<std::size_t>(c)].cells;
            // A column shorter than the table yields the text NA instead of a read past its end.
            return r < cells.size() ? std::string_view(cells[r]) : std::string_view("NA");
        };
        auto field_of = [&](int c) { return table.raw[static_cast<std::size_t>(c)].field; };

        // The row's own model cell comes first, then the job's model, then the run's dichotomous
        // one.
        ItemModel model = options.job_model.value_or(options.dichotomous);
        if (model_column >= 0 && !missing_cell(raw_cell(model_column))) {
            const std::string_view word = trimmed(raw_cell(model_column));
            const std::optional<ItemModel> m = item_model_named(word);
            if (!m) {
                refuse(field_of(model_column), "the model " + in_quotes(std::string(word)) +
                                                   " is none of " + model_words());
                // The row keeps the dichotomous model that models was filled with, so only the
                // fault shows that its word was not understood.
                continue;
            }
            model = *m;
        }
        out.models[r] = model;
        const ItemModelInfo& info = item_model_info(model);
        if (!is_polytomous(model)) {
            if (model != options.dichotomous)
                refuse(field_of(model_column),
                       std::string("the model is ") + item_model_name(model) +
                           ", but the run's dichotomous items are " +
                           item_model_name(options.dichotomous) +
                           " (model.parameters): the dichotomous items of a test share one model");
            continue;
        }
        // Set before the row's values are read, so it also holds when each polytomous row is
        // refused later.
        reading.any = true;
        const FamilyInfo& family = family_info(polytomous_family(info.family));

        // A number of a raw column: NaN when the cell is missing.
        bool bad_cell = false;
        // Reports a fault each time it reads a faulty cell, so a cell should not be read again
        // once bad_cell is set.
        auto number = [&](int c, bool standard_error) -> double {
            const std::string_view cell = raw_cell(c);
            if (missing_cell(cell)) return NAN;
            const CellValue v = parameter_value(cell, standard_error, options.decimal);
            if (!v.fault.empty()) {
                reading.faults.push_back(column_fault(Place::in_file(path, line, field_of(c)),
                                                      table.raw[static_cast<std::size_t>(c)].name,
                                                      v.fault));
                bad_cell = true;
            }
            return v.value;
        };

        // The steps: the last one given is m; none may be missing before it.
        std::array<double, MAX_PARAMETERS> values{};
        int m = 0;
        for (int k = 1; k <= MAX_STEPS; ++k) {
            const int c = f.value[static_cast<std::size_t>(k)];
            // Columns after a missing one are still read, so with b1, b2 and b4 given m becomes 4
            // and the loop below refuses b3 as a gap.
            if (c >= 0 && !std::isnan(number(c, false))) m = k;
        }
        // Must come before the loop below, which reads the same cells again and would report the
        // same faults twice.
        if (bad_cell) continue;
        if (m == 0) {
            refuse(0, std::string("a ") + family.words + " item needs its step columns " + letter +
                          "1, " + letter + "2, ... (" + (intercepts ? "slope-intercept" : "IRT") +
                          " form), and the table gives none for it");
            continue;
        }
        bool gap = false;
        for (int k = 1; k <= m && !gap; ++k) {
            const int c = f.value[static_cast<std::size_t>(k)];
            const double v = c >= 0 ? number(c, false) : NAN;
            if (std::isnan(v)) {
                refuse(c >= 0 ? field_of(c) : 0,
                       std::string(1, letter) + std::to_string(k) + " is missing while " + letter +
                           std::to_string(m) + " is given: every step up to the item's last one is needed");
                gap = true;
            }
            values[static_cast<std::size_t>(k)] = v;
        }
        if (gap) continue;
        const float a_cell = r < a_column.size() ? a_column[r] : NAN;
        if (info.unit_slope) {
            // A PCM item may leave its slope out or give exactly 1; any other slope is refused and
            // not silently replaced.
            if (!std::isnan(a_cell) && a_cell != 1.0f) {
                refuse(0, "a is " + shortest_text(a_cell) + "; a partial credit (PCM) item has a = 1 "
                          "(call it GPCM to compare its slope)");
                continue;
            }
            values[0] = intercepts ? options.D : 1.0;
        } else if (std::isnan(a_cell)) {
            refuse(0, std::string("a ") + family.words + " item needs its slope a" +
                          (intercepts ? "1" : "") + ", and the table gives none for it");
            continue;
        } else {
            values[0] = a_cell;
        }
        // A view into values, which is used again for the covariance below, so values must not
        // change after this line. It keeps the numbers as read, before the rounding of parsed.
        const std::span<const double> given(values.data(), static_cast<std::size_t>(m + 1));
        PolytomousItem parsed = intercepts ? from_slope_intercept(family, options.D, given)
                                           : polytomous_item(given);
        // Stored quantities are single precision, as every other parameter.
        for (int j = 0; j <= m; ++j) parsed.parameter(j) = static_cast<float>(parsed.parameter(j));
        const ItemCheck check = check_item(family, parsed);
        if (!check.good()) {
            const int j = check.parameter;
            switch (check.fault) {
                case ItemFault::SlopeNotPositive:
                    refuse(0, "a is " + shortest_text(static_cast<float>(parsed.a)) + "; a slope must be above 0");
                    break;
                case ItemFault::ThresholdsNotIncreasing:
                    refuse(0, "the graded thresholds must increase, and " +
                                  polytomous_parameter_name(j) + " = " +
                                  shortest_text(static_cast<float>(parsed.parameter(j))) + " is not above " +
                                  polytomous_parameter_name(j - 1) + " = " +
                                  shortest_text(static_cast<float>(parsed.parameter(j - 1))));
                    break;
                default:
                    // check.parameter may be negative, in which case entry 0, the slope, is named.
                    refuse(0, polytomous_parameter_name(std::max(j, 0)) + " is " +
                                  shortest_text(static_cast<float>(parsed.parameter(std::max(j, 0)))) +
                                  "; every value must be a finite number");
                    break;
            }
            continue;
        }
        // Stored before the matrix is read, so a row with a matrix fault still has its item but an
        // empty covariance.
        out.items[r] = parsed;
        if (!options.has_matrices) continue;

        // The matrix of the form the table gives, entry (i, j) by rows.
        const std::size_t n = static_cast<std::size_t>(m + 1);
        // Row-major with the slope first: for two steps n is 3, and the covariance of b1 and b2
        // goes to index 1 * 3 + 2 = 5 and to its mirror 2 * 3 + 1 = 7.
        std::vector<double> given_matrix(n * n, 0.0);
        bool complete = true;
        for (std::size_t i = 0; i < n && complete; ++i) {
            double v = NAN;
            if (i == 0) {
                // The slope of a PCM item is fixed, so its variance and its covariances are 0 and
                // no column is asked for.
                if (info.unit_slope) v = 0.0;
                else if (r < va_column.size()) v = va_column[r];
            } else if (f.variance[i] >= 0) {
                v = number(f.variance[i], f.standard_error[i]);
            }
            if (std::isnan(v)) {
                refuse(0, "with matrices the variance of " +
                              (i == 0 ? std::string(intercepts ? "a1" : "a")
                                      : std::string(1, letter) + std::to_string(i)) +
                              " is needed (a column var_" +
                              (i == 0 ? std::string("a") : std::string(1, letter) + std::to_string(i)) +
                              " or se_" +
                              (i == 0 ? std::string("a") : std::string(1, letter) + std::to_string(i)) +
                              "), and the table gives none for it");
                complete = false;
                break;
            }
            given_matrix[i * n + i] = v;
            for (std::size_t j = i + 1; j < n; ++j) {
                double cv = NAN;
                if (i == 0 && info.unit_slope) cv = 0.0;
                else if (f.covariance[i][j] >= 0) cv = number(f.covariance[i][j], false);
                if (std::isnan(cv)) {
                    // Only covariances can be taken as 0 this way; a variance that is missing is a
                    // fault under either setting.
                    if (options.zero_covariances) {
                        cv = 0.0;
                    } else {
                        const std::string name =
                            "cov_" + (i == 0 ? std::string("a") : std::string(1, letter) + std::to_string(i)) +
                            letter + std::to_string(j);
                        refuse(0, "with matrices the covariance " + name +
                                      " is needed (model.covariances = \"zero\" takes missing "
                                      "covariances as 0), and the table gives none for it");
                        complete = false;
                        // Leaves the inner loop only; the outer one stops because complete is now
                        // false, so a row reports one needed covariance at a time.
                        break;
                    }
                }
                given_matrix[i * n + j] = given_matrix[j * n + i] = cv;
            }
        }
        // A faulty cell also ends the row here when the loops ran through, so no matrix is stored
        // with a number that could not be read.
        if (!complete || bad_cell) continue;
        std::vector<double>& covariance = out.covariance[r];
        if (intercepts) {
            // The matrix read above belongs to the d form, so it is converted together with the
            // item, at the same values in given; the output is given its size before the call.
            covariance.assign(n * n, 0.0);
            covariance_from_slope_intercept(family, options.D, given, given_matrix, covariance);
        } else {
            covariance = std::move(given_matrix);
        }
        // The entries are rounded to single precision but still held as doubles, in line with the
        // item's parameters above.
        for (double& v : covariance) v = static_cast<float>(v);
    }
    return reading;
}

}  // namespace torvex::tables
