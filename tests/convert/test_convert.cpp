// Converting dialogue answers into jobs: every example's job reads back to
// the run record its dialogue confirms, the dialogue's own rules (restarts,
// refusals, "/" answers, default names) carry over, and answers the
// dialogue cannot finish are refused.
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
    testing::ConsoleCapture console(answers);
    PARAM(r.TITLE, r.NPAR, r.FIXC, r.D, r.NITEM, r.VARCOV, r.FILE1, r.NSKIP1, r.FMT1, r.FILE2,
          r.NSKIP2, r.FMT2, r.A, r.K, r.THETA1, r.THETA2, r.OUTFIL);
    return r;
}

struct Converted {
    int status = -1;
    std::string job;
    std::string err;
};

Converted convert(const std::string& answers_path) {
    std::ostringstream out, err;
    Converted c;
    c.status = convert_answers(answers_path, out, err);
    c.job = out.str();
    c.err = err.str();
    return c;
}

std::string listed(const job::Reading& reading) {
    std::string text;
    for (const Diagnostic& f : reading.faults) text += f.text() + "\n";
    return text;
}

// The job read back holds every value of the run record.
void expect_same_run(const job::Job& job, const RunSpec& r, const fs::path& folder) {
    EXPECT_EQ(job.title, r.TITLE.trimmed());
    EXPECT_EQ(model_info(job.run.model).NPAR, r.NPAR);
    EXPECT_EQ(model_info(job.run.model).FIXC, r.FIXC);
    EXPECT_EQ(job.run.D, r.D);
    EXPECT_EQ(job.items, r.NITEM);
    EXPECT_EQ(job.run.VARCOV, r.VARCOV);
    EXPECT_EQ(job.reference.written, recio::file_name(recio::FIRST_FILE_UNIT, r.FILE1));
    EXPECT_EQ(job.reference.path, (folder / job.reference.written).string());
    EXPECT_EQ(job.reference.form, job::FileForm::Record);
    EXPECT_EQ(job.reference.format, r.FMT1.trimmed());
    EXPECT_EQ(job.reference.skip, std::max(r.NSKIP1, 0));
    EXPECT_EQ(job.focal.written, recio::file_name(recio::SECOND_FILE_UNIT, r.FILE2));
    EXPECT_EQ(job.focal.format, r.FMT2.trimmed());
    EXPECT_EQ(job.focal.skip, std::max(r.NSKIP2, 0));
    EXPECT_EQ(job.run.equating.A, r.A);
    EXPECT_EQ(job.run.equating.K, r.K);
    EXPECT_EQ(job.run.THETA1, r.THETA1);
    EXPECT_EQ(job.run.THETA2, r.THETA2);
    EXPECT_EQ(job.outputs.report,
              (folder / recio::file_name(recio::REPORT_UNIT, r.OUTFIL)).string());
    EXPECT_FALSE(job.outputs.csv || job.outputs.json || job.outputs.html);
}

TEST(Convert, EveryExampleReadsBackAsItsDialoguesRun) {
    const fs::path examples = fs::path(TORVEX_SOURCE_DIR) / "examples";
    int seen = 0;
    for (const fs::directory_entry& example : fs::directory_iterator(examples)) {
        if (!fs::exists(example.path() / "answers.txt")) continue;
        ++seen;
        SCOPED_TRACE(example.path().filename().string());
        ScratchDir scratch;
        testing::copy_inputs(example.path(), scratch.path());
        const Converted c = convert(scratch.file("answers.txt"));
        ASSERT_EQ(c.status, 0) << c.err;
        EXPECT_EQ(c.err, "");
        const job::Reading reading = job::
            read_job(scratch.put("job.toml", c.job), {}, testing::record_files());
        ASSERT_TRUE(reading.faults.empty()) << listed(reading) << c.job;
        expect_same_run(reading.job, dialogue_run(scratch.read("answers.txt")), scratch.path());
    }
    EXPECT_GT(seen, 0);
}

// Answers in the dialogue's order from the number of items on.
const std::vector<std::string> REST = {"3", "N", "g1.dat", "0", "(2F10.4)", "g2.dat",
                                       "0", "(2F10.4)", "1.1", "-0.2", "-3", "3",
                                       "out.txt"};

// The same under the one-parameter model, which a job gives A = 1.
const std::vector<std::string> REST_A1 = {"3", "N", "g1.dat", "0", "(2F10.4)", "g2.dat",
                                          "0", "(2F10.4)", "1.0", "-0.2", "-3", "3",
                                          "out.txt"};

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
    const std::vector<Case> cases = {
        {"refusals before the answers are taken", lines({"T", "4", "0", "3", "maybe", "y", "x", "L"})},
        {"a restart keeps only the confirmed pass",
         lines({"FIRST", "3", "Y", "N"}, REST, {"N"}) + lines({"SECOND", "2", "L"})},
        {"slashes keep the previous pass's numbers",
         lines({"T", "1", "L"}, REST_A1, {"N"}) +
             lines({"T2", "/", "L", "/", "N", "g1.dat", "/", "(2F10.4)", "g2.dat", "/",
                    "(2F10.4)", "/", "/", "/", "/", "out.txt"}, {}, {"Y"})},
        {"blank names become the default names, a negative skip skips nothing",
         lines({"", "2", "N", "3", "Y", "", "-5", "(5F10.4)", "", "-1", "(5F10.4)", "2",
                "0.5", "-4", "4", ""}, {}, {"Y"})},
        {"quotes, backslashes and control characters in a title",
         lines({"a \"quoted\" \\ title\ttab", "2", "L"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        ScratchDir scratch;
        for (const char* name : {"g1.dat", "g2.dat", "fort27", "fort26"}) scratch.put(name, "");
        const std::string answers = scratch.put("answers.txt", c.answers);
        const Converted converted = convert(answers);
        ASSERT_EQ(converted.status, 0) << converted.err;
        const job::Reading reading = job::
            read_job(scratch.put("job.toml", converted.job), {}, testing::record_files());
        ASSERT_TRUE(reading.faults.empty()) << listed(reading) << converted.job;
        expect_same_run(reading.job, dialogue_run(c.answers), scratch.path());
    }
}

TEST(Convert, AnswersTheDialogueCannotFinishAreRefused) {
    struct Case {
        const char* description;
        std::string answers;
        const char* message;
    };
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
    const Converted missing = convert(scratch.file("none.txt"));
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("cannot open the answers file"), std::string::npos);
}

}  // namespace
}  // namespace torvex::convert
