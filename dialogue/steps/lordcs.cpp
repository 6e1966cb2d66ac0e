/*
 * Tests each item for a difference between the groups, from the parameters, variances and
 * covariances that item_parameters gathers for the model. The settings are filled in once, before
 * the loop. For each item lord_chi_square returns a status with its numbers, and the status
 * decides whether they are stored and the trace replayed.
 */
#include "steps/lordcs.hpp"

#include "indices/lord.hpp"
#include "steps/item_reading.hpp"
#include "recio/parallel_items.hpp"
#include "recio/recio.hpp"
#include "recio/replay.hpp"
#include "recio/runtime.hpp"

namespace torvex {

// Lord's chi-square of every item and its upper-tail probability; an item
// whose summed matrix is not positive is announced on the console and keeps
// 0 and 0.
void LORDCS(const std::int32_t& NPAR, const bool& FIXC, const std::int32_t& NITEM, const float& A,
            const float& K, ConstItemSpan A1, ConstItemSpan B1, ConstItemSpan C1,
            ConstItemSpan VA1, ConstItemSpan VB1, ConstItemSpan VC1,
            ConstItemSpan CAB1, ConstItemSpan CAC1, ConstItemSpan CBC1,
            ConstItemSpan A2, ConstItemSpan B2, ConstItemSpan C2, ConstItemSpan VA2,
            ConstItemSpan VB2, ConstItemSpan VC2, ConstItemSpan CAB2,
            ConstItemSpan CAC2, ConstItemSpan CBC2, ItemSpan CHI, ItemSpan PCHI) {
    recio::CallFrame frame("LORDCS");
    recio::write(recio::CONSOLE_OUT, "(1X,'CALCULATING LORD CHI-SQUARE'/)");
    RunSettings run;
    run.model = model_kind(NPAR, FIXC);
    // Has to agree with the true given to item_parameters below, which lets the variances and
    // covariances be read.
    run.has_matrices = true;
    run.equating = {A, K};
    using P = Parameter;
    recio::for_each_item(NITEM, [&](std::int32_t I) {
        const ItemParameters g1 = item_parameters(
            run.model, true, I,
            {{P::A, A1}, {P::B, B1}, {P::C, C1}, {P::VA, VA1}, {P::VB, VB1}, {P::VC, VC1},
             {P::CAB, CAB1}, {P::CAC, CAC1}, {P::CBC, CBC1}});
        const ItemParameters g2 = item_parameters(
            run.model, true, I,
            {{P::A, A2}, {P::B, B2}, {P::C, C2}, {P::VA, VA2}, {P::VB, VB2}, {P::VC, VC2},
             {P::CAB, CAB2}, {P::CAC, CAC2}, {P::CBC, CBC2}});
        Trace trace;
        const LordChiSquare chi = lord_chi_square(run, g1, g2, &trace);
        // The return comes before both stores, so the item's entries are left as they were. If
        // they started at zero, test_status later reads the pair as NotComputed. The item's trace
        // is not replayed either.
        if (chi.status == Status::BadDeterminant) {
            recio::write(recio::CONSOLE_OUT, "(1X,'ITEM ',I3,' HAS BAD DETERMINANT!'/)", {I});
            return;
        }
        CHI(I) = chi.chi_square;
        PCHI(I) = chi.chi_square_p;
        recio::replay(trace);
    }, LORD_CHI_SQUARE_WORK);
}

}  // namespace torvex
