// The R package's entry points: data frames in, the batch run's outcome out
// as the columns of its CSV table, with the run's settings and linking.
// Nothing is written to the console: faults and warnings come back to the R
// functions, which raise them as R errors and warnings.
#include <Rcpp.h>

#include <charconv>
#include <cmath>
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

// The columns of the run's CSV table as R vectors: the writer's own header
// and cells, so that every column it has (new statistics too) is here.
// "number" is an integer, "label" a text, a status a factor, a flag (and
// anchor, purified) a logical; every other column a number, NA where the
// cell is empty (or a text, should its cells not be numbers).  Each row's
// cells go straight into their columns.
Rcpp::List items_frame(const outcome::Outcome& o) {
    std::ostringstream text;
    csv::write_csv(o, text);
    const std::string csv = text.str();
    tables::Splitter splitter(csv, tables::TableForm::Csv);
    tables::Record header;
    splitter.next(header);
    const std::size_t n = o.status.size(), width = header.fields.size();

    enum class Kind { Number, Integer, Text, Status, Flag };
    std::vector<Kind> kinds(width, Kind::Number);
    std::vector<SEXP> columns(width);
    Rcpp::List frame(width);
    for (std::size_t k = 0; k < width; ++k) {
        const std::string& name = header.fields[k];
        kinds[k] = name == "number"                  ? Kind::Integer
                   : name == "label"                 ? Kind::Text
                   : name.starts_with("status_")     ? Kind::Status
                   : name.starts_with("flag_") || name == "anchor" || name == "purified"
                       ? Kind::Flag
                       : Kind::Number;
        const SEXPTYPE type = kinds[k] == Kind::Number ? REALSXP
                              : kinds[k] == Kind::Text ? STRSXP
                              : kinds[k] == Kind::Flag ? LGLSXP
                                                       : INTSXP;
        frame[k] = Rf_allocVector(type, static_cast<R_xlen_t>(n));
        columns[k] = frame[k];
    }
    const std::vector<std::string> levels = status_levels();
    auto text_of = [](const std::string& cell) {
        return cell.empty() ? NA_STRING : Rf_mkCharCE(cell.c_str(), CE_UTF8);
    };
    std::vector<bool> numbers(width, true);  // every cell of a Number column is one
    tables::Record row;
    for (std::size_t i = 0; i < n && splitter.next(row); ++i) {
        for (std::size_t k = 0; k < width; ++k) {
            const std::string& cell = row.fields[k];
            switch (kinds[k]) {
                case Kind::Number:
                    if (numbers[k]) numbers[k] = cell_number(cell, REAL(columns[k])[i]);
                    break;
                case Kind::Integer: INTEGER(columns[k])[i] = std::stoi(cell); break;
                case Kind::Text: SET_STRING_ELT(columns[k], i, text_of(cell)); break;
                case Kind::Flag: LOGICAL(columns[k])[i] = cell.empty() ? NA_LOGICAL : cell == "1"; break;
                case Kind::Status: {
                    int& v = INTEGER(columns[k])[i];
                    v = NA_INTEGER;
                    for (std::size_t l = 0; l < levels.size(); ++l)
                        if (cell == levels[l]) v = static_cast<int>(l) + 1;
                    break;
                }
            }
        }
    }
    for (std::size_t k = 0; k < width; ++k) {
        if (kinds[k] == Kind::Status) {
            Rcpp::IntegerVector v(columns[k]);
            v.attr("levels") = Rcpp::wrap(levels);
            v.attr("class") = "factor";
        } else if (kinds[k] == Kind::Number && !numbers[k]) {
            // Read the column again as texts.
            Rcpp::CharacterVector t(static_cast<R_xlen_t>(n));
            tables::Splitter again(csv, tables::TableForm::Csv);
            again.next(row);
            for (std::size_t i = 0; i < n && again.next(row); ++i)
                SET_STRING_ELT(t, i, text_of(row.fields[k]));
            frame[k] = t;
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
    }
    return out;
}

// Between blocks of items, on R's thread: Ctrl-C ends the run (the
// exception unwinds the computation; Rcpp turns it into R's interrupt).
void check_interrupt(std::size_t, std::size_t) { Rcpp::checkUserInterrupt(); }

}  // namespace

// [[Rcpp::export(.torvex_frames)]]
Rcpp::List torvex_frames(Rcpp::List reference, Rcpp::RObject reference_labels, Rcpp::List focal,
                         Rcpp::RObject focal_labels, std::vector<std::string> settings,
                         std::vector<std::string> arguments, bool link_only) {
    const tables::Frame r = frame_of(reference, reference_labels, "reference");
    const tables::Frame f = frame_of(focal, focal_labels, "focal");
    const batch::Computed c = batch::compute_frames(settings, r, f, link_only, check_interrupt);
    return result_of(c, !link_only, settings, arguments);
}

// [[Rcpp::export(.torvex_job)]]
Rcpp::List torvex_job(std::string path, std::vector<std::string> overrides) {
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
