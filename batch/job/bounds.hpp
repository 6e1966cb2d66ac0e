// The largest sizes a batch run takes, each refused at once with the bound
// in its message.  None of them limits a job that does something useful;
// each keeps a job from asking for memory, time or stack it cannot have
// before anything is read or computed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace torvex::job {

// Threads that compute the items (--threads).
inline constexpr int MAX_THREADS = 1024;

// model.items, the number of items of a record-format file.  The columns
// are sized by what the file holds, never by the key alone.
inline constexpr std::int64_t MAX_ITEMS = 10'000'000;

// The ends of the closed interval, in absolute value.  The closed areas are
// computed in single precision from integrals of the size of the interval,
// so their rounding grows with its width: over [-20, 20] they are within
// 4e-6 of the exact areas of 2PL and 3PL items (the curves' tails beyond
// the ends have vanished), about the rounding of the default [-4, 4]
// interval; over [-1000, 1000] they are 1e-4 off, over [-1e6, 1e6] 0.1
// (bench/interval_accuracy prints the table).
inline constexpr double MAX_THETA = 20.0;

// dfit.points, the Gauss-Hermite points of the ability distribution, as
// linking's criterion takes at most; and the rows of dfit.file, the focal
// examinees' ability estimates, held in memory as doubles (80 MB).
inline constexpr std::int64_t MAX_DFIT_POINTS = 1000;
inline constexpr std::size_t MAX_ABILITIES = 10'000'000;

// calibration.points, the Gauss-Hermite points of a calibration: each
// cycle visits every point for every person and item.
inline constexpr std::int64_t MAX_CALIBRATION_POINTS = 201;

// The job file's size in bytes, and how deeply its tables, arrays, inline
// tables and dotted keys nest (a job of every key nests 4 deep); both are
// checked before the TOML parser sees the document.
inline constexpr std::size_t MAX_JOB_BYTES = 4u << 20;
inline constexpr int MAX_NESTING = 32;

}  // namespace torvex::job
