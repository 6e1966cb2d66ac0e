// Lord's chi-square for a polytomous item: the Wald test of the difference
// of the two groups' parameter vectors v = (a, b_1..b_m)_R - (a, b_1..b_m)_F
// (the focal on the reference scale), chi^2 = v' (S_R + S_F)^-1 v with
// m + 1 degrees of freedom, the summed matrix factorised by Cholesky.
#pragma once

#include "polytomous/pair.hpp"

namespace torvex {

struct PolytomousChiSquare {
    double chi_square = 0.0;
    int df = 0;
    float p = 0.0f;
    Status status = Status::NotForModel;  // NotForModel without matrices; BadDeterminant
                                          // when S_R + S_F is not positive definite
    ItemFault fault = ItemFault::None;
};

PolytomousChiSquare polytomous_lord_chi_square(const PolytomousSettings& settings,
                                               const PolytomousPair& pair);

}  // namespace torvex
