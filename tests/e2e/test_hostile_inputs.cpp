// Inputs and outputs that are not plain files of a plain size, end to end:
// inputs that cannot be held in memory (exit 4, naming the file), FIFOs as
// every kind of input (read once, by check as by run), standard input as
// one input, a folder deeper
// than PATH_MAX, a pipe that closes and a disk that fills while outputs
// are written, and temporary files left by a run that was killed.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/run_torvex.hpp"
#include "support/scratch.hpp"

namespace torvex::e2e {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::RunResult;
using testing::ScratchDir;
using testing::shell_quoted;

const std::string REFERENCE = "label,a,b\nQ1,1.2,0.3\nQ2,0.9,-0.5\nQ3,1.5,1.0\n";
const std::string FOCAL = "label,a,b\nQ1,1.1,0.4\nQ2,0.95,-0.3\nQ3,1.4,1.2\n";
const std::string THETA = "id,theta\n1,-0.5\n2,0.25\n3,1.5\n";

// The pieces one after the other (appended one by one: g++ 12 warns of
// -Wrestrict in chains of + on short literals).
std::string joined(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (const std::string_view piece : pieces) text += piece;
    return text;
}

// A diagonal covariance matrix of the three items' a and b, as R writes it.
std::string covariance(double variance) {
    std::vector<std::string> names;
    for (const char* item : {"Q1", "Q2", "Q3"})
        for (const char* p : {"a.", "b."}) names.push_back(joined({p, item}));
    std::string text = "\"\"";
    for (const std::string& n : names) text += joined({",\"", n, "\""});
    text += "\n";
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += joined({"\"", names[i], "\""});
        for (std::size_t j = 0; j < names.size(); ++j)
            text += i == j ? joined({",", std::to_string(variance)}) : std::string(",0");
        text += "\n";
    }
    return text;
}

// A 2PL job of ref.csv and foc.csv with both groups' covariance files and
// the focal abilities from theta.csv, written to items.csv.
const std::string JOB =
    "[model]\nparameters = 2\nmetric = \"logistic\"\nmatrices = true\n"
    "[reference]\nfile = \"ref.csv\"\nformat = \"csv\"\ncovariance = \"vc1.csv\"\n"
    "[focal]\nfile = \"foc.csv\"\nformat = \"csv\"\ncovariance = \"vc2.csv\"\n"
    "[dfit]\nability = \"file\"\nfile = \"theta.csv\"\n"
    "[outputs]\ncsv = \"items.csv\"\n";

void put_inputs(const ScratchDir& work) {
    work.put("ref.csv", REFERENCE);
    work.put("foc.csv", FOCAL);
    work.put("vc1.csv", covariance(0.01));
    work.put("vc2.csv", covariance(0.02));
    work.put("theta.csv", THETA);
    work.put("job.toml", JOB);
}

// Runs a shell command line in the folder (torvex is $T, exported), its
// standard streams into files, and collects them.  OpenMP's threads wait
// without spinning: a run of three items is then a matter of milliseconds,
// not of the spin time of every thread of the machine.
RunResult run_shell(const fs::path& folder, const std::string& line) {
    const std::string command = "cd " + shell_quoted(folder) + " && export T=" +
                                shell_quoted(TORVEX_EXE) + " OMP_WAIT_POLICY=passive && { " +
                                line + " ; } > .stdout 2> .stderr";
    const int raw = std::system(command.c_str());
    RunResult r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = read_bytes(folder / ".stdout");
    r.err = read_bytes(folder / ".stderr");
    fs::remove(folder / ".stdout");
    fs::remove(folder / ".stderr");
    return r;
}

// An input larger than the memory the process may have: the file is
// sparse (it takes no room on disk), the address space is limited by
// ulimit, and the run says which file and why with exit status 4 (the
// sanitizers' own mappings need more than such a limit: the test is left
// out of their run).
TEST(MemoryLimit, AnInputThatCannotBeHeldEndsTheRunWithStatus4) {
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"ref.csv", "ref.csv: cannot read the table: not enough memory to hold its"},
        {"vc2.csv", "vc2.csv: cannot read the covariance file (focal.covariance): not enough memory"},
        {"theta.csv", "theta.csv: dfit.file: cannot read the file of ability estimates: not enough "
                      "memory"},
    };
    for (const auto& c : cases) {
        ScratchDir work;
        put_inputs(work);
        fs::resize_file(work.path() / c.file, std::uintmax_t{1536} << 20);
        const RunResult r =
            run_shell(work.path(), "ulimit -v 1000000 && exec \"$T\" run job.toml");
        EXPECT_EQ(r.status, 4) << c.file << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("ran out of memory"), std::string::npos) << r.err;
        EXPECT_FALSE(work.exists("items.csv"));
    }
}

// Feeds `bytes` into the FIFO once a reader opens it (within a minute),
// as a program writing into it would.
std::thread fifo_writer(const fs::path& fifo, const std::string& bytes) {
    return std::thread([fifo, bytes] {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        int fd = -1;
        while (fd < 0 && std::chrono::steady_clock::now() < limit) {
            fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (fd < 0) return;
        ::fcntl(fd, F_SETFL, 0);
        for (std::size_t put = 0; put < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.data() + put, bytes.size() - put);
            if (n <= 0) break;
            put += static_cast<std::size_t>(n);
        }
        ::close(fd);
    });
}

// Each kind of input may be a FIFO, which is opened once: `check` and
// `run` each read it whole, and the run's results are those of the file.
TEST(Fifos, EveryKindOfInputIsReadOnceByCheckAndRun) {
    std::signal(SIGPIPE, SIG_IGN);
    ScratchDir plain;
    put_inputs(plain);
    const RunResult expected = run_shell(plain.path(), "\"$T\" run job.toml --quiet");
    ASSERT_EQ(expected.status, 0) << expected.err;
    const std::string csv = plain.read("items.csv");
    for (const char* input : {"job.toml", "ref.csv", "vc2.csv", "theta.csv"}) {
        ScratchDir work;
        put_inputs(work);
        const std::string bytes = work.read(input);
        fs::remove(work.path() / input);
        ASSERT_EQ(::mkfifo((work.path() / input).c_str(), 0600), 0);
        for (const char* command : {"check", "run"}) {
            std::thread writer = fifo_writer(work.path() / input, bytes);
            const RunResult r = run_shell(
                work.path(), std::string("timeout 60 \"$T\" ") + command + " job.toml");
            writer.join();
            EXPECT_EQ(r.status, 0) << input << ", " << command << ": " << r.err;
        }
        EXPECT_EQ(work.read("items.csv"), csv) << input;
    }
}

// Standard input ("-") is one input, any of them, the job file too (whose
// relative paths are then taken from the current folder); a second input
// that names it is refused, as is one under a record format.
TEST(StandardInput, IsReadAsOneInput) {
    ScratchDir plain;
    put_inputs(plain);
    ASSERT_EQ(run_shell(plain.path(), "\"$T\" run job.toml --quiet").status, 0);
    const std::string csv = plain.read("items.csv");
    const struct {
        const char* line;
        int status;
        const char* message;
    } cases[] = {
        {"\"$T\" run job.toml --quiet --set 'reference.file=\"-\"' < ref.csv", 0, ""},
        {"cat vc2.csv | \"$T\" run job.toml --quiet --set 'focal.covariance=\"-\"'", 0, ""},
        {"\"$T\" run - --quiet < job.toml", 0, ""},
        {"\"$T\" check - --set 'dfit.file=\"-\"' < job.toml", 2,
         "--set dfit.file=\"-\": dfit.file: standard input (\"-\") is already the job file; it "
         "can be read by one input only"},
        {"\"$T\" check job.toml --set 'reference.file=\"-\"' --set 'reference.format=\"(2F10.4)\"' "
         "--set model.items=3 --set model.matrices=false < ref.csv",
         2, "reference.file: standard input (\"-\") is read as a table only"},
    };
    for (const auto& c : cases) {
        ScratchDir work;
        put_inputs(work);
        const RunResult r = run_shell(work.path(), c.line);
        EXPECT_EQ(r.status, c.status) << c.line << ": " << r.err;
        if (c.status == 0) {
            EXPECT_EQ(work.read("items.csv"), csv) << c.line;
        }
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.line << ": " << r.err;
    }
}

// In a folder deeper than PATH_MAX, check and run agree: the job's
// relative paths are read and written from the current folder.
TEST(DeepFolder, CheckAndRunAgreeBeyondPathMax) {
    ScratchDir work;
    put_inputs(work);
    const std::string level(200, 'd');
    std::string line = "top=$(pwd)";
    for (int i = 0; i < 25; ++i) line += joined({" && mkdir ", level, " && cd ", level});
    line += " && for f in ref.csv foc.csv vc1.csv vc2.csv theta.csv job.toml; do "
            "cp \"$top/$f\" . || exit 98; done"
            " && { test $(pwd | wc -c) -gt 4096 || exit 99; }"
            " && { \"$T\" check job.toml > /dev/null; echo check $?; }"
            " && { \"$T\" run job.toml --quiet; echo run $?; }"
            " && { test -s items.csv && echo written; }";
    // bash, whose cd goes on from the current folder where the whole path
    // is too long for the system.
    const RunResult r = run_shell(work.path(), "bash -c " + shell_quoted(line));
    EXPECT_EQ(r.out, "check 0\nrun 0\nwritten\n") << r.status << ": " << r.err;
    std::system(("rm -rf " + shell_quoted(work.path() / level)).c_str());
}

// A temporary file whose run has ended (killed by SIGKILL) is removed by
// the next run that writes in its folder, which says so; one of a run
// still alive, and names of another pattern, are left alone.
TEST(StaleTemporaries, OfEndedRunsAreRemovedByTheNextRun) {
    ScratchDir work;
    put_inputs(work);
    const pid_t ended = ::fork();
    if (ended == 0) _exit(0);
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    const std::string stale = joined({".tvx-", std::to_string(ended), "-AbCdEf"});
    const std::string alive = joined({".tvx-", std::to_string(::getpid()), "-AbCdEf"});
    for (const std::string& name : {stale, alive, std::string(".tvx-AbCdEf")})
        work.put(name, "left over\n");

    const RunResult r = run_shell(work.path(), "\"$T\" run job.toml --quiet");

    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(work.exists(stale));
    EXPECT_NE(r.err.find(joined({stale, "\", a temporary file left by run ", std::to_string(ended),
                                 ", which has ended"})),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(work.exists(alive));
    EXPECT_TRUE(work.exists(".tvx-AbCdEf"));
}

// Outputs that fail while they are written: a reader of standard output
// that goes away (the write fails, no SIGPIPE ends the run with its
// temporary files left), and a file that cannot grow (the message names
// the file written and the system's reason, not a descriptor).
TEST(FailedWrites, LeaveNoTemporaryFileAndNameTheFileAndTheReason) {
    ScratchDir work;
    put_inputs(work);
    std::string bank = "label,a,b\n";
    for (int i = 1; i <= 3000; ++i) bank += joined({"Q", std::to_string(i), ",1.1,0.25\n"});
    work.put("ref.csv", bank);
    work.put("foc.csv", bank);
    work.put("job.toml", "[model]\nparameters = 2\nmetric = \"logistic\"\n"
                         "[reference]\nfile = \"ref.csv\"\nformat = \"csv\"\n"
                         "[focal]\nfile = \"foc.csv\"\nformat = \"csv\"\n"
                         "[outputs]\njson = \"run.json\"\n");

    const RunResult piped = run_shell(
        work.path(), "{ \"$T\" run job.toml --csv - ; echo $? > status; } | head -c 1 > /dev/null");
    EXPECT_EQ(work.read("status"), "3\n") << piped.err;
    EXPECT_NE(piped.err.find("writing to standard output failed: Broken pipe"), std::string::npos)
        << piped.err;
    EXPECT_FALSE(work.exists("run.json"));

    const RunResult full = run_shell(work.path(), "ulimit -f 8 && \"$T\" run job.toml");
    EXPECT_EQ(full.status, 3) << full.err;
    EXPECT_NE(full.err.find("outputs.json \"run.json\" cannot be written: writing \"" +
                            work.path().string() + "/.tvx-"),
              std::string::npos)
        << full.err;
    EXPECT_NE(full.err.find("failed: File too large"), std::string::npos) << full.err;
    for (const fs::directory_entry& entry : fs::directory_iterator(work.path()))
        EXPECT_NE(entry.path().filename().string().rfind(".tvx-", 0), 0u) << entry.path();
}

// File names with line ends or other control characters are shown with
// escapes, so that what check and run say stays one line per entry.
TEST(Summary, FileNamesWithControlCharactersStayOnTheirLine) {
    ScratchDir work;
    put_inputs(work);
    fs::rename(work.path() / "theta.csv", work.path() / "the\nta.csv");
    for (const char* command : {"check", "run"}) {
        const RunResult r = run_shell(work.path(),
                                      std::string("\"$T\" ") + command +
                                          " job.toml --set 'dfit.file=\"the\\nta.csv\"' "
                                          "--csv \"$(printf 'a\\033b.csv')\"");
        EXPECT_EQ(r.status, 0) << command << ": " << r.err;
        EXPECT_NE(r.out.find("the\\nta.csv"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("a\\x1bb.csv"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("\nta.csv"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find('\033'), std::string::npos) << r.out;
    }
}

}  // namespace
}  // namespace torvex::e2e
