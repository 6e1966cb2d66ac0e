// The size and power of item parameter replication by simulation: item
// sets without DIF (and with a shift of b in the focal group), both
// groups' estimates drawn from the sampling distribution of a calibration
// on EXAMINEES examinees per group, replicated with DRAWS draws; prints,
// per index, the share of items whose replication p-value is below 0.05.
//
//   replication_validity [ITEMS [DRAWS [EXAMINEES [MODEL [NULL]]]]]
//   (defaults 5000, 1000, 1000, 3: the three-parameter model with free c,
//   and the null "oshima"; or "cervantes")
#include <cstdio>
#include <cstdlib>
#include <string>

#include "replication/replicate.hpp"
#include "tests/support/simulated_items.hpp"

int main(int argc, char** argv) {
    using namespace torvex;
    const int items = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int draws = argc > 2 ? std::atoi(argv[2]) : 1000;
    const int examinees = argc > 3 ? std::atoi(argv[3]) : 1000;
    const int npar = argc > 4 ? std::atoi(argv[4]) : 3;
    const ModelKind model = model_kind(npar, false);
    const RunSettings run{.model = model, .has_matrices = true, .D = 1.7f, .equating = {1.1f, -0.2f},
                          .theta_low = -4.0f, .theta_high = 4.0f};
    replication::Settings settings;
    settings.draws = draws;
    settings.seed = 20061;
    if (argc > 5) {
        const auto null = replication::null_of(argv[5]);
        if (!null) {
            std::fprintf(stderr, "replication_validity: no null \"%s\"\n", argv[5]);
            return 2;
        }
        settings.null = *null;
    }
    std::printf("model %s, %d items per condition, %d draws, %d examinees per group, "
                "A = 1.1, K = -0.2, null %s\n",
                model_info(model).name, items, draws, examinees, replication::null_word(settings.null));
    for (const double shift : {0.0, 0.3, 0.5}) {
        testing::ItemSimulation simulation(model, 1.7, examinees, 1.1f, -0.2f,
                                           1000 + static_cast<std::uint64_t>(shift * 10));
        GroupParameters g1, g2;
        g1.resize(items);
        g2.resize(items);
        for (int i = 0; i < items; ++i) {
            const testing::SimulatedItem s = simulation.item(shift);
            g1.set_item(i, s.reference);
            g2.set_item(i, s.focal);
        }
        const auto r = replication::replicate(run, settings, g1, g2);
        std::printf("shift of b %.1f:", shift);
        for (const replication::IndexInfo& info : replication::INDICES) {
            int tested = 0, below = 0;
            for (const auto& item : r) {
                const replication::IndexReplication& x = item[info.index];
                if (x.status != Status::Computed) continue;
                ++tested;
                below += x.p < 0.05f ? 1 : 0;
            }
            if (tested == 0) continue;
            std::printf("  %s %.4f (%d items)", info.name, static_cast<double>(below) / tested, tested);
        }
        std::printf("\n");
    }
}
