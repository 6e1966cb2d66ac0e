/*
 * Pairs the rows of a reference table and a focal table, by item label or by position, and gives
 * the pairs as two parallel lists of row numbers. The checks on labels and row counts come first,
 * and each of them ends the call. By label, both tables are indexed, each side's labels are looked
 * up in the other's index, and faults gather in the result. A caller has to look at the faults
 * first, since the row lists are empty when there are any.
 */
#include "tables/matching.hpp"

#include <unordered_map>

#include "tables/columns.hpp"
#include "tables/faults.hpp"

namespace torvex::tables {

Matching match_items(const Table& reference, const std::string& reference_path,
                     const Table& focal, const std::string& focal_path, MatchMode mode) {
    Matching m;
    const std::size_t n_reference = rows(reference);
    const std::size_t n_focal = rows(focal);
    const bool has_reference = !reference.labels.empty(), has_focal = !focal.labels.empty();
    if (mode != MatchMode::Position && has_reference != has_focal) {
        // The fault is placed in the table without labels, because that is where a label column
        // would be added; the other table is named in the text.
        const std::string& with = has_reference ? reference_path : focal_path;
        const std::string& without = has_reference ? focal_path : reference_path;
        m.faults.push_back(
            {FaultKind::Input, Place::in_file(without),
             std::string("the ") + (has_reference ? "reference" : "focal") + " table " + with +
                 " has item labels and this " + (has_reference ? "focal" : "reference") +
                 " table has none, so its items could be matched only by position; give it a "
                 "label column (a header cell \"label\", or an empty first header cell above "
                 "the labels), or set match = \"position\" if its rows are in the same order "
                 "(match = \"label\" and \"common\" pair by label, which both tables need)"});
        return m;
    }
    // Past the check above, a mode other than Position has labels in both tables or in neither, so
    // has_reference speaks for both here and in by_label below.
    if ((mode == MatchMode::Label || mode == MatchMode::Common) && !has_reference) {
        m.faults.push_back({FaultKind::Input, Place::in_file(reference_path),
                            std::string("match = \"") +
                                (mode == MatchMode::Label ? "label" : "common") +
                                "\" needs item labels in both tables, and neither has a label "
                                "column; give them one, or set match = \"position\""});
        return m;
    }
    const bool by_label = mode != MatchMode::Position && has_reference;
    if (!by_label) {
        // Position mode also comes here when the tables have labels, which are then not compared
        // at all.
        if (n_reference != n_focal) {
            m.faults.push_back(
                {FaultKind::Input, Place::in_file(focal_path),
                 "the focal table has " + std::to_string(n_focal) +
                     " items and the reference table " + reference_path + " has " +
                     std::to_string(n_reference) +
                     "; without labels in both tables items are matched by position, so the "
                     "counts must agree"});
            return m;
        }
        for (std::size_t i = 0; i < n_reference; ++i) {
            m.reference_rows.push_back(static_cast<int>(i));
            m.focal_rows.push_back(static_cast<int>(i));
        }
        return m;
    }
    m.by_label = true;

    // Rows by label, and the labels found twice.
    auto index = [&m](const Table& table, const std::string& path) {
        std::unordered_map<std::string, int> rows_of;
        std::vector<std::string> twice;
        for (std::size_t i = 0; i < table.labels.size(); ++i) {
            // emplace keeps the row already stored, so the map holds a label's first row, and a
            // label found three times is listed twice.
            if (!rows_of.emplace(table.labels[i], static_cast<int>(i)).second) {
                twice.push_back(table.labels[i]);
            }
        }
        if (!twice.empty()) {
            m.faults.push_back(column_fault(Place::in_file(path), label_column().canonical,
                                            "labels found more than once: " + some_quoted(twice) +
                                                "; every item needs its own label"));
        }
        // The index is returned even after a fault, so that duplicates in both tables and
        // unmatched labels are reported in one call.
        return rows_of;
    };
    const std::unordered_map<std::string, int> reference_rows = index(reference, reference_path);
    const std::unordered_map<std::string, int> focal_rows = index(focal, focal_path);

    std::vector<std::string>& reference_only = m.reference_only;
    std::vector<std::string>& focal_only = m.focal_only;
    // With reference labels Q1, Q2, Q3 and focal labels Q3, Q1, this gives reference_rows 0, 2 and
    // focal_rows 1, 0, and Q2 goes to reference_only.
    for (std::size_t i = 0; i < reference.labels.size(); ++i) {
        auto found = focal_rows.find(reference.labels[i]);
        if (found == focal_rows.end()) {
            reference_only.push_back(reference.labels[i]);
        } else {
            m.reference_rows.push_back(static_cast<int>(i));
            m.focal_rows.push_back(found->second);
        }
    }
    for (const std::string& label : focal.labels) {
        if (reference_rows.count(label) == 0) focal_only.push_back(label);
    }
    if (mode == MatchMode::Common) {
        // Only reported when no label was found twice, so a duplicate fault stands alone.
        if (m.reference_rows.empty() && m.faults.empty())
            m.faults.push_back({FaultKind::Input, Place::in_file(focal_path),
                                "the two tables have no item label in common; match = "
                                "\"common\" compares the items both tables have"});
        // Pairs made from duplicated labels could repeat a row, so both lists are cleared
        // together; the lists of unmatched labels stay filled.
        if (!m.faults.empty()) {
            m.reference_rows.clear();
            m.focal_rows.clear();
        }
        return m;
    }
    const std::string hint = "; set match = \"common\" to compare only the items both tables have";
    if (!reference_only.empty()) {
        m.faults.push_back(column_fault(Place::in_file(reference_path), label_column().canonical,
                                        "labels found in the reference group only: " +
                                            some_quoted(reference_only) + hint));
    }
    if (!focal_only.empty()) {
        m.faults.push_back(column_fault(Place::in_file(focal_path), label_column().canonical,
                                        "labels found in the focal group only: " +
                                            some_quoted(focal_only) + hint));
    }
    // Label and Auto need a full match, so one unmatched label on either side drops all pairs.
    if (!m.faults.empty()) {
        m.reference_rows.clear();
        m.focal_rows.clear();
    }
    return m;
}

}  // namespace torvex::tables
