// Anchors named by the user: labels and item numbers to item numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "linking/anchors.hpp"
#include "linking/error.hpp"

namespace torvex::linking {
namespace {

// Gives resolve_anchors a list of labels and some names, and checks the item numbers it returns or
// the Error it throws. An item's number is its place in the list counted from 1, so these are
// items 1 to 5. The labels are easy to confuse: "7" looks like a number but belongs to item 3, and
// "item6b" begins with item 2's whole label.
const std::vector<std::string> LABELS{"item3", "item6", "7", "item9", "item6b"};

AnchorName label(const char* s) { return {s, 0}; }
AnchorName number(int n) { return {"", n}; }

TEST(Anchors, Resolve) {
    struct Case {
        const char* what;
        std::vector<AnchorName> names;
        std::vector<int> items;
    };
    // Results come in item order, not in the order named: item9 is 4 and item3 is 1, which gives
    // {1, 4}.
    const std::vector<Case> cases = {
        {"none named: all items", {}, {1, 2, 3, 4, 5}},
        {"labels, ascending", {label("item9"), label("item3")}, {1, 4}},
        {"numbers", {number(5), number(2)}, {2, 5}},
        {"a label made of digits is a label first", {label("7")}, {3}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resolve_anchors(LABELS, c.names), c.items) << c.what;
    }
}

TEST(Anchors, NamesThatMatchNoItem) {
    // "a" labels items 1 and 3, so it cannot pick out one item and is refused like an unknown
    // name.
    const std::vector<std::string> shared{"a", "b", "a"};
    struct Case {
        std::vector<std::string> labels;
        AnchorName name;
        const char* shown;  // in the message
    };
    // Numbers 0 and 6 lie just outside 1 to 5. Label "2" is refused although item 2 exists: digits
    // given as a label are not retried as a number.
    for (const Case& c : {Case{LABELS, label("item12"), "\"item12\""},
                          Case{LABELS, label("Item3"), "\"Item3\""},
                          Case{LABELS, number(0), "number 0"},
                          Case{LABELS, number(6), "number 6"},
                          Case{LABELS, label("2"), "\"2\" is no item's label"},
                          Case{{"", "", ""}, label("2"), "the files give the items no labels"},
                          Case{shared, label("a"), "\"a\""}}) {
        try {
            resolve_anchors(c.labels, std::vector<AnchorName>{c.name});
            // Reached only if nothing was thrown; it does not throw or return, so the remaining
            // cases still run.
            ADD_FAILURE() << c.shown << ": no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.fault(), Fault::UnknownAnchor);
            EXPECT_NE(std::string(e.what()).find(c.shown), std::string::npos) << e.what();
        }
    }
}

// A label and a number that name one item are refused, with both names.
TEST(Anchors, OneItemNamedTwiceIsRefused) {
    try {
        // "item6" stands second in LABELS, so both names lead to item 2.
        resolve_anchors(LABELS, std::vector<AnchorName>{label("item6"), number(2)});
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.anchor(), 1);
        EXPECT_NE(std::string(e.what()).find("anchors \"item6\" and number 2 both name item 2"),
                  std::string::npos)
            << e.what();
    }
}

}  // namespace
}  // namespace torvex::linking
