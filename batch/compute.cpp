/*
 * Runs all items through the index routines and assembles the outcome. compute copies the settings
 * and parameters, then takes the items block by block: load fills the tables, the call_ functions
 * run the routines on them, and store copies the results to the outcome's columns. Pauses are
 * known only as a running count, so when a block raises it, pausing_items runs that block's items
 * singly to find which ones did. Statuses, warnings and p-value families follow once every block
 * is stored.
 */
#include "batch/compute.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "batch/quiet_run.hpp"
#include "batch/statuses.hpp"
#include "driver/tables.hpp"
#include "indices/closed.hpp"
#include "indices/exact.hpp"
#include "indices/kernel.hpp"
#include "indices/lordcs.hpp"

namespace torvex::batch {
namespace {

using outcome::Statistic;
using outcome::Status;

// The items go through the routines in blocks of the dialogue's tables.
constexpr std::size_t BLOCK = MAX_ITEMS;

// Both groups' tables and the result table of one block of items.
struct Block {
    GroupTable g1, g2;
    ResultTable r;
    std::int32_t NITEM = 0;
};

void load_group(const GroupColumns& c, std::size_t first, std::int32_t n, GroupTable& g) {
    for (std::int32_t I = 1; I <= n; ++I) {
        const std::size_t at = first + static_cast<std::size_t>(I - 1);
        g.A(I) = c.A[at];
        g.B(I) = c.B[at];
        g.C(I) = c.C[at];
        g.VA(I) = c.VA[at];
        g.VB(I) = c.VB[at];
        g.VC(I) = c.VC[at];
        g.CAB(I) = c.CAB[at];
        g.CAC(I) = c.CAC[at];
        g.CBC(I) = c.CBC[at];
    }
}

void load(const Groups& groups, std::size_t first, std::int32_t n, Block& b) {
    // Starting from a new Block drops the inputs and results of the block before, which matters
    // when the last block is shorter and leaves entries unfilled.
    b = Block{};
    b.NITEM = n;
    load_group(groups.reference, first, n, b.g1);
    load_group(groups.focal, first, n, b.g2);
}

// The call_ functions share one signature, so that pausing_items can take any of them as its
// routine. This one fills CHI and PCHI.
void call_lordcs(const RunConstants& run, Block& b) {
    const GroupTable &g1 = b.g1, &g2 = b.g2;
    LORDCS(run.NPAR, run.FIXC, b.NITEM, run.A, run.K, g1.A, g1.B, g1.C, g1.VA, g1.VB, g1.VC,
           g1.CAB, g1.CAC, g1.CBC, g2.A, g2.B, g2.C, g2.VA, g2.VB, g2.VC, g2.CAB, g2.CAC, g2.CBC,
           b.r.CHI, b.r.PCHI);
}

void call_exact(const RunConstants& run, Block& b) {
    const GroupTable &g1 = b.g1, &g2 = b.g2;
    ResultTable& r = b.r;
    EXACT(run.NPAR, run.FIXC, run.D, b.NITEM, run.A, run.K, g1.A, g1.B, g1.C, g1.VA, g1.VB,
          g1.CAB, g2.A, g2.B, g2.VA, g2.VB, g2.CAB, r.ESA, r.VESA, r.ZESA, r.PESA, r.EUA, r.EEUA,
          r.VEUA, r.H, r.VH, r.ZH, r.PH);
}

// Used for runs without matrices: it takes no variances and fills just the two areas, ESA and EUA.
void call_exact1(const RunConstants& run, Block& b) {
    EXACT1(run.NPAR, run.FIXC, run.D, b.NITEM, run.A, run.K, b.g1.A, b.g1.B, b.g1.C, b.g2.A,
           b.g2.B, b.r.ESA, b.r.EUA);
}

void call_closed(const RunConstants& run, Block& b) {
    const GroupTable &g1 = b.g1, &g2 = b.g2;
    CLOSED(run.NPAR, run.FIXC, run.D, b.NITEM, run.A, run.K, g1.A, g1.B, g1.C, g2.A, g2.B, g2.C,
           b.r.CSA, b.r.CUA, run.THETA1, run.THETA2);
}

// Which routine paused, per item of a block.
struct Paused {
    std::vector<bool> lordcs, exact;
};

// The items of a block on which `routine` pauses: each is run again alone,
// only when the block as a whole paused.
template <class Routine>
std::vector<bool> pausing_items(const RunConstants& run, const Groups& groups, std::size_t first,
                                std::int32_t n, Routine routine) {
    std::vector<bool> paused(static_cast<std::size_t>(n), false);
    // The single items have a Block of their own, so running them again leaves the results of the
    // whole block untouched.
    Block one;
    for (std::int32_t I = 1; I <= n; ++I) {
        load(groups, first + static_cast<std::size_t>(I - 1), 1, one);
        // The count is shared by the whole run, so an item paused if the count differs after its
        // own call.
        const long before = QuietRun::pauses();
        routine(run, one);
        paused[static_cast<std::size_t>(I - 1)] = QuietRun::pauses() != before;
    }
    return paused;
}

// Writes into columns that must already have their full length, as size_results gives them. A
// result added to the pairs here needs its column added there too, or the write falls outside the
// vector.
void store(const ResultTable& r, std::size_t first, std::int32_t n, outcome::ResultColumns& out) {
    struct Pair {
        const ItemArray ResultTable::*from;
        std::vector<float> outcome::ResultColumns::*to;
    };
    using R = ResultTable;
    using O = outcome::ResultColumns;
    static const Pair pairs[] = {
        {&R::CHI, &O::CHI}, {&R::PCHI, &O::PCHI}, {&R::ESA, &O::ESA}, {&R::VESA, &O::VESA},
        {&R::ZESA, &O::ZESA}, {&R::PESA, &O::PESA}, {&R::EUA, &O::EUA}, {&R::EEUA, &O::EEUA},
        {&R::VEUA, &O::VEUA}, {&R::H, &O::H}, {&R::VH, &O::VH}, {&R::ZH, &O::ZH},
        {&R::PH, &O::PH}, {&R::CSA, &O::CSA}, {&R::CUA, &O::CUA}};
    for (const Pair& p : pairs) {
        const ItemArray& from = r.*p.from;
        std::vector<float>& to = out.*p.to;
        for (std::int32_t I = 1; I <= n; ++I) to[first + static_cast<std::size_t>(I - 1)] = from(I);
    }
}

void size_results(std::size_t n, outcome::ResultColumns& r) {
    for (std::vector<float>* c : {&r.CHI, &r.PCHI, &r.ESA, &r.VESA, &r.ZESA, &r.PESA, &r.EUA,
                                  &r.EEUA, &r.VEUA, &r.H, &r.VH, &r.ZH, &r.PH, &r.CSA, &r.CUA})
        c->assign(n, 0.0f);
}

// Items are numbered from 1 in messages, and a missing or empty label is left out: index 2 with
// the label Q3 gives item 3 ("Q3").
std::string item_name(const Groups& groups, std::size_t i) {
    std::string name = "item " + std::to_string(i + 1);
    if (i < groups.labels.size() && !groups.labels[i].empty())
        name += " (\"" + groups.labels[i] + "\")";
    return name;
}

// Reads the item's statuses, so they must be filled in first. An item can get several lines, one
// for each statistic concerned.
void warn(std::ostream& warnings, const Groups& groups, const outcome::Outcome& o, std::size_t i) {
    const auto& s = o.status[i];
    auto line = [&](const std::string& text) {
        warnings << "torvex: " << item_name(groups, i) << ": " << text << '\n';
    };
    if (s[static_cast<int>(Statistic::CHI)] == Status::BadDeterminant)
        line("Lord's chi-square not computed: the summed variance-covariance matrix is not "
             "positive (bad determinant)");
    const struct {
        Statistic statistic;
        const char* what;
    } tested[] = {{Statistic::CHI, "Lord's chi-square"},
                  {Statistic::ESA, "Z(ESA)"},
                  {Statistic::H, "Z(H)"}};
    for (const auto& t : tested) {
        if (s[static_cast<int>(t.statistic)] == Status::ImpossibleStatistic)
            line(std::string("no p-value for ") + t.what +
                 ": the incomplete gamma function cannot take the statistic (the dialogue "
                 "would pause here)");
    }
}

}  // namespace

void compute(const RunConstants& run, const Groups& groups, outcome::Outcome& out,
             std::ostream& warnings, const ProgressCallback& progress) {
    const std::size_t n = groups.items();
    out.NPAR = run.NPAR;
    out.FIXC = run.FIXC;
    out.model = model_kind(run.NPAR, run.FIXC);
    out.VARCOV = run.VARCOV;
    out.D = run.D;
    out.A = run.A;
    out.K = run.K;
    out.THETA1 = run.THETA1;
    out.THETA2 = run.THETA2;
    out.labels = groups.labels;
    // Pads with empty labels, so that the outcome has one label per item even when fewer were
    // given.
    out.labels.resize(n);
    out.reference = groups.reference;
    out.focal = groups.focal;
    out.focal_a_equated.resize(n);
    out.focal_b_equated.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        out.focal_a_equated[i] = equated_discrimination(groups.focal.A[i], run.A);
        out.focal_b_equated[i] = equated_difficulty(groups.focal.B[i], run.A, run.K);
    }
    // Must come before the first store, which indexes the columns without growing them.
    size_results(n, out.results);

    std::vector<bool> chi_paused(n, false), exact_paused(n, false);
    {
        // The enclosing braces end the quiet run once the last block is done, before the item
        // warnings are written to the same stream.
        QuietRun quiet(warnings);
        Block block;
        for (std::size_t first = 0; first < n; first += BLOCK) {
            // The last block may be short: with BLOCK + 3 items the second block holds 3.
            const auto m = static_cast<std::int32_t>(std::min(BLOCK, n - first));
            load(groups, first, m, block);
            // Lord's chi-square and the variances of the areas need the matrices. Without them
            // neither routine that is watched for pauses runs, and both pause vectors stay false.
            if (run.VARCOV) {
                long before = QuietRun::pauses();
                call_lordcs(run, block);
                if (QuietRun::pauses() != before) {
                    const auto items = pausing_items(run, groups, first, m, call_lordcs);
                    std::copy(items.begin(), items.end(), chi_paused.begin() + first);
                }
                // The count is read afresh because LORDCS, and its single-item reruns, may have
                // raised it. With the earlier value, their pauses would be charged to EXACT and
                // set off needless reruns.
                before = QuietRun::pauses();
                call_exact(run, block);
                if (QuietRun::pauses() != before) {
                    const auto items = pausing_items(run, groups, first, m, call_exact);
                    std::copy(items.begin(), items.end(), exact_paused.begin() + first);
                }
            } else {
                call_exact1(run, block);
            }
            call_closed(run, block);
            store(block.r, first, m, out.results);
            // Reports the items done so far, not the size of the block; an empty callback is
            // skipped.
            if (progress) progress(first + static_cast<std::size_t>(m), n);
        }
    }

    out.status.assign(n, std::vector<Status>(outcome::STATISTIC_COUNT, Status::Computed));
    for (std::size_t i = 0; i < n; ++i) {
        // The pause marks are indexed by item over the whole run, like the results, so one index
        // serves them all.
        out.status[i] = item_statuses(run, groups, out.results, i, chi_paused[i], exact_paused[i]);
        warn(warnings, groups, out, i);
    }
    // Comes last, when the outcome holds the results and statuses of every item, since a family
    // spans all blocks.
    fill_p_families(out);
}

}  // namespace torvex::batch
