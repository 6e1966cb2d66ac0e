// Parameter files under a FORTRAN record format, as batch runs read them.
// The record facility that reads them belongs to the dialogue; the command
// line hands batch runs an implementation (cli/bridge), so that a batch run
// reads such a file exactly as the dialogue does without depending on it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/parameters.hpp"
#include "common/model.hpp"

namespace torvex::batch {

// Why a record format cannot read an item record: where in the format.
struct FormatFault {
    std::int32_t column = 0;  // of the format text, from 1
    std::string reason;
};

// One parameter file to read: `skip` records, then `items` item records
// under `format`, each holding the values the model has.
struct RecordFile {
    std::string path;
    std::int32_t skip = 0;
    std::string format;
    ModelKind model = ModelKind::TwoParameter;
    bool has_matrices = false;
    std::int32_t items = 0;
    bool first = true;  // the reference group's file (the dialogue's first file)
};

// Why a file could not be read in full.
struct RecordFault {
    enum class Kind {
        CannotOpen,  // reason
        BadField,    // record, column, field, reason, item
        BadFormat,   // field (the format as the facility saw it), reason
        EndsEarly,   // records read in full, item (0 while skipping)
    };
    Kind kind = Kind::CannotOpen;
    std::int32_t item = 0;
    long records = 0;
    std::int64_t record = 0;
    std::int32_t column = 0;
    std::string field;
    std::string reason;
};

class RecordFiles {
public:
    virtual ~RecordFiles() = default;

    // Whether `format` can read an item record of `values` reals.
    virtual std::optional<FormatFault> check_format(std::string_view format, int values) const = 0;

    // Reads the file into `out` (item I in entry I - 1 of every column; what
    // the model does not have stays 0).  Writes nothing anywhere.
    virtual std::optional<RecordFault> read(const RecordFile& file,
                                            GroupParameters& out) const = 0;
};

}  // namespace torvex::batch
