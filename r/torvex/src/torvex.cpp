// The R package's entry points: data frames in, the batch run's outcome out
// as the columns of its CSV table, with the run's settings and linking.
// Nothing is written to the console: faults and warnings come back to the R
// functions, which raise them as R errors and warnings.
#include <Rcpp.h>

#include <cmath>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/dialogue_record_files.hpp"
#include "calibration/calibrate.hpp"
#include "bridge/dialogue_report_writer.hpp"
#include "indices/curve.hpp"
#include "interrupt.h"
#include "parallel/pool.hpp"
#include "run/in_memory.hpp"
#include "torvex_r.h"

using namespace torvex;
using namespace torvex_r;

// [[Rcpp::export(.torvex_frames)]]
Rcpp::List torvex_frames(SEXP reference, SEXP focal, SEXP reference_vcov, SEXP focal_vcov,
                         SEXP typed_settings, bool link_only, int threads) {
    const CallThreads call(threads);
    std::optional<tables::Frame> r, f;
    std::optional<tables::CovarianceInput> rv, fv;
    std::vector<std::string> settings, arguments;
    // The R functions pass the settings as the C++ side reads them: any
    // other list is a fault of the program.  The frames and matrices are
    // checked again here, their faults the input's.
    try {
        Settings given = typed_settings_of(typed_settings);
        settings = std::move(given.texts);
        arguments = std::move(given.arguments);
    } catch (const std::invalid_argument& e) {
        return refused(e.what(), FaultKind::Internal);
    }
    try {
        r = frame_of(reference, "reference");
        f = frame_of(focal, "focal");
        rv = matrix_of(reference_vcov, "reference_vcov");
        fv = matrix_of(focal_vcov, "focal_vcov");
    } catch (const std::invalid_argument& e) {
        return refused(e.what(), FaultKind::Input);
    }
    return guarded([&] {
        const batch::Computed c = off_r_thread(
            [settings, link_only, r = std::move(*r), f = std::move(*f), rv = std::move(rv),
             fv = std::move(fv)](const batch::ProgressCallback& progress) {
                const batch::FrameMatrices matrices{rv ? &*rv : nullptr, fv ? &*fv : nullptr};
                return batch::compute_frames(settings, r, f, link_only, progress, matrices);
            });
        return result_of(c, !link_only, settings, arguments);
    });
}

// [[Rcpp::export(.torvex_job)]]
Rcpp::List torvex_job(std::string path, std::vector<std::string> overrides, bool write,
                      int threads) {
    const CallThreads call(threads);
    return guarded([&] {
        const batch::Computed c =
            off_r_thread([path, overrides, write](const batch::ProgressCallback& progress) {
                const bridge::DialogueRecordFiles records;
                const bridge::DialogueReportWriter report;
                return batch::compute_job(path, overrides, records, progress,
                                          write ? &report : nullptr);
            });
        return result_of(c, true, {}, {});
    });
}

// [[Rcpp::export(.torvex_curve)]]
Rcpp::NumericVector torvex_curve(Rcpp::NumericVector theta, double D, double a, double b,
                                 double c) {
    Rcpp::NumericVector p(theta.size());
    for (R_xlen_t i = 0; i < theta.size(); ++i)
        p[i] = curve_height(static_cast<float>(theta[i]), static_cast<float>(D), static_cast<float>(a),
                     static_cast<float>(b), static_cast<float>(c));
    return p;
}


// One group's calibration from a frame of responses: the estimates and
// their standard errors and statuses by item, the covariance matrix with
// its names (PREFIX.LABEL, as a covariance file's), and the run's figures.
// [[Rcpp::export(.torvex_calibrate)]]
Rcpp::List torvex_calibrate(SEXP responses, SEXP typed_settings, std::string weight,
                            std::string count, int threads) {
    const CallThreads call(threads);
    std::optional<tables::Frame> frame;
    Settings given;
    try {
        given = typed_settings_of(typed_settings);
        frame = frame_of(responses, "responses");
    } catch (const std::invalid_argument& e) {
        return refused(e.what(), FaultKind::Internal);
    }
    return guarded([&]() -> Rcpp::List {
    // Off R's thread, each EM cycle asking whether the user pressed Ctrl-C.
    const batch::CalibratedFrame c = off_r_thread(
        [texts = given.texts, f = std::move(*frame), weight,
         count](const batch::ProgressCallback& progress) {
            return batch::calibrate_frame(texts, f, weight, count,
                                          [&progress](const char*, int, bool) { progress(0, 0); });
        });
    if (!c.faults.empty() || (!c.group.result && !c.group.mixed)) {
        const FaultLines lines = fault_lines(c.faults, given.texts, given.arguments);
        return Rcpp::List::create(Rcpp::Named("faults") = Rcpp::wrap(lines.texts),
                                  Rcpp::Named("kinds") = Rcpp::wrap(lines.kinds));
    }
    auto matrix_of = [](const std::optional<tables::CovarianceInput>& input) -> Rcpp::RObject {
        if (!input) return R_NilValue;
        const auto k = static_cast<int>(input->row_names.size());
        Rcpp::NumericMatrix matrix(k, k, input->values.begin());
        Rcpp::rownames(matrix) = Rcpp::wrap(input->row_names);
        Rcpp::colnames(matrix) = Rcpp::wrap(input->column_names);
        return matrix;
    };
    if (c.group.mixed) {
        // Items scored 0..m: the parameter table as the calibration writes
        // it (label, model, a, b1..bm, their variances and covariances),
        // with the SE of a and each item's status; the covariance matrix
        // named a.LABEL, b1.LABEL, ...
        const calibration::MixedCalibration& r = *c.group.mixed;
        Rcpp::List parameters;
        Rcpp::CharacterVector names;
        for (const tables::FrameColumn& col : c.group.frame.columns) {
            if (col.text) {
                parameters.push_back(Rcpp::wrap(col.texts));
            } else {
                Rcpp::NumericVector v(col.numbers.size());
                for (std::size_t i = 0; i < col.numbers.size(); ++i)
                    v[static_cast<R_xlen_t>(i)] = std::isnan(col.numbers[i]) ? NA_REAL : col.numbers[i];
                parameters.push_back(v);
            }
            names.push_back(col.name);
        }
        const std::size_t n = r.items.size();
        Rcpp::NumericVector se_a(n), sx2(n), sx2_df(n), p_sx2(n);
        Rcpp::CharacterVector status(n), status_sx2(n);
        for (std::size_t i = 0; i < n; ++i) {
            const calibration::MixedItemEstimate& e = r.items[i];
            se_a[i] = item_model_info(e.model).unit_slope || std::isnan(e.se_a) ? NA_REAL : e.se_a;
            status[i] = calibration::status_name(e.status);
            // S-X^2 item fit over the summed scores 0..M: NA where not computed.
            const calibration::ItemFit* f = c.group.fit ? &c.group.fit->items[i] : nullptr;
            sx2[i] = !f || std::isnan(f->statistic) ? NA_REAL : f->statistic;
            sx2_df[i] = f && f->df >= 1 ? f->df : NA_REAL;
            p_sx2[i] = !f || std::isnan(f->p) ? NA_REAL : f->p;
            status_sx2[i] = f ? calibration::status_name(f->status) : "";
        }
        parameters.push_back(se_a);
        names.push_back("se_a");
        parameters.push_back(status);
        names.push_back("status");
        for (auto [column, name] : {std::pair<SEXP, const char*>{sx2, "sx2"}, {sx2_df, "sx2_df"},
                                    {p_sx2, "p_sx2"}, {status_sx2, "status_sx2"}}) {
            parameters.push_back(column);
            names.push_back(name);
        }
        parameters.attr("names") = names;
        return Rcpp::List::create(
            Rcpp::Named("faults") = Rcpp::CharacterVector(), Rcpp::Named("parameters") = parameters,
            Rcpp::Named("vcov") = matrix_of(c.group.written_covariance),
            Rcpp::Named("log_likelihood") = r.log_likelihood, Rcpp::Named("aic") = r.aic,
            Rcpp::Named("bic") = r.bic, Rcpp::Named("persons") = r.persons,
            Rcpp::Named("cycles") = r.cycles,
            Rcpp::Named("status") = std::string(calibration::status_name(r.status)),
            Rcpp::Named("messages") = Rcpp::wrap(r.messages), Rcpp::Named("polytomous") = true);
    }
    const calibration::Calibration& r = *c.group.result;
    const ModelInfo& m = model_info(c.model);
    const std::size_t n = r.items.size();
    Rcpp::NumericVector a(n), b(n), cc(n), se_a(n), se_b(n), se_c(n), sx2(n), sx2_df(n), p_sx2(n);
    Rcpp::CharacterVector status(n), status_sx2(n);
    for (std::size_t i = 0; i < n; ++i) {
        const calibration::ItemEstimate& e = r.items[i];
        a[i] = e.a;
        b[i] = e.b;
        cc[i] = e.c;
        se_a[i] = m.has_a ? e.se_a : NA_REAL;
        se_b[i] = e.se_b;
        se_c[i] = m.free_c ? e.se_c : NA_REAL;
        status[i] = calibration::status_name(e.status);
        // S-X^2 item fit: NA where not computed (and df below 1).
        const calibration::ItemFit& f = c.group.fit->items[i];
        sx2[i] = std::isnan(f.statistic) ? NA_REAL : f.statistic;
        sx2_df[i] = f.df >= 1 ? f.df : NA_REAL;
        p_sx2[i] = std::isnan(f.p) ? NA_REAL : f.p;
        status_sx2[i] = calibration::status_name(f.status);
    }
    Rcpp::List parameters = Rcpp::List::create(
        Rcpp::Named("label") = Rcpp::wrap(c.group.data.items), Rcpp::Named("a") = a,
        Rcpp::Named("b") = b, Rcpp::Named("c") = cc, Rcpp::Named("se_a") = se_a,
        Rcpp::Named("se_b") = se_b, Rcpp::Named("se_c") = se_c, Rcpp::Named("status") = status,
        Rcpp::Named("sx2") = sx2, Rcpp::Named("sx2_df") = sx2_df, Rcpp::Named("p_sx2") = p_sx2,
        Rcpp::Named("status_sx2") = status_sx2);
    const Rcpp::RObject vcov = matrix_of(c.group.covariance);
    return Rcpp::List::create(
        Rcpp::Named("faults") = Rcpp::CharacterVector(), Rcpp::Named("parameters") = parameters,
        Rcpp::Named("vcov") = vcov, Rcpp::Named("log_likelihood") = r.log_likelihood,
        Rcpp::Named("aic") = r.aic, Rcpp::Named("bic") = r.bic,
        Rcpp::Named("persons") = r.persons, Rcpp::Named("cycles") = r.cycles,
        Rcpp::Named("status") = std::string(calibration::status_name(r.status)),
        Rcpp::Named("messages") = Rcpp::wrap(r.messages));
    });
}
