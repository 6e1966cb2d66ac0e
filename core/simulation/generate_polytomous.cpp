/*
 * Simulates one row of scores per person for a test that mixes dichotomous and polytomous items.
 * Settings and items are all checked first, then persons are scored in parallel. Each cell takes
 * one uniform for its score and another for missingness, both addressed by its position in the
 * table, and a polytomous score comes from walking up the category probabilities supplied by the
 * item's family.
 */
#include "simulation/generate_polytomous.hpp"

#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

#include "models/family.hpp"
#include "parallel/pool.hpp"
#include "simulation/stream.hpp"

namespace torvex::simulation {

namespace {

// Affects only how the work is divided, because the numbers a cell reads depend on its position
// and not on its chunk.
constexpr std::size_t PERSON_CHUNK = 256;

// Throws for an item the scoring loop could not handle. A dichotomous item returns early, after
// the checks of its single step and its c; a polytomous item's c is neither checked nor used.
void check_item(const MixedTrueItem& t, std::size_t i) {
    const std::string name = "responses: item " + std::to_string(i + 1);
    if (!(t.item.a > 0.0) || !std::isfinite(t.item.a))
        throw std::invalid_argument(name + " has a = " + std::to_string(t.item.a) + ", not above 0");
    // steps is one less than the number of categories. Its range is settled before the threshold
    // loop below uses it to index b.
    if (t.item.steps < 1 || t.item.steps > MAX_STEPS)
        throw std::invalid_argument(name + " has " + std::to_string(t.item.steps + 1) + " categories, not 2 to 20");
    if (!is_polytomous(t.model)) {
        if (t.item.steps != 1) throw std::invalid_argument(name + " is dichotomous but has " + std::to_string(t.item.steps + 1) + " categories");
        if (!(t.c >= 0.0 && t.c < 1.0)) throw std::invalid_argument(name + " has c = " + std::to_string(t.c) + ", outside [0, 1)");
        return;
    }
    // Graded category probabilities are differences of cumulative curves, which would turn
    // negative if the thresholds were out of order. Equal or NaN thresholds fail as well. Partial
    // credit steps may come in any order, so they are not tested.
    if (item_model_info(t.model).family == ItemFamily::Graded)
        for (int k = 1; k < t.item.steps; ++k)
            if (!(t.item.b[static_cast<std::size_t>(k - 1)] < t.item.b[static_cast<std::size_t>(k)]))
                throw std::invalid_argument(name + ": graded thresholds must increase");
}

}  // namespace

calibration::Responses simulate_mixed_responses(std::uint64_t seed, std::span<const MixedTrueItem> items,
                                                std::span<const double> abilities,
                                                const ResponseSettings& settings, std::uint16_t group,
                                                std::uint32_t replication) {
    if (!(settings.D > 0.0) || !std::isfinite(settings.D))
        throw std::invalid_argument("responses: D must be above 0");
    if (!(settings.missing >= 0.0 && settings.missing <= 1.0))
        throw std::invalid_argument("responses: the share missing must be in [0, 1]");
    // Checking here lets a bad item throw before the parallel loop starts.
    for (std::size_t i = 0; i < items.size(); ++i) check_item(items[i], i);
    const Stream stream(seed, place(StreamKey::Responses, group, replication));
    calibration::Responses out;
    const std::size_t n = items.size();
    out.items = static_cast<std::int32_t>(n);
    out.weight.assign(abilities.size(), 1.0);
    out.cells.resize(abilities.size() * n);
    parallel::for_each(abilities.size(), PERSON_CHUNK, [&](std::size_t p) {
        // Declared inside the lambda so that persons on different threads do not share a buffer.
        // It is reused from item to item.
        std::array<double, MAX_CATEGORIES> prob{};
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t cell = static_cast<std::uint64_t>(p) * n + i;
            const MixedTrueItem& t = items[i];
            const double u = stream.uniform(2 * cell);
            std::int8_t x = 0;
            if (!is_polytomous(t.model)) {
                const double z = settings.D * t.item.a * (abilities[p] - t.item.b[0]);
                // The same formula and uniform as in simulate_responses, so a test of only
                // dichotomous items gives identical cells there and here.
                x = u < t.c + (1.0 - t.c) / (1.0 + std::exp(-z)) ? 1 : 0;
            } else {
                const FamilyInfo& family = family_info(polytomous_family(item_model_info(t.model).family));
                // The span covers just this item's steps + 1 categories; entries beyond it may be
                // left from an earlier item.
                family.probabilities(settings.D, t.item, abilities[p], {prob.data(), static_cast<std::size_t>(t.item.steps + 1)});
                double below = 0.0;
                // Starting at the top category covers a sum that rounding leaves at or below u.
                // With probabilities 0.2, 0.5 and 0.3, u = 0.65 passes 0.2 and stops at 0.7,
                // giving 1, while u = 0.9 keeps the top score 2. A low u thus means a low score
                // here, but a right answer on a dichotomous item.
                x = static_cast<std::int8_t>(t.item.steps);
                for (int k = 0; k < t.item.steps; ++k) {
                    below += prob[static_cast<std::size_t>(k)];
                    if (u < below) {
                        x = static_cast<std::int8_t>(k);
                        break;
                    }
                }
            }
            if (settings.missing > 0.0 && stream.uniform(2 * cell + 1) < settings.missing)
                x = calibration::MISSING_RESPONSE;
            out.cells[cell] = x;
        }
    });
    return out;
}

}  // namespace torvex::simulation
