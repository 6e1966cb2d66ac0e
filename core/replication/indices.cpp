#include "replication/indices.hpp"

#include "indices/closed_areas.hpp"
#include "indices/exact_areas.hpp"

namespace torvex::replication {

IndexValues index_values(const RunSettings& run, const ItemParameters& g1,
                         const ItemParameters& g2) {
    IndexValues v;
    v.status.fill(Status::NotForModel);
    auto set = [&](Index i, float value, Status status) {
        if (!replicable(run, i)) return;
        v.value[static_cast<int>(i)] = value;
        v.status[static_cast<int>(i)] = status;
    };
    if (run.has(Statistic::ESA)) {
        const ExactAreas e = exact_areas(run, g1, g2);
        set(Index::ESA, e.ESA, e.esa);
        set(Index::EUA, e.EUA, e.eua);
        set(Index::H, e.H, e.h);
    }
    const ClosedAreas c = closed_areas(run, g1, g2);
    set(Index::CSA, c.CSA, c.csa);
    set(Index::CUA, c.CUA, c.cua);
    return v;
}

}  // namespace torvex::replication
