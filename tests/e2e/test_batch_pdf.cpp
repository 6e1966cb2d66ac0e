// outputs.pdf end to end: the HTML page printed by headless Chromium; a
// job refused by `check` and by the run, at the key's place, when the
// chromium it names cannot be found; and a chromium that fails, writes
// nothing or runs out of time leaves no output and no temporary file, with
// the output status.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include <csignal>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "run/run.hpp"
#include "support/gfortran.hpp"
#include "support/run_torvex.hpp"
#include "support/scratch.hpp"

namespace torvex::e2e {
namespace {

namespace fs = std::filesystem;
using testing::copy_inputs;
using testing::read_bytes;
using testing::run_torvex_with;
using testing::RunResult;
using testing::ScratchDir;

const fs::path EXAMPLE = fs::path(TORVEX_SOURCE_DIR) / "examples" / "twopl_normal";

// An environment variable set (or, with nullopt, unset) while the object
// lives, and put back as it was after.
class Setting {
public:
    Setting(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* was = std::getenv(name)) was_ = was;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~Setting() {
        if (was_)
            ::setenv(name_, was_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    Setting(const Setting&) = delete;
    Setting& operator=(const Setting&) = delete;

private:
    const char* name_;
    std::optional<std::string> was_;
};

// The example whose job writes its CSV and its page printed to PDF, from
// outputs.pdf on the job's line 30 (so that its place can be checked).
void pdf_job(const ScratchDir& work) {
    copy_inputs(EXAMPLE, work.path());
    std::string job = read_bytes(work.path() / "job.toml");
    const std::string report = "report = \"report.out\"";
    job.replace(job.find(report), report.size(), "csv = \"items.csv\"\npdf = \"page.pdf\"");
    work.put("job.toml", job);
    fs::create_directory(work.path() / "tmp");
}

bool have_chromium() { return std::system("command -v chromium >/dev/null 2>&1") == 0; }

TEST(BatchPdf, PrintsTheHtmlPageThroughChromium) {
    if (!have_chromium()) {
        if (testing::in_ci()) FAIL() << "chromium is not installed, and TORVEX_CI is set: tools/setup.sh installs it";
        GTEST_SKIP() << "chromium is not installed";
    }
    ScratchDir work;
    pdf_job(work);
    // Chromium's working folder goes into TMPDIR, which must be left empty.
    const Setting tmp("TMPDIR", work.file("tmp"));
    const Setting chromium("TORVEX_CHROMIUM", std::nullopt);
    const RunResult run = run_torvex_with(work.path(), {"run", "job.toml", "--json", "run.json"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(nlohmann::json::parse(work.read("run.json"))["job"]["outputs"]["pdf"],
              "page.pdf");
    const std::string pdf = work.read("page.pdf");
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_NE(pdf.find("%%EOF", pdf.size() > 64 ? pdf.size() - 64 : 0), std::string::npos)
        << "the PDF is not whole";
    // Every page object of the document; the page of 20 items takes more
    // than one.
    const std::regex page_object("/Type\\s*/Page[^s]");
    const auto pages = std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page_object),
                                     std::sregex_iterator());
    EXPECT_GT(pages, 1);
    EXPECT_NE(run.out.find("page.pdf (outputs.pdf)"), std::string::npos) << run.out;
    EXPECT_TRUE(fs::is_empty(work.path() / "tmp"));
}

// `check` and the run refuse the job at outputs.pdf's place, before
// anything is computed, when the chromium named cannot be run or the time
// limit is not one; a chromium that fails, writes no PDF or outlasts the
// limit (it is stopped with the process it started) fails the run, and
// nothing is written.
TEST(BatchPdf, WithoutAWorkingChromiumNothingIsWritten) {
    const struct {
        const char* chromium;  // a path, a name, or "script:" and the body of a stand-in
        const char* seconds;   // TORVEX_PDF_SECONDS, or nullptr
        const char* command;
        const char* said;
    } cases[] = {
        {"/nonexistent/chromium", nullptr, "check",
         "job.toml:30:7: outputs.pdf: chromium was not found: TORVEX_CHROMIUM names "
         "\"/nonexistent/chromium\""},
        {"/nonexistent/chromium", nullptr, "run", "job.toml:30:7: outputs.pdf: chromium was not found"},
        {"no-such-chromium-here", nullptr, "run", "names \"no-such-chromium-here\", which is not a program"},
        {"/bin/true", "soon", "check", "job.toml:30:7: outputs.pdf: TORVEX_PDF_SECONDS is \"soon\": give"},
        {"/bin/false", nullptr, "run", "chromium (/bin/false) ended with status 1 printing the page"},
        {"script:exit 0", nullptr, "run", ") wrote no PDF"},
        {"script:sleep 60 & echo $! > sleeper.pid; wait", "1", "run",
         "chromium did not print the page within 1 s and was stopped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " with TORVEX_CHROMIUM=" + c.chromium);
        ScratchDir work;
        pdf_job(work);
        std::string chromium = c.chromium;
        if (chromium.rfind("script:", 0) == 0) {
            // Started in the job's folder, where it leaves its child's pid.
            chromium = work.put("stand-in", "#!/bin/sh\ncd \"$(dirname \"$0\")\"\n" + chromium.substr(7) + "\n");
            fs::permissions(chromium, fs::perms::owner_all);
        }
        const Setting tmp("TMPDIR", work.file("tmp"));
        const Setting named("TORVEX_CHROMIUM", chromium);
        const Setting seconds("TORVEX_PDF_SECONDS",
                              c.seconds ? std::optional<std::string>(c.seconds) : std::nullopt);
        const auto start = std::chrono::steady_clock::now();
        const RunResult run = run_torvex_with(work.path(), {c.command, "job.toml"});
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        EXPECT_EQ(run.status, batch::EXIT_OUTPUT_FAILED) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_FALSE(work.exists("page.pdf"));
        EXPECT_FALSE(work.exists("items.csv"));
        EXPECT_TRUE(fs::is_empty(work.path() / "tmp"));
        if (work.exists("sleeper.pid")) {
            // The stand-in's child went with it: its whole process group
            // was stopped.
            const pid_t sleeper = std::stoi(work.read("sleeper.pid"));
            bool gone = false;
            for (int k = 0; k < 200 && !gone; ++k) {
                gone = ::kill(sleeper, 0) != 0 && errno == ESRCH;
                if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            EXPECT_TRUE(gone) << "the stand-in's child " << sleeper << " still runs";
        }
    }
}

// SIGINT while Chromium prints: the run ends with 130 and stops the
// browser with the process it started (its group is not the terminal's, so
// the signal does not reach it), and its private folder, the temporary
// files and the outputs are all gone.
TEST(BatchPdf, InterruptedWhilePrintingLeavesNothing) {
    ScratchDir work;
    pdf_job(work);
    const std::string stand_in = work.put(
        "stand-in", "#!/bin/sh\ncd \"$(dirname \"$0\")\"\nsleep 60 & echo $! > sleeper.pid; wait\n");
    fs::permissions(stand_in, fs::perms::owner_all);
    const Setting tmp("TMPDIR", work.file("tmp"));
    const Setting named("TORVEX_CHROMIUM", stand_in);
    const Setting seconds("TORVEX_PDF_SECONDS", std::nullopt);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        for (int fd = 0; fd < 3; ++fd) ::dup2(null, fd);
        if (::chdir(work.path().c_str()) != 0) _exit(127);
        std::signal(SIGINT, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execl(TORVEX_EXE, TORVEX_EXE, "run", "job.toml", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    // Once the stand-in runs (its child's pid is written), the interrupt.
    for (int k = 0; k < 1000 && !work.exists("sleeper.pid"); ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(work.exists("sleeper.pid"));
    ::kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), batch::EXIT_INTERRUPTED);
    const pid_t sleeper = std::stoi(work.read("sleeper.pid"));
    bool gone = false;
    for (int k = 0; k < 200 && !gone; ++k) {
        gone = ::kill(sleeper, 0) != 0 && errno == ESRCH;
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone) << "the stand-in's child " << sleeper << " still runs";
    EXPECT_TRUE(fs::is_empty(work.path() / "tmp"));
    EXPECT_FALSE(work.exists("page.pdf"));
    EXPECT_FALSE(work.exists("items.csv"));
    for (const fs::directory_entry& entry : fs::directory_iterator(work.path()))
        EXPECT_NE(entry.path().filename().string().rfind(".tvx-", 0), 0u) << entry.path();
}

}  // namespace
}  // namespace torvex::e2e
