// Reading inputs whole: a file within its bounds is read to its end, byte
// for byte, a FIFO too; beyond a bound (the file's, a line's), a device, a
// folder or a missing file is refused with the cause; and memory that
// cannot be had is a fault of resources in every reader, never a read cut
// short.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/read_input.hpp"
#include "job/read_job.hpp"
#include "reading/failing_allocator.hpp"
#include "support/record_files.hpp"
#include "support/scratch.hpp"
#include "tables/abilities.hpp"
#include "tables/covariance.hpp"
#include "tables/read_table.hpp"

namespace torvex::files {
namespace {

using testing::ScratchDir;

constexpr InputBounds SMALL{64, 16, "test inputs"};

TEST(ReadInput, ReadsWholeWithinItsBoundsOrSaysWhichIsPassed) {
    const std::string x15(15, 'x'), x16(16, 'x'), x17(17, 'x');
    struct Case {
        const char* what;
        std::string bytes;
        const char* fault;  // "" when the file is read
    };
    const std::vector<Case> cases = {
        {"empty", "", ""},
        {"both bounds met, LF", x15 + "\n" + x15 + "\n" + x15 + "\n" + x15 + "\n", ""},
        {"a line at its bound, CR LF", x16 + "\r\n" + x16 + "\r\n", ""},
        {"a last line at its bound without an end", "a\n" + x16, ""},
        {"one byte beyond the file's bound", x15 + "\n" + x15 + "\n" + x15 + "\n" + x15 + "\n!",
         "it is larger than 64 bytes, the bound for test inputs"},
        {"a line beyond its bound, LF", "ab\n" + x17 + "\n",
         "line 2 is longer than 16 bytes, the bound for a line of test inputs"},
        {"lone CRs end lines", "a\rb\r" + x17, "line 3 is longer"},
        {"CR LF ends one line", "a\r\nb\r\n" + x17, "line 3 is longer"},
    };
    ScratchDir scratch;
    for (const Case& c : cases) {
        const std::string path = scratch.put("input.txt", c.bytes);
        std::string bytes = "left over";
        const std::optional<InputFault> fault = read_input(path, SMALL, "the test file", bytes);
        if (*c.fault == '\0') {
            EXPECT_FALSE(fault) << c.what << ": " << fault->message;
            EXPECT_EQ(bytes, c.bytes) << c.what;
            continue;
        }
        ASSERT_TRUE(fault) << c.what;
        EXPECT_EQ(fault->message.rfind("cannot read the test file: ", 0), 0u) << fault->message;
        EXPECT_NE(fault->message.find(c.fault), std::string::npos) << c.what << ": " << fault->message;
        EXPECT_FALSE(fault->resources);
        EXPECT_TRUE(bytes.empty()) << c.what;
    }
}

TEST(ReadInput, FoldersDevicesAndMissingFilesAreRefused) {
    ScratchDir scratch;
    const struct {
        std::string path;
        const char* fault;
    } cases[] = {
        {scratch.path().string(), "cannot open the test file: it is a folder"},
        {"/dev/zero", "cannot read the test file: it is a device, not a file"},
        {scratch.file("none"), "cannot open the test file: No such file or directory"},
    };
    for (const auto& c : cases) {
        std::string bytes;
        const std::optional<InputFault> fault = read_input(c.path, SMALL, "the test file", bytes);
        ASSERT_TRUE(fault) << c.path;
        EXPECT_EQ(fault->message.rfind(c.fault, 0), 0u) << fault->message;
    }
}

// A FIFO is read once, to its end, however many pieces it comes in; one
// whose writer never stops is refused at the file's bound.
TEST(ReadInput, AFifoIsReadToItsEndOrToItsBound) {
    std::signal(SIGPIPE, SIG_IGN);
    ScratchDir scratch;
    const std::string fifo = scratch.file("input.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string text;
    for (int i = 0; i < 20000; ++i) {
        text += "line ";
        text += std::to_string(i);
        text += '\n';
    }
    ASSERT_GT(text.size(), std::size_t{3} << 16);
    constexpr InputBounds bounds{1 * MIB, 1024, "test inputs"};

    for (const bool endless : {false, true}) {
        std::thread writer([&] {
            const int fd = ::open(fifo.c_str(), O_WRONLY);
            if (fd < 0) return;
            do {
                for (std::size_t put = 0; put < text.size();) {
                    const ssize_t n = ::write(fd, text.data() + put, text.size() - put);
                    if (n <= 0) {
                        ::close(fd);
                        return;
                    }
                    put += static_cast<std::size_t>(n);
                }
            } while (endless);
            ::close(fd);
        });
        std::string bytes;
        const std::optional<InputFault> fault = read_input(fifo, bounds, "the test file", bytes);
        writer.join();
        if (endless) {
            ASSERT_TRUE(fault);
            EXPECT_NE(fault->message.find("larger than 1 MiB (1048576 bytes)"), std::string::npos)
                << fault->message;
        } else {
            EXPECT_FALSE(fault) << fault->message;
            EXPECT_EQ(bytes, text);
        }
    }
}

// Memory that runs out while a file is read: every reader says so, with
// the file, and marks the fault as one of resources (exit status 4),
// where a read that swallows std::bad_alloc would go on with part of the
// file.
TEST(ReadInput, MemoryThatCannotBeHadIsSaidByEveryReader) {
    ScratchDir scratch;
    std::string table = "label,a,b\n";
    std::size_t rows = 0;
    while (table.size() < MIB) {
        table += 'Q';
        table += std::to_string(++rows);
        table += ",1.25,0.5\n";
    }
    const std::string path = scratch.put("big.csv", table);
    using Reader = std::function<std::vector<Diagnostic>()>;
    const std::vector<std::string> labels{"Q1"};
    const struct {
        const char* what;
        Reader read;
    } readers[] = {
        {"table",
         [&] { return tables::read_table(path, tables::TableForm::Csv, 0).faults; }},
        {"ability file",
         [&] { return tables::read_abilities(path, "a", 10'000'000).faults; }},
        {"covariance file",
         [&] {
             return tables::read_covariance(path, labels, labels, ModelKind::TwoParameter,
                                            "focal.covariance")
                 .faults;
         }},
        {"job file",
         [&] { return job::read_job(path, {}, testing::record_files()).faults; }},
    };
    // The table itself is sound: read with the memory it needs, it is whole.
    ASSERT_EQ(tables::rows(tables::read_table(path, tables::TableForm::Csv, 0).table), rows);
    for (const auto& reader : readers) {
        std::vector<Diagnostic> faults;
        {
            const testing::FailingAllocations failing(MIB / 2);
            faults = reader.read();
        }
        ASSERT_EQ(faults.size(), 1u) << reader.what;
        EXPECT_EQ(faults[0].place.file, path) << reader.what;
        EXPECT_NE(faults[0].message.find("not enough memory to hold its " +
                                         std::to_string(table.size()) + " bytes"),
                  std::string::npos)
            << reader.what << ": " << faults[0].message;
        EXPECT_TRUE(faults[0].resources) << reader.what;
    }
}

// The table of bounds in docs/batch-runs.md gives each input's bounds as
// the code has them.
TEST(ReadInput, TheReadmeGivesEachInputsBounds) {
    const std::string readme =
        testing::read_bytes(std::string(TORVEX_SOURCE_DIR) + "/docs/batch-runs.md");
    const struct {
        const char* row;
        InputBounds bounds;
    } rows[] = {{"a parameter table (`csv`, `table`)", TABLE_BOUNDS},
                {"an ability file (`dfit.file`)", ABILITY_BOUNDS},
                {"a covariance file", COVARIANCE_BOUNDS}};
    for (const auto& r : rows) {
        const std::string line = std::string("| ") + r.row + " | at most " +
                                 bound_text(r.bounds.file_bytes) + ", each line at most " +
                                 bound_text(r.bounds.line_bytes) + " |\n";
        EXPECT_NE(readme.find(line), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace torvex::files
