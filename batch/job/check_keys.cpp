/*
 * Walks the job document from its root and records a fault for each key outside the vocabulary and
 * for each plain value where a table belongs. It carries on after a fault, so one pass reports
 * them all.
 */
#include "common/quoted.hpp"
#include "job/keys.hpp"
#include "job/sections.hpp"

namespace torvex::job {
namespace {

// The prefix is the dotted path so far: "dfit" and "points" give "dfit.points".
void check_table(Values& values, const toml::table& table, const std::string& prefix) {
    for (auto&& [name, value] : table) {
        const std::string path = prefix.empty() ? std::string(name.str())
                                                : prefix + "." + std::string(name.str());
        // No key of the vocabulary has a dot in its name ("a.b" in quotes).
        const KeySpec* key =
            name.str().find('.') == std::string_view::npos ? find_key(path) : nullptr;
        if (key == nullptr) {
            values.fault(&value, "unknown key " + in_quotes(path) + "; the nearest known key is " +
                                     in_quotes(nearest_key(path)));
            // An unknown table is not entered, so it yields one fault, not one per key inside.
            continue;
        }
        // Types of other values are not checked here.
        if (key->type != Type::Table) continue;
        if (const toml::table* inner = value.as_table()) {
            check_table(values, *inner, path);
        } else {
            values.fault(path, &value, path + ": expected " + expected(Type::Table) + " of keys, found " +
                                     found_as(value));
        }
    }
}

}  // namespace

void check_keys(Values& values) { check_table(values, values.document(), ""); }

}  // namespace torvex::job
