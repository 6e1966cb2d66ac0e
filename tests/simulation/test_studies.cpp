// The simulation studies at a small size: the machinery runs, recovers the
// parameters roughly, finds a large DIF, and gives the same figures on
// one thread as on all.
#include <gtest/gtest.h>

#include <cmath>

#include "parallel/pool.hpp"
#include "simulation/dif_study.hpp"
#include "simulation/recovery.hpp"

namespace torvex::simulation {
namespace {

// Runs the recovery study and the DIF study on small designs and checks the summaries they return.
// The limits are wide because a few replications of 1000 persons leave much sampling error; they
// catch broken machinery, not small losses of accuracy. The recovery design comes from a function
// so that the run on one thread starts from the same design as the first run.
RecoveryDesign small_recovery() {
    RecoveryDesign d;
    d.settings.model = ModelKind::TwoParameter;
    d.settings.D = 1.7;
    d.settings.points = 21;
    d.items = usual_distributions(2);
    d.item_count = 10;
    d.persons = 1000;
    d.replications = 4;
    return d;
}

TEST(Studies, RecoveryRoughlyRecoversAndKeepsItsBits) {
    const RecoveryResult r = recovery_study(small_recovery());
    ASSERT_EQ(r.usable, 4u) << r.first_refusal;
    EXPECT_EQ(r.c.count, 0.0);
    // 10 items in 4 replications give 40 estimates of b. The two-parameter model estimates no c,
    // hence the count of 0 above.
    EXPECT_EQ(r.b.count, 40.0);
    EXPECT_LT(std::abs(r.b.bias), 0.1);
    EXPECT_LT(r.b.rmse, 0.3);
    EXPECT_LT(std::abs(r.a.bias), 0.1);
    EXPECT_LT(r.a.rmse, 0.3);
    EXPECT_GT(r.a.coverage, 0.7);
    EXPECT_GT(r.b.coverage, 0.7);
    EXPECT_GT(r.fit_tested, 0.0);
    EXPECT_LE(r.fit_rejected, 0.3 * r.fit_tested);

    parallel::set_threads(1);
    const RecoveryResult one = recovery_study(small_recovery());
    parallel::set_threads(0);
    // Compared exactly and without a tolerance, so sums over replications must not depend on the
    // order in which threads finish.
    EXPECT_EQ(one.a.bias, r.a.bias);
    EXPECT_EQ(one.b.rmse, r.b.rmse);
    EXPECT_EQ(one.b.coverage, r.b.coverage);
    EXPECT_EQ(one.fit_rejected, r.fit_rejected);
}

TEST(Studies, DifStudyFindsALargeShift) {
    DifDesign d;
    d.settings.model = ModelKind::TwoParameter;
    d.settings.D = 1.7;
    d.settings.points = 21;
    d.item_count = 8;
    d.persons = 1000;
    // Item 0 is made harder by 1.0 on b and item 1 is left alone; studying both fills the with_dif
    // and without_dif tallies.
    d.shifts = {{0, 0.0, 1.0, 0.0}};
    d.studied = {0, 1};
    d.replications = 3;
    const DifResult r = dif_study(d);
    EXPECT_EQ(r.faults, 0u) << r.first_fault;
    for (int t = 0; t < DIF_TEST_COUNT; ++t) {
        SCOPED_TRACE(dif_test_name(static_cast<DifTest>(t)));
        // One studied item of each kind in 3 replications gives 3 tests. The shift must be found
        // each time, while no limit is set on rejections for the unshifted item.
        EXPECT_EQ(r.with_dif.tested[t], 3.0);
        EXPECT_EQ(r.without_dif.tested[t], 3.0);
        EXPECT_EQ(r.with_dif.rejected[t], 3.0);
    }
}

}  // namespace
}  // namespace torvex::simulation
