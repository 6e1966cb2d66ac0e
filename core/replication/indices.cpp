/*
 * Evaluates the indices of one parameter pair by passing each kernel's value and status through
 * one setter, which drops whatever the run does not replicate.
 */
#include "replication/indices.hpp"

#include "indices/closed_areas.hpp"
#include "indices/dfit.hpp"
#include "indices/exact_areas.hpp"
#include "indices/interval_areas.hpp"

namespace torvex::replication {

IndexValues index_values(const RunSettings& run, const Evaluation& shared,
                         const ItemParameters& g1, const ItemParameters& g2,
                         std::vector<double>& scratch) {
    IndexValues v;
    // Set first, so that an index dropped by the setter differs from a computed zero.
    v.status.fill(Status::NotForModel);
    auto set = [&](Index i, float value, Status status) {
        if (!replicable(run, i)) return;
        v.value[static_cast<int>(i)] = value;
        v.status[static_cast<int>(i)] = status;
    };
    // One kernel call serves all three, so EUA and H are filled only in a run that has ESA.
    if (run.has(Statistic::ESA)) {
        const ExactAreas e = exact_areas(run, g1, g2);
        set(Index::ESA, e.signed_area, e.esa);
        set(Index::EUA, e.unsigned_area, e.eua);
        set(Index::H, e.h_statistic, e.h);
    }
    const ClosedAreas c = interval_areas(run, g1, g2);
    set(Index::CSA, c.closed_signed_area, c.csa);
    set(Index::CUA, c.closed_unsigned_area, c.cua);
    // `scratch` is the caller's buffer, so calls running at once need one each.
    const DfitItem d = dfit_item(run, shared.abilities, g1, g2, scratch);
    set(Index::NCDIF, d.NCDIF, d.ncdif);
    set(Index::SIGNED_DIFFERENCE, d.SIGNED, d.signed_difference);
    set(Index::UNSIGNED_DIFFERENCE, d.UNSIGNED, d.unsigned_difference);
    return v;
}

}  // namespace torvex::replication
