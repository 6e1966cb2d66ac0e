/*
 * Turns the statuses and flags stored in an Outcome into what a page can show: names, reasons, and
 * which tests ran on an item or flagged it. tested is the gate for the ordinary statistics, and
 * tests_item widens it to the replication tests. flag_tests lists the tests that reached at least
 * one item, and flags_item asks tests_item first, so an untested item is not reported as flagged.
 */
#include "html/item_facts.hpp"

#include <algorithm>
#include <cctype>

#include "outcome/fields.hpp"

namespace torvex::html {

using outcome::Outcome;
using outcome::Statistic;
using outcome::StatisticFields;
using outcome::Status;

const char* test_name(Statistic s) {
    switch (s) {
        case Statistic::CHI: return "\u03c7\u00b2";
        case Statistic::ESA: return "Z(ESA)";
        case Statistic::H: return "Z(H)";
        case Statistic::CHI_LINKED: return "\u03c7\u00b2 linked";
        case Statistic::ESA_LINKED: return "Z(ESA) linked";
        case Statistic::H_LINKED: return "Z(H) linked";
        default: return "?";
    }
}

const char* reason(Status s) {
    // With no default case, a compiler can warn when a Status is added without its words; the
    // return after the switch covers a value outside the enum.
    switch (s) {
        case Status::Computed: return "computed";
        case Status::BadDeterminant: return "bad determinant";
        case Status::EqualDiscriminations: return "equal discriminations";
        case Status::NotForModel: return "not for this model";
        case Status::NotANumber: return "not a number";
        case Status::ImpossibleStatistic: return "impossible statistic: no p-value";
        case Status::MissingInput: return "missing input";
        case Status::NoLinking: return "A and K given: no linking error";
        case Status::NoLinkingError: return "A and K have no standard errors";
        case Status::NotPositiveDefinite: return "covariance not positive definite";
        case Status::DrawsOutOfRange: return "draws out of range";
        case Status::BeyondPrecision: return "beyond nine digits";
        case Status::TooFewDraws: return "too few usable draws";
        case Status::ConstrainedEqual: return "an anchor: one estimate for both groups";
    }
    return "?";
}

bool tested(const Outcome& o, std::size_t i, Statistic s) {
    return o.run.has_matrices && outcome::p_shown(outcome::status_of(o, i, s));
}

std::vector<Statistic> flags_of(const Outcome& o, std::size_t i) {
    std::vector<Statistic> flags;
    for (const StatisticFields& s : outcome::statistic_fields()) {
        // A statistic without a family has no flags to read, and its null pointer to member must
        // not be applied to o.
        if (s.family == nullptr) continue;
        const outcome::PFamily& family = o.*s.family;
        // The size check guards against a family with fewer entries than items, such as an empty
        // one.
        if (i < family.flagged.size() && family.flagged[i] && tested(o, i, s.statistic)) {
            flags.push_back(s.statistic);
        }
    }
    return flags;
}

std::string label_of(const Outcome& o, std::size_t i) {
    return i < o.labels.size() ? o.labels[i] : std::string();
}

}  // namespace torvex::html

namespace torvex::html {

std::vector<FlagTest> flag_tests(const Outcome& o) {
    std::vector<FlagTest> tests;
    const std::size_t n = o.status.size();
    for (const StatisticFields& s : outcome::statistic_fields()) {
        if (s.family == nullptr) continue;
        FlagTest t{outcome::plain_statistic(s.statistic) == s.statistic ? FlagTest::Kind::Plain
                                                                        : FlagTest::Kind::Linked,
                   s.p_csv, test_name(s.statistic), s.statistic};
        // One tested item is enough to list the test, and the break keeps it from being listed
        // twice.
        for (std::size_t i = 0; i < n; ++i) {
            if (tested(o, i, s.statistic)) {
                tests.push_back(t);
                break;
            }
        }
    }
    // A stable sort keeps the order of statistic_fields within a kind. The replication tests are
    // added afterwards and so come last.
    std::stable_sort(tests.begin(), tests.end(), [](const FlagTest& a, const FlagTest& b) {
        return static_cast<int>(a.kind) < static_cast<int>(b.kind);
    });
    for (const replication::IndexInfo& info : outcome::replicated_indices(o)) {
        // "CUA", "NCDIF"; "signed difference" in words.
        std::string upper = info.name;
        // An underscore marks a name made of words: signed_difference becomes "signed difference",
        // while ncdif becomes "NCDIF". The cast to unsigned char is needed because toupper is
        // undefined for a negative char.
        const bool words = upper.find('_') != std::string::npos;
        for (char& c : upper)
            c = c == '_' ? ' ' : words ? c : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // CHI only fills the field: for a replication test, tests_item and flags_item go by the
        // index and do not read statistic.
        FlagTest t{FlagTest::Kind::Replication, std::string("rep_") + info.name,
                   "replication " + upper, Statistic::CHI, info.index};
        for (std::size_t i = 0; i < n; ++i) {
            if (tests_item(o, t, i)) {
                tests.push_back(t);
                break;
            }
        }
    }
    return tests;
}

bool tests_item(const Outcome& o, const FlagTest& t, std::size_t i) {
    if (t.kind != FlagTest::Kind::Replication) return tested(o, i, t.statistic);
    return o.replication && i < o.replication->items.size() &&
           o.replication->items[i][t.index].status == Status::Computed;
}

bool flags_item(const Outcome& o, const FlagTest& t, std::size_t i) {
    // Also guarantees that o.replication is present when the branch below dereferences it.
    if (!tests_item(o, t, i)) return false;
    const outcome::PFamily* family = nullptr;
    if (t.kind == FlagTest::Kind::Replication) {
        family = &o.replication->families[static_cast<int>(t.index)];
    } else {
        // t.statistic must be one that has a family, as in the tests flag_tests builds.
        for (const StatisticFields& s : outcome::statistic_fields())
            if (s.statistic == t.statistic) family = &(o.*s.family);
    }
    return family != nullptr && i < family->flagged.size() && family->flagged[i];
}

const char* kind_name(FlagTest::Kind k) {
    switch (k) {
        case FlagTest::Kind::Plain: return "plain";
        case FlagTest::Kind::Linked: return "linking-aware";
        case FlagTest::Kind::Replication: return "replication";
    }
    return "?";
}

}  // namespace torvex::html
