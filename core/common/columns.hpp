// One group's item parameters as columns of any length: item number I is
// entry I - 1 of every column.  Readers of parameter tables fill them; the
// computing routines read them as item spans.
#pragma once

#include <vector>

namespace torvex {

struct GroupColumns {
    std::vector<float> A;    // discrimination
    std::vector<float> B;    // difficulty
    std::vector<float> C;    // lower asymptote
    std::vector<float> VA;   // variance of a
    std::vector<float> VB;   // variance of b
    std::vector<float> VC;   // variance of c
    std::vector<float> CAB;  // covariance of a and b
    std::vector<float> CAC;  // covariance of a and c
    std::vector<float> CBC;  // covariance of b and c
};

}  // namespace torvex
