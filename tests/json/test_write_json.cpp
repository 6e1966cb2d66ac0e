// The JSON output: the document's layout, null and status where a
// statistic was not computed, and numbers that read back to the same float.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <sstream>

#include "json/write_json.hpp"
#include "support/outcome_fixture.hpp"

namespace torvex::json {
namespace {

using json = nlohmann::ordered_json;  // keeps the order the writer chose

// Writes the fixture's outcome to a string and parses it back, so the tests judge the writer by
// its text alone. Text that is not valid JSON makes the parse throw and fails the test. The parsed
// tree keeps key order, so a dump() compared with a literal checks the order of the keys and the
// spelling of the numbers as well as the values. Each call builds a new document, and the last
// test skips it and hands floats straight to number().
json document() {
    std::ostringstream out;
    write_json(testing::two_item_outcome(), out);
    return json::parse(out.str());
}

TEST(WriteJson, HoldsTheRunAndItsItems) {
    const json doc = document();
    EXPECT_EQ(doc["version"], "1.0");
    EXPECT_EQ(doc["job"]["path"], "/jobs/job.toml");
    EXPECT_EQ(doc["job"]["reference"]["form"], "csv");
    // A const json must not be indexed by a key it lacks, so absence is asked with contains(); a
    // key present with null is a different result.
    EXPECT_FALSE(doc["job"]["reference"].contains("format"));
    EXPECT_EQ(doc["job"]["focal"]["format"], "(5F10.4)");
    EXPECT_EQ(doc["job"]["focal"]["skip"], 1);
    EXPECT_EQ(doc["job"]["outputs"]["csv"], "items.csv");
    EXPECT_TRUE(doc["job"]["outputs"]["json"].is_null());
    EXPECT_EQ(doc["model"]["name"], "2PL");
    EXPECT_EQ(doc["model"]["matrices"], true);
    // Compared as text: the float nearest 1.703, widened to double unchanged, would print as about
    // 1.70299995.
    EXPECT_EQ(doc["D"].dump(), "1.703");
    EXPECT_EQ(doc["interval"].dump(), "[-3.0,3.0]");
    EXPECT_TRUE(doc["linking"].is_null());
    // Fatal on a wrong count, because the lines below index into the array.
    ASSERT_EQ(doc["items"].size(), 2u);

    const json& first = doc["items"][0];
    EXPECT_EQ(first["number"], 1);
    EXPECT_EQ(first["label"], "Q1, part \"a\"");
    EXPECT_EQ(first["reference"].dump(),
              R"({"a":1.0,"b":0.1,"var_a":0.01,"cov_ab":0.001,"var_b":0.04})");
    EXPECT_EQ(first["focal_equated"].dump(), R"({"a":1.8181819,"b":-0.09})");
    EXPECT_EQ(first["chi"].dump(),
              R"({"value":2.5,"p":0.286505,"p_adjusted":0.286505,"flagged":false,"status":"computed"})");
    EXPECT_EQ(first["eua"].dump(),
              R"({"value":1.126928,"expected":0.182,"mean":0.1825,"variance":0.0189,)"
              R"("status":"computed"})");
    EXPECT_EQ(first["ncdif"].dump(), R"({"value":0.0125,"status":"computed"})");
    EXPECT_EQ(first["ets"].dump(), R"({"delta":null,"class":null,"status":"not_for_model"})");
    // The distribution and the test's DTF, before the items.
    EXPECT_EQ(doc["dfit"].dump(),
              R"({"ability":"normal","mean":0.0,"sd":1.0,"points":121,"reference_mean":0.0,)"
              R"("reference_sd":1.0,"items":2,"dtf":{"value":0.0125,"status":"computed",)"
              R"("replication":null}})");
}

TEST(WriteJson, GivesNullAndTheStatusWhereNothingWasComputed) {
    // Copied, not bound by reference: the document is a temporary that dies at the end of this
    // statement.
    const json second = document()["items"][1];
    EXPECT_EQ(second["chi"].dump(),
              R"({"value":null,"p":null,"p_adjusted":null,"flagged":null,"status":"bad_determinant"})");
    EXPECT_EQ(second["h"]["status"], "equal_discriminations");
    EXPECT_TRUE(second["h"]["value"].is_null());
    EXPECT_EQ(second["cua"].dump(), R"({"value":null,"status":"not_a_number"})");
    // JSON has no infinity and the library dumps one as null, which would look like a value not
    // computed; hence a string.
    EXPECT_EQ(second["esa"]["z"], "-inf");
}

// Every float written reads back, as a double rounded to float, to itself:
// a table of awkward values and a million random bit patterns.
TEST(WriteJson, NumbersReadBackToTheSameFloat) {
    auto reads_back = [](float f) {
        const json parsed = json::parse(number(f).dump());
        return static_cast<float>(parsed.get<double>()) == f;
    };
    // Among these are the smallest subnormal, the largest finite float and the smallest normal
    // one; 16777217 is 2^24 + 1, which a float rounds to 16777216.
    for (float f : {0.1f, 1.703f, -0.09f, 1e-45f, 3.4028235e38f, 1.17549435e-38f, 7.88e-7f,
                    16777217.0f, 0.0f, -0.0f}) {
        EXPECT_TRUE(reads_back(f)) << f;
    }
    // Reading back is not enough here: 0.10000000149011612 would also return the same float.
    EXPECT_EQ(number(0.1f).dump(), "0.1");
    std::mt19937 bits(20261222);
    int failures = 0;
    for (int i = 0; i < 1000000; ++i) {
        // Random bits, not random values, spread the floats over all exponents, subnormals
        // included.
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(bits()));
        // Infinities and NaNs, about 1 pattern in 256, are skipped; NaN would never equal itself.
        if (std::isfinite(f) && !reads_back(f)) ++failures;
    }
    EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace torvex::json
