// The lower Cholesky factor of a large symmetric matrix, by blocks on every
// core, with the same result on any number of threads.
#pragma once

#include <cstddef>
#include <span>

namespace torvex {

// Factorises the n x n symmetric matrix `a` (by columns; its lower triangle
// is read, so a symmetric matrix by rows reads the same) in place: on
// success its lower triangle holds L with L L' = a and its strict upper
// triangle is zero.  False, with `a` left part factorised, when the matrix
// is not positive definite (a pivot not above 0, or not a number).
//
// The factorisation goes by blocks of 256 columns: after each diagonal
// block is factorised, the panel below it and the blocks of the trailing
// triangle are updated on every core (OpenMP), each block by one product
// on one thread, so every block is computed the same way whatever the
// number of threads.
bool cholesky_in_place(std::span<double> a, std::size_t n);

}  // namespace torvex
