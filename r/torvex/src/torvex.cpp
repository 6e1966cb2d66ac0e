// The R package's entry points: data frames in, the batch run's outcome out
// as the columns of its CSV table, with the run's settings and linking.
// Nothing is written to the console: faults and warnings come back to the R
// functions, which raise them as R errors and warnings.
#include <Rcpp.h>

#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/dialogue_record_files.hpp"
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

