#include "tables/covariance.hpp"

#include <Eigen/Dense>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <string_view>
#include <utility>

#include "common/quoted.hpp"
#include "numeric/shortest.hpp"
#include "tables/cells.hpp"
#include "tables/records.hpp"

namespace torvex::tables {
namespace {

// More faults than this in one file are counted, not listed.
constexpr std::size_t MAX_FAULTS = 20;

struct Prefix {
    std::string_view name;
    Parameter parameter;
};
constexpr Prefix PREFIXES[] = {
    {"dffclt", Parameter::B}, {"b", Parameter::B},         {"difficulty", Parameter::B},
    {"dscrmn", Parameter::A}, {"a", Parameter::A},         {"discrimination", Parameter::A},
    {"gussng", Parameter::C}, {"c", Parameter::C},         {"g", Parameter::C},
    {"guessing", Parameter::C},
};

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

class Reader {
public:
    Reader(const std::string& path, const std::vector<std::string>& items,
           const std::vector<std::string>& table_labels, ModelKind model, const std::string& key)
        : path_(path), key_(key), items_(items), parameters_(matrix_parameters(model)) {
        for (std::size_t i = 0; i < items.size(); ++i) analysed_.emplace(items[i], i);
        for (const std::string& label : table_labels) in_table_.emplace(label, 0);
        for (std::size_t i = 0; i < items.size(); ++i)
            for (Parameter p : parameters_) r_.matrix.entries.push_back({i, p});
        names_.resize(r_.matrix.entries.size());
        for (Parameter p : parameters_) {
            r_.blocks[variance_of(p)].assign(items.size(), NAN);
            for (Parameter q : parameters_)
                if (p < q) r_.blocks[covariance_of(p, q)].assign(items.size(), NAN);
        }
    }

    CovarianceReading read() {
        std::string text;
        if (!load(text)) return std::move(r_);
        Splitter splitter(without_byte_order_mark(text), TableForm::Csv);
        std::vector<Record> records;
        for (Record record; splitter.next(record);) {
            if (!record.fault.empty()) {
                fault(record.line, record.fault_field, record.fault);
                return finish();
            }
            records.push_back(std::move(record));
        }
        if (records.empty()) {
            fault(0, 0, "the file is empty: a covariance matrix needs a header row of names");
            return finish();
        }
        const Record& header = records.front();
        header_ = &header.fields;
        const std::size_t columns = header.fields.empty() ? 0 : header.fields.size() - 1;
        const std::size_t rows = records.size() - 1;
        if (rows != columns) {
            fault(header.line, 0,
                  "not square: " + std::to_string(rows) + " rows below a header of " +
                      std::to_string(columns) + " column names");
            return finish();
        }
        std::vector<std::optional<std::size_t>> column_of(columns);
        std::vector<bool> column_seen(size(), false), row_seen(size(), false);
        for (std::size_t j = 0; j < columns; ++j)
            column_of[j] = name(header.line, static_cast<int>(j) + 2, "column",
                                header.fields[j + 1], column_seen);
        std::vector<std::pair<const Record*, std::size_t>> kept_rows;  // record, kept index
        for (std::size_t i = 1; i < records.size(); ++i) {
            const Record& row = records[i];
            if (row.fields.size() != columns + 1) {
                fault(row.line, 0,
                      "not square: row " + in_quotes(row.fields.empty() ? "" : row.fields[0]) +
                          " has " + std::to_string(row.fields.empty() ? 0 : row.fields.size() - 1) +
                          " values, the header names " + std::to_string(columns) + " columns");
                continue;
            }
            if (const auto index = name(row.line, 1, "row", row.fields[0], row_seen))
                kept_rows.emplace_back(&row, *index);
        }
        missing_names("row", row_seen);
        missing_names("column", column_seen);
        if (!r_.faults.empty()) return finish();

        const std::size_t n = size();
        Eigen::MatrixXd m(static_cast<Eigen::Index>(n), static_cast<Eigen::Index>(n));
        std::vector<int> line_of(n), field_of(n);
        // The cells are converted a row at a time on every core; a row with
        // a cell that is no finite number is read again below, in order, so
        // that its faults are listed as one reading in file order lists them.
        std::vector<char> faulty(kept_rows.size(), 0);
        const auto rows_kept = static_cast<std::ptrdiff_t>(kept_rows.size());
#pragma omp parallel for schedule(dynamic, 8)
        for (std::ptrdiff_t k = 0; k < rows_kept; ++k) {
            const auto& [record, r] = kept_rows[static_cast<std::size_t>(k)];
            for (std::size_t j = 0; j < columns; ++j) {
                if (!column_of[j]) continue;
                const std::string& cell = record->fields[j + 1];
                const std::optional<double> value =
                    missing_cell(cell) ? std::nullopt : number_value(cell);
                if (!value || !std::isfinite(*value)) {
                    faulty[static_cast<std::size_t>(k)] = 1;
                    continue;
                }
                m(static_cast<Eigen::Index>(r), static_cast<Eigen::Index>(*column_of[j])) = *value;
            }
        }
        for (std::size_t k = 0; k < kept_rows.size(); ++k) {
            const auto& [record, r] = kept_rows[k];
            line_of[r] = record->line;
            for (std::size_t j = 0; j < columns; ++j) {
                if (!column_of[j]) continue;
                const std::size_t c = *column_of[j];
                field_of[c] = static_cast<int>(j) + 2;
                const std::string& cell = record->fields[j + 1];
                if (faulty[k] && !cell_value(*record, j, cell)) continue;
                block_value(r, c, cell);
            }
        }
        if (!r_.faults.empty()) return finish();

        const auto at = [&](std::size_t i, std::size_t j) {
            return m(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j));
        };
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = i + 1; j < n; ++j) {
                const double scale = std::max(std::fabs(at(i, i)), std::fabs(at(j, j)));
                if (std::fabs(at(i, j) - at(j, i)) <= SYMMETRY_TOLERANCE * scale) continue;
                fault(line_of[i], field_of[j],
                      "not symmetric: row " + in_quotes(names_[i]) + ", column " +
                          in_quotes(names_[j]) + " holds " + shortest_text(at(i, j)) +
                          ", row " + in_quotes(names_[j]) + ", column " + in_quotes(names_[i]) +
                          " holds " + shortest_text(at(j, i)) + " (tolerance " +
                          shortest_text(SYMMETRY_TOLERANCE) + " of the larger diagonal cell)");
            }
        }
        if (!r_.faults.empty()) return finish();
        const Eigen::MatrixXd symmetric = (m + m.transpose()) / 2.0;
        check_semi_definite(symmetric, line_of, field_of);
        if (!r_.faults.empty()) return finish();
        r_.matrix.values.assign(symmetric.data(), symmetric.data() + symmetric.size());
        return std::move(r_);
    }

private:
    std::size_t size() const { return r_.matrix.entries.size(); }

    void fault(int line, int column, const std::string& message) {
        if (faults_++ < MAX_FAULTS)
            r_.faults.push_back({Place::in_file(path_, line, column), message});
    }

    CovarianceReading finish() {
        if (faults_ > MAX_FAULTS)
            r_.faults.push_back({Place::in_file(path_), "and " +
                                                            std::to_string(faults_ - MAX_FAULTS) +
                                                            " more faults in this file"});
        return std::move(r_);
    }

    bool load(std::string& text) {
        std::ifstream in(path_, std::ios::binary);
        if (!in) {
            fault(0, 0, "cannot open the covariance file (" + key_ + ")");
            return false;
        }
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
        if (found == nullptr) {
            fault(line, field,
                  where + "no such parameter prefix " + in_quotes(written.substr(0, dot)) +
                      " (Dffclt, b, difficulty; Dscrmn, a, discrimination; Gussng, c, g, "
                      "guessing)");
            return std::nullopt;
        }
        if (!in_table_.count(label)) {
            fault(line, field, where + "no such item label " + in_quotes(label) +
                                   " in the group's table");
            return std::nullopt;
        }
        const auto item = analysed_.find(label);
        const auto slot = std::find(parameters_.begin(), parameters_.end(), found->parameter);
        if (item == analysed_.end() || slot == parameters_.end()) return std::nullopt;
        const std::size_t index =
            item->second * parameters_.size() + static_cast<std::size_t>(slot - parameters_.begin());
        if (seen[index]) {
            fault(line, field, where + "names " + parameter_name(found->parameter) + " of item " +
                                   in_quotes(label) + " a second time");
            return std::nullopt;
        }
        seen[index] = true;
        if (names_[index].empty()) names_[index] = std::string(written);
        return index;
    }

    void missing_names(const char* what, const std::vector<bool>& seen) {
        for (std::size_t k = 0; k < seen.size(); ++k) {
            if (seen[k]) continue;
            const CovarianceEntry& e = r_.matrix.entries[k];
            const std::string& label = items_[e.item];
            fault(0, 0,
                  std::string("missing entry: no ") + what + " for " +
                      parameter_name(e.parameter) + " of item " + in_quotes(label) +
                      " (such as " + in_quotes(std::string(e.parameter == Parameter::A   ? "Dscrmn."
                                                           : e.parameter == Parameter::B ? "Dffclt."
                                                                                         : "Gussng.") +
                                               label) +
                      "), which the model reads");
        }
    }

    std::optional<double> cell_value(const Record& record, std::size_t j, const std::string& cell) {
        const int field = static_cast<int>(j) + 2;
        // The cell's place in words, made only for a fault: a matrix has
        // millions of cells.
        const auto where = [&] {
            return "row " + in_quotes(trimmed(record.fields[0])) + ", column " +
                   in_quotes(trimmed(headers_at(j))) + ": ";
        };
        if (missing_cell(cell)) {
            fault(record.line, field, where() + "missing entry " + in_quotes(cell));
            return std::nullopt;
        }
        const std::optional<double> value = number_value(cell);
        if (!value) {
            fault(record.line, field, where() + "not a number: " + in_quotes(cell));
            return std::nullopt;
        }
        if (!std::isfinite(*value)) {
            fault(record.line, field, where() + "not a finite number: " + in_quotes(cell));
            return std::nullopt;
        }
        return value;
    }
    const std::string& headers_at(std::size_t j) const { return (*header_)[j + 1]; }

    // A cell of an item's own block, rounded once from its text as a
    // table's column is.
    void block_value(std::size_t r, std::size_t c, const std::string& cell) {
        const CovarianceEntry& row = r_.matrix.entries[r];
        const CovarianceEntry& column = r_.matrix.entries[c];
        if (row.item != column.item || row.parameter > column.parameter) return;
        const Parameter p = row.parameter == column.parameter
                                ? variance_of(row.parameter)
                                : covariance_of(row.parameter, column.parameter);
        r_.blocks[p][row.item] = parameter_value(cell, false).value;
    }

    // A positive definite matrix, the usual case, passes by its Cholesky
    // factorisation, which Eigen computes by blocks (a 3,000-row matrix in
    // a fraction of the LDLT's time).  Any other is factorised by LDLT: a
    // pivot below the tolerance names the row (and column) it belongs to,
    // and pivots within it pass a semi-definite matrix.
    void check_semi_definite(const Eigen::MatrixXd& m, const std::vector<int>& line_of,
                             const std::vector<int>& field_of) {
        if (m.size() == 0) return;
        if (Eigen::LLT<Eigen::MatrixXd>(m).info() == Eigen::Success) return;
        const double largest = m.diagonal().cwiseAbs().maxCoeff();
        const Eigen::LDLT<Eigen::MatrixXd> ldlt(m);
        const Eigen::Index n = m.rows();
        Eigen::VectorXd order = Eigen::VectorXd::LinSpaced(n, 0.0, static_cast<double>(n - 1));
        order = ldlt.transpositionsP() * order;
        const Eigen::VectorXd d = ldlt.vectorD();
        for (Eigen::Index k = 0; k < n; ++k) {
            if (d(k) >= -PSD_TOLERANCE * largest) continue;
            const auto r = static_cast<std::size_t>(order(k));
            fault(line_of[r], field_of[r],
                  "not positive semi-definite: the LDLT pivot of row " + in_quotes(names_[r]) +
                      ", column " + in_quotes(names_[r]) + " is " + shortest_text(d(k)) +
                      " (tolerance " + shortest_text(PSD_TOLERANCE) +
                      " of the largest diagonal cell)");
            return;
        }
    }

    const std::string& path_;
    const std::string& key_;
    const std::vector<std::string>& items_;
    const std::vector<Parameter> parameters_;
    std::map<std::string, std::size_t> analysed_;
    std::map<std::string, int> in_table_;
    std::vector<std::string> names_;
    const std::vector<std::string>* header_ = nullptr;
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
                                  const std::string& key) {
    Reader reader(path, items, table_labels, model, key);
    return reader.read();
}

}  // namespace torvex::tables
