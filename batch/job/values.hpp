// The values of a job: the TOML document of the job file with the command
// line's settings merged into it, where each value came from, and the
// faults found in them.  The typed getters check a value against its key in
// the table of job keys; a wrong value adds a fault and gives nothing, so
// reading goes on and one pass finds every fault.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <toml++/toml.h>

#include "common/diagnostic.hpp"
#include "job/toml_ascii.hpp"

namespace torvex::job {

class Values {
public:
    explicit Values(std::string job_path);

    // Parses the job file's bytes; false, with the fault, when they are not
    // a TOML document.
    bool load(std::string_view bytes);

    // Merges one --set KEY=VALUE into the document (see overrides.cpp);
    // false, with the fault, when it cannot be read.
    bool apply_setting(const std::string& setting);

    // Sets a text key (an output) to a path given by a command-line option
    // ("--csv", the path as it is, never read as TOML); its faults are
    // placed at "--csv PATH".  False, with the fault, when the path is not
    // UTF-8, which a job's texts must be.
    bool apply_path(std::string_view key, std::string_view option, const std::string& path);

    // An array of [[focal]] tables becomes one table a group, "focal[1]",
    // "focal[2]", ..., each read as [focal] is; the number of tables, or 0
    // when "focal" is no array (a fault when it is an array of anything
    // else, or empty).
    std::size_t split_focal_tables();

    const std::string& job_path() const { return path_; }
    const toml::table& document() const { return doc_; }

    const toml::node* find(std::string_view key) const;
    bool given(std::string_view key) const { return find(key) != nullptr; }

    // Where a node came from: the job file with its line and column, or
    // the --set that gave it; the job file alone without a node.
    Place place(const toml::node* node) const;
    bool from_setting(const toml::node* node) const;

    void fault_at(Place place, std::string message);
    void fault(const toml::node* at, std::string message) {
        fault_at(place(at), std::move(message));
    }
    // A fault about a key's value: "model.items: message".
    void fault(std::string_view key, const std::string& message);
    // A fault about a key's value at one of its nodes (an element of an
    // array, a table), its message as given.
    void fault(std::string_view key, const toml::node* at, std::string message);
    // Whether a fault was found in the value of a key or of a key of its
    // table ("reference" for a fault of "reference.file"), by the keys the
    // faults were found in.
    bool has_fault(std::string_view key) const;

    // A key that is needed and not given, at the table it belongs in when
    // the job has it; `what` says what it holds (by default its doc).
    void missing(std::string_view key, std::string_view what);
    void missing(std::string_view key);

    // Typed getters (read_values.cpp): nothing when the key is absent or its
    // value is not of its type (which adds a fault).
    std::optional<std::string> text(std::string_view key);
    std::optional<std::int64_t> whole(std::string_view key);
    std::optional<double> number(std::string_view key);
    std::optional<bool> flag(std::string_view key);
    std::optional<std::pair<double, double>> pair(std::string_view key);
    // A whole number of 32 bits, at least the key's least.
    std::optional<std::int32_t> count(std::string_view key);
    // A number as the job stores it, rounded to single precision; finite,
    // and above 0 when `positive`.
    std::optional<float> single(std::string_view key, bool positive);
    // One of the key's words, compared without regard to case: its index.
    std::optional<std::size_t> word(std::string_view key);

    // A path of the job file taken from its folder; one from the command
    // line, or an absolute one, as it is.
    std::string resolved(std::string_view key, const std::string& written) const;

    // The faults in reading order: those of the job file by line and
    // column, then those of the command line, then those with no line.
    std::vector<Diagnostic> sorted_faults() const;

private:
    // The document of one setting `key = value` (its value read as TOML, or
    // as a text), or nothing, with the fault placed `here`.
    std::optional<toml::table> setting_table(const std::string& key, const std::string& value,
                                             const std::string& source, const Place& here);

    std::string path_;
    std::string folder_;
    AsciiDocument ascii_;  // the job file as toml++ reads it
    toml::table doc_;
    std::map<std::string, std::string> settings_;  // source name -> the setting as shown
    std::vector<Diagnostic> faults_;
    std::vector<std::string> fault_keys_;  // the key of each fault about a key's value
};

// What a value is, as messages say it found it: "a text", "an array", ...
const char* found_as(const toml::node& node);

// A text without the blanks and tabs around it.
std::string trimmed(std::string_view text);

// A word as the reader compares it: without the blanks around it, in
// lower case.
std::string plain_word(std::string_view text);

// The fault of a document that nests deeper than a job file may.
std::string nesting_message();

}  // namespace torvex::job
