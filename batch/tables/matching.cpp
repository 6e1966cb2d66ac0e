#include "tables/matching.hpp"

#include <unordered_map>

#include "tables/columns.hpp"
#include "tables/faults.hpp"

namespace torvex::tables {

Matching match_items(const Table& reference, const std::string& reference_path,
                     const Table& focal, const std::string& focal_path) {
    Matching m;
    const std::size_t n_reference = rows(reference);
    const std::size_t n_focal = rows(focal);
    const bool by_label = !reference.labels.empty() && !focal.labels.empty();
    if (!by_label) {
        if (n_reference != n_focal) {
            m.faults.push_back(
                {Place::in_file(focal_path),
                 "the focal table has " + std::to_string(n_focal) +
                     " items and the reference table " + reference_path + " has " +
                     std::to_string(n_reference) +
                     "; without labels in both tables items are matched by position, so the "
                     "counts must agree"});
            return m;
        }
        m.focal_of_reference.resize(n_reference);
        for (std::size_t i = 0; i < n_reference; ++i) m.focal_of_reference[i] = static_cast<int>(i);
        return m;
    }

    // Rows by label, and the labels found twice.
    auto index = [&m](const Table& table, const std::string& path) {
        std::unordered_map<std::string, int> rows_of;
        std::vector<std::string> twice;
        for (std::size_t i = 0; i < table.labels.size(); ++i) {
            if (!rows_of.emplace(table.labels[i], static_cast<int>(i)).second) {
                twice.push_back(table.labels[i]);
            }
        }
        if (!twice.empty()) {
            m.faults.push_back(column_fault(Place::in_file(path), label_column().canonical,
                                            "labels found more than once: " + some_quoted(twice) +
                                                "; every item needs its own label"));
        }
        return rows_of;
    };
    const std::unordered_map<std::string, int> reference_rows = index(reference, reference_path);
    const std::unordered_map<std::string, int> focal_rows = index(focal, focal_path);

    std::vector<std::string> reference_only, focal_only;
    m.focal_of_reference.assign(reference.labels.size(), -1);
    for (std::size_t i = 0; i < reference.labels.size(); ++i) {
        auto found = focal_rows.find(reference.labels[i]);
        if (found == focal_rows.end()) {
            reference_only.push_back(reference.labels[i]);
        } else {
            m.focal_of_reference[i] = found->second;
        }
    }
    for (const std::string& label : focal.labels) {
        if (reference_rows.count(label) == 0) focal_only.push_back(label);
    }
    if (!reference_only.empty()) {
        m.faults.push_back(column_fault(Place::in_file(reference_path), label_column().canonical,
                                        "labels found in the reference group only: " +
                                            some_quoted(reference_only)));
    }
    if (!focal_only.empty()) {
        m.faults.push_back(column_fault(Place::in_file(focal_path), label_column().canonical,
                                        "labels found in the focal group only: " +
                                            some_quoted(focal_only)));
    }
    if (!m.faults.empty()) m.focal_of_reference.clear();
    return m;
}

}  // namespace torvex::tables
