/*
 * Each test's p-values are taken from the outcome's result columns, masked by the item statuses
 * and stored back as an adjusted family in the same outcome, so results, statuses, adjustment and
 * alpha must be set beforehand.
 */
#include "run/p_families.hpp"

#include "adjust/adjust.hpp"

namespace torvex::batch {

using outcome::Statistic;
using outcome::Status;

void fill_p_families(outcome::Outcome& out) {
    const std::size_t n = out.status.size();
    const struct {
        // Member pointers let one loop serve every family; a row must name the family, p-value
        // column and statistic of the same test, as the compiler cannot catch a mismatch.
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
    for (const auto& f : families) {
        // The family is the items whose test gave a p-value that is a
        // number; Z(ESA) is tested only with matrices.
        std::vector<bool> computed(n, false);
        for (std::size_t i = 0; i < n; ++i)
            computed[i] =
                out.run.has_matrices && out.status[i][static_cast<int>(f.statistic)] == Status::Computed;
        // Each family is adjusted by its own call, so one test's p-values do not affect another's.
        out.*f.family = adjust::family(out.results.*f.p, computed, out.adjust, out.alpha);
    }
}

}  // namespace torvex::batch
