// The indices replication gives a null distribution for, and their one
// evaluation: the kernels of core/indices, for the observed item and for
// every draw alike.
#pragma once

#include <array>
#include <vector>

#include "common/model.hpp"
#include "common/parameters.hpp"
#include "common/settings.hpp"
#include "common/status.hpp"
#include "indices/closed_areas.hpp"
#include "indices/dfit.hpp"

namespace torvex::replication {

// The exact areas and H, the closed-interval areas, and the DFIT indices
// over the focal ability distribution (NCDIF and the signed and unsigned
// expected differences).
enum class Index { ESA, EUA, H, CSA, CUA, NCDIF, SIGNED_DIFFERENCE, UNSIGNED_DIFFERENCE };
inline constexpr int INDEX_COUNT = 8;

struct IndexInfo {
    Index index;
    const char* name;  // as the outputs name it
    bool is_signed;    // signed: a draw is as extreme as the observed value when
                       // its magnitude is at least as large (two-sided)
};

inline constexpr std::array<IndexInfo, INDEX_COUNT> INDICES{{
    {Index::ESA, "esa", true},
    {Index::EUA, "eua", false},
    {Index::H, "h", true},
    {Index::CSA, "csa", true},
    {Index::CUA, "cua", false},
    {Index::NCDIF, "ncdif", false},
    {Index::SIGNED_DIFFERENCE, "signed_difference", true},
    {Index::UNSIGNED_DIFFERENCE, "unsigned_difference", false},
}};

inline const IndexInfo& index_info(Index index) { return INDICES[static_cast<int>(index)]; }

// Replication needs each item's sampling covariance: a run with matrices
// whose model has the index (the exact areas not under a free c, H not
// under the one-parameter model either).
inline bool replicable(const RunSettings& run, Index index) {
    if (!run.has_matrices) return false;
    switch (index) {
        case Index::ESA: return run.has(Statistic::ESA);
        case Index::EUA: return run.has(Statistic::EUA);
        case Index::H: return run.has(Statistic::H);
        case Index::CSA:
        case Index::CUA:
        case Index::NCDIF:
        case Index::SIGNED_DIFFERENCE:
        case Index::UNSIGNED_DIFFERENCE: return true;
    }
    return false;
}

// What every evaluation of a run shares: the focal group's ability points
// of the DFIT indices (on the reference scale) and the trapezoid's
// abilities over the interval.
struct Evaluation {
    AbilityPoints abilities;
    TrapezoidGrid grid;
};

// The values of every replicable index for one pair of item parameters,
// each with the status its kernel gave; `scratch` holds the DFIT
// differences.
struct IndexValues {
    std::array<float, INDEX_COUNT> value{};
    std::array<Status, INDEX_COUNT> status{};
};
IndexValues index_values(const RunSettings& run, const Evaluation& shared,
                         const ItemParameters& reference, const ItemParameters& focal,
                         std::vector<double>& scratch);

}  // namespace torvex::replication
