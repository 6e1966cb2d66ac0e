#include "bridge/dialogue_record_files.hpp"

#include <cstdint>
#include <filesystem>
#include <sstream>

#include <sys/stat.h>

#include "bridge/quiet_run.hpp"
#include "input/read_files.hpp"
#include "recio/recio.hpp"

namespace torvex::bridge {

using batch::FormatFault;
using batch::RecordFault;

namespace {

// The items to read of a file that asks for `items`: a regular file of n
// bytes holds at most n records and every item takes at least one, so a
// reader asked for more than n + 1 items runs out of records at the same
// record, item and message as with n + 1.  The columns are then sized by
// the file rather than by the job's model.items.
std::int32_t items_to_read(const std::string& path, std::int32_t items) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return items;
    const std::uintmax_t bytes = std::filesystem::file_size(path, error);
    if (error || bytes >= static_cast<std::uintmax_t>(items)) return items;
    return static_cast<std::int32_t>(bytes) + 1;
}

}  // namespace

std::optional<FormatFault> DialogueRecordFiles::check_format(std::string_view format,
                                                            int values) const {
    recio::FormatError error;
    if (recio::check_read_format(format, values, error)) return std::nullopt;
    return FormatFault{static_cast<std::int32_t>(error.column), error.reason};
}

std::optional<RecordFault> DialogueRecordFiles::read(const batch::RecordFile& file,
                                                     GroupParameters& out) const {
    // A device may never end (/dev/zero): its records would be read for
    // ever.  Tables refuse it the same way (files/read_input.hpp).
    struct stat st {};
    if (::stat(file.path.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))) {
        RecordFault fault;
        fault.kind = RecordFault::Kind::CannotOpen;
        fault.reason = "it is a device, not a file (a device such as /dev/zero may never end); "
                       "give a file, or a FIFO that a program writes";
        return fault;
    }
    const int unit = file.first ? recio::FIRST_FILE_UNIT : recio::SECOND_FILE_UNIT;
    const RecordLayout layout{file.model, file.has_matrices};
    RecordProgress progress;
    std::ostringstream diagnostics;
    RecordFault fault;
    try {
        QuietRun quiet(diagnostics);
        const std::int32_t items = items_to_read(file.path, file.items);
        const bool read = read_record_file(unit, file.path, file.skip, file.format, layout, items,
                                           out, progress);
        if (read && items == file.items) return std::nullopt;
    } catch (const RunEnded&) {
        // The record facility ends a run at the end of a file.
        fault.kind = RecordFault::Kind::EndsEarly;
        fault.item = progress.item;
        fault.records = progress.records;
        return fault;
    }
    if (!progress.opened) {
        fault.kind = RecordFault::Kind::CannotOpen;
        fault.reason = progress.reason;
        return fault;
    }
    const recio::ReadStatus& status = progress.status;
    fault.kind = status.column > 0 ? RecordFault::Kind::BadField : RecordFault::Kind::BadFormat;
    fault.item = progress.item;
    fault.record = static_cast<std::int64_t>(status.record);
    fault.column = status.column;
    fault.field = status.field;
    fault.reason = status.reason;
    return fault;
}

}  // namespace torvex::bridge
