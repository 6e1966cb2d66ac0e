/*
 * Makes the data of a simulated test in steps: true items, optional shifts for a focal group,
 * abilities, then scored responses. The drawing functions each build a stream from the seed and a
 * place and address its numbers by item, person or cell, so no generator state passes between
 * them. That is what lets the person loops run in parallel, each index writing its own slot of a
 * vector sized beforehand.
 */
#include "simulation/generate.hpp"

#include <cmath>
#include <stdexcept>

#include "parallel/pool.hpp"

namespace torvex::simulation {
namespace {

// Persons per chunk of the parallel loops.
constexpr std::size_t PERSON_CHUNK = 256;

// Rejects an a or c the logistic models cannot use; b is not looked at. The comparisons are
// negated so that NaN fails them too. Messages count items from 1, while the index counts from 0.
void check_range(double a, double c, std::size_t item, const char* what) {
    if (!(a > 0.0) || !std::isfinite(a))
        throw std::invalid_argument(std::string(what) + ": item " + std::to_string(item + 1) +
                                    " has a = " + std::to_string(a) + ", not above 0");
    if (!(c >= 0.0 && c < 1.0))
        throw std::invalid_argument(std::string(what) + ": item " + std::to_string(item + 1) +
                                    " has c = " + std::to_string(c) + ", outside [0, 1)");
}

}  // namespace

// The tests build on each other: 3 parameters set both a and c, 2 set a alone, and anything lower
// keeps the defaults of ItemDistributions.
ItemDistributions usual_distributions(int parameters) {
    ItemDistributions d;
    if (parameters >= 2) d.a = Distribution::log_normal(0.0, 0.25);
    if (parameters >= 3) d.c = Distribution::beta(5.0, 17.0);
    return d;
}

TrueItems draw_items(std::uint64_t seed, std::size_t count, const ItemDistributions& from,
                     std::uint32_t replication, std::uint16_t group) {
    // All three distributions are checked before the first draw, because draw itself trusts its
    // values.
    for (const Distribution* d : {&from.a, &from.b, &from.c}) {
        const std::string fault = distribution_fault(*d);
        if (!fault.empty()) throw std::invalid_argument("item parameters: " + fault);
    }
    const Stream stream(seed, place(StreamKey::Items, group, replication));
    TrueItems items;
    items.a.resize(count);
    items.b.resize(count);
    items.c.resize(count);
    const Distribution* parameters[3] = {&from.a, &from.b, &from.c};
    std::vector<double>* columns[3] = {&items.a, &items.b, &items.c};
    for (std::size_t i = 0; i < count; ++i) {
        for (std::uint64_t p = 0; p < 3; ++p) {
            // Each parameter of each item owns 2^32 indices, so a rejection loop of varying length
            // cannot shift any other draw. For the second item's b, i = 1 and p = 1 start the
            // cursor at 4 * 2^32. Changing the distribution of a therefore leaves every b and c as
            // it was.
            Cursor cursor(stream, (3 * static_cast<std::uint64_t>(i) + p) << 32);
            (*columns[p])[i] = draw(*parameters[p], cursor);
        }
        // A valid distribution can still give an unusable value, such as a normal one for a
        // falling below 0.
        check_range(items.a[i], items.c[i], i, "drawn item parameters");
    }
    return items;
}

TrueItems with_dif(const TrueItems& items, std::span<const DifShift> shifts) {
    TrueItems out = items;
    for (const DifShift& s : shifts) {
        // This must precede the additions, which index the columns without a bounds check.
        if (s.item >= items.size())
            throw std::invalid_argument("DIF on item " + std::to_string(s.item + 1) + " of a test of " +
                                        std::to_string(items.size()) + " items");
        out.a[s.item] += s.a;
        out.b[s.item] += s.b;
        out.c[s.item] += s.c;
        // Shifts are checked one at a time, and several on one item add up. With a = 1, shifts of
        // -1.2 and then +0.5 throw at the first, although their sum would leave 0.3.
        check_range(out.a[s.item], out.c[s.item], s.item, "DIF");
    }
    return out;
}

std::vector<double> draw_abilities(std::uint64_t seed, std::size_t persons,
                                   const AbilityDistribution& ability, std::uint16_t group,
                                   std::uint32_t replication) {
    // An SD of 0 is allowed and gives every person the mean.
    if (!(ability.sd >= 0.0) || !std::isfinite(ability.sd) || !std::isfinite(ability.mean))
        throw std::invalid_argument("abilities: the mean must be finite and the SD not below 0");
    const Stream stream(seed, place(StreamKey::Abilities, group, replication));
    std::vector<double> theta(persons);
    parallel::for_each(persons, PERSON_CHUNK, [&](std::size_t p) {
        // Person p reads index p whatever the number of persons, so a larger sample begins with
        // the same abilities as a smaller one.
        theta[p] = ability.mean + ability.sd * stream.normal(p);
    });
    return theta;
}

// Needs a, b and c of equal length, since the item count is taken from b alone. The item
// parameters are not checked again here.
calibration::Responses simulate_responses(std::uint64_t seed, const TrueItems& items,
                                         std::span<const double> abilities,
                                         const ResponseSettings& settings,
                                         std::uint16_t group, std::uint32_t replication) {
    if (!(settings.D > 0.0) || !std::isfinite(settings.D))
        throw std::invalid_argument("responses: D must be above 0");
    if (!(settings.missing >= 0.0 && settings.missing <= 1.0))
        throw std::invalid_argument("responses: the share missing must be in [0, 1]");
    const Stream stream(seed, place(StreamKey::Responses, group, replication));
    calibration::Responses out;
    out.items = static_cast<std::int32_t>(items.size());
    out.weight.assign(abilities.size(), 1.0);
    out.cells.resize(abilities.size() * items.size());
    const std::size_t n = items.size();
    parallel::for_each(abilities.size(), PERSON_CHUNK, [&](std::size_t p) {
        for (std::size_t i = 0; i < n; ++i) {
            // Cells are numbered row by row, and each owns two uniforms: cell 5 reads index 10 for
            // the score and 11 for missingness.
            const std::uint64_t cell = static_cast<std::uint64_t>(p) * n + i;
            const double z = settings.D * items.a[i] * (abilities[p] - items.b[i]);
            // With c = 0.2 and ability equal to b, z is 0 and the probability is 0.2 + 0.8 / 2 =
            // 0.6.
            const double prob = items.c[i] + (1.0 - items.c[i]) / (1.0 + std::exp(-z));
            std::int8_t x = stream.uniform(2 * cell) < prob ? 1 : 0;
            // Missingness has its own uniform, so changing the share missing leaves the scores of
            // the remaining cells unchanged.
            if (settings.missing > 0.0 && stream.uniform(2 * cell + 1) < settings.missing)
                x = calibration::MISSING_RESPONSE;
            out.cells[cell] = x;
        }
    });
    return out;
}

}  // namespace torvex::simulation
