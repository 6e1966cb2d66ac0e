/*
 * Reads a study's design from TOML, crosses its factors into a list of conditions, and gives a
 * finished design a canonical text and a hash. The Reader holds the parsed document and turns each
 * known key into checked levels, adding faults to the result's own list as it goes.
 * read_design_text runs in stages: all keys are checked first, then the bank of items is read,
 * then the grid is built, and a fault in the keys or the bank stops it before the next stage. A
 * design is complete only when the fault list is empty.
 */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

#include <toml++/toml.h>

#include "common/nearest.hpp"
#include "common/quoted.hpp"
#include "files/read_input.hpp"
#include "numeric/shortest.hpp"
#include "job/toml_document.hpp"
#include "job/values.hpp"
#include "simulate/design.hpp"
#include "simulate/design_keys.hpp"
#include "tables/read_table.hpp"

namespace torvex::simulate {
namespace {

constexpr files::InputBounds DESIGN_BOUNDS{16 * files::MIB, 1 * files::MIB, "design files"};

// One value of a key (a factor's level): its number or word and its node.
struct Level {
    // For a word this is its index in the key's list of words, which set_factor and the reading of
    // design.tests turn into enum values or counts.
    double number = 0.0;
    std::string word;
    // Not owned: it points into the Reader's document or into one of its parsed fallbacks, so a
    // Level must not be used after its Reader is gone.
    const toml::node* node = nullptr;
};

// load() must succeed before the other lookups mean anything. The Reader keeps a reference to the
// caller's fault list, which therefore has to outlive it.
class Reader {
public:
    Reader(std::string path, std::vector<Diagnostic>& faults) : path_(std::move(path)), faults_(faults) {}

    bool load(std::string_view bytes) {
        job::TomlDocument document = job::read_toml_document(path_, bytes);
        if (!document.read) {
            fault(document.place, document.message);
            return false;
        }
        ascii_ = std::move(document.ascii);
        doc_ = std::move(document.table);
        return true;
    }

    // A null node gives the file with no line, so callers may pass the result of find() without
    // testing it. Otherwise the parser's column goes through ascii_ to get the column in the
    // original text.
    Place place(const toml::node* node) const {
        if (node == nullptr) return Place::in_file(path_);
        const auto line = static_cast<std::int32_t>(node->source().begin.line);
        const int column = static_cast<int>(node->source().begin.column);
        return Place::in_file(path_, line, ascii_.original_column(line, column));
    }
    void fault(Place at, std::string message) {
        faults_.push_back({FaultKind::Settings, std::move(at), std::move(message)});
    }
    void fault(const toml::node* at, std::string message) { fault(place(at), std::move(message)); }

    // Every key of the document that the table lacks, with the nearest one.
    void unknown_keys() {
        std::vector<std::string> known;
        for (const DesignKey& k : design_keys()) known.emplace_back(k.path);
        for (auto&& [name, node] : doc_) {
            const std::string top(name.str());
            if (find_design_key(top) == nullptr || !node.is_table()) {
                if (find_design_key(top) == nullptr) {
                    fault(&node, "unknown key " + in_quotes(top) + "; did you mean " +
                                     in_quotes(nearest_name(top, known)) + "?");
                } else {
                    fault(&node, top + ": expected a table of keys, found " + job::found_as(node));
                }
                // The keys under an unknown table are not looked at, so one misspelt table name
                // gives one fault and not one for each key in it.
                continue;
            }
            for (auto&& [sub, value] : *node.as_table()) {
                const std::string path = top + "." + std::string(sub.str());
                if (find_design_key(path) == nullptr)
                    fault(&value, "unknown key " + in_quotes(path) + "; did you mean " +
                                      in_quotes(nearest_name(path, known)) + "?");
            }
        }
    }

    // Splits at the first dot only: "factors.items" looks up the table "factors", then "items" in
    // it. The result is null when the key is absent, and also when its section is absent or is not
    // a table.
    const toml::node* find(std::string_view path) const {
        const std::size_t dot = path.find('.');
        if (dot == std::string_view::npos) return doc_.get(path);
        const toml::table* table = doc_.get_as<toml::table>(path.substr(0, dot));
        return table == nullptr ? nullptr : table->get(path.substr(dot + 1));
    }

    // The key's values (one, unless it is a factor or a list of words),
    // each checked; nothing when the key is missing and required, or a
    // value is wrong (its fault added).
    std::optional<std::vector<Level>> levels(const DesignKey& key) {
        const toml::node* node = find(key.path);
        if (node == nullptr) {
            // An empty fallback marks a required key. Its fault is placed at the section that
            // should hold it, or at the file when there is no such section.
            if (key.fallback.empty()) {
                fault(find(key.path.substr(0, key.path.find('.'))),
                      "missing key " + in_quotes(key.path) + ": " + std::string(key.doc));
                return std::nullopt;
            }
            // The fallback is parsed as TOML and then goes through the same checks as a written
            // value, so a fallback that is a text must carry its own quotes. The table is kept in
            // fallbacks_ because the returned levels point to its nodes.
            fallbacks_.push_back(toml::parse("v = " + std::string(key.fallback)));
            node = fallbacks_.back().get("v");
        }
        const bool list = key.factor || key.type == KeyType::Words;
        std::vector<const toml::node*> nodes;
        // An array given to a key that takes a single value is not opened here; it goes to value()
        // whole and fails the type check there.
        if (const toml::array* array = node->as_array(); array != nullptr && list) {
            if (array->empty()) {
                fault(node, std::string(key.path) + ": give at least one value");
                return std::nullopt;
            }
            for (const toml::node& element : *array) nodes.push_back(&element);
        } else {
            nodes.push_back(node);
        }
        std::vector<Level> out;
        bool good = true;
        // The loop goes on after a wrong value, so one pass reports every wrong element of a list.
        for (const toml::node* n : nodes) {
            if (std::optional<Level> level = value(key, *n)) {
                out.push_back(*level);
            } else {
                good = false;
            }
        }
        if (!good) return std::nullopt;
        return out;
    }

private:
    // Checks one node against its key's type and range. Each failing path adds exactly one fault
    // before returning nothing, so callers only have to pass the failure on.
    std::optional<Level> value(const DesignKey& key, const toml::node& n) {
        Level level;
        level.node = &n;
        const std::string name(key.path);
        if (key.type == KeyType::Word || key.type == KeyType::Words) {
            if (!n.is_string()) {
                fault(&n, name + ": expected a text, found " + job::found_as(n));
                return std::nullopt;
            }
            const std::string word = job::plain_word(n.as_string()->get());
            for (std::size_t i = 0; i < key.words.size(); ++i)
                if (job::plain_word(key.words[i]) == word) {
                    // The word is stored in the key table's spelling and not in the file's, so
                    // later messages and comparisons see a single form.
                    level.word = key.words[i];
                    level.number = static_cast<double>(i);
                    return level;
                }
            // Joins the choices for the message: three words come out as "x", "y" or "z", with
            // commas up to the last one and " or " before it.
            std::string allowed;
            for (std::size_t i = 0; i < key.words.size(); ++i)
                allowed += (i == 0 ? "" : i + 1 == key.words.size() ? " or " : ", ") + in_quotes(key.words[i]);
            fault(&n, name + ": " + in_quotes(n.as_string()->get()) + " is none of " + allowed);
            return std::nullopt;
        }
        if (key.type == KeyType::Text) {
            if (!n.is_string()) {
                fault(&n, name + ": expected a text, found " + job::found_as(n));
                return std::nullopt;
            }
            level.word = n.as_string()->get();
            return level;
        }
        if (key.type == KeyType::Whole && !n.is_integer()) {
            fault(&n, name + ": expected a whole number, found " + job::found_as(n));
            return std::nullopt;
        }
        if (key.type == KeyType::Number && !n.is_number()) {
            fault(&n, name + ": expected a number, found " + job::found_as(n));
            return std::nullopt;
        }
        // A Number key accepts a TOML integer too, so 1 and 1.0 give the same level.
        level.number = n.is_integer() ? static_cast<double>(n.as_integer()->get())
                                      : n.as_floating_point()->get();
        // TOML can write nan and inf. NaN compares false with both bounds, so the range tests
        // alone would let it pass; the finiteness test stops it. The bounds themselves are allowed
        // values.
        if (!std::isfinite(level.number) || (key.least && level.number < *key.least) ||
            (key.most && level.number > *key.most)) {
            std::string text = name;
            text += ": ";
            // Whole numbers are shown without an exponent. The limit on size also keeps the
            // infinities that stand for a missing bound away from the integer cast, which is
            // undefined for them.
            auto shown = [&](double v) {
                return key.type == KeyType::Whole && std::abs(v) < 1e15
                           ? std::to_string(static_cast<std::int64_t>(v))
                           : shortest_text(v);
            };
            text += shown(level.number);
            text += " is outside its range, ";
            text += shown(key.least.value_or(-HUGE_VAL));
            text += " to ";
            text += shown(key.most.value_or(HUGE_VAL));
            fault(&n, text);
            return std::nullopt;
        }
        return level;
    }

    std::string path_;
    std::vector<Diagnostic>& faults_;
    job::AsciiDocument ascii_;
    toml::table doc_;
    std::vector<toml::table> fallbacks_;
};

// Copies one level into the condition's field for that key. Word factors arrive as indexes, so the
// order of words in the key table matters: linking index 2 selects Haebara, model index 1 gives 2
// parameters, and calibration index 1 means concurrent. Reordering those words would change
// designs without any error.
void set_factor(Condition& c, std::string_view key, const Level& level) {
    const auto whole = static_cast<std::int32_t>(level.number);
    if (key == "factors.items") c.items = whole;
    else if (key == "factors.reference_persons") c.reference_persons = whole;
    else if (key == "factors.focal_persons") c.focal_persons = whole;
    else if (key == "factors.focal_mean") c.focal_mean = level.number;
    else if (key == "factors.focal_sd") c.focal_sd = level.number;
    else if (key == "factors.dif_parameter") c.dif_parameter = level.word[0];
    else if (key == "factors.dif_size") c.dif_size = level.number;
    else if (key == "factors.dif_share") c.dif_share = level.number;
    else if (key == "factors.anchors") c.anchors = whole;
    else if (key == "factors.linking")
        c.linking = std::array{linking::Method::MeanMean, linking::Method::MeanSigma,
                               linking::Method::Haebara, linking::Method::StockingLord}[whole];
    else if (key == "factors.model") c.parameters = whole + 1;
    else if (key == "factors.calibration") c.concurrent = whole == 1;
}

// The design's bank of true items, read as the runs read a parameter
// table: a, b and c by their column names (without an a column every a is
// 1, without a c column every c is 0).  Its faults added; false when it
// cannot be used.
bool read_bank(Design& d, const std::string& design_path, Place at, std::vector<Diagnostic>& faults) {
    namespace fs = std::filesystem;
    // A relative bank path is taken from the design file's folder, so the result does not depend
    // on the directory the program runs in.
    fs::path file(d.bank);
    if (file.is_relative()) file = fs::path(design_path).parent_path() / file;
    std::string extension = file.extension().string();
    // The extension is lowered so that ".CSV" also selects the CSV form. The cast to unsigned char
    // is needed because tolower is undefined for negative values.
    for (char& ch : extension) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    tables::TableOptions options;
    options.model = ModelKind::ThreeParameterFreeC;
    options.has_matrices = false;
    options.group = "design.bank";
    const tables::TableReading r = tables::read_table(
        file.string(), extension == ".csv" ? tables::TableForm::Csv : tables::TableForm::Whitespace, 0, options);
    if (!r.faults.empty()) {
        faults.insert(faults.end(), r.faults.begin(), r.faults.end());
        return false;
    }
    auto has = [&](const char* name) {
        return std::find(r.table.present.begin(), r.table.present.end(), name) != r.table.present.end();
    };
    const std::size_t n = tables::rows(r.table);
    // Either failure ends the reading here, since the loop below takes column B for every row.
    // When both hold, the message names the missing column.
    if (!has("b") || n < 4) {
        faults.push_back({FaultKind::Settings, std::move(at),
                          "design.bank: " + file.string() +
                              (has("b") ? " holds " + std::to_string(n) + " items; a test needs 4 or more"
                                        : " has no b column (the items' difficulties)")});
        return false;
    }
    const bool with_a = has("a"), with_c = has("c");
    bool good = true;
    for (std::size_t i = 0; i < n; ++i) {
        const double a = with_a ? r.table.columns[Parameter::A][i] : 1.0;
        const double b = r.table.columns[Parameter::B][i];
        const double c = with_c ? r.table.columns[Parameter::C][i] : 0.0;
        std::string why;
        // The tests are written as the negation of what is wanted, so a NaN, which fails every
        // comparison, is refused as well.
        if (!(std::isfinite(a) && a > 0.0)) why = "a = " + shortest_text(a) + " is not a positive number";
        else if (!std::isfinite(b)) why = "b is not a number";
        else if (!(c >= 0.0 && c < 1.0)) why = "c = " + shortest_text(c) + " is outside 0 to 1";
        if (!why.empty()) {
            faults.push_back({FaultKind::Settings, Place::in_file(file.string(), r.table.lines[i]),
                              "design.bank: item " + std::to_string(i + 1) + ": " + why});
            good = false;
        }
        // Values are stored even for a faulty item, which keeps the three lists equally long and
        // lets the loop report every bad item. The false result then stops the caller from
        // building conditions on them.
        d.bank_a.push_back(a);
        d.bank_b.push_back(b);
        d.bank_c.push_back(c);
    }
    return good;
}

// What keeps the bank from serving a condition ("" when nothing).
std::string bank_fault(const Design& d, const Condition& c) {
    // An empty list means the design has no bank, as read_bank gives at least 4 items when it
    // succeeds.
    if (d.bank_b.empty()) return "";
    if (static_cast<std::size_t>(c.items) != d.bank_b.size())
        return "the bank holds " + std::to_string(d.bank_b.size()) + " items (leave out factors.items)";
    // The comparison with 1 can be exact because read_bank stores exactly 1.0 for every item when
    // the table has no a column; c works the same way with 0.0 below.
    if (c.parameters == 1 && std::any_of(d.bank_a.begin(), d.bank_a.end(), [](double a) { return a != 1.0; }))
        return "the 1PL needs every a of the bank to be 1";
    if (c.parameters < 3 && std::any_of(d.bank_c.begin(), d.bank_c.end(), [](double x) { return x != 0.0; }))
        return "a c above 0 in the bank needs the 3PL";
    return "";
}

// What keeps a condition's factors from going together ("" when nothing).
std::string condition_fault(const Condition& c) {
    if (c.anchors >= c.items) return "the anchors must be fewer than the items";
    // With 20 items and DIF on 20% of them, 4 items carry DIF, so 16 anchors still fit and 17 do
    // not (17 + 4 = 21). Zero anchors skip this test.
    if (c.anchors > 0 && c.anchors + c.dif_items() > c.items)
        return "the anchors (the first items) and the DIF items (the last ones) overlap";
    if (c.concurrent && c.anchors == 0)
        return "a concurrent calibration needs anchors (the items it shares), and some items "
               "free to test";
    // Mean-mean linking is accepted with a single anchor, while the other methods need two. Zero
    // anchors pass for every method, and a concurrent calibration is not held to this rule.
    if (!c.concurrent && c.linking != linking::Method::MeanMean && c.anchors == 1)
        return std::string("linking by ") + linking_word(c.linking) + " needs at least 2 anchors";
    // This test and the next apply only when some item has DIF, so a grid that crosses DIF sizes
    // with models may hold a size of 0 in any model.
    if (c.dif_parameter == 'a' && c.parameters == 1 && c.dif_items() > 0)
        return "DIF in a needs a model with slopes (2PL or 3PL)";
    if (c.dif_parameter == 'c' && c.parameters != 3 && c.dif_items() > 0)
        return "DIF in c needs the 3PL";
    return "";
}

}  // namespace

// The number of items with DIF, rounded half up: a share of 0.25 of 10 items is 2.5 and gives 3. A
// size of 0 gives no DIF items whatever the share.
std::int32_t Condition::dif_items() const {
    if (dif_size == 0.0) return 0;
    return static_cast<std::int32_t>(std::floor(dif_share * items + 0.5));
}

// The words stand in the order of the Test enum, which indexes them. canonical_text writes them,
// so a changed spelling changes the fingerprint of each design that uses that test.
const char* test_word(Test test) {
    static constexpr const char* WORDS[TEST_COUNT] = {
        "lord", "lord-linked", "esa", "esa-linked", "h", "h-linked", "lr",
        "replication-esa", "replication-h", "replication-ncdif"};
    return WORDS[static_cast<int>(test)];
}

const char* linking_word(linking::Method method) {
    switch (method) {
        case linking::Method::MeanSigma: return "mean-sigma";
        case linking::Method::Haebara: return "haebara";
        case linking::Method::StockingLord: return "stocking-lord";
        default: return "mean-mean";
    }
}

// Gives the design with whatever faults were found. On a fault the design may be only partly
// filled, so callers must look at the faults before using it.
DesignReading read_design_text(const std::string& path, std::string_view bytes) {
    DesignReading out;
    out.design.file = path;
    Reader reader(path, out.faults);
    if (!reader.load(bytes)) return out;
    reader.unknown_keys();
    Design& d = out.design;
    // Filled in the order of design_keys(), not of the file. That order decides which factor
    // varies slowest, and so the position of each condition in the list.
    std::vector<std::pair<const DesignKey*, std::vector<Level>>> factors;
    for (const DesignKey& key : design_keys()) {
        if (key.type == KeyType::Table) continue;
        const std::optional<std::vector<Level>> levels = reader.levels(key);
        // The fault is already added, so the loop moves on to collect the faults of the other
        // keys.
        if (!levels) continue;
        if (key.factor) {
            factors.emplace_back(&key, *levels);
        } else if (key.path == "design.replications") {
            d.replications = static_cast<std::uint32_t>(levels->front().number);
        } else if (key.path == "design.seed") {
            // Read from the node as an integer, because level.number is a double and would round
            // seeds above 2^53.
            d.seed = static_cast<std::uint64_t>(levels->front().node->as_integer()->get());
        } else if (key.path == "design.alpha") {
            d.alpha = levels->front().number;
        } else if (key.path == "design.d") {
            d.D = levels->front().number;
        } else if (key.path == "design.bank") {
            d.bank = levels->front().word;
        } else if (key.path == "design.replication_draws") {
            d.replication_draws = static_cast<std::int32_t>(levels->front().number);
        } else if (key.path == "design.tests") {
            bool seen[TEST_COUNT] = {};
            for (const Level& l : *levels) {
                const auto t = static_cast<std::size_t>(l.number);
                if (seen[t]) {
                    reader.fault(l.node, "design.tests: " + in_quotes(l.word) + " is named twice");
                    continue;
                }
                seen[t] = true;
            }
            // Tests are listed in enum order whatever order the file has, so two designs that name
            // the same tests in another order get the same canonical text.
            for (int t = 0; t < TEST_COUNT; ++t)
                if (seen[t]) d.tests.push_back(static_cast<Test>(t));
        }
    }
    // The grid needs every factor to have its levels, and a key with a fault has left its field or
    // factor unset, so nothing is built from them.
    if (!out.faults.empty()) return out;
    if (!d.bank.empty() && !read_bank(d, path, reader.place(reader.find("design.bank")), out.faults)) return out;
    // The grid: the first factor varying slowest.
    std::uint64_t count = 1;
    for (const auto& f : factors) count *= f.second.size();
    // Checked before the loop, so a design that is too large is refused without building its
    // conditions. For example, factors of 3, 4 and 2 levels make 24 conditions, and 1000
    // replications of each make 24000 pairs.
    if (count * d.replications >= MAX_PAIRS) {
        reader.fault(reader.find("design.replications"),
                     "design.replications: " + std::to_string(count) + " conditions of " +
                         std::to_string(d.replications) + " replications are more than a study holds (2^32)");
        return out;
    }
    // The current level of each factor, stepped like the digits of a counter at the end of the
    // loop below.
    std::vector<std::size_t> at(factors.size(), 0);
    for (std::uint64_t n = 0; n < count; ++n) {
        Condition c;
        for (std::size_t f = 0; f < factors.size(); ++f)
            set_factor(c, factors[f].first->path, factors[f].second[at[f]]);
        // The bank sets the test's length, unless the design gives it.
        if (!d.bank_b.empty() && reader.find("factors.items") == nullptr)
            c.items = static_cast<std::int32_t>(d.bank_b.size());
        std::string why = bank_fault(d, c);
        if (why.empty()) why = condition_fault(c);
        if (!why.empty()) {
            // The fault points to the anchors if the design gives them, then to the items, then to
            // the factors section. Here `at` is a node and hides the level counter of the same
            // name.
            const toml::node* at = reader.find("factors.anchors");
            if (at == nullptr) at = reader.find("factors.items");
            if (at == nullptr) at = reader.find("factors");
            reader.fault(at,
                         "condition " + std::to_string(n + 1) + " (items " + std::to_string(c.items) +
                             ", anchors " + std::to_string(c.anchors) + ", " + linking_word(c.linking) +
                             ", " + std::to_string(c.parameters) + "PL, " +
                             (c.concurrent ? "concurrent" : "separate") + "): " + why);
        }
        // A faulty condition is added too and the loop continues, so every condition that cannot
        // be run is reported with its own number.
        d.conditions.push_back(c);
        // Advances the last factor first and carries to the one before when it wraps. With 2 and 3
        // levels the order is (0,0), (0,1), (0,2), (1,0), (1,1), (1,2).
        for (std::size_t f = factors.size(); f-- > 0;) {
            if (++at[f] < factors[f].second.size()) break;
            at[f] = 0;
        }
    }
    return out;
}

DesignReading read_design(const std::string& path) {
    std::string bytes;
    if (const auto fault = files::read_input(path, DESIGN_BOUNDS, "the design file", bytes)) {
        DesignReading out;
        out.faults.push_back({FaultKind::Settings, Place::in_file(path), fault->message});
        return out;
    }
    return read_design_text(path, bytes);
}

// The text that fingerprint() hashes. It leaves out the seed and the design's file name, so
// designs differing only in these share a fingerprint. Conditions are written in grid order, so
// their order counts. Any change to the wording, spacing or order here changes the fingerprints,
// and those stored earlier no longer match.
std::string canonical_text(const Design& d) {
    std::string t = "replications " + std::to_string(d.replications) + "\n";
    t += "alpha " + shortest_text(d.alpha) + "\n";
    t += "D " + shortest_text(d.D) + "\n";
    t += "replication_draws " + std::to_string(d.replication_draws) + "\n";
    t += "tests";
    for (const Test test : d.tests) t += std::string(" ") + test_word(test);
    t += "\n";
    for (const Condition& c : d.conditions) {
        const std::string number = shortest_text(c.focal_mean) + " " + shortest_text(c.focal_sd) + " " +
                                   shortest_text(c.dif_size) + " " + shortest_text(c.dif_share);
        t += "condition " + std::to_string(c.items) + " " + std::to_string(c.reference_persons) + " " +
             std::to_string(c.focal_persons) + " " + number + " " + c.dif_parameter + " " +
             std::to_string(c.anchors) + " " + linking_word(c.linking) + " " +
             std::to_string(c.parameters) + " " + (c.concurrent ? "concurrent" : "separate") + "\n";
    }
    // The bank's values (not its name): a design of another bank is
    // another design.  A design without one keeps the text it had.
    for (std::size_t i = 0; i < d.bank_b.size(); ++i)
        t += "bank " + shortest_text(d.bank_a[i]) + " " + shortest_text(d.bank_b[i]) + " " +
             shortest_text(d.bank_c[i]) + "\n";
    return t;
}

// The 64-bit FNV-1a hash of the canonical text, as 16 hex digits. The multiplication is meant to
// wrap, which unsigned arithmetic defines.
std::string fingerprint(const Design& design) {
    std::uint64_t h = 14695981039346656037ull;
    for (const char ch : canonical_text(design)) {
        // The cast makes bytes above 127 hash alike whether char is signed or not.
        h ^= static_cast<unsigned char>(ch);
        h *= 1099511628211ull;
    }
    // Sixteen digits, padded with leading zeros, and the closing null.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

}  // namespace torvex::simulate
