// A simulation study's design: the grid of conditions (every factor a
// list of levels, the last factor varying fastest), the replications, the
// seed, the tests and their level, as read from a design file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/diagnostic.hpp"
#include "common/model.hpp"
#include "linking/settings.hpp"

namespace torvex::simulate {

// The tests a study can make of every item.  The first six are made on the
// separate calibrations (linked) or on the concurrent one; the
// likelihood-ratio test on concurrent fits of its own; the last three by
// item parameter replication on the same estimates, A and K held fixed.
enum class Test {
    Lord, LordLinked, Esa, EsaLinked, H, HLinked, LikelihoodRatio,
    ReplicationEsa, ReplicationH, ReplicationNcdif,
};
inline constexpr int TEST_COUNT = 10;
// "lord", "lord-linked", "esa", "esa-linked", "h", "h-linked", "lr",
// "replication-esa", "replication-h", "replication-ncdif": the design's
// words and the outputs' names.
const char* test_word(Test test);

// One condition: a level of every factor.
struct Condition {
    std::int32_t items = 20;
    std::int32_t reference_persons = 1000, focal_persons = 1000;
    double focal_mean = 0.0, focal_sd = 1.0;  // the focal group's abilities on the reference scale
    char dif_parameter = 'b';                 // 'a', 'b' or 'c': the parameter DIF shifts
    double dif_size = 0.0;                    // added to it in the focal group
    double dif_share = 0.0;                   // of the items, the last ones, that have DIF
    std::int32_t anchors = 0;                 // the first items, DIF-free; 0: every item
    linking::Method linking = linking::Method::MeanMean;
    int parameters = 2;                       // 1, 2 or 3 (the 3PL with c estimated)
    bool concurrent = false;                  // else separate calibrations, linked

    // The number of items with DIF: dif_share * items rounded to nearest
    // (halves up); none when dif_size is 0.
    std::int32_t dif_items() const;
    bool has_dif(std::int32_t item) const { return item >= items - dif_items(); }
    bool is_anchor(std::int32_t item) const { return anchors == 0 || item < anchors; }
};

struct Design {
    std::string file;
    std::uint32_t replications = 100;
    std::uint64_t seed = 1;
    double alpha = 0.05;
    double D = 1.0;  // of the responses and the calibrations
    std::int32_t replication_draws = 1000;  // of the replication tests
    std::vector<Test> tests;
    std::vector<Condition> conditions;
    // The true items of every replication, from design.bank (empty: drawn).
    std::string bank;  // as the design names it
    std::vector<double> bank_a, bank_b, bank_c;
};

// The design as one canonical text (every value, the seed left out), from
// which its fingerprint is computed and which a partial result carries.
std::string canonical_text(const Design& design);
// FNV-1a of the canonical text, as 16 hex digits.
std::string fingerprint(const Design& design);

// The factors' words as the outputs give them.
const char* linking_word(linking::Method method);

struct DesignReading {
    Design design;
    std::vector<Diagnostic> faults;  // every fault, each with its place
};

// Reads and checks a design file: its TOML, its keys against the table
// of design keys, every value's type and range, and each condition's
// factors together (anchors and DIF items apart, enough anchors for the
// linking).  One pass finds every fault.
DesignReading read_design(const std::string& path);
// The same from the file's bytes (for tests and fuzzing).
DesignReading read_design_text(const std::string& path, std::string_view bytes);

// The most conditions times replications: the replication's stream word
// holds condition * replications + replication.
inline constexpr std::uint64_t MAX_PAIRS = std::uint64_t{1} << 32;

}  // namespace torvex::simulate
