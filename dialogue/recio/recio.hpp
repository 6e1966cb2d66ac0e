// The record facility: records written and read under FORTRAN 77 record
// formats on the console (units 5 and 6) and on files (units 25, 26, 27),
// and free-form (list-directed) numbers read from the console.
//
// A format is parsed and checked against its items before any record is
// touched: a format that cannot be parsed, a descriptor that does not fit
// its item (I or Z for integers; F, E, D, G or Z for reals; A for texts),
// items left with no data descriptor, or a format that runs on without
// reaching one are all format faults.  Numbers inside a format are at most
// 32767 and groups nest at most 32 deep.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "common/text.hpp"
#include "recio/format.hpp"

namespace torvex::recio {

inline constexpr int CONSOLE_IN = 5;
inline constexpr int CONSOLE_OUT = 6;
inline constexpr int REPORT_UNIT = 25;
inline constexpr int SECOND_FILE_UNIT = 26;  // group 2's parameter file
inline constexpr int FIRST_FILE_UNIT = 27;   // group 1's parameter file

// What an item of an input or output list is: the format's descriptors
// must suit it.
enum class ItemKind { Integer, Real, Text };

// One item of an output list: an integer, a real or a text.
struct Out {
    Out(std::int32_t v) : kind(ItemKind::Integer), integer(v) {}
    Out(float v) : kind(ItemKind::Real), real(v) {}
    Out(double) = delete;  // every stored real is single precision
    Out(std::string_view t) : kind(ItemKind::Text), text(t) {}
    Out(const char* t) : kind(ItemKind::Text), text(t) {}
    template <std::size_t N>
    Out(const Text<N>& t) : kind(ItemKind::Text), text(t.view()) {}

    ItemKind kind;
    std::int32_t integer = 0;
    float real = 0.0f;
    std::string_view text;
};

// One item of an input list: where a value goes.
struct In {
    In(std::int32_t& v) : kind(ItemKind::Integer), integer(&v) {}
    In(float& v) : kind(ItemKind::Real), real(&v) {}
    template <std::size_t N>
    In(Text<N>& t) : kind(ItemKind::Text), text(t.chars.data()), length(N) {}

    ItemKind kind;
    std::int32_t* integer = nullptr;
    float* real = nullptr;
    char* text = nullptr;
    std::size_t length = 0;
};

// Writes records to the console (unit 6, under carriage control) or to the
// report file (unit 25, each record followed by CR LF).  Each console
// record leaves the console line open.  A format that cannot be used or a
// refused write is a run-time failure.
// The items come as a span, or as a braced list at the call.
void write(int unit, std::string_view format, std::span<const Out> items);
inline void write(int unit, std::string_view format, std::initializer_list<Out> items = {}) {
    write(unit, format, std::span<const Out>(items.begin(), items.size()));
}

// Why a formatted read of a parameter file stopped.
struct ReadStatus {
    bool ok = true;
    long record = 0;     // record number in the file where it stopped (1 = first line)
    int column = 0;      // first column of the field at fault; 0 when the format is at fault
    std::string field;   // the text of the field at fault, or the format
    std::string reason;  // what is wrong, in words

    explicit operator bool() const { return ok; }
};

// Reads one or more records under a format into the items.  Every read
// begins with a new record, and what is left of the last record it used is
// passed over.  On the console (unit 5) anything that cannot be read is a
// run-time failure.  On a parameter file (units 26, 27) a field that
// cannot be converted or a format that cannot be used is returned to the
// caller (a bad format stores nothing and reads no record; values stored
// before a bad field stay stored); the end of the file is still a run-time
// failure, whose diagnostic ends with `reading`, the caller's words for
// what was being read, when it is not empty.
ReadStatus read(int unit, std::string_view format, std::span<const In> items,
                std::string_view reading = {});
inline ReadStatus read(int unit, std::string_view format, std::initializer_list<In> items,
                       std::string_view reading = {}) {
    return read(unit, format, std::span<const In>(items.begin(), items.size()), reading);
}

// The number of records one read of `reals` real items under the format
// takes (each slash and each reversion of the format begins a record); 0
// when the format cannot be used for them.
long records_per_read(std::string_view format, std::size_t reals);

// Checks a record format for a read of `reals` real items from a parameter
// file, exactly as every read does before it touches a record: false with
// the column in the format and the reason when a read would refuse it.
bool check_read_format(std::string_view format, int reals, FormatError& error);

// Reads free-form numbers from the console (unit 5) into integer or real
// items: blanks, tabs, commas and line ends separate values, empty lines
// are passed over, r*value and r* repeat, a null value or a "/" leaves
// items unchanged.  The read never looks at a line beyond the one holding
// its last value.  A value that cannot be read (letters, NaN, Inf, a
// fraction for an integer, an integer beyond 32 bits), or the end of the
// input, is a run-time failure.  A real beyond single precision becomes an
// infinity.
void read_list(int unit, std::span<const In> items);
inline void read_list(int unit, std::initializer_list<In> items) {
    read_list(unit, std::span<const In>(items.begin(), items.size()));
}

// Outcome of opening a parameter file.
struct OpenStatus {
    bool ok = true;
    std::string name;    // the file name used
    std::string reason;  // the system's reason when it failed
    explicit operator bool() const { return ok; }
};

// The file name a 64-character name field stands for: the field without its
// trailing blanks, or fortNN (NN the unit) when it is blank throughout.
std::string file_name(int unit, const Text64& name);

// Where the file of a name is looked for.  By default the name itself;
// fuzzers confine every name to a scratch folder.  Messages keep showing the
// name as given.
using PathResolver = std::string (*)(const std::string& name);
void set_path_resolver(PathResolver resolver);

// Opens an existing file for reading only (status "OLD").  A missing file, a
// directory or a file that cannot be read is reported, not fatal.
OpenStatus open_old(int unit, const Text64& name);

// The same for a name of any length, taken as it is (batch runs).
OpenStatus open_old(int unit, const std::string& name);

// Opens the report file for writing (status "UNKNOWN"): creates it or writes
// over it, dropping any old tail.  A failure is a run-time failure.
void open_unknown(int unit, const Text64& name);

// Closes a unit, keeping its file.  Closing a unit that is not open does
// nothing.
void close(int unit);

// Closes every open file unit (at the stop and at a run-time failure).
void close_all();

// A text as a diagnostic shows it: control characters as "?", and cut
// after 80 characters.  Every text from outside the program (a file name,
// a field, a format, an answer) goes through it before a diagnostic shows it.
std::string shown(std::string_view text);

// "unit 27, file "a.dat"": how a diagnostic names a file unit and its file.
std::string unit_and_file(int unit, std::string_view name);

// Writes one line to standard error, ended by CR LF, leaving the console
// output as it is (it is flushed first, so messages keep their order).
void note(std::string_view line);

}  // namespace torvex::recio
