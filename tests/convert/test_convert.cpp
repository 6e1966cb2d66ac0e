// Converting dialogue answers into jobs: every example's job reads back to
// the run record its dialogue confirms and its run writes the dialogue's
// report byte for byte, the dialogue's own rules (restarts, refusals, "/"
// answers, negative skips) carry over, and answers the dialogue cannot
// finish, or whose report no job gives, are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "convert/convert.hpp"
#include "param/param.hpp"
#include "driver/tables.hpp"
#include "job/read_job.hpp"
#include "recio/recio.hpp"
#include "support/capture.hpp"
#include "support/run_torvex.hpp"
#include "support/scratch.hpp"
#include "support/record_files.hpp"

namespace torvex::convert {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

// The run record the dialogue confirms on the answers.
RunSpec dialogue_run(const std::string& answers) {
    RunSpec r;
    // The capture has to exist before PARAM is called, because the dialogue takes its answers from
    // the console that it stands in for.
    testing::ConsoleCapture console(answers);
    // PARAM fills the record through its arguments, which go by position; the model takes three of
    // them (NPAR, FIXC and D), so their order is not that of the answer lines.
    PARAM(r.TITLE, r.NPAR, r.FIXC, r.D, r.NITEM, r.VARCOV, r.FILE1, r.NSKIP1, r.FMT1, r.FILE2,
          r.NSKIP2, r.FMT2, r.A, r.K, r.THETA1, r.THETA2, r.OUTFIL);
    return r;
}

// The outcome of one conversion, with the job text and the messages kept apart so that a refusal
// can be shown to have written no job. The status starts at -1, which is neither the 0 of a
// conversion nor the 2 of a refusal that the tests expect.
struct Converted {
    int status = -1;
    std::string job;
    std::string err;
};

// Takes the path of an answers file, not the answers themselves; dialogue_run takes the text.
Converted convert(const std::string& answers_path) {
    std::ostringstream out, err;
    Converted c;
    c.status = convert_answers(answers_path, out, err);
    c.job = out.str();
    c.err = err.str();
    return c;
}

// One fault to a line, for the message of a failed assertion.
std::string listed(const job::Reading& reading) {
    std::string text;
    for (const Diagnostic& f : reading.faults) text += f.text() + "\n";
    return text;
}

// The job read back holds every value of the run record.
void expect_same_run(const job::Job& job, const RunSpec& r, const fs::path& folder) {
    EXPECT_EQ(job.title, r.TITLE.trimmed());
    // A job names a single model where the record has NPAR and FIXC, so both are looked up from
    // the model and compared.
    EXPECT_EQ(model_info(job.run.model).parameters, r.NPAR);
    EXPECT_EQ(model_info(job.run.model).fixed_c, r.FIXC);
    // Exact equality, here and for A, K and the interval: the job must write each number with
    // enough digits to read back as the same value.
    EXPECT_EQ(job.run.D, r.D);
    EXPECT_EQ(job.items, r.NITEM);
    EXPECT_EQ(job.run.has_matrices, r.VARCOV);
    // The job keeps the name as the answers give it, while its path is resolved against the folder
    // of the job file: g1.dat becomes <folder>/g1.dat.
    EXPECT_EQ(job.reference.written, recio::file_name(recio::FIRST_FILE_UNIT, r.FILE1));
    EXPECT_EQ(job.reference.path, (folder / job.reference.written).string());
    EXPECT_EQ(job.reference.form, job::FileForm::Record);
    EXPECT_EQ(job.reference.format, r.FMT1.trimmed());
    EXPECT_EQ(job.reference.skip, r.NSKIP1);
    EXPECT_EQ(job.focal.written, recio::file_name(recio::SECOND_FILE_UNIT, r.FILE2));
    EXPECT_EQ(job.focal.format, r.FMT2.trimmed());
    EXPECT_EQ(job.focal.skip, r.NSKIP2);
    EXPECT_EQ(job.run.equating.A, r.A);
    EXPECT_EQ(job.run.equating.K, r.K);
    EXPECT_EQ(job.run.theta_low, r.THETA1);
    EXPECT_EQ(job.run.theta_high, r.THETA2);
    EXPECT_EQ(job.outputs.report,
              (folder / recio::file_name(recio::REPORT_UNIT, r.OUTFIL)).string());
    // The dialogue writes a single report, so a converted job must not ask for further outputs.
    EXPECT_FALSE(job.outputs.csv || job.outputs.json || job.outputs.html);
}

// Runs each example's answers along two paths, through the converter and the job reader and
// straight through the dialogue, and compares the two results field by field. The dialogue's side
// never touches the converter, so a misreading in the converter shows as a difference.
TEST(Convert, EveryExampleReadsBackAsItsDialoguesRun) {
    const fs::path examples = fs::path(TORVEX_SOURCE_DIR) / "examples";
    int seen = 0;
    for (const fs::directory_entry& example : fs::directory_iterator(examples)) {
        if (!fs::exists(example.path() / "answers.txt")) continue;
        ++seen;
        SCOPED_TRACE(example.path().filename().string());
        ScratchDir scratch;
        // Works on a copy, so job.toml is written beside the input files it names and the examples
        // folder stays as it was.
        testing::copy_inputs(example.path(), scratch.path());
        const Converted c = convert(scratch.file("answers.txt"));
        ASSERT_EQ(c.status, 0) << c.err;
        EXPECT_EQ(c.err, "");
        const job::Reading reading = job::
            read_job(scratch.put("job.toml", c.job), {}, testing::record_files());
        ASSERT_TRUE(reading.faults.empty()) << listed(reading) << c.job;
        expect_same_run(reading.job, dialogue_run(scratch.read("answers.txt")), scratch.path());
    }
    // Without this count the test would pass on a folder where no example has an answers.txt.
    EXPECT_GT(seen, 0);
}

// The dialogue run on `answers` in one copy of the example's inputs and the
// converted job run in another write the same report.
void expect_same_report(const fs::path& example, const std::string& answers,
                        const std::string& report) {
    // Two folders, because both runs write a report of the same name and the second would
    // otherwise replace the first.
    ScratchDir dialogue, batch;
    testing::copy_inputs(example, dialogue.path());
    testing::copy_inputs(example, batch.path());
    dialogue.put("answers.txt", answers);
    // The dialogue must succeed first; a report from a failed run would be no standard to hold the
    // job to.
    const testing::RunResult asked = testing::run_torvex(dialogue.path());
    ASSERT_EQ(asked.status, 0) << asked.err;
    const Converted c = convert(batch.put("answers.txt", answers));
    ASSERT_EQ(c.status, 0) << c.err;
    batch.put("job.toml", c.job);
    const testing::RunResult ran = testing::run_torvex_with(batch.path(), {"run", "job.toml"});
    ASSERT_EQ(ran.status, 0) << ran.err << c.job;
    // Compared as a bool, so a failure prints the job and not two whole reports.
    EXPECT_TRUE(dialogue.read(report) == batch.read(report)) << c.job;
}

// An example's answers with some of them replaced, by their line (0 the
// title) in the order of a one- or two-parameter dialogue.
std::string changed(const fs::path& example, const std::vector<std::pair<int, std::string>>& changes) {
    std::vector<std::string> answers;
    std::istringstream in(testing::read_bytes(example / "answers.txt"));
    for (std::string line; std::getline(in, line);) answers.push_back(line);
    for (const auto& [line, answer] : changes) answers.at(static_cast<std::size_t>(line)) = answer;
    std::string text;
    for (const std::string& answer : answers) text += answer + "\n";
    return text;
}

// Line numbers in an answers file, counted from 0, so OUTFIL is 15 and the confirmation follows at
// 16. They do not hold for the three-parameter model, which asks one more question after NPAR and
// moves the later answers down by one.
enum Line { TITLE, NPAR, METRIC, NITEM, VARCOV, FILE1, NSKIP1, FMT1, FILE2, NSKIP2, FMT2, A, K,
            THETA1, THETA2, OUTFIL };

// EXAMPLES must stay above the two paths built from it: objects at namespace scope are initialized
// in the order of their definitions.
const fs::path EXAMPLES = fs::path(TORVEX_SOURCE_DIR) / "examples";
const fs::path TWOPL = EXAMPLES / "twopl_normal";
const fs::path ONEPL = EXAMPLES / "onepl_varcov";

TEST(Convert, JobsWriteTheDialoguesReport) {
    for (const fs::directory_entry& example : fs::directory_iterator(EXAMPLES)) {
        if (!fs::exists(example.path() / "answers.txt")) continue;
        SCOPED_TRACE(example.path().filename().string());
        // The examples go through unchanged first; the cases below then alter single answers. None
        // of them changes OUTFIL, so the report is report.out throughout.
        expect_same_report(example.path(), testing::read_bytes(example.path() / "answers.txt"),
                           "report.out");
    }
    const struct {
        const char* description;
        fs::path example;
        std::vector<std::pair<int, std::string>> changes;
    } cases[] = {
        {"negative skips, shown in the echo", TWOPL, {{NSKIP1, "-3"}, {NSKIP2, "-12345"}}},
        {"a title with a tab and quotes", TWOPL, {{TITLE, "a \"quoted\"\ttitle \\"}}},
        {"the one-parameter model with A = 1 and a K", ONEPL, {{A, "1"}, {K, "-0.4"}}},
        {"the interval at its bounds", TWOPL, {{THETA1, "-20"}, {THETA2, "20"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        expect_same_report(c.example, changed(c.example, c.changes), "report.out");
    }
}

TEST(Convert, AnswersWhoseReportNoJobGivesAreRefused) {
    // Each message is a fragment looked for in the error text, so a case shows that its own reason
    // is given, not just that the answers were refused. The last case has two faults and looks for
    // the file name's, which must be reported even though A is refused too.
    const struct {
        const char* description;
        fs::path example;
        std::vector<std::pair<int, std::string>> changes;
        const char* message;
    } cases[] = {
        {"a blank 1ST file name", TWOPL, {{FILE1, ""}},
         "the 1ST file's name is blank: the dialogue uses fort27"},
        {"a blank 2ND file name", TWOPL, {{FILE2, "   "}},
         "the 2ND file's name is blank: the dialogue uses fort26"},
        {"a blank report name", TWOPL, {{OUTFIL, ""}},
         "the output file's name is blank: the dialogue uses fort25"},
        {"a report named -", TWOPL, {{OUTFIL, "-"}}, "in a job means standard output"},
        {"A of zero", TWOPL, {{A, "0"}}, "A is 0.0: a batch run takes only a finite A above 0"},
        {"A below zero", TWOPL, {{A, "-1.1"}}, "A is -1.1: a batch run takes only"},
        {"A other than 1 under the one-parameter model", ONEPL, {{A, "1.1"}},
         "under the one-parameter model"},
        {"an interval beyond the bound", TWOPL, {{THETA2, "25"}}, "reaches beyond [-20.0, 20.0]"},
        {"a reversed interval", TWOPL, {{THETA1, "3"}, {THETA2, "-3"}}, "does not run upwards"},
        {"a control character in the title", TWOPL, {{TITLE, "T\x1b[31m"}},
         "the title holds the control character U+001B"},
        {"a table word for a format", TWOPL, {{FMT1, "csv"}},
         "the 1ST file's format \"csv\" cannot be used"},
        {"two reasons at once", TWOPL, {{A, "0"}, {FILE2, ""}}, "2ND file's name is blank"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        // The folder holds only the answers, so the refusal has to come from them and not from
        // reading the data files.
        ScratchDir scratch;
        const Converted converted =
            convert(scratch.put("answers.txt", changed(c.example, c.changes)));
        EXPECT_EQ(converted.status, 2);
        EXPECT_EQ(converted.job, "");
        EXPECT_NE(converted.err.find("no job gives the report of the answers"), std::string::npos)
            << converted.err;
        EXPECT_NE(converted.err.find(c.message), std::string::npos) << converted.err;
    }
}

// Answers in the dialogue's order from the number of items on.
const std::vector<std::string> REST = {"3", "N", "g1.dat", "0", "(2F10.4)", "g2.dat",
                                       "0", "(2F10.4)", "1.1", "-0.2", "-3", "3",
                                       "out.txt"};

// The same under the one-parameter model, which a job gives A = 1.
const std::vector<std::string> REST_A1 = {"3", "N", "g1.dat", "0", "(2F10.4)", "g2.dat",
                                          "0", "(2F10.4)", "1.0", "-0.2", "-3", "3",
                                          "out.txt"};

// Joins the opening answers, the rest and the confirmation, one to a line: lines({"T", "2", "L"})
// gives 3 + 13 + 1 = 17 answers. An empty end leaves the dialogue unconfirmed, and two results can
// be added together to make two passes.
std::string lines(std::vector<std::string> head, const std::vector<std::string>& tail = REST,
                  const std::vector<std::string>& end = {"Y"}) {
    head.insert(head.end(), tail.begin(), tail.end());
    head.insert(head.end(), end.begin(), end.end());
    std::string text;
    for (const std::string& line : head) text += line + "\n";
    return text;
}

TEST(Convert, DialogueRulesCarryOver) {
    struct Case {
        const char* description;
        std::string answers;
    };
    // In the first case 4 and 0 are refused as models before 3 is taken, "maybe" before y, and x
    // before L. An N at the confirmation starts the questions again, so the second case must give
    // SECOND with two parameters. In the third, "/" stands only for numbers, and the names,
    // formats and letters are typed again; its first pass uses REST_A1 so that the A carried over
    // is 1.0, the value the one-parameter model needs.
    const std::vector<Case> cases = {
        {"refusals before the answers are taken", lines({"T", "4", "0", "3", "maybe", "y", "x", "L"})},
        {"a restart keeps only the confirmed pass",
         lines({"FIRST", "3", "Y", "N"}, REST, {"N"}) + lines({"SECOND", "2", "L"})},
        {"slashes keep the previous pass's numbers",
         lines({"T", "1", "L"}, REST_A1, {"N"}) +
             lines({"T2", "/", "L", "/", "N", "g1.dat", "/", "(2F10.4)", "g2.dat", "/",
                    "(2F10.4)", "/", "/", "/", "/", "out.txt"}, {}, {"Y"})},
        {"a negative skip kept as it is",
         lines({"T", "2", "N", "3", "Y", "g1.dat", "-5", "(5F10.4)", "g2.dat", "-1", "(5F10.4)",
                "2", "0.5", "-4", "4", "out.txt"}, {}, {"Y"})},
        {"quotes, backslashes and control characters in a title",
         lines({"a \"quoted\" \\ title\ttab", "2", "L"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        ScratchDir scratch;
        // Both files named in the answers exist but are empty, since the job is only read here and
        // never run.
        for (const char* name : {"g1.dat", "g2.dat"}) scratch.put(name, "");
        const std::string answers = scratch.put("answers.txt", c.answers);
        const Converted converted = convert(answers);
        ASSERT_EQ(converted.status, 0) << converted.err;
        const job::Reading reading = job::
            read_job(scratch.put("job.toml", converted.job), {}, testing::record_files());
        ASSERT_TRUE(reading.faults.empty()) << listed(reading) << converted.job;
        // The dialogue replays the whole text, abandoned passes included, so its record is that of
        // the pass confirmed last.
        expect_same_run(reading.job, dialogue_run(c.answers), scratch.path());
    }
}

TEST(Convert, AnswersTheDialogueCannotFinishAreRefused) {
    struct Case {
        const char* description;
        std::string answers;
        const char* message;
    };
    // The third case ends like the first: N restarts the questions and the input runs out at the
    // next one. "three" stands where the number of items is asked. The byte E9 opens a three-byte
    // sequence in UTF-8, but a line end follows it, so the title is malformed.
    const std::vector<Case> cases = {
        {"ends before the confirmation", lines({"T", "2", "L"}, REST, {}),
         "end of file"},
        {"a word for a number", "T\n2\nL\nthree\n", "value \"three\": 't' cannot appear"},
        {"never confirmed", lines({"T", "2", "L"}, REST, {"N"}), "end of file"},
        {"a title that is not UTF-8", lines({"caf\xE9", "2", "L"}),
         "the title in"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        ScratchDir scratch;
        const Converted converted = convert(scratch.put("answers.txt", c.answers));
        EXPECT_EQ(converted.status, 2);
        EXPECT_EQ(converted.job, "");
        EXPECT_NE(converted.err.find(c.message), std::string::npos) << converted.err;
    }
    ScratchDir scratch;
    // file() gives a path at which nothing has been put, so opening the answers fails; this ends
    // in the same status 2 as a refusal.
    const Converted missing = convert(scratch.file("none.txt"));
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("cannot open the answers file"), std::string::npos);
}

}  // namespace
}  // namespace torvex::convert
