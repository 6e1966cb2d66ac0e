// Reading one input file whole, the one way every batch input is read
// (parameter tables, ability files, covariance files, job files): the file
// is opened once, so a FIFO works as any file does; it is read to its end
// or refused with a message that names the cause.  Nothing is ever cut
// short: a file that is larger than its bound, a line longer than its
// bound, a device (/dev/zero never ends), a folder, a read error or memory
// that cannot be had ends the reading with a fault, never with part of the
// file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace torvex::files {

// The most one kind of input may hold, checked while it is read: the whole
// file and any one line (the bytes between two line ends, CR, LF or CR LF).
struct InputBounds {
    std::uint64_t file_bytes;
    std::uint64_t line_bytes;
    const char* kind;  // "parameter tables", as messages name the bound
};

inline constexpr std::uint64_t MIB = std::uint64_t{1} << 20;
inline constexpr std::uint64_t GIB = std::uint64_t{1} << 30;

// A table of 10,000,000 items with every variance column is about 1.2 GB.
inline constexpr InputBounds TABLE_BOUNDS{2 * GIB, 1 * MIB, "parameter tables"};
// 10,000,000 estimates (the most a run takes) with a few more columns.
inline constexpr InputBounds ABILITY_BOUNDS{2 * GIB, 1 * MIB, "ability files"};
// A matrix of about 14,000 rows; a row of it some 300 KB.
inline constexpr InputBounds COVARIANCE_BOUNDS{4 * GIB, 16 * MIB, "covariance files"};

// Why an input could not be read.  `resources` is set when it could not be
// had for want of memory: the run then ends with its own exit status.
struct InputFault {
    std::string message;  // "cannot read the table: ...", naming `what`
    bool resources = false;
};

// Reads the file at `path` whole into `bytes`; "-" reads standard input.  `what` names the file in
// messages ("the table", "the covariance file (focal.covariance)").  On a
// fault `bytes` is left empty.
std::optional<InputFault> read_input(const std::string& path, const InputBounds& bounds,
                                     const std::string& what, std::string& bytes);

// "2 GiB (2147483648 bytes)": a bound as messages and the reference pages give it.
std::string bound_text(std::uint64_t bytes);

}  // namespace torvex::files
