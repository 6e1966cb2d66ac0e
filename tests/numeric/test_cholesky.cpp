// The blocked Cholesky factorisation: L L' gives the matrix back across
// several blocks of 256, its strict upper triangle is zero, it is the same
// bits on 1 and all threads, and a matrix that is not positive definite is
// refused.
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <random>
#include <vector>

#include "numeric/cholesky.hpp"
#include "parallel/pool.hpp"

namespace torvex {
namespace {

TEST(Cholesky, FactorsByBlocksTheSameOnAnyNumberOfThreads) {
    const std::size_t n = 300;  // two column blocks, the second one short
    std::mt19937_64 random(1);
    std::normal_distribution<double> normal;
    Eigen::MatrixXd g(n, n);
    for (Eigen::Index i = 0; i < g.size(); ++i) g.data()[i] = normal(random);
    const Eigen::MatrixXd a = g * g.transpose() / double(n) + Eigen::MatrixXd::Identity(n, n);

    std::vector<std::vector<double>> factors;
    for (int threads : {1, 16}) {
        torvex::parallel::set_threads(threads);
        std::vector<double> f(a.data(), a.data() + a.size());
        ASSERT_TRUE(cholesky_in_place(f, n));
        factors.push_back(std::move(f));
    }
    torvex::parallel::set_threads(0);
    EXPECT_EQ(factors[0], factors[1]);
    const Eigen::Map<const Eigen::MatrixXd> L(factors[0].data(), n, n);
    EXPECT_EQ(L.triangularView<Eigen::StrictlyUpper>().toDenseMatrix().cwiseAbs().maxCoeff(), 0.0);
    EXPECT_LT((L * L.transpose() - a).cwiseAbs().maxCoeff(), 1e-12);

    // A negative pivot in the last block.
    Eigen::MatrixXd bad = a;
    bad(n - 1, n - 1) = -1.0;
    std::vector<double> f(bad.data(), bad.data() + bad.size());
    EXPECT_FALSE(cholesky_in_place(f, n));
}

}  // namespace
}  // namespace torvex
