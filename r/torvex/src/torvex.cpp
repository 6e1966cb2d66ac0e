// The R package's entry points: data frames in, the batch run's outcome out
// as the columns of its CSV table, with the run's settings and linking.
// Nothing is written to the console: faults and warnings come back to the R
// functions, which raise them as R errors and warnings.
#include <Rcpp.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/record_files.hpp"
#include "common/status.hpp"
#include "csv/write_csv.hpp"
#include "indices/curve.hpp"
#include "linking/settings.hpp"
#include "numeric/shortest.hpp"
#include "parallel/pool.hpp"
#include "run/in_memory.hpp"
#include "tables/records.hpp"

namespace {

using namespace torvex;

// An R list of columns (numbers or texts) and its row names as a frame;
// the frame's name places its faults.
tables::Frame frame_of(const Rcpp::List& columns, const Rcpp::RObject& row_names,
                       const std::string& name) {
    tables::Frame frame;
    frame.name = name;
    const Rcpp::CharacterVector names = columns.names();
    for (R_xlen_t k = 0; k < columns.size(); ++k) {
        tables::FrameColumn column;
        column.name = Rcpp::as<std::string>(names[k]);
        const SEXP cells = columns[k];
        const auto n = static_cast<std::size_t>(Rf_xlength(cells));
        if (k == 0) frame.rows = n;
        if (TYPEOF(cells) == STRSXP) {
            column.text = true;
            column.texts.reserve(n);
            for (std::size_t i = 0; i < n; ++i) {
                const SEXP cell = STRING_ELT(cells, static_cast<R_xlen_t>(i));
                column.texts.emplace_back(cell == NA_STRING ? "NA" : Rf_translateCharUTF8(cell));
            }
        } else if (TYPEOF(cells) == REALSXP) {
            const double* v = REAL(cells);
            column.numbers.assign(v, v + n);
        } else if (TYPEOF(cells) == INTSXP) {
            const int* v = INTEGER(cells);
            column.numbers.reserve(n);
            for (std::size_t i = 0; i < n; ++i)
                column.numbers.push_back(v[i] == NA_INTEGER ? NAN : v[i]);
        } else {
            Rcpp::stop(name + ": column \"" + column.name + "\" holds neither numbers nor texts");
        }
        frame.columns.push_back(std::move(column));
    }
    if (!Rf_isNull(row_names)) {
        for (R_xlen_t i = 0; i < Rf_xlength(row_names); ++i) {
            const SEXP label = STRING_ELT(row_names, i);
            frame.row_names.emplace_back(label == NA_STRING ? "" : Rf_translateCharUTF8(label));
        }
    }
    return frame;
}

// A fault as the R error says it: its place (the argument that gave a
// setting, the frame and row of a cell), then its message.
std::string fault_text(const Diagnostic& d, const std::vector<std::string>& settings,
                       const std::vector<std::string>& arguments) {
    std::string place = d.place.text();
    for (std::size_t i = 0; i < settings.size(); ++i)
        if (d.place.setting == "--set " + settings[i]) place = arguments[i];
    if (d.place.setting.empty() && (d.place.file == "reference" || d.place.file == "focal") &&
        d.place.line > 0)
        place = d.place.file + ", row " + std::to_string(d.place.line);
    return place.empty() ? d.message : place + ": " + d.message;
}

// The number of a CSV cell: empty is NA, "NaN" and "inf" as written;
// false when the cell is not a number.
bool cell_number(const std::string& cell, double& value) {
    if (cell.empty()) value = NA_REAL;
    else if (cell == "NaN") value = R_NaN;
    else if (cell == "inf") value = R_PosInf;
    else if (cell == "-inf") value = R_NegInf;
    else {
        const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
        return error == std::errc{} && end == cell.data() + cell.size();
    }
    return true;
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

// How a column of the CSV table becomes an R vector: "number" an integer,
// "label" a text, a status a factor, a flag (and anchor, purified) a
// logical; every other column a number.  A column already read is passed
// over.
enum class Kind { Number, Integer, Text, Status, Flag, Read };

Kind kind_of(const std::string& name) {
    if (name == "number") return Kind::Integer;
    if (name == "label") return Kind::Text;
    if (name.starts_with("status_")) return Kind::Status;
    if (name.starts_with("flag_") || name == "anchor" || name == "purified") return Kind::Flag;
    return Kind::Number;
}

// Where the cells of the table's rows go: each column's raw R array,
// fetched on R's thread before any row is read (a text column's cells are
// kept as strings and made R strings on R's thread afterwards), so that
// blocks of rows can be read on several threads without calling R.
struct Columns {
    std::vector<Kind> kinds;
    std::vector<double*> numbers;                  // Number columns
    std::vector<int*> integers;                    // Integer, Status and Flag columns
    std::vector<std::vector<std::string>> texts;   // Text columns, one string per row
    std::vector<std::string> levels;               // of the status factors
};

// Row i's cells into their columns.  A Number column's cell that is not a
// number clears its entry of `numeric` (the column is then read as texts).
void read_row(const tables::Record& row, std::size_t i, Columns& c, std::vector<char>& numeric) {
    for (std::size_t k = 0; k < c.kinds.size(); ++k) {
        const std::string& cell = row.fields[k];
        switch (c.kinds[k]) {
            case Kind::Number:
                if (numeric[k]) numeric[k] = cell_number(cell, c.numbers[k][i]);
                break;
            case Kind::Integer: c.integers[k][i] = std::stoi(cell); break;
            case Kind::Text: c.texts[k][i] = cell; break;
            case Kind::Flag: c.integers[k][i] = cell.empty() ? NA_LOGICAL : cell == "1"; break;
            case Kind::Status: {
                int& v = c.integers[k][i];
                v = NA_INTEGER;
                for (std::size_t l = 0; l < c.levels.size(); ++l)
                    if (cell == c.levels[l]) v = static_cast<int>(l) + 1;
                break;
            }
            case Kind::Read: break;
        }
    }
}

// Writes the rows of items [first, last) as the CSV writer does and reads
// them into their columns.
void read_rows(const outcome::Outcome& o, std::size_t first, std::size_t last, Columns& c,
               std::vector<char>& numeric) {
    std::ostringstream out;
    csv::write_csv_rows(o, first, last, out);
    const std::string text = out.str();
    tables::Splitter splitter(text, tables::TableForm::Csv);
    tables::Record row;
    for (std::size_t i = first; i < last && splitter.next(row); ++i) read_row(row, i, c, numeric);
}

// Runs read_rows over the items in blocks on the process's pool of
// threads (as many as the computing steps use), the calling thread among
// them; clears `numeric[k]` where some block found a cell of column k that
// is not a number.  A fault in any block is raised here, after all have
// ended.
void read_all_rows(const outcome::Outcome& o, Columns& c, std::vector<char>& numeric) {
    const std::size_t n = o.status.size();
    const auto most = static_cast<std::size_t>(std::max(1, parallel::threads()));
    // Blocks small enough that every thread has several (an even load for a
    // bank of a hundred items too), large enough that a block's writer and
    // splitter cost little beside its rows.
    const std::size_t block = std::clamp<std::size_t>(n / (8 * most), 16, 1024);
    const std::size_t blocks = (n + block - 1) / block;
    // Each block's own record of the columns that hold numbers alone.
    std::vector<std::vector<char>> found(blocks, numeric);
    parallel::for_each(blocks, 1, [&](std::size_t b) {
        read_rows(o, b * block, std::min(n, (b + 1) * block), c, found[b]);
    });
    for (const std::vector<char>& f : found)
        for (std::size_t k = 0; k < numeric.size(); ++k) numeric[k] = numeric[k] && f[k];
}

// The columns of the run's CSV table as R vectors: the writer's own header
// and cells, so that every column it has (new statistics too) is here, NA
// where a cell is empty; a Number column whose cells are not all numbers
// is a text column.
Rcpp::List items_frame(const outcome::Outcome& o) {
    std::ostringstream head;
    csv::write_csv_header(o, head);
    const std::string head_text = head.str();
    tables::Splitter head_splitter(head_text, tables::TableForm::Csv);
    tables::Record header;
    head_splitter.next(header);
    const std::size_t n = o.status.size(), width = header.fields.size();

    Columns c;
    c.kinds.resize(width);
    c.numbers.assign(width, nullptr);
    c.integers.assign(width, nullptr);
    c.texts.resize(width);
    c.levels = status_levels();
    Rcpp::List frame(width);
    for (std::size_t k = 0; k < width; ++k) {
        const Kind kind = c.kinds[k] = kind_of(header.fields[k]);
        const SEXPTYPE type = kind == Kind::Number ? REALSXP
                              : kind == Kind::Text ? STRSXP
                              : kind == Kind::Flag ? LGLSXP
                                                   : INTSXP;
        frame[k] = Rf_allocVector(type, static_cast<R_xlen_t>(n));
        const SEXP column = frame[k];
        if (kind == Kind::Number) c.numbers[k] = REAL(column);
        else if (kind == Kind::Text) c.texts[k].resize(n);
        else if (kind == Kind::Flag) c.integers[k] = LOGICAL(column);
        else c.integers[k] = INTEGER(column);
    }
    std::vector<char> numeric(width, 1);
    read_all_rows(o, c, numeric);

    auto text_of = [](const std::string& cell) {
        return cell.empty() ? NA_STRING : Rf_mkCharCE(cell.c_str(), CE_UTF8);
    };
    std::vector<std::size_t> reread;  // Number columns to be read again as texts
    for (std::size_t k = 0; k < width; ++k) {
        if (c.kinds[k] == Kind::Text) {
            const SEXP column = frame[k];
            for (std::size_t i = 0; i < n; ++i)
                SET_STRING_ELT(column, static_cast<R_xlen_t>(i), text_of(c.texts[k][i]));
        } else if (c.kinds[k] == Kind::Status) {
            Rcpp::IntegerVector v(frame[k]);
            v.attr("levels") = Rcpp::wrap(c.levels);
            v.attr("class") = "factor";
        } else if (c.kinds[k] == Kind::Number && !numeric[k]) {
            frame[k] = Rcpp::CharacterVector(static_cast<R_xlen_t>(n));
            reread.push_back(k);
        }
    }
    if (!reread.empty()) {
        // Those columns' cells as texts, on the threads again.
        Columns again;
        again.kinds.assign(width, Kind::Read);
        again.texts.resize(width);
        for (std::size_t k : reread) {
            again.kinds[k] = Kind::Text;
            again.texts[k].resize(n);
        }
        read_all_rows(o, again, numeric);
        for (std::size_t k : reread) {
            const SEXP column = frame[k];
            for (std::size_t i = 0; i < n; ++i)
                SET_STRING_ELT(column, static_cast<R_xlen_t>(i), text_of(again.texts[k][i]));
        }
    }
    frame.names() = Rcpp::wrap(header.fields);
    return frame;
}

// A stored single-precision value as the outputs write it, read back.
double shown(float value) {
    double number = NA_REAL;
    cell_number(shortest_text(value), number);
    return number;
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
                                                              ? "covariance files"
                                                              : "own blocks");
    return Rcpp::List::create(
        Rcpp::Named("method") = std::string(linking::method_word(r.settings.method)),
        Rcpp::Named("rounds") = rounds, Rcpp::Named("anchors") = anchor_items,
        Rcpp::Named("flagged") = flagged, Rcpp::Named("settled") = r.settled,
        Rcpp::Named("standard_errors") = errors);
}

// What the R functions receive: the faults (empty when the run was done),
// the warnings, and the outcome's items, settings and linking.
Rcpp::List result_of(const batch::Computed& c, bool with_items,
                     const std::vector<std::string>& settings,
                     const std::vector<std::string>& arguments) {
    std::vector<std::string> faults;
    for (const Diagnostic& d : c.faults) faults.push_back(fault_text(d, settings, arguments));
    std::vector<std::string> warnings;
    std::istringstream lines(c.warnings);
    for (std::string line; std::getline(lines, line);) warnings.push_back(line);
    Rcpp::List out = Rcpp::List::create(Rcpp::Named("faults") = Rcpp::wrap(faults),
                                        Rcpp::Named("warnings") = Rcpp::wrap(warnings));
    if (c.outcome) {
        if (with_items) out["items"] = items_frame(*c.outcome);
        out["settings"] = settings_of(*c.outcome);
        out["linking"] = linking_of(*c.outcome);
        out["threads"] = parallel::thread_words(parallel::thread_choice());
    }
    return out;
}

// The threads argument of an R function for one call: > 0 for that call
// alone, 0 for what the process may use (its affinity mask and cgroup
// quota, or OMP_NUM_THREADS).
class CallThreads {
public:
    explicit CallThreads(int threads) { parallel::set_threads(threads, "threads argument"); }
    ~CallThreads() { parallel::set_threads(0); }
    CallThreads(const CallThreads&) = delete;
    CallThreads& operator=(const CallThreads&) = delete;
};

// Between blocks of items, on R's thread: Ctrl-C ends the run (the
// exception unwinds the computation; Rcpp turns it into R's interrupt).
void check_interrupt(std::size_t, std::size_t) { Rcpp::checkUserInterrupt(); }

}  // namespace

// [[Rcpp::export(.torvex_frames)]]
Rcpp::List torvex_frames(Rcpp::List reference, Rcpp::RObject reference_labels, Rcpp::List focal,
                         Rcpp::RObject focal_labels, std::vector<std::string> settings,
                         std::vector<std::string> arguments, bool link_only, int threads) {
    const CallThreads call(threads);
    const tables::Frame r = frame_of(reference, reference_labels, "reference");
    const tables::Frame f = frame_of(focal, focal_labels, "focal");
    const batch::Computed c = batch::compute_frames(settings, r, f, link_only, check_interrupt);
    return result_of(c, !link_only, settings, arguments);
}

// [[Rcpp::export(.torvex_job)]]
Rcpp::List torvex_job(std::string path, std::vector<std::string> overrides, int threads) {
    const CallThreads call(threads);
    const bridge::DialogueRecordFiles records;
    const batch::Computed c = batch::compute_job(path, overrides, records, check_interrupt);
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
