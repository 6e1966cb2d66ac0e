// The reading procedure shared by SETUP and SETUP1: opens, skips and reads
// both parameter files into the group tables, then checks fixed c values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/parameters.hpp"
#include "common/items.hpp"
#include "common/model.hpp"
#include "common/text.hpp"
#include "recio/recio.hpp"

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

// The number of values in one item record of the layout (the model
// table's).
inline int values_per_item(const RecordLayout& layout) {
    return values_per_record(layout.model, layout.VARCOV);
}

// One group's arrays as a reader fills them.  Without VARCOV the variance
// and covariance arrays are never touched and may be left empty.
struct GroupArrays {
    ItemSpan A{}, B{}, C{};        // discrimination, difficulty, lower asymptote
    ItemSpan VA{}, VB{}, VC{};     // variances
    ItemSpan CAB{}, CAC{}, CBC{};  // covariances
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

// How far a batch run's reading of one file got, and why it stopped.
struct RecordProgress {
    bool opened = false;
    std::string reason;        // why the file could not be opened
    std::int32_t item = 0;     // the item being read (0 while skipping records)
    long records = 0;          // records read in full so far
    recio::ReadStatus status;  // where and why a record could not be read
};

// Reads one parameter file for a batch run: opens the file of any name on
// the unit, skips NSKIP records, reads NITEM item records under FMT (any
// length) as the dialogue's readers do, and stores item I in entry I - 1 of
// every column (resized to NITEM; what the layout does not name stays 0).
// The console gets nothing.  Returns false when the file cannot be opened
// or a record cannot be read under the format; progress says where.
// Running out of records is a run-time failure of the record facility, as
// in the dialogue; progress then tells the item and the records read.
bool read_record_file(int unit, const std::string& name, std::int32_t NSKIP, std::string_view FMT,
                      const RecordLayout& layout, std::int32_t NITEM, GroupParameters& out,
                      RecordProgress& progress);

}  // namespace torvex
