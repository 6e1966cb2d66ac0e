// The R package's entry points: data frames in, the batch run's outcome out
// as the columns of its CSV table, with the run's settings and linking.
// Nothing is written to the console: faults and warnings come back to the R
// functions, which raise them as R errors and warnings.
#include <Rcpp.h>

#include <toml++/toml.h>

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <exception>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "bridge/record_files.hpp"
#include "bridge/report_writer.hpp"
#include "common/status.hpp"
#include "csv/item_cells.hpp"
#include "indices/curve.hpp"
#include "linking/settings.hpp"
#include "numeric/shortest.hpp"
#include "run/in_memory.hpp"

namespace {

using namespace torvex;

// An R text as UTF-8: the R functions have made every text UTF-8 (or
// ASCII) before the call, so a text in another encoding is refused here
// rather than translated (a translation can raise an R error, which must
// not unwind C++ frames).
std::string utf8_text(SEXP cell, const std::string& where) {
    if (cell == NA_STRING) return "NA";
    const cetype_t encoding = Rf_getCharCE(cell);
    if (encoding != CE_UTF8 && encoding != CE_NATIVE)
        throw std::invalid_argument(where + " holds a text that is not in UTF-8; convert it with "
                                            "enc2utf8() or iconv(x, to = \"UTF-8\")");
    return std::string(CHAR(cell), static_cast<std::size_t>(LENGTH(cell)));
}

// An R vector's length as a count of rows.
std::size_t length_of(SEXP x) { return static_cast<std::size_t>(Rf_xlength(x)); }

// A frame as the R functions pass it: list(columns, labels, rows), the
// columns a named list of plain vectors (numbers or texts) `rows` long, the
// labels NULL or `rows` texts.  Checked again here, as nothing may be read
// past a vector's end whatever the caller sends; the frame's name places
// its faults.
tables::Frame frame_of(SEXP given, const std::string& name) {
    const std::string bad = name + ": not a frame as the R functions pass it";
    if (TYPEOF(given) != VECSXP || Rf_xlength(given) != 3) throw std::invalid_argument(bad);
    const SEXP columns = VECTOR_ELT(given, 0), labels = VECTOR_ELT(given, 1),
               rows = VECTOR_ELT(given, 2);
    if (TYPEOF(columns) != VECSXP || TYPEOF(rows) != REALSXP || Rf_xlength(rows) != 1 ||
        !(REAL(rows)[0] >= 0) || !(TYPEOF(labels) == STRSXP || labels == R_NilValue))
        throw std::invalid_argument(bad);
    tables::Frame frame;
    frame.name = name;
    frame.rows = static_cast<std::size_t>(REAL(rows)[0]);
    const SEXP names = Rf_getAttrib(columns, R_NamesSymbol);
    if (TYPEOF(names) != STRSXP || Rf_xlength(names) != Rf_xlength(columns))
        throw std::invalid_argument(name + ": its columns have no names");
    for (R_xlen_t k = 0; k < Rf_xlength(columns); ++k) {
        tables::FrameColumn column;
        column.name = utf8_text(STRING_ELT(names, k), name + ": a column name");
        const std::string where = name + ": column \"" + column.name + "\"";
        const SEXP cells = VECTOR_ELT(columns, k);
        const std::size_t n = length_of(cells);
        if (n != frame.rows)
            throw std::invalid_argument(where + " has " + std::to_string(n) + " values for " +
                                        std::to_string(frame.rows) + " rows");
        if (TYPEOF(cells) == STRSXP) {
            column.text = true;
            column.texts.reserve(n);
            for (std::size_t i = 0; i < n; ++i)
                column.texts.push_back(utf8_text(STRING_ELT(cells, static_cast<R_xlen_t>(i)), where));
        } else if (TYPEOF(cells) == REALSXP) {
            const double* v = REAL(cells);
            column.numbers.assign(v, v + n);
        } else if (TYPEOF(cells) == INTSXP) {
            const int* v = INTEGER(cells);
            column.numbers.reserve(n);
            for (std::size_t i = 0; i < n; ++i)
                column.numbers.push_back(v[i] == NA_INTEGER ? NAN : v[i]);
        } else {
            throw std::invalid_argument(where + " holds neither numbers nor texts");
        }
        frame.columns.push_back(std::move(column));
    }
    if (labels != R_NilValue) {
        if (length_of(labels) != frame.rows)
            throw std::invalid_argument(name + ": " + std::to_string(length_of(labels)) +
                                        " row names for " + std::to_string(frame.rows) + " rows");
        for (std::size_t i = 0; i < frame.rows; ++i) {
            const SEXP label = STRING_ELT(labels, static_cast<R_xlen_t>(i));
            frame.row_names.push_back(label == NA_STRING ? "" : utf8_text(label, name + ": a row name"));
        }
    }
    return frame;
}

// The settings as the R functions pass them: a list of settings, each
// list(key, value, array, argument) with the value an R text, number or
// logical (an array when `array`), or list(text, argument) for a setting of
// `set`, taken as written.  Each becomes "key=value" with the value written
// by toml++ (a whole number as a TOML integer), and the argument that gave it.
struct Settings {
    std::vector<std::string> texts, arguments;
};

// Element i of an R vector appended to a TOML array.
void push_toml(toml::array& values, SEXP value, R_xlen_t i, const std::string& argument) {
    switch (TYPEOF(value)) {
        case STRSXP: values.push_back(utf8_text(STRING_ELT(value, i), argument)); return;
        case LGLSXP: values.push_back(LOGICAL(value)[i] != 0); return;
        case REALSXP: {
            const double x = REAL(value)[i];
            if (std::isfinite(x) && x == std::trunc(x) && std::fabs(x) < 9.0e15)
                values.push_back(static_cast<std::int64_t>(x));
            else
                values.push_back(x);
            return;
        }
        default: throw std::invalid_argument(argument + ": not a text, a number or TRUE or FALSE");
    }
}

Settings typed_settings_of(SEXP given) {
    const std::string bad = "the settings are not as the R functions pass them";
    if (TYPEOF(given) != VECSXP) throw std::invalid_argument(bad);
    Settings out;
    for (R_xlen_t k = 0; k < Rf_xlength(given); ++k) {
        const SEXP entry = VECTOR_ELT(given, k);
        if (TYPEOF(entry) != VECSXP) throw std::invalid_argument(bad);
        std::map<std::string, SEXP> parts;
        const SEXP names = Rf_getAttrib(entry, R_NamesSymbol);
        if (TYPEOF(names) != STRSXP || Rf_xlength(names) != Rf_xlength(entry))
            throw std::invalid_argument(bad);
        for (R_xlen_t j = 0; j < Rf_xlength(entry); ++j)
            parts[CHAR(STRING_ELT(names, j))] = VECTOR_ELT(entry, j);
        const auto text_of = [&](const char* name) {
            const SEXP v = parts.count(name) ? parts[name] : R_NilValue;
            if (TYPEOF(v) != STRSXP || Rf_xlength(v) != 1) throw std::invalid_argument(bad);
            return utf8_text(STRING_ELT(v, 0), bad);
        };
        const std::string argument = text_of("argument");
        out.arguments.push_back(argument);
        if (parts.count("text")) {
            out.texts.push_back(text_of("text"));
            continue;
        }
        const SEXP value = parts.count("value") ? parts["value"] : R_NilValue;
        const SEXP array = parts.count("array") ? parts["array"] : R_NilValue;
        if (TYPEOF(array) != LGLSXP || Rf_xlength(array) != 1 || Rf_xlength(value) < 1)
            throw std::invalid_argument(bad);
        toml::array values;
        for (R_xlen_t i = 0; i < Rf_xlength(value); ++i) push_toml(values, value, i, argument);
        std::ostringstream written;
        if (LOGICAL(array)[0])
            written << values;
        else
            values[0].visit([&written](const auto& node) { written << node; });
        out.texts.push_back(text_of("key") + "=" + written.str());
    }
    return out;
}

// A covariance matrix as the R functions pass it: NULL, or list(values,
// rows, columns) with the cells by columns and the dimnames.
std::optional<tables::CovarianceInput> matrix_of(SEXP given, const std::string& name) {
    if (given == R_NilValue) return std::nullopt;
    const std::string bad = name + ": not a matrix as the R functions pass it";
    if (TYPEOF(given) != VECSXP || Rf_xlength(given) != 3) throw std::invalid_argument(bad);
    const SEXP values = VECTOR_ELT(given, 0), rows = VECTOR_ELT(given, 1),
               columns = VECTOR_ELT(given, 2);
    if (TYPEOF(values) != REALSXP || TYPEOF(rows) != STRSXP || TYPEOF(columns) != STRSXP ||
        length_of(values) != length_of(rows) * length_of(columns))
        throw std::invalid_argument(bad);
    tables::CovarianceInput m;
    m.name = name;
    for (R_xlen_t i = 0; i < Rf_xlength(rows); ++i)
        m.row_names.push_back(utf8_text(STRING_ELT(rows, i), name + ": a row name"));
    for (R_xlen_t j = 0; j < Rf_xlength(columns); ++j)
        m.column_names.push_back(utf8_text(STRING_ELT(columns, j), name + ": a column name"));
    m.values.assign(REAL(values), REAL(values) + length_of(values));
    return m;
}

// A fault as the R error says it: its place (the argument that gave a
// setting, the frame and row of a cell), then its message.
// The job keys that arguments of torvex_dif() and torvex_link() give, with
// the argument (a key ending in "." a table, whose keys are the list
// argument's elements).
constexpr std::pair<std::string_view, std::string_view> ARGUMENT_KEYS[] = {
    {"model.parameters", "model"},     {"model.metric", "metric"},
    {"model.d", "D"},                  {"model.matrices", "matrices"},
    {"model.fixed_c", "fixed_c"},      {"model.covariances", "covariances"},
    {"equating.a", "A"},               {"equating.k", "K"},
    {"linking.method", "method"},      {"linking.anchors", "anchors"},
    {"linking.adjust", "adjust"},      {"linking.alpha", "alpha"},
    {"linking.purify.", "purify$"},    {"linking.criterion.", "criterion$"},
    {"interval.theta", "interval"},    {"reference.covariance", "reference_vcov"},
    {"focal.covariance", "focal_vcov"},
};

bool key_character(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// A message of the job reader in the R functions' terms: each job key an
// argument gives named by the argument ("model.metric" as "metric"), the
// key that opens the message left out when the place already names it.
std::string in_r_terms(std::string message, bool placed_at_argument) {
    if (message.starts_with("missing key \"model.metric\": "))
        message = "metric is missing: give " + message.substr(28);
    for (const auto& [key, argument] : ARGUMENT_KEYS) {
        const bool table = key.ends_with('.');
        for (std::size_t at = message.find(key); at != std::string::npos;
             at = message.find(key, at + 1)) {
            if (at > 0 && (key_character(message[at - 1]) || message[at - 1] == '.')) continue;
            std::size_t end = at + key.size();
            if (table) {
                while (end < message.size() && key_character(message[end])) ++end;
                if (end == at + key.size()) continue;
            } else if (end < message.size() && (key_character(message[end]) || message[end] == '.')) {
                continue;
            }
            std::string replacement = std::string(argument) + message.substr(at + key.size(), end - at - key.size());
            if (at == 0 && placed_at_argument && message.compare(end, 2, ": ") == 0) {
                message.erase(0, end + 2);
                at = 0;
                continue;
            }
            message.replace(at, end - at, replacement);
        }
    }
    return message;
}

std::string fault_text(const Diagnostic& d, const std::vector<std::string>& settings,
                       const std::vector<std::string>& arguments) {
    std::string place = d.place.text();
    // A fault of a value the user gave as a job key (set =) keeps the key;
    // any other, of a run over frames, is said in the arguments' terms.
    bool from_set = false, at_argument = false;
    for (std::size_t i = 0; i < settings.size(); ++i) {
        if (d.place.setting != "--set " + settings[i]) continue;
        place = arguments[i];
        from_set = arguments[i] == settings[i];
        at_argument = !from_set;
    }
    const std::string message =
        settings.empty() || from_set ? d.message : in_r_terms(d.message, at_argument);
    if (d.place.setting.empty() && (d.place.file == "reference" || d.place.file == "focal") &&
        d.place.line > 0)
        place = d.place.file + ", row " + std::to_string(d.place.line);
    if (d.place.setting.empty() &&
        (d.place.file == "reference_vcov" || d.place.file == "focal_vcov")) {
        const std::string row = "row " + std::to_string(d.place.line),
                          column = "column " + std::to_string(d.place.column);
        place = d.place.file + (d.place.line > 0 && d.place.column > 0 ? ", " + row + ", " + column
                                : d.place.line > 0                     ? ", " + row
                                : d.place.column > 0                   ? ", " + column
                                                                       : std::string());
    }
    return place.empty() ? message : place + ": " + message;
}

// Every status the outputs name, in the core's order: the levels of the
// status factors.
std::vector<std::string> status_levels() {
    std::vector<std::string> names;
    for (int k = 0;; ++k) {
        const std::string name = status_name(static_cast<Status>(k));
        if (name == "unknown") break;
        names.push_back(name);
    }
    return names;
}

// A stored single-precision value as the double of its shortest decimal,
// the number the CSV output writes for it.
double shown(float value) {
    if (std::isnan(value)) return R_NaN;
    if (std::isinf(value)) return value > 0 ? R_PosInf : R_NegInf;
    const std::string text = shortest_text(value);
    double number = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), number);
    return number;
}

// Where the cells of the table's rows go: each column's raw R array,
// fetched on R's thread before any row is filled (the labels are kept as
// strings and made R strings on R's thread afterwards), so that blocks of
// rows can be filled on several threads without calling R.
struct Columns {
    std::vector<csv::CellKind> kinds;
    std::vector<double*> numbers;   // Number and Count columns
    std::vector<int*> integers;     // Index, Flag, Status and Word columns
    std::vector<std::string> labels;
};

// Fills row `row` of the columns from the cells item_cells hands out, in
// the columns' order.
class RowSink : public csv::CellSink {
public:
    RowSink(Columns& c, std::size_t row) : c_(c), row_(row) {}
    void index(std::size_t value) override { c_.integers[k_++][row_] = static_cast<int>(value); }
    void count(std::uint64_t value) override {
        c_.numbers[k_++][row_] = static_cast<double>(value);
    }
    void number(float value) override { c_.numbers[k_++][row_] = shown(value); }
    void text(std::string_view value) override {
        c_.labels[row_].assign(value);
        ++k_;
    }
    void flag(bool value) override { c_.integers[k_++][row_] = value ? 1 : 0; }
    void status(Status value) override { c_.integers[k_++][row_] = static_cast<int>(value) + 1; }
    void word(EtsClass value) override { c_.integers[k_++][row_] = static_cast<int>(value) + 1; }
    void empty() override {
        switch (c_.kinds[k_]) {
            case csv::CellKind::Number:
            case csv::CellKind::Count: c_.numbers[k_][row_] = NA_REAL; break;
            case csv::CellKind::Flag: c_.integers[k_][row_] = NA_LOGICAL; break;
            case csv::CellKind::Text: break;
            default: c_.integers[k_][row_] = NA_INTEGER; break;
        }
        ++k_;
    }

private:
    Columns& c_;
    std::size_t row_;
    std::size_t k_ = 0;
};

// Fills the rows of all items in blocks on as many threads as the
// computing steps use (OMP_NUM_THREADS), the calling thread among them.  A
// fault on any thread is raised here, after all have ended.
void fill_rows(const outcome::Outcome& o, Columns& c) {
    const std::size_t n = o.status.size();
    const auto most = static_cast<std::size_t>(std::max(1, omp_get_max_threads()));
    const std::size_t block = std::clamp<std::size_t>(n / (8 * most), 16, 1024);
    const std::size_t blocks = (n + block - 1) / block;
    const std::size_t threads = std::max<std::size_t>(1, std::min(most, blocks));
    std::vector<std::exception_ptr> faults(threads);
    std::atomic<std::size_t> next{0};
    auto work = [&](std::size_t t) {
        try {
            for (std::size_t b; (b = next.fetch_add(1)) < blocks;) {
                for (std::size_t i = b * block; i < std::min(n, (b + 1) * block); ++i) {
                    RowSink row(c, i);
                    csv::item_cells(o, i, row);
                }
            }
        } catch (...) {
            faults[t] = std::current_exception();
            next = blocks;
        }
    };
    // Standard threads, as many as OpenMP would run (the package's own code
    // is compiled without OpenMP); should one fail to start, fewer do the work.
    std::vector<std::thread> helpers;
    try {
        for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work, t);
    } catch (const std::system_error&) {
    }
    work(0);
    for (std::thread& h : helpers) h.join();
    for (const std::exception_ptr& f : faults)
        if (f) std::rethrow_exception(f);
}

// The item table as R vectors, filled from the run's typed cells by the
// columns of the CSV output (new statistics too): numbers as doubles
// (NaN where computed and not a number, NA where not computed), the item's
// number an integer, flags logical, statuses and the ETS class factors.
Rcpp::List items_frame(const outcome::Outcome& o) {
    const std::vector<csv::ItemColumn> columns = csv::item_columns(o);
    const std::size_t n = o.status.size(), width = columns.size();
    Columns c;
    c.kinds.resize(width);
    c.numbers.assign(width, nullptr);
    c.integers.assign(width, nullptr);
    c.labels.resize(n);
    Rcpp::List frame(width);
    std::vector<std::string> names;
    for (std::size_t k = 0; k < width; ++k) {
        using K = csv::CellKind;
        const K kind = c.kinds[k] = columns[k].kind;
        names.push_back(columns[k].name);
        const SEXPTYPE type = kind == K::Number || kind == K::Count ? REALSXP
                              : kind == K::Text                     ? STRSXP
                              : kind == K::Flag                     ? LGLSXP
                                                                    : INTSXP;
        frame[k] = Rf_allocVector(type, static_cast<R_xlen_t>(n));
        const SEXP column = frame[k];
        if (type == REALSXP) c.numbers[k] = REAL(column);
        else if (type == LGLSXP) c.integers[k] = LOGICAL(column);
        else if (type == INTSXP) c.integers[k] = INTEGER(column);
    }
    fill_rows(o, c);
    const Rcpp::CharacterVector status_words = Rcpp::wrap(status_levels());
    const Rcpp::CharacterVector classes = Rcpp::CharacterVector::create(
        ets_class_name(EtsClass::A), ets_class_name(EtsClass::B), ets_class_name(EtsClass::C));
    for (std::size_t k = 0; k < width; ++k) {
        const SEXP column = frame[k];
        if (c.kinds[k] == csv::CellKind::Text) {
            for (std::size_t i = 0; i < n; ++i)
                SET_STRING_ELT(column, static_cast<R_xlen_t>(i),
                               c.labels[i].empty() ? NA_STRING
                                                   : Rf_mkCharCE(c.labels[i].c_str(), CE_UTF8));
        } else if (c.kinds[k] == csv::CellKind::Status || c.kinds[k] == csv::CellKind::Word) {
            Rcpp::IntegerVector v(column);
            v.attr("levels") = c.kinds[k] == csv::CellKind::Status ? status_words : classes;
            v.attr("class") = "factor";
        }
    }
    frame.names() = Rcpp::wrap(names);
    return frame;
}

Rcpp::List settings_of(const outcome::Outcome& o) {
    const RunSettings& run = o.run;
    return Rcpp::List::create(
        Rcpp::Named("model") = std::string(model_info(run.model).name),
        Rcpp::Named("fixed_c") = model_info(run.model).FIXC,
        Rcpp::Named("matrices") = run.VARCOV, Rcpp::Named("D") = shown(run.D),
        Rcpp::Named("A") = shown(run.equating.A), Rcpp::Named("K") = shown(run.equating.K),
        Rcpp::Named("interval") = Rcpp::NumericVector::create(shown(run.THETA1), shown(run.THETA2)),
        Rcpp::Named("alpha") = o.alpha,
        Rcpp::Named("adjust") = std::string(linking::adjustment_word(o.adjust)),
        Rcpp::Named("match") = o.job.match, Rcpp::Named("covariances") = o.job.covariances,
        Rcpp::Named("title") = o.title);
}

// The DFIT indices' ability distribution and DTF: the settings, the
// distribution on the reference scale, the items DTF sums and its status.
Rcpp::List dfit_of(const outcome::Outcome& o) {
    const outcome::DfitRecord& d = o.dfit;
    const bool normal = d.settings.source == AbilitySource::Normal;
    return Rcpp::List::create(
        Rcpp::Named("DTF") = outcome::values_shown(d.dtf) ? shown(d.DTF) : NA_REAL,
        Rcpp::Named("status") = std::string(status_name(d.dtf)),
        Rcpp::Named("ability") = normal ? "normal" : "file",
        Rcpp::Named("mean") = d.mean, Rcpp::Named("sd") = d.sd,
        Rcpp::Named("points") = static_cast<double>(d.points),
        Rcpp::Named("items") = static_cast<double>(d.items),
        Rcpp::Named("file") = normal ? std::string() : d.settings.written,
        Rcpp::Named("column") = normal ? std::string() : d.settings.column);
}

// Replication's settings, or NULL when the run has none.
Rcpp::RObject replication_of(const outcome::Outcome& o) {
    if (!o.replication) return R_NilValue;
    const replication::Settings& r = o.replication->settings;
    return Rcpp::List::create(Rcpp::Named("draws") = r.draws,
                              Rcpp::Named("seed") = static_cast<double>(r.seed),
                              Rcpp::Named("null") = std::string(replication::null_word(r.null)),
                              Rcpp::Named("alpha") = r.alpha, Rcpp::Named("relink") = r.relink);
}

// The linking rounds: one row per round with its double-precision
// constants, the criterion and its evaluations; each round's anchors and
// flagged items (numbers from 1) as lists.
Rcpp::RObject linking_of(const outcome::Outcome& o) {
    if (!o.linking) return R_NilValue;
    const linking::Record& r = *o.linking;
    const std::size_t n = r.rounds.size();
    Rcpp::IntegerVector round(n), iterations(n), anchors(n);
    Rcpp::NumericVector A(n), K(n), criterion(n);
    Rcpp::List anchor_items(n), flagged(n);
    for (std::size_t i = 0; i < n; ++i) {
        const linking::Round& x = r.rounds[i];
        round[i] = static_cast<int>(i) + 1;
        A[i] = x.A;
        K[i] = x.K;
        criterion[i] = x.criterion;
        iterations[i] = x.iterations;
        anchors[i] = static_cast<int>(x.anchors.size());
        anchor_items[i] = Rcpp::wrap(x.anchors);
        flagged[i] = Rcpp::wrap(x.flagged);
    }
    Rcpp::DataFrame rounds = Rcpp::DataFrame::create(
        Rcpp::Named("round") = round, Rcpp::Named("A") = A, Rcpp::Named("K") = K,
        Rcpp::Named("criterion") = criterion, Rcpp::Named("iterations") = iterations,
        Rcpp::Named("anchors") = anchors);
    Rcpp::RObject errors = R_NilValue;
    if (r.error)
        errors = Rcpp::List::create(Rcpp::Named("A") = r.error->se_A, Rcpp::Named("K") = r.error->se_K,
                                    Rcpp::Named("cov_AK") = r.error->cov_AK,
                                    Rcpp::Named("from") = r.error->full_matrices
                                                              ? "full matrices"
                                                              : "own blocks");
    return Rcpp::List::create(
        Rcpp::Named("method") = std::string(linking::method_word(r.settings.method)),
        Rcpp::Named("rounds") = rounds, Rcpp::Named("anchors") = anchor_items,
        Rcpp::Named("flagged") = flagged, Rcpp::Named("settled") = r.settled,
        Rcpp::Named("standard_errors") = errors);
}

// What the R functions receive: the faults (empty when the run was done),
// the warnings, and the outcome's items, settings and linking.
// A message with its quoted parts (a cell's text, a label) left out: the
// same fault in another row reads the same.
std::string fault_kind(const std::string& message) {
    std::string kind;
    bool quoted = false;
    for (const char ch : message) {
        if (ch == '"') quoted = !quoted;
        if (!quoted) kind += ch;
    }
    return kind;
}

// The faults as the R error lists them: a fault of a frame's cell repeated
// in more than REPEATED rows (the same column and message but for the cell)
// is told once, with the count of rows, the first rows and the first
// message.
constexpr std::size_t REPEATED = 3, FIRST_ROWS = 5;

std::vector<std::string> fault_lines(const std::vector<Diagnostic>& faults,
                                     const std::vector<std::string>& settings,
                                     const std::vector<std::string>& arguments) {
    // Each fault of a frame's row by its frame and kind: the faults of each kind.
    std::vector<std::string> keys(faults.size());
    std::map<std::string, std::vector<std::size_t>> kinds;
    for (std::size_t k = 0; k < faults.size(); ++k) {
        const Diagnostic& d = faults[k];
        if (d.place.setting.empty() && d.place.line > 0 &&
            (d.place.file == "reference" || d.place.file == "focal")) {
            keys[k] = d.place.file + "\n" + fault_kind(d.message);
            kinds[keys[k]].push_back(k);
        }
    }
    std::vector<std::string> lines;
    for (std::size_t k = 0; k < faults.size(); ++k) {
        const std::vector<std::size_t>* kind = keys[k].empty() ? nullptr : &kinds[keys[k]];
        if (kind == nullptr || kind->size() < REPEATED) {
            lines.push_back(fault_text(faults[k], settings, arguments));
            continue;
        }
        if (kind->front() != k) continue;  // told with the first of its kind
        std::string rows;
        for (std::size_t r = 0; r < std::min(FIRST_ROWS, kind->size()); ++r)
            rows += (r == 0 ? "" : ", ") + std::to_string(faults[(*kind)[r]].place.line);
        if (kind->size() > FIRST_ROWS)
            rows += " and " + std::to_string(kind->size() - FIRST_ROWS) + " more";
        lines.push_back(faults[k].place.file + ", " + std::to_string(kind->size()) + " rows (" +
                        rows + "): " + faults[k].message + " (the first of them)");
    }
    return lines;
}

Rcpp::List result_of(const batch::Computed& c, bool with_items,
                     const std::vector<std::string>& settings,
                     const std::vector<std::string>& arguments) {
    const std::vector<std::string> faults = fault_lines(c.faults, settings, arguments);
    std::vector<std::string> warnings;
    std::istringstream lines(c.warnings);
    for (std::string line; std::getline(lines, line);) warnings.push_back(line);
    Rcpp::List out = Rcpp::List::create(Rcpp::Named("faults") = Rcpp::wrap(faults),
                                        Rcpp::Named("warnings") = Rcpp::wrap(warnings));
    if (c.outcome) {
        if (with_items) out["items"] = items_frame(*c.outcome);
        out["settings"] = settings_of(*c.outcome);
        out["linking"] = linking_of(*c.outcome);
        out["dfit"] = dfit_of(*c.outcome);
        out["replication"] = replication_of(*c.outcome);
    }
    return out;
}

// Thrown on the computing thread at its next check once the run is
// interrupted.
struct Cancelled {};

// Runs `work` (given the progress callback it passes to the run) on a
// thread of its own while R's thread waits for it, asking R every
// INTERRUPT_POLL whether the user pressed Ctrl-C: R is asked only from its
// own thread (Rcpp::checkUserInterrupt, which cannot unwind C++ frames by
// longjmp), and the computation never calls R.  On an interrupt the
// computation is told to stop at its next check (between blocks of items)
// and left to end on its own, holding its own copies of the inputs, while
// R gets its interrupt at once.  Should no thread start, the work runs here.
constexpr auto INTERRUPT_POLL = std::chrono::milliseconds(20);

template <class Work>
batch::Computed off_r_thread(Work work) {
    struct Shared {
        std::atomic<bool> cancel{false};
        std::promise<batch::Computed> done;
    };
    auto shared = std::make_shared<Shared>();
    std::future<batch::Computed> result = shared->done.get_future();
    const auto progress = [shared](std::size_t, std::size_t) {
        if (shared->cancel) throw Cancelled{};
    };
    const auto job = std::make_shared<Work>(std::move(work));
    std::thread worker;
    try {
        worker = std::thread([shared, progress, job] {
            try {
                shared->done.set_value((*job)(progress));
            } catch (...) {
                shared->done.set_exception(std::current_exception());
            }
        });
    } catch (const std::system_error&) {
        return (*job)([](std::size_t, std::size_t) { Rcpp::checkUserInterrupt(); });
    }
    while (result.wait_for(INTERRUPT_POLL) != std::future_status::ready) {
        try {
            Rcpp::checkUserInterrupt();
        } catch (...) {
            shared->cancel = true;
            worker.detach();
            throw;
        }
    }
    worker.join();
    return result.get();
}

}  // namespace

// [[Rcpp::export(.torvex_frames)]]
Rcpp::List torvex_frames(SEXP reference, SEXP focal, SEXP reference_vcov, SEXP focal_vcov,
                         SEXP typed_settings, bool link_only) {
    std::optional<tables::Frame> r, f;
    std::optional<tables::CovarianceInput> rv, fv;
    std::vector<std::string> settings, arguments;
    try {
        Settings given = typed_settings_of(typed_settings);
        settings = std::move(given.texts);
        arguments = std::move(given.arguments);
        r = frame_of(reference, "reference");
        f = frame_of(focal, "focal");
        rv = matrix_of(reference_vcov, "reference_vcov");
        fv = matrix_of(focal_vcov, "focal_vcov");
    } catch (const std::invalid_argument& e) {
        return Rcpp::List::create(Rcpp::Named("faults") = std::string(e.what()),
                                  Rcpp::Named("warnings") = Rcpp::CharacterVector());
    }
    const batch::Computed c = off_r_thread(
        [settings, link_only, r = std::move(*r), f = std::move(*f), rv = std::move(rv),
         fv = std::move(fv)](const batch::ProgressCallback& progress) {
            const batch::FrameMatrices matrices{rv ? &*rv : nullptr, fv ? &*fv : nullptr};
            return batch::compute_frames(settings, r, f, link_only, progress, matrices);
        });
    return result_of(c, !link_only, settings, arguments);
}

// [[Rcpp::export(.torvex_job)]]
Rcpp::List torvex_job(std::string path, std::vector<std::string> overrides, bool write) {
    const batch::Computed c =
        off_r_thread([path, overrides, write](const batch::ProgressCallback& progress) {
            const bridge::DialogueRecordFiles records;
            const bridge::DialogueReportWriter report;
            return batch::compute_job(path, overrides, records, progress,
                                      write ? &report : nullptr);
        });
    return result_of(c, true, {}, {});
}

// [[Rcpp::export(.torvex_curve)]]
Rcpp::NumericVector torvex_curve(Rcpp::NumericVector theta, double D, double a, double b,
                                 double c) {
    Rcpp::NumericVector p(theta.size());
    for (R_xlen_t i = 0; i < theta.size(); ++i)
        p[i] = PFUNC(static_cast<float>(theta[i]), static_cast<float>(D), static_cast<float>(a),
                     static_cast<float>(b), static_cast<float>(c));
    return p;
}
