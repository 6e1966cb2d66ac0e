/*
 * Runs one kernel call per item: both groups' parameters are gathered from the spans, closed_areas
 * compares them, and the two areas go to CSA and CUA before the kernel's trace is replayed. The
 * settings in run are complete before the loop starts and are the same for every item.
 */
#include "steps/closed.hpp"

#include "indices/closed_areas.hpp"
#include "recio/parallel_items.hpp"
#include "recio/recio.hpp"
#include "recio/replay.hpp"
#include "recio/runtime.hpp"
#include "steps/item_reading.hpp"

namespace torvex {

// Signed and unsigned areas between the two curves over THETA1..THETA2.
void CLOSED(const std::int32_t& NPAR, const bool& FIXC, const float& D, const std::int32_t& NITEM,
            const float& A, const float& K, ConstItemSpan A1, ConstItemSpan B1,
            ConstItemSpan C1, ConstItemSpan A2, ConstItemSpan B2, ConstItemSpan C2,
            ItemSpan CSA, ItemSpan CUA, const float& THETA1, const float& THETA2) {
    recio::CallFrame frame("CLOSED");
    recio::write(recio::CONSOLE_OUT, "(1X,'CALCULATING CLOSED AREA MEASURES')");
    RunSettings run;
    run.model = model_kind(NPAR, FIXC);
    run.D = D;
    run.equating = {A, K};
    run.theta_low = THETA1;
    run.theta_high = THETA2;
    // The dialogue's closed areas take the one-parameter difficulties as
    // b2 + K.
    run.slope_on_one_parameter = false;
    using P = Parameter;
    recio::for_each_item(NITEM, [&](std::int32_t I) {
        const ItemParameters g1 =
            item_parameters(run.model, false, I, {{P::A, A1}, {P::B, B1}, {P::C, C1}});
        const ItemParameters g2 =
            item_parameters(run.model, false, I, {{P::A, A2}, {P::B, B2}, {P::C, C2}});
        Trace trace;
        const ClosedAreas r = closed_areas(run, g1, g2, &trace);
        CSA(I) = r.closed_signed_area;
        CUA(I) = r.closed_unsigned_area;
        recio::replay(trace);
    }, closed_areas_work(run));
}

}  // namespace torvex
