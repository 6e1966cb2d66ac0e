// The one shape of a fault a batch run meets: a message with the place
// that gave the value (a file with its line and column, or the command
// line's --set KEY=VALUE), and the kind of fault it is.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace torvex {

struct Place {
    std::string file;          // the file the value came from ("" when none)
    std::int32_t line = 0;     // from 1; 0 when the fault concerns the whole file
    std::int32_t column = 0;   // from 1; 0 when not known
    std::string setting;       // "--set KEY=VALUE" when the command line gave the value

    static Place in_file(std::string file, std::int32_t line = 0, std::int32_t column = 0) {
        Place p;
        p.file = std::move(file);
        p.line = line;
        p.column = column;
        return p;
    }
    static Place from_setting(std::string setting) {
        Place p;
        p.setting = std::move(setting);
        return p;
    }

    bool operator==(const Place&) const = default;

    // "file:line:column", "file:line", "file" or "--set KEY=VALUE".
    std::string text() const {
        if (!setting.empty()) return setting;
        std::string t = file;
        // Appended piece by piece: g++ 12 warns (-Wrestrict) of ":" + text.
        if (line > 0) {
            t += ':';
            t += std::to_string(line);
            if (column > 0) {
                t += ':';
                t += std::to_string(column);
            }
        }
        return t;
    }
};

// What a fault is of, beside where it is, so that callers (the exit status,
// the R package's condition classes) need not read its message.
enum class FaultKind : std::uint8_t {
    Input,     // a data file's content or its reading: a parameter table, a
               // record-format, covariance or ability file, a frame or
               // matrix in memory; and what the groups' values cannot give
               // (linking without spread or convergence, anchors with NA)
    Settings,  // the job: its file, a --set, a command-line option, an
               // argument of the R functions
    Output,    // a result could not be written
    Internal,  // a fault of the program itself
};

// "input", "settings", "output", "internal": the kind as the R package
// names its condition classes ("torvex_input_error").
constexpr const char* fault_kind_word(FaultKind kind) {
    switch (kind) {
        case FaultKind::Input: return "input";
        case FaultKind::Settings: return "settings";
        case FaultKind::Output: return "output";
        case FaultKind::Internal: return "internal";
    }
    return "internal";
}

struct Diagnostic {
    FaultKind kind;  // set where the fault is found; no default
    Place place;
    std::string message;
    // The input could not be had for want of memory (not a fault of its
    // own): a run refused by it ends with the status of resources.
    bool resources = false;

    // "place: message", as a fault is written on standard error.
    std::string text() const { return place.text() + ": " + message; }
};

}  // namespace torvex
