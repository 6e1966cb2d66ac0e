/*
 * Factorises a symmetric matrix in place, one block column at a time: the diagonal block, then the
 * panel below it, then the trailing lower triangle. The order matters, since the panel solve reads
 * the finished diagonal factor and the trailing update reads the finished panel. Within a parallel
 * step each task writes only its own block. A matrix of size 0 succeeds without entering the loop.
 */
#include "numeric/cholesky.hpp"

#include <Eigen/Dense>

#include <algorithm>
#include <utility>
#include <vector>

#include "parallel/pool.hpp"

namespace torvex {

bool cholesky_in_place(std::span<double> values, std::size_t size) {
    constexpr Eigen::Index BLOCK = 256;
    const auto n = static_cast<Eigen::Index>(size);
    Eigen::Map<Eigen::MatrixXd> a(values.data(), n, n);
    a.triangularView<Eigen::StrictlyUpper>().setZero();
    std::vector<std::pair<Eigen::Index, Eigen::Index>> pairs;  // (row, column) blocks
    for (Eigen::Index k = 0; k < n; k += BLOCK) {
        const Eigen::Index kb = std::min(BLOCK, n - k);
        Eigen::Ref<Eigen::MatrixXd> corner = a.block(k, k, kb, kb);  // factorised in place
        const Eigen::LLT<Eigen::Ref<Eigen::MatrixXd>> diagonal(corner);
        if (diagonal.info() != Eigen::Success) return false;
        const Eigen::Index below = k + kb;
        // Rounds up so that a short last block is counted: n = 600 at k = 0 leaves 344 rows,
        // giving 2 blocks of 256 and 88.
        const Eigen::Index blocks = (n - below + BLOCK - 1) / BLOCK;
        if (blocks == 0) break;
        // The panel below: L21 = A21 L11^-T, by blocks of rows.
        parallel::for_each(static_cast<std::size_t>(blocks), 1, [&](std::size_t block) {
            const Eigen::Index r = below + static_cast<Eigen::Index>(block) * BLOCK;
            auto panel = a.block(r, k, std::min(BLOCK, n - r), kb);
            a.block(k, k, kb, kb)
                .triangularView<Eigen::Lower>()
                .transpose()
                .solveInPlace<Eigen::OnTheRight>(panel);
        });
        // The trailing triangle: A22 -= L21 L21^T, block by block.
        pairs.clear();
        // Pairs with j <= i cover the lower triangle once; 2 blocks give (0,0), (1,0) and (1,1).
        for (Eigen::Index i = 0; i < blocks; ++i)
            for (Eigen::Index j = 0; j <= i; ++j) pairs.emplace_back(i, j);
        parallel::for_each(pairs.size(), 1, [&](std::size_t p) {
            const Eigen::Index r = below + pairs[p].first * BLOCK;
            const Eigen::Index c = below + pairs[p].second * BLOCK;
            const Eigen::Index rows = std::min(BLOCK, n - r), columns = std::min(BLOCK, n - c);
            // noalias is valid because the target lies in columns from below on, while both
            // factors lie in the panel's columns before it.
            a.block(r, c, rows, columns).noalias() -=
                a.block(r, k, rows, kb) * a.block(c, k, columns, kb).transpose();
        });
    }
    // The diagonal blocks' updates wrote their strict upper triangles too.
    a.triangularView<Eigen::StrictlyUpper>().setZero();
    return true;
}

}  // namespace torvex
