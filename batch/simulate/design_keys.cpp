/*
 * Keeps the rules for a design file as constant data and hands them out, either the whole table or
 * the one row a dotted path names. Each row joins a key's path and type to its allowed words or
 * bounds, its fallback as TOML text and its description. The word lists are arrays of their own
 * because a row holds only a span over them. Everything is constexpr with static storage, so the
 * spans and pointers given out stay valid for the whole run.
 */
#include "simulate/design_keys.hpp"

namespace torvex::simulate {
namespace {

// The words stand in the order of Test's enumerators, ten as in TEST_COUNT, so a new test goes in
// the same place in both lists.
constexpr const char* TEST_WORDS[] = {"lord", "lord-linked", "esa", "esa-linked", "h", "h-linked", "lr",
                                      "replication-esa", "replication-h", "replication-ncdif"};
constexpr const char* PARAMETER_WORDS[] = {"a", "b", "c"};
constexpr const char* LINKING_WORDS[] = {"mean-mean", "mean-sigma", "haebara", "stocking-lord"};
// A word's index plus 1 is the number of parameters a Condition holds for it: "3PL" at index 2 is
// parameters 3.
constexpr const char* MODEL_WORDS[] = {"1PL", "2PL", "3PL"};
constexpr const char* CALIBRATION_WORDS[] = {"separate", "concurrent"};

// Rows are filled by position, in the order of DesignKey's members. An empty fallback means there
// is none, as for design.replications and design.seed, while design.bank's fallback is two quote
// characters, the TOML text of an empty string. A factor's fallback is an array, such as [20]. The
// seed's upper bound of 9.2e18 stays just below 2^63, about 9.22e18, where signed 64-bit integers
// end.
constexpr DesignKey KEYS[] = {
    {"design", KeyType::Table, false, {}, {}, {}, "", "the study as a whole"},
    {"design.replications", KeyType::Whole, false, {}, 1.0, 1e6, "",
     "replications of every condition"},
    {"design.seed", KeyType::Whole, false, {}, 0.0, 9.2e18, "",
     "the seed of every random stream (the Philox key)"},
    {"design.alpha", KeyType::Number, false, {}, 1e-6, 0.5, "0.05",
     "the level of every test: an item is flagged when its p-value is below it"},
    {"design.tests", KeyType::Words, false, TEST_WORDS, {}, {},
     "[\"lord\", \"lord-linked\", \"esa\", \"esa-linked\", \"h\", \"h-linked\", \"lr\"]",
     "the tests made: Lord's chi-square, the Z test of the exact signed area, the test of H "
     "(each plain and with the linking error, \"-linked\"), the likelihood-ratio test, and "
     "the tests of the exact signed area, H and NCDIF by item parameter replication (slow: "
     "named only when wanted)"},
    {"design.d", KeyType::Number, false, {}, 0.1, 5.0, "1.0",
     "the scaling constant D of the responses and of the calibrations (1.7: the normal metric)"},
    {"design.replication_draws", KeyType::Whole, false, {}, 100.0, 100000.0, "1000",
     "the draws of each item's replication tests"},
    {"design.bank", KeyType::Text, false, {}, {}, {}, "\"\"",
     "a parameter table of the true items (CSV when its name ends in .csv, else "
     "whitespace-separated; a path from the design file's folder): every replication's items "
     "are its rows, a, b and c (a missing a column: 1; c: 0); \"\": drawn from the "
     "distributions"},
    {"factors", KeyType::Table, false, {}, {}, {}, "", "the factors, each a list of levels"},
    {"factors.items", KeyType::Whole, true, {}, 4.0, 1000.0, "[20]", "the test's length"},
    {"factors.reference_persons", KeyType::Whole, true, {}, 50.0, 1e6, "[1000]",
     "the reference group's sample size"},
    {"factors.focal_persons", KeyType::Whole, true, {}, 50.0, 1e6, "[1000]",
     "the focal group's sample size"},
    {"factors.focal_mean", KeyType::Number, true, {}, -5.0, 5.0, "[0.0]",
     "impact: the focal group's ability mean on the reference scale"},
    {"factors.focal_sd", KeyType::Number, true, {}, 0.1, 10.0, "[1.0]",
     "impact: the focal group's ability SD on the reference scale"},
    {"factors.dif_parameter", KeyType::Word, true, PARAMETER_WORDS, {}, {}, "[\"b\"]",
     "the parameter DIF shifts: b uniform DIF, a or c non-uniform"},
    {"factors.dif_size", KeyType::Number, true, {}, -5.0, 5.0, "[0.0]",
     "the shift added to that parameter of each DIF item in the focal group (0: a null "
     "condition)"},
    {"factors.dif_share", KeyType::Number, true, {}, 0.0, 1.0, "[0.2]",
     "the share of the items with DIF (the last ones of the test)"},
    {"factors.anchors", KeyType::Whole, true, {}, 0.0, 1000.0, "[0]",
     "the anchors, the first items of the test (DIF-free): of the linking, the "
     "likelihood-ratio test and the concurrent calibration; 0: every item"},
    {"factors.linking", KeyType::Word, true, LINKING_WORDS, {}, {}, "[\"mean-mean\"]",
     "the linking method of the separate calibrations"},
    {"factors.model", KeyType::Word, true, MODEL_WORDS, {}, {}, "[\"2PL\"]",
     "the model of the responses and the calibrations (the 3PL with c estimated)"},
    {"factors.calibration", KeyType::Word, true, CALIBRATION_WORDS, {}, {}, "[\"separate\"]",
     "separate calibrations linked, or one concurrent calibration with the anchors shared"},
};

}  // namespace

std::span<const DesignKey> design_keys() { return KEYS; }

const DesignKey* find_design_key(std::string_view path) {
    // A linear search does for so short a table; paths match exactly, case included.
    for (const DesignKey& key : KEYS)
        if (key.path == path) return &key;
    return nullptr;
}

}  // namespace torvex::simulate
