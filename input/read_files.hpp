// The reading procedure shared by SETUP and SETUP1: opens, skips and reads
// both parameter files into the group tables, then checks fixed c values.
#pragma once

#include <cstdint>

#include "common/items.hpp"
#include "common/model.hpp"
#include "common/text.hpp"

namespace torvex {

// Which values an item record holds, in file order (parameters first, then
// the lower triangle of their variance-covariance matrix):
//   without VARCOV: one parameter: b; two: a, b; three: a, b, c;
//   with VARCOV:    one parameter: b, VB; two: a, b, VA, CAB, VB;
//                   three with fixed c: a, b, c, VA, CAB, VB; with free c
//                   also CAC, CBC, VC.
struct RecordLayout {
    ModelKind model;
    bool VARCOV;
};

// One group's arrays as a reader fills them.  Without VARCOV the variance
// and covariance arrays are never touched and may be left null.
struct GroupArrays {
    ItemArray* A = nullptr;
    ItemArray* B = nullptr;
    ItemArray* C = nullptr;
    ItemArray* VA = nullptr;
    ItemArray* VB = nullptr;
    ItemArray* VC = nullptr;
    ItemArray* CAB = nullptr;
    ItemArray* CAC = nullptr;
    ItemArray* CBC = nullptr;
};

// Reads the first file on unit 27 into group1 and the second on unit 26
// into group2.  ABORT is raised first and cleared only when both files were
// read in full; a file that cannot be opened writes its console message and
// returns at once, a record that cannot be read ends the reading of both
// files silently on the console (a diagnostic goes to standard error).
// With FIXC every item's c values are compared afterwards; each unequal item
// writes one line and raises ABORT.
void read_parameter_files(const RecordLayout& layout, std::int32_t NITEM, const Text64& FILE1,
                          std::int32_t NSKIP1, const Text64& FMT1, const Text64& FILE2,
                          std::int32_t NSKIP2, const Text64& FMT2, bool& ABORT,
                          const GroupArrays& group1, const GroupArrays& group2);

}  // namespace torvex
