// The batch runs' exact closed areas (interval_areas) beside the dialogue's
// single-precision ones (closed_areas), per item over [-4, 4]: a 2PL item,
// and a free-c item whose groups differ in a and c (the dialogue's
// trapezoid sum; two crossings to find for the exact areas).
#include <benchmark/benchmark.h>

#include "indices/closed_areas.hpp"
#include "indices/interval_areas.hpp"

namespace {

using namespace torvex;

ItemParameters item(float a, float b, float c) {
    ItemParameters p;
    p[Parameter::A] = a;
    p[Parameter::B] = b;
    p[Parameter::C] = c;
    return p;
}

RunSettings run_of(ModelKind model) {
    return {.model = model, .has_matrices = false, .D = 1.703f, .equating = {1.1f, -0.2f},
            .theta_low = -4.0f, .theta_high = 4.0f};
}

template <bool EXACT>
void BM_Areas(benchmark::State& state) {
    const RunSettings run = run_of(state.range(0) == 2 ? ModelKind::TwoParameter
                                                       : ModelKind::ThreeParameterFreeC);
    const ItemParameters g1 = item(1.2f, 0.3f, 0.2f), g2 = item(0.9f, 0.6f, 0.15f);
    for (auto _ : state) {
        const ClosedAreas c = EXACT ? interval_areas(run, g1, g2) : closed_areas(run, g1, g2);
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK_TEMPLATE(BM_Areas, false)->Name("dialogue_closed_areas")->Arg(2)->Arg(3);
BENCHMARK_TEMPLATE(BM_Areas, true)->Name("interval_areas")->Arg(2)->Arg(3);

}  // namespace

BENCHMARK_MAIN();
