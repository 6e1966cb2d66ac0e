// The status of each statistic, told from the model, the stored results and
// the pauses the routines met.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "run/statuses.hpp"

namespace torvex::batch {
namespace {

using outcome::Status;
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// One item of a run, with results as a routine might leave them.
struct Item {
    RunConstants run;
    Groups groups;
    outcome::ResultColumns r;
};

Item item(std::int32_t NPAR, bool FIXC, bool VARCOV, float a1, float a2) {
    Item it;
    it.run.NPAR = NPAR;
    it.run.FIXC = FIXC;
    it.run.VARCOV = VARCOV;
    it.groups.reference.resize(1);
    it.groups.focal.resize(1);
    it.groups.reference[Parameter::A][0] = a1;
    it.groups.focal[Parameter::A][0] = a2;
    for (std::vector<float>* c : {&it.r.CHI, &it.r.PCHI, &it.r.ESA, &it.r.VESA, &it.r.ZESA,
                                  &it.r.PESA, &it.r.EUA, &it.r.EEUA, &it.r.VEUA, &it.r.H, &it.r.VH,
                                  &it.r.ZH, &it.r.PH, &it.r.CSA, &it.r.CUA})
        c->assign(1, 0.5f);
    return it;
}

// In the order of outcome::Statistic: CHI, ESA, EUA, H, CSA, CUA.
std::vector<Status> statuses(const Item& it, bool chi_paused = false, bool exact_paused = false) {
    return item_statuses(it.run, it.groups, it.r, 0, chi_paused, exact_paused);
}

TEST(Statuses, FollowTheModelAndTheStoredValues) {
    constexpr Status C = Status::Computed, M = Status::NotForModel, N = Status::NotANumber;

    // Without matrices: no chi-square and no H.
    EXPECT_EQ(statuses(item(2, false, false, 1.0f, 2.0f)), (std::vector{M, C, C, M, C, C}));
    // The one-parameter model has no H; the three-parameter model with a
    // free c no exact areas.
    EXPECT_EQ(statuses(item(1, false, true, 0.0f, 0.0f)), (std::vector{C, C, C, M, C, C}));
    EXPECT_EQ(statuses(item(3, false, true, 1.0f, 2.0f)), (std::vector{C, M, M, M, C, C}));

    // Chi-square and p-value left at zero: a bad determinant; equal
    // discriminations after equating: no H.
    Item it = item(2, false, true, 1.5f, 3.0f);
    it.run.A = 2.0f;
    it.r.CHI[0] = it.r.PCHI[0] = 0.0f;
    EXPECT_EQ(statuses(it), (std::vector{Status::BadDeterminant, C, C,
                                         Status::EqualDiscriminations, C, C}));

    // Values that are not numbers, in the statistic or only in its test.
    it = item(3, true, true, 1.0f, 2.0f);
    it.r.PESA[0] = NaN;
    it.r.VEUA[0] = NaN;
    it.r.VH[0] = NaN;
    it.r.CUA[0] = NaN;
    EXPECT_EQ(statuses(it), (std::vector{C, N, N, N, C, N}));
    // Without matrices only the areas themselves count.
    it.run.VARCOV = false;
    EXPECT_EQ(statuses(it), (std::vector{M, C, C, M, C, N}));
}

// A pause is the chi-square's when Lord's step paused, and the test's whose
// Z is not a number when the exact areas' step paused.
TEST(Statuses, APauseMarksTheStatisticItCameFrom) {
    constexpr Status C = Status::Computed, I = Status::ImpossibleStatistic;
    Item it = item(2, false, true, 1.0f, 2.0f);
    EXPECT_EQ(statuses(it, true, false), (std::vector{I, C, C, C, C, C}));
    it.r.ZH[0] = NaN;
    EXPECT_EQ(statuses(it, false, true), (std::vector{C, C, C, I, C, C}));
    it.r.ZESA[0] = NaN;
    EXPECT_EQ(statuses(it, false, true), (std::vector{C, I, C, I, C, C}));
}

// p-value families: the raw p-value where the statistic's p-value is shown,
// flagged below alpha; nothing elsewhere.
TEST(Statuses, PFamiliesTakeTheShownPValues) {
    outcome::Outcome o;
    o.VARCOV = true;
    o.results.PCHI = {0.01f, 0.2f, 0.0f};
    o.results.PESA = {0.04f, 0.06f, 0.5f};
    o.results.PH = {0.5f, 0.5f, 0.5f};
    o.status = {std::vector<Status>(6, Status::Computed),
                std::vector<Status>(6, Status::Computed),
                {Status::BadDeterminant, Status::ImpossibleStatistic, Status::Computed,
                 Status::EqualDiscriminations, Status::Computed, Status::Computed}};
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
TEST(Statuses, PFamiliesAdjustOverTheComputedItems) {
    outcome::Outcome o;
    o.VARCOV = true;
    o.adjust = linking::Adjustment::Holm;
    o.results.PCHI = {0.01f, 0.04f, NaN, 0.03f};
    o.results.PESA = o.results.PH = o.results.PCHI;
    o.status.assign(4, std::vector<Status>(6, Status::Computed));
    o.status[2] = std::vector<Status>(6, Status::NotANumber);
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
