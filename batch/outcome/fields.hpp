// The fields of an item as the CSV and JSON outputs show them, named once
// for both: each statistic with its values, its p-value family and its
// status.  A group's parameters are shown in the model table's RECORD_ORDER,
// named by parameter_name.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "outcome/outcome.hpp"

namespace torvex::outcome {

// One value of a statistic.
struct ValueField {
    const char* csv;    // CSV column
    const char* json;   // key in the statistic's JSON object
    std::vector<float> ResultColumns::*column;
    bool needs_matrices;  // computed only in runs with variance-covariance matrices
    // Shown in the page's tables too; the dialogue's E(EUA), kept in CSV
    // and JSON for the report it stands beside, is not.
    bool on_page = true;
    // Given for a polytomous item too (the EUA's moments under the normal
    // approximation are the dichotomous model's alone).
    bool polytomous = true;
};

// A statistic: its values, and for a tested one its p-value column and
// family (adjusted p-values and flags).
struct StatisticFields {
    Statistic statistic;
    std::vector<ValueField> values;
    const char* p_csv = nullptr;  // nullptr: no p-value
    std::vector<float> ResultColumns::*p = nullptr;
    PFamily Outcome::*family = nullptr;
    // A class named by a word beside the values (the ETS delta's A, B, C):
    // its CSV column and JSON key "class"; nullptr: none.
    const char* class_csv = nullptr;
    std::vector<EtsClass> ResultColumns::*category = nullptr;
};

inline const std::vector<StatisticFields>& statistic_fields() {
    using R = ResultColumns;
    static const std::vector<StatisticFields> fields{
        {Statistic::CHI,
         {{"chi", "value", &R::chi_square, true}},
         "chi",
         &R::chi_square_p,
         &Outcome::chi},
        {Statistic::ESA,
         {{"esa", "value", &R::signed_area, false},
          {"var_esa", "variance", &R::signed_area_variance, true},
          {"z_esa", "z", &R::signed_area_z, true}},
         "esa",
         &R::signed_area_p,
         &Outcome::esa},
        {Statistic::EUA,
         {{"eua", "value", &R::unsigned_area, false},
          // The dialogue's E(EUA), sqrt((1 - c)(2/pi)V), as its report
          // shows it; the half-normal mean (1 - c)sqrt((2/pi)V) beside it.
          {"e_eua", "expected", &R::expected_unsigned_area, true, false, false},
          {"mean_eua", "mean", &R::mean_unsigned_area, true, true, false},
          {"var_eua", "variance", &R::unsigned_area_variance, true, true, false}}},
        {Statistic::H,
         {{"h", "value", &R::h_statistic, true},
          {"var_h", "variance", &R::h_variance, true},
          {"z_h", "z", &R::h_z, true}},
         "h",
         &R::h_p,
         &Outcome::h},
        {Statistic::CSA, {{"csa", "value", &R::closed_signed_area, false}}},
        {Statistic::CUA, {{"cua", "value", &R::closed_unsigned_area, false}}},
        // The tests with the linking error of A and K; with A and K given
        // their status is no_linking and their cells are empty.
        {Statistic::CHI_LINKED,
         {{"chi_linked", "value", &R::chi_square_linked, true}},
         "chi_linked",
         &R::chi_square_linked_p,
         &Outcome::chi_linked},
        {Statistic::ESA_LINKED,
         {{"var_esa_linked", "variance", &R::signed_area_linked_variance, true},
          {"z_esa_linked", "z", &R::signed_area_linked_z, true}},
         "esa_linked",
         &R::signed_area_linked_p,
         &Outcome::esa_linked},
        {Statistic::H_LINKED,
         {{"var_h_linked", "variance", &R::h_linked_variance, true},
          {"z_h_linked", "z", &R::h_linked_z, true}},
         "h_linked",
         &R::h_linked_p,
         &Outcome::h_linked},
        {Statistic::NCDIF, {{"ncdif", "value", &R::NCDIF, false}}},
        {Statistic::CDIF, {{"cdif", "value", &R::CDIF, false}}},
        {Statistic::SIGNED_DIFFERENCE, {{"signed_difference", "value", &R::SIGNED, false}}},
        {Statistic::UNSIGNED_DIFFERENCE, {{"unsigned_difference", "value", &R::UNSIGNED, false}}},
        {Statistic::ETS,
         {{"ets_delta", "delta", &R::DELTA, false}},
         nullptr,
         nullptr,
         nullptr,
         "ets_class",
         &R::ETS},
    };
    return fields;
}

inline Status status_of(const Outcome& o, std::size_t item, Statistic statistic) {
    return o.status[item][static_cast<int>(statistic)];
}

// The replication's fields of each index the run replicates (of
// replication::INDICES), named as the other tests' columns are with the
// index as NAME_rep: CSV columns p_NAME_rep, p_NAME_rep_adjusted,
// cutoff_NAME_rep, flag_NAME_rep, status_NAME_rep, draws_NAME_rep (then
// the run-wide REPLICATION_RUN_COLUMNS); in JSON the item's "replication"
// object holds NAME: {"p", "p_adjusted", "cutoff", "flagged", "status",
// "draws"}.
enum class ReplicationField { P, PAdjusted, Cutoff, Flag, Status, Draws };
struct ReplicationFieldName {
    ReplicationField field;
    const char* csv_prefix;  // the CSV column: prefix, the index's name, "_rep", suffix
    const char* csv_suffix;
    const char* json;        // key in the index's JSON object

    std::string csv(const char* index) const {
        return std::string(csv_prefix) + index + "_rep" + csv_suffix;
    }
};
inline constexpr ReplicationFieldName REPLICATION_FIELDS[] = {
    {ReplicationField::P, "p_", "", "p"},
    {ReplicationField::PAdjusted, "p_", "_adjusted", "p_adjusted"},
    {ReplicationField::Cutoff, "cutoff_", "", "cutoff"},
    {ReplicationField::Flag, "flag_", "", "flagged"},
    {ReplicationField::Status, "status_", "", "status"},
    {ReplicationField::Draws, "draws_", "", "draws"},
};

// The replication's run-wide CSV columns after the indices' fields, the
// same in every row so that the CSV records them on its own: the seed, and
// which covariance each group's draws came from ("full": its covariance
// file's matrix, every item drawn jointly; "per_item": each item's own
// block).  JSON gives them in the document's "replication" object.
enum class ReplicationRunField { Seed, ReferenceCovariance, FocalCovariance };
struct ReplicationRunColumn {
    ReplicationRunField field;
    const char* csv;
};
inline constexpr ReplicationRunColumn REPLICATION_RUN_COLUMNS[] = {
    {ReplicationRunField::Seed, "replication_seed"},
    {ReplicationRunField::ReferenceCovariance, "replication_reference_covariance"},
    {ReplicationRunField::FocalCovariance, "replication_focal_covariance"},
};

// The indices an outcome shows replication fields for.
inline std::vector<replication::IndexInfo> replicated_indices(const Outcome& o) {
    std::vector<replication::IndexInfo> out;
    if (!o.replication) return out;
    for (const replication::IndexInfo& info : replication::INDICES)
        if (replication::replicable(o.run, info.index)) out.push_back(info);
    return out;
}

// With linking computed: whether item i (from 0) was named an anchor, and
// whether purification took it out of the anchors of the final constants.
inline bool is_anchor(const Outcome& o, std::size_t i) {
    const std::vector<int>& named = o.linking->rounds.front().anchors;
    return std::binary_search(named.begin(), named.end(), static_cast<int>(i) + 1);
}
inline bool is_purified(const Outcome& o, std::size_t i) {
    const std::vector<int>& last = o.linking->rounds.back().anchors;
    return is_anchor(o, i) && !std::binary_search(last.begin(), last.end(), static_cast<int>(i) + 1);
}

}  // namespace torvex::outcome
