// The DFIT indices on expected scores (Flowers, Oshima & Raju 1999): with
// d(theta) = E_F(theta) - E_R(theta) at the focal group's abilities on the
// reference scale, NCDIF = E_F[d^2] (in [0, m^2]) and the signed and
// unsigned expected differences E_F[d] and E_F|d|; CDIF and DTF over a
// test's items from the same differences (indices/dfit.hpp: add_differences,
// cdif, dtf, compensatory), so that dichotomous and polytomous items of one
// test add into one T(theta).
#pragma once

#include <span>
#include <vector>

#include "indices/dfit.hpp"
#include "polytomous/pair.hpp"

namespace torvex {

// d(theta_q) at every point into `differences` (as long as `points`).
void polytomous_differences(const PolytomousSettings& settings, const AbilityPoints& points,
                            const PolytomousPair& pair, std::span<double> differences);

// NCDIF and the expected differences of one item; `scratch` is resized to
// the points.  A pair that fails check_pair gives NotANumber for all three.
DfitItem polytomous_dfit_item(const PolytomousSettings& settings, const AbilityPoints& points,
                              const PolytomousPair& pair, std::vector<double>& scratch);

// The same three under a normal distribution N(mean, sd^2) of the focal
// abilities on the reference scale, integrated against the density by
// adaptive Gauss-Kronrod quadrature (to 1e-10 of each index) over
// mean +- 12 sd, split where the curves cross: exact where a fixed rule of
// Gauss-Hermite points is not (E_F|d| has a kink at every crossing, and a
// partial credit item with reversed steps has features a fixed rule
// resolves only to about 1e-5).  The values are rounded once, as dfit_item
// rounds them.  CDIF and DTF still need the differences at common points.
DfitItem polytomous_normal_dfit(const PolytomousSettings& settings, double mean, double sd,
                                const PolytomousPair& pair);

}  // namespace torvex
