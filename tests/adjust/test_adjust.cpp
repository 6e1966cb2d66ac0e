// Adjusted p-values against a hand-worked table.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "adjust/adjust.hpp"

namespace torvex::adjust {
namespace {

using linking::Adjustment;

// Seven items, the sixth without a statistic (m = 6), items 3 and 7 tied.
// Ascending: 0.005 (4), 0.008 (1), 0.03 (3), 0.03 (7), 0.04 (2), 0.5 (5).
//   Bonferroni 6p, at most 1.
//   Holm: 6*.005 = .03, 5*.008 = .04, 4*.03 = .12, 3*.03 = .09 -> .12,
//         2*.04 = .08 -> .12, 1*.5 = .5.
//   BH from the top: .5; 6/5*.04 = .048; 6/4*.03 = .045; 6/3*.03 = .06 -> .045;
//         6/2*.008 = .024; 6/1*.005 = .03 -> .024.
const std::vector<float> RAW{0.008f, 0.04f, 0.03f, 0.005f, 0.5f, 0.0f, 0.03f};
const std::vector<bool> COMPUTED{true, true, true, true, true, false, true};

TEST(Adjust, HandWorkedTable) {
    struct Case {
        Adjustment method;
        std::vector<double> adjusted;  // item 6 has none
        std::vector<bool> flagged;     // below .05
    };
    const std::vector<Case> cases = {
        {Adjustment::None, {0.008, 0.04, 0.03, 0.005, 0.5, 0, 0.03}, {1, 1, 1, 1, 0, 0, 1}},
        {Adjustment::Bonferroni, {0.048, 0.24, 0.18, 0.03, 1.0, 0, 0.18}, {1, 0, 0, 1, 0, 0, 0}},
        {Adjustment::Holm, {0.04, 0.12, 0.12, 0.03, 0.5, 0, 0.12}, {1, 0, 0, 1, 0, 0, 0}},
        {Adjustment::BenjaminiHochberg,
         {0.024, 0.048, 0.045, 0.024, 0.5, 0, 0.045},
         {1, 1, 1, 1, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        const outcome::PFamily f = family(RAW, COMPUTED, c.method, 0.05);
        ASSERT_EQ(f.adjusted.size(), RAW.size());
        for (std::size_t i = 0; i < RAW.size(); ++i) {
            if (COMPUTED[i]) {
                EXPECT_NEAR(f.adjusted[i], c.adjusted[i], 1e-8)
                    << "method " << static_cast<int>(c.method) << ", item " << i + 1;
            } else {
                EXPECT_TRUE(std::isnan(f.adjusted[i])) << "item " << i + 1;
            }
        }
        EXPECT_EQ(f.flagged, c.flagged) << "method " << static_cast<int>(c.method);
    }
}

// The family is the items whose statistic was computed: leaving one out
// changes m, and no item at all gives no adjusted value and no flag.
TEST(Adjust, FamilyIsTheComputedItems) {
    std::vector<bool> five = COMPUTED;
    five[4] = false;  // without the 0.5: m = 5
    EXPECT_NEAR(adjusted_p(RAW, five, Adjustment::Bonferroni)[3], 5 * 0.005, 1e-8);
    EXPECT_NEAR(adjusted_p(RAW, five, Adjustment::BenjaminiHochberg)[1], 0.04, 1e-8);
    const outcome::PFamily none =
        family(RAW, std::vector<bool>(RAW.size(), false), Adjustment::Holm, 0.05);
    for (std::size_t i = 0; i < RAW.size(); ++i) {
        EXPECT_TRUE(std::isnan(none.adjusted[i]));
        EXPECT_FALSE(none.flagged[i]);
    }
}

}  // namespace
}  // namespace torvex::adjust
