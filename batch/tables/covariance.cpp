#include "tables/covariance.hpp"

#include <Eigen/Dense>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <iterator>
#include <fstream>
#include <map>
#include <string_view>
#include <utility>

#include "common/quoted.hpp"
#include "files/read_input.hpp"
#include "models/family.hpp"
#include "models/slope_intercept.hpp"
#include "numeric/cholesky.hpp"
#include "numeric/shortest.hpp"
#include "numeric/single.hpp"
#include "parallel/pool.hpp"
#include "tables/cells.hpp"
#include "tables/columns.hpp"
#include "tables/records.hpp"
#include "tables/text_form.hpp"

namespace torvex::tables {
namespace {

// More faults than this in one file are counted, not listed.
constexpr std::size_t MAX_FAULTS = 20;

// The form a name's prefix belongs to: c's names are the same in both.
enum class Form { Both, AB, SlopeIntercept };

struct Prefix {
    std::string_view name;
    Parameter parameter;  // a slope-intercept name: the parameter it becomes
    Form form;
};
constexpr Prefix PREFIXES[] = {
    {"dffclt", Parameter::B, Form::AB},   {"b", Parameter::B, Form::AB},
    {"difficulty", Parameter::B, Form::AB}, {"dscrmn", Parameter::A, Form::AB},
    {"a", Parameter::A, Form::AB},        {"discrimination", Parameter::A, Form::AB},
    {"a1", Parameter::A, Form::SlopeIntercept}, {"d", Parameter::B, Form::SlopeIntercept},
    {"gussng", Parameter::C, Form::Both}, {"c", Parameter::C, Form::Both},
    {"g", Parameter::C, Form::Both},      {"guessing", Parameter::C, Form::Both},
};

// The step k of a polytomous item's name "bK" or "dK" (1..MAX_STEPS); 0
// for any other prefix.
int step_number(std::string_view prefix) {
    if (prefix.size() < 2 || prefix.size() > 3 || (prefix[0] != 'b' && prefix[0] != 'd') ||
        prefix[1] == '0')
        return 0;
    int k = 0;
    for (char ch : prefix.substr(1)) {
        if (!std::isdigit(static_cast<unsigned char>(ch))) return 0;
        k = 10 * k + (ch - '0');
    }
    return k <= MAX_STEPS ? k : 0;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

// The variance, and the covariance of two parameters, as the table's columns name them.
Parameter variance_of(Parameter p) {
    return p == Parameter::A ? Parameter::VA : p == Parameter::B ? Parameter::VB : Parameter::VC;
}
Parameter covariance_of(Parameter p, Parameter q) {
    if (p > q) std::swap(p, q);
    if (p == Parameter::A) return q == Parameter::B ? Parameter::CAB : Parameter::CAC;
    return Parameter::CBC;
}

// A record's text, without its line end, and the line it starts on.
struct Extent {
    std::string_view text;
    int line = 0;
};

// The text's lines without their line ends (CR LF, LF or a lone CR, as the
// splitter ends them), empty lines left out.  The line ends are found by
// parts of the text on every core.
std::vector<Extent> nonempty_lines(std::string_view text) {
    const std::size_t size = text.size();
    const char* data = text.data();
    constexpr std::size_t PART = std::size_t{1} << 22;
    const std::size_t parts = (size + PART - 1) / PART;
    // Where each line end starts: every CR, and every LF not after a CR.
    std::vector<std::vector<std::size_t>> ends(parts);
    parallel::for_each(parts, 1, [&](std::size_t p) {
        const std::size_t from = static_cast<std::size_t>(p) * PART;
        const std::size_t to = std::min(size, from + PART);
        std::vector<std::size_t>& list = ends[static_cast<std::size_t>(p)];
        const void* lf = std::memchr(data + from, '\n', to - from);
        const void* cr = std::memchr(data + from, '\r', to - from);
        for (;;) {
            const char* next_lf = static_cast<const char*>(lf);
            const char* next_cr = static_cast<const char*>(cr);
            if (next_lf == nullptr && next_cr == nullptr) break;
            const char* at = next_lf == nullptr   ? next_cr
                             : next_cr == nullptr ? next_lf
                                                  : std::min(next_lf, next_cr);
            const auto pos = static_cast<std::size_t>(at - data);
            if (*at == '\r' || pos == 0 || data[pos - 1] != '\r') list.push_back(pos);
            const std::size_t after = pos + 1;
            const auto next = [&](char c) {
                return after < to ? std::memchr(data + after, c, to - after) : nullptr;
            };
            if (at == next_lf) lf = next('\n');
            if (at == next_cr) cr = next('\r');
        }
    });
    std::vector<Extent> lines;
    std::size_t start = 0;
    int line = 1;
    for (const std::vector<std::size_t>& list : ends) {
        for (const std::size_t end : list) {
            if (end > start) lines.push_back({text.substr(start, end - start), line});
            ++line;
            start = end + (data[end] == '\r' && end + 1 < size && data[end + 1] == '\n' ? 2 : 1);
        }
    }
    if (start < size) lines.push_back({text.substr(start), line});
    return lines;
}

// Whether a symmetric matrix is positive definite: its blocked Cholesky
// factorisation on every core (numeric/cholesky.hpp), each pivot above
// zero, the same answer on any number of threads.
bool positive_definite(const Eigen::Map<const Eigen::MatrixXd>& m) {
    std::vector<double> a(m.data(), m.data() + m.size());
    return cholesky_in_place(a, static_cast<std::size_t>(m.rows()));
}

// What the reader keeps of a record before its cells: how many fields it
// has, its first field (a row's name), and whether it could not be split.
struct Split {
    std::size_t fields = 0;
    std::string first;
    bool faulted = false;
};

// Each record split on its own, on every core.
std::vector<Split> split_all(const std::vector<Extent>& records) {
    std::vector<Split> splits(records.size());
    const auto count = static_cast<std::ptrdiff_t>(records.size());
    parallel::for_chunks(static_cast<std::size_t>(count), 8,
                         [&](std::size_t begin, std::size_t end) {
        RecordView record;
        for (std::size_t k = begin; k < end; ++k) {
            Splitter splitter(records[static_cast<std::size_t>(k)].text, TableForm::Csv);
            Split& split = splits[static_cast<std::size_t>(k)];
            split.faulted = !splitter.next(record) || !record.fault.empty();
            split.fields = record.fields.size();
            if (!record.fields.empty()) split.first.assign(record.fields[0]);
        }
    });
    return splits;
}

class Reader {
public:
    Reader(const std::string& path, const std::vector<std::string>& items,
           const std::vector<std::string>& table_labels, ModelKind model, const std::string& key,
           const Estimates& estimates)
        : path_(path), key_(key), items_(items), parameters_(matrix_parameters(model)),
          estimates_(estimates) {
        for (std::size_t i = 0; i < items.size(); ++i) analysed_.emplace(items[i], i);
        for (const std::string& label : table_labels) in_table_.emplace(label, 0);
        // Each item's rows: a dichotomous item's parameters as the model
        // reads them, a polytomous item's a, b_1..b_m.
        if (!estimates.polytomous.empty()) r_.polytomous_blocks.assign(items.size(), {});
        for (std::size_t i = 0; i < items.size(); ++i) {
            start_.push_back(r_.matrix.entries.size());
            if (const PolytomousShape* s = shape(i)) {
                const int m = s->item.steps;
                r_.matrix.entries.push_back({i, Parameter::A, 0});
                for (int k = 1; k <= m; ++k) r_.matrix.entries.push_back({i, Parameter::B, k});
                r_.polytomous_blocks[i].assign(static_cast<std::size_t>((m + 1) * (m + 1)), NAN);
                continue;
            }
            for (Parameter p : parameters_) r_.matrix.entries.push_back({i, p});
        }
        names_.resize(r_.matrix.entries.size());
        for (Parameter p : parameters_) {
            r_.blocks[variance_of(p)].assign(items.size(), NAN);
            for (Parameter q : parameters_)
                if (p < q) r_.blocks[covariance_of(p, q)].assign(items.size(), NAN);
        }
    }

    CovarianceReading read() {
        // Copied, not mapped: a file another program truncates while it is
        // mapped would end the run by SIGBUS.
        std::string text;
        if (!load(text)) return std::move(r_);
        if (!shapes_read()) return finish();
        const std::string_view body = without_byte_order_mark(text);
        // A record is a line unless a quoted field holds a line end; each
        // line is split on its own, on every core, and a file where any
        // line cannot be split so is split again as a whole, in order.
        std::vector<Extent> records = nonempty_lines(body);
        std::vector<Split> splits = split_all(records);
        if (std::any_of(splits.begin(), splits.end(), [](const Split& s) { return s.faulted; })) {
            records.clear();
            Splitter splitter(body, TableForm::Csv);
            for (RecordView record; splitter.next(record);) {
                if (!record.fault.empty()) {
                    fault(record.line, record.fault_field, record.fault);
                    return finish();
                }
                records.push_back({record.text, record.line});
            }
            splits = split_all(records);
        }
        if (records.empty()) {
            fault(0, 0, "the file is empty: a covariance matrix needs a header row of names");
            return finish();
        }
        const int header_line = records.front().line;
        {
            Splitter splitter(records.front().text, TableForm::Csv);
            RecordView header;
            splitter.next(header);
            header_.assign(header.fields.begin(), header.fields.end());
        }
        const std::size_t columns = header_.empty() ? 0 : header_.size() - 1;
        const std::size_t rows = records.size() - 1;
        if (rows != columns) {
            fault(header_line, 0,
                  "not square: " + std::to_string(rows) + " rows below a header of " +
                      std::to_string(columns) + " column names");
            return finish();
        }
        std::vector<std::optional<std::size_t>> column_of(columns);
        std::vector<bool> column_seen(size(), false), row_seen(size(), false);
        for (std::size_t j = 0; j < columns; ++j)
            column_of[j] =
                name(header_line, static_cast<int>(j) + 2, "column", header_[j + 1], column_seen);
        std::vector<std::pair<std::size_t, std::size_t>> kept_rows;  // record, kept index
        for (std::size_t i = 1; i < records.size(); ++i) {
            const Split& row = splits[i];
            if (row.fields != columns + 1) {
                fault(records[i].line, 0,
                      "not square: row " + in_quotes(row.first) + " has " +
                          std::to_string(row.fields == 0 ? 0 : row.fields - 1) +
                          " values, the header names " + std::to_string(columns) + " columns");
                continue;
            }
            if (const auto index = name(records[i].line, 1, "row", row.first, row_seen))
                kept_rows.emplace_back(i, *index);
        }
        missing_names("row", row_seen);
        missing_names("column", column_seen);
        check_form();
        if (!r_.faults.empty()) return finish();

        const std::size_t n = size();
        Eigen::MatrixXd m(static_cast<Eigen::Index>(n), static_cast<Eigen::Index>(n));
        std::vector<int> line_of(n), field_of(n);
        for (std::size_t j = 0; j < columns; ++j)
            if (column_of[j]) field_of[*column_of[j]] = static_cast<int>(j) + 2;
        // The cells are converted a row at a time on every core; a row with
        // a cell that is no finite number is read again below, in order, so
        // that its faults are listed as one reading in file order lists them.
        std::vector<char> faulty(kept_rows.size(), 0);
        const auto rows_kept = static_cast<std::ptrdiff_t>(kept_rows.size());
        parallel::for_chunks(static_cast<std::size_t>(rows_kept), 8,
                             [&](std::size_t begin, std::size_t end) {
            RecordView record;
            for (std::size_t k = begin; k < end; ++k) {
                const auto [i, r] = kept_rows[static_cast<std::size_t>(k)];
                Splitter splitter(records[i].text, TableForm::Csv);
                splitter.next(record);
                line_of[r] = records[i].line;
                for (std::size_t j = 0; j < columns; ++j) {
                    if (!column_of[j]) continue;
                    const std::string_view cell = record.fields[j + 1];
                    const std::optional<double> value =
                        missing_cell(cell) ? std::nullopt : number_value(cell);
                    if (!value || !std::isfinite(to_single(*value))) {
                        faulty[static_cast<std::size_t>(k)] = 1;
                        continue;
                    }
                    m(static_cast<Eigen::Index>(r), static_cast<Eigen::Index>(*column_of[j])) =
                        *value;
                    block_value(r, *column_of[j], parameter_value(cell, false).value);
                }
            }
        });
        for (std::size_t k = 0; k < kept_rows.size(); ++k) {
            if (!faulty[k]) continue;
            const std::size_t i = kept_rows[k].first;
            Splitter splitter(records[i].text, TableForm::Csv);
            RecordView record;
            splitter.next(record);
            for (std::size_t j = 0; j < columns; ++j)
                if (column_of[j])
                    cell_value(records[i].line, splits[i].first, j, record.fields[j + 1]);
        }
        if (!r_.faults.empty()) return finish();
        return check(m, line_of, field_of);
    }

    // A matrix in memory: its row and column names (PREFIX.LABEL, as the
    // file's), its cells by columns; each fault placed at the matrix's name,
    // the row (from 1) as the line and the column (from 1) as the column.
    CovarianceReading read(const CovarianceInput& input) {
        if (!shapes_read()) return finish();
        const std::size_t rows = input.row_names.size(), columns = input.column_names.size();
        if (input.values.size() != rows * columns) {
            fault(0, 0, "the matrix has " + std::to_string(input.values.size()) +
                            " cells and names for " + std::to_string(rows) + " rows and " +
                            std::to_string(columns) + " columns");
            return finish();
        }
        if (rows != columns) {
            fault(0, 0, "not square: " + std::to_string(rows) + " rows and " +
                            std::to_string(columns) + " columns");
            return finish();
        }
        header_.assign(1, std::string());
        header_.insert(header_.end(), input.column_names.begin(), input.column_names.end());
        std::vector<std::optional<std::size_t>> column_of(columns), row_of(rows);
        std::vector<bool> column_seen(size(), false), row_seen(size(), false);
        for (std::size_t j = 0; j < columns; ++j)
            column_of[j] = name(0, static_cast<int>(j) + 1, "column", input.column_names[j],
                                column_seen);
        for (std::size_t i = 0; i < rows; ++i)
            row_of[i] = name(static_cast<int>(i) + 1, 0, "row", input.row_names[i], row_seen);
        missing_names("row", row_seen);
        missing_names("column", column_seen);
        check_form();
        if (!r_.faults.empty()) return finish();

        const std::size_t n = size();
        Eigen::MatrixXd m(static_cast<Eigen::Index>(n), static_cast<Eigen::Index>(n));
        std::vector<int> line_of(n), field_of(n);
        for (std::size_t j = 0; j < columns; ++j)
            if (column_of[j]) field_of[*column_of[j]] = static_cast<int>(j) + 1;
        for (std::size_t i = 0; i < rows; ++i)
            if (row_of[i]) line_of[*row_of[i]] = static_cast<int>(i) + 1;
        for (std::size_t j = 0; j < columns; ++j) {
            if (!column_of[j]) continue;
            for (std::size_t i = 0; i < rows; ++i) {
                if (!row_of[i]) continue;
                const double value = input.values[j * rows + i];
                if (!std::isfinite(value)) {
                    fault(static_cast<int>(i) + 1, static_cast<int>(j) + 1,
                          "row " + in_quotes(trimmed(input.row_names[i])) + ", column " +
                              in_quotes(trimmed(input.column_names[j])) + ": " +
                              (std::isnan(value) ? std::string("missing entry (NA)")
                                                 : "not a finite number: " + shortest_text(value)));
                    continue;
                }
                m(static_cast<Eigen::Index>(*row_of[i]), static_cast<Eigen::Index>(*column_of[j])) =
                    value;
                block_value(*row_of[i], *column_of[j], parameter_number(value, false).value);
            }
        }
        if (!r_.faults.empty()) return finish();
        return check(m, line_of, field_of);
    }

private:
    // The checks of a matrix whose cells are all read: symmetric within the
    // tolerance, then each pair of cells their mean, positive semi-definite.
    CovarianceReading check(const Eigen::MatrixXd& m, const std::vector<int>& line_of,
                            const std::vector<int>& field_of) {
        const std::size_t n = size();

        const auto at = [&](std::size_t i, std::size_t j) {
            return m(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j));
        };
        const auto differ = [&](std::size_t i, std::size_t j) {
            const double scale = std::max(std::fabs(at(i, i)), std::fabs(at(j, j)));
            return !(std::fabs(at(i, j) - at(j, i)) <= SYMMETRY_TOLERANCE * scale);
        };
        // Rows with a pair beyond the tolerance are found on every core and
        // their faults listed in order.
        std::vector<char> asymmetric(n, 0);
        const auto size_n = static_cast<std::ptrdiff_t>(n);
        parallel::for_each(static_cast<std::size_t>(size_n), 16, [&](std::size_t i) {
            const auto row = static_cast<std::size_t>(i);
            for (std::size_t j = row + 1; j < n && !asymmetric[row]; ++j)
                if (differ(row, j)) asymmetric[row] = 1;
        });
        for (std::size_t i = 0; i < n; ++i) {
            if (!asymmetric[i]) continue;
            for (std::size_t j = i + 1; j < n; ++j) {
                if (!differ(i, j)) continue;
                fault(line_of[i], field_of[j],
                      "not symmetric: row " + in_quotes(names_[i]) + ", column " +
                          in_quotes(names_[j]) + " holds " + shortest_text(at(i, j)) +
                          ", row " + in_quotes(names_[j]) + ", column " + in_quotes(names_[i]) +
                          " holds " + shortest_text(at(j, i)) + " (tolerance " +
                          shortest_text(SYMMETRY_TOLERANCE) + " of the larger diagonal cell)");
            }
        }
        if (!r_.faults.empty()) return finish();
        // Each pair of cells (i, j), (j, i) holds the mean of the two read.
        std::vector<double>& values = r_.matrix.values;
        values.resize(n * n);
        parallel::for_each(static_cast<std::size_t>(size_n), 16, [&](std::size_t c) {
            const auto column = static_cast<std::size_t>(c);
            for (std::size_t row = 0; row < n; ++row)
                values[column * n + row] = (at(row, column) + at(column, row)) / 2.0;
        });
        if (!slope_intercept_name_.empty()) to_a_and_b(values);
        const Eigen::Map<const Eigen::MatrixXd> symmetric(values.data(), m.rows(), m.cols());
        check_semi_definite(symmetric, line_of, field_of);
        if (!r_.faults.empty()) {
            values.clear();
            return finish();
        }
        return std::move(r_);
    }


    std::size_t size() const { return r_.matrix.entries.size(); }

    // Item i's polytomous shape; nullptr for a dichotomous item.
    const PolytomousShape* shape(std::size_t i) const {
        if (i >= estimates_.polytomous.size() || !estimates_.polytomous[i]) return nullptr;
        return &*estimates_.polytomous[i];
    }
    static const char* family_words(const PolytomousShape& s) {
        return family_info(polytomous_family(item_model_info(s.model).family)).words;
    }

    // A partial credit item's a is fixed at 1: it has no row of a matrix of
    // the estimated parameters, and its draws no variance of a.
    bool shapes_read() {
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (const PolytomousShape* s = shape(i); s && item_model_info(s->model).unit_slope)
                fault(0, 0, "item " + in_quotes(items_[i]) +
                                ": a partial credit (PCM) item, whose a is fixed at 1, is not read "
                                "from a covariance file; call it GPCM to estimate its slope, or "
                                "give the group's variances and covariances in the table's "
                                "columns (var_b1, cov_b1b2, ...) instead of a covariance file");
        return faults_ == 0;
    }

    // The name of an entry's parameter as messages write it: a, b, c, or a
    // polytomous item's b1..bm.
    static std::string entry_name(const CovarianceEntry& e) {
        return e.step > 0 ? "b" + std::to_string(e.step) : std::string(parameter_name(e.parameter));
    }

    // (a1, d_1..d_m) of a polytomous item's estimates: a1 = D a, and
    // d_k = -a1 b_k (graded) or d_k = d_{k-1} - a1 b_k (partial credit),
    // models/slope_intercept.hpp's layout.
    std::vector<double> slope_intercept_values(const PolytomousShape& s) const {
        const FamilyInfo& family = family_info(polytomous_family(item_model_info(s.model).family));
        const int m = s.item.steps;
        std::vector<double> v(static_cast<std::size_t>(m + 1));
        v[0] = estimates_.D * s.item.a;
        double d = 0.0;
        for (int k = 1; k <= m; ++k) {
            const double b = s.item.b[static_cast<std::size_t>(k - 1)];
            d = family.cumulative_intercepts ? d - v[0] * b : -v[0] * b;
            v[static_cast<std::size_t>(k)] = d;
        }
        return v;
    }

    // A matrix in one form: slope-intercept names with the estimates that
    // turn them into a's and b's, or a and b names.
    void check_form() {
        if (slope_intercept_name_.empty()) return;
        if (!ab_name_.empty())
            fault(0, 0, "the names mix the slope-intercept form (" +
                            in_quotes(slope_intercept_name_) + ") with a and b (" +
                            in_quotes(ab_name_) + "): give the matrix in one form");
        else if (estimates_.b.size() != items_.size() ||
                 (!estimates_.a.empty() && estimates_.a.size() != items_.size()))
            fault(0, 0, "a matrix in slope-intercept form (" + in_quotes(slope_intercept_name_) +
                            ") needs the items' estimates, which this reading was not given");
        else
            for (std::size_t i = 0; i < items_.size(); ++i) {
                if (shape(i) != nullptr) continue;  // a > 0, checked with its table
                const SlopeInterceptGradient g = gradient(i);
                if (std::isfinite(g.a_a1) && std::isfinite(g.b_a1) && std::isfinite(g.b_d))
                    continue;
                fault(0, 0, "item " + in_quotes(items_[i]) + ": a matrix in slope-intercept form (" +
                                in_quotes(slope_intercept_name_) +
                                ") is turned into a's and b's at the item's a and b, and the "
                                "table's are missing or give a1 = 0");
            }
    }

    // The delta method's gradient at item i's estimates: a1 = D a (1 without
    // a), d = -a1 b.
    SlopeInterceptGradient gradient(std::size_t i) const {
        const double D = estimates_.D;
        const double a1 = estimates_.a.empty() ? 1.0 : D * estimates_.a[i];
        return slope_intercept_gradient(a1, -a1 * estimates_.b[i], D);
    }

    // The slope-intercept matrix V (symmetric, by rows) turned into a's and
    // b's by the delta method, J V J' with J block diagonal over the items:
    // each item's rows, then its columns, combined by the gradient at its
    // estimates; each pair of cells then their mean, and every item's own
    // block its variance and covariance columns (rounded once).
    void to_a_and_b(std::vector<double>& values) {
        const std::size_t n = size();
        const auto slot = [&](Parameter p) -> std::optional<std::size_t> {
            const auto at = std::find(parameters_.begin(), parameters_.end(), p);
            if (at == parameters_.end()) return std::nullopt;
            return static_cast<std::size_t>(at - parameters_.begin());
        };
        const std::optional<std::size_t> slot_a = slot(Parameter::A), slot_b = slot(Parameter::B);
        for (std::size_t i = 0; i < items_.size(); ++i) {
            if (const PolytomousShape* s = shape(i)) {
                polytomous_to_a_and_b(*s, start_[i], values);
                continue;
            }
            const SlopeInterceptGradient g = gradient(i);
            const std::size_t rb = start_[i] + *slot_b;
            // Under the 1PL the slope has no row (a1 is fixed).
            const bool has_a = slot_a.has_value();
            const std::size_t ra = has_a ? start_[i] + *slot_a : 0;
            for (std::size_t k = 0; k < n; ++k) {  // rows: J V
                const double va = has_a ? values[ra * n + k] : 0.0, vb = values[rb * n + k];
                values[rb * n + k] = g.b_a1 * va + g.b_d * vb;
                if (has_a) values[ra * n + k] = g.a_a1 * va;
            }
            for (std::size_t k = 0; k < n; ++k) {  // columns: (J V) J'
                const double va = has_a ? values[k * n + ra] : 0.0, vb = values[k * n + rb];
                values[k * n + rb] = g.b_a1 * va + g.b_d * vb;
                if (has_a) values[k * n + ra] = g.a_a1 * va;
            }
        }
        for (std::size_t r = 0; r < n; ++r)
            for (std::size_t c = r + 1; c < n; ++c)
                values[r * n + c] = values[c * n + r] = (values[r * n + c] + values[c * n + r]) / 2.0;
        for (std::size_t r = 0; r < n; ++r)
            for (std::size_t c = r; c < n; ++c)
                block_value(r, c, to_single(values[r * n + c]));
    }

    // A polytomous item's rows `first`.. of (a1, d_1..d_m) turned into
    // (a, b_1..b_m): its rows, then its columns, combined by the gradient G
    // at its estimates (G V G' over its rows and columns).
    void polytomous_to_a_and_b(const PolytomousShape& s, std::size_t first,
                               std::vector<double>& values) const {
        const std::size_t n = size(), w = static_cast<std::size_t>(s.item.steps + 1);
        const std::vector<double> point = slope_intercept_values(s);
        std::vector<double> G(w * w), old(w);
        slope_intercept_gradient(
            family_info(polytomous_family(item_model_info(s.model).family)), estimates_.D, point, G);
        for (int pass = 0; pass < 2; ++pass) {  // rows: G V; columns: (G V) G'
            const auto cell = [&](std::size_t e, std::size_t k) -> double& {
                return pass == 0 ? values[(first + e) * n + k] : values[k * n + first + e];
            };
            for (std::size_t k = 0; k < n; ++k) {
                for (std::size_t q = 0; q < w; ++q) old[q] = cell(q, k);
                for (std::size_t p = 0; p < w; ++p) {
                    double sum = 0.0;
                    for (std::size_t q = 0; q < w; ++q) sum += G[p * w + q] * old[q];
                    cell(p, k) = sum;
                }
            }
        }
    }

    void fault(int line, int column, const std::string& message) {
        if (faults_++ < MAX_FAULTS)
            r_.faults.push_back({FaultKind::Input, Place::in_file(path_, line, column), message});
    }

    CovarianceReading finish() {
        if (faults_ > MAX_FAULTS)
            r_.faults.push_back({FaultKind::Input, Place::in_file(path_), "and " +
                                                            std::to_string(faults_ - MAX_FAULTS) +
                                                            " more faults in this file"});
        return std::move(r_);
    }

    bool load(std::string& text) {
        const std::string what = "the covariance file (" + key_ + ")";
        if (const auto failed = files::read_input(path_, files::COVARIANCE_BOUNDS, what, text)) {
            faults_++;
            r_.faults.push_back({FaultKind::Input, Place::in_file(path_), failed->message, failed->resources});
            return false;
        }
        if (const std::optional<std::string> sign = utf16_sign(text)) {
            fault(0, 0, what + " is UTF-16 text (" + *sign +
                            "), as Windows programs often save it, not UTF-8: save it as UTF-8");
            return false;
        }
        return true;
    }

    // Resolves a row's or column's name; its kept index, or none (passed
    // over, or a fault recorded).
    std::optional<std::size_t> name(int line, int field, const char* what, const std::string& raw,
                                    std::vector<bool>& seen) {
        const std::string_view written = trimmed(raw);
        const std::size_t dot = written.find('.');
        const std::string where = std::string(what) + " " + in_quotes(written) + ": ";
        if (dot == std::string_view::npos) {
            fault(line, field,
                  where + "a name is PREFIX.LABEL, such as \"Dffclt.I31\" or \"a.I31\"");
            return std::nullopt;
        }
        const std::string prefix = lower(written.substr(0, dot));
        const std::string label(written.substr(dot + 1));
        const Prefix* found = nullptr;
        for (const Prefix& p : PREFIXES)
            if (p.name == prefix) found = &p;
        // A polytomous item's b1..bm (slope-intercept d1..dm).
        const int step = step_number(prefix);
        const Prefix stepped{"", Parameter::B,
                             step > 0 && prefix[0] == 'd' ? Form::SlopeIntercept : Form::AB};
        if (found == nullptr && step > 0) found = &stepped;
        if (found == nullptr) {
            fault(line, field,
                  where + "no such parameter prefix " + in_quotes(written.substr(0, dot)) +
                      " (Dffclt, b, difficulty; Dscrmn, a, discrimination; Gussng, c, g, "
                      "guessing; or slope-intercept a1, d; a polytomous item's b1..bm, or "
                      "d1..dm)");
            return std::nullopt;
        }
        if (!in_table_.count(label)) {
            fault(line, field, where + "no such item label " + in_quotes(label) +
                                   " in the group's table");
            return std::nullopt;
        }
        const auto item = analysed_.find(label);
        if (item == analysed_.end()) return std::nullopt;
        const std::size_t i = item->second;
        std::size_t index = 0;
        const std::string given(written.substr(0, dot));
        if (const PolytomousShape* s = shape(i)) {
            const int m = s->item.steps;
            if (found->parameter == Parameter::A && step == 0) {
                index = start_[i];
            } else if (step >= 1 && step <= m) {
                index = start_[i] + static_cast<std::size_t>(step);
            } else {
                fault(line, field,
                      where + "item " + in_quotes(label) + " is a " + family_words(*s) +
                          " item scored 0.." + std::to_string(m) + ", whose parameters are a, b1" +
                          (m > 1 ? "..b" + std::to_string(m) : std::string()) + ": it has no " +
                          in_quotes(given));
                return std::nullopt;
            }
        } else {
            if (step > 0) {
                fault(line, field,
                      where + "item " + in_quotes(label) +
                          " is a dichotomous item, whose parameters are a, b and c: it has no " +
                          in_quotes(given));
                return std::nullopt;
            }
            const auto slot = std::find(parameters_.begin(), parameters_.end(), found->parameter);
            if (slot == parameters_.end()) return std::nullopt;
            index = start_[i] + static_cast<std::size_t>(slot - parameters_.begin());
        }
        if (seen[index]) {
            fault(line, field, where + "names " + entry_name(r_.matrix.entries[index]) +
                                   " of item " + in_quotes(label) + " a second time");
            return std::nullopt;
        }
        seen[index] = true;
        if (names_[index].empty()) names_[index] = std::string(written);
        std::string& form_name =
            found->form == Form::SlopeIntercept ? slope_intercept_name_ : ab_name_;
        if (found->form != Form::Both && form_name.empty()) form_name = std::string(written);
        return index;
    }

    void missing_names(const char* what, const std::vector<bool>& seen) {
        for (std::size_t k = 0; k < seen.size(); ++k) {
            if (seen[k]) continue;
            const CovarianceEntry& e = r_.matrix.entries[k];
            const std::string& label = items_[e.item];
            const bool polytomous = shape(e.item) != nullptr;
            const std::string example =
                polytomous ? entry_name(e) + "."
                           : std::string(e.parameter == Parameter::A   ? "Dscrmn."
                                         : e.parameter == Parameter::B ? "Dffclt."
                                                                       : "Gussng.");
            fault(0, 0,
                  std::string("missing entry: no ") + what + " for " + entry_name(e) +
                      " of item " + in_quotes(label) + " (such as " + in_quotes(example + label) +
                      (polytomous ? "), which the item has" : "), which the model reads"));
        }
    }

    std::optional<double> cell_value(int line, std::string_view row_name, std::size_t j,
                                     std::string_view cell) {
        const int field = static_cast<int>(j) + 2;
        // The cell's place in words, made only for a fault: a matrix has
        // millions of cells.
        const auto where = [&] {
            return "row " + in_quotes(trimmed(row_name)) + ", column " +
                   in_quotes(trimmed(header_[j + 1])) + ": ";
        };
        if (missing_cell(cell)) {
            fault(line, field, where() + "missing entry " + in_quotes(cell));
            return std::nullopt;
        }
        const std::optional<double> value = number_value(cell);
        if (!value) {
            fault(line, field, where() + "not a number: " + in_quotes(cell));
            return std::nullopt;
        }
        if (!std::isfinite(*value)) {
            fault(line, field, where() + "not a finite number: " + in_quotes(cell));
            return std::nullopt;
        }
        if (!std::isfinite(to_single(*value))) {
            fault(line, field, where() + beyond_single(cell));
            return std::nullopt;
        }
        return value;
    }

    // A cell of an item's own block, rounded once from its text as a
    // table's column is.
    void block_value(std::size_t r, std::size_t c, float value) {
        const CovarianceEntry& row = r_.matrix.entries[r];
        const CovarianceEntry& column = r_.matrix.entries[c];
        if (row.item != column.item) return;
        if (shape(row.item) != nullptr) {
            // A polytomous item's cell (j, k), j <= k, and its mirror.
            const std::size_t j = r - start_[row.item], k = c - start_[row.item];
            if (j > k) return;
            std::vector<double>& block = r_.polytomous_blocks[row.item];
            const std::size_t w = static_cast<std::size_t>(shape(row.item)->item.steps + 1);
            block[j * w + k] = block[k * w + j] = value;
            return;
        }
        if (row.parameter > column.parameter) return;
        const Parameter p = row.parameter == column.parameter
                                ? variance_of(row.parameter)
                                : covariance_of(row.parameter, column.parameter);
        r_.blocks[p][row.item] = value;
    }

    // Positive semi-definite, each on its own scale: every item's own block
    // (a pivot of its LDLT below -PSD_TOLERANCE times the block's largest
    // diagonal cell names the item), then the whole matrix scaled to a unit
    // diagonal (the correlations), so that one item's large variances hide
    // no other item's block or cross terms.  A positive definite matrix, the
    // usual case, passes by its Cholesky factorisation by blocks on every
    // core (a 3,000-row matrix in a small fraction of the LDLT's time); any
    // other is factorised by LDLT, a pivot below the tolerance naming the
    // row (and column) it belongs to, pivots within it passing a
    // semi-definite matrix.
    void check_semi_definite(const Eigen::Map<const Eigen::MatrixXd>& m,
                             const std::vector<int>& line_of, const std::vector<int>& field_of) {
        if (m.size() == 0) return;
        const Eigen::Index n = m.rows();
        const std::vector<CovarianceEntry>& entries = r_.matrix.entries;
        for (Eigen::Index first = 0; first < n;) {
            Eigen::Index last = first + 1;
            while (last < n && entries[static_cast<std::size_t>(last)].item ==
                                   entries[static_cast<std::size_t>(first)].item)
                ++last;
            const Eigen::MatrixXd block = m.block(first, first, last - first, last - first);
            const double largest = block.diagonal().cwiseAbs().maxCoeff();
            const Eigen::Index at = lowest_pivot(block, largest);
            if (at >= 0) {
                const auto r = static_cast<std::size_t>(first + at);
                fault(line_of[r], field_of[r],
                      "not positive semi-definite: the block of item " +
                          in_quotes(items_[entries[r].item]) + " (LDLT pivot of row " +
                          in_quotes(names_[r]) + " below " + shortest_text(-PSD_TOLERANCE) +
                          " times the block's largest diagonal cell)");
                return;
            }
            first = last;
        }
        // Each row and column divided by the square root of its variance
        // (1 for a variance of 0, whose block passed).
        Eigen::VectorXd scale = m.diagonal().cwiseAbs().cwiseSqrt();
        for (Eigen::Index k = 0; k < n; ++k)
            if (!(scale(k) > 0.0)) scale(k) = 1.0;
        const Eigen::MatrixXd scaled =
            scale.cwiseInverse().asDiagonal() * m * scale.cwiseInverse().asDiagonal();
        if (positive_definite(Eigen::Map<const Eigen::MatrixXd>(scaled.data(), n, n))) return;
        const Eigen::Index at = lowest_pivot(scaled, 1.0);
        if (at < 0) return;
        const auto r = static_cast<std::size_t>(at);
        fault(line_of[r], field_of[r],
              "not positive semi-definite: the LDLT pivot of row " + in_quotes(names_[r]) +
                  ", column " + in_quotes(names_[r]) + " of the matrix scaled to a unit "
                  "diagonal (its correlations) is below " + shortest_text(-PSD_TOLERANCE));
    }

    // The row (in m) of the first LDLT pivot below -PSD_TOLERANCE * scale,
    // or -1.
    static Eigen::Index lowest_pivot(const Eigen::MatrixXd& m, double scale) {
        const Eigen::LDLT<Eigen::MatrixXd> ldlt(m);
        const Eigen::Index n = m.rows();
        Eigen::VectorXd order = Eigen::VectorXd::LinSpaced(n, 0.0, static_cast<double>(n - 1));
        order = ldlt.transpositionsP() * order;
        const Eigen::VectorXd d = ldlt.vectorD();
        for (Eigen::Index k = 0; k < n; ++k)
            if (!(d(k) >= -PSD_TOLERANCE * scale)) return static_cast<Eigen::Index>(order(k));
        return -1;
    }

    const std::string& path_;
    const std::string& key_;
    const std::vector<std::string>& items_;
    const std::vector<Parameter> parameters_;
    const Estimates& estimates_;
    std::string slope_intercept_name_, ab_name_;  // the first name of each form
    std::map<std::string, std::size_t> analysed_;
    std::map<std::string, int> in_table_;
    std::vector<std::string> names_;
    std::vector<std::size_t> start_;  // each item's first row
    std::vector<std::string> header_;
    std::size_t faults_ = 0;
    CovarianceReading r_;
};

}  // namespace

std::vector<Parameter> matrix_parameters(ModelKind model) {
    std::vector<Parameter> list;
    for (Parameter p : {Parameter::A, Parameter::B, Parameter::C})
        if (model_has(model, true, variance_of(p))) list.push_back(p);
    return list;
}

CovarianceReading read_covariance(const std::string& path, const std::vector<std::string>& items,
                                  const std::vector<std::string>& table_labels, ModelKind model,
                                  const std::string& key, const Estimates& estimates) {
    Reader reader(path, items, table_labels, model, key, estimates);
    return reader.read();
}

CovarianceReading read_covariance(const CovarianceInput& input,
                                  const std::vector<std::string>& items,
                                  const std::vector<std::string>& table_labels, ModelKind model,
                                  const Estimates& estimates) {
    Reader reader(input.name, items, table_labels, model, input.name, estimates);
    return reader.read(input);
}

}  // namespace torvex::tables
