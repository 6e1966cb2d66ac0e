// The CSV output: its columns, one row per item, empty cells where a
// statistic was not computed, RFC 4180 quoting and the shortest numbers.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "csv/write_csv.hpp"
#include "support/outcome_fixture.hpp"

namespace torvex::csv {
namespace {

// Renders a fixed two-item outcome through the CSV writer into a string stream and compares the
// text cell by cell, so no output file is involved. lines_of cuts that text at each line feed, so
// it suits only outcomes whose labels contain no line break. A closing line feed adds no extra
// entry, which is why a header and two items must give exactly three lines. Fields with line
// breaks are therefore checked on quoted directly, not through a whole row.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Header and rows are compared as whole lines, so adding, moving or renaming a column means
// editing all three expected texts together. A failed statistic leaves its cells empty and gives
// the reason in its status cell, but a NaN result is still written, as the CUA of item 2 shows.
TEST(WriteCsv, WritesTheHeaderAndOneRowPerItem) {
    std::ostringstream out;
    write_csv(testing::two_item_outcome(), out);
    const std::vector<std::string> lines = lines_of(out.str());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0],
              "number,label,"
              "reference_a,reference_b,reference_var_a,reference_cov_ab,reference_var_b,"
              "focal_a,focal_b,focal_var_a,focal_cov_ab,focal_var_b,"
              "focal_a_equated,focal_b_equated,"
              "chi,p_chi,p_chi_adjusted,flag_chi,status_chi,"
              "esa,var_esa,z_esa,p_esa,p_esa_adjusted,flag_esa,status_esa,"
              "eua,e_eua,mean_eua,var_eua,status_eua,"
              "h,var_h,z_h,p_h,p_h_adjusted,flag_h,status_h,"
              "csa,status_csa,cua,status_cua,"
              "chi_linked,p_chi_linked,p_chi_linked_adjusted,flag_chi_linked,status_chi_linked,"
              "var_esa_linked,z_esa_linked,p_esa_linked,p_esa_linked_adjusted,flag_esa_linked,"
              "status_esa_linked,"
              "var_h_linked,z_h_linked,p_h_linked,p_h_linked_adjusted,flag_h_linked,"
              "status_h_linked,"
              "ncdif,status_ncdif,cdif,status_cdif,signed_difference,status_signed_difference,"
              "unsigned_difference,status_unsigned_difference,ets_delta,ets_class,status_ets");
    // The equated focal cells agree with a slope of 1.1 and an intercept of -0.2: 2 / 1.1 =
    // 1.8181819 and 1.1 * 0.1 - 0.2 = -0.09. Scientific notation appears only where it is shorter:
    // 0.000407 stays fixed, while 7.88e-07 does not.
    EXPECT_EQ(lines[1],
              "1,\"Q1, part \"\"a\"\"\",1,0.1,0.01,0.001,0.04,2,0.1,0.01,0.001,0.04,"
              "1.8181819,-0.09,"
              "2.5,0.286505,0.286505,0,computed,"
              "1,0.08,3.535534,0.000407,0.000407,1,computed,"
              "1.126928,0.182,0.1825,0.0189,computed,"
              "1.126928,0.0521,4.94,7.88e-07,7.88e-07,1,computed,"
              "0.1,computed,0.598,computed,"
              ",,,,no_linking,,,,,,no_linking,,,,,,no_linking,"
              "0.0125,computed,0.0131,computed,0.0625,computed,0.09,computed,,,not_for_model");
    // Item 2: no chi-square and no H, an infinite Z and a CUA that is not a
    // number.
    EXPECT_EQ(lines[2],
              "2,Q2,1.1,-1.5,0.02,-0.002,0.05,1.21,-1.5,0.02,-0.002,0.05,1.1,-1.85,"
              ",,,,bad_determinant,"
              "-0.35,0,-inf,0,0,1,computed,"
              "0.35,0,0,0,computed,"
              ",,,,,,equal_discriminations,"
              "-0.3,computed,NaN,not_a_number,"
              ",,,,no_linking,,,,,,no_linking,,,,,,no_linking,"
              "0.003,computed,-6e-04,computed,-0.04,computed,0.04,computed,,,not_for_model");
}

// Only the run's model and matrices flag change; the item figures stay as in the first test, so
// the missing columns and empty cells must follow from those two settings.
TEST(WriteCsv, LeavesOutTheColumnsTheModelHasNot) {
    outcome::Outcome o = testing::two_item_outcome();
    o.run.model = ModelKind::OneParameter;
    o.run.has_matrices = false;
    std::ostringstream out;
    write_csv(o, out);
    const std::string header = lines_of(out.str())[0];
    // The comma matters: "_a" alone would also match p_chi_adjusted, which stays in the header.
    EXPECT_EQ(header.find("_a,"), std::string::npos) << header;
    EXPECT_EQ(header.find("reference_var"), std::string::npos) << header;
    EXPECT_EQ(header.find("focal_a_equated"), std::string::npos) << header;
    // Without matrices the signed area has no variance, Z or p-value.
    const std::string row = lines_of(out.str())[1];
    EXPECT_NE(row.find(",1,,,,,,computed,"), std::string::npos) << row;
}

// Padding spaces also force quotes, while an empty field stays bare.
TEST(WriteCsv, QuotesOnlyTheFieldsThatNeedIt) {
    const struct {
        const char* field;
        const char* written;
    } cases[] = {
        {"plain", "plain"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\rhere", "\"cr\rhere\""},
        {" padded ", "\" padded \""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(quoted(c.field), c.written) << c.field;
}

}  // namespace
}  // namespace torvex::csv
