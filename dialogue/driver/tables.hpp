// The run record and the item tables shared by every step of a run.
//
// The driver owns one RunSpec, two GroupTables and one ResultTable for the
// whole run; every step gets references to the fields and arrays it needs.
#pragma once

#include <cstdint>

#include "common/items.hpp"
#include "common/text.hpp"

namespace torvex {

// What the user specified in the dialogue, plus the readers' abort flag.
struct RunSpec {
    Text64 TITLE;
    std::int32_t NPAR = 0;
    bool FIXC = false;
    float D = 0.0f;
    std::int32_t NITEM = 0;
    bool VARCOV = false;
    Text64 FILE1;
    std::int32_t NSKIP1 = 0;
    Text64 FMT1;
    Text64 FILE2;
    std::int32_t NSKIP2 = 0;
    Text64 FMT2;
    float A = 0.0f;
    float K = 0.0f;
    float THETA1 = 0.0f;
    float THETA2 = 0.0f;
    Text64 OUTFIL;
    bool ABORT = false;
};

// One group's item parameters with their sampling variances and covariances.
// The driver holds two: group 1 (A1 ... CBC1) and group 2 (A2 ... CBC2).
struct GroupTable {
    ItemArray A;    // discrimination
    ItemArray B;    // difficulty
    ItemArray C;    // lower asymptote
    ItemArray VA;   // variance of a
    ItemArray VB;   // variance of b
    ItemArray VC;   // variance of c
    ItemArray CAB;  // covariance of a and b
    ItemArray CAC;  // covariance of a and c
    ItemArray CBC;  // covariance of b and c
};

// The per-item indices, in the order of the report's tables.
struct ResultTable {
    ItemArray CHI, PCHI;
    ItemArray ESA, VESA, ZESA, PESA;
    ItemArray EUA, EEUA, VEUA;
    ItemArray H, VH, ZH, PH;
    ItemArray CSA, CUA;
};

}  // namespace torvex
