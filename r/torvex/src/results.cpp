// A run's outcome as R objects: the item table filled from the run's typed
// cells, the settings, linking, DFIT and replication.
#include "torvex_r.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <sstream>
#include <string_view>

#include "common/status.hpp"
#include "csv/item_cells.hpp"
#include "linking/settings.hpp"
#include "numeric/shortest.hpp"
#include "parallel/pool.hpp"

namespace torvex_r {

using namespace torvex;

namespace {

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
// fetched on R's thread before any row is filled (the texts, the labels
// and a calibration's statuses, are kept as strings per text column and
// made R strings on R's thread afterwards), so that blocks of
// rows can be filled on several threads without calling R.
struct Columns {
    std::vector<csv::CellKind> kinds;
    std::vector<double*> numbers;   // Number and Count columns
    std::vector<int*> integers;     // Index, Flag, Status, Word and Covariance columns
    std::vector<std::vector<std::string>> texts;  // Text columns: one per row; others empty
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
        c_.texts[k_][row_].assign(value);
        ++k_;
    }
    void flag(bool value) override { c_.integers[k_++][row_] = value ? 1 : 0; }
    void status(Status value) override { c_.integers[k_++][row_] = static_cast<int>(value) + 1; }
    void word(EtsClass value) override { c_.integers[k_++][row_] = static_cast<int>(value) + 1; }
    void covariance(replication::DrawCovariance value) override {
        c_.integers[k_++][row_] = static_cast<int>(value) + 1;
    }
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

// Fills the rows of all items in blocks on the process's pool of threads
// (as many as the computing steps use), the calling thread among them.  A
// fault in any block is raised here, after all have ended.
void fill_rows(const outcome::Outcome& o, Columns& c) {
    const std::size_t n = o.status.size();
    const auto most = static_cast<std::size_t>(std::max(1, parallel::threads()));
    // Blocks small enough that every thread has several, large enough that
    // handing one out costs little beside its rows.
    const std::size_t block = std::clamp<std::size_t>(n / (8 * most), 16, 1024);
    const std::size_t blocks = (n + block - 1) / block;
    parallel::for_each(blocks, 1, [&](std::size_t b) {
        for (std::size_t i = b * block; i < std::min(n, (b + 1) * block); ++i) {
            RowSink row(c, i);
            csv::item_cells(o, i, row);
        }
    });
}

// The item table as R vectors, filled from the run's typed cells by the
// columns of the CSV output (new statistics too): numbers as doubles
// (NaN where computed and not a number, NA where not computed), the item's
// number an integer, flags logical, statuses, the ETS class and the
// replication draws' covariance factors.
Rcpp::List items_frame(const outcome::Outcome& o) {
    const std::vector<csv::ItemColumn> columns = csv::item_columns(o);
    const std::size_t n = o.status.size(), width = columns.size();
    Columns c;
    c.kinds.resize(width);
    c.numbers.assign(width, nullptr);
    c.integers.assign(width, nullptr);
    c.texts.resize(width);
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
        if (kind == K::Text) c.texts[k].resize(n);
        if (type == REALSXP) c.numbers[k] = REAL(column);
        else if (type == LGLSXP) c.integers[k] = LOGICAL(column);
        else if (type == INTSXP) c.integers[k] = INTEGER(column);
    }
    fill_rows(o, c);
    const Rcpp::CharacterVector status_words = Rcpp::wrap(status_levels());
    const Rcpp::CharacterVector classes = Rcpp::CharacterVector::create(
        ets_class_name(EtsClass::A), ets_class_name(EtsClass::B), ets_class_name(EtsClass::C));
    // Levels in the enumeration's order, as covariance() stores them.
    const Rcpp::CharacterVector covariances = Rcpp::CharacterVector::create(
        replication::covariance_word(replication::DrawCovariance::PerItem),
        replication::covariance_word(replication::DrawCovariance::Full));
    for (std::size_t k = 0; k < width; ++k) {
        const SEXP column = frame[k];
        if (c.kinds[k] == csv::CellKind::Text) {
            for (std::size_t i = 0; i < n; ++i)
                SET_STRING_ELT(column, static_cast<R_xlen_t>(i),
                               c.texts[k][i].empty() ? NA_STRING
                                                     : Rf_mkCharCE(c.texts[k][i].c_str(), CE_UTF8));
        } else if (c.kinds[k] == csv::CellKind::Status || c.kinds[k] == csv::CellKind::Word ||
                   c.kinds[k] == csv::CellKind::Covariance) {
            Rcpp::IntegerVector v(column);
            v.attr("levels") = c.kinds[k] == csv::CellKind::Status ? status_words
                               : c.kinds[k] == csv::CellKind::Word ? classes
                                                                   : covariances;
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
        Rcpp::Named("fixed_c") = model_info(run.model).fixed_c,
        Rcpp::Named("matrices") = run.has_matrices, Rcpp::Named("D") = shown(run.D),
        Rcpp::Named("A") = shown(run.equating.A), Rcpp::Named("K") = shown(run.equating.K),
        Rcpp::Named("interval") = Rcpp::NumericVector::create(shown(run.theta_low), shown(run.theta_high)),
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
    const replication::IndexReplication& dtf = o.replication->dtf;
    const bool computed = dtf.status == Status::Computed;
    return Rcpp::List::create(Rcpp::Named("draws") = r.draws,
                              Rcpp::Named("seed") = static_cast<double>(r.seed),
                              Rcpp::Named("null") = std::string(replication::null_word(r.null)),
                              Rcpp::Named("alpha") = r.alpha, Rcpp::Named("relink") = r.relink,
                              Rcpp::Named("p_DTF") = computed ? shown(dtf.p) : NA_REAL,
                              Rcpp::Named("cutoff_DTF") = computed ? shown(dtf.cutoff) : NA_REAL,
                              Rcpp::Named("status_DTF") = std::string(status_name(dtf.status)));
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

}  // namespace

// What the R functions receive: the faults (empty when the run was done)
// with their kinds, the warnings, and the outcome's items, settings and
// linking.
Rcpp::List result_of(const batch::Computed& c, bool with_items,
                     const std::vector<std::string>& settings,
                     const std::vector<std::string>& arguments) {
    const FaultLines faults = fault_lines(c.faults, settings, arguments);
    std::vector<std::string> warnings;
    std::istringstream lines(c.warnings);
    for (std::string line; std::getline(lines, line);) warnings.push_back(line);
    Rcpp::List out = Rcpp::List::create(Rcpp::Named("faults") = Rcpp::wrap(faults.texts),
                                        Rcpp::Named("kinds") = Rcpp::wrap(faults.kinds),
                                        Rcpp::Named("warnings") = Rcpp::wrap(warnings));
    if (c.outcome) {
        if (with_items) out["items"] = items_frame(*c.outcome);
        out["settings"] = settings_of(*c.outcome);
        out["linking"] = linking_of(*c.outcome);
        out["dfit"] = dfit_of(*c.outcome);
        out["replication"] = replication_of(*c.outcome);
        out["threads"] = parallel::thread_words(parallel::thread_choice());
    }
    return out;
}

Rcpp::List refused(const std::string& message, FaultKind kind) {
    return Rcpp::List::create(Rcpp::Named("faults") = message,
                              Rcpp::Named("kinds") = std::string(fault_kind_word(kind)),
                              Rcpp::Named("warnings") = Rcpp::CharacterVector());
}

}  // namespace torvex_r
