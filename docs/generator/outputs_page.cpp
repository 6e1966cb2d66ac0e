// The outputs' page lists what the writers themselves emit: the CSV header
// and the JSON document of one-item outcomes in every form a run can take
// (each model with and without matrices, linked and replicated, either
// ability source), so a field a writer gains appears here without a second
// list of names.  Each field's meaning is looked up in outcome/field_docs.hpp.
#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "csv/write_csv.hpp"
#include "csv/write_groups.hpp"
#include "json/write_groups.hpp"
#include "json/write_json.hpp"
#include "markdown.hpp"
#include "outcome/field_docs.hpp"
#include "outcome/fields.hpp"
#include "pages.hpp"

namespace torvex::docs {
namespace {

using outcome::FieldDoc;
using outcome::Outcome;

// An outcome of one item, every statistic computed, in the given form.
Outcome one_item(ModelKind model, bool matrices, bool file_abilities) {
    // The page takes names from this outcome, not values: csv_columns reads the header line and
    // json_paths the keys. What counts below is therefore which fields are filled, and that each
    // column has one entry for the one item.
    Outcome o;
    o.run.model = model;
    o.run.has_matrices = matrices;
    o.job.reference = {"g1.par", "record", "(2F10.4)", 0, "g1_cov.csv"};
    o.job.focal = o.job.reference;
    o.labels = {"Q1"};
    o.reference.resize(1);
    o.focal.resize(1);
    o.focal_a_equated = {1.0f};
    o.focal_b_equated = {0.0f};
    outcome::ResultColumns& r = o.results;
    // Collects the float columns by address so that one loop gives each its single entry. ETS
    // holds an EtsClass instead of a float and is set separately.
    for (std::vector<float>* column :
         {&r.chi_square, &r.chi_square_p, &r.signed_area, &r.signed_area_variance,
          &r.signed_area_z, &r.signed_area_p, &r.unsigned_area, &r.expected_unsigned_area,
          &r.mean_unsigned_area, &r.unsigned_area_variance, &r.h_statistic, &r.h_variance,
          &r.h_z, &r.h_p, &r.closed_signed_area, &r.closed_unsigned_area, &r.chi_square_linked,
          &r.chi_square_linked_p, &r.signed_area_linked_variance, &r.signed_area_linked_z,
          &r.signed_area_linked_p, &r.h_linked_variance, &r.h_linked_z, &r.h_linked_p,
          &r.NCDIF, &r.CDIF, &r.SIGNED, &r.UNSIGNED, &r.DELTA})
        column->assign(1, 0.5f);
    r.ETS = {EtsClass::A};
    // One row for the item, holding a status for each of the STATISTIC_COUNT statistics.
    o.status.assign(1, std::vector<Status>(STATISTIC_COUNT, Status::Computed));
    for (outcome::PFamily* family : {&o.chi, &o.esa, &o.h, &o.chi_linked, &o.esa_linked, &o.h_linked})
        *family = {{0.5}, {false}};
    linking::Settings settings;
    settings.method = linking::Method::Haebara;
    settings.purify.enabled = true;
    const linking::ConstantsError error{0.1, 0.1, 0.0, true};
    // The same error goes into the nested entry and into the record's own last field, so both
    // places have one to write.
    o.linking = outcome::LinkingRecord{settings, {{1.0, 0.0, 0.0, 1, {1}, {}, error}}, true, error};
    // The three arguments act only here and through run.model and run.has_matrices. Everything
    // else is filled alike in each form, so a difference in names between these forms comes from
    // how the writers treat those three settings.
    o.dfit.settings.source = file_abilities ? AbilitySource::File : AbilitySource::Normal;
    o.dfit.dtf = Status::Computed;
    // The replication has to hold a value before its items and families are reached through the
    // arrow below.
    o.replication = outcome::ReplicationOutcome{};
    o.replication->items.resize(1);
    for (outcome::PFamily& family : o.replication->families) family = {{0.5}, {false}};
    outcome::CalibrationRecord calibration;
    calibration.se_a = calibration.se_b = calibration.se_c = {0.1f};
    calibration.item_status = {"estimated"};
    calibration.sx2 = calibration.p_sx2 = {0.5f};
    calibration.sx2_df = {2};
    calibration.sx2_status = {"computed"};
    o.calibrations = {calibration, calibration};
    outcome::LikelihoodRatioRecord lr;
    lr.g2 = lr.p = {0.5f};
    lr.df = {2};
    lr.status = {Status::Computed};
    lr.messages = {""};
    lr.family = {{0.5}, {false}};
    lr.rounds = {{{1}, {}}};
    lr.shared = {1};
    o.likelihood_ratio = lr;
    return o;
}

std::vector<Outcome> every_form() {
    std::vector<Outcome> forms;
    // Each model gives four forms: with and without matrices, each with normal and with file
    // abilities. The order matters to the page, because merge lets the earlier forms settle where
    // a name stands. Forms with matrices come first for each model.
    for (const ModelInfo& m : MODELS)
        for (const bool matrices : {true, false})
            for (const bool file : {false, true}) forms.push_back(one_item(m.kind, matrices, file));
    // A test with a polytomous item (of one step, so that b1 stands for
    // b1..bm), beside the one- and two-parameter models.
    for (const ModelKind kind : {ModelKind::OneParameter, ModelKind::TwoParameter}) {
        Outcome o = one_item(kind, true, false);
        // p refers into o, so it must not be used once o has been moved into the list at the end
        // of the loop body.
        outcome::PolytomousOutcome& p = o.polytomous.emplace();
        p.models = {ItemModel::Graded};
        p.reference = p.focal = p.focal_equated = {PolytomousItem{}};
        // The covariance is a flat n by n matrix, so an item of 2 parameters takes 4 entries.
        // Taking n from the item itself keeps the size right if the default PolytomousItem
        // changes.
        const auto n = static_cast<std::size_t>(p.reference[0].parameters());
        p.reference_covariance = p.focal_covariance = {std::vector<double>(n * n, 0.01)};
        p.most_steps = 1;
        forms.push_back(std::move(o));
    }
    return forms;
}

// Adds the names of one form to the list, each new one after the name
// before it in this form, so that the list keeps the writers' order.
void merge(std::vector<std::string>& list, const std::vector<std::string>& names) {
    // A list of a, b, d merged with the names a, c, d becomes a, c, b, d: a is found, c goes in
    // right after it, and d is found where it stood. Names already listed never move, and a
    // repeated name is not added again.
    auto at = list.begin();
    for (const std::string& name : names) {
        const auto found = std::find(list.begin(), list.end(), name);
        // An insertion invalidates the old iterators, so at is taken afresh from the find or from
        // what insert returns. Both cases step one past the name, which is where the next new name
        // belongs.
        at = found != list.end() ? found + 1 : list.insert(at, name) + 1;
    }
}

std::vector<std::string> csv_columns(const Outcome& o) {
    std::ostringstream header;
    csv::write_csv_header(o, header);
    std::string line = header.str();
    // Without this the last column's name would end in a newline and match no meaning.
    if (!line.empty() && line.back() == '\n') line.pop_back();
    std::vector<std::string> names;
    std::istringstream in(line);
    // Splits at every comma with no regard to quotes, which relies on column names that contain no
    // comma.
    for (std::string name; std::getline(in, name, ',');) names.push_back(name);
    return names;
}

// Appends the path of every key, parents before their children. A document with items holding one
// object whose key reference holds a gives items, items[].reference and items[].reference.a.
void json_paths(const nlohmann::ordered_json& j, const std::string& path,
                std::vector<std::string>& out) {
    if (j.is_object()) {
        for (const auto& [key, value] : j.items()) {
            const std::string inner = path.empty() ? key : path + std::string(".") + key;
            out.push_back(inner);
            json_paths(value, inner, out);
        }
    } else if (j.is_array() && !j.empty() && j.front().is_object()) {
        // The first element speaks for the whole array, so a key that only a later element has
        // would not be listed. Empty arrays and arrays of plain values add nothing beyond the path
        // of their own key.
        json_paths(j.front(), path + "[]", out);
    }
}

// Goes through the real writer and parses its text back, so the fields are those a run emits. Text
// that is not valid JSON makes parse throw, which ends the page.
std::vector<std::string> json_fields(const Outcome& o) {
    std::ostringstream text;
    json::write_json(o, text);
    std::vector<std::string> paths;
    json_paths(nlohmann::ordered_json::parse(text.str()), "", paths);
    return paths;
}

// Looks meanings up and remembers which were used, so that one no writer
// uses can be refused.
class Meanings {
public:
    // Returns the meaning of name and marks its entry as used. A name that is absent, or present
    // with an empty meaning, throws, so no row can appear without a text.
    template <std::size_t N>
    std::string find(const FieldDoc (&table)[N], std::string_view name, const char* table_name) {
        for (const FieldDoc& d : table) {
            if (d.name != name) continue;
            if (d.doc.empty()) break;
            used_.insert(&d);
            return std::string(d.doc);
        }
        throw std::runtime_error(std::string("the field \"") + std::string(name) + std::string("\" has no meaning in ") +
                                 table_name + " (batch/outcome/field_docs.hpp)");
    }
    // Does not mark the entry as used, so a caller that finds a name here still has to fetch its
    // meaning through find. An entry with an empty meaning counts as present, and find then
    // refuses it.
    template <std::size_t N>
    bool has(const FieldDoc (&table)[N], std::string_view name) const {
        return std::any_of(std::begin(table), std::end(table),
                           [&](const FieldDoc& d) { return d.name == name; });
    }
    // Compares entries by address, so it must get the same table that find was given, and only
    // after all lookups are done.
    template <std::size_t N>
    void all_used(const FieldDoc (&table)[N], const char* table_name) const {
        for (const FieldDoc& d : table)
            if (!used_.contains(&d))
                throw std::runtime_error(std::string("\"") + std::string(d.name) + std::string("\" of ") + table_name +
                                         " (batch/outcome/field_docs.hpp) is no field the writers "
                                         "emit");
    }

    // A statistic's or an index's field: the field's meaning with the
    // statistic's title in place of {}, or the statistic's own meaning for
    // the field that is the statistic.
    template <std::size_t N>
    std::string of_statistic(const FieldDoc (&fields)[N], const char* fields_name,
                             std::string_view field, std::string_view statistic) {
        // With the text "the p-value of {}" and the title "the H test" the result is "the p-value
        // of the H test". A text that is nothing but {} gives the statistic's full meaning instead
        // of its title.
        std::string text = find(fields, field, fields_name);
        const outcome::StatisticDoc& s = statistic_doc(statistic);
        if (text == "{}") return std::string(s.doc);
        for (std::size_t at = text.find("{}"); at != std::string::npos; at = text.find("{}", at))
            text.replace(at, 2, s.title);
        return text;
    }
    std::string statistic(std::string_view name) { return std::string(statistic_doc(name).doc); }

    void all_statistics_used() const {
        for (const outcome::StatisticDoc& d : outcome::STATISTIC_DOCS)
            if (!used_statistics_.contains(&d))
                throw std::runtime_error("\"" + std::string(d.name) +
                                         "\" of STATISTIC_DOCS (batch/outcome/field_docs.hpp) is "
                                         "no statistic the writers emit");
    }

private:
    // Used for every lookup of a statistic, so that each one is marked. An entry needs both a
    // meaning and a title, since of_statistic may put in either; one that lacks either is passed
    // over, and the search ends in the throw if no complete entry follows.
    const outcome::StatisticDoc& statistic_doc(std::string_view name) {
        for (const outcome::StatisticDoc& d : outcome::STATISTIC_DOCS) {
            if (d.name != name || d.doc.empty() || d.title.empty()) continue;
            used_statistics_.insert(&d);
            return d;
        }
        throw std::runtime_error("the statistic \"" + std::string(name) +
                                 "\" has no meaning in STATISTIC_DOCS "
                                 "(batch/outcome/field_docs.hpp)");
    }
    // Addresses of table entries, not copies: the tables must outlive this object.
    std::set<const FieldDoc*> used_;
    std::set<const outcome::StatisticDoc*> used_statistics_;
};

// What a CSV column holds.
std::string csv_meaning(Meanings& m, const std::string& column) {
    using namespace outcome;
    // A column with a meaning of its own in CSV_DOCS takes that one; the rules below build a
    // meaning from the parts of the name.
    if (m.has(CSV_DOCS, column)) return m.find(CSV_DOCS, column, "CSV_DOCS");
    // The column reference_a is looked up as the parameter a of the reference group. The first
    // four characters of the parameter's meaning are cut, so it has to begin with "the ": "the
    // slope" would become "the reference group's slope". A name that is no parameter goes on to
    // the rules below.
    for (const char* group : {"reference", "focal"}) {
        const std::string prefix = std::string(group) + "_";
        if (column.starts_with(prefix) && m.has(PARAMETER_DOCS, column.substr(prefix.size())))
            return std::string("the ") + std::string(group) + std::string(" group's ") +
                   m.find(PARAMETER_DOCS, column.substr(prefix.size()), "PARAMETER_DOCS").substr(4);
    }
    // VALUE_DOCS is keyed by the JSON names, so a CSV column is first matched by its CSV name and
    // then looked up by its JSON one. One entry thus serves both outputs.
    for (const StatisticFields& s : statistic_fields()) {
        const char* name = statistic_name(s.statistic);
        for (const ValueField& v : s.values)
            if (column == v.csv) return m.of_statistic(VALUE_DOCS, "VALUE_DOCS", v.json, name);
        // The pointer is null for a statistic without a class and must be tested before the
        // comparison, which would read through it. The same holds for p_csv.
        if (s.class_csv != nullptr && column == s.class_csv)
            return m.of_statistic(VALUE_DOCS, "VALUE_DOCS", "class", name);
        if (s.p_csv != nullptr) {
            // A p_csv of x stands for three columns: p_x, p_x_adjusted and flag_x.
            const std::string p = s.p_csv;
            if (column == std::string("p_") + p) return m.of_statistic(VALUE_DOCS, "VALUE_DOCS", "p", name);
            if (column == std::string("p_") + p + "_adjusted")
                return m.of_statistic(VALUE_DOCS, "VALUE_DOCS", "p_adjusted", name);
            if (column == std::string("flag_") + p) return m.of_statistic(VALUE_DOCS, "VALUE_DOCS", "flagged", name);
        }
        if (column == std::string("status_") + name)
            return m.of_statistic(VALUE_DOCS, "VALUE_DOCS", "status", name);
    }
    // Replication columns have no fixed names to compare with: f.csv builds one from the index's
    // name, so every index is tried with every field.
    for (const replication::IndexInfo& info : replication::INDICES)
        for (const ReplicationFieldName& f : REPLICATION_FIELDS)
            if (column == f.csv(info.name))
                return m.of_statistic(REPLICATION_DOCS, "REPLICATION_DOCS", f.json, info.name);
    throw std::runtime_error(std::string("the CSV column \"") + column +
                             "\" has no meaning in batch/outcome/field_docs.hpp");
}

// What a JSON field holds.
std::string json_meaning(Meanings& m, const std::string& path) {
    using namespace outcome;
    // An exact path wins over the starred forms tried next. Those go from the longest tail to the
    // shortest: for a.b.file first *.b.file, then *.file, so the more specific entry is taken.
    // Both come before the rules for items, so a starred entry can also answer for a field inside
    // an item.
    if (m.has(JSON_DOCS, path)) return m.find(JSON_DOCS, path, "JSON_DOCS");
    // A key wherever it appears ("*.file").
    for (std::size_t dot = path.find('.'); dot != std::string::npos; dot = path.find('.', dot + 1))
        if (m.has(JSON_DOCS, std::string("*") + path.substr(dot)))
            return m.find(JSON_DOCS, std::string("*") + path.substr(dot), "JSON_DOCS");
    for (const char* group : {"reference", "focal"}) {
        const std::string prefix = std::string("items[].") + std::string(group) + ".";
        if (path.starts_with(prefix))
            return std::string("the ") + std::string(group) + std::string(" group's ") +
                   m.find(PARAMETER_DOCS, path.substr(prefix.size()), "PARAMETER_DOCS").substr(4);
    }
    // This rule must precede the general one for items[]., which would take the word replication
    // for a statistic's name. The path items[].replication itself lacks the final dot and does not
    // match here.
    const std::string replicated = "items[].replication.";
    if (path.starts_with(replicated)) {
        const std::string rest = path.substr(replicated.size());
        const std::size_t dot = rest.find('.');
        if (dot == std::string::npos)
            return std::string("the replication of ") + m.statistic(rest);
        return m.of_statistic(REPLICATION_DOCS, "REPLICATION_DOCS", rest.substr(dot + 1),
                              rest.substr(0, dot));
    }
    if (path.starts_with("items[].")) {
        // Eight is the length of the prefix items[]. just tested. What is left splits at its first
        // dot: H.p is the field p of the statistic H, and a bare H is the statistic itself.
        const std::string rest = path.substr(8);
        const std::size_t dot = rest.find('.');
        if (dot == std::string::npos) return m.statistic(rest);
        return m.of_statistic(VALUE_DOCS, "VALUE_DOCS", rest.substr(dot + 1), rest.substr(0, dot));
    }
    throw std::runtime_error(std::string("the JSON field \"") + path +
                             "\" has no meaning in batch/outcome/field_docs.hpp");
}

// A run of two focal groups with every joint test.
outcome::GroupsOutcome groups_form() {
    outcome::GroupsOutcome g;
    g.names = {"g2", "g3"};
    // One pair for each name above. The form chosen for them does not affect the page, since
    // groups_section skips the paths inside each group's run.
    g.pairs = {one_item(ModelKind::TwoParameter, true, false),
               one_item(ModelKind::TwoParameter, true, false)};
    g.linked = g.areas = true;
    g.joint.push_back({"Q1", {1, 1}, 2, {}, {}, {}, {}});
    g.wald = g.wald_linked = g.area = g.area_linked = {{0.5}, {false}};
    g.rounds.push_back({{"Q1"}});
    return g;
}

// Every joint CSV column's meaning, and the JSON section of the groups'
// document (paths within each group's run are the two-group document's).
void groups_section(std::ostringstream& out) {
    using namespace outcome;
    const GroupsOutcome g = groups_form();
    // Meanings by full column name. A joint test's columns are its name followed by each value's
    // suffix; the empty suffix is the test itself and gets its full meaning, the others get its
    // title.
    std::map<std::string, std::string> joint_meaning;
    for (const FieldDoc& d : JOINT_CSV_DOCS) joint_meaning[std::string(d.name)] = d.doc;
    for (const StatisticDoc& t : JOINT_TEST_DOCS)
        for (const FieldDoc& v : JOINT_VALUE_DOCS) {
            std::string doc(v.doc);
            // Each text of JOINT_VALUE_DOCS must contain {}, because replace throws when find has
            // returned npos. Only the first one is filled in.
            doc.replace(doc.find("{}"), 2, v.name.empty() ? std::string(t.doc) : std::string(t.title));
            joint_meaning[std::string(t.name) + std::string(v.name)] = doc;
        }
    out << "\n## Several focal groups\n\n"
        << "A job of several `[[focal]]` groups ([groups.md](groups.md)) writes its CSV in long "
           "form, one row per item and focal group: the columns above after a `group` column, "
           "each group's rows exactly as that pair's two-group run writes them.  The joint tests "
           "are per item, not per group, so they go to a second CSV beside it, `NAME_joint.csv` "
           "for `outputs.csv = \"NAME.csv\"`, one row per item: in the long table they would "
           "repeat on every group's row, and a wide table would need a column per group for "
           "every index.\n\n"
        << "| Column | Meaning |\n|---|---|\n";
    for (const FieldDoc& d : GROUP_CSV_DOCS)
        out << "| " << code(std::string(d.name)) << " (long CSV) | " << cell(std::string(d.doc)) << " |\n";
    // The names come from the writer, so a joint column it gains stops the page until a meaning is
    // added.
    for (const std::string& column : csv::joint_columns(g)) {
        const auto found = joint_meaning.find(column);
        if (found == joint_meaning.end())
            throw std::runtime_error("the joint CSV column \"" + column +
                                     "\" has no meaning in batch/outcome/field_docs.hpp");
        out << "| " << code(column) << " | " << cell(found->second) << " |\n";
    }
    std::ostringstream text;
    json::write_groups_json(g, text);
    std::vector<std::string> paths;
    json_paths(nlohmann::ordered_json::parse(text.str()), "", paths);
    out << "\nIts JSON document nests each group's two-group document under its name and "
           "holds the joint tests per item:\n\n| Field | Meaning |\n|---|---|\n";
    std::set<std::string> used;
    for (const std::string& path : paths) {
        // The fields of a group's run are those of the JSON table above. The keys under numbers
        // are left out, while the path joint.items[].numbers itself is still listed.
        if (path.starts_with("groups[].run.") || path.starts_with("joint.items[].numbers.")) continue;
        std::string key = path;
        // Folds the fields that the joint tests share into one starred row. For a test named wald,
        // joint.items[].wald gets its own row at once, and joint.items[].wald.p becomes
        // joint.items[].*.p. The dot after the prefix keeps wald from also matching a longer name
        // such as wald_linked.
        for (const StatisticDoc& t : JOINT_TEST_DOCS) {
            const std::string prefix = "joint.items[]." + std::string(t.name);
            if (path == prefix) {
                out << "| " << code(path) << " | " << cell(std::string(t.doc)) << " |\n";
                // The break leaves only the inner loop; the empty key tells the outer one that
                // this path already has its row.
                key.clear();
                break;
            }
            if (path.starts_with(prefix + ".")) key = "joint.items[].*" + path.substr(prefix.size());
        }
        if (key.empty()) continue;
        const auto doc = std::find_if(std::begin(GROUPS_JSON_DOCS), std::end(GROUPS_JSON_DOCS),
                                      [&](const FieldDoc& d) { return d.name == key; });
        if (doc == std::end(GROUPS_JSON_DOCS))
            throw std::runtime_error("the groups' JSON field \"" + path +
                                     "\" has no meaning in batch/outcome/field_docs.hpp");
        // A starred key is written for the first test that has it and skipped for the later ones.
        // A key equal to its path was not folded and is written every time.
        if (used.insert(key).second || key == path)
            out << "| " << code(key) << " | " << cell(std::string(doc->doc)) << " |\n";
    }
}

}  // namespace

std::string outputs_page() {
    std::vector<std::string> columns, fields;
    for (const Outcome& o : every_form()) {
        merge(columns, csv_columns(o));
        merge(fields, json_fields(o));
    }
    // One object serves both tables, because the CSV and JSON lookups share VALUE_DOCS,
    // PARAMETER_DOCS and the rest: a meaning that only one of the outputs uses still counts as
    // used.
    Meanings m;
    std::ostringstream out;
    out << "# The outputs\n\n"
        << generated_note("the CSV and JSON writers (batch/csv, batch/json) and the meanings in "
                          "batch/outcome/field_docs.hpp")
        << "A batch run writes the outputs its job names (`[outputs]`, or `--report`, `--csv`, "
           "`--json`, `--html`, `--pdf`: the page printed to PDF by headless Chromium).  Numbers are the shortest text that reads back to the stored "
           "single-precision value; a value that was not computed is an empty CSV cell and a "
           "JSON null, with the statistic's status saying why.\n\n"
        << "## CSV columns\n\n"
        << "One row per item.  A column is present when the run has what it shows: a group's "
           "parameter when the model has it (variances and covariances with `model.matrices`), "
           "`anchor` and `purified` with linking, the replication columns with `[replication]` "
           "for the indices the model allows.\n\n"
        << "| Column | Meaning |\n|---|---|\n";
    for (const std::string& column : columns)
        out << "| " << code(column) << " | " << cell(csv_meaning(m, column)) << " |\n";
    out << "\n## JSON fields\n\n"
        << "One document: the run's settings, then `items`, one object per item.  A path "
           "`a.b` is the key `b` of the object `a`; `a[]` stands for each element of the array "
           "`a`.\n\n"
        << "| Field | Meaning |\n|---|---|\n";
    for (const std::string& path : fields)
        out << "| " << code(path) << " | " << cell(json_meaning(m, path)) << " |\n";
    groups_section(out);
    // These checks need the complete record of lookups, so they follow both tables. If one throws,
    // the text gathered in out is dropped and no page is returned.
    m.all_used(outcome::CSV_DOCS, "CSV_DOCS");
    m.all_used(outcome::JSON_DOCS, "JSON_DOCS");
    m.all_statistics_used();
    m.all_used(outcome::VALUE_DOCS, "VALUE_DOCS");
    m.all_used(outcome::REPLICATION_DOCS, "REPLICATION_DOCS");
    m.all_used(outcome::PARAMETER_DOCS, "PARAMETER_DOCS");
    return out.str();
}

}  // namespace torvex::docs
