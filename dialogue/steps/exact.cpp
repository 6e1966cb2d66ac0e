#include "steps/exact.hpp"

#include "indices/exact_areas.hpp"
#include "recio/parallel_items.hpp"
#include "recio/recio.hpp"
#include "recio/replay.hpp"
#include "recio/runtime.hpp"
#include "steps/item_reading.hpp"

namespace torvex {
namespace {

constexpr const char* PROGRESS = "(1X,'CALCULATING EXACT AREA MEASURES'/)";

RunSettings exact_run(std::int32_t NPAR, bool FIXC, float D, float A, float K, bool VARCOV) {
    RunSettings run;
    run.model = model_kind(NPAR, FIXC);
    run.has_matrices = VARCOV;
    run.D = D;
    run.equating = {A, K};
    return run;
}

}  // namespace

// Exact signed and unsigned areas over the whole ability scale, without
// sampling variances.
void EXACT1(const std::int32_t& NPAR, const bool& FIXC, const float& D, const std::int32_t& NITEM,
            const float& A, const float& K, ConstItemSpan A1, ConstItemSpan B1,
            ConstItemSpan C1, ConstItemSpan A2, ConstItemSpan B2, ItemSpan ESA,
            ItemSpan EUA) {
    recio::CallFrame frame("EXACT1");
    recio::write(recio::CONSOLE_OUT, PROGRESS);
    const RunSettings run = exact_run(NPAR, FIXC, D, A, K, false);
    // The three-parameter model without a fixed c has no exact areas.
    if (!run.has(Statistic::ESA)) return;
    using P = Parameter;
    recio::for_each_item(NITEM, [&](std::int32_t I) {
        const ItemParameters g1 =
            item_parameters(run.model, false, I, {{P::A, A1}, {P::B, B1}, {P::C, C1}});
        const ItemParameters g2 = item_parameters(run.model, false, I, {{P::A, A2}, {P::B, B2}});
        Trace trace;
        const ExactAreas r = exact_areas(run, g1, g2, &trace);
        ESA(I) = r.signed_area;
        EUA(I) = r.unsigned_area;
        recio::replay(trace);
    }, EXACT_AREAS_WORK);
}

// Exact areas with their sampling variances, Z tests, H statistics and the
// moments of the unsigned area when the groups do not differ.
void EXACT(const std::int32_t& NPAR, const bool& FIXC, const float& D, const std::int32_t& NITEM,
           const float& A, const float& K, ConstItemSpan A1, ConstItemSpan B1,
           ConstItemSpan C1, ConstItemSpan VA1, ConstItemSpan VB1, ConstItemSpan CAB1,
           ConstItemSpan A2, ConstItemSpan B2, ConstItemSpan VA2, ConstItemSpan VB2,
           ConstItemSpan CAB2, ItemSpan ESA, ItemSpan VESA, ItemSpan ZESA,
           ItemSpan PESA, ItemSpan EUA, ItemSpan EEUA, ItemSpan VEUA, ItemSpan H,
           ItemSpan VH, ItemSpan ZH, ItemSpan PH) {
    recio::CallFrame frame("EXACT");
    recio::write(recio::CONSOLE_OUT, PROGRESS);
    const RunSettings run = exact_run(NPAR, FIXC, D, A, K, true);
    if (!run.has(Statistic::ESA)) return;
    using P = Parameter;
    recio::for_each_item(NITEM, [&](std::int32_t I) {
        const ItemParameters g1 = item_parameters(
            run.model, true, I,
            {{P::A, A1}, {P::B, B1}, {P::C, C1}, {P::VA, VA1}, {P::VB, VB1}, {P::CAB, CAB1}});
        const ItemParameters g2 = item_parameters(
            run.model, true, I, {{P::A, A2}, {P::B, B2}, {P::VA, VA2}, {P::VB, VB2}, {P::CAB, CAB2}});
        Trace trace;
        const ExactAreas r = exact_areas(run, g1, g2, &trace);
        ESA(I) = r.signed_area;
        VESA(I) = r.signed_area_variance;
        ZESA(I) = r.signed_area_z;
        PESA(I) = r.signed_area_p;
        EUA(I) = r.unsigned_area;
        EEUA(I) = r.expected_unsigned_area;
        VEUA(I) = r.unsigned_area_variance;
        // H and its test only for unequal discriminations: the entries of
        // the others keep what they hold.
        if (r.h != Status::EqualDiscriminations && r.h != Status::NotForModel) {
            H(I) = r.h_statistic;
            VH(I) = r.h_variance;
            ZH(I) = r.h_z;
            PH(I) = r.h_p;
        }
        recio::replay(trace);
    }, EXACT_AREAS_WORK);
}

}  // namespace torvex
