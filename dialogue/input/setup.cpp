/*
 * Packs the flat argument lists of the two readers into a record layout and two sets of group
 * arrays, then leaves the opening, skipping, reading and comparing to read_parameter_files. The
 * entry points differ in the flag that says whether variances follow the parameters on an item
 * record. ABORT passes through by reference and brings the outcome back.
 */
#include "input/setup.hpp"

#include "input/read_files.hpp"
#include "recio/runtime.hpp"

namespace torvex {

void SETUP(const std::int32_t& NPAR, const bool& FIXC, const std::int32_t& NITEM,
           const Text64& FILE1, const std::int32_t& NSKIP1, const Text64& FMT1,
           const Text64& FILE2, const std::int32_t& NSKIP2, const Text64& FMT2, bool& ABORT,
           ItemArray& A1, ItemArray& B1, ItemArray& C1, ItemArray& VA1, ItemArray& VB1,
           ItemArray& VC1, ItemArray& CAB1, ItemArray& CAC1, ItemArray& CBC1, ItemArray& A2,
           ItemArray& B2, ItemArray& C2, ItemArray& VA2, ItemArray& VB2, ItemArray& VC2,
           ItemArray& CAB2, ItemArray& CAC2, ItemArray& CBC2) {
    recio::CallFrame frame("SETUP");
    // The braces fill GroupArrays by position, variances before covariances. Item records use
    // another order, with CAB between VA and VB.
    read_parameter_files({model_kind(NPAR, FIXC), true}, NITEM, FILE1, NSKIP1, FMT1, FILE2, NSKIP2, FMT2,
                         ABORT, {A1, B1, C1, VA1, VB1, VC1, CAB1, CAC1, CBC1},
                         {A2, B2, C2, VA2, VB2, VC2, CAB2, CAC2, CBC2});
}

void SETUP1(const std::int32_t& NPAR, const bool& FIXC, const std::int32_t& NITEM,
            const Text64& FILE1, const std::int32_t& NSKIP1, const Text64& FMT1,
            const Text64& FILE2, const std::int32_t& NSKIP2, const Text64& FMT2, bool& ABORT,
            ItemArray& A1, ItemArray& B1, ItemArray& C1, ItemArray& A2, ItemArray& B2,
            ItemArray& C2) {
    recio::CallFrame frame("SETUP1");
    // The variance and covariance spans stay empty; with the flag false, read_item never indexes
    // them.
    read_parameter_files({model_kind(NPAR, FIXC), false}, NITEM, FILE1, NSKIP1, FMT1, FILE2, NSKIP2, FMT2,
                         ABORT, {A1, B1, C1}, {A2, B2, C2});
}

}  // namespace torvex
