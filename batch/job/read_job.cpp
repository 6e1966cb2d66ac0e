// Reading a job file.  The TOML document is parsed by toml++, the overrides
// are parsed the same way and merged into it, and then every key is checked
// against the vocabulary below: unknown keys, wrong types, missing keys and
// impossible values each add a fault, and reading goes on, so one pass finds
// them all.
#include "job/read_job.hpp"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include <toml++/toml.h>

#include "common/nearest.hpp"
#include "common/quoted.hpp"
#include "input/read_files.hpp"
#include "job/toml_ascii.hpp"
#include "job/toml_text.hpp"
#include "numeric/single.hpp"
#include "recio/recio.hpp"

namespace torvex::job {
namespace {

namespace fs = std::filesystem;

// What a key holds.
enum class Kind {
    Table,
    Text,        // a string
    Whole,       // an integer
    Number,      // an integer or a float
    Flag,        // a boolean
    Pair,        // an array of two numbers
    Anchors,     // an array of labels (strings) and item numbers (integers)
    Parameters,  // 1, 2 or 3, or "1PL", "2PL", "3PL"
};

struct Key {
    std::string_view path;
    Kind kind;
};

// The whole vocabulary of a job file.
constexpr Key KEYS[] = {
    {"title", Kind::Text},
    {"model", Kind::Table},
    {"model.parameters", Kind::Parameters},
    {"model.fixed_c", Kind::Flag},
    {"model.metric", Kind::Text},
    {"model.d", Kind::Number},
    {"model.matrices", Kind::Flag},
    {"model.items", Kind::Whole},
    {"reference", Kind::Table},
    {"reference.file", Kind::Text},
    {"reference.format", Kind::Text},
    {"reference.skip", Kind::Whole},
    {"focal", Kind::Table},
    {"focal.file", Kind::Text},
    {"focal.format", Kind::Text},
    {"focal.skip", Kind::Whole},
    {"equating", Kind::Table},
    {"equating.a", Kind::Number},
    {"equating.k", Kind::Number},
    {"interval", Kind::Table},
    {"interval.theta", Kind::Pair},
    {"outputs", Kind::Table},
    {"outputs.report", Kind::Text},
    {"outputs.csv", Kind::Text},
    {"outputs.json", Kind::Text},
    {"outputs.html", Kind::Text},
    {"linking", Kind::Table},
    {"linking.method", Kind::Text},
    {"linking.anchors", Kind::Anchors},
    {"linking.adjust", Kind::Text},
    {"linking.criterion", Kind::Table},
    {"linking.criterion.points", Kind::Whole},
    {"linking.criterion.range", Kind::Pair},
    {"linking.criterion.weights", Kind::Text},
    {"linking.criterion.symmetric", Kind::Flag},
    {"linking.purify", Kind::Table},
    {"linking.purify.enabled", Kind::Flag},
    {"linking.purify.statistic", Kind::Text},
    {"linking.purify.alpha", Kind::Number},
    {"linking.purify.threshold", Kind::Number},
    {"linking.purify.max_rounds", Kind::Whole},
};

const Key* find_key(std::string_view path) {
    for (const Key& key : KEYS) {
        if (key.path == path) return &key;
    }
    return nullptr;
}

std::string_view last_part(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    return dot == std::string_view::npos ? path : path.substr(dot + 1);
}

std::string_view parent_part(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    return dot == std::string_view::npos ? std::string_view{} : path.substr(0, dot);
}

// The suggestion for an unknown key: a known key of the same name in
// another table, else the nearest known key of the same table.
std::string suggestion(std::string_view path) {
    const std::string_view name = last_part(path);
    const std::string_view table = parent_part(path);
    std::vector<std::string> same_table;
    for (const Key& key : KEYS) {
        if (last_part(key.path) == name) return std::string(key.path);
        if (parent_part(key.path) == table) same_table.emplace_back(key.path);
    }
    return nearest_name(path, same_table);
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

const char* found_as(const toml::node& node) {
    switch (node.type()) {
        case toml::node_type::string: return "a text";
        case toml::node_type::integer: return "a whole number";
        case toml::node_type::floating_point: return "a number with a fraction";
        case toml::node_type::boolean: return "true or false";
        case toml::node_type::array: return "an array";
        case toml::node_type::table: return "a table";
        default: return "a date or time";
    }
}

const char* expected(Kind kind) {
    switch (kind) {
        case Kind::Table: return "a table";
        case Kind::Text: return "a text in quotes";
        case Kind::Whole: return "a whole number";
        case Kind::Number: return "a number";
        case Kind::Flag: return "true or false";
        case Kind::Pair: return "two numbers in brackets, such as [-4, 4]";
        case Kind::Anchors: return "an array of item labels (texts) and item numbers";
        case Kind::Parameters: return "1, 2 or 3 (or \"1PL\", \"2PL\", \"3PL\")";
    }
    return "";
}

// A number as messages show it: the shortest form that reads back the same.
std::string shown_number(double value) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

// Parses a document through its ASCII form (see toml_ascii.hpp); a fault
// throws toml::parse_error, with the place in the ASCII form.
toml::table parse_ascii(std::string_view document, std::string_view source) {
    const AsciiDocument ascii = ascii_document(document);
    if (ascii.bad_line != 0) throw std::invalid_argument(ascii.reason);
    return toml::parse(ascii.text, source);
}

// Moves every entry of `from` into `into`; tables present in both are merged
// key by key, anything else is replaced.  Moving keeps each node's place in
// its source, which the faults show.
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

class Reader {
public:
    Reader(const std::string& path, Reading& reading)
        : path_(path), folder_(fs::path(path).parent_path()), reading_(reading) {}

    void run(const std::vector<std::string>& overrides);

private:
    // Where a node came from: the job file with its line and column, or the
    // override that gave it.
    Fault place(const toml::node* node) const {
        if (node != nullptr && node->source().path) {
            auto from_override = overrides_.find(*node->source().path);
            if (from_override != overrides_.end()) {
                return Fault{"command line", 0, 0, "in " + in_quotes(from_override->second) + ": "};
            }
            const auto line = static_cast<std::int32_t>(node->source().begin.line);
            return Fault{path_, line,
                         ascii_.original_column(line, static_cast<int>(node->source().begin.column)),
                         {}};
        }
        return Fault{path_, 0, 0, {}};
    }
    bool from_command_line(const toml::node* node) const {
        return node != nullptr && node->source().path &&
               overrides_.count(*node->source().path) > 0;
    }
    void fault(const toml::node* at, const std::string& message) {
        Fault f = place(at);
        f.message += message;
        reading_.faults.push_back(std::move(f));
    }
    // A fault about a key: "model.items: message".
    void fault(std::string_view key, const std::string& message) {
        fault(find(key), std::string(key) + ": " + message);
    }

    const toml::node* find(std::string_view dotted) const;
    bool given(std::string_view dotted) const { return find(dotted) != nullptr; }
    void missing(std::string_view dotted, std::string_view what);

    bool apply_override(const std::string& text);
    void check_keys(const toml::table& table, const std::string& prefix);

    // Typed getters: nothing when the key is absent or of the wrong type
    // (which adds a fault).
    const toml::node* typed(std::string_view key, Kind kind, bool ok);
    std::optional<std::string> text(std::string_view key);
    std::optional<std::int64_t> whole(std::string_view key);
    std::optional<double> number(std::string_view key);
    std::optional<bool> flag(std::string_view key);
    std::optional<std::pair<double, double>> pair(std::string_view key);
    // A whole number of at least `least` that fits 32 bits; `what` says
    // what it counts.
    std::optional<std::int32_t> count(std::string_view key, std::int64_t least,
                                      std::string_view what);

    // A float that the job stores, rounded to single precision.
    std::optional<float> single(std::string_view key, bool positive);
    // One of a set of words (compared without regard to case): its index.
    std::optional<std::size_t> word(std::string_view key,
                                    const std::vector<std::string_view>& words);

    std::string resolved(std::string_view key, const std::string& written) const;
    void read_model();
    void read_group(std::string_view name, GroupFile& file, bool& record_form);
    void read_outputs();
    void read_linking();
    void check_files();

    std::string path_;
    fs::path folder_;
    Reading& reading_;
    AsciiDocument ascii_;  // the job file as toml++ reads it
    toml::table doc_;
    std::map<std::string, std::string> overrides_;  // source name -> override text
    bool model_known_ = false;
};

const toml::node* Reader::find(std::string_view dotted) const {
    const toml::table* table = &doc_;
    for (;;) {
        const std::size_t dot = dotted.find('.');
        const toml::node* node = table->get(dotted.substr(0, dot));
        if (dot == std::string_view::npos || node == nullptr) return node;
        table = node->as_table();
        if (table == nullptr) return nullptr;
        dotted.remove_prefix(dot + 1);
    }
}

void Reader::missing(std::string_view dotted, std::string_view what) {
    // Point at the table the key belongs in when the job has it.
    const toml::node* table = find(parent_part(dotted));
    Fault f = table != nullptr && !parent_part(dotted).empty() ? place(table) : Fault{path_, 0, 0, {}};
    f.message += "missing key " + in_quotes(dotted) + ": " + std::string(what);
    reading_.faults.push_back(std::move(f));
}

bool Reader::apply_override(const std::string& text) {
    const std::string source = "command line: " + text;
    overrides_[source] = text;
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) {
        reading_.faults.push_back({"command line", 0, 0,
                                   "in " + in_quotes(text) +
                                       ": an override is dotted.key=value, such as "
                                       "interval.theta=[-3,3]"});
        return false;
    }
    const std::string key = trim(std::string_view(text).substr(0, equals));
    const std::string value = trim(std::string_view(text).substr(equals + 1));

    // The key on its own, to learn its dotted path.
    std::string path;
    try {
        path = single_path(parse_ascii(key + " = 0", source));
    } catch (const toml::parse_error&) {
    } catch (const std::invalid_argument&) {
    }
    if (path.empty()) {
        reading_.faults.push_back({"command line", 0, 0,
                                   "in " + in_quotes(text) + ": " + in_quotes(key) +
                                       " is not a key such as outputs.csv"});
        return false;
    }
    const Key* known = find_key(path);
    const bool takes_text = known != nullptr && known->kind == Kind::Text;
    const bool quoted_value = !value.empty() && (value.front() == '"' || value.front() == '\'');

    std::optional<toml::table> parsed;
    if (!takes_text || quoted_value) {
        try {
            toml::table table = parse_ascii(key + " = " + value, source);
            if (single_path(table) == path) parsed = std::move(table);
        } catch (const toml::parse_error&) {
        } catch (const std::invalid_argument&) {
        }
    }
    if (!parsed) {
        try {
            parsed = parse_ascii(key + " = " + toml_string(value), source);
        } catch (const toml::parse_error& e) {
            reading_.faults.push_back({"command line", 0, 0,
                                       "in " + in_quotes(text) + ": the value cannot be read: " +
                                           std::string(e.description())});
            return false;
        } catch (const std::invalid_argument& e) {
            reading_.faults.push_back({"command line", 0, 0,
                                       "in " + in_quotes(text) + ": the value cannot be read: " +
                                           e.what()});
            return false;
        }
    }
    merge(doc_, *parsed);
    return true;
}

void Reader::check_keys(const toml::table& table, const std::string& prefix) {
    for (auto&& [name, value] : table) {
        const std::string path = prefix.empty() ? std::string(name.str())
                                                : prefix + "." + std::string(name.str());
        // No key of the vocabulary has a dot in its name ("a.b" in quotes).
        const Key* key =
            name.str().find('.') == std::string_view::npos ? find_key(path) : nullptr;
        if (key == nullptr) {
            fault(&value, "unknown key " + in_quotes(path) + "; the nearest known key is " +
                              in_quotes(suggestion(path)));
            continue;
        }
        if (key->kind != Kind::Table) continue;
        if (const toml::table* inner = value.as_table()) {
            check_keys(*inner, path);
        } else {
            fault(&value, path + ": expected " + expected(Kind::Table) + " of keys, found " +
                              found_as(value));
        }
    }
}

const toml::node* Reader::typed(std::string_view key, Kind kind, bool ok) {
    const toml::node* node = find(key);
    if (node == nullptr) return nullptr;
    if (!ok) {
        fault(key, std::string("expected ") + expected(kind) + ", found " + found_as(*node));
        return nullptr;
    }
    return node;
}

std::optional<std::string> Reader::text(std::string_view key) {
    const toml::node* node = find(key);
    if (!typed(key, Kind::Text, node == nullptr || node->is_string())) return std::nullopt;
    return node->as_string()->get();
}

std::optional<std::int64_t> Reader::whole(std::string_view key) {
    const toml::node* node = find(key);
    if (!typed(key, Kind::Whole, node == nullptr || node->is_integer())) return std::nullopt;
    return node->as_integer()->get();
}

std::optional<double> Reader::number(std::string_view key) {
    const toml::node* node = find(key);
    if (!typed(key, Kind::Number, node == nullptr || node->is_number())) return std::nullopt;
    if (node->is_integer()) return static_cast<double>(node->as_integer()->get());
    return node->as_floating_point()->get();
}

std::optional<bool> Reader::flag(std::string_view key) {
    const toml::node* node = find(key);
    if (!typed(key, Kind::Flag, node == nullptr || node->is_boolean())) return std::nullopt;
    return node->as_boolean()->get();
}

std::optional<std::pair<double, double>> Reader::pair(std::string_view key) {
    const toml::node* node = find(key);
    const toml::array* array = node != nullptr ? node->as_array() : nullptr;
    const bool ok = array != nullptr && array->size() == 2 && (*array)[0].is_number() &&
                    (*array)[1].is_number();
    if (node != nullptr && array != nullptr && !ok) {
        fault(key, std::string("expected ") + expected(Kind::Pair) + ", found an array of " +
                       std::to_string(array->size()) +
                       (array->size() == 2 ? " that are not both numbers" : " values"));
        return std::nullopt;
    }
    if (!typed(key, Kind::Pair, node == nullptr || ok)) return std::nullopt;
    auto value = [](const toml::node& n) {
        return n.is_integer() ? static_cast<double>(n.as_integer()->get())
                              : n.as_floating_point()->get();
    };
    return std::pair{value((*array)[0]), value((*array)[1])};
}

std::optional<std::int32_t> Reader::count(std::string_view key, std::int64_t least,
                                          std::string_view what) {
    const std::optional<std::int64_t> value = whole(key);
    if (!value) return std::nullopt;
    if (*value < least || *value > INT32_MAX) {
        fault(key, "must be a whole number " + std::string(what) + " of at least " +
                       std::to_string(least) + ", not " + std::to_string(*value));
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*value);
}

std::optional<float> Reader::single(std::string_view key, bool positive) {
    const std::optional<double> value = number(key);
    if (!value) return std::nullopt;
    const float stored = to_single(*value);
    if (!std::isfinite(stored)) {
        fault(key, "must be a finite number within single precision (at most about 3.4e38 "
                   "in size), not " + shown_number(*value));
        return std::nullopt;
    }
    if (positive && !(stored > 0.0f)) {
        fault(key, "must be a positive number");
        return std::nullopt;
    }
    return stored;
}


std::optional<std::size_t> Reader::word(std::string_view key,
                                        const std::vector<std::string_view>& words) {
    const std::optional<std::string> value = text(key);
    if (!value) return std::nullopt;
    const std::string given = lower(trim(*value));
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (given == words[i]) return i;
    }
    std::string list;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) list += i + 1 == words.size() ? " or " : ", ";
        list += in_quotes(words[i]);
    }
    fault(key, "must be " + list + ", not " + in_quotes(*value));
    return std::nullopt;
}

// A path of the job file taken from its folder; one from the command line,
// or an absolute one, as it is.
std::string Reader::resolved(std::string_view key, const std::string& written) const {
    const fs::path path(written);
    if (path.is_absolute() || from_command_line(find(key)) || folder_.empty()) return written;
    return (folder_ / path).string();
}

void Reader::read_model() {
    Job& job = reading_.job;
    if (!given("model")) {
        missing("model.parameters", "the number of parameters of the model, 1, 2 or 3");
        missing("model.metric", "\"logistic\" (D = 1.0) or \"normal\" (D = 1.703), or d itself");
        return;
    }

    std::optional<std::int32_t> npar;
    if (const toml::node* node = find("model.parameters")) {
        if (const auto* n = node->as_integer(); n != nullptr && n->get() >= 1 && n->get() <= 3) {
            npar = static_cast<std::int32_t>(n->get());
        } else if (const auto* s = node->as_string()) {
            const std::string name = lower(trim(s->get()));
            if (name == "1pl") npar = 1;
            if (name == "2pl") npar = 2;
            if (name == "3pl") npar = 3;
        }
        if (!npar) {
            std::string shown = node->is_string() ? in_quotes(node->as_string()->get())
                                : node->is_integer() ? std::to_string(node->as_integer()->get())
                                                     : std::string(found_as(*node));
            fault("model.parameters", std::string("must be ") + expected(Kind::Parameters) +
                                          ", not " + shown);
        }
    } else {
        missing("model.parameters", "the number of parameters of the model, 1, 2 or 3");
    }
    if (npar) job.NPAR = *npar;

    if (const std::optional<bool> fixed = flag("model.fixed_c")) {
        job.FIXC = *fixed;
        if (*fixed && npar && *npar != 3) {
            fault("model.fixed_c", "a fixed c belongs to the three-parameter model only "
                                   "(model.parameters = 3)");
        }
    }
    if (const std::optional<bool> matrices = flag("model.matrices")) job.VARCOV = *matrices;

    const bool has_metric = given("model.metric");
    const bool has_d = given("model.d");
    if (has_metric && has_d) {
        fault("model.d", "give either model.metric or model.d, not both");
    } else if (has_metric) {
        // The scaling constants of the dialogue's two metrics, as it stores them.
        constexpr float LOGISTIC_D = 1.0f;
        constexpr float NORMAL_D = 1.703f;
        if (const auto metric = word("model.metric", {"logistic", "normal"})) {
            job.D = *metric == 0 ? LOGISTIC_D : NORMAL_D;
        }
    } else if (has_d) {
        if (const std::optional<float> d = single("model.d", true)) job.D = *d;
    } else {
        missing("model.metric", "\"logistic\" (D = 1.0) or \"normal\" (D = 1.703), or d itself");
    }

    if (const auto items = count("model.items", 1, "of items")) job.items = *items;
    model_known_ = npar.has_value();
}

void Reader::read_group(std::string_view name, GroupFile& file, bool& record_form) {
    const std::string group(name);
    const std::string what = name == "reference" ? "the reference group's (group 1's)"
                                                 : "the focal group's (group 2's)";
    if (const std::optional<std::string> written = text(group + ".file")) {
        file.written = *written;
        file.path = resolved(group + ".file", *written);
    } else if (!given(group + ".file")) {
        missing(group + ".file", what + " parameter file");
    }

    if (const std::optional<std::string> format = text(group + ".format")) {
        const std::string form = lower(trim(*format));
        if (form == "csv") {
            file.form = FileForm::Csv;
        } else if (form == "table") {
            file.form = FileForm::Whitespace;
        } else {
            file.form = FileForm::Record;
            file.format = *format;
            record_form = true;
            const Job& job = reading_.job;
            const int values = model_known_
                                   ? values_per_item({model_kind(job.NPAR, job.FIXC), job.VARCOV})
                                   : 1;
            recio::FormatError error;
            if (!recio::check_read_format(*format, values, error)) {
                fault(group + ".format",
                      in_quotes(*format) + " cannot be used: at column " +
                          std::to_string(error.column) + " of the format, " + error.reason +
                          "; give a record format such as \"(2F10.4)\" for " +
                          std::to_string(values) + (values == 1 ? " value" : " values") +
                          " an item, or \"csv\" or \"table\"");
            }
        }
    } else if (!given(group + ".format")) {
        missing(group + ".format",
                "how " + what + " file is laid out: a record format such as \"(2F10.4)\", "
                "or \"csv\" or \"table\"");
    }

    if (const auto skip = count(group + ".skip", 0, "of lines")) file.skip = *skip;
}

void Reader::read_outputs() {
    Outputs& outputs = reading_.job.outputs;
    const std::pair<const char*, std::optional<std::string>*> keys[] = {
        {"outputs.report", &outputs.report},
        {"outputs.csv", &outputs.csv},
        {"outputs.json", &outputs.json},
        {"outputs.html", &outputs.html},
    };
    bool any = false;
    for (const auto& [key, slot] : keys) {
        if (const std::optional<std::string> written = text(key)) {
            if (written->empty()) {
                fault(key, "is empty: give a file name, or leave the key out");
                continue;
            }
            *slot = resolved(key, *written);
            any = true;
        }
        any = any || given(key);
    }
    if (!any) {
        const toml::node* table = find("outputs");
        Fault f = table != nullptr ? place(table) : Fault{path_, 0, 0, {}};
        f.message += "the job writes nothing: give at least one of outputs.report, "
                     "outputs.csv, outputs.json and outputs.html";
        reading_.faults.push_back(std::move(f));
    }
}

void Reader::read_linking() {
    linking::Settings& settings = reading_.job.linking;
    using linking::Method;

    if (const auto method = word("linking.method", {"given", "mean-mean", "mean-sigma",
                                                    "haebara", "stocking-lord"})) {
        constexpr Method METHODS[] = {Method::Given, Method::MeanMean, Method::MeanSigma,
                                      Method::Haebara, Method::StockingLord};
        settings.method = METHODS[*method];
    }
    const bool given_constants = settings.method == Method::Given;
    const bool criterion_method =
        settings.method == Method::Haebara || settings.method == Method::StockingLord;

    for (const char* key : {"equating.a", "equating.k"}) {
        if (!given_constants && given(key)) {
            fault(key, "the linking method computes the equating constants; leave out "
                       "[equating] or set linking.method = \"given\"");
        }
    }

    if (const toml::node* node = find("linking.anchors")) {
        const toml::array* array = node->as_array();
        if (array == nullptr) {
            fault("linking.anchors", std::string("expected ") + expected(Kind::Anchors) +
                                         ", found " + found_as(*node));
        } else {
            if (given_constants) {
                fault("linking.anchors", "anchor items are used only by a linking method; "
                                         "set linking.method too");
            }
            for (const toml::node& anchor : *array) {
                linking::AnchorName name;
                if (const auto* label = anchor.as_string()) {
                    name.label = label->get();
                    if (name.label.empty()) {
                        fault(&anchor, "linking.anchors: an anchor label is empty");
                        continue;
                    }
                } else if (const auto* number = anchor.as_integer()) {
                    if (number->get() < 1 || number->get() > INT32_MAX) {
                        fault(&anchor, "linking.anchors: item numbers count from 1, not " +
                                           std::to_string(number->get()));
                        continue;
                    }
                    name.number = static_cast<int>(number->get());
                } else {
                    fault(&anchor, std::string("linking.anchors: expected an item label (a "
                                               "text) or an item number, found ") +
                                       found_as(anchor));
                    continue;
                }
                const bool twice = std::any_of(
                    settings.anchors.begin(), settings.anchors.end(),
                    [&](const linking::AnchorName& a) {
                        return a.label == name.label && a.number == name.number;
                    });
                if (twice) {
                    fault(&anchor, "linking.anchors: " +
                                       (name.label.empty() ? "item " + std::to_string(name.number)
                                                           : in_quotes(name.label)) +
                                       " is named twice");
                    continue;
                }
                settings.anchors.push_back(std::move(name));
            }
        }
    }

    if (const auto adjust = word("linking.adjust", {"none", "bonferroni", "holm", "bh"})) {
        constexpr linking::Adjustment ADJUSTMENTS[] = {
            linking::Adjustment::None, linking::Adjustment::Bonferroni,
            linking::Adjustment::Holm, linking::Adjustment::BenjaminiHochberg};
        settings.adjust = ADJUSTMENTS[*adjust];
    }

    // The criterion of the Haebara and Stocking-Lord methods.
    if (given("linking.criterion") && !criterion_method) {
        fault("linking.criterion", "the criterion belongs to the \"haebara\" and "
                                   "\"stocking-lord\" methods only");
    }
    linking::Criterion& criterion = settings.criterion;
    if (const auto points = count("linking.criterion.points", 2, "of points")) {
        criterion.points = *points;
    }
    if (const auto range = pair("linking.criterion.range")) {
        if (!std::isfinite(range->first) || !std::isfinite(range->second) ||
            !(range->first < range->second)) {
            fault("linking.criterion.range",
                  "must be two finite numbers, the lower first, not [" +
                      shown_number(range->first) + ", " + shown_number(range->second) + "]");
        } else {
            criterion.lo = range->first;
            criterion.hi = range->second;
        }
    }
    if (const auto weights = word("linking.criterion.weights", {"equal", "normal"})) {
        criterion.normal_weights = *weights == 1;
    }
    if (const auto symmetric = flag("linking.criterion.symmetric")) {
        criterion.symmetric = *symmetric;
    }

    // Purification of the anchor set.
    linking::Purification& purify = settings.purify;
    if (const auto enabled = flag("linking.purify.enabled")) purify.enabled = *enabled;
    if (purify.enabled && given_constants) {
        fault("linking.purify.enabled", "purification recomputes the equating constants, "
                                        "so it needs a linking method; set linking.method");
    }
    if (const auto statistic = word("linking.purify.statistic",
                                    {"chi-square", "z-esa", "z-h", "cua", "eua"})) {
        constexpr linking::FlagStatistic STATISTICS[] = {
            linking::FlagStatistic::LordChiSquare, linking::FlagStatistic::ZEsa,
            linking::FlagStatistic::ZH, linking::FlagStatistic::Cua,
            linking::FlagStatistic::Eua};
        purify.statistic = STATISTICS[*statistic];
    }
    if (const auto alpha = number("linking.purify.alpha")) {
        if (!(*alpha > 0.0 && *alpha < 1.0)) {
            fault("linking.purify.alpha",
                  "must be a number between 0 and 1, not " + shown_number(*alpha));
        } else {
            purify.alpha = *alpha;
        }
    }
    if (const auto threshold = number("linking.purify.threshold")) {
        if (!(*threshold > 0.0) || !std::isfinite(*threshold)) {
            fault("linking.purify.threshold",
                  "must be a positive finite number, not " + shown_number(*threshold));
        } else {
            purify.threshold = *threshold;
        }
    }
    if (const auto rounds = count("linking.purify.max_rounds", 1, "of rounds")) {
        purify.max_rounds = *rounds;
    }
    if (purify.enabled) {
        using linking::FlagStatistic;
        const bool VARCOV = reading_.job.VARCOV;
        const bool area = purify.statistic == FlagStatistic::Cua ||
                          purify.statistic == FlagStatistic::Eua;
        if (!purify.statistic && !VARCOV) {
            fault("linking.purify.enabled",
                  "without matrices purification needs linking.purify.statistic = \"cua\" or "
                  "\"eua\" and a threshold");
        } else if (purify.statistic && !area && !VARCOV) {
            fault("linking.purify.statistic",
                  "this statistic needs the variances and covariances (model.matrices = true); "
                  "without them use \"cua\" or \"eua\" with a threshold");
        } else if (area && !purify.threshold) {
            missing("linking.purify.threshold",
                    "the area above which an item is taken out of the anchor set");
        }
    }
}

// Whether two paths name one file (or would, once created).
bool same_file(const std::string& a, const std::string& b) {
    std::error_code error;
    if (fs::exists(a, error) && fs::exists(b, error)) {
        const bool same = fs::equivalent(a, b, error);
        if (!error) return same;
    }
    const fs::path first = fs::weakly_canonical(a, error);
    if (error) return fs::absolute(a, error).lexically_normal() ==
                      fs::absolute(b, error).lexically_normal();
    const fs::path second = fs::weakly_canonical(b, error);
    if (error) return false;
    return first == second;
}

void Reader::check_files() {
    const Job& job = reading_.job;
    std::vector<std::pair<std::string, std::string>> inputs;  // key, path
    inputs.emplace_back("the job file", job.path);
    for (const auto& [key, file] :
         {std::pair{"reference.file", &job.reference}, std::pair{"focal.file", &job.focal}}) {
        if (!given(key) || !find(key)->is_string()) continue;
        if (file->written.empty()) {
            fault(key, "is empty: give the name of the parameter file");
            continue;
        }
        if (file->written.find('\0') != std::string::npos) {
            fault(key, "a file name cannot hold a NUL character");
            continue;
        }
        std::error_code error;
        if (fs::is_directory(file->path, error)) {
            fault(key, in_quotes(file->path) + " is a folder, not a file");
            continue;
        }
        std::FILE* opened = std::fopen(file->path.c_str(), "rb");
        if (opened == nullptr) {
            fault(key, "cannot open " + in_quotes(file->path) + ": " + std::strerror(errno));
            continue;
        }
        std::fclose(opened);
        inputs.emplace_back(key, file->path);
    }

    std::vector<std::pair<std::string, std::string>> outputs;
    const std::pair<const char*, const std::optional<std::string>*> keys[] = {
        {"outputs.report", &job.outputs.report},
        {"outputs.csv", &job.outputs.csv},
        {"outputs.json", &job.outputs.json},
        {"outputs.html", &job.outputs.html},
    };
    for (const auto& [key, slot] : keys) {
        if (!*slot) continue;
        const std::string& path = **slot;
        if (path.find('\0') != std::string::npos) {
            fault(key, "a file name cannot hold a NUL character");
            continue;
        }
        std::error_code error;
        if (fs::is_directory(path, error)) {
            fault(key, in_quotes(path) + " is a folder; give a file name");
            continue;
        }
        fs::path folder = fs::path(path).parent_path();
        if (folder.empty()) folder = ".";
        if (!fs::is_directory(folder, error)) {
            fault(key, "the folder " + in_quotes(folder.string()) + " does not exist");
            continue;
        }
        bool clash = false;
        for (const auto& [input_key, input] : inputs) {
            if (same_file(path, input)) {
                fault(key, in_quotes(path) + " is " +
                               (input_key == "the job file" ? input_key
                                                            : "the file of " + input_key) +
                               "; inputs are never written");
                clash = true;
                break;
            }
        }
        for (const auto& [other_key, other] : outputs) {
            if (!clash && same_file(path, other)) {
                fault(key, in_quotes(path) + " is also " + other_key + "; give each output its "
                           "own file");
                clash = true;
            }
        }
        if (!clash) outputs.emplace_back(key, path);
    }
}

void Reader::run(const std::vector<std::string>& overrides) {
    Job& job = reading_.job;
    job.path = path_;

    std::ifstream in(path_, std::ios::binary);
    std::error_code error;
    if (!in || fs::is_directory(path_, error)) {
        const char* reason = fs::is_directory(path_, error) ? "it is a folder" : std::strerror(errno);
        reading_.faults.push_back({path_, 0, 0, "cannot open the job file: " + std::string(reason)});
        return;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    ascii_ = ascii_document(bytes.str());
    if (ascii_.bad_line != 0) {
        reading_.faults.push_back({path_, ascii_.bad_line, ascii_.bad_column,
                                   "not a valid TOML document: " + ascii_.reason});
        return;
    }
    try {
        doc_ = toml::parse(ascii_.text, std::string_view(path_));
    } catch (const toml::parse_error& e) {
        const auto line = static_cast<std::int32_t>(e.source().begin.line);
        reading_.faults.push_back(
            {path_, line,
             ascii_.original_column(line, static_cast<int>(e.source().begin.column)),
             "not a valid TOML document: " + std::string(e.description())});
        return;
    }
    for (const std::string& text : overrides) apply_override(text);

    check_keys(doc_, "");

    if (const std::optional<std::string> title = text("title")) job.title = *title;
    read_model();
    bool record_form = false;
    read_group("reference", job.reference, record_form);
    read_group("focal", job.focal, record_form);
    if (record_form && !job.items && !given("model.items")) {
        missing("model.items", "the number of items, which files read under a record format "
                               "need");
    }

    if (const std::optional<float> A = single("equating.a", true)) job.A = *A;
    if (const std::optional<float> K = single("equating.k", false)) job.K = *K;
    if (const auto theta = pair("interval.theta")) {
        const float THETA1 = to_single(theta->first);
        const float THETA2 = to_single(theta->second);
        if (!std::isfinite(THETA1) || !std::isfinite(THETA2)) {
            fault("interval.theta", "both ends must be finite numbers within single "
                                    "precision, not [" + shown_number(theta->first) + ", " +
                                        shown_number(theta->second) + "]");
        } else {
            job.THETA1 = THETA1;
            job.THETA2 = THETA2;
        }
    }
    read_outputs();
    read_linking();
    check_files();
}

// Faults in reading order: those with a place in the job file by line and
// column, then those of the command line, then those with no place.
int fault_group(const Fault& fault) {
    if (fault.file == "command line") return 1;
    return fault.line > 0 ? 0 : 2;
}

}  // namespace

Reading read_job(const std::string& path, const std::vector<std::string>& overrides) {
    Reading reading;
    Reader(path, reading).run(overrides);
    std::stable_sort(reading.faults.begin(), reading.faults.end(),
                     [](const Fault& a, const Fault& b) {
                         const int ga = fault_group(a), gb = fault_group(b);
                         if (ga != gb) return ga < gb;
                         if (a.line != b.line) return a.line < b.line;
                         return a.column < b.column;
                     });
    return reading;
}

std::string fault_text(const Fault& fault) {
    std::string text = fault.file;
    if (fault.line > 0) {
        text += ':' + std::to_string(fault.line);
        if (fault.column > 0) text += ':' + std::to_string(fault.column);
    }
    return text + ": " + fault.message;
}

}  // namespace torvex::job
