// Runs the core's kernels over an item bank on several plain threads and
// checks every value and status against a run on one thread, bit for bit.
// Built under ThreadSanitizer (the `tsan` preset) it shows that the kernels
// share nothing between items: the sanitizer stays silent.
//
//   kernel_threads REFERENCE.csv FOCAL.csv [THREADS]
//
// The two files are parameter tables of the three-parameter model with
// matrices (bench/make_item_bank.py writes them).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "indices/closed_areas.hpp"
#include "indices/dfit.hpp"
#include "indices/exact_areas.hpp"
#include "indices/lord.hpp"
#include "tables/columns.hpp"
#include "tables/matching.hpp"
#include "tables/read_table.hpp"

namespace {

using namespace torvex;

struct ItemResult {
    LordChiSquare chi;
    ExactAreas exact;
    ClosedAreas closed;
    DfitItem dfit;
};

// The DFIT kernel reads one distribution shared by every thread, with a
// scratch vector of each thread's own.
void compute(const RunSettings& run, const AbilityPoints& points, const GroupParameters& g1,
             const GroupParameters& g2, std::size_t first, std::size_t step,
             std::vector<ItemResult>& out) {
    std::vector<double> scratch;
    for (std::size_t i = first; i < out.size(); i += step) {
        const ItemParameters p1 = g1.item(i), p2 = g2.item(i);
        Trace trace;
        out[i] = {lord_chi_square(run, p1, p2, &trace), exact_areas(run, p1, p2, &trace),
                  closed_areas(run, p1, p2, &trace), dfit_item(run, points, p1, p2, scratch)};
    }
}

bool read(const char* path, GroupParameters& columns, tables::Table& table) {
    tables::TableReading reading = tables::read_table(path, tables::TableForm::Csv, 0);
    for (const Diagnostic& d : reading.faults) std::fprintf(stderr, "%s\n", d.text().c_str());
    if (!reading.faults.empty()) return false;
    table = std::move(reading.table);
    columns = tables::model_columns(table, ModelKind::ThreeParameterFreeC, true);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: kernel_threads REFERENCE.csv FOCAL.csv [THREADS]\n");
        return 2;
    }
    const unsigned threads = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 8u;
    GroupParameters reference, focal;
    tables::Table t1, t2;
    if (!read(argv[1], reference, t1) || !read(argv[2], focal, t2)) return 2;
    const tables::Matching matching = tables::match_items(t1, argv[1], t2, argv[2]);
    if (!matching.faults.empty()) return 2;
    // Both groups' items in the matched order.
    const GroupParameters g1 = reference.rows(matching.reference_rows);
    const GroupParameters g2 = focal.rows(matching.focal_rows);

    RunSettings run;
    run.model = ModelKind::ThreeParameterFreeC;
    run.has_matrices = true;
    run.D = 1.7f;
    run.equating = {1.1f, -0.2f};
    const std::size_t n = matching.focal_rows.size();

    const AbilityPoints points = normal_abilities(run.equating, 0.0, 1.0, DFIT_DEFAULT_POINTS);

    std::vector<ItemResult> alone(n), shared(n);
    compute(run, points, g1, g2, 0, 1, alone);
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&, t] { compute(run, points, g1, g2, t, threads, shared); });
    for (std::thread& t : pool) t.join();

    for (std::size_t i = 0; i < n; ++i) {
        if (std::memcmp(&alone[i].chi, &shared[i].chi, sizeof(LordChiSquare)) != 0 ||
            std::memcmp(&alone[i].exact, &shared[i].exact, sizeof(ExactAreas)) != 0 ||
            std::memcmp(&alone[i].closed, &shared[i].closed, sizeof(ClosedAreas)) != 0 ||
            std::memcmp(&alone[i].dfit, &shared[i].dfit, sizeof(DfitItem)) != 0) {
            std::fprintf(stderr, "item %zu differs between one thread and %u\n", i + 1, threads);
            return 1;
        }
    }
    std::printf("%zu items on %u threads: every value and status as on one thread\n", n, threads);
    return 0;
}
