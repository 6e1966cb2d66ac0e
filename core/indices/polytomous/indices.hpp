// Every index of a polytomous item at once, and of a bank of items on
// every core (parallel::for_each; each item's results in its own place, so
// the same bits at any number of threads).
#pragma once

#include <span>

#include "polytomous/areas.hpp"
#include "polytomous/dfit.hpp"
#include "polytomous/lord.hpp"

namespace torvex {

struct PolytomousIndices {
    PolytomousSignedArea signed_area;  // closed form, variance and Z
    PolytomousAreas line;              // the whole line: unsigned (and signed) area
    PolytomousAreas interval;          // [theta_low, theta_high]
    PolytomousChiSquare lord;
    DfitItem dfit;                     // over N(mean, sd^2) on the reference scale
};

PolytomousIndices polytomous_indices(const PolytomousSettings& settings, const PolytomousPair& pair,
                                     double mean, double sd);

// out[i] = polytomous_indices(settings, pairs[i], mean, sd) for every item.
void polytomous_bank(const PolytomousSettings& settings, std::span<const PolytomousPair> pairs,
                     double mean, double sd, std::span<PolytomousIndices> out);

}  // namespace torvex
