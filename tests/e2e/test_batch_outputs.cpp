// How a batch run puts its outputs in place, end to end: one file per
// output, all or nothing when a rename fails halfway, standard output,
// links, devices and FIFOs, runs on the same outputs at the same time,
// SIGINT and SIGTERM while the temporary files are written, and names of
// the longest legal length.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/run_torvex.hpp"
#include "support/scratch.hpp"

namespace torvex::e2e {
namespace {

namespace fs = std::filesystem;
using testing::copy_inputs;
using testing::folder_contents;
using testing::read_bytes;
using testing::run_torvex_with;
using testing::RunResult;
using testing::ScratchDir;

const fs::path EXAMPLE = fs::path(TORVEX_SOURCE_DIR) / "examples" / "twopl_normal";

bool temporary_left(const fs::path& folder) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().filename().string().rfind(".tvx-", 0) == 0) return true;
    }
    return false;
}

// The example with its report, a CSV table and a JSON document as outputs.
void example_with_three_outputs(const ScratchDir& work) {
    copy_inputs(EXAMPLE, work.path());
    std::string job = read_bytes(work.path() / "job.toml");
    const std::string report = "report = \"report.out\"";
    job.replace(job.find(report), report.size(),
                report + "\ncsv = \"items.csv\"\njson = \"run.json\"");
    work.put("job.toml", job);
}

// The environment variable set while the object lives.
class Setting {
public:
    Setting(const char* name, const std::string& value) : name_(name) {
        ::setenv(name, value.c_str(), 1);
    }
    ~Setting() { ::unsetenv(name_); }

private:
    const char* name_;
};

// torvex started in `folder` with its standard streams on /dev/null.
pid_t start_torvex(const fs::path& folder, const std::vector<std::string>& arguments) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3; ++fd) ::dup2(null, fd);
    if (::chdir(folder.c_str()) != 0) _exit(127);
    // The signals the tests send at their default action, whatever the
    // test runner left them at (an ignored SIGHUP or SIGPIPE stays ignored).
    for (const int signal : {SIGHUP, SIGPIPE, SIGALRM}) std::signal(signal, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    std::vector<char*> argv{const_cast<char*>(TORVEX_EXE)};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(TORVEX_EXE, argv.data());
    _exit(127);
}

// The exit status, or 1000 + the signal that ended it.
int status_of(pid_t pid) {
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000 + WTERMSIG(raw);
}

// Writes a generated bank of `items` items into the folder.
void make_bank(const fs::path& folder, int items) {
    const std::string command = "python3 " +
                                testing::shell_quoted(fs::path(TORVEX_SOURCE_DIR) / "bench" /
                                                      "make_item_bank.py") +
                                " " + testing::shell_quoted(folder) + " " + std::to_string(items) +
                                " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
}

// Two outputs that name one file, in whatever way, are refused before
// anything is written, whether the file exists or not.
struct SameFile {
    const char* description;
    std::vector<std::string> arguments;  // after "run job.toml"; "$PWD" is the folder
    std::string link;                    // "NAME -> TARGET": a link made first
    std::string message;
};

std::ostream& operator<<(std::ostream& out, const SameFile& c) { return out << c.description; }

class OneOutputOneFile : public ::testing::TestWithParam<SameFile> {};

TEST_P(OneOutputOneFile, IsRefusedAndNothingIsWritten) {
    const SameFile& c = GetParam();
    ScratchDir work;
    copy_inputs(EXAMPLE, work.path());
    if (!c.link.empty()) {
        const std::size_t arrow = c.link.find(" -> ");
        fs::create_symlink(c.link.substr(arrow + 4), work.path() / c.link.substr(0, arrow));
    }
    const auto before = folder_contents(work.path());
    std::vector<std::string> arguments{"run", "job.toml"};
    for (std::string a : c.arguments) {
        if (a.find("$PWD") != std::string::npos) a.replace(a.find("$PWD"), 4, work.path().string());
        arguments.push_back(a);
    }

    const RunResult run = run_torvex_with(work.path(), arguments);

    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.message << "\nin\n" << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(folder_contents(work.path()) == before);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, OneOutputOneFile,
    ::testing::Values(
        SameFile{"a new file by a relative and a dotted path",
                 {"--report", "r.out", "--csv", "./r.out"}, "", "is also outputs.report"},
        SameFile{"a new file by a relative and an absolute path",
                 {"--report", "r.out", "--csv", "$PWD/r.out"}, "", "is also outputs.report"},
        SameFile{"a new file and a link to it", {"--report", "r.out", "--csv", "latest.csv"},
                 "latest.csv -> r.out", "is also outputs.report"},
        SameFile{"standard output twice", {"--csv", "-", "--json", "-"}, "",
                 "\"-\" is also outputs.csv"},
        SameFile{"a link to an input", {"--csv", "latest.csv"}, "latest.csv -> urban.par",
                 "is the file of reference.file"}),
    [](const auto& info) { return testing::case_name(info.param.description); });

// A rename that fails halfway through the commit: every target is as it
// was, the ones renamed before it included, and no temporary file is left.
struct HalfwayFailure {
    const char* description;
    const char* failing;                       // the target whose rename fails
    std::map<std::string, std::string> older;  // outputs there before the run
};

std::ostream& operator<<(std::ostream& out, const HalfwayFailure& c) {
    return out << c.description;
}

class RenameFailure : public ::testing::TestWithParam<HalfwayFailure> {};

TEST_P(RenameFailure, LeavesEveryTargetAsItWas) {
    const HalfwayFailure& c = GetParam();
    ScratchDir work;
    example_with_three_outputs(work);
    for (const auto& [name, bytes] : c.older) work.put(name, bytes);
    const auto before = folder_contents(work.path());

    const Setting preload("LD_PRELOAD", TORVEX_RENAME_FAULT);
    const Setting failing("TORVEX_FAIL_RENAME", c.failing);
    // A sanitized build wants its runtime first among the libraries; the
    // preloaded one comes before it, which is harmless here.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const Setting asan_order("ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") +
                                                 ":verify_asan_link_order=0");
    const RunResult run = run_torvex_with(work.path(), {"run", "job.toml"});

    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.err.find(std::string(c.failing) + "\": Input/output error"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("no output file was written or changed"), std::string::npos) << run.err;
    EXPECT_TRUE(folder_contents(work.path()) == before);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, RenameFailure,
    ::testing::Values(
        HalfwayFailure{"the last of three existing targets",
                       "run.json",
                       {{"report.out", "older report\n"},
                        {"items.csv", "older table\n"},
                        {"run.json", "{}\n"}}},
        HalfwayFailure{"the last target after a new one and an existing one",
                       "run.json",
                       {{"report.out", "older report\n"}}},
        HalfwayFailure{"the second target", "items.csv", {{"run.json", "{}\n"}}}),
    [](const auto& info) { return testing::case_name(info.param.description); });

// Outputs that are not plain files: standard output and a FIFO get the
// bytes a file would get, written directly; a link is followed and its
// target written; a device stays a device.
TEST(DirectOutputs, GetTheBytesOfAFileAndStayWhatTheyAre) {
    ScratchDir work;
    copy_inputs(EXAMPLE, work.path());
    ASSERT_EQ(run_torvex_with(work.path(), {"run", "job.toml", "--csv", "items.csv"}).status, 0);
    const std::string csv = work.read("items.csv");

    const RunResult to_stdout = run_torvex_with(work.path(), {"run", "job.toml", "--csv", "-"});
    EXPECT_EQ(to_stdout.status, 0) << to_stdout.err;
    EXPECT_TRUE(to_stdout.out == csv);

    fs::create_directory(work.path() / "results");
    fs::create_symlink("results/run1.csv", work.path() / "latest.csv");
    const RunResult linked =
        run_torvex_with(work.path(), {"run", "job.toml", "--csv", "latest.csv"});
    EXPECT_EQ(linked.status, 0) << linked.err;
    EXPECT_TRUE(fs::is_symlink(work.path() / "latest.csv"));
    EXPECT_TRUE(work.read("results/run1.csv") == csv);

    ASSERT_EQ(::mkfifo(work.file("pipe.csv").c_str(), 0600), 0);
    std::string piped;
    std::thread reader([&] { piped = read_bytes(work.path() / "pipe.csv"); });
    const RunResult fifo = run_torvex_with(work.path(), {"run", "job.toml", "--csv", "pipe.csv"});
    reader.join();
    EXPECT_EQ(fifo.status, 0) << fifo.err;
    EXPECT_TRUE(piped == csv);
    EXPECT_TRUE(fs::is_fifo(work.path() / "pipe.csv"));

    const RunResult null = run_torvex_with(work.path(), {"run", "job.toml", "--csv", "/dev/null"});
    EXPECT_EQ(null.status, 0) << null.err;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_FALSE(temporary_left(work.path()));
}

// Two runs on the same outputs at once: the one that comes second waits,
// and the CSV and JSON left are always one run's pair.
TEST(ConcurrentRuns, NeverMixTheirOutputs) {
    ScratchDir work;
    make_bank(work.path(), 20000);
    std::string job = read_bytes(work.path() / "job.toml");
    work.put("first.toml", job);
    job.replace(job.find("k = 0.0"), 7, "k = 0.3");
    work.put("second.toml", job);
    std::map<std::string, std::string> pairs;  // CSV -> JSON of each run alone
    for (const char* name : {"first.toml", "second.toml"}) {
        ASSERT_EQ(run_torvex_with(work.path(), {"run", name}).status, 0);
        pairs[work.read("items.csv")] = work.read("run.json");
    }
    ASSERT_EQ(pairs.size(), 2u);

    for (int trial = 0; trial < 8; ++trial) {
        const pid_t first = start_torvex(work.path(), {"run", "first.toml"});
        const pid_t second = start_torvex(work.path(), {"run", "second.toml"});
        EXPECT_EQ(status_of(first), 0);
        EXPECT_EQ(status_of(second), 0);
        const auto pair = pairs.find(work.read("items.csv"));
        ASSERT_NE(pair, pairs.end()) << "trial " << trial << ": a CSV of neither run";
        EXPECT_TRUE(pair->second == work.read("run.json")) << "trial " << trial << ": mixed";
    }
    EXPECT_FALSE(temporary_left(work.path()));
}

// Signals while the outputs of a large bank are being written: the run
// ends with 130 for SIGINT, 143 for SIGTERM, the older outputs untouched,
// and no temporary file left.
class Signals : public ::testing::TestWithParam<std::pair<int, int>> {
protected:
    static void SetUpTestSuite() {
        bank_ = new ScratchDir;
        make_bank(bank_->path(), 200000);
    }
    static void TearDownTestSuite() { delete bank_; }
    static ScratchDir* bank_;
};

ScratchDir* Signals::bank_ = nullptr;

TEST_P(Signals, RemoveTheTemporaryFiles) {
    const auto [signal, status] = GetParam();
    const ScratchDir& work = *bank_;
    work.put("items.csv", "older table\n");
    work.put("run.json", "{}\n");
    const auto before = folder_contents(work.path());

    const pid_t run = start_torvex(work.path(), {"run", "job.toml"});
    // Wait for the first temporary output by the clock, not by a count of
    // polls: under the sanitizers on two busy cores reading and computing
    // the bank takes close to a minute.  A run that ends first is a fault.
    bool seen = false;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(4);
    while (!seen && std::chrono::steady_clock::now() < limit) {
        seen = temporary_left(work.path());
        if (seen) break;
        int raw = 0;
        ASSERT_EQ(::waitpid(run, &raw, WNOHANG), 0) << "the run ended before writing its outputs";
        ::usleep(500);
    }
    ASSERT_TRUE(seen) << "no temporary file appeared";
    ::kill(run, signal);

    EXPECT_EQ(status_of(run), status);
    EXPECT_FALSE(temporary_left(work.path()));
    EXPECT_TRUE(folder_contents(work.path()) == before);
}

// Every signal that ends a process by default ends a run the same way,
// with 128 + its number: a terminal that hangs up, a pipe reader that
// sends SIGPIPE, a timer.
INSTANTIATE_TEST_SUITE_P(Outputs, Signals,
                         ::testing::Values(std::pair{SIGINT, 130}, std::pair{SIGTERM, 143},
                                           std::pair{SIGHUP, 129}, std::pair{SIGPIPE, 141},
                                           std::pair{SIGALRM, 142}),
                         [](const auto& info) {
                             return std::string("SIG") + sigabbrev_np(info.param.first);
                         });

// An output name of 255 bytes, the longest a folder entry can have, is
// written, new or over an older file.
TEST(LongNames, OfTheLongestLegalLengthAreWritten) {
    const std::string name = std::string(251, 'x') + ".csv";
    for (const bool older : {false, true}) {
        ScratchDir work;
        copy_inputs(EXAMPLE, work.path());
        if (older) work.put(name, "older table\n");

        const RunResult run = run_torvex_with(work.path(), {"run", "job.toml", "--csv", name});

        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(work.read(name).rfind("number,label,", 0), 0u) << "older: " << older;
        EXPECT_FALSE(temporary_left(work.path()));
    }
}

}  // namespace
}  // namespace torvex::e2e
