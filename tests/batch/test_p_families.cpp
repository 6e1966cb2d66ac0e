// The p-value families of a batch run: which items each counts, their
// adjusted values and flags.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "run/p_families.hpp"

namespace torvex::batch {
namespace {

using outcome::Status;
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// An item's statuses: `plain` for the six statistics of given constants,
// no_linking for the linking-aware tests.
std::vector<Status> statuses(std::vector<Status> plain) {
    plain.resize(outcome::STATISTIC_COUNT, Status::NoLinking);
    return plain;
}

// p-value families: the raw p-value where the statistic's p-value is shown,
// flagged below alpha; nothing elsewhere.
TEST(PFamilies, TakeTheShownPValues) {
    outcome::Outcome o;
    o.run.has_matrices = true;
    o.results.chi_square_p = {0.01f, 0.2f, 0.0f};
    o.results.signed_area_p = {0.04f, 0.06f, 0.5f};
    o.results.h_p = {0.5f, 0.5f, 0.5f};
    o.status = {statuses(std::vector<Status>(6, Status::Computed)),
                statuses(std::vector<Status>(6, Status::Computed)),
                statuses({Status::BadDeterminant, Status::ImpossibleStatistic, Status::Computed,
                          Status::EqualDiscriminations, Status::Computed, Status::Computed})};
    fill_p_families(o);
    EXPECT_EQ(o.chi.flagged, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(o.esa.flagged, (std::vector<bool>{true, false, false}));
    EXPECT_DOUBLE_EQ(o.esa.adjusted[0], 0.04f);
    EXPECT_TRUE(std::isnan(o.chi.adjusted[2]));
    EXPECT_TRUE(std::isnan(o.esa.adjusted[2]));
    EXPECT_TRUE(std::isnan(o.h.adjusted[2]));
}

// With an adjustment each family counts only the items whose test gave a
// p-value that is a number: Holm over three of the four, not four.
TEST(PFamilies, AdjustOverTheComputedItems) {
    outcome::Outcome o;
    o.run.has_matrices = true;
    o.adjust = linking::Adjustment::Holm;
    o.results.chi_square_p = {0.01f, 0.04f, NaN, 0.03f};
    o.results.signed_area_p = o.results.h_p = o.results.chi_square_p;
    o.status.assign(4, statuses(std::vector<Status>(6, Status::Computed)));
    o.status[2] = statuses(std::vector<Status>(6, Status::NotANumber));
    fill_p_families(o);
    for (const outcome::PFamily* f : {&o.chi, &o.esa, &o.h}) {
        EXPECT_DOUBLE_EQ(f->adjusted[0], 3 * double(0.01f));
        EXPECT_DOUBLE_EQ(f->adjusted[3], 2 * double(0.03f));
        EXPECT_DOUBLE_EQ(f->adjusted[1], 2 * double(0.03f));  // never below a smaller p's
        EXPECT_TRUE(std::isnan(f->adjusted[2]));
        EXPECT_EQ(f->flagged, (std::vector<bool>{true, false, false, false}));
    }
}

}  // namespace
}  // namespace torvex::batch
