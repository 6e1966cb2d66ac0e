// The simulation's generators: the same bits on any number of threads and
// for a replication made alone, separate streams for groups and
// replications, the distributions' moments, DIF and the response model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "parallel/pool.hpp"
#include "simulation/generate.hpp"

namespace torvex::simulation {
namespace {

// Checks the random generators under one fixed seed, so each run of the tests draws the same
// numbers and a failure can be repeated. Reproducibility is tested by comparing bits, while
// moments and response shares are tested against their formulas within a few standard errors. The
// helper make chains the three generators, items then abilities then responses, because the
// responses are drawn from the other two. The last test covers shifted items and the arguments
// that must be refused.
constexpr std::uint64_t SEED = 20270103;

struct Replication {
    TrueItems items;
    std::vector<double> theta;
    calibration::Responses responses;
};

// The items depend on the replication but not on the group, so two groups of one replication
// answer the same items; abilities and responses take both numbers.
Replication make(std::uint32_t replication, std::uint16_t group, double missing = 0.1) {
    Replication r;
    r.items = draw_items(SEED, 12, usual_distributions(3), replication);
    r.theta = draw_abilities(SEED, 3000, {0.5, 1.2}, group, replication);
    r.responses = simulate_responses(SEED, r.items, r.theta, {1.7, missing}, group, replication);
    return r;
}

// Compares the bytes and not the values, so it is stricter than ==: 0.0 and -0.0 count as
// different, and a NaN equals itself when its bits agree. The sizes are compared first, so memcmp
// does not read past the shorter vector.
bool same_bits(const std::vector<double>& x, const std::vector<double>& y) {
    return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) == 0;
}

TEST(Simulation, SameBitsOnAnyThreadsAndInAnyOrder) {
    parallel::set_threads(1);
    const Replication one = make(7, 1);
    parallel::set_threads(0);
    // Replications made in a parallel loop, in whatever order the threads
    // take them, against one made alone on one thread.
    std::vector<Replication> many(10);
    // Each pass writes only its own element of a vector sized beforehand, so the threads need no
    // lock.
    parallel::for_each(many.size(), 1, [&](std::size_t r) {
        // Numbers run backwards from the slots, so replication 7 lands in many[2] and replication
        // 6 in many[3].
        many[r] = make(static_cast<std::uint32_t>(9 - r), 1);
    });
    const Replication& again = many[2];
    EXPECT_TRUE(same_bits(one.items.a, again.items.a));
    EXPECT_TRUE(same_bits(one.items.c, again.items.c));
    EXPECT_TRUE(same_bits(one.theta, again.theta));
    EXPECT_EQ(one.responses.cells, again.responses.cells);
    // Other replications and other groups draw other numbers.
    EXPECT_FALSE(same_bits(one.theta, many[3].theta));
    EXPECT_NE(make(7, 2).responses.cells, one.responses.cells);
    EXPECT_FALSE(same_bits(make(7, 2).theta, one.theta));
}

TEST(Simulation, DistributionsHaveTheirMoments) {
    const Stream stream(SEED, {FIRST_USER_KEY, 0, 0});
    // Mean and variance follow from the parameters. The uniform on -1..3 has width 4 and variance
    // 16/12; beta(5, 17) has mean 5/22 and variance 5 * 17 / (22 * 22 * 23); the log-normal with
    // SD 0.25 has mean exp(0.25 * 0.25 / 2) = exp(0.03125).
    const struct {
        Distribution d;
        double mean, variance;
    } cases[] = {
        {Distribution::normal(1.0, 2.0), 1.0, 4.0},
        {Distribution::log_normal(0.0, 0.25), std::exp(0.03125),
         (std::exp(0.0625) - 1.0) * std::exp(0.0625)},
        {Distribution::uniform(-1.0, 3.0), 1.0, 16.0 / 12.0},
        {Distribution::beta(5.0, 17.0), 5.0 / 22.0, 85.0 / (22.0 * 22.0 * 23.0)},
        {Distribution::beta(0.5, 0.5), 0.5, 0.125},
        {Distribution::fixed(0.2), 0.2, 0.0},
    };
    const int n = 40000;
    for (const auto& c : cases) {
        double sum = 0.0, squares = 0.0;
        for (int k = 0; k < n; ++k) {
            // Each draw starts its own cursor, 2^32 apart from the next, so a draw that takes
            // several numbers does not run into those of its neighbour.
            Cursor cursor(stream, static_cast<std::uint64_t>(k) << 32);
            const double x = draw(c.d, cursor);
            sum += x;
            squares += x * x;
        }
        const double mean = sum / n, variance = squares / n - mean * mean;
        const double se = std::sqrt(c.variance / n);
        // The normal with SD 2 has a standard error of 2 / 200 = 0.01 and so a tolerance of 0.04.
        // The fixed distribution has a variance of 0, which leaves only the 1e-12 to absorb the
        // rounding of the sums.
        EXPECT_NEAR(mean, c.mean, 4.0 * se + 1e-12) << static_cast<int>(c.d.kind);
        EXPECT_NEAR(variance, c.variance, 0.05 * c.variance + 1e-12) << static_cast<int>(c.d.kind);
    }
}

TEST(Simulation, ResponsesFollowTheModel) {
    // One item at b = 0.4, a = 1.3, c = 0.2 answered by persons at two
    // abilities: the share right is P(theta) within sampling error, and
    // the share missing the one asked for.
    const TrueItems items{{1.3}, {0.4}, {0.2}};
    for (double theta : {-1.0, 1.5}) {
        const std::vector<double> abilities(40000, theta);
        const calibration::Responses r = simulate_responses(SEED, items, abilities, {1.7, 0.25}, 0, 0);
        double right = 0.0, answered = 0.0;
        for (std::int8_t x : r.cells) {
            // Missing cells have to be skipped before the sum, as their code is not a score.
            if (x == calibration::MISSING_RESPONSE) continue;
            answered += 1.0;
            right += x;
        }
        // The expected share is about 0.235 at theta = -1 and about 0.935 at 1.5, so both the
        // guessing floor and the upper part of the curve are tested.
        const double p = 0.2 + 0.8 / (1.0 + std::exp(-1.7 * 1.3 * (theta - 0.4)));
        EXPECT_NEAR(right / answered, p, 4.0 * std::sqrt(p * (1 - p) / answered));
        EXPECT_NEAR(1.0 - answered / 40000.0, 0.25, 4.0 * std::sqrt(0.25 * 0.75 / 40000.0));
    }
    // Abilities: mean and SD as asked.
    const std::vector<double> theta = draw_abilities(SEED, 40000, {-0.5, 1.5}, 1, 3);
    const double mean = std::accumulate(theta.begin(), theta.end(), 0.0) / 40000.0;
    double ss = 0.0;
    for (double t : theta) ss += (t - mean) * (t - mean);
    // The 200 is the square root of the 40000 persons, which makes the tolerance four standard
    // errors, 0.03.
    EXPECT_NEAR(mean, -0.5, 4.0 * 1.5 / 200.0);
    EXPECT_NEAR(std::sqrt(ss / 40000.0), 1.5, 0.03);
}

TEST(Simulation, DifAndFaults) {
    const TrueItems items = draw_items(SEED, 5, usual_distributions(2), 0);
    // A shift lists the item, counted from 0, and then what is added to its a, b and c. Here item
    // 1 gets 0.3 on b and item 3 gets -0.2 on a.
    const DifShift shifts[] = {{1, 0.0, 0.3, 0.0}, {3, -0.2, 0.0, 0.0}};
    const TrueItems focal = with_dif(items, shifts);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(focal.b[i], items.b[i] + (i == 1 ? 0.3 : 0.0));
        EXPECT_EQ(focal.a[i], items.a[i] + (i == 3 ? -0.2 : 0.0));
        EXPECT_EQ(focal.c[i], 0.0);
    }
    // Each of these breaks one rule: item 5 is past the last of 5 items, an a lowered by 10 is no
    // longer positive, and c raised from 0 to 1 is out of range.
    const DifShift beyond[] = {{5, 0.0, 0.3, 0.0}};
    const DifShift negative_a[] = {{0, -10.0, 0.0, 0.0}};
    const DifShift c_out[] = {{0, 0.0, 0.0, 1.0}};
    EXPECT_THROW(with_dif(items, beyond), std::invalid_argument);
    EXPECT_THROW(with_dif(items, negative_a), std::invalid_argument);
    EXPECT_THROW(with_dif(items, c_out), std::invalid_argument);
    ItemDistributions bad = usual_distributions(1);
    // About half the draws from this normal are 0 or below, so 50 items are enough to meet one
    // that must be refused.
    bad.a = Distribution::normal(0.0, 1.0);  // gives a <= 0
    EXPECT_THROW(draw_items(SEED, 50, bad, 0), std::invalid_argument);
    bad.a = Distribution::beta(0.0, 1.0);
    EXPECT_THROW(draw_items(SEED, 1, bad, 0), std::invalid_argument);
    EXPECT_THROW(draw_abilities(SEED, 1, {0.0, -1.0}, 0, 0), std::invalid_argument);
    // The scaling constant of 0 is at fault here, and the missing share of 1.5 in the next call.
    EXPECT_THROW(simulate_responses(SEED, items, std::vector<double>{0.0}, {0.0, 0.0}, 0, 0),
                 std::invalid_argument);
    EXPECT_THROW(simulate_responses(SEED, items, std::vector<double>{0.0}, {1.0, 1.5}, 0, 0),
                 std::invalid_argument);
}

}  // namespace
}  // namespace torvex::simulation
