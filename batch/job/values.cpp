/*
 * Holds a job's document and answers two questions about it: what a dotted key holds, and where
 * that value was written. Loading keeps the parsed table together with the ASCII text it was
 * parsed from, because node positions refer to that text and are mapped back to the file's
 * columns. Faults do not stop the reading: they collect in one list, with the keys they concern in
 * a second, and are sorted when asked for.
 */
#include "job/values.hpp"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "common/quoted.hpp"
#include "job/bounds.hpp"
#include "job/keys.hpp"
#include "job/toml_document.hpp"

namespace torvex::job {

namespace fs = std::filesystem;

// folder_ is built from path_, not from the parameter, which has been moved from by then; this
// relies on path_ being declared before folder_. A bare file name leaves folder_ empty.
Values::Values(std::string job_path)
    : path_(std::move(job_path)), folder_(fs::path(path_).parent_path().string()) {}

bool Values::load(std::string_view bytes) {
    TomlDocument document = read_toml_document(path_, bytes);
    if (!document.read) {
        fault_at(document.place, document.message);
        return false;
    }
    ascii_ = std::move(document.ascii);
    doc_ = std::move(document.table);
    return true;
}

std::size_t Values::split_focal_tables() {
    toml::array* groups = doc_.get_as<toml::array>("focal");
    if (groups == nullptr) return 0;
    if (groups->empty() || !groups->is_array_of_tables()) {
        fault(groups, groups->empty()
                          ? "focal: give at least one focal group, as a [focal] table or "
                            "[[focal]] tables"
                          : std::string("focal: expected a table of keys or [[focal]] tables, "
                                        "found an array of other values"));
        return 0;
    }
    // The array is moved out before the erase, which destroys the node `groups` points at.
    // Afterwards "focal" is no longer found, and the first group's file is at "focal[1].file".
    toml::array taken = std::move(*groups);
    doc_.erase("focal");
    std::size_t count = 0;
    for (toml::node& group : taken) {
        ++count;
        // Moved, not copied: a moved table keeps its place in the job file.
        doc_.insert("focal[" + std::to_string(count) + "]", std::move(*group.as_table()));
    }
    return count;
}

const toml::node* Values::find(std::string_view dotted) const {
    const toml::table* table = &doc_;
    for (;;) {
        const std::size_t dot = dotted.find('.');
        // Without a dot left, substr takes the whole rest as the last name. A name that is absent,
        // or a value midway that is not a table, ends the walk with nullptr, so both look like a
        // key not given.
        const toml::node* node = table->get(dotted.substr(0, dot));
        if (dot == std::string_view::npos || node == nullptr) return node;
        table = node->as_table();
        if (table == nullptr) return nullptr;
        dotted.remove_prefix(dot + 1);
    }
}

Place Values::place(const toml::node* node) const {
    if (node == nullptr || !node->source().path) return Place::in_file(path_);
    // The source name a node was parsed under tells its origin: settings are registered in
    // settings_ by theirs, and anything else is taken as the job file.
    const auto setting = settings_.find(*node->source().path);
    if (setting != settings_.end()) return Place::from_setting(setting->second);
    const auto line = static_cast<std::int32_t>(node->source().begin.line);
    const int column = static_cast<int>(node->source().begin.column);
    return Place::in_file(path_, line, ascii_.original_column(line, column));
}

bool Values::from_setting(const toml::node* node) const {
    return node != nullptr && node->source().path && settings_.count(*node->source().path) > 0;
}

void Values::fault_at(Place place, std::string message) {
    faults_.push_back({FaultKind::Settings, std::move(place), std::move(message)});
}

void Values::fault(std::string_view key, const std::string& message) {
    fault(key, find(key), std::string(key) + ": " + message);
}

void Values::fault(std::string_view key, const toml::node* at, std::string message) {
    // Only faults raised with a key are recorded here. Those from fault_at, and so from missing(),
    // stay unseen by has_fault.
    fault_keys_.emplace_back(key);
    fault(at, std::move(message));
}

bool Values::has_fault(std::string_view key) const {
    return std::any_of(fault_keys_.begin(), fault_keys_.end(), [&](std::string_view k) {
        // The character after the prefix must be a dot, so "focal" covers "focal.file" but not
        // "focal[1].file".
        return k == key || (k.starts_with(key) && k.size() > key.size() && k[key.size()] == '.');
    });
}

void Values::missing(std::string_view key, std::string_view what) {
    const std::string_view table = parent_part(key);
    const toml::node* at = table.empty() ? nullptr : find(table);
    fault_at(place(at), "missing key " + in_quotes(key) + ": " + std::string(what));
}

void Values::missing(std::string_view key) { missing(key, key_spec(key).doc); }

std::string Values::resolved(std::string_view key, const std::string& written) const {
    // A relative path in "runs/a.toml" is taken from its folder, "out.csv" becoming
    // "runs/out.csv"; one given on the command line is left as typed.
    const fs::path path(written);
    // "-" is standard input (an input) or output (an output), wherever the
    // job file is.
    if (written == "-" || path.is_absolute() || from_setting(find(key)) || folder_.empty())
        return written;
    return (fs::path(folder_) / path).string();
}

std::vector<Diagnostic> Values::sorted_faults() const {
    auto group = [](const Diagnostic& d) {
        if (!d.place.setting.empty()) return 1;
        return d.place.line > 0 ? 0 : 2;
    };
    std::vector<Diagnostic> faults = faults_;
    // The sort is stable, so faults at the same place keep the order in which they were found.
    std::stable_sort(faults.begin(), faults.end(), [&](const Diagnostic& a, const Diagnostic& b) {
        const int ga = group(a), gb = group(b);
        if (ga != gb) return ga < gb;
        if (a.place.line != b.place.line) return a.place.line < b.place.line;
        return a.place.column < b.place.column;
    });
    return faults;
}

std::string nesting_message() {
    return "tables, arrays and dotted keys nest more than " + std::to_string(MAX_NESTING) +
           " levels deep; a job needs 4";
}

}  // namespace torvex::job
