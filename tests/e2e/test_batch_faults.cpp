// Batch jobs that are refused, outputs that cannot be written, and the
// command line's own answers, end to end: the exit status, the message, and
// that no file is written or changed.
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
using testing::folder_contents;
using testing::run_torvex_with;
using testing::RunResult;
using testing::ScratchDir;

// Root of the example that many tests here copy or edit. TORVEX_SOURCE_DIR is a macro given by the
// build. The expected texts lean on this example's details: 25 items, its title, and the line
// numbers of its keys. A line added to its job.toml shifts places such as 26:10 in the messages
// below.
const fs::path BASE_EXAMPLE = fs::path(TORVEX_SOURCE_DIR) / "examples" / "twopl_normal";

// The example's job with one text replaced.
std::string edited_job(const std::string& from, const std::string& to) {
    std::string job = testing::read_bytes(BASE_EXAMPLE / "job.toml");
    // An empty text asks for the example's job as it is, and `to` is then ignored. Without this
    // return, find("") would give 0 and `to` would be inserted before the first line.
    if (from.empty()) return job;
    // Only the first match is replaced, so `from` has to be long enough to fix its place. The
    // record-format case therefore carries on to "[focal]" to tie its edit to the reference
    // section.
    const std::size_t at = job.find(from);
    // A text that is no longer in the example must stop the tests here. Otherwise a case would run
    // the unedited job and fail with a misleading message.
    if (at == std::string::npos) throw std::runtime_error("not in the job: " + from);
    return job.replace(at, from.size(), to);
}

// A job of two CSV tables.
std::string table_job(const std::string& model, const std::string& outputs = "report = \"r.out\"") {
    // `model` and `outputs` are pasted in as whole lines, so each may hold several keys separated
    // by line breaks. A = 1 and K = 0 leave the focal parameters unchanged. The tables g1.csv and
    // g2.csv are not made here: each case supplies them through its files.
    return "title = \"T\"\n[model]\n" + model +
           "\nmetric = \"logistic\"\n[reference]\nfile = \"g1.csv\"\nformat = \"csv\"\n"
           "[focal]\nfile = \"g2.csv\"\nformat = \"csv\"\n[equating]\na = 1.0\nk = 0.0\n"
           "[outputs]\n" + outputs + "\n";
}

// The example's job with its constants computed by linking instead.
std::string linked_job(const std::string& linking) {
    // Both constants go in one edit, so they must stand on neighbouring lines in the example. The
    // [linking] table is appended at the end, which TOML allows because the order of tables
    // carries no meaning; `linking` may also open subtables of its own.
    return edited_job("a = 1.1\nk = -0.2\n", "") + "\n[linking]\n" + linking + "\n";
}

// A job of two CSV tables whose constants are computed by linking.
std::string linked_table_job(const std::string& model, const std::string& linking) {
    std::string job = table_job(model);
    // This has to match the [equating] block of table_job byte for byte. If the two drift apart,
    // find gives npos and replace throws std::out_of_range.
    const std::string given = "[equating]\na = 1.0\nk = 0.0\n";
    return job.replace(job.find(given), given.size(), "[linking]\n" + linking + "\n");
}

// A header and n items labelled i1 to in, all with a = 1.0 and b = 0.5. Called with 101 for both
// groups, it gives tables that pair up label by label and exceed the report's limit of 100 items
// by exactly one.
std::string many_rows(int n) {
    std::string text = "label,a,b\n";
    for (int i = 1; i <= n; ++i) {
        text += 'i';
        text += std::to_string(i);
        text += ",1.0,0.5\n";
    }
    return text;
}

// One refused job with all that its folder needs. The files are written after the example's inputs
// and the job, so an entry with the name of an existing file replaces it. The messages are
// searched for separately, so their order on standard error is not tested.
struct BadJob {
    const char* description;
    std::string job;                              // job.toml
    std::map<std::string, std::string> files;     // more files in the folder
    std::vector<std::string> messages;            // each found on standard error
};

// GoogleTest prints a failing parameter through this operator; without it the struct would be
// shown as raw bytes. It is found by argument-dependent lookup, so it must stay in the namespace
// of BadJob.
std::ostream& operator<<(std::ostream& out, const BadJob& c) { return out << c.description; }

// Holds no state: each case builds its own ScratchDir in the test body, so cases cannot see each
// other's files.
class RefusedJob : public ::testing::TestWithParam<BadJob> {};

TEST_P(RefusedJob, SaysWhereAndWhatAndWritesNothing) {
    const BadJob& c = GetParam();
    ScratchDir work;
    copy_inputs(BASE_EXAMPLE, work.path());
    // Has to follow copy_inputs, which brings the example's own job.toml into the folder; in the
    // other order the edited job would be overwritten.
    work.put("job.toml", c.job);
    for (const auto& [name, bytes] : c.files) work.put(name, bytes);
    // The example's job writes to report.out, so an older file of that name shows whether a
    // refused run truncates or replaces an output before it has found the fault. Table jobs write
    // r.out instead, which must not appear at all.
    work.put("report.out", "an older report\n");
    // Taken after the last put and before the run, so any later difference comes from the program.
    const auto before = folder_contents(work.path());

    const RunResult run = run_torvex_with(work.path(), {"run", "job.toml"});

    // Status 2 is for a job that is refused; an output that cannot be written gives 3, as tested
    // further down.
    EXPECT_EQ(run.status, 2);
    for (const std::string& message : c.messages)
        EXPECT_NE(run.err.find(message), std::string::npos) << message << "\nin\n" << run.err;
    EXPECT_NE(run.err.find("nothing was written"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    // Compares the whole folder, so a changed file, a new output and a leftover temporary file all
    // fail. EXPECT_TRUE around == keeps a failure from printing the contents of every file.
    EXPECT_TRUE(folder_contents(work.path()) == before);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RefusedJob,
    ::testing::Values(
        BadJob{"unknown key", edited_job("theta = ", "thetas = "), {},
               {"job.toml:26:10: unknown key \"interval.thetas\"; the nearest known key is "
                "\"interval.theta\""}},
        BadJob{"wrong type", edited_job("items = 25", "items = \"25\""), {},
               {"job.toml:9:9: model.items: expected a whole number"}},
        BadJob{"missing key", edited_job("parameters = 2", ""), {},
               {"missing key \"model.parameters\""}},
        BadJob{"file that cannot be opened", edited_job("\"rural.par\"", "\"missing.par\""), {},
               {"focal.file: cannot open", "missing.par"}},
        BadJob{"record format that cannot be used", edited_job("(2F10.4)\"\nskip = 0\n\n[focal]",
                                                               "(2F10.4\"\nskip = 0\n\n[focal]"),
               {}, {"job.toml:13:10: reference.format:", "at column 8 of the format"}},
        BadJob{"file shorter than its items", edited_job("items = 25", "items = 30"), {},
               {"urban.par: the file ends after record 25, before item 26",
                "rural.par: the file ends after record 25, before item 26"}},
        BadJob{"field that is not a number", edited_job("\"rural.par\"", "\"bad.par\""),
               {{"bad.par", "    1.7705    0.7860\n    1.6787    2.04x9\n"}},
               {"bad.par:2:11: item 2: field \"    2.04x9\""}},
        BadJob{"A not positive", edited_job("a = 1.1", "a = 0"), {},
               {"equating.a: must be a positive number"}},
        BadJob{"interval end not finite", edited_job("[-3.0, 3.0]", "[-inf, 3.0]"), {},
               {"interval.theta: both ends must be finite"}},
        BadJob{"output that is an input", edited_job("\"report.out\"", "\"urban.par\""), {},
               {"outputs.report: \"urban.par\" is the file of reference.file"}},
        BadJob{"cell that is not a number", table_job("parameters = 2"),
               {{"g1.csv", "a,b\n1.0,0.5\n1.2,abc\n"}, {"g2.csv", "a,b\n1.0,0.5\n1.2,0.1\n"}},
               {"g1.csv:3: column \"b\": not a number: \"abc\""}},
        BadJob{"column the model needs", table_job("parameters = 2"),
               {{"g1.csv", "b\n0.5\n"}, {"g2.csv", "a,b\n1.0,0.5\n"}}, {"g1.csv", "\"a\""}},
        BadJob{"labels in one group only", table_job("parameters = 2"),
               {{"g1.csv", "item,a,b\nQ1,1,0\nQ2,1,0\n"}, {"g2.csv", "item,a,b\nQ1,1,0\nQ3,1,0\n"}},
               {"Q2", "Q3"}},
        BadJob{"unequal c under a fixed c", table_job("parameters = 3\nfixed_c = true"),
               {{"g1.csv", "a,b,c\n1,0,0.2\n1,0,0.2\n"}, {"g2.csv", "a,b,c\n1,0,0.2\n1,0,0.25\n"}},
               {"g2.csv: item 2: c is 0.2 in the reference group and 0.25 in the focal group"}},
        // A c column under a model without c: zeros pass, anything else is
        // refused with the items rather than dropped.
        BadJob{"non-zero c under the 2PL", table_job("parameters = 2"),
               {{"g1.csv", "item,a,b,c\nQ1,1,0,0\nQ2,1,0,0.2\nQ3,1,0,0.25\n"},
                {"g2.csv", "item,a,b,g\nQ1,1,0,0\nQ2,1,0,0\nQ3,1,0,0\n"}},
               {"g1.csv:3: reference column \"c\": 2 items have a lower asymptote other than 0 "
                "(item 2 (\"Q2\") c = 0.2, item 3 (\"Q3\") c = 0.25), which the 2PL model does "
                "not have"}},
        // Labels in a column R names ("X" above row names read back) in one
        // file and under an empty header in the other pair the items by label.
        BadJob{"labels as read.csv names them, one item apart", table_job("parameters = 2"),
               {{"g1.csv", "X,a,b\nQ1,1,0\nQ2,1,0\n"}, {"g2.csv", ",a,b\nQ1,1,0\nQ3,1,0\n"}},
               {"labels found in the reference group only: \"Q2\""}},
        BadJob{"two text columns, neither named as labels", table_job("parameters = 2"),
               {{"g1.csv", "form,code,a,b\nF1,Q1,1,0\nF1,Q2,1,0\n"},
                {"g2.csv", "item,a,b\nQ1,1,0\nQ2,1,0\n"}},
               {"g1.csv: the columns \"form\" and \"code\" hold texts"}},
        BadJob{"an anchor without its b", linked_table_job("parameters = 2", "method = \"mean-mean\""),
               {{"g1.csv", "a,b\n1.0,0.5\n1.2,NA\n"}, {"g2.csv", "a,b\n1.0,0.5\n1.2,0.1\n"}},
               {"linking: 1 anchor misses a value the linking reads (item 2: b = NA in the "
                "reference group), which would make A and K NaN"}},
        BadJob{"report of more than 100 items", table_job("parameters = 2"),
               {{"g1.csv", many_rows(101)}, {"g2.csv", many_rows(101)}},
               {"outputs.report: the fixed-width report holds at most 100 items and this run "
                "has 101"}},
        BadJob{"anchor that names no item", linked_job("method = \"mean-mean\"\nanchors = [3, 30]"),
               {}, {"linking: anchor number 30 names no item (the run has 25 items)"}},
        BadJob{"too few anchors", linked_job("method = \"haebara\"\nanchors = [4]"), {},
               {"linking: haebara linking needs at least 2 anchors, and 1 is left"}},
        BadJob{"difficulties without spread", linked_table_job("parameters = 2", "method = \"mean-sigma\""),
               {{"g1.csv", "a,b\n1.0,0.5\n1.2,-0.1\n"}, {"g2.csv", "a,b\n1.0,0.5\n1.2,0.5\n"}},
               {"linking: mean-sigma linking needs anchors whose difficulties differ, in each "
                "group; in the focal group they are all equal"}},
        // Negative discriminations are refused before they can give linking
        // a negative slope.
        BadJob{"discriminations that are not positive", linked_table_job("parameters = 2", "method = \"mean-mean\""),
               {{"g1.csv", "a,b\n1.0,0.5\n1.2,-0.1\n"}, {"g2.csv", "a,b\n-1.0,0.5\n-1.2,0.1\n"}},
               {"g2.csv:2: focal item 1: a is -1; a discrimination must be above 0",
                "g2.csv:3: focal item 2: a is -1.2; a discrimination must be above 0"}},
        BadJob{"purification by a statistic the model lacks",
               linked_table_job("parameters = 1\nmatrices = true",
                                "method = \"mean-mean\"\n[linking.purify]\nenabled = true\n"
                                "statistic = \"z-h\""),
               {{"g1.csv", "b,var_b\n0.5,0.01\n-0.1,0.01\n"}, {"g2.csv", "b,var_b\n0.4,0.01\n0.1,0.01\n"}},
               {"linking: purification by Z(H): the model has no such statistic"}},
        BadJob{"every fault at once",
               edited_job("a = 1.1\nk = -0.2", "a = -1\nk = \"x\""), {},
               {"equating.a: must be a positive number", "equating.k:", "(2 faults)"}}),
    [](const ::testing::TestParamInfo<BadJob>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names and requires them
        // to be unique, so two descriptions must not reduce to the same name.
        return testing::case_name(info.param.description);
    });

// A fault points at the value that caused it: its line and column in the
// job file, or the --set that gave it; `check` finds it as `run` does.
TEST(FaultPlace, IsTheValueInTheJobOrTheSetting) {
    // Unlike BadJob, a case here also chooses its arguments, so the same fault can come from the
    // job or from --set, and be met by either `check` or `run`.
    struct Case {
        const char* description;
        std::string job;
        std::map<std::string, std::string> files;
        std::vector<std::string> args;
        std::string line;  // a whole line of standard error
    };
    // Tables for a one-parameter job with matrices: a difficulty and its variance per item, and no
    // discrimination column.
    const std::map<std::string, std::string> one_parameter{
        {"g1.csv", "b,var_b\n0.5,0.01\n-0.1,0.01\n"}, {"g2.csv", "b,var_b\n0.4,0.01\n0.1,0.01\n"}};
    // Shared by two cases so that only the place in front of it differs. In the job, "anchors =
    // [3, 30]" has its 30 at column 15, hence 33:15: the faulty element is named, not the start of
    // the list. In the other case the job's own anchors = [3] is valid and --set overrides it, so
    // the place must be the setting.
    const std::string unknown_anchor = "linking: anchor number 30 names no item (the run has 25 items)";
    const Case cases[] = {
        {"anchor in the job", linked_job("method = \"mean-mean\"\nanchors = [3, 30]"), {},
         {"run", "job.toml"}, "job.toml:33:15: " + unknown_anchor},
        {"anchor set on the command line", linked_job("method = \"mean-mean\"\nanchors = [3]"), {},
         {"check", "job.toml", "--set", "linking.anchors=[3,30]"},
         "--set linking.anchors=[3,30]: " + unknown_anchor},
        {"too few anchors", linked_job("method = \"haebara\""), {},
         {"run", "job.toml", "--set", "linking.anchors=[4]"},
         "--set linking.anchors=[4]: linking: haebara linking needs at least 2 anchors, and 1 is "
         "left"},
        {"wrong type set", edited_job("", ""), {}, {"run", "job.toml", "--set", "model.items=many"},
         "--set model.items=many: model.items: expected a whole number, found a text"},
        {"bad word set", edited_job("", ""), {}, {"check", "job.toml", "--set", "model.metric=normall"},
         "--set model.metric=normall: model.metric: must be \"logistic\" or \"normal\", not "
         "\"normall\""},
        {"statistic the model lacks, found by check",
         linked_table_job("parameters = 1\nmatrices = true",
                          "method = \"mean-mean\"\n[linking.purify]\nenabled = true\n"
                          "statistic = \"z-h\""),
         one_parameter, {"check", "job.toml"},
         "job.toml:16:13: linking: purification by Z(H): the model has no such statistic"},
    };
    for (const Case& c : cases) {
        ScratchDir work;
        copy_inputs(BASE_EXAMPLE, work.path());
        work.put("job.toml", c.job);
        // Cases with an edited example leave this map empty and use the inputs copied above; only
        // the one-parameter case needs its tables.
        for (const auto& [name, bytes] : c.files) work.put(name, bytes);
        const RunResult run = run_torvex_with(work.path(), c.args);
        EXPECT_EQ(run.status, 2) << c.description;
        // The line break is part of the searched text, so words added after the expected message
        // make the test fail.
        EXPECT_NE(run.err.find(c.line + "\n"), std::string::npos)
            << c.description << "\n" << c.line << "\nin\n" << run.err;
        // The count shows that one wrong value is reported once, without further faults that
        // merely follow from it.
        EXPECT_NE(run.err.find("(1 fault)"), std::string::npos) << c.description << "\n" << run.err;
    }
}

// An output that cannot be written: the run fails with status 3, and the
// outputs that were written fine are not put in place either.
TEST(OutputFailure, LeavesEveryOutputAsItWas) {
    ScratchDir work;
    copy_inputs(BASE_EXAMPLE, work.path());
    // The job's report goes to this same name, so its old text must survive even though nothing is
    // wrong with that output itself.
    work.put("report.out", "an older report\n");
    const auto before = folder_contents(work.path());

    // --csv adds an output to those of the job. /proc is the Linux kernel's own file system, where
    // ordinary files cannot be created even by root, so the failure does not depend on the rights
    // of the user running the tests.
    const RunResult run =
        run_torvex_with(work.path(), {"run", "job.toml", "--csv", "/proc/torvex-items.csv"});

    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.err.find("outputs.csv \"/proc/torvex-items.csv\" cannot be written"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(folder_contents(work.path()) == before);
}

// The html key of a job writes the page beside the other outputs, and an
// output that cannot be written keeps the page from being put in place too.
TEST(HtmlOutput, TheJobKeyWritesThePageWithTheOtherOutputs) {
    ScratchDir work;
    copy_inputs(BASE_EXAMPLE, work.path());
    // The report line is kept and the html key added below it, so one run has two outputs to put
    // in place.
    work.put("job.toml", edited_job("report = \"report.out\"",
                                    "report = \"report.out\"\nhtml = \"run.html\""));

    const RunResult run = run_torvex_with(work.path(), {"run", "job.toml"});

    EXPECT_EQ(run.status, 0) << run.err;
    const std::string page = testing::read_bytes(work.path() / "run.html");
    // rfind with position 0 can match only at the very start, so this tests that the page begins
    // with the doctype.
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(page.find("<h1>SCIENCE ACHIEVEMENT FORM A - URBAN VS RURAL (NORMAL METRIC)</h1>"),
              std::string::npos);
    // Counts the item plots by their opening tag. Each search starts one character after the last
    // match, so no plot is counted twice; the example's 25 items must give 25 plots.
    std::size_t plots = 0;
    for (std::size_t at = page.find("<svg class=\"item-plot\""); at != std::string::npos;
         at = page.find("<svg class=\"item-plot\"", at + 1))
        ++plots;
    EXPECT_EQ(plots, 25u);
    EXPECT_TRUE(fs::exists(work.path() / "report.out"));

    // Taken after the successful run, so it includes run.html and report.out, and the failed run
    // below must leave both as they are.
    const auto before = folder_contents(work.path());
    // --html names a new file on purpose. If the page were put in place despite the failure,
    // fresh.html would appear in the folder, whereas run.html rewritten with the same bytes would
    // go unnoticed.
    const RunResult failed =
        run_torvex_with(work.path(), {"run", "job.toml", "--html", "fresh.html", "--csv",
                                      "/proc/torvex-items.csv"});
    EXPECT_EQ(failed.status, 3) << failed.err;
    EXPECT_TRUE(folder_contents(work.path()) == before);
}

TEST(Check, SaysWhatTheRunWouldDoAndWritesNothing) {
    ScratchDir work;
    copy_inputs(BASE_EXAMPLE, work.path());
    const auto before = folder_contents(work.path());

    // The options must show up in the answer although the job file lacks them: the thread count is
    // printed with the option it came from, and run.json is listed as an output but must not be
    // created.
    const RunResult run = run_torvex_with(
        work.path(), {"check", "job.toml", "--json", "run.json", "--threads", "3"});

    EXPECT_EQ(run.status, 0) << run.err;
    for (const char* line : {"model: 2PL, D = 1.703, without matrices\n",
                             "items: 25, matched by position\n",
                             "equating: A = 1.1, K = -0.2\n", "threads: 3 (--threads)\n",
                             "outputs.json: run.json\n",
                             "nothing was computed or written\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\nin\n" << run.out;
    EXPECT_TRUE(folder_contents(work.path()) == before);
}

TEST(CommandLine, HelpVersionAndUsageErrors) {
    // Left empty throughout. The job.toml named in the arguments below does not exist, so the
    // expected messages have to come from reading the command line and not from opening a job.
    ScratchDir work;
    for (const char* flag : {"--version", "-V"}) {
        const RunResult run = run_torvex_with(work.path(), {flag});
        EXPECT_EQ(run.status, 0) << flag;
        // Compared as a whole, so any extra line on standard output fails.
        EXPECT_EQ(run.out, "torvex 1.0\n") << flag;
    }

    const RunResult help = run_torvex_with(work.path(), {"--help"});
    EXPECT_EQ(help.status, 0);
    // The spaces around each status matter: "  1 " cannot be found inside "  130 " or "  128+N ",
    // so every status needs its own entry in the help.
    for (const char* word : {"run", "check", "convert", "-V,--version", "Exit statuses", "  0 ",
                             "  1 ", "  2 ", "  3 ", "  4 ", "  130 ", "  143 ", "  128+N ", "  255 "})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;

    // Each usage error exits 2 and names what was wrong, with the nearest
    // known word for a misspelt one.
    const struct {
        std::vector<std::string> arguments;
        // Searched as a part of standard error. Where no known word is close, as for "frobnicate",
        // the text stops at the opening quote, so any suggestion passes. "--bogus=1" must be
        // reported without its value, and the upper limit of --threads is left open.
        const char* message;
    } wrong[] = {
        {{"frobnicate"}, "unknown subcommand \"frobnicate\"; did you mean \""},
        {{"chek", "job.toml"}, "unknown subcommand \"chek\"; did you mean \"check\"?"},
        {{"--versoin"}, "unknown option \"--versoin\"; did you mean \"--version\"?"},
        {{"run", "job.toml", "--bogus=1"}, "unknown option \"--bogus\"; did you mean \""},
        {{"check", "--thread", "2", "job.toml"},
         "unknown option \"--thread\"; did you mean \"--threads\"?"},
        {{"run"}, "the job file JOB is required"},
        {{"convert"}, "the answers file ANSWERS is required"},
        {{"run", "a.toml", "b.toml"}, "unexpected argument \"b.toml\""},
        {{"run", "job.toml", "--threads", "0"}, "--threads takes from 1 to"},
    };
    for (const auto& [arguments, message] : wrong) {
        const RunResult run = run_torvex_with(work.path(), arguments);
        EXPECT_EQ(run.status, 2) << arguments.front();
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    }
    // Covers all the calls above at once: neither help, version nor a usage error may leave a file
    // behind.
    EXPECT_TRUE(fs::is_empty(work.path()));
}

}  // namespace
}  // namespace torvex::e2e
