/*
 * Builds one JSON document for a run of several focal groups and writes it to a stream in one go.
 * Each pair's outcome goes through write_json into a string, which is parsed back and embedded
 * under the group's name; the joint tests follow, one object per item. An item's place in g.joint
 * is also its place in the p-value families, so both have to stay in the same item order. Unlike
 * write_json, which streams its items, this writer holds the whole tree, every pair's run
 * included, in memory until the final dump.
 */
#include "json/write_groups.hpp"

#include <sstream>

#include "json/write_json.hpp"

namespace torvex::json {
namespace {

using nlohmann::ordered_json;

// Turns one joint test of one item into an object. The test's own numbers come from r, while the
// adjusted p-value and the flag come from the family at position i, with no bounds check, so the
// family needs an entry for each item of g.joint, including those whose test was not computed.
ordered_json joint_result(const outcome::JointResult& r, const outcome::PFamily& family,
                          std::size_t i) {
    // Only the Computed status lets the statistic and the p-values through; with another status
    // they are null, while df, flagged and status are still written, so a reader can tell from
    // status why the numbers are missing.
    const bool computed = r.status == outcome::Status::Computed;
    ordered_json j;
    // Both branches of the conditional must have one type, which is why the null is wrapped in
    // ordered_json instead of being a bare nullptr.
    j["statistic"] = computed ? number(r.statistic) : ordered_json(nullptr);
    j["df"] = r.df;
    j["p"] = computed ? number(r.p_value) : ordered_json(nullptr);
    // This value does not pass through number(), which takes a float, so it is written with the
    // digits of its own type and may show more of them than p does.
    j["p_adjusted"] = computed ? ordered_json(family.adjusted[i]) : ordered_json(nullptr);
    j["flagged"] = static_cast<bool>(family.flagged[i]);
    j["status"] = outcome::status_name(r.status);
    return j;
}

}  // namespace

void write_groups_json(const outcome::GroupsOutcome& g, std::ostream& out) {
    ordered_json doc;
    // The version is taken from the first pair. The test for an empty list has to come first,
    // because front() on an empty vector is undefined; a run without pairs gets an empty string.
    doc["version"] = g.pairs.empty() ? std::string() : g.pairs.front().version;
    doc["groups"] = ordered_json::array();
    for (std::size_t k = 0; k < g.pairs.size(); ++k) {
        // The pair's document exactly as its two-group run writes it.
        std::ostringstream text;
        // write_json can only write to a stream, so its text is captured here and parsed below.
        // The round trip keeps the content: ordered_json keeps the key order, and a number such as
        // 0.1 is read as the double 0.1 and printed as 0.1 again. Only the spacing changes, since
        // the items that write_json puts on one line each are indented by the final dump.
        write_json(g.pairs[k], text);
        // names and pairs run in parallel, so names must hold at least as many entries as pairs.
        doc["groups"].push_back({{"name", g.names[k]}, {"run", ordered_json::parse(text.str())}});
    }
    ordered_json joint;
    joint["parameterisation"] = g.parameterisation;
    joint["purify"] = g.purify;
    joint["adjust_over"] = g.adjust_over;
    joint["constants_covariance"] = g.constants_covariance;
    // Set to an array before the loop so that a run without rounds shows an empty list; a value
    // that is merely default constructed would print as null.
    joint["rounds"] = ordered_json::array();
    for (const outcome::JointRound& r : g.rounds) joint["rounds"].push_back({{"flagged", r.flagged}});
    joint["settled"] = g.settled;
    joint["items"] = ordered_json::array();
    // The first pair decides for the whole run whether the joint tests appear. Without pairs this
    // is false, and the && keeps front() from being called on an empty list.
    const bool matrices = !g.pairs.empty() && g.pairs.front().run.has_matrices;
    for (std::size_t i = 0; i < g.joint.size(); ++i) {
        const outcome::JointItem& item = g.joint[i];
        ordered_json j;
        j["label"] = item.label;
        j["groups"] = item.groups;
        ordered_json numbers = ordered_json::object();
        // items[k] is the item's number in group k, in the order of names, and zero or less means
        // that the group does not hold the item. With names x and y and items 3 and 0 the result
        // is x: 3 and y: null. The names serve as keys, so two groups with the same name would
        // share one entry and the later would win.
        for (std::size_t k = 0; k < g.names.size(); ++k)
            numbers[g.names[k]] = item.items[k] > 0 ? ordered_json(item.items[k]) : ordered_json(nullptr);
        j["numbers"] = numbers;
        // Without matrices the test keys are left out altogether instead of being null. The linked
        // variants below are likewise absent unless the run has them, so a reader has to check
        // that a key exists before using it.
        if (matrices) {
            j["wald"] = joint_result(item.wald, g.wald, i);
            if (g.linked) j["wald_linked"] = joint_result(item.wald_linked, g.wald_linked, i);
            if (g.areas) j["area"] = joint_result(item.area, g.area, i);
            // The linked area test needs both switches: g.areas for the area tests as such and
            // g.linked for the linking error.
            if (g.areas && g.linked) j["area_linked"] = joint_result(item.area_linked, g.area_linked, i);
        }
        joint["items"].push_back(std::move(j));
    }
    doc["joint"] = std::move(joint);
    // The arguments ask for an indent of two spaces and for UTF-8 text to stay as it is. The
    // replace handler turns invalid bytes in a name or label into the replacement character; the
    // default handler would throw and the document would be lost.
    out << doc.dump(2, ' ', false, ordered_json::error_handler_t::replace) << '\n';
}

}  // namespace torvex::json
