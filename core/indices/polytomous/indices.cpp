/*
 * Gathers the area, chi-square and DFIT results of one item pair into a single record, and spreads
 * that work over a bank of pairs in parallel.
 */
#include "polytomous/indices.hpp"

#include "parallel/pool.hpp"

namespace torvex {

PolytomousIndices polytomous_indices(const PolytomousSettings& settings, const PolytomousPair& pair,
                                     double mean, double sd) {
    PolytomousIndices out;
    out.signed_area = polytomous_signed_area(settings, pair);
    const PolytomousLineAndInterval areas = polytomous_line_and_interval_areas(settings, pair);
    out.line = areas.line;
    out.interval = areas.interval;
    out.lord = polytomous_lord_chi_square(settings, pair);
    // Only this index uses mean and sd, so an unusable sd spoils dfit and leaves the areas and
    // chi-square as they are.
    out.dfit = polytomous_normal_dfit(settings, mean, sd, pair);
    return out;
}

void polytomous_bank(const PolytomousSettings& settings, std::span<const PolytomousPair> pairs,
                     double mean, double sd, std::span<PolytomousIndices> out) {
    // Chunks of 16 items: a few hundred microseconds of work each.
    parallel::for_each(pairs.size(), 16, [&](std::size_t i) {
        // The same i addresses both spans, so out needs at least pairs.size() elements.
        out[i] = polytomous_indices(settings, pairs[i], mean, sd);
    });
}

}  // namespace torvex
