// What formatted and list-directed reads share: where input records come
// from, and how a failure names what was being read.
#pragma once

#include <string>
#include <string_view>

#include "recio/channels.hpp"

namespace torvex::recio {

// Where a read takes its records: the console (channel == nullptr) or an
// open file channel.
struct RecordSource {
    int unit = 0;
    Channel* channel = nullptr;
};

// The source of a read on `unit`; a unit that is not open for reading is a
// run-time failure.
RecordSource input_source(int unit, std::string_view statement);

// Reads the next record; the end of the input (or a read the system
// refuses) is a run-time failure whose diagnostic names the source and
// `context` (the format, for instance).
void fetch_record(RecordSource& source, std::string& line, std::string_view context);

// "console input (unit 5), line 7" or "unit 27, file "a.dat", record 7"
// (the record last fetched; without it when `with_record` is false),
// followed on the console by the question being answered.
std::string describe_source(const RecordSource& source, bool with_record = true);

}  // namespace torvex::recio
