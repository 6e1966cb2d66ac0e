// The indices replication gives a null distribution for, and their one
// evaluation: the kernels of core/indices, for the observed item and for
// every draw alike.
#pragma once

#include <array>

#include "common/model.hpp"
#include "common/parameters.hpp"
#include "common/settings.hpp"
#include "common/status.hpp"

namespace torvex::replication {

enum class Index { ESA, EUA, H, CSA, CUA };
inline constexpr int INDEX_COUNT = 5;

struct IndexInfo {
    Index index;
    const char* name;     // as the outputs name it
    Statistic statistic;  // the statistic whose kernel gives it
    bool is_signed;       // signed: a draw is as extreme as the observed value when
                          // its magnitude is at least as large (two-sided)
};

inline constexpr std::array<IndexInfo, INDEX_COUNT> INDICES{{
    {Index::ESA, "esa", Statistic::ESA, true},
    {Index::EUA, "eua", Statistic::EUA, false},
    {Index::H, "h", Statistic::H, true},
    {Index::CSA, "csa", Statistic::CSA, true},
    {Index::CUA, "cua", Statistic::CUA, false},
}};

inline const IndexInfo& index_info(Index index) { return INDICES[static_cast<int>(index)]; }

// Replication needs each item's sampling covariance: a run with matrices
// whose model has the index.
inline bool replicable(const RunSettings& run, Index index) {
    return run.VARCOV && run.has(index_info(index).statistic);
}

// The values of every replicable index for one pair of item parameters,
// each with the status its kernel gave.
struct IndexValues {
    std::array<float, INDEX_COUNT> value{};
    std::array<Status, INDEX_COUNT> status{};
};
IndexValues index_values(const RunSettings& run, const ItemParameters& reference,
                         const ItemParameters& focal);

}  // namespace torvex::replication
