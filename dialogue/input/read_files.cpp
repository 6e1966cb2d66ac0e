#include "input/read_files.hpp"

#include <string>
#include <string_view>
#include <vector>

#include "recio/channels.hpp"
#include "recio/recio.hpp"

namespace torvex {
namespace {

using recio::CONSOLE_OUT;

// One parameter file as the dialogue named it, with its unit and the word
// ("1ST" or "2ND") that the messages use for it.
struct ParameterFile {
    int unit;
    std::string_view which;
    const Text64& name;
    std::int32_t NSKIP;
    const Text64& FMT;
};

// "the 1ST file "name"": how the diagnostics name a file.
std::string file_words(const ParameterFile& file) {
    std::string text = "the ";
    text += file.which;
    text += " file \"";
    text += recio::shown(recio::file_name(file.unit, file.name));
    text += '"';
    return text;
}

// "TORVEX: the 1ST file "name"": how the reader's own lines begin.
std::string file_label(const ParameterFile& file) { return "TORVEX: " + file_words(file); }


// How many records the run needs of the file, as its format lays out an
// item: ": the run needs 26 records of it (1 skipped, then 25 items of 1
// record)".  With the file's name and the record being read it ends the
// diagnostic of a file that ends too early.
std::string records_needed(const ParameterFile& file, const RecordLayout& layout,
                           std::int32_t NITEM) {
    const long skipped = file.NSKIP > 0 ? file.NSKIP : 0;
    const long per_item = recio::records_per_read(file.FMT.view(), static_cast<std::size_t>(values_per_item(layout)));
    const long items = NITEM > 0 ? NITEM : 0;
    std::string text = ": the run needs " + std::to_string(skipped + items * per_item) +
                       " records of it (";
    if (skipped > 0) text += std::to_string(skipped) + " skipped, then ";
    text += std::to_string(items) + (items == 1 ? " item" : " items") + " of " +
            std::to_string(per_item) + (per_item == 1 ? " record)" : " records)");
    return text;
}

// One line on standard error saying which record of which file could not be
// read, where, and why.  `what` names the record ("item 5", "skipped record
// 2").  A format at fault has no field; it is shown without its trailing
// blanks, and the record number only when a record had been reached.
void note_read_failure(const ParameterFile& file, const std::string& what,
                       const recio::ReadStatus& status) {
    std::string line = file_label(file) + ", " + what + ": ";
    if (status.column > 0) {
        line += "record " + std::to_string(status.record) + ", column " +
                std::to_string(status.column) + ", field \"" + recio::shown(status.field) + "\"";
    } else {
        if (status.record > 0) line += "record " + std::to_string(status.record) + ", ";
        std::string_view format = status.field;
        while (!format.empty() && format.back() == ' ') format.remove_suffix(1);
        line += "format \"";
        line += recio::shown(format);
        line += '"';
    }
    line += ": " + status.reason;
    recio::note(line);
}

// Opens a file as an existing one; on failure writes the diagnostic with the
// system's reason and the console message.  The diagnostic comes first: the
// console line is then at its start (after the progress message's empty
// record), so on a terminal the two do not run together on one line.
bool open_file(const ParameterFile& file) {
    const recio::OpenStatus status = recio::open_old(file.unit, file.name);
    if (status) return true;
    recio::note(file_label(file) + " cannot be opened: " + status.reason);
    recio::write(CONSOLE_OUT, "(1X,'CANNOT OPEN THE ',A,' FILE!')", {file.which});
    return false;
}

// Reads item record I from the unit under the format into the arrays that
// the layout names, in the order of the values in the record.  `reading`
// ends the diagnostic of a file that ends before the record.
recio::ReadStatus read_item(int unit, std::string_view FMT, const RecordLayout& layout,
                            const GroupArrays& g, std::int32_t I, std::string_view reading = {}) {
    if (!layout.VARCOV) {
        switch (layout.model) {
            case ModelKind::OneParameter: return recio::read(unit, FMT, {g.B(I)}, reading);
            case ModelKind::TwoParameter:
                return recio::read(unit, FMT, {g.A(I), g.B(I)}, reading);
            case ModelKind::ThreeParameterFixedC:
            case ModelKind::ThreeParameterFreeC:
                return recio::read(unit, FMT, {g.A(I), g.B(I), g.C(I)}, reading);
        }
    }
    switch (layout.model) {
        case ModelKind::OneParameter:
            return recio::read(unit, FMT, {g.B(I), g.VB(I)}, reading);
        case ModelKind::TwoParameter:
            return recio::read(unit, FMT,
                               {g.A(I), g.B(I), g.VA(I), g.CAB(I), g.VB(I)},
                               reading);
        case ModelKind::ThreeParameterFixedC:
            return recio::read(unit, FMT,
                               {g.A(I), g.B(I), g.C(I), g.VA(I), g.CAB(I),
                                g.VB(I)},
                               reading);
        case ModelKind::ThreeParameterFreeC: break;
    }
    return recio::read(unit, FMT,
                       {g.A(I), g.B(I), g.C(I), g.VA(I), g.CAB(I), g.VB(I),
                        g.CAC(I), g.CBC(I), g.VC(I)},
                       reading);
}

// Skips the file's leading records and reads its NITEM item records.  False
// when a record cannot be read under its format; the values stored before
// the failing field stay.  Running out of records ends the run inside the
// record facility.
bool read_file(const ParameterFile& file, const RecordLayout& layout, std::int32_t NITEM,
               const GroupArrays& group) {
    Text<1> scratch;  // skipped records are read and discarded
    // "the 1ST file "g1.dat", item 5: the run needs ...", should the file end.
    const std::string name = file_words(file) + ", ";
    const std::string needed = records_needed(file, layout, NITEM);
    for (std::int32_t n = 1; n <= file.NSKIP; ++n) {
        const std::string what = "skipped record " + std::to_string(n);
        const recio::ReadStatus status =
            recio::read(file.unit, "(A)", {scratch}, name + what + needed);
        if (!status) {
            note_read_failure(file, what, status);
            return false;
        }
    }
    for (std::int32_t I = 1; I <= NITEM; ++I) {
        const std::string what = "item " + std::to_string(I);
        const recio::ReadStatus status =
            read_item(file.unit, file.FMT.view(), layout, group, I, name + what + needed);
        if (!status) {
            note_read_failure(file, what, status);
            return false;
        }
    }
    return true;
}

// Under a fixed c both groups must hold the same c for every item, compared
// as stored.  Every item is compared; each unequal one gets its own line.
void check_fixed_c(std::int32_t NITEM, ConstItemSpan C1, ConstItemSpan C2, bool& ABORT) {
    for (std::int32_t I = 1; I <= NITEM; ++I) {
        if (C1(I) != C2(I)) {
            recio::write(CONSOLE_OUT, "(1X,'ITEM ',I3,' HAS UNEQUAL C VALUE!')", {I});
            ABORT = true;
        }
    }
}

}  // namespace

void read_parameter_files(const RecordLayout& layout, std::int32_t NITEM, const Text64& FILE1,
                          std::int32_t NSKIP1, const Text64& FMT1, const Text64& FILE2,
                          std::int32_t NSKIP2, const Text64& FMT2, bool& ABORT,
                          const GroupArrays& group1, const GroupArrays& group2) {
    const ParameterFile first{recio::FIRST_FILE_UNIT, "1ST", FILE1, NSKIP1, FMT1};
    const ParameterFile second{recio::SECOND_FILE_UNIT, "2ND", FILE2, NSKIP2, FMT2};

    recio::write(CONSOLE_OUT, "(1X,'SETTING UP THE INPUT FILES'/)");
    ABORT = true;

    if (!open_file(first)) return;
    if (read_file(first, layout, NITEM, group1)) {
        // The first file stays open when the second cannot be opened; the
        // end of the run closes it.
        if (!open_file(second)) return;
        if (read_file(second, layout, NITEM, group2)) ABORT = false;
        recio::close(second.unit);
    }
    recio::close(first.unit);

    if (layout.model == ModelKind::ThreeParameterFixedC) check_fixed_c(NITEM, group1.C, group2.C, ABORT);
}

bool read_record_file(int unit, const std::string& name, std::int32_t NSKIP, std::string_view FMT,
                      const RecordLayout& layout, std::int32_t NITEM, GroupParameters& out,
                      RecordProgress& progress) {
    progress = RecordProgress{};
    const recio::OpenStatus opened = recio::open_old(unit, name);
    if (!opened) {
        progress.reason = opened.reason;
        return false;
    }
    progress.opened = true;
    const std::size_t n = NITEM > 0 ? static_cast<std::size_t>(NITEM) : 0;
    out = GroupParameters{};
    out.resize(n);

    Text<1> scratch;  // skipped records are read and discarded
    for (std::int32_t s = 1; s <= NSKIP; ++s) {
        progress.status = recio::read(unit, "(A)", {scratch});
        if (!progress.status) break;
        progress.records = recio::find_channel(unit)->records;
    }
    // Item I is read straight into entry I of the columns, as the dialogue's
    // reader reads it into its tables.
    using P = Parameter;
    const GroupArrays columns{out[P::A],  out[P::B],   out[P::C],   out[P::VA], out[P::VB],
                              out[P::VC], out[P::CAB], out[P::CAC], out[P::CBC]};
    for (std::int32_t I = 1; progress.status && I <= NITEM; ++I) {
        progress.item = I;
        progress.status = read_item(unit, FMT, layout, columns, I);
        if (!progress.status) break;
        progress.records = recio::find_channel(unit)->records;
    }
    recio::close(unit);
    return static_cast<bool>(progress.status);
}

}  // namespace torvex
