// Reading parameter tables: the file is taken in whole, split into records
// (CSV or whitespace fields), the header row's names are matched against the
// column names, and every row fills one entry of each recognised column.
#include "tables/read_table.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>
#include <unordered_map>

#include "common/quoted.hpp"
#include "numeric/single.hpp"

namespace torvex::tables {
namespace {

// The columns a header can name.  Standard errors fill the variance of
// their parameter.
enum class Slot { Label, A, B, C, VA, VB, VC, CAB, CAC, CBC, SeA, SeB, SeC };
constexpr int SLOT_COUNT = 13;

struct ColumnName {
    Slot slot;
    std::string_view canonical;
    std::string_view meaning;
    std::vector<std::string_view> aliases;
};

const std::vector<ColumnName>& column_names() {
    static const std::vector<ColumnName> names = {
        {Slot::Label, "label", "the item's label",
         {"item", "name", "id", "item_id", "itemid", "item_name"}},
        {Slot::A, "a", "discrimination", {"slope", "disc", "discrimination", "alpha", "a1"}},
        {Slot::B, "b", "difficulty", {"difficulty", "threshold", "beta", "loc", "location"}},
        {Slot::C, "c", "lower asymptote",
         {"g", "guess", "guessing", "asymptote", "lower"}},
        {Slot::VA, "va", "variance of a", {"var_a", "vara", "var(a)"}},
        {Slot::VB, "vb", "variance of b", {"var_b", "varb", "var(b)"}},
        {Slot::VC, "vc", "variance of c", {"var_c", "varc", "var(c)", "var_g", "var(g)"}},
        {Slot::CAB, "cab", "covariance of a and b",
         {"cov_ab", "cov_ba", "covab", "cov(a,b)", "cov(b,a)"}},
        {Slot::CAC, "cac", "covariance of a and c",
         {"cov_ac", "cov_ca", "covac", "cov(a,c)", "cov(c,a)", "cov_ag", "cov(a,g)"}},
        {Slot::CBC, "cbc", "covariance of b and c",
         {"cov_bc", "cov_cb", "covbc", "cov(b,c)", "cov(c,b)", "cov_bg", "cov(b,g)"}},
        {Slot::SeA, "se_a", "standard error of a", {"sea", "a_se", "se(a)", "se_slope"}},
        {Slot::SeB, "se_b", "standard error of b", {"seb", "b_se", "se(b)", "se_difficulty"}},
        {Slot::SeC, "se_c", "standard error of c",
         {"sec", "c_se", "se(c)", "se_g", "g_se", "se(g)"}},
    };
    return names;
}

const ColumnName& column_name(Slot slot) { return column_names()[static_cast<int>(slot)]; }

std::string lower_trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::optional<Slot> slot_of(std::string_view header) {
    const std::string name = lower_trimmed(header);
    for (const ColumnName& column : column_names()) {
        if (name == column.canonical) return column.slot;
        for (std::string_view alias : column.aliases) {
            if (name == alias) return column.slot;
        }
    }
    return std::nullopt;
}

// The slot whose values a column gives: standard errors give variances.
Slot stored_slot(Slot slot) {
    switch (slot) {
        case Slot::SeA: return Slot::VA;
        case Slot::SeB: return Slot::VB;
        case Slot::SeC: return Slot::VC;
        default: return slot;
    }
}

std::vector<float>* column_of(GroupParameters& g, Slot slot) {
    switch (stored_slot(slot)) {
        case Slot::A: return &g[Parameter::A];
        case Slot::B: return &g[Parameter::B];
        case Slot::C: return &g[Parameter::C];
        case Slot::VA: return &g[Parameter::VA];
        case Slot::VB: return &g[Parameter::VB];
        case Slot::VC: return &g[Parameter::VC];
        case Slot::CAB: return &g[Parameter::CAB];
        case Slot::CAC: return &g[Parameter::CAC];
        case Slot::CBC: return &g[Parameter::CBC];
        default: return nullptr;
    }
}

const std::vector<float>* column_of(const GroupParameters& g, Slot slot) {
    return column_of(const_cast<GroupParameters&>(g), slot);
}

// One record of the file: its fields and the line it starts on, or what
// kept it from being split.
struct Record {
    int line = 0;
    std::vector<std::string> fields;
    std::string fault;
};

// Splits the text into records of either form, line by line.
class Splitter {
public:
    Splitter(std::string_view text, TableForm form) : text_(text), form_(form) {}

    // Passes over `count` lines, whatever they hold.
    void skip_lines(int count) {
        for (int i = 0; i < count && pos_ < text_.size(); ++i) {
            while (pos_ < text_.size() && !at_line_end()) ++pos_;
            end_line();
        }
    }

    // The next record; false at the end of the text.
    bool next(Record& record) {
        record = Record{};
        for (;;) {
            if (pos_ >= text_.size()) return false;
            if (form_ == TableForm::Whitespace) skip_blanks();
            if (at_line_end()) {  // an empty line
                end_line();
                continue;
            }
            if (form_ == TableForm::Whitespace && text_[pos_] == '#') {  // a comment
                while (pos_ < text_.size() && !at_line_end()) ++pos_;
                end_line();
                continue;
            }
            break;
        }
        record.line = line_;
        if (form_ == TableForm::Csv) {
            csv_record(record);
        } else {
            whitespace_record(record);
        }
        return true;
    }

private:
    bool at_line_end() const {
        return pos_ >= text_.size() || text_[pos_] == '\n' || text_[pos_] == '\r';
    }
    // Passes over the line end at pos_ (CR LF, LF or CR), if any.
    void end_line() {
        if (pos_ >= text_.size()) return;
        if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
        ++pos_;
        ++line_;
    }
    void skip_blanks() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
    }
    void rest_of_line() {
        while (!at_line_end()) ++pos_;
        end_line();
    }

    // A quoted field from its opening quote: doubled quotes stand for one,
    // line ends are kept when `multiline`.  False when it is not closed.
    bool quoted(std::string& field, bool multiline) {
        ++pos_;
        for (;;) {
            if (pos_ >= text_.size() || (!multiline && at_line_end())) return false;
            const char c = text_[pos_];
            if (c == '"') {
                if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
                    field += '"';
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                return true;
            }
            if (c == '\n' || (c == '\r' && !(pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n'))) {
                ++line_;
            }
            field += c;
            ++pos_;
        }
    }

    void csv_record(Record& record) {
        for (;;) {
            std::string field;
            if (pos_ < text_.size() && text_[pos_] == '"') {
                if (!quoted(field, true)) {
                    record.fault = "a quoted field is not closed before the end of the file";
                    return;
                }
                if (!at_line_end() && text_[pos_] != ',') {
                    record.fault = "field " + std::to_string(record.fields.size() + 1) +
                                   " has text after its closing quote";
                    rest_of_line();
                    return;
                }
            } else {
                while (!at_line_end() && text_[pos_] != ',') field += text_[pos_++];
            }
            record.fields.push_back(std::move(field));
            if (at_line_end()) {
                end_line();
                return;
            }
            ++pos_;  // the comma
        }
    }

    void whitespace_record(Record& record) {
        for (;;) {
            skip_blanks();
            if (at_line_end()) {
                end_line();
                return;
            }
            std::string field;
            if (text_[pos_] == '"') {
                if (!quoted(field, false)) {
                    record.fault = "a quoted field is not closed before the end of the line";
                    rest_of_line();
                    return;
                }
                if (!at_line_end() && text_[pos_] != ' ' && text_[pos_] != '\t') {
                    record.fault = "field " + std::to_string(record.fields.size() + 1) +
                                   " has text after its closing quote";
                    rest_of_line();
                    return;
                }
            } else {
                while (!at_line_end() && text_[pos_] != ' ' && text_[pos_] != '\t') {
                    field += text_[pos_++];
                }
            }
            record.fields.push_back(std::move(field));
        }
    }

    std::string_view text_;
    TableForm form_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

// A cell as the text of a number, without its blanks and a leading plus:
// an optional sign, digits with an optional point, an optional exponent.
// Nothing when the cell is anything else.
std::optional<std::string_view> number_text(std::string_view cell) {
    const std::size_t first = cell.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::nullopt;
    cell = cell.substr(first, cell.find_last_not_of(" \t") - first + 1);
    const std::size_t sign = (cell[0] == '+' || cell[0] == '-') ? 1 : 0;
    // Digits or a point must come first: no "inf", "nan" or hexadecimal.
    if (sign >= cell.size() ||
        !(std::isdigit(static_cast<unsigned char>(cell[sign])) || cell[sign] == '.')) {
        return std::nullopt;
    }
    const std::string_view body = cell[0] == '+' ? cell.substr(1) : cell;
    double value = 0.0;
    const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (end != body.data() + body.size()) return std::nullopt;
    if (error != std::errc{} && error != std::errc::result_out_of_range) return std::nullopt;
    return body;
}

// A number's text as a double; beyond the range of double an infinity or a
// zero of its sign.
double to_double(std::string_view text) {
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        return std::strtod(std::string(text).c_str(), nullptr);
    }
    return value;
}

// A number's text as the nearest float, rounded once from the decimal as the
// record readers do; beyond the range of float an infinity or a zero of its
// sign.
float to_float(std::string_view text) {
    float value = 0.0f;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        const double wide = to_double(text);
        if (std::fabs(wide) >= 1.0) return wide > 0 ? INFINITY : -INFINITY;
        return text[0] == '-' ? -0.0f : 0.0f;
    }
    return value;
}

// At most this many faults of single cells are listed for one file; the
// rest are counted in one more fault.
constexpr std::size_t MAX_CELL_FAULTS = 20;

class TableReader {
public:
    TableReader(const std::string& path, TableReading& reading) : path_(path), r_(reading) {}

    void run(TableForm form, int skip);

private:
    void fault(int line, std::string column, std::string message) {
        r_.faults.push_back({path_, line, std::move(column), std::move(message)});
    }
    void cell_fault(int line, const std::string& column, std::string message) {
        if (cell_faults_++ < MAX_CELL_FAULTS) fault(line, column, std::move(message));
    }
    bool read_header(const Record& header);
    void read_row(const Record& row);

    const std::string& path_;
    TableReading& r_;
    // Per field of the header: the slot it fills, if any.
    std::vector<std::optional<Slot>> slots_;
    std::size_t cell_faults_ = 0;
};

bool TableReader::read_header(const Record& header) {
    Table& table = r_.table;
    if (!header.fault.empty()) {
        fault(header.line, "", "the header row cannot be read: " + header.fault);
        return false;
    }
    std::optional<std::size_t> filled[SLOT_COUNT];  // the field that fills each stored slot
    for (std::size_t i = 0; i < header.fields.size(); ++i) {
        const std::string& name = header.fields[i];
        table.header.push_back(name);
        std::optional<Slot> slot = slot_of(name);
        if (slot) {
            const int stored = static_cast<int>(stored_slot(*slot));
            if (filled[stored]) {
                fault(header.line, name,
                      "the columns " + in_quotes(header.fields[*filled[stored]]) + " and " +
                          in_quotes(name) + " both give the " +
                          std::string(column_name(stored_slot(*slot)).meaning) +
                          "; keep one of them");
                slot.reset();
            } else {
                filled[stored] = i;
            }
        }
        slots_.push_back(slot);
    }
    for (const ColumnName& column : column_names()) {
        if (filled[static_cast<int>(column.slot)]) table.present.emplace_back(column.canonical);
    }
    return true;
}

void TableReader::read_row(const Record& row) {
    if (!row.fault.empty()) {
        fault(row.line, "", row.fault);
        return;
    }
    if (row.fields.size() != slots_.size()) {
        fault(row.line, "",
              "the row has " + std::to_string(row.fields.size()) + " fields, but the header names " +
                  std::to_string(slots_.size()) + " columns");
        return;
    }
    Table& table = r_.table;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (!slots_[i]) continue;
        const std::string& header = table.header[i];
        const std::string& cell = row.fields[i];
        if (*slots_[i] == Slot::Label) {
            const std::size_t first = cell.find_first_not_of(" \t");
            std::string label =
                first == std::string::npos
                    ? std::string()
                    : cell.substr(first, cell.find_last_not_of(" \t") - first + 1);
            if (label.empty()) cell_fault(row.line, header, "the item's label is empty");
            table.labels.push_back(std::move(label));
            continue;
        }
        std::vector<float>& column = *column_of(table.columns, *slots_[i]);
        const std::optional<std::string_view> text = number_text(cell);
        const bool standard_error = stored_slot(*slots_[i]) != *slots_[i];
        float stored = NAN;
        if (!text) {
            cell_fault(row.line, header, "not a number: " + in_quotes(cell));
        } else if (standard_error && to_double(*text) < 0.0) {
            cell_fault(row.line, header, "a standard error cannot be negative: " + in_quotes(cell));
        } else {
            // A standard error is squared into its variance in double
            // precision and stored once.
            if (standard_error) {
                const double se = to_double(*text);
                stored = to_single(se * se);
            } else {
                stored = to_float(*text);
            }
            if (!std::isfinite(stored)) {
                cell_fault(row.line, header,
                           "beyond single precision (about 3.4e38): " + in_quotes(cell));
            }
        }
        column.push_back(stored);
    }
}

void TableReader::run(TableForm form, int skip) {
    std::error_code error;
    if (std::filesystem::is_directory(path_, error)) {
        fault(0, "", "cannot open the table: it is a folder");
        return;
    }
    std::ifstream in(path_, std::ios::binary);
    if (!in) {
        fault(0, "", std::string("cannot open the table: ") + std::strerror(errno));
        return;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string text = std::move(bytes).str();

    std::string_view body = text;
    constexpr std::string_view BOM = "\xEF\xBB\xBF";
    if (body.substr(0, BOM.size()) == BOM) body.remove_prefix(BOM.size());

    Splitter splitter(body, form);
    splitter.skip_lines(std::max(skip, 0));
    Record record;
    if (!splitter.next(record)) {
        fault(0, "", "the table has no header row" +
                         (skip > 0 ? " after the " + std::to_string(skip) + " lines skipped"
                                   : std::string()));
        return;
    }
    const int header_line = record.line;
    if (!read_header(record)) return;
    std::size_t rows_read = 0;
    while (splitter.next(record)) {
        read_row(record);
        ++rows_read;
    }
    if (cell_faults_ > MAX_CELL_FAULTS) {
        fault(0, "", "and " + std::to_string(cell_faults_ - MAX_CELL_FAULTS) +
                         " more cells that cannot be read");
    }
    if (rows_read == 0) fault(header_line, "", "the table has no item rows after its header row");
}

// The columns a model reads, in the order the messages name them.
std::vector<Slot> needed_slots(ModelKind model, bool VARCOV) {
    switch (model) {
        case ModelKind::OneParameter:
            return VARCOV ? std::vector{Slot::B, Slot::VB} : std::vector{Slot::B};
        case ModelKind::TwoParameter:
            return VARCOV ? std::vector{Slot::A, Slot::B, Slot::VA, Slot::CAB, Slot::VB}
                          : std::vector{Slot::A, Slot::B};
        case ModelKind::ThreeParameterFixedC:
            return VARCOV ? std::vector{Slot::A, Slot::B, Slot::C, Slot::VA, Slot::CAB, Slot::VB}
                          : std::vector{Slot::A, Slot::B, Slot::C};
        case ModelKind::ThreeParameterFreeC:
            return VARCOV ? std::vector{Slot::A, Slot::B, Slot::C, Slot::VA, Slot::CAB, Slot::VB,
                                        Slot::CAC, Slot::CBC, Slot::VC}
                          : std::vector{Slot::A, Slot::B, Slot::C};
    }
    return {};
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

bool has(const Table& table, Slot slot) {
    const std::string_view name = column_name(slot).canonical;
    return std::find(table.present.begin(), table.present.end(), name) != table.present.end();
}

// Up to 20 labels in quotes, then how many more.
std::string some_labels(const std::vector<std::string>& labels) {
    constexpr std::size_t LIMIT = 20;
    std::string text;
    for (std::size_t i = 0; i < labels.size() && i < LIMIT; ++i) {
        if (i > 0) text += ", ";
        text += in_quotes(labels[i]);
    }
    if (labels.size() > LIMIT) text += " and " + std::to_string(labels.size() - LIMIT) + " more";
    return text;
}

}  // namespace

TableReading read_table(const std::string& path, TableForm form, int skip) {
    TableReading reading;
    TableReader(path, reading).run(form, skip);
    return reading;
}

std::size_t rows(const Table& table) {
    std::size_t n = table.labels.size();
    for (Parameter p : ALL_PARAMETERS) n = std::max(n, table.columns[p].size());
    return n;
}

std::vector<TableFault> check_columns(const Table& table, const std::string& path, ModelKind model,
                                      bool VARCOV) {
    const std::vector<Slot> needed = needed_slots(model, VARCOV);
    std::vector<std::string> names;
    for (Slot slot : needed) names.emplace_back(column_name(slot).canonical);
    std::string found = table.header.empty() ? std::string("none") : std::string();
    for (std::size_t i = 0; i < table.header.size() && i < 20; ++i) {
        if (i > 0) found += ", ";
        found += in_quotes(table.header[i]);
    }
    if (table.header.size() > 20) found += " and " + std::to_string(table.header.size() - 20) + " more";

    std::vector<TableFault> faults;
    for (Slot slot : needed) {
        if (has(table, slot)) continue;
        const ColumnName& column = column_name(slot);
        std::string names_it = "\"" + std::string(column.canonical) + "\"";
        for (std::string_view alias : column.aliases) names_it += ", \"" + std::string(alias) + "\"";
        const Slot se = slot == Slot::VA ? Slot::SeA : slot == Slot::VB ? Slot::SeB
                      : slot == Slot::VC ? Slot::SeC : slot;
        if (se != slot) {
            names_it += ", or its standard error \"" + std::string(column_name(se).canonical) + "\"";
        }
        faults.push_back({path, 0, std::string(column.canonical),
                          "no column gives the " + std::string(column.meaning) + ": " +
                              model_name(model) + (VARCOV ? " with matrices" : "") + " needs " +
                              listed(names) + "; name the column " + names_it +
                              " (the table's columns are " + found + ")"});
    }
    return faults;
}

GroupParameters model_columns(const Table& table, ModelKind model, bool VARCOV) {
    const std::size_t n = rows(table);
    GroupParameters g;
    g.resize(n);
    for (Slot slot : needed_slots(model, VARCOV)) {
        const std::vector<float>& from = *column_of(table.columns, slot);
        std::copy_n(from.begin(), std::min(n, from.size()), column_of(g, slot)->begin());
    }
    return g;
}

Matching match_items(const Table& reference, const std::string& reference_path,
                     const Table& focal, const std::string& focal_path) {
    Matching m;
    const std::size_t n_reference = rows(reference);
    const std::size_t n_focal = rows(focal);
    const bool by_label = !reference.labels.empty() && !focal.labels.empty();
    if (!by_label) {
        if (n_reference != n_focal) {
            m.faults.push_back(
                {focal_path, 0, "",
                 "the focal table has " + std::to_string(n_focal) +
                     " items and the reference table " + reference_path + " has " +
                     std::to_string(n_reference) +
                     "; without labels in both tables items are matched by position, so the "
                     "counts must agree"});
            return m;
        }
        m.focal_of_reference.resize(n_reference);
        for (std::size_t i = 0; i < n_reference; ++i) m.focal_of_reference[i] = static_cast<int>(i);
        return m;
    }

    // Rows by label, and the labels found twice.
    auto index = [&m](const Table& table, const std::string& path) {
        std::unordered_map<std::string, int> rows_of;
        std::vector<std::string> twice;
        for (std::size_t i = 0; i < table.labels.size(); ++i) {
            if (!rows_of.emplace(table.labels[i], static_cast<int>(i)).second) {
                twice.push_back(table.labels[i]);
            }
        }
        if (!twice.empty()) {
            m.faults.push_back({path, 0, "label",
                                "labels found more than once: " + some_labels(twice) +
                                    "; every item needs its own label"});
        }
        return rows_of;
    };
    const std::unordered_map<std::string, int> reference_rows = index(reference, reference_path);
    const std::unordered_map<std::string, int> focal_rows = index(focal, focal_path);

    std::vector<std::string> reference_only, focal_only;
    m.focal_of_reference.assign(reference.labels.size(), -1);
    for (std::size_t i = 0; i < reference.labels.size(); ++i) {
        auto found = focal_rows.find(reference.labels[i]);
        if (found == focal_rows.end()) {
            reference_only.push_back(reference.labels[i]);
        } else {
            m.focal_of_reference[i] = found->second;
        }
    }
    for (const std::string& label : focal.labels) {
        if (reference_rows.count(label) == 0) focal_only.push_back(label);
    }
    if (!reference_only.empty()) {
        m.faults.push_back({reference_path, 0, "label",
                            "labels found in the reference group only: " +
                                some_labels(reference_only)});
    }
    if (!focal_only.empty()) {
        m.faults.push_back({focal_path, 0, "label",
                            "labels found in the focal group only: " + some_labels(focal_only)});
    }
    if (!m.faults.empty()) m.focal_of_reference.clear();
    return m;
}

}  // namespace torvex::tables
