// One group's calibration: its covariance against finite differences of an
// independently written log-likelihood, the 3PL with its prior on c, the
// statuses and errors of bad data, and the same bits on any number of
// threads.
#include <gtest/gtest.h>

#include <cmath>

#include "calibration/calibrate.hpp"
#include "calibration/error.hpp"
#include "calibration/support.hpp"
#include "parallel/pool.hpp"

namespace torvex::calibration {
namespace {

using testing::TrueItem;

// The inverse of the covariance (the information) against minus the
// finite-difference Hessian of the log-posterior at the estimates.
void expect_observed_information(const Responses& data, const CalibrationSettings& s, const Calibration& cal,
                                 double h) {
    // Stops here when there is no covariance, because covariance_matrix would otherwise map n by n
    // cells over an empty vector.
    ASSERT_FALSE(cal.covariance.empty());
    ConcurrentCalibration as_run;
    // Only the RunSummary part is assigned, and the item estimates follow separately, so that
    // estimates() can read a one-group result. The group means and SDs are not filled in, so the
    // parameters must not include any.
    static_cast<RunSummary&>(as_run) = cal;
    as_run.model_items = cal.items;
    const ItemMap map = shared_map(1, data.items);
    auto f = [&](const std::vector<double>& v) {
        return testing::log_posterior({&data, 1}, map, s, cal.parameters, v);
    };
    const Eigen::MatrixXd hessian = testing::difference_hessian(f, testing::estimates(as_run), h);
    const Eigen::MatrixXd info = testing::covariance_matrix(cal).inverse();
    const double scale = info.diagonal().cwiseAbs().maxCoeff();
    // The information should equal minus the Hessian, so the two sum to about zero. Dividing by
    // the largest diagonal entry makes the limit relative to the size of the information.
    EXPECT_LT((info + hessian).cwiseAbs().maxCoeff() / scale, 1e-4) << "information\n" << info << "\n-hessian\n" << -hessian;
}

// Each model on LSAT6: the information against the finite-difference
// Hessian, and the parameters the model estimates.
TEST(CalibrationCovariance, ObservedInformationIsTheHessianOfTheLogLikelihood) {
    CalibrationSettings s;
    // log_posterior builds its rule from the same setting, so both sides share one quadrature
    // approximation and its error does not show up as a difference.
    s.points = 21;
    // Tight tolerances keep the estimates close to the maximum, so that stopping early adds little
    // to the differences measured below.
    s.parameter_tolerance = 1e-9;
    s.loglik_tolerance = 1e-11;
    const Responses lsat = testing::lsat6();
    struct Case {
        ModelKind model;
        bool common_slope;
        std::size_t parameters;
    };
    // With five items, two parameters each give 10, difficulties alone give 5, and one common
    // slope adds a single parameter for 6. A fixed c is not estimated, so that model also has 10.
    for (const Case& c : {Case{ModelKind::TwoParameter, false, 10}, Case{ModelKind::OneParameter, false, 5},
                          Case{ModelKind::OneParameter, true, 6}, Case{ModelKind::ThreeParameterFixedC, false, 10}}) {
        SCOPED_TRACE(std::string(model_info(c.model).name) + (c.common_slope ? " common slope" : ""));
        CalibrationSettings m = s;
        m.model = c.model;
        m.common_slope = c.common_slope;
        const Calibration cal = calibrate(lsat, m);
        ASSERT_EQ(cal.status, RunStatus::Converged);
        EXPECT_EQ(cal.parameters.size(), c.parameters);
        expect_observed_information(lsat, m, cal, 1e-3);
        const double c_value = c.model == ModelKind::ThreeParameterFixedC ? m.fixed_c : 0.0;
        for (const ItemEstimate& e : cal.items) {
            // Exact comparison is right here: a c that is not estimated must come back untouched,
            // with a standard error of exactly zero.
            EXPECT_EQ(e.c, c_value);
            EXPECT_EQ(e.se_c, 0.0);
        }
        if (c.model == ModelKind::OneParameter && !c.common_slope) {
            EXPECT_EQ(cal.items[0].a, 1.0);
            EXPECT_EQ(cal.items[0].se_a, 0.0);
        }
        if (c.common_slope) {
            // The slope's row is shared by every b.
            EXPECT_EQ(cal.parameters.front(), (ParameterRef{Quantity::A, -1}));
            EXPECT_EQ(cal.items[0].a, cal.items[4].a);
            EXPECT_GT(cal.items[2].se_a, 0.0);
            // The block is 3 by 3 in the order a, b, c. Entry 0 is the variance of a, which is the
            // first cell of the full matrix because the slope is parameter 0, and entry 8 is the
            // variance of the fixed c.
            const auto block = item_covariance(cal, 2);
            EXPECT_EQ(block[0], cal.covariance[0]);
            EXPECT_EQ(block[8], 0.0);
        }
    }
}

// The 3PL's default Beta(5, 17) prior on c: the estimates maximise the
// log-likelihood plus the prior, and the information is that sum's.
TEST(CalibrationCovariance, ThreeParameterModelWithThePriorOnC) {
    const std::vector<TrueItem> items{{1.2, -1.0, 0.2}, {0.8, -0.3, 0.15}, {1.5, 0.0, 0.25},
                                      {1.0, 0.6, 0.2},  {1.8, 1.0, 0.1},   {0.9, 0.3, 0.2}};
    const Responses data = compress_patterns(testing::simulate(items, 1500, 0.0, 1.0, 7));
    CalibrationSettings s;
    s.model = ModelKind::ThreeParameterFreeC;
    s.points = 21;
    s.parameter_tolerance = 1e-9;
    s.loglik_tolerance = 1e-11;
    ASSERT_TRUE(s.priors.c.active);
    const Calibration cal = calibrate(data, s);
    ASSERT_EQ(cal.status, RunStatus::Converged);
    // Without constants, Beta(5, 17) contributes 4 log(c) + 16 log(1 - c), which is negative for
    // every c between 0 and 1; c = 0.2 gives about -10.0.
    EXPECT_LT(cal.log_prior, 0.0);
    // Six items with a, b and c each.
    EXPECT_EQ(cal.parameters.size(), 18u);
    for (const ItemEstimate& e : cal.items) {
        EXPECT_GT(e.c, 0.0);
        EXPECT_LT(e.c, 0.5);
        EXPECT_GT(e.se_c, 0.0);
    }
    // The step is a tenth of the one used for LSAT6. Near zero log(c) curves sharply, and a wide
    // step would add truncation error for small c.
    expect_observed_information(data, s, cal, 1e-4);

    // With the normal priors on log a and b as well.
    CalibrationSettings all = s;
    all.priors.log_a.active = true;
    all.priors.b.active = true;
    const Calibration shrunk = calibrate(data, all);
    ASSERT_EQ(shrunk.status, RunStatus::Converged);
    // Each normal prior only subtracts a squared distance from its mean, so turning them on adds
    // terms that are zero or negative.
    EXPECT_LT(shrunk.log_prior, cal.log_prior);
    expect_observed_information(data, all, shrunk, 1e-4);

    // Without the prior the objective is the likelihood alone, and c
    // moves: the prior pulls each c toward its mode 0.2.
    CalibrationSettings flat = s;
    flat.priors.c.active = false;
    const Calibration free = calibrate(data, flat);
    EXPECT_EQ(free.log_prior, 0.0);
    // Maximising the likelihood alone cannot end below the likelihood at the penalised estimates,
    // so log_likelihood has to be reported without the prior.
    EXPECT_GT(free.log_likelihood, cal.log_likelihood);
    // The distances from the mode, (5 - 1) / (5 + 17 - 2) = 0.2, are summed over the items, so a
    // single c may still move the other way.
    double pulled = 0.0, unpulled = 0.0;
    for (std::size_t j = 0; j < items.size(); ++j) {
        pulled += std::abs(cal.items[j].c - 0.2);
        unpulled += std::abs(free.items[j].c - 0.2);
    }
    EXPECT_LT(pulled, unpulled);
}

// The cross-product form against the sum over patterns of the outer
// products of each pattern's gradient, by differences.
TEST(CalibrationCovariance, CrossProductForm) {
    CalibrationSettings s;
    s.points = 21;
    s.parameter_tolerance = 1e-9;
    s.loglik_tolerance = 1e-11;
    s.covariance = CovarianceMethod::CrossProduct;
    const Responses lsat = testing::lsat6();
    const Calibration cal = calibrate(lsat, s);
    ASSERT_FALSE(cal.covariance.empty());
    // The values go in as a, b for each item in turn, the order in which cal.parameters must list
    // them, since log_posterior pairs the two by position.
    std::vector<double> x;
    for (const ItemEstimate& e : cal.items) {
        x.push_back(e.a);
        x.push_back(e.b);
    }
    const ItemMap map = shared_map(1, 5);
    Eigen::MatrixXd sum = Eigen::MatrixXd::Zero(10, 10);
    for (std::size_t row = 0; row < lsat.rows(); ++row) {
        // Each pattern is evaluated alone with weight 1, and its count is applied once to the
        // outer product. A count of 3 inside the log-likelihood would scale the gradient by 3 and
        // its outer product by 9.
        Responses one;
        one.items = 5;
        one.cells.assign(lsat.cells.begin() + static_cast<std::ptrdiff_t>(row * 5),
                         lsat.cells.begin() + static_cast<std::ptrdiff_t>(row * 5 + 5));
        one.weight = {1.0};
        Eigen::VectorXd g(10);
        for (int i = 0; i < 10; ++i) {
            std::vector<double> up = x, down = x;
            up[i] += 1e-6;
            down[i] -= 1e-6;
            g(i) = (testing::log_posterior({&one, 1}, map, s, cal.parameters, up) -
                    testing::log_posterior({&one, 1}, map, s, cal.parameters, down)) / 2e-6;
        }
        sum += lsat.weight[row] * g * g.transpose();
    }
    const Eigen::MatrixXd info = testing::covariance_matrix(cal).inverse();
    EXPECT_LT((info - sum).cwiseAbs().maxCoeff() / sum.diagonal().maxCoeff(), 1e-5);
}

// Takes the responses by value, so the caller's data stay as they were. Cells run row by row: with
// five items, item 4 of row 2 is cell 14.
Responses with_column(Responses r, int item, std::int8_t value) {
    for (std::size_t row = 0; row < r.rows(); ++row) r.cells[row * static_cast<std::size_t>(r.items) + item] = value;
    return r;
}

// An item no one answers, or everyone right or wrong: a status for the
// item and the run, the other items estimated as without it.
TEST(CalibrationBadData, ItemsWithoutInformationAreNotIdentified) {
    const std::vector<TrueItem> items{{1.0, -1.0, 0}, {1.2, 0.0, 0}, {0.8, 0.5, 0}, {1.5, 1.0, 0}, {1.0, 0.0, 0}};
    const Responses data = testing::simulate(items, 800, 0.0, 1.0, 3);
    CalibrationSettings s;
    s.points = 21;
    // The same simulated persons without the last item. As the other four columns are identical,
    // they give the estimates expected once the fifth item drops out.
    Responses four;
    four.items = 4;
    four.weight = data.weight;
    for (std::size_t row = 0; row < data.rows(); ++row) {
        for (int j = 0; j < 4; ++j) four.cells.push_back(data.cell(row, j));
    }
    const Calibration reference = calibrate(four, s);
    struct Case {
        std::int8_t value;
        const char* words;
    };
    // Each case overwrites the whole last column with one value, and the words are those the
    // item's message must contain.
    for (const Case c : {Case{1, "right"}, Case{0, "wrong"}, Case{MISSING_RESPONSE, "no one answered"}}) {
        SCOPED_TRACE(c.words);
        const Calibration cal = calibrate(with_column(data, 4, c.value), s);
        EXPECT_EQ(cal.status, RunStatus::NotIdentified);
        EXPECT_EQ(cal.items[4].status, ItemStatus::NotIdentified);
        EXPECT_NE(cal.items[4].message.find(c.words), std::string::npos) << cal.items[4].message;
        EXPECT_TRUE(std::isnan(cal.items[4].b));
        // Entry 4 is the middle of the 3 by 3 block, the variance of b.
        EXPECT_TRUE(std::isnan(item_covariance(cal, 4)[4]));
        ASSERT_FALSE(cal.messages.empty());
        // The unidentified item adds no parameters: four items with a and b make 8.
        EXPECT_EQ(cal.parameters.size(), 8u);
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(cal.items[j].status, ItemStatus::Estimated);
            EXPECT_NEAR(cal.items[j].b, reference.items[j].b, 1e-6);
            EXPECT_NEAR(cal.items[j].se_b, reference.items[j].se_b, 1e-6);
        }
    }
}

// Calibrates the same answers in three layouts: the patterns alone, the patterns plus an empty
// row, and one row per person. Empty rows must be counted but change nothing else.
TEST(CalibrationBadData, RowsWithoutResponsesAreLeftOut) {
    Responses data = testing::lsat6();
    CalibrationSettings s;
    s.points = 21;
    const Calibration reference = calibrate(data, s);
    for (int j = 0; j < 5; ++j) data.cells.push_back(MISSING_RESPONSE);
    data.weight.push_back(3.0);
    const Calibration cal = calibrate(data, s);
    // Rows are counted here, not their weight: the added row weighs 3 but counts once. Spread out
    // by person below, it becomes three empty rows.
    EXPECT_EQ(cal.empty_rows, 1);
    // One row per person instead of one per pattern: the same estimates.
    Responses persons;
    persons.items = 5;
    for (std::size_t row = 0; row < data.rows(); ++row) {
        // A row of weight 3 turns into three rows of weight 1, giving 1,003 rows, of which 1,000
        // have answers.
        for (int n = 0; n < static_cast<int>(data.weight[row]); ++n) {
            for (int j = 0; j < 5; ++j) persons.cells.push_back(data.cell(row, j));
            persons.weight.push_back(1.0);
        }
    }
    const Calibration by_person = calibrate(persons, s);
    EXPECT_EQ(by_person.empty_rows, 3);
    EXPECT_EQ(by_person.persons, 1000.0);
    // One row per person adds up many more terms, so rounding may differ and a small tolerance is
    // allowed. Dropping the single empty row leaves the same sums, and those results are compared
    // exactly further down.
    EXPECT_NEAR(by_person.items[0].b, reference.items[0].b, 1e-9);
    EXPECT_NEAR(by_person.items[0].se_b, reference.items[0].se_b, 1e-9);
    EXPECT_NEAR(by_person.log_likelihood, reference.log_likelihood, 1e-9);
    EXPECT_EQ(cal.persons, 1000.0);
    EXPECT_EQ(cal.status, RunStatus::Converged);
    EXPECT_EQ(cal.items[0].b, reference.items[0].b);
    EXPECT_EQ(cal.log_likelihood, reference.log_likelihood);
}

// Each input breaks one rule, and the error must name the fault with its zero-based row and item,
// or -1 where no single place applies.
TEST(CalibrationBadData, MalformedInputIsRefusedWithItsPlace) {
    CalibrationSettings s;
    Responses bad_cell = testing::lsat6();
    // Row 2, item 3 gets a 2, which is neither right, wrong nor missing.
    bad_cell.cells[2 * 5 + 3] = 2;
    Responses bad_weight = testing::lsat6();
    bad_weight.weight[4] = -1.0;
    Responses short_cells = testing::lsat6();
    // One cell short leaves 149 cells for 30 rows of five, a mismatch that belongs to no
    // particular row.
    short_cells.cells.pop_back();
    const std::vector<TrueItem> items{{1.0, 0.0, 0}, {1.0, 0.5, 0}, {1.0, -0.5, 0}};
    Responses three = testing::simulate(items, 3, 0.0, 1.0, 1);
    // Fixed cells replace the random ones so that each item has both right and wrong answers. The
    // refusal then comes from the number of persons and not from an item without information.
    three.cells = {1, 0, 1, 0, 1, 0, 1, 1, 0};
    struct Case {
        const Responses* data;
        Fault fault;
        std::int64_t row;
        std::int32_t item;
    };
    for (const Case& c : {Case{&bad_cell, Fault::BadCell, 2, 3}, Case{&bad_weight, Fault::BadWeight, 4, -1},
                          Case{&short_cells, Fault::BadShape, -1, -1}, Case{&three, Fault::TooFewPersons, -1, -1}}) {
        try {
            (void)calibrate(*c.data, s);
            // Reached only when calibrate returns normally, which would otherwise let the case
            // pass unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.fault(), c.fault) << e.what();
            EXPECT_EQ(e.row(), c.row);
            EXPECT_EQ(e.item(), c.item);
        }
    }
    Responses nothing = testing::lsat6();
    // The shape and weights remain valid, but no row has a response, so no persons are left to
    // calibrate on.
    nothing.cells.assign(nothing.cells.size(), MISSING_RESPONSE);
    try {
        (void)calibrate(nothing, s);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.fault(), Fault::TooFewPersons) << e.what();
    }
    CalibrationSettings bad = s;
    bad.points = 1;
    EXPECT_THROW((void)calibrate(testing::lsat6(), bad), Error);
    // Starting again from s keeps one bad setting per check, so the second error cannot come from
    // the first.
    bad = s;
    bad.D = 0.0;
    EXPECT_THROW((void)calibrate(testing::lsat6(), bad), Error);
}

// Models the data cannot identify: one item (one proportion for two or
// three parameters), two items under the 2PL (three pattern frequencies for
// four parameters).
TEST(CalibrationStatuses, SingularInformation) {
    Responses one;
    one.items = 1;
    one.cells = {0, 1};
    one.weight = {300, 700};
    Responses two;
    two.items = 2;
    two.cells = {0, 0, 0, 1, 1, 0, 1, 1};
    // The four patterns cover 1,000 persons, so three of the frequencies determine the fourth.
    two.weight = {200, 100, 150, 550};
    CalibrationSettings three;
    three.model = ModelKind::ThreeParameterFreeC;
    struct Case {
        const Responses* data;
        CalibrationSettings settings;
    };
    for (const Case& c : {Case{&one, CalibrationSettings{}}, Case{&one, three}, Case{&two, CalibrationSettings{}}}) {
        const Calibration cal = calibrate(*c.data, c.settings);
        EXPECT_EQ(cal.status, RunStatus::NotPositiveDefinite);
        // When the information cannot be inverted there is no partial covariance: the matrix is
        // empty and the standard errors are not numbers.
        EXPECT_TRUE(cal.covariance.empty());
        EXPECT_TRUE(std::isnan(cal.items[0].se_b));
        EXPECT_GT(cal.condition_number, MAX_CONDITION_NUMBER);
        ASSERT_FALSE(cal.messages.empty());
        EXPECT_NE(cal.messages.back().find("do not identify"), std::string::npos);
    }
}

// A run that cannot meet its tolerances says so.
TEST(CalibrationStatuses, MaxCyclesAndBoundary) {
    CalibrationSettings s;
    s.max_cycles = 2;
    // Plain EM steps do not lower the likelihood, which the comparison of successive cycles below
    // relies on.
    s.accelerate = false;
    std::vector<Progress> seen;
    s.on_cycle = [&seen](const Progress& progress) { seen.push_back(progress); };
    const Calibration short_run = calibrate(testing::lsat6(), s);
    EXPECT_EQ(short_run.status, RunStatus::MaxCycles);
    EXPECT_EQ(short_run.cycles, 2);
    ASSERT_EQ(seen.size(), 3u);  // after cycles 0, 1 and 2's E-steps
    EXPECT_EQ(seen[2].cycle, 2);
    // The last report and the result must carry the same value, so the likelihood returned belongs
    // to the final parameters reported.
    EXPECT_EQ(seen[2].log_likelihood, short_run.log_likelihood);
    EXPECT_LT(seen[1].log_likelihood, seen[2].log_likelihood);
    EXPECT_GT(seen[1].largest_change, 0.0);

    // One wrong answer among 400: b runs far out (or a up) to a bound.
    const std::vector<TrueItem> items{{1.0, -1.0, 0}, {1.2, 0.0, 0}, {0.8, 0.5, 0}, {1.5, 1.0, 0}};
    Responses data = testing::simulate(items, 400, 0.0, 1.0, 11);
    // Everyone is first set right on item 0, then the first person's answer is turned to wrong,
    // leaving 399 right of 400.
    data = with_column(data, 0, 1);
    data.cells[0] = 0;
    const Calibration cal = calibrate(data, CalibrationSettings{});
    EXPECT_EQ(cal.items[0].status, ItemStatus::Boundary) << cal.items[0].a << " " << cal.items[0].b;
    EXPECT_EQ(cal.status, RunStatus::Boundary);
    // A prior on b keeps it finite.
    CalibrationSettings prior;
    prior.priors.b.active = true;
    prior.priors.log_a.active = true;
    const Calibration kept = calibrate(data, prior);
    EXPECT_EQ(kept.items[0].status, ItemStatus::Estimated);
    EXPECT_EQ(kept.status, RunStatus::Converged);
}

// The same bits on one thread and on several.
TEST(CalibrationThreads, ResultsDoNotDependOnTheThreadCount) {
    std::vector<TrueItem> items;
    for (int j = 0; j < 12; ++j) items.push_back({0.7 + 0.08 * j, -1.5 + 0.25 * j, 0.0});
    const Responses data = testing::simulate(items, 2000, 0.0, 1.0, 5);
    CalibrationSettings s;
    // The setting outlasts the call, so it is made before each run and set to 0 before the
    // assertions, where a failed one could leave the test early.
    parallel::set_threads(1);
    const Calibration one = calibrate(data, s);
    parallel::set_threads(6);
    const Calibration six = calibrate(data, s);
    parallel::set_threads(0);
    ASSERT_EQ(one.covariance.size(), six.covariance.size());
    // Floating-point addition depends on its order, so exact equality holds only if the partial
    // sums are formed and combined the same way whatever the thread count.
    EXPECT_EQ(one.covariance, six.covariance);
    EXPECT_EQ(one.log_likelihood, six.log_likelihood);
    for (int j = 0; j < 12; ++j) {
        EXPECT_EQ(one.items[j].a, six.items[j].a);
        EXPECT_EQ(one.items[j].b, six.items[j].b);
    }
}

}  // namespace
}  // namespace torvex::calibration
