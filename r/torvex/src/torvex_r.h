// The package's compiled code, by part: the R objects read into the
// batch runs' inputs (inputs.cpp), the faults said in the R functions'
// terms (messages.cpp), the run's outcome as R objects (results.cpp) and
// the computation off R's thread (interrupt.h); torvex.cpp holds the
// entry points.  No part calls an R function that can raise an R error
// while C++ frames are live, but through Rcpp at the entry points.
#pragma once

#include <new>

#include <Rcpp.h>

#include <optional>
#include <string>
#include <vector>

#include "common/diagnostic.hpp"
#include "parallel/pool.hpp"
#include "run/in_memory.hpp"
#include "tables/covariance.hpp"
#include "tables/frame.hpp"

namespace torvex_r {

// inputs.cpp: each throws std::invalid_argument with a message naming the
// argument when the object is not as the R functions pass it.
torvex::tables::Frame frame_of(SEXP given, const std::string& name);
std::optional<torvex::tables::CovarianceInput> matrix_of(SEXP given, const std::string& name);
struct Settings {
    std::vector<std::string> texts, arguments;
};
Settings typed_settings_of(SEXP given);

// messages.cpp: the faults as the R error lists them, one line each, with
// the kind of each ("input", "settings", "output", "internal"), which the R
// functions raise as the condition's classes.
struct FaultLines {
    std::vector<std::string> texts, kinds;
};
FaultLines fault_lines(const std::vector<torvex::Diagnostic>& faults,
                       const std::vector<std::string>& settings,
                       const std::vector<std::string>& arguments);

// The list the R functions receive for a call refused before any run: one
// fault of this kind.
Rcpp::List refused(const std::string& message, torvex::FaultKind kind);

// The threads argument of an R function for one call: > 0 for that call
// alone, 0 for what the process may use (its affinity mask and cgroup
// quota, or OMP_NUM_THREADS).
class CallThreads {
public:
    explicit CallThreads(int threads) { torvex::parallel::set_threads(threads, "threads argument"); }
    ~CallThreads() { torvex::parallel::set_threads(0); }
    CallThreads(const CallThreads&) = delete;
    CallThreads& operator=(const CallThreads&) = delete;
};

// The run's result, or a fault of the program when an exception escapes
// it (such as the torvex sources' exit or abort, which the package turns
// into one); memory that runs out and R's interrupt reach R as they are.
template <class Work>
Rcpp::List guarded(Work work) {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        return refused(e.what(), torvex::FaultKind::Internal);
    }
}

// results.cpp: what the R functions receive: the faults (empty when the
// run was done) and their kinds, the warnings, and the outcome's items (when asked for),
// settings, linking, DFIT and replication.
Rcpp::List result_of(const torvex::batch::Computed& c, bool with_items,
                     const std::vector<std::string>& settings,
                     const std::vector<std::string>& arguments);

}  // namespace torvex_r
