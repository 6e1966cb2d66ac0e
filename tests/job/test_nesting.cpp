// The nesting of a job file as found from its bytes before it is parsed:
// each level the parser descends counts, texts and comments do not.
#include <gtest/gtest.h>

#include <string>

#include "job/nesting.hpp"

namespace torvex::job {
namespace {

TEST(Nesting, CountsTheLevelsTheParserDescends) {
    const struct {
        std::string document;
        int depth;
    } cases[] = {
        {"title = 1\n", 1},
        {"[a.b]\nc = [1]\n", 4},
        {"a.b.c = 1.5e3\n", 3},                       // a float's point is no key's
        {"x = [[1, 2], [3]]\n", 3},
        {"x = [\n  [1],\n  [2.5],\n]\ny = 1\n", 3},   // an array over lines
        {"t = {a = {b = 1}, c = 2}\n", 5},
        {"[[items]]\nname = 'q'\n", 3},
        {"s = \"[[[{{{a.b.c\"\n", 1},                 // brackets and dots in texts
        {"s = '''\n[[[[\n'''\n", 1},
        {"s = \"\\\"[[[\"\n", 1},                     // an escaped quote
        {"# [[[[a.b.c.d\nx = 1\n", 1},                // a comment
        {"\"a.b\".c = 1\n", 2},                       // a quoted key's dot
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        EXPECT_EQ(document_nesting(c.document, 32).depth, c.depth);
    }
}

TEST(Nesting, StopsAtTheFirstLevelBeyondTheLimitWithItsPlace) {
    const Nesting n = document_nesting("a = 1\nb = [[[[[[1]]]]]]\n", 4);
    EXPECT_EQ(n.depth, 5);
    EXPECT_EQ(n.line, 2);
    EXPECT_EQ(n.column, 8);
}

}  // namespace
}  // namespace torvex::job
