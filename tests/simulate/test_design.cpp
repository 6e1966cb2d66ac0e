// Design files: the grid of conditions they give, and every fault with its
// place (file:line:column) found in one pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "simulate/design.hpp"
#include "simulate/design_keys.hpp"
#include "simulate/engine.hpp"

namespace torvex::simulate {
namespace {

// Reads design texts and checks the conditions, the fingerprint and the faults that come out.
// Texts without a bank go through read_design_text under a made-up file name, while the bank tests
// write files and use read_design, since a bank is a file of its own. Accepted designs are
// followed further, into fingerprint and plan_of, to show which values identify a design and reach
// a replication. The last test compares the table of design keys with the documentation.
TEST(Design, GridOfFactorsLastFastest) {
    const DesignReading r = read_design_text(
        "d.toml",
        "[design]\nreplications = 7\nseed = 5\ntests = [\"esa\", \"LR\"]\n[factors]\n"
        "items = [10, 20]\nlinking = [\"mean-mean\", \"Haebara\"]\ndif_size = 0.5\n");
    ASSERT_TRUE(r.faults.empty()) << r.faults.front().text();
    const Design& d = r.design;
    EXPECT_EQ(d.replications, 7u);
    EXPECT_EQ(d.seed, 5u);
    // The text gives no alpha, so this is the default.
    EXPECT_EQ(d.alpha, 0.05);
    ASSERT_EQ(d.tests.size(), 2u);
    EXPECT_EQ(d.tests[0], simulate::Test::Esa);
    EXPECT_EQ(d.tests[1], simulate::Test::LikelihoodRatio);
    // 2 values of items times 2 of linking times 1 of dif_size give 4 conditions. The factor
    // written later changes faster, so conditions 0 and 1 share 10 items and differ in linking,
    // and condition 2 is the first with 20 items.
    ASSERT_EQ(d.conditions.size(), 4u);
    EXPECT_EQ(d.conditions[0].items, 10);
    EXPECT_EQ(d.conditions[1].linking, linking::Method::Haebara);
    EXPECT_EQ(d.conditions[2].items, 20);
    EXPECT_EQ(d.conditions[2].linking, linking::Method::MeanMean);
    // 0.2 of 10 items with DIF, the last two.
    EXPECT_EQ(d.conditions[0].dif_items(), 2);
    // Items are numbered from 0, so the two items with DIF out of 10 are 8 and 9, and 7 is the
    // last one without.
    EXPECT_TRUE(d.conditions[0].has_dif(9));
    EXPECT_FALSE(d.conditions[0].has_dif(7));
    // The fingerprint follows the design's values, not its seed or comments.
    const DesignReading again = read_design_text(
        "e.toml",
        "# the same\n[design]\nreplications = 7\nseed = 6\ntests = [\"esa\", \"lr\"]\n[factors]\n"
        "items = [10, 20]\nlinking = [\"mean-mean\", \"haebara\"]\ndif_size = [0.5]\n");
    // The second text also writes "lr" and "haebara" in another case and gives dif_size as a list
    // of one value, so the fingerprint must be taken from the values as read and not from the
    // text.
    EXPECT_EQ(fingerprint(again.design), fingerprint(d));
    const DesignReading other = read_design_text(
        "f.toml", "[design]\nreplications = 8\nseed = 5\ntests = [\"esa\", \"lr\"]\n[factors]\n"
                  "items = [10, 20]\nlinking = [\"mean-mean\", \"haebara\"]\ndif_size = [0.5]\n");
    // Only the replications differ in value here, 8 against 7, so that number is part of the
    // fingerprint.
    EXPECT_NE(fingerprint(other.design), fingerprint(d));
}

TEST(Design, FaultsWithTheirPlaces) {
    // Faults of a single value are placed at that value; those that arise between factors name the
    // whole condition. In the overlap case 0.7 of 10 items gives 7 with DIF, numbers 3 to 9, while
    // the 4 anchors are numbers 0 to 3, so item 3 would be both. The concurrent case gives no
    // anchors and so gets the default of 0.
    const struct {
        const char* text;
        const char* fault;
    } cases[] = {
        {"[design]\nreplications = 5\n", "d.toml:1:1: missing key \"design.seed\""},
        {"[design]\nreplications = 0\nseed = 1\n", "d.toml:2:16: design.replications: 0 is outside its range, 1 to 1000000"},
        {"[design]\nreplications = 2\nseed = 1\nrepetitions = 3\n",
         "d.toml:4:15: unknown key \"design.repetitions\"; did you mean \"design.replications\"?"},
        {"[design]\nreplications = 2\nseed = 1\n[factors]\nitems = [10, \"x\"]\n",
         "d.toml:5:14: factors.items: expected a whole number, found a text"},
        {"[design]\nreplications = 2\nseed = 1\n[factors]\nlinking = [\"haebara\", \"lord\"]\n",
         "d.toml:5:23: factors.linking: \"lord\" is none of \"mean-mean\", \"mean-sigma\", \"haebara\" or "
         "\"stocking-lord\""},
        {"[design]\nreplications = 2\nseed = 1\ntests = [\"h\", \"H\"]\n",
         "d.toml:4:15: design.tests: \"h\" is named twice"},
        {"[design]\nreplications = 2\nseed = 1\n[factors]\nitems = []\n",
         "d.toml:5:9: factors.items: give at least one value"},
        {"[design]\nreplications = 2\nseed = 1\n[factors]\nitems = [10]\nanchors = [4]\ndif_size = [1]\n"
         "dif_share = [0.7]\n",
         "d.toml:6:11: condition 1 (items 10, anchors 4, mean-mean, 2PL, separate): the anchors (the "
         "first items) and the DIF items (the last ones) overlap"},
        {"[design]\nreplications = 2\nseed = 1\n[factors]\ncalibration = [\"concurrent\"]\n",
         "d.toml:4:1: condition 1 (items 20, anchors 0, mean-mean, 2PL, concurrent): a concurrent "
         "calibration needs anchors"},
        {"[design]\nreplications = 2\nseed = 1\n[factors]\ndif_parameter = [\"c\"]\ndif_size = [0.1]\n",
         "condition 1 (items 20, anchors 0, mean-mean, 2PL, separate): DIF in c needs the 3PL"},
        {"[design\n", "d.toml:1:8: not a valid TOML document"},
    };
    std::vector<std::pair<std::string, std::string>> more;
    // Copied into strings because the texts added below are built at run time and cannot stand in
    // the table of literals.
    for (const auto& c : cases) more.emplace_back(c.text, c.fault);
    // Nested deeply enough to run a parser out of stack: refused before
    // any parser sees it, as a job file is.
    std::string dotted = "x";
    // Builds one dotted key of 100001 parts, which nests tables as deeply as the brackets below
    // nest arrays. Only the line of the fault is expected for these two, not its column or
    // wording.
    for (int k = 0; k < 100000; ++k) dotted += ".x";
    more.emplace_back("x = " + std::string(100000, '['), "d.toml:1:");
    more.emplace_back(dotted + " = 1\n", "d.toml:1:");
    for (const auto& [text, fault] : more) {
        const DesignReading r = read_design_text("d.toml", text);
        // Cut to 80 characters so that a failure does not print a text of 100000 characters or
        // more.
        ASSERT_FALSE(r.faults.empty()) << text.substr(0, 80);
        std::string all;
        for (const Diagnostic& d : r.faults) all += d.text() + "\n";
        EXPECT_NE(all.find(fault), std::string::npos) << all;
    }
    // Every fault at once.
    const DesignReading r = read_design_text(
        "d.toml", "[design]\nreplications = -1\nseed = 1.5\n[factors]\nmodel = [\"4PL\"]\n");
    // One fault for each bad value: -1 is out of range, 1.5 is not a whole number and 4PL is not a
    // known model. Reading must therefore go on after the first.
    EXPECT_EQ(r.faults.size(), 3u);
}

// A bank of true items: its rows are every replication's items (without
// an a column a = 1, without c, c = 0), its length the test's; its values
// enter the fingerprint; and what keeps a bank from serving is refused
// with its place.
TEST(Design, BankOfTrueItems) {
    // The process id keeps test processes running at the same time from writing into, or removing,
    // each other's directory.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("torvex_bank_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto write = [&](const std::string& name, const std::string& text) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed to a reader.
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    };
    write("bank.csv", "item,a,b\nq1,0.8,-1.5\nq2,1.2,-0.5\nq3,1.0,0.25\nq4,1.5,1\nq5,0.9,2\n");
    // Differs from bank.csv in one number only, the b of q5, so a changed fingerprint can come
    // only from the bank's values.
    write("shifted.csv", "item,a,b\nq1,0.8,-1.5\nq2,1.2,-0.5\nq3,1.0,0.25\nq4,1.5,1\nq5,0.9,2.5\n");
    write("rasch.txt", "b\n-1\n0\n0.5\n1\n");
    write("no_b.csv", "a\n1\n1\n1\n1\n");
    write("bad_a.csv", "a,b\n1,0\n-0.5,1\n1,2\n1,3\n");
    // The bank is given by its bare name, so it has to be looked up beside the design file and not
    // in the working directory.
    auto design = [&](const std::string& name, const std::string& bank, const std::string& factors) {
        return read_design(write(name, "[design]\nreplications = 2\nseed = 3\nbank = \"" + bank +
                                           "\"\n[factors]\n" + factors));
    };
    const DesignReading r = design("d.toml", "bank.csv", "dif_size = 0.5\n");
    ASSERT_TRUE(r.faults.empty()) << r.faults.front().text();
    ASSERT_EQ(r.design.conditions.size(), 1u);
    const Condition& c = r.design.conditions[0];
    // The design names no number of items; 5 is the number of rows in the bank.
    EXPECT_EQ(c.items, 5);
    const simulation::ReplicationPlan plan = plan_of(r.design, c, 1);
    ASSERT_TRUE(plan.truth.has_value());
    // The f suffixes are needed because the values are compared exactly: 0.8, 1.2 and 0.9 differ
    // between float and double. The b values below are exact in both, so they need none.
    EXPECT_EQ(plan.truth->a, (std::vector<double>{0.8f, 1.2f, 1.0f, 1.5f, 0.9f}));
    EXPECT_EQ(plan.truth->b, (std::vector<double>{-1.5, -0.5, 0.25, 1.0, 2.0}));
    EXPECT_EQ(plan.truth->c, std::vector<double>(5, 0.0));
    const DesignReading rasch = design("r.toml", "rasch.txt", "model = \"1PL\"\n");
    ASSERT_TRUE(rasch.faults.empty()) << rasch.faults.front().text();
    EXPECT_EQ(rasch.design.bank_a, std::vector<double>(4, 1.0));
    // Another bank's values, another design; the same values, the same.
    EXPECT_NE(fingerprint(design("s.toml", "shifted.csv", "dif_size = 0.5\n").design), fingerprint(r.design));
    // Writing out items = 5 only repeats the bank's length, so it must not change the fingerprint.
    EXPECT_EQ(fingerprint(design("t.toml", "bank.csv", "dif_size = 0.5\nitems = 5\n").design),
              fingerprint(r.design));
    const DesignReading drawn = read_design_text(
        "u.toml", "[design]\nreplications = 2\nseed = 3\n[factors]\nitems = 5\ndif_size = 0.5\n");
    // The same 5 items and dif_size without a bank are another design, since its items are drawn,
    // and its plan carries no true items.
    EXPECT_NE(fingerprint(drawn.design), fingerprint(r.design));
    EXPECT_FALSE(plan_of(drawn.design, drawn.design.conditions[0], 1).truth.has_value());
    const std::pair<std::string, std::string> refused[] = {
        {design("e1.toml", "bank.csv", "items = 6\n").faults.at(0).text(), "the bank holds 5 items"},
        {design("e2.toml", "bank.csv", "model = \"1PL\"\n").faults.at(0).text(), "every a of the bank to be 1"},
        {design("e3.toml", "no_b.csv", "").faults.at(0).text(), "has no b column"},
        {design("e4.toml", "bad_a.csv", "").faults.at(0).text(), "bad_a.csv:3: design.bank: item 2: a = -0.5"},
        {design("e5.toml", "none.csv", "").faults.at(0).text(), "none.csv"},
    };
    for (const auto& [text, part] : refused) EXPECT_NE(text.find(part), std::string::npos) << text;
    std::filesystem::remove_all(dir);
}

// docs/simulation.md names every key of the design table.
TEST(Design, EveryKeyIsDocumented) {
    // If the document cannot be opened the text stays empty and each key looked up below fails, so
    // a wrong path does not pass unnoticed.
    std::ifstream file(std::filesystem::path(TORVEX_SOURCE_DIR) / "docs" / "simulation.md");
    std::stringstream text;
    text << file.rdbuf();
    for (const DesignKey& key : design_keys()) {
        if (key.type == KeyType::Table) continue;
        // Drops the table's name, so "design.seed" is looked up as seed. A path without a dot
        // stays whole, because npos + 1 wraps round to 0.
        const std::string name(key.path.substr(key.path.find('.') + 1));
        // The backquotes are part of the search, so a key that is also an ordinary word does not
        // count as documented when it merely occurs in a sentence.
        EXPECT_NE(text.str().find("`" + name + "`"), std::string::npos) << key.path;
    }
}

}  // namespace
}  // namespace torvex::simulate
