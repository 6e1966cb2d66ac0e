// The channels records travel on: the console (units 5 and 6) and up to
// twenty file units, each bound to one named file for reading or writing.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace torvex::recio {

inline constexpr int MAX_OPEN_FILES = 20;

struct Channel {
    int unit = 0;
    std::FILE* file = nullptr;
    std::string name;
    bool reading = false;
    long records = 0;  // records read or written so far
};

// The open file channel of a unit, or nullptr.
Channel* find_channel(int unit);

enum class Fetched { Record, End, Failed };

// The next line of a file channel, without its line end (LF or CR LF); a
// last line without a line end is a record too.
Fetched read_file_record(Channel& channel, std::string& line, std::string& reason);

// Writes a record followed by CR LF.
bool write_file_record(Channel& channel, std::string_view record, std::string& reason);

// Writes a record to the console under carriage control: its first
// character selects what comes before the rest (blank: CR LF, "0": two CR
// LF, "1": form feed and CR, "+": CR); nothing follows it, so the line stays
// open.  An empty record is CR LF.
void write_console_record(std::string_view record);

}  // namespace torvex::recio
