// Test support: one group's item parameters as nine named columns of any
// length (item number I is entry I - 1 of every column), the shape the
// dialogue's calling sequences (driver/calls.hpp) take over vectors.
#pragma once

#include <vector>

namespace torvex::testing {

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

}  // namespace torvex::testing
