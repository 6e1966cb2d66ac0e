/*
 * Writes the two tables of a run with several focal groups. The long table reuses the two-group
 * CSV functions for each pair and puts the group's name before each row. The joint table is driven
 * by JOINT_TESTS: joint_columns and write_joint_csv both walk it and both ask shown(), which keeps
 * header and rows in step.
 */
#include "csv/write_groups.hpp"

#include <cmath>
#include <sstream>

#include "csv/write_csv.hpp"
#include "numeric/shortest.hpp"

namespace torvex::csv {
namespace {

// Pointers to members let one loop read each test's result from the item and its adjusted p-values
// and flags from the run.
struct JointTestColumns {
    const char* name;
    outcome::JointResult outcome::JointItem::*result;
    outcome::PFamily outcome::GroupsOutcome::*family;
};

constexpr JointTestColumns JOINT_TESTS[] = {
    {"wald", &outcome::JointItem::wald, &outcome::GroupsOutcome::wald},
    {"wald_linked", &outcome::JointItem::wald_linked, &outcome::GroupsOutcome::wald_linked},
    {"area", &outcome::JointItem::area, &outcome::GroupsOutcome::area},
    {"area_linked", &outcome::JointItem::area_linked, &outcome::GroupsOutcome::area_linked},
};

// The run computed the test: the Wald tests need matrices (every pair's
// run has them alike), the areas a model with signed areas, the linked
// twins the linking error.
bool shown(const outcome::GroupsOutcome& g, const JointTestColumns& t) {
    // The linked area test has to pass both name checks, for areas and for linking, so renaming an
    // entry changes when it is shown.
    const std::string name = t.name;
    if (g.pairs.empty() || !g.pairs.front().run.has_matrices) return false;
    if (name.starts_with("area") && !g.areas) return false;
    if (name.ends_with("_linked") && !g.linked) return false;
    return true;
}

std::string number_text(float value) { return std::isnan(value) ? "NaN" : shortest_text(value); }

}  // namespace

void write_groups_csv(const outcome::GroupsOutcome& g, std::ostream& out) {
    // Without a pair there is no outcome to take columns from, so not even a header is written.
    if (g.pairs.empty()) return;
    // The header is the first pair's, so the pairs must all have the same columns.
    std::ostringstream header;
    write_csv_header(g.pairs.front(), header);
    out << "group," << header.str();
    for (std::size_t k = 0; k < g.pairs.size(); ++k) {
        const std::string group = quoted(g.names[k]) + ",";
        const std::size_t items = g.pairs[k].status.size();
        for (std::size_t i = 0; i < items; ++i) {
            std::ostringstream row;
            // Rows are made one at a time so the group can go before each; the text already ends
            // in its line feed.
            write_csv_rows(g.pairs[k], i, i + 1, row);
            out << group << row.str();
        }
    }
}

std::vector<std::string> joint_columns(const outcome::GroupsOutcome& g) {
    std::vector<std::string> columns{"label", "groups"};
    for (const JointTestColumns& t : JOINT_TESTS) {
        if (!shown(g, t)) continue;
        const std::string n = t.name;
        // The empty suffix gives the statistic itself, so wald starts with the columns wald,
        // wald_df and wald_p.
        for (const char* suffix : {"", "_df", "_p", "_p_adjusted", "_flag", "_status"})
            columns.push_back(n + suffix);
    }
    return columns;
}

void write_joint_csv(const outcome::GroupsOutcome& g, std::ostream& out) {
    const std::vector<std::string> columns = joint_columns(g);
    for (std::size_t c = 0; c < columns.size(); ++c) out << (c ? "," : "") << columns[c];
    out << "\n";
    for (std::size_t i = 0; i < g.joint.size(); ++i) {
        const outcome::JointItem& item = g.joint[i];
        out << quoted(item.label) << "," << item.groups;
        for (const JointTestColumns& t : JOINT_TESTS) {
            if (!shown(g, t)) continue;
            const outcome::JointResult& r = item.*t.result;
            const outcome::PFamily& family = g.*t.family;
            // Only the statistic and the two p-values are blanked when not computed. With df 2 and
            // no flag such a test writes ,,2,,,0, and then its status, still six cells.
            const bool computed = r.status == outcome::Status::Computed;
            out << "," << (computed ? number_text(r.statistic) : "") << "," << r.df << ","
                << (computed ? number_text(r.p_value) : "") << ","
                << (computed ? number_text(static_cast<float>(family.adjusted[i])) : "") << ","
                << (family.flagged[i] ? "1" : "0") << "," << outcome::status_name(r.status);
        }
        out << "\n";
    }
}

}  // namespace torvex::csv
