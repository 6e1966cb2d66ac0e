// What a run over frames in memory (the R package) takes of the job's
// keys: the sections it refuses, since they name files the run neither
// reads nor writes, and the keys that the R functions' arguments give,
// with the argument.  The R messages name a key by its argument from this
// table, and the R help page of the settings is generated from it.
#pragma once

#include <string_view>
#include <utility>

namespace torvex::batch {

// The job's sections of the groups' files and of the outputs.
inline constexpr std::string_view FILE_SECTIONS[] = {"reference", "focal", "outputs"};

// Whether a run over frames refuses the key (one of FILE_SECTIONS' keys).
constexpr bool refused_over_frames(std::string_view key) {
    for (std::string_view section : FILE_SECTIONS)
        if (key.size() > section.size() && key.starts_with(section) && key[section.size()] == '.')
            return true;
    return false;
}

// The job keys that arguments of torvex_dif() and torvex_link() give, with
// the argument; a key ending in "." is a table, whose keys are the list
// argument's elements ("linking.criterion.points" as "criterion$points").
// Any other key but those refused is given by `set`.
inline constexpr std::pair<std::string_view, std::string_view> ARGUMENT_KEYS[] = {
    {"model.parameters", "model"},     {"model.metric", "metric"},
    {"model.d", "D"},                  {"model.matrices", "matrices"},
    {"model.fixed_c", "fixed_c"},      {"model.covariances", "covariances"},
    {"equating.a", "A"},               {"equating.k", "K"},
    {"linking.method", "method"},      {"linking.anchors", "anchors"},
    {"linking.adjust", "adjust"},      {"linking.alpha", "alpha"},
    {"linking.purify.", "purify$"},    {"linking.criterion.", "criterion$"},
    {"interval.theta", "interval"},    {"match", "match"},
    {"title", "title"},                {"reference.covariance", "reference_vcov"},
    {"focal.covariance", "focal_vcov"}, {"groups.column", "group"},
    {"groups.reference", "reference"},
};

}  // namespace torvex::batch
