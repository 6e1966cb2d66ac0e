// The closed-interval areas of batch runs at extreme parameters, through
// `torvex run`: the exact areas where the curves' single-precision
// antiderivatives lose every digit or their closed forms cancel.
#include <gtest/gtest.h>

#include <string>

#include "support/csv_text.hpp"
#include "support/run_torvex.hpp"
#include "support/scratch.hpp"

namespace torvex::e2e {
namespace {

using testing::csv_columns;
using testing::run_torvex_with;
using testing::ScratchDir;

TEST(BatchClosedAreas, ExactAtExtremeParametersOrSaidSo) {
    const struct {
        const char* parameters;  // 2 or 3
        const char* reference;   // a,b[,c]
        const char* focal;
        const char* csa;
        const char* cua;
    } cases[] = {
        // A curve at 0 and one at 1 over [-4, 4]: the old antiderivative in
        // single precision gave 0 and 0.
        {"2", "1,1e8", "1,-1e8", "-8", "8"},
        {"3", "1,1e9,0.2", "1,-1e9,0.2", "-6.4", "6.4"},
        // Two nearly flat curves 2.7 apart in b: they differ by about 1e-8
        // over the interval, still exact.
        {"2", "1e-8,1.3", "1e-8,4", "5.4e-08", "5.4e-08"},
        // Two curves 1e-30 apart in b, whose closed forms cancel entirely:
        // their difference integrated, 1e-30 (sigma(4) - sigma(-4)).
        {"2", "1,0", "1,1e-30", "9.640276e-31", "9.640276e-31"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        ScratchDir work;
        const std::string header = std::string(c.parameters) == "3" ? "label,a,b,c\n" : "label,a,b\n";
        work.put("ref.csv", header + "X," + c.reference + "\n");
        work.put("foc.csv", header + "X," + c.focal + "\n");
        work.put("j.toml", std::string("[model]\nparameters=") + c.parameters +
                               (std::string(c.parameters) == "3" ? "\nfixed_c=true" : "") +
                               "\nmetric=\"logistic\"\n[reference]\nfile=\"ref.csv\"\nformat="
                               "\"csv\"\n[focal]\nfile=\"foc.csv\"\nformat=\"csv\"\n[outputs]\ncsv="
                               "\"o.csv\"\n");
        const auto r = run_torvex_with(work.path(), {"run", "j.toml"});
        ASSERT_EQ(r.status, 0) << r.err << r.out;
        auto columns = csv_columns(work.read("o.csv"));
        EXPECT_EQ(columns["csa"][0], c.csa);
        EXPECT_EQ(columns["cua"][0], c.cua);
        EXPECT_EQ(columns["status_csa"][0], "computed");
        EXPECT_EQ(columns["status_cua"][0], "computed");
        EXPECT_NE(r.out.find("warnings: none"), std::string::npos) << r.out;
    }
}

}  // namespace
}  // namespace torvex::e2e
