// The command line's settings, --set KEY=VALUE: each is parsed as a TOML
// document of its own, under a source name that says which setting gave
// it, and merged into the job's document, so that its values keep that
// place in every fault.
#include <regex>
#include <stdexcept>

#include "common/quoted.hpp"
#include "job/bounds.hpp"
#include "job/keys.hpp"
#include "job/nesting.hpp"
#include "job/toml_text.hpp"
#include "job/values.hpp"

namespace torvex::job {
namespace {

// Parses a document through its ASCII form (see toml_ascii.hpp); a fault
// throws toml::parse_error or std::invalid_argument.
toml::table parse_ascii(std::string_view document, std::string_view source) {
    const AsciiDocument ascii = ascii_document(document);
    if (ascii.bad_line != 0) throw std::invalid_argument(ascii.reason);
    return toml::parse(ascii.text, source);
}

// The document, or nothing when it is not TOML.
std::optional<toml::table> parsed_or_none(std::string_view document, std::string_view source) {
    try {
        return parse_ascii(document, source);
    } catch (const toml::parse_error&) {
    } catch (const std::invalid_argument&) {
    }
    return std::nullopt;
}

// Moves every entry of `from` into `into`; tables present in both are merged
// key by key, anything else is replaced.  Moving keeps each node's source.
void merge(toml::table& into, toml::table& from) {
    for (auto&& [key, value] : from) {
        toml::node* have = into.get(key);
        if (have != nullptr && have->is_table() && value.is_table()) {
            merge(*have->as_table(), *value.as_table());
        } else {
            value.visit([&, &key = key](auto&& node) {
                into.insert_or_assign(key, std::move(node));
            });
        }
    }
}

// The only dotted path of a table holding one value, as "a.b.c"; empty when
// the table holds anything else.
std::string single_path(const toml::table& table) {
    std::string path;
    const toml::table* at = &table;
    for (;;) {
        if (at->size() != 1) return {};
        auto entry = at->begin();
        if (!path.empty()) path += '.';
        path += entry->first.str();
        if (!entry->second.is_table()) return path;
        at = entry->second.as_table();
    }
}

// Whether `table` holds one value and at the key path of `key` (a table
// holding one value as single_path gives it): the value may itself be an
// inline table (outputs.csv={a=1}), which a job file would refuse too.
bool holds_only_key(const toml::table& table, const toml::table& key) {
    const toml::table* at = &table;
    const toml::table* want = &key;
    for (;;) {
        if (at->size() != 1 || want->size() != 1) return false;
        const auto entry = at->begin();
        const auto wanted = want->begin();
        if (entry->first.str() != wanted->first.str()) return false;
        if (!wanted->second.is_table()) return true;
        if (!entry->second.is_table()) return false;
        at = entry->second.as_table();
        want = wanted->second.as_table();
    }
}

// The number of [[focal]] tables of the document, or 0 when "focal" is
// no array of tables.
std::size_t focal_tables(const toml::table& doc) {
    const toml::array* groups = doc.get_as<toml::array>("focal");
    return groups != nullptr && groups->is_array_of_tables() ? groups->size() : 0;
}

}  // namespace

bool Values::apply_setting(const std::string& text) {
    const std::string source = "command line: " + text;
    settings_[source] = "--set " + text;
    const Place here = Place::from_setting("--set " + text);
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) {
        fault_at(here, "an override is dotted.key=value, such as interval.theta=[-3,3]");
        return false;
    }
    const std::string key = trimmed(std::string_view(text).substr(0, equals));
    const std::string value = trimmed(std::string_view(text).substr(equals + 1));
    if (document_nesting(key + " = " + value, MAX_NESTING).depth > MAX_NESTING) {
        fault_at(here, nesting_message());
        return false;
    }

    // A key of one of several focal groups, focal[N].KEY, is read as
    // focal.KEY and merged into the job's N-th [[focal]] table; a focal.KEY
    // of a job of [[focal]] tables would replace them all, and is refused.
    std::smatch indexed;
    std::regex_match(key, indexed, std::regex(R"(focal\[([0-9]+)\]\.(.+))"));
    const std::size_t tables = focal_tables(doc_);
    if (indexed.empty() && tables > 0 && (key == "focal" || key.starts_with("focal."))) {
        fault_at(here, "the job has " + std::to_string(tables) +
                           " [[focal]] tables: name the group by its number, as the group's "
                           "faults do, such as focal[1]." +
                           (key == "focal" ? std::string("file") : key.substr(6)) + "=...");
        return false;
    }
    if (!indexed.empty()) {
        const std::string number = indexed[1].str();
        const std::size_t group = number.size() > 6 ? 0 : std::stoul(number);
        if (tables == 0) {
            fault_at(here, "the job has no [[focal]] tables: its one focal group is the "
                           "[focal] table, whose keys are set as focal." + indexed[2].str() +
                           "=...");
            return false;
        }
        if (group == 0 || group > tables) {
            fault_at(here, "focal[" + number + "]: the job has " + std::to_string(tables) +
                               " [[focal]] tables, focal[1] to focal[" + std::to_string(tables) +
                               "]; --set changes a key of a group the job has and adds none");
            return false;
        }
        std::optional<toml::table> parsed =
            setting_table("focal." + indexed[2].str(), value, source, here);
        if (!parsed) return false;
        merge(*doc_.get_as<toml::array>("focal")->get_as<toml::table>(group - 1),
              *parsed->get_as<toml::table>("focal"));
        return true;
    }
    std::optional<toml::table> parsed = setting_table(key, value, source, here);
    if (!parsed) return false;
    merge(doc_, *parsed);
    return true;
}

std::optional<toml::table> Values::setting_table(const std::string& key, const std::string& value,
                                                 const std::string& source, const Place& here) {
    // The key on its own, to learn its dotted path.
    const std::optional<toml::table> alone = parsed_or_none(key + " = 0", source);
    const std::string path = alone ? single_path(*alone) : std::string();
    if (path.empty()) {
        fault_at(here, in_quotes(key) + " is not a key such as outputs.csv");
        return std::nullopt;
    }
    // A value is read as TOML, so that it has the type it would have in the
    // job file (outputs.csv=true is a boolean, refused as `csv = true` is);
    // a value that is not TOML is the text itself (model.metric=logistic).
    std::optional<toml::table> parsed = parsed_or_none(key + " = " + value, source);
    if (parsed && !holds_only_key(*parsed, *alone)) parsed.reset();
    // A number beyond TOML's range (1e400, 18446744073709551615) for a key
    // that takes a number is refused as the job file refuses it, not read
    // as a text.
    const KeySpec* known = find_key(path);
    // `key = value` read as TOML, or the fault that says why it cannot be.
    const auto read_value = [&](const std::string& line) -> std::optional<toml::table> {
        try {
            return parse_ascii(line, source);
        } catch (const toml::parse_error& e) {
            fault_at(here, "the value cannot be read: " + std::string(e.description()));
        } catch (const std::invalid_argument& e) {
            fault_at(here, std::string("the value cannot be read: ") + e.what());
        }
        return std::nullopt;
    };
    if (!parsed && known != nullptr && (known->type == Type::Whole || known->type == Type::Number) &&
        std::regex_match(value, std::regex(R"([+-]?[0-9][0-9_]*(\.[0-9_]+)?([eE][+-]?[0-9_]+)?)"))) {
        if (!read_value(key + " = " + value)) return std::nullopt;
    }
    if (!parsed) {
        parsed = read_value(key + " = " + toml_string(value));
        if (!parsed) return std::nullopt;
    }
    return parsed;
}

bool Values::apply_path(std::string_view key, std::string_view option, const std::string& path) {
    const std::string shown = std::string(option) + " " + path;
    const std::string source = "command line: " + shown;
    settings_[source] = shown;
    if (!is_utf8(path)) {
        fault_at(Place::from_setting(shown), "a path on the command line must be UTF-8 text");
        return false;
    }
    // The path as a TOML text of its own: it is never read as TOML.
    toml::table parsed = parse_ascii(std::string(key) + " = " + toml_string(path), source);
    merge(doc_, parsed);
    return true;
}

}  // namespace torvex::job
