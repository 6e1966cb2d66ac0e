// Job files: what a complete job reads into, how overrides replace keys, and
// the faults of bad jobs, each with its place and all of them at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "job/keys.hpp"
#include "job/read_job.hpp"
#include "support/run_torvex.hpp"
#include "support/scratch.hpp"
#include "support/record_files.hpp"

namespace torvex::job {
namespace {

using testing::ScratchDir;

// A job that reads cleanly: two record-format files beside it.
const std::string BASE = R"job(title = "Grade 4 against grade 5"
[model]
parameters = 2
metric = "normal"
items = 3
[reference]
file = "g4.par"
format = "(2F10.4)"
[focal]
file = "g5.par"
format = "(2F10.4)"
skip = 1
[outputs]
report = "report.out"
)job";

// The base job with matrices, which replication needs.
const std::string WITH_MATRICES = [] {
    // BASE is copied, so the constant itself stays as the other tests need it. BASE stands above
    // in the same source file and is therefore initialised first.
    std::string text = BASE;
    return text.replace(text.find("items = 3\n"), 10, "items = 3\nmatrices = true\n");
}();

// Fixture for tests that read a job from a real file. GoogleTest builds a new object for each
// test, so files put into the folder by one test are not in the next one's.
class JobFile : public ::testing::Test {
protected:
    // Puts the two files that BASE names beside the job, since a file that cannot be opened is a
    // fault of its own. Each holds a single record although BASE says three items, and the tests
    // still expect no fault: reading a job does not compare the contents with the count. The
    // header line in g5.par is what skip = 1 passes over.
    void SetUp() override {
        scratch.put("g4.par", "    1.0000    0.5000\n");
        scratch.put("g5.par", "header\n    1.0000    0.5000\n");
    }
    // Writes the text as job.toml and reads it back, with the overrides given in the form of the
    // command line. The name is the same on each call, so a second read within a test replaces the
    // job of the first; a Reading is returned by value and outlives that.
    Reading read(const std::string& text, const std::vector<std::string>& overrides = {}) {
        return read_job(scratch.put("job.toml", text), overrides, testing::record_files());
    }
    // The faults as lines, for messages of failed expectations.
    static std::string listed(const Reading& r) {
        // One line for each fault, in the order of the reading. With no faults the text is empty.
        std::string text;
        for (const Diagnostic& f : r.faults) text += f.text() + "\n";
        return text;
    }
    // Holds the job and the files it names. Relative paths in a job are expected to resolve
    // against this folder, which is why expectations are written with scratch.file.
    ScratchDir scratch;
};

// Gives a value to keys of each table that can stand together and checks where they land. There is
// no [equating] table because the linking method computes those constants, and giving both is a
// fault.
TEST_F(JobFile, CompleteJobReadsEveryKey) {
    // The report goes to out/report.out, and an output folder that does not exist is a fault, so
    // it has to be made before the job is read.
    std::filesystem::create_directory(scratch.path() / "out");
    // Some values are written in a second accepted form on purpose: parameters as the text "3PL"
    // instead of 3, the format as "CSV" in capitals, and anchors that mix a label with a number.
    const Reading r = read(R"job(title = "Link"
[model]
parameters = "3PL"
fixed_c = true
d = 1.7
matrices = true
items = 3
[reference]
file = "g4.par"
format = "(3F10.4/3F10.4)"
skip = 2
[focal]
file = "g5.par"
format = "CSV"
[interval]
theta = [-3, 2.5]
[outputs]
report = "out/report.out"
csv = "items.csv"
json = "run.json"
[linking]
method = "stocking-lord"
anchors = ["Q1", 7]
adjust = "holm"
alpha = 0.1
[linking.criterion]
points = 21
range = [-3, 3]
weights = "normal"
symmetric = true
[linking.purify]
enabled = true
statistic = "z-esa"
alpha = 0.01
adjust = "bh"
max_rounds = 4
)job");
    // Stops here when there are faults, so that the expectations below are not tried on a job that
    // was only partly read.
    ASSERT_TRUE(r.faults.empty()) << listed(r);
    const Job& job = r.job;
    EXPECT_EQ(job.title, "Link");
    // The parameter count and fixed_c are stored together as one model value; model_info gives
    // both back from it.
    EXPECT_EQ(model_info(job.run.model).parameters, 3);
    EXPECT_TRUE(model_info(job.run.model).fixed_c);
    // D is held in single precision, so the expected value is 1.7f; the double 1.7 is a different
    // number and would not compare equal.
    EXPECT_EQ(job.run.D, 1.7f);
    EXPECT_TRUE(job.run.has_matrices);
    EXPECT_EQ(job.items, 3);
    // The path is resolved against the job's folder, while the spelling in the job is kept apart
    // in written.
    EXPECT_EQ(job.reference.path, scratch.file("g4.par"));
    EXPECT_EQ(job.reference.written, "g4.par");
    EXPECT_EQ(job.reference.form, FileForm::Record);
    EXPECT_EQ(job.reference.format, "(3F10.4/3F10.4)");
    EXPECT_EQ(job.reference.skip, 2);
    EXPECT_EQ(job.focal.form, FileForm::Csv);
    // The focal table gives no skip, and the 2 of the reference table must not carry over to it.
    EXPECT_EQ(job.focal.skip, 0);
    // Without an [equating] table the constants are A = 1 and K = 0, which leave a scale
    // unchanged.
    EXPECT_EQ(job.run.equating.A, 1.0f);
    EXPECT_EQ(job.run.equating.K, 0.0f);
    EXPECT_EQ(job.run.theta_low, -3.0f);
    EXPECT_EQ(job.run.theta_high, 2.5f);
    EXPECT_EQ(job.outputs.report, scratch.file("out/report.out"));
    EXPECT_EQ(job.outputs.csv, scratch.file("items.csv"));
    // No html key was given, so this output stays unset while the others hold paths.
    EXPECT_FALSE(job.outputs.html);
    const linking::Settings& l = job.linking;
    EXPECT_EQ(l.method, linking::Method::StockingLord);
    // An assertion rather than an expectation, because the next lines index both elements.
    ASSERT_EQ(l.anchors.size(), 2u);
    // A text among the anchors is kept as a label and a whole number as an item number, so "Q1"
    // and 7 fill different members.
    EXPECT_EQ(l.anchors[0].label, "Q1");
    EXPECT_EQ(l.anchors[1].number, 7);
    EXPECT_EQ(l.adjust, linking::Adjustment::Holm);
    EXPECT_EQ(l.criterion.points, 21);
    EXPECT_EQ(l.criterion.lo, -3.0);
    EXPECT_TRUE(l.criterion.normal_weights);
    EXPECT_TRUE(l.criterion.symmetric);
    EXPECT_TRUE(l.purify.enabled);
    EXPECT_EQ(l.purify.statistic, linking::FlagStatistic::ZEsa);
    // The linking levels are doubles, unlike the single-precision values of run: 0.01 passed
    // through a float would no longer equal this literal.
    EXPECT_EQ(l.purify.alpha, 0.01);
    EXPECT_EQ(l.purify.adjust, linking::Adjustment::BenjaminiHochberg);
    EXPECT_EQ(l.alpha, 0.1);
    EXPECT_EQ(l.purify.max_rounds, 4);
}

// The outputs' level and purification's are apart; a job that gives only
// linking.purify.alpha, which once set both, keeps its flags at that level.
// Purification's p-values are unadjusted unless it names an adjustment.
TEST_F(JobFile, LevelsOfTheOutputsAndOfPurification) {
    // The second and third rows belong together: a purification level of 0.01 alone also sets the
    // outputs' level to 0.01, but beside an alpha of 0.1 under [linking] the two stay 0.1 and
    // 0.01. The last row shows that an adjustment named for purification does not spread to the
    // outputs.
    const struct {
        const char* linking;
        double alpha, purify_alpha;
        linking::Adjustment adjust, purify_adjust;
    } cases[] = {
        {"", 0.05, 0.05, linking::Adjustment::None, linking::Adjustment::None},
        {"[linking.purify]\nalpha = 0.01\n", 0.01, 0.01, linking::Adjustment::None,
         linking::Adjustment::None},
        {"[linking]\nalpha = 0.1\nadjust = \"holm\"\n[linking.purify]\nalpha = 0.01\n", 0.1,
         0.01, linking::Adjustment::Holm, linking::Adjustment::None},
        {"[linking.purify]\nadjust = \"bonferroni\"\n", 0.05, 0.05, linking::Adjustment::None,
         linking::Adjustment::Bonferroni},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.linking);
        // The row's text follows the last table of BASE, so it opens tables of its own and changes
        // no earlier key. No row names a linking method: alpha and adjust are accepted without
        // one, whereas anchors are not.
        const Reading r = read(BASE + c.linking);
        ASSERT_TRUE(r.faults.empty()) << listed(r);
        const linking::Settings& l = r.job.linking;
        EXPECT_EQ(l.alpha, c.alpha);
        EXPECT_EQ(l.purify.alpha, c.purify_alpha);
        EXPECT_EQ(l.adjust, c.adjust);
        EXPECT_EQ(l.purify.adjust, c.purify_adjust);
    }
}

// [replication] asks for replication: absent, it is off; present, its keys
// or their defaults; without matrices it is refused.
TEST_F(JobFile, ReplicationSection) {
    // Matrices alone do not turn replication on; the table has to be there.
    EXPECT_FALSE(read(WITH_MATRICES).job.replication.has_value());
    // A header with no key under it is enough to ask for replication, and the result must equal a
    // default-constructed Settings.
    const Reading defaults = read(WITH_MATRICES + "[replication]\n");
    ASSERT_TRUE(defaults.faults.empty()) << listed(defaults);
    ASSERT_TRUE(defaults.job.replication.has_value());
    EXPECT_EQ(*defaults.job.replication, replication::Settings{});
    // The overrides create the table by themselves, as the job text has none. The seed is 2^53 +
    // 1, which a double cannot hold: read through floating point it would become 9007199254740992.
    // The capital in "Cervantes" checks that the name is matched without regard to case.
    const Reading given = read(WITH_MATRICES, {"replication.draws=250",
                                               "replication.seed=9007199254740993",
                                               "replication.null=\"Cervantes\""});
    ASSERT_TRUE(given.faults.empty()) << listed(given);
    EXPECT_EQ(given.job.replication->draws, 250);
    EXPECT_EQ(given.job.replication->seed, 9007199254740993u);
    EXPECT_EQ(given.job.replication->null, replication::Null::Cervantes);
    // The same override on the job without matrices must give this one fault and no others.
    const Reading unmatched = read(BASE, {"replication.draws=250"});
    ASSERT_EQ(unmatched.faults.size(), 1u) << listed(unmatched);
    EXPECT_NE(unmatched.faults[0].message.find("replication draws the item parameters from their "
                                               "sampling variances, which the run reads only "
                                               "with matrices"),
              std::string::npos);
}

// A linking method on the command line wins over the job file's [equating];
// within the job file, or on the command line alone, the two contradict.
TEST_F(JobFile, MethodOnTheCommandLineSetsTheGivenConstantsAside) {
    const std::string given = BASE + "[equating]\na = 1.1\nk = -0.2\n";
    // The constants stay in the job file and the method comes from the command line: no fault, but
    // given_constants_unused records that 1.1 and -0.2 are set aside.
    const Reading set = read(given, {"linking.method=haebara"});
    ASSERT_TRUE(set.faults.empty()) << listed(set);
    EXPECT_TRUE(set.job.given_constants_unused);
    EXPECT_EQ(set.job.linking.method, linking::Method::Haebara);
    // Without the override the constants are in use, so the mark must be off.
    EXPECT_FALSE(read(given).job.given_constants_unused);
    // Both now come from the command line, so neither outranks the other and the contradiction is
    // a fault. The same clash inside a job file is among the bad jobs below.
    const Reading both = read(BASE, {"equating.a=1.1", "linking.method=haebara"});
    ASSERT_EQ(both.faults.size(), 1u) << listed(both);
    EXPECT_NE(both.faults[0].message.find("computes the equating constants"), std::string::npos);
}

// Reads BASE with only the equating constants added, so the remaining expectations show what BASE
// sets and what left-out keys become. The f suffixes matter: 1.1 and -0.2 have no exact binary
// form, and the stored floats equal the float literals but not the doubles.
TEST_F(JobFile, DefaultsAndStoredSinglePrecision) {
    const Reading r = read(BASE + "[equating]\na = 1.1\nk = -0.2\n");
    ASSERT_TRUE(r.faults.empty()) << listed(r);
    EXPECT_EQ(r.job.title, "Grade 4 against grade 5");
    // The job gives no d; this value comes from metric = "normal".
    EXPECT_EQ(r.job.run.D, 1.703f);
    EXPECT_FALSE(model_info(r.job.run.model).fixed_c);
    EXPECT_FALSE(r.job.run.has_matrices);
    EXPECT_EQ(r.job.run.equating.A, 1.1f);
    EXPECT_EQ(r.job.run.equating.K, -0.2f);
    // There is no [interval] table, so the ends are the defaults -4 and 4.
    EXPECT_EQ(r.job.run.theta_low, -4.0f);
    EXPECT_EQ(r.job.run.theta_high, 4.0f);
    EXPECT_EQ(r.job.focal.skip, 1);
    EXPECT_EQ(r.job.linking.method, linking::Method::Given);
}

TEST_F(JobFile, OverridesReplaceAddAndTakeBareWordsAsText) {
    // The list mixes the accepted forms: an array, a bare word that is no TOML value, a number
    // replacing the 2 of BASE, spaces around the equals sign, and a quoted text. The criterion's
    // points come before the method they need, so this passes only if the job is checked after all
    // overrides are in.
    const Reading r = read(BASE, {"interval.theta=[-3,3]", "outputs.csv=items.csv",
                                  "model.parameters=1", "title = Form 2024",
                                  "linking.criterion.points=5", "linking.method=haebara",
                                  "outputs.json=\"a b.json\""});
    ASSERT_TRUE(r.faults.empty()) << listed(r);
    EXPECT_EQ(r.job.run.theta_low, -3.0f);
    EXPECT_EQ(r.job.run.theta_high, 3.0f);
    EXPECT_EQ(model_info(r.job.run.model).parameters, 1);
    // The spaces around the equals sign are dropped, and the one inside the title is kept.
    EXPECT_EQ(r.job.title, "Form 2024");
    EXPECT_EQ(r.job.linking.criterion.points, 5);
    // Paths of the command line are taken from the current folder.
    EXPECT_EQ(r.job.outputs.csv, "items.csv");
    // The quotes belong to the TOML text and are not part of the path.
    EXPECT_EQ(r.job.outputs.json, "a b.json");
    // The report is still the one from the job file, so it resolves against the job's folder,
    // unlike the two paths above it.
    EXPECT_EQ(r.job.outputs.report, scratch.file("report.out"));
}

TEST_F(JobFile, FaultsOfOverridesNameTheSetting) {
    // Each override is wrong in its own way, and each must give one fault. "many" is taken as a
    // text and then has the wrong type; interval=3 puts a number where a table belongs; \xE9 alone
    // is not valid UTF-8; the quoted "metric.x" is a single key with a dot in it. The misspelt
    // metrc adds no missing key, because BASE still has its metric.
    const Reading r = read(BASE, {"model.items=many", "interval=3", "noequals", "a..b=1",
                                  "model.metrc=normal", "title=caf\xE9",
                                  "model.\"metric.x\"=1"});
    ASSERT_EQ(r.faults.size(), 7u) << listed(r);
    for (const Diagnostic& f : r.faults) {
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(f.place.setting.rfind("--set ", 0), 0u) << listed(r);
        // An override has no line in the job file; 0 stands for that.
        EXPECT_EQ(f.place.line, 0);
    }
    const std::string all = listed(r);
    EXPECT_NE(all.find("--set model.items=many: model.items: expected a whole number, found "
                       "a text"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("interval: expected a table"), std::string::npos) << all;
    EXPECT_NE(all.find("--set noequals: an override is dotted.key=value"), std::string::npos);
    EXPECT_NE(all.find("\"a..b\" is not a key"), std::string::npos) << all;
    EXPECT_NE(all.find("unknown key \"model.metrc\"; the nearest known key is \"model.metric\""),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("the value cannot be read"), std::string::npos) << all;
    EXPECT_NE(all.find("unknown key \"model.metric.x\""), std::string::npos) << all;
}

// A bad job: the job text (BASE with one change), the line and column the
// fault points at (0 when it has no place), part of its message, and how
// many faults the change makes in all.
struct BadJob {
    // Also the source of the test's name, so descriptions have to stay distinct: GoogleTest needs
    // unique names within a suite.
    const char* description;
    std::string text;
    // Lines and columns count from 1, which leaves 0 free to mean no place.
    int line;
    int column;
    const char* message;
    // Stands last with a default, so the rows with a single fault can leave it out.
    std::size_t faults = 1;
};

// Replaces the first occurrence only. The format line "(2F10.4)" stands in BASE twice, so a case
// that means one of them includes the following line, [focal] or skip, in the text to find.
std::string with(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    // Throws instead of returning the text unchanged; otherwise an edit of BASE could leave a case
    // reading a good job without saying why it fails.
    if (at == std::string::npos) throw std::runtime_error("no " + from + " in the job");
    return text.replace(at, from.size(), to);
}

// Takes the files and read() from JobFile and adds the row as a parameter, so each row runs as a
// test with a folder of its own.
class BadJobs : public JobFile, public ::testing::WithParamInterface<BadJob> {};

TEST_P(BadJobs, NamesThePlaceAndWhatWouldBeRight) {
    const BadJob& c = GetParam();
    const Reading r = read(c.text);
    // The exact count comes first: a change that sets off further faults fails here even when the
    // expected one is among them.
    ASSERT_EQ(r.faults.size(), c.faults) << listed(r);
    // Searched by message, as a row may make several faults and its text need not belong to the
    // first.
    const auto found = std::find_if(r.faults.begin(), r.faults.end(), [&](const Diagnostic& f) {
        return f.message.find(c.message) != std::string::npos;
    });
    // Must stop the test, since the iterator is dereferenced next.
    ASSERT_NE(found, r.faults.end()) << listed(r);
    const Diagnostic& f = *found;
    EXPECT_EQ(f.place.file, scratch.file("job.toml"));
    EXPECT_EQ(f.place.line, c.line) << f.message;
    EXPECT_EQ(f.place.column, c.column) << f.message;
    EXPECT_NE(f.message.find(c.message), std::string::npos) << f.message;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BadJobs,
    ::testing::Values(
        BadJob{"syntax error", with(BASE, "items = 3", "items = [3"), 6, 1,
               "not a valid TOML document"},
        BadJob{"unknown key with the nearest one", with(BASE, "metric =", "metrc ="), 4, 9,
               "unknown key \"model.metrc\"; the nearest known key is \"model.metric\"", 2},
        BadJob{"known key in the wrong table", with(BASE, "title =", "items = 3\ntitle ="), 1,
               9, "unknown key \"items\"; the nearest known key is \"model.items\""},
        BadJob{"wrong type", with(BASE, "items = 3", "items = \"3\""), 5, 9,
               "model.items: expected a whole number, found a text"},
        BadJob{"fraction for a count", with(BASE, "items = 3", "items = 3.0"), 5, 9,
               "expected a whole number, found 3, a number written with a fraction or an exponent"},
        BadJob{"parameters not 1, 2 or 3", with(BASE, "parameters = 2", "parameters = 4"), 3,
               14, "model.parameters: must be 1, 2 or 3"},
        BadJob{"fixed c with two parameters", with(BASE, "metric", "fixed_c = true\nmetric"),
               4, 11, "three-parameter model only"},
        BadJob{"metric misspelt", with(BASE, "\"normal\"", "\"normall\""), 4, 10,
               "must be \"logistic\" or \"normal\", not \"normall\""},
        BadJob{"metric and d", with(BASE, "metric", "d = 1.7\nmetric"), 4, 5,
               "either model.metric or model.d"},
        BadJob{"d not positive", with(BASE, "metric = \"normal\"", "d = -1.7"), 4, 5,
               "model.d: must be a positive number"},
        BadJob{"missing metric", with(BASE, "metric = \"normal\"\n", ""), 2, 1,
               "missing key \"model.metric\""},
        BadJob{"missing model", with(BASE, "[model]\nparameters = 2\nmetric = \"normal\"\n"
                                           "items = 3\n", ""), 0, 0,
               "missing key \"model.parameters\"", 3},
        BadJob{"items needed by a record format", with(BASE, "items = 3\n", ""), 2, 1,
               "missing key \"model.items\""},
        BadJob{"no draws", WITH_MATRICES + "[replication]\ndraws = 0\n", 17, 9,
               "replication.draws: must be a whole number of draws from 1 to 1000000, not 0"},
        BadJob{"negative seed", WITH_MATRICES + "[replication]\nseed = -1\n", 17, 8,
               "replication.seed: the seed is a whole number of 0 or more"},
        BadJob{"unknown null", WITH_MATRICES + "[replication]\nnull = \"raju\"\n", 17, 8,
               "must be \"oshima\" or \"cervantes\", not \"raju\""},
        BadJob{"relinking given constants", WITH_MATRICES + "[replication]\nrelink = true\n", 17, 10,
               "replication.relink: linking again in every draw needs A and K linked from "
               "anchors"},
        BadJob{"zero items", with(BASE, "items = 3", "items = 0"), 5, 9,
               "model.items: must be a whole number of items from 1 to 10000000, not 0"},
        BadJob{"negative skip of a table",
               with(BASE, "format = \"(2F10.4)\"\nskip = 1", "format = \"csv\"\nskip = -1"),
               12, 8,
               "focal.skip: a table's count of lines before the header must be 0 or more, "
               "not -1"},
        BadJob{"missing file", with(BASE, "file = \"g4.par\"\n", ""), 6, 1,
               "missing key \"reference.file\""},
        BadJob{"file that cannot be opened", with(BASE, "g5.par", "g6.par"), 10, 8,
               "focal.file: cannot open"},
        BadJob{"record format unclosed", with(BASE, "format = \"(2F10.4)\"\n[focal]",
                                              "format = \"(2F10.4\"\n[focal]"),
               8, 10, "\"(2F10.4\" cannot be used: at column"},
        BadJob{"record format for integers", with(BASE, "format = \"(2F10.4)\"\n[focal]",
                                                  "format = \"(2I10)\"\n[focal]"),
               8, 10, "I does not fit item 1, a real"},
        BadJob{"neither format nor form", with(BASE, "format = \"(2F10.4)\"\nskip",
                                               "format = \"tsv\"\nskip"),
               11, 10, "or \"csv\" or \"table\""},
        BadJob{"A zero", BASE + "[equating]\na = 0\n", 16, 5,
               "equating.a: must be a positive number"},
        BadJob{"A beyond single precision", BASE + "[equating]\na = 1e39\n", 16, 5,
               "must be a finite number within single precision"},
        BadJob{"K not finite", BASE + "[equating]\nk = nan\n", 16, 5,
               "equating.k: must be a finite number"},
        BadJob{"interval end not finite", BASE + "[interval]\ntheta = [-inf, 4]\n", 16, 9,
               "both ends must be finite"},
        BadJob{"interval of one end", BASE + "[interval]\ntheta = [4]\n", 16, 9,
               "expected two numbers in brackets, such as [-4, 4], found an array of 1 values"},
        BadJob{"output is an input", with(BASE, "report.out", "g4.par"), 14, 10,
               "is the file of reference.file; inputs are never written"},
        BadJob{"output is the job", with(BASE, "report.out", "job.toml"), 14, 10,
               "is the job file"},
        BadJob{"two outputs in one file", BASE + "csv = \"./report.out\"\n", 15, 7,
               "is also outputs.report"},
        BadJob{"output folder missing", with(BASE, "report.out", "no/report.out"), 14, 10,
               "does not exist"},
        BadJob{"no output", with(BASE, "report = \"report.out\"\n", ""), 13, 1,
               "the job writes nothing"},
        BadJob{"linking method unknown", BASE + "[linking]\nmethod = \"mean\"\n", 16, 10,
               "\"given\", \"mean-mean\", \"mean-sigma\", \"haebara\", \"stocking-lord\" or "
               "\"concurrent\""},
        BadJob{"constants given and computed",
               BASE + "[equating]\na = 1.1\n[linking]\nmethod = \"mean-sigma\"\n", 16, 5,
               "the linking method computes the equating constants"},
        BadJob{"anchors without a method", BASE + "[linking]\nanchors = [1]\n", 16, 11,
               "used only by a linking method"},
        BadJob{"anchor of another type",
               BASE + "[linking]\nmethod = \"mean-mean\"\nanchors = [1, true]\n", 17, 15,
               "expected an item label (a text) or an item number, found true or false"},
        BadJob{"anchor named twice",
               BASE + "[linking]\nmethod = \"mean-mean\"\nanchors = [\"Q1\", \"Q1\"]\n", 17, 18,
               "\"Q1\" is named twice"},
        BadJob{"criterion for a moment method",
               BASE + "[linking]\nmethod = \"mean-mean\"\n[linking.criterion]\npoints = 9\n",
               17, 1, "\"haebara\" and \"stocking-lord\" methods only"},
        BadJob{"purification with given constants",
               BASE + "[linking.purify]\nenabled = true\nstatistic = \"cua\"\nthreshold = 0.2\n",
               16, 11, "needs a linking method"},
        BadJob{"purification statistic that needs matrices",
               BASE + "[linking]\nmethod = \"haebara\"\n[linking.purify]\nenabled = true\n"
                      "statistic = \"chi-square\"\n",
               19, 13, "needs the variances and covariances"},
        BadJob{"linking-aware purification statistic without matrices",
               BASE + "[linking]\nmethod = \"haebara\"\n[linking.purify]\nenabled = true\n"
                      "statistic = \"z-h-linked\"\n",
               19, 13, "purification by Z(H) with the linking error needs the variances"},
        BadJob{"area statistic without a threshold",
               BASE + "[linking]\nmethod = \"haebara\"\n[linking.purify]\nenabled = true\n"
                      "statistic = \"eua\"\n",
               17, 1, "missing key \"linking.purify.threshold\""},
        BadJob{"reversed interval", BASE + "[interval]\ntheta = [3, -3]\n", 16, 9,
               "the lower end comes first and the ends differ (THETA1 < THETA2), not [3, -3]"},
        BadJob{"empty interval", BASE + "[interval]\ntheta = [1, 1.0]\n", 16, 9,
               "not [1, 1]"},
        BadJob{"A under the one-parameter model",
               with(BASE, "parameters = 2", "parameters = 1") + "[equating]\na = 1.1\n", 16, 5,
               "equating.a: the one-parameter model takes A = 1 (only K moves the focal group's "
               "difficulties), not 1.1"},
        BadJob{"empty anchor list", BASE + "[linking]\nmethod = \"mean-mean\"\nanchors = []\n",
               17, 11, "linking.anchors: an empty list names no anchor"},
        BadJob{"outputs' alpha out of range", BASE + "[linking]\nalpha = 0\n", 16, 9,
               "between 0 and 1, not 0"},
        BadJob{"alpha out of range",
               BASE + "[linking]\nmethod = \"haebara\"\n[linking.purify]\nalpha = 1.5\n", 18, 9,
               "between 0 and 1"}),
    [](const ::testing::TestParamInfo<BadJob>& info) {
        // The descriptions hold spaces, commas and apostrophes, which GoogleTest does not allow in
        // a test name, so they pass through case_name.
        return testing::case_name(info.param.description);
    });

// Four changes of different kinds, a value, a file, a key's name and an added table, must be
// reported together and sorted by line, whatever stage of the reading finds them.
TEST_F(JobFile, EveryFaultAtOnceInFileOrder) {
    std::string text = with(BASE, "parameters = 2", "parameters = 0");
    text = with(text, "g4.par", "missing.par");
    // skip may be left out, so the misspelling counts once, as an unknown key. The misspelt metric
    // among the bad jobs counts twice because metric is required.
    text = with(text, "skip = 1", "skp = 1");
    text += "[equating]\na = -1\n";
    const Reading r = read(text);
    ASSERT_EQ(r.faults.size(), 4u) << listed(r);
    // The lines are those of BASE: 3 for parameters, 7 for the reference file, 12 for the focal
    // skip, then the added 16.
    EXPECT_EQ(r.faults[0].place.line, 3);
    EXPECT_EQ(r.faults[1].place.line, 7);
    EXPECT_EQ(r.faults[2].place.line, 12);
    EXPECT_EQ(r.faults[3].place.line, 16);
    EXPECT_NE(r.faults[2].message.find("nearest known key is \"focal.skip\""), std::string::npos);
}

TEST_F(JobFile, FormatIsCheckedAgainstTheModelsItemRecord) {
    // Two values fit a two-parameter record without matrices; with matrices
    // the five values carry over by reversion, which the dialogue allows too.
    EXPECT_TRUE(read(BASE, {"model.matrices=true"}).faults.empty());
    // A format that spends its data descriptors and ends with a text
    // descriptor cannot serve input.
    const Reading r = read(BASE, {"reference.format=(2F10.4,'x')"});
    // Only the reference format was replaced, so the focal one adds no fault. Column 9 is the
    // opening quote of 'x': "(2F10.4" takes columns 1 to 7 and the comma column 8.
    ASSERT_EQ(r.faults.size(), 1u) << listed(r);
    EXPECT_NE(r.faults[0].message.find("at column 9 of the format, a text descriptor cannot be "
                                       "used for input"),
              std::string::npos)
        << listed(r);
}

// The table of job keys gives the value a job without a key gets: setting
// each key to that value reads the same job as leaving it out.
TEST_F(JobFile, LeftOutKeysGetTheValuesTheKeysTableGives) {
    // Takes out title and skip, optional keys that BASE sets, so that they are really left out in
    // the first of the two readings below.
    const std::string bare = with(with(BASE, "title = \"Grade 4 against grade 5\"\n", ""),
                                  "skip = 1\n", "");
    for (const KeySpec& key : job_keys()) {
        // An empty fallback means the table gives no value to compare with, as for a required key.
        if (key.fallback.empty()) continue;
        // The criterion belongs to the methods that minimise one.
        std::vector<std::string> settings;
        // Without a method that uses a criterion, setting one of these keys would be a fault and
        // not a default.
        if (key.path.starts_with("linking.criterion.")) settings.push_back("linking.method=haebara");
        // Replication's keys count within its table, which asks for it.
        if (key.path.starts_with("replication.")) {
            // Replication is turned on through another key than the one under test, in both
            // readings. For draws that is the seed; for the others it is draws.
            settings.push_back(key.path == "replication.draws" ? "replication.seed=1"
                                                               : "replication.draws=1000");
            // Replication is refused without matrices.
            settings.push_back("model.matrices=true");
        }
        // Has to be read before the next line adds the key, because both readings use the same
        // list of settings.
        Reading left_out = read(bare, settings);
        // The fallback goes in as an override, so its text in the table must be readable as a job
        // value.
        settings.push_back(std::string(key.path) + "=" + std::string(key.fallback));
        Reading given = read(bare, settings);
        ASSERT_TRUE(left_out.faults.empty()) << listed(left_out);
        ASSERT_TRUE(given.faults.empty()) << key.path << "\n" << listed(given);
        // The places record where keys were given, which differs between a key left out and one
        // set by an override. They are cleared so that the comparison is about values.
        for (Job* job : {&left_out.job, &given.job}) job->places.clear();
        // Compares the whole job, so a fallback that also changed some other member would be
        // noticed.
        EXPECT_TRUE(left_out.job == given.job) << key.path << " = " << key.fallback;
    }
}

TEST_F(JobFile, JobThatCannotBeOpened) {
    // Calls read_job directly, because read() would first create the job file.
    const Reading r = read_job(scratch.file("none.toml"), {}, testing::record_files());
    ASSERT_EQ(r.faults.size(), 1u);
    // The text is the path and the message with no line or column between them, since nothing was
    // read; the last part is the system's own wording for a missing file.
    EXPECT_EQ(r.faults[0].text(),
              scratch.file("none.toml") + ": cannot open the job file: No such file or directory");
}

}  // namespace
}  // namespace torvex::job
