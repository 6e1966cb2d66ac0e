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

// "TORVEX: the 1ST file "name"": how the diagnostics name a file.
std::string file_label(const ParameterFile& file) {
    std::string text = "TORVEX: the ";
    text += file.which;
    text += " file \"";
    text += recio::shown(recio::file_name(file.unit, file.name));
    text += '"';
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
// the layout names, in the order of the values in the record.
recio::ReadStatus read_item(int unit, std::string_view FMT, const RecordLayout& layout,
                            const GroupArrays& g, std::int32_t I) {
    if (!layout.VARCOV) {
        switch (layout.model) {
            case ModelKind::OneParameter: return recio::read(unit, FMT, {(*g.B)(I)});
            case ModelKind::TwoParameter: return recio::read(unit, FMT, {(*g.A)(I), (*g.B)(I)});
            case ModelKind::ThreeParameterFixedC:
            case ModelKind::ThreeParameterFreeC:
                return recio::read(unit, FMT, {(*g.A)(I), (*g.B)(I), (*g.C)(I)});
        }
    }
    switch (layout.model) {
        case ModelKind::OneParameter: return recio::read(unit, FMT, {(*g.B)(I), (*g.VB)(I)});
        case ModelKind::TwoParameter:
            return recio::read(unit, FMT,
                               {(*g.A)(I), (*g.B)(I), (*g.VA)(I), (*g.CAB)(I), (*g.VB)(I)});
        case ModelKind::ThreeParameterFixedC:
            return recio::read(unit, FMT,
                               {(*g.A)(I), (*g.B)(I), (*g.C)(I), (*g.VA)(I), (*g.CAB)(I),
                                (*g.VB)(I)});
        case ModelKind::ThreeParameterFreeC: break;
    }
    return recio::read(unit, FMT,
                       {(*g.A)(I), (*g.B)(I), (*g.C)(I), (*g.VA)(I), (*g.CAB)(I), (*g.VB)(I),
                        (*g.CAC)(I), (*g.CBC)(I), (*g.VC)(I)});
}

// Skips the file's leading records and reads its NITEM item records.  False
// when a record cannot be read under its format; the values stored before
// the failing field stay.  Running out of records ends the run inside the
// record facility.
bool read_file(const ParameterFile& file, const RecordLayout& layout, std::int32_t NITEM,
               const GroupArrays& group) {
    Text<1> scratch;  // skipped records are read and discarded
    for (std::int32_t n = 1; n <= file.NSKIP; ++n) {
        const recio::ReadStatus status = recio::read(file.unit, "(A)", {scratch});
        if (!status) {
            note_read_failure(file, "skipped record " + std::to_string(n), status);
            return false;
        }
    }
    for (std::int32_t I = 1; I <= NITEM; ++I) {
        const recio::ReadStatus status = read_item(file.unit, file.FMT.view(), layout, group, I);
        if (!status) {
            note_read_failure(file, "item " + std::to_string(I), status);
            return false;
        }
    }
    return true;
}

// Under a fixed c both groups must hold the same c for every item, compared
// as stored.  Every item is compared; each unequal one gets its own line.
void check_fixed_c(std::int32_t NITEM, const ItemArray& C1, const ItemArray& C2, bool& ABORT) {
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

    if (layout.model == ModelKind::ThreeParameterFixedC) check_fixed_c(NITEM, *group1.C, *group2.C, ABORT);
}

bool read_record_file(int unit, const std::string& name, std::int32_t NSKIP, std::string_view FMT,
                      const RecordLayout& layout, std::int32_t NITEM, GroupColumns& out,
                      RecordProgress& progress) {
    progress = RecordProgress{};
    const recio::OpenStatus opened = recio::open_old(unit, name);
    if (!opened) {
        progress.reason = opened.reason;
        return false;
    }
    progress.opened = true;
    const std::size_t n = NITEM > 0 ? static_cast<std::size_t>(NITEM) : 0;
    for (std::vector<float>* column : {&out.A, &out.B, &out.C, &out.VA, &out.VB, &out.VC,
                                       &out.CAB, &out.CAC, &out.CBC})
        column->assign(n, 0.0f);

    Text<1> scratch;  // skipped records are read and discarded
    for (std::int32_t s = 1; s <= NSKIP; ++s) {
        progress.status = recio::read(unit, "(A)", {scratch});
        if (!progress.status) break;
        progress.records = recio::find_channel(unit)->records;
    }
    // Each item is read into entry 1 of a scratch table, as the dialogue's
    // reader would read it, then moved to its place in the columns.
    struct {
        ItemArray A, B, C, VA, VB, VC, CAB, CAC, CBC;
    } one;
    const GroupArrays slot{&one.A, &one.B, &one.C, &one.VA, &one.VB, &one.VC,
                           &one.CAB, &one.CAC, &one.CBC};
    for (std::int32_t I = 1; progress.status && I <= NITEM; ++I) {
        progress.item = I;
        progress.status = read_item(unit, FMT, layout, slot, 1);
        if (!progress.status) break;
        progress.records = recio::find_channel(unit)->records;
        const std::size_t at = static_cast<std::size_t>(I - 1);
        out.A[at] = one.A(1);
        out.B[at] = one.B(1);
        out.C[at] = one.C(1);
        out.VA[at] = one.VA(1);
        out.VB[at] = one.VB(1);
        out.VC[at] = one.VC(1);
        out.CAB[at] = one.CAB(1);
        out.CAC[at] = one.CAC(1);
        out.CBC[at] = one.CBC(1);
    }
    recio::close(unit);
    return static_cast<bool>(progress.status);
}

}  // namespace torvex
