// What the page says of an item in several places: the tests that flagged
// it, why a statistic was not computed, its label.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "outcome/outcome.hpp"

namespace torvex::html {

// The short name of a tested statistic: "\u03c7\u00b2", "Z(ESA)" or "Z(H)".
const char* test_name(outcome::Statistic s);

// Why a statistic was not computed ("bad determinant", ...), in words.
const char* reason(outcome::Status s);

// Whether item i (from 0) has a p-value of statistic s: only runs with
// matrices test.
bool tested(const outcome::Outcome& o, std::size_t i, outcome::Statistic s);

// The tested statistics that flagged item i.
std::vector<outcome::Statistic> flags_of(const outcome::Outcome& o, std::size_t i);

// The item's label; empty when the files carry none.
std::string label_of(const outcome::Outcome& o, std::size_t i);

}  // namespace torvex::html

namespace torvex::html {

// One test that flags items on the page: a p-value statistic (plain or
// with the linking error) or an index tested by replication.  `key` is its
// CSV p-value column's stem ("chi", "esa_linked", "rep_cua"): the table's
// filter, the rows' data-flags and the summary's links use it.
struct FlagTest {
    enum class Kind { Plain, Linked, Replication };
    Kind kind;
    std::string key;
    std::string name;                                   // "\u03c7\u00b2", "Z(H) linked", "replication CUA"
    outcome::Statistic statistic = outcome::Statistic::CHI;  // Plain and Linked
    replication::Index index = replication::Index::CUA;      // Replication
};

// The tests of the run that test at least one item, plain ones first.
std::vector<FlagTest> flag_tests(const outcome::Outcome& o);

// Whether test t gave item i a p-value, and whether it flagged the item.
bool tests_item(const outcome::Outcome& o, const FlagTest& t, std::size_t i);
bool flags_item(const outcome::Outcome& o, const FlagTest& t, std::size_t i);

// "plain", "linking-aware", "replication".
const char* kind_name(FlagTest::Kind k);

}  // namespace torvex::html
