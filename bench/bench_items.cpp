// Items per second of the computing routines on a large item bank: 100,000
// three-parameter items with free lower asymptotes and variance-covariance
// matrices, closed interval -4..4 (800 trapezoid steps per item), through
// the steps a run with matrices takes (Lord's chi-square, exact areas,
// closed-interval areas).  Argument: the number of threads, 0 for every core.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "common/columns.hpp"
#include "driver/calls.hpp"
#include "recio/parallel_items.hpp"

#include "quiet_console.hpp"

namespace {

using namespace torvex;

constexpr std::int32_t ITEMS = 100000;

struct Bank {
    std::int32_t NPAR = 3;
    bool FIXC = false;
    float D = 1.702f;
    std::int32_t NITEM = ITEMS;
    float A = 1.1f;
    float K = -0.2f;
    float THETA1 = -4.0f;
    float THETA2 = 4.0f;
    GroupColumns g1, g2;
};

struct Results {
    std::vector<float> CHI, PCHI, ESA, VESA, ZESA, PESA, EUA, EEUA, VEUA, H, VH, ZH, PH, CSA, CUA;
};

Bank bank() {
    Bank b;
    std::mt19937 random(7);
    auto in = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    for (GroupColumns* g : {&b.g1, &b.g2}) {
        for (std::vector<float>* c : {&g->A, &g->B, &g->C, &g->VA, &g->VB, &g->VC, &g->CAB,
                                      &g->CAC, &g->CBC}) {
            c->resize(ITEMS);
        }
        for (std::size_t i = 0; i < ITEMS; ++i) {
            g->A[i] = in(0.5f, 2.0f);
            g->B[i] = in(-2.5f, 2.5f);
            g->C[i] = in(0.05f, 0.3f);
            g->VA[i] = in(0.01f, 0.05f);
            g->VB[i] = in(0.01f, 0.05f);
            g->VC[i] = in(0.001f, 0.005f);
            g->CAB[i] = in(-0.003f, 0.003f);
            g->CAC[i] = in(-0.0005f, 0.0005f);
            g->CBC[i] = in(-0.0005f, 0.0005f);
        }
    }
    return b;
}

void BM_ComputingRoutines(benchmark::State& state) {
    const Bank b = bank();
    Results r;
    for (std::vector<float>* c : {&r.CHI, &r.PCHI, &r.ESA, &r.VESA, &r.ZESA, &r.PESA, &r.EUA,
                                  &r.EEUA, &r.VEUA, &r.H, &r.VH, &r.ZH, &r.PH, &r.CSA, &r.CUA}) {
        c->assign(ITEMS, 0.0f);
    }
    recio::set_item_threads(static_cast<int>(state.range(0)));
    bench::QuietConsole console;
    for (auto _ : state) {
        calls::lordcs(b, b.g1, b.g2, r);
        calls::exact(b, b.g1, b.g2, r);
        calls::closed(b, b.g1, b.g2, r);
        benchmark::DoNotOptimize(r.CUA.data());
        benchmark::ClobberMemory();
    }
    recio::set_item_threads(0);
    state.SetItemsProcessed(state.iterations() * ITEMS);
    if (!console.diagnostics().empty()) state.SkipWithError("unexpected diagnostics");
}
BENCHMARK(BM_ComputingRoutines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
