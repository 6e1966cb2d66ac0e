/*
 * Computes the chi-square of one item's parameter difference between two groups, with its tail
 * probability. The pair is checked first, then the presence of both matrices, and an early return
 * leaves a status saying why no figure was formed. Otherwise the summed covariance is factorised
 * in place, a forward solve gives the statistic, and the tail probability settles the status.
 */
#include "polytomous/lord.hpp"

#include <array>
#include <cmath>

#include "numeric/cholesky.hpp"
#include "numeric/single.hpp"
#include "numeric/tail.hpp"

namespace torvex {

PolytomousChiSquare polytomous_lord_chi_square(const PolytomousSettings& s,
                                               const PolytomousPair& pair) {
    PolytomousChiSquare out;
    const ItemCheck check = check_pair(s.info(), pair.reference, pair.focal);
    if (!check.good()) {
        out.fault = check.fault;
        out.status = Status::NotANumber;
        out.chi_square = std::nan("");
        return out;
    }
    // The status stays NotForModel and df stays 0. Past this point both spans hold n * n entries,
    // which the summing loop relies on.
    if (!pair.has_matrices()) return out;
    const int n = pair.reference.parameters();
    out.df = n;
    std::array<double, MAX_PARAMETERS * MAX_PARAMETERS> summed;
    std::array<double, MAX_PARAMETERS> v;
    const std::size_t size = static_cast<std::size_t>(n);
    for (std::size_t i = 0; i < size * size; ++i)
        summed[i] = pair.reference_covariance[i] + pair.focal_covariance[i];
    for (int j = 0; j < n; ++j)
        v[static_cast<std::size_t>(j)] = pair.reference.parameter(j) - pair.focal.parameter(j);
    // L L' = S (by columns: S is symmetric), then chi^2 = |L^-1 v|^2.
    if (!cholesky_in_place(std::span<double>(summed.data(), size * size), size)) {
        out.status = Status::BadDeterminant;
        return out;
    }
    double chi = 0.0;
    for (std::size_t i = 0; i < size; ++i) {
        double y = v[i];
        // v[0..i-1] already hold solved entries, so the rows must go in rising order.
        for (std::size_t j = 0; j < i; ++j) y -= summed[j * size + i] * v[j];
        v[i] = y / summed[i * size + i];
        chi += v[i] * v[i];
    }
    out.chi_square = chi;
    const TailProbability p = tail_probability(to_single(n / 2.0), chi, to_single(chi), nullptr);
    out.p = p.P;
    if (p.impossible)
        out.status = Status::ImpossibleStatistic;
    else if (std::isnan(chi) || std::isnan(out.p))
        out.status = Status::NotANumber;
    else
        out.status = Status::Computed;
    return out;
}

}  // namespace torvex
