// The bounds of batch runs and the agreement of check with run, end to end:
// every size beyond its bound is refused at once (exit 2, the bound in the
// message) by `check` and `run` alike, with the same standard error; a job
// with several faults lists its files' faults too.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/run_torvex.hpp"
#include "support/scratch.hpp"

namespace torvex::e2e {
namespace {

namespace fs = std::filesystem;
using testing::copy_inputs;
using testing::run_torvex_with;
using testing::RunResult;
using testing::ScratchDir;

// Supplies the record-format files that the refused cases start from. Its own job.toml is
// overwritten in the scratch directory, but two rows read that text back from here and change only
// model.items, so the example must go on holding 25 records in urban.par for the "after record 25,
// before item 26" message to hold.
const fs::path BASE_EXAMPLE = fs::path(TORVEX_SOURCE_DIR) / "examples" / "twopl_normal";

// A job of two CSV tables, t1.csv and t2.csv, with the lines `more` added.
std::string table_job(const std::string& more = "") {
    // `more` lands between the [focal] and [outputs] tables, so it must open with a table header
    // of its own and end with a newline. A bare key at its start would become a setting of
    // [focal], and a second [model] or [outputs] header would be a TOML error instead of the fault
    // under test.
    return "title = \"T\"\n[model]\nparameters = 2\nmetric = \"logistic\"\n"
           "[reference]\nfile = \"t1.csv\"\nformat = \"csv\"\n"
           "[focal]\nfile = \"t2.csv\"\nformat = \"csv\"\n" +
           more + "[outputs]\ncsv = \"items.csv\"\n";
}

// Both groups get this same text, so their three labels match and neither table adds a fault. A
// row that wants a faulty table puts its own bytes under t1.csv or t2.csv.
const std::string TABLE = "label,a,b\nQ1,1.0,0.5\nQ2,1.2,-0.1\nQ3,0.8,0.3\n";

// One row of the refusal table. It is an aggregate filled by position, so a change in the order of
// the fields has to be carried through to the rows below.
struct Refused {
    // Also the source of the test's name, so two rows must not share a description.
    const char* description;
    // Replaces the example's job.toml whole, and may be text that is not a valid job at all.
    std::string job;                           // job.toml, beside the example's files
    // Passed alike to check and run, so only options that both commands accept belong here.
    std::vector<std::string> arguments;        // after "job.toml"
    // Written after the default files, so a name such as t1.csv replaces the default table and a
    // new name such as vc.csv is added beside it.
    std::map<std::string, std::string> files;  // more files
    // Fragments, not whole lines. A count such as "(2 faults)" is listed where a row must also
    // show how many faults were reported.
    std::vector<std::string> messages;         // each on standard error
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the struct's namespace. Without it a failure would show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const Refused& c) { return out << c.description; }

class CheckAgreesWithRun : public ::testing::TestWithParam<Refused> {};

// Runs both commands with the same arguments in one scratch directory, check first. Comparing the
// whole of standard error catches a difference in the wording, order or number of faults that the
// listed fragments alone would miss.
TEST_P(CheckAgreesWithRun, BothRefuseWithTheSameMessages) {
    const Refused& c = GetParam();
    ScratchDir work;
    // The order of these writes matters: the example comes first, then the default tables and the
    // row's job, then the row's own files, and a later write replaces an earlier file of the same
    // name.
    copy_inputs(BASE_EXAMPLE, work.path());
    work.put("t1.csv", TABLE);
    work.put("t2.csv", TABLE);
    work.put("job.toml", c.job);
    for (const auto& [name, bytes] : c.files) work.put(name, bytes);
    std::vector<std::string> check_args{"check", "job.toml"}, run_args{"run", "job.toml"};
    check_args.insert(check_args.end(), c.arguments.begin(), c.arguments.end());
    run_args.insert(run_args.end(), c.arguments.begin(), c.arguments.end());

    const RunResult check = run_torvex_with(work.path(), check_args);
    const RunResult run = run_torvex_with(work.path(), run_args);

    EXPECT_EQ(check.status, 2) << check.err;
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(check.err, run.err);
    EXPECT_EQ(check.out, "");
    // Searching run's standard error is enough for both commands, since the two texts were
    // compared just above.
    for (const std::string& message : c.messages)
        EXPECT_NE(run.err.find(message), std::string::npos) << message << "\nin\n" << run.err;
    // This is the output that table_job names, so a refusal must come before any of it is written.
    EXPECT_FALSE(fs::exists(work.path() / "items.csv"));
}

// Builds a dotted key of `levels` parts: 3 gives "a.a.a", and anything below 2 gives "a". The k-th
// dot stands at column 2k, so in the row with 100000 parts on the job's second line, the expected
// position 2:64 is the 32nd dot, the one that leads to a 33rd level.
std::string deep_key(int levels) {
    std::string key = "a";
    for (int i = 1; i < levels; ++i) key += ".a";
    return key;
}

// Sizes are picked to pass one bound only: 5 << 20 characters exceed 4 MiB, 1100000 digits exceed
// a 1048576-byte line, and 33 parts are one more than 32 levels. For the normal weights, the
// density at 100, the near end of the range, is proportional to exp(-5000), which underflows to
// zero in a double. The UTF-16 text passes its length, 22, because a string built from the bare
// literal would stop at the first null byte; in it, \0001 is a null byte followed by the digit 1.
INSTANTIATE_TEST_SUITE_P(
    Jobs, CheckAgreesWithRun,
    ::testing::Values(
        Refused{"threads beyond the bound", table_job(), {"--threads", "100000"}, {},
                {"torvex: --threads takes from 1 to 1024 threads, not 100000"}},
        Refused{"no threads", table_job(), {"--threads", "0"}, {}, {"from 1 to 1024 threads, not 0"}},
        Refused{"items beyond the bound", testing::read_bytes(BASE_EXAMPLE / "job.toml"),
                {"--set", "model.items=2000000000"}, {},
                {"model.items: must be a whole number of items from 1 to 10000000, not 2000000000"}},
        Refused{"items within the bound but beyond the file",
                testing::read_bytes(BASE_EXAMPLE / "job.toml"), {"--set", "model.items=10000000"},
                {}, {"urban.par: the file ends after record 25, before item 26"}},
        Refused{"criterion points beyond the bound",
                table_job("[linking]\nmethod = \"haebara\"\n[linking.criterion]\n"
                          "points = 2147483647\n"),
                {}, {}, {"the criterion needs from 2 to 1000 ability points, not 2147483647"}},
        Refused{"purification rounds beyond the bound",
                table_job("[linking]\nmethod = \"mean-mean\"\n[linking.purify]\nenabled = true\n"
                          "statistic = \"cua\"\nthreshold = 0.3\nmax_rounds = 1000\n"),
                {}, {}, {"purification takes from 1 to 100 rounds, not 1000"}},
        Refused{"normal weights all zero",
                table_job("[linking]\nmethod = \"haebara\"\n[linking.criterion]\n"
                          "range = [100, 200]\nweights = \"normal\"\n"),
                {}, {}, {"the normal weights of the ability points are all zero over [100, 200]"}},
        Refused{"interval beyond the bound", table_job("[interval]\ntheta = [-1e6, 1e6]\n"), {},
                {}, {"interval.theta: both ends must lie within [-20, 20]"}},
        Refused{"one end beyond the bound", table_job(), {"--set", "interval.theta=[-3,20.5]"},
                {}, {"[-20, 20]", "not [-3, 20.5]"}},
        Refused{"dotted key nested too deep", "title = \"T\"\n" + deep_key(100000) + " = 1\n",
                {}, {}, {"job.toml:2:64: tables, arrays and dotted keys nest more than 32 levels"}},
        Refused{"arrays nested too deep", "x = " + std::string(40, '[') + std::string(40, ']'),
                {}, {}, {"job.toml:1:", "more than 32 levels"}},
        Refused{"table header nested too deep", "[" + deep_key(33) + "]\n", {}, {},
                {"job.toml:1:", "more than 32 levels"}},
        Refused{"setting nested too deep", table_job(), {"--set", deep_key(1000) + "=1"}, {},
                {"--set a.a.a", "more than 32 levels"}},
        Refused{"job file too large", "title = \"" + std::string(5 << 20, 'x') + "\"\n", {}, {},
                {"cannot read the job file: it is larger than 4 MiB (4194304 bytes), the bound for job files"}},
        Refused{"control character in the title", table_job(), {"--set", "title=\"a\\u001bb\""},
                {}, {"title: holds the control character U+001B at character 2"}},
        Refused{"control character in a label", table_job(), {},
                {{"t1.csv", "label,a,b\nQ1,1,0\n\"Q\x01\",1,0\nQ3,1,0\n"}},
                {"t1.csv:3: column \"label\": the item's label holds the control character U+0001"}},
        Refused{"label that is not UTF-8", table_job(), {},
                {{"t2.csv", "label,a,b\nQ1,1,0\nQ\xff,1,0\nQ3,1,0\n"}},
                {"t2.csv: the table is not UTF-8 text", "focal.encoding = \"latin-1\""}},
        Refused{"a table's fault beside the job's", table_job("[equating]\na = -1\n"), {},
                {{"t1.csv", "label,a,b\nQ1,1,0\nQ2,1,x1\nQ3,1,0\n"}},
                {"equating.a: must be a positive number", "t1.csv:3: column \"b\": not a number",
                 "(2 faults)"}},
        Refused{"devices as inputs", table_job("[dfit]\nability = \"file\"\nfile = \"/dev/zero\"\n"),
                {"--set", "reference.file=\"/dev/zero\""}, {},
                {"/dev/zero: cannot read the table: it is a device, not a file",
                 "/dev/zero: dfit.file: cannot read the file of ability estimates: it is a device"}},
        Refused{"a device as a record-format file", table_job(),
                {"--set", "reference.file=\"/dev/zero\"", "--set", "reference.format=\"(2F10.4)\"",
                 "--set", "model.items=3"},
                {}, {"/dev/zero: cannot open the file: it is a device, not a file"}},
        Refused{"a device as a covariance file",
                table_job(),
                {"--set", "model.matrices=true", "--set", "reference.covariance=\"/dev/zero\"",
                 "--set", "focal.covariance=\"/dev/zero\""},
                {},
                {"/dev/zero: cannot read the covariance file (reference.covariance): it is a device",
                 "/dev/zero: cannot read the covariance file (focal.covariance): it is a device"}},
        Refused{"a line beyond the bound", table_job(), {},
                {{"t1.csv", "label,a,b\nQ1,1,0\nQ2,1," + std::string(1100000, '1') + "\n"}},
                {"t1.csv: cannot read the table: line 3 is longer than 1 MiB (1048576 bytes), the "
                 "bound for a line of parameter tables"}},
        Refused{"a UTF-16 covariance file", table_job(),
                {"--set", "model.matrices=true", "--set", "reference.covariance=\"vc.csv\"",
                 "--set", "focal.covariance=\"vc.csv\""},
                {{"vc.csv", std::string("\xFF\xFE\"\0\"\0,\0\"\0a\0.\0Q\0001\0\"\0\n\0", 22)}},
                {"vc.csv: the covariance file (reference.covariance) is UTF-16 text (it starts with "
                 "a UTF-16 byte-order mark)"}},
        Refused{"an ability column named twice", table_job("[dfit]\nability = \"file\"\nfile = \"ab.txt\"\n"),
                {}, {{"ab.txt", "theta theta\n0.1 0.2\n"}},
                {"ab.txt:1:2: dfit.file: the header row names the column \"theta\" twice"}},
        Refused{"ragged ability rows", table_job("[dfit]\nability = \"file\"\nfile = \"ab.csv\"\n"),
                {}, {{"ab.csv", "id,theta\n1,0.5\n2\n3,0.1,9\n"}},
                {"ab.csv:3: dfit.file: the row has 1 fields, but the header names 2 columns",
                 "ab.csv:4: dfit.file: the row has 3 fields, but the header names 2 columns"}},
        Refused{"outputs given values of other types on the command line", table_job(),
                {"--set", "outputs.csv=true", "--set", "outputs.json=[1]", "--set",
                 "outputs.html={a=1}"},
                {},
                {"--set outputs.csv=true: outputs.csv: expected a text in quotes, found true or false",
                 "--set outputs.json=[1]: outputs.json: expected a text in quotes, found an array",
                 "--set outputs.html={a=1}: outputs.html: expected a text in quotes, found a table"}},
        Refused{"counts that are no whole numbers", table_job(),
                {"--set", "dfit.points=1e12", "--set", "model.items=nan", "--set",
                 "linking.criterion.points=inf"},
                {},
                {"dfit.points: expected a whole number, found 1e+12, a number written with a "
                 "fraction or an exponent",
                 "model.items: expected a whole number, found nan, which is not a number",
                 "linking.criterion.points: expected a whole number, found inf, an infinity"}},
        Refused{"numbers beyond TOML's range on the command line", table_job(),
                {"--set", "dfit.points=1e400", "--set", "model.items=18446744073709551615"}, {},
                {"--set dfit.points=1e400: the value cannot be read: ",
                 "--set model.items=18446744073709551615: the value cannot be read: ",
                 "is not representable in 64 bits"}},
        Refused{"an anchor number beyond any run",
                table_job("[linking]\nmethod = \"mean-mean\"\nanchors = [2147483648]\n"), {}, {},
                {"linking.anchors: item 2147483648 is beyond any run, which has at most 10000000 "
                 "items"}},
        Refused{"one anchor by label and by number",
                table_job("[linking]\nmethod = \"mean-mean\"\nanchors = [\"Q1\", 1]\n"), {}, {},
                {"anchors \"Q1\" and number 1 both name item 1; name each anchor once"}},
        Refused{"labels in one group beside a bad output", table_job(),
                {"--csv", "no/such/folder/x.csv"},
                {{"t2.csv", "label,a,b\nQ1,1,0\nQ2,1,0\nQ4,1,0\n"}},
                {"--csv no/such/folder/x.csv: outputs.csv: the folder", "\"Q4\"", "(3 faults)"}}),
    [](const ::testing::TestParamInfo<Refused>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names and needs them
        // unique, so a description with spaces cannot be used as it stands.
        return testing::case_name(info.param.description);
    });

// Sizes at their bounds are taken.
TEST(Bounds, SizesAtTheirBoundsRun) {
    ScratchDir work;
    work.put("t1.csv", TABLE);
    work.put("t2.csv", TABLE);
    // These values, with the 1024 threads below, are the far ends of the ranges quoted in the
    // refusal messages above. The bounds are therefore inclusive, and a change to one must be made
    // in both tests.
    work.put("job.toml", table_job("[interval]\ntheta = [-20, 20]\n[linking]\n"
                                   "method = \"haebara\"\n[linking.criterion]\npoints = 1000\n"));
    const RunResult run = run_torvex_with(work.path(), {"run", "job.toml", "--threads", "1024"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(work.path() / "items.csv"));
}

// A job file may start with a byte-order mark; paths on the command line
// are taken as they are, quotes and all.
TEST(JobText, ByteOrderMarkAndCommandLinePaths) {
    ScratchDir work;
    work.put("t1.csv", TABLE);
    work.put("t2.csv", TABLE);
    // The three bytes are the UTF-8 byte-order mark, placed directly before `title`. If they were
    // taken as text, the first key of the job would not parse.
    work.put("job.toml", "\xEF\xBB\xBF" + table_job());
    // Values after --set are read as TOML, where quotes delimit a text, but the paths here must
    // not be. The equals sign and the space in the second path check that it is not split either.
    const RunResult run =
        run_torvex_with(work.path(), {"run", "job.toml", "--csv", "\"q.csv\"", "--json", "a b=c"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(work.path() / "\"q.csv\""));
    EXPECT_TRUE(fs::exists(work.path() / "a b=c"));
    // Together with the check on the quoted name, this shows that the quotes were neither stripped
    // nor lost on the way to the file system.
    EXPECT_FALSE(fs::exists(work.path() / "q.csv"));
}

// What check and run say on standard output is checked: a full device
// there is an output that cannot be written (run's outputs are in place
// by then, and its message says so).
TEST(Check, AnOutputThatCannotBeWrittenIsAFailure) {
    // On this Linux device every write fails for want of space. Systems without it skip the test.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    ScratchDir work;
    work.put("t1.csv", TABLE);
    work.put("t2.csv", TABLE);
    work.put("job.toml", table_job());
    // The case relies on both commands printing something on success, since a command that writes
    // nothing never meets the error.
    for (const char* command : {"check", "run"}) {
        // The command line is built by hand because standard output has to go to the device
        // instead of being captured. The cd comes first, so err.txt lands in the scratch
        // directory, and the second command overwrites the first one's text.
        const std::string line = "cd " + testing::shell_quoted(work.path()) + " && " +
                                 testing::shell_quoted(TORVEX_EXE) + " " + command +
                                 " job.toml > /dev/full 2> err.txt";
        // On POSIX, std::system returns a wait status, not an exit code. WEXITSTATUS has a meaning
        // only once WIFEXITED holds, hence the ASSERT before it.
        const int raw = std::system(line.c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        // A failed output has its own status, 3, distinct from the 2 of a refused job.
        EXPECT_EQ(WEXITSTATUS(raw), 3) << command;
        const std::string err = testing::read_bytes(work.path() / "err.txt");
        EXPECT_NE(err.find("cannot be written to standard output"), std::string::npos) << err;
        // The system's own text for ENOSPC, which shows that the cause of the failure is passed on
        // to the user.
        EXPECT_NE(err.find("No space left on device"), std::string::npos) << err;
    }
}

}  // namespace
}  // namespace torvex::e2e
