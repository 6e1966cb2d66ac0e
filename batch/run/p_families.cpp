#include "run/p_families.hpp"

#include "adjust/adjust.hpp"

namespace torvex::batch {

using outcome::Statistic;
using outcome::Status;

namespace {

const struct FamilyColumns {
    outcome::PFamily outcome::Outcome::*family;
    std::vector<float> outcome::ResultColumns::*p;
    Statistic statistic;
} families[] = {
    {&outcome::Outcome::chi, &outcome::ResultColumns::chi_square_p, Statistic::CHI},
    {&outcome::Outcome::esa, &outcome::ResultColumns::signed_area_p, Statistic::ESA},
    {&outcome::Outcome::h, &outcome::ResultColumns::h_p, Statistic::H},
    {&outcome::Outcome::chi_linked, &outcome::ResultColumns::chi_square_linked_p,
     Statistic::CHI_LINKED},
    {&outcome::Outcome::esa_linked, &outcome::ResultColumns::signed_area_linked_p,
     Statistic::ESA_LINKED},
    {&outcome::Outcome::h_linked, &outcome::ResultColumns::h_linked_p, Statistic::H_LINKED}};

}  // namespace

void fill_p_families_across(std::span<outcome::Outcome> outs) {
    for (const FamilyColumns& f : families) {
        // One family over every group's items, split back group by group.
        std::vector<float> raw;
        std::vector<bool> computed;
        for (const outcome::Outcome& o : outs) {
            const std::vector<float>& p = o.results.*f.p;
            raw.insert(raw.end(), p.begin(), p.end());
            for (std::size_t i = 0; i < o.status.size(); ++i)
                computed.push_back(o.run.has_matrices &&
                                   o.status[i][static_cast<int>(f.statistic)] == Status::Computed);
        }
        if (raw.size() != computed.size() || outs.empty()) continue;
        const outcome::PFamily all =
            adjust::family(raw, computed, outs.front().adjust, outs.front().alpha);
        std::size_t at = 0;
        for (outcome::Outcome& o : outs) {
            outcome::PFamily& family = o.*f.family;
            const std::size_t n = o.status.size();
            family.adjusted.assign(all.adjusted.begin() + static_cast<std::ptrdiff_t>(at),
                                   all.adjusted.begin() + static_cast<std::ptrdiff_t>(at + n));
            family.flagged.assign(all.flagged.begin() + static_cast<std::ptrdiff_t>(at),
                                  all.flagged.begin() + static_cast<std::ptrdiff_t>(at + n));
            at += n;
        }
    }
}

void fill_p_families(outcome::Outcome& out) {
    const std::size_t n = out.status.size();
    for (const auto& f : families) {
        // The family is the items whose test gave a p-value that is a
        // number; Z(ESA) is tested only with matrices.
        std::vector<bool> computed(n, false);
        for (std::size_t i = 0; i < n; ++i)
            computed[i] =
                out.run.has_matrices && out.status[i][static_cast<int>(f.statistic)] == Status::Computed;
        out.*f.family = adjust::family(out.results.*f.p, computed, out.adjust, out.alpha);
    }
}

}  // namespace torvex::batch
