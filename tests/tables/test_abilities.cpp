// The focal examinees' ability estimates: read under the table reader's
// rules (one column of the name, every row as long as the header, or every
// row one longer under R's write.table row names), each fault with its
// place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scratch.hpp"
#include "tables/abilities.hpp"

namespace torvex::tables {
namespace {

using testing::ScratchDir;

TEST(Abilities, FollowTheTableReadersRules) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<double> theta;  // when read
        std::string fault;          // the first fault's text, after the file name
    };
    const std::vector<Case> cases = {
        {"CSV, a missing cell counted", "id,theta\n1,0.5\n2,NA\n3,-1.25\n", {0.5, -1.25}, ""},
        {"row names of R's write.table", "\"theta\"\n\"1\" 0.5\n\"2\" -1\n", {0.5, -1.0}, ""},
        {"the column named twice", "theta theta\n0.1 0.2\n", {},
         ":1:2: dfit.file: the header row names the column \"theta\" twice (fields 1 and 2); "
         "keep one of them"},
        {"a row shorter than the header", "id,theta\n1,0.5\n2\n", {},
         ":3: dfit.file: the row has 1 fields, but the header names 2 columns"},
        {"a row longer than the header", "id,theta\n1,0.5\n2,0.1,9\n", {},
         ":3: dfit.file: the row has 3 fields, but the header names 2 columns"},
        {"UTF-16 text", std::string("\xFF\xFEt\0h\0\n\0", 8), {},
         ": dfit.file: the file of ability estimates is UTF-16 text (it starts with a UTF-16 "
         "byte-order mark)"},
    };
    ScratchDir scratch;
    for (const Case& c : cases) {
        const std::string path = scratch.put("theta.txt", c.bytes);
        const AbilitiesReading r = read_abilities(path, "theta", 100);
        if (c.fault.empty()) {
            EXPECT_TRUE(r.faults.empty()) << c.what << ": " << r.faults[0].text();
            EXPECT_EQ(r.theta, c.theta) << c.what;
            continue;
        }
        ASSERT_FALSE(r.faults.empty()) << c.what;
        EXPECT_EQ(r.faults[0].text().rfind(path + c.fault, 0), 0u) << c.what << ": "
                                                                   << r.faults[0].text();
    }
}

}  // namespace
}  // namespace torvex::tables
