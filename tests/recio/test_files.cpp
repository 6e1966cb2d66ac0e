// File channels: names, opening for reading and for writing, refused
// writes, and the report's record ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "recio/recio.hpp"
#include "helpers.hpp"

namespace torvex {
namespace {

using testing::ConsoleCapture;
using testing::ScratchDir;

// Runs `body`, which must end the run with status 255; returns the
// diagnostic.
template <class Body>
std::string failure_of(Body body) {
    // The capture has to exist before the body runs, or the diagnostic would be missed.
    // exit_status_of returns here although the body ended the run, so callers can go on to inspect
    // the files left behind.
    ConsoleCapture console;
    EXPECT_EQ(testing::exit_status_of(body), 255);
    return console.err();
}

TEST(FileNames, BlankNamesStandForTheUnitsDefault) {
    EXPECT_EQ(recio::file_name(27, Text64()), "fort27");
    EXPECT_EQ(recio::file_name(26, Text64("   ")), "fort26");
    EXPECT_EQ(recio::file_name(25, Text64("out.txt    ")), "out.txt");
    EXPECT_EQ(recio::file_name(25, Text64("  out.txt")), "  out.txt");
}

TEST(OpenOld, ReadOnlyFilesOpenAndWhatCannotBeReadIsReported) {
    ScratchDir dir;
    std::string path = dir.put("params.dat", "  1.0\r\n");
    // With the write permission gone for all three classes, an open that also asked for write
    // access would fail for an ordinary user.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    // The name carries three trailing blanks, and ok.name must come back without them.
    recio::OpenStatus ok = recio::open_old(27, Text64(path + "   "));
    EXPECT_TRUE(ok.ok) << ok.reason;
    EXPECT_EQ(ok.name, path);
    recio::close(27);

    recio::OpenStatus missing = recio::open_old(27, Text64(dir.file("none.dat")));
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.reason, "No such file or directory");
    recio::OpenStatus folder = recio::open_old(26, Text64(dir.file("")));
    EXPECT_FALSE(folder.ok);
    EXPECT_EQ(folder.reason, "Is a directory");

    float x = 0.0f;
    // Unit 26 is the one whose open was refused just above, so the read must find nothing
    // connected there.
    std::string err = failure_of([&] { recio::read(26, "(F5.1)", {x}); });
    EXPECT_NE(err.find("Run-time error 7"), std::string::npos) << "a failed open leaves no unit";
}

TEST(OpenOld, NothingIsEverWrittenToAParameterFile) {
    ScratchDir dir;
    std::string path = dir.put("params.dat", "  1.0\r\n");
    // The unit is connected for reading only. The write ends the run instead of returning a
    // status, and the bytes are compared afterwards to show that the file was not touched.
    ASSERT_TRUE(recio::open_old(27, Text64(path)).ok);
    std::string err = failure_of([] { recio::write(27, "(1X,'X')"); });
    EXPECT_NE(err.find("no file is open on it for writing"), std::string::npos) << err;
    EXPECT_EQ(testing::read_bytes(path), "  1.0\r\n");
}

TEST(OpenOld, AtMostTwentyFilesAreOpenAtOnce) {
    ScratchDir dir;
    Text64 name(dir.put("params.dat", "x\r\n"));
    // Units 30 to 49 make twenty connections to one and the same file, so the limit counts units,
    // not distinct files.
    for (int unit = 30; unit < 50; ++unit) ASSERT_TRUE(recio::open_old(unit, name).ok);
    recio::OpenStatus one_more = recio::open_old(50, name);
    EXPECT_FALSE(one_more.ok);
    EXPECT_NE(one_more.reason.find("at most 20"), std::string::npos);
    // Twenty units are still open here. The old connection of unit 30 must not count against its
    // own replacement, or this open would be refused like unit 50.
    EXPECT_TRUE(recio::open_old(30, name).ok) << "reopening a unit takes its own place";
    // Units outlive the test body, so they are released here for the tests that follow in the same
    // process.
    recio::close_all();
}

TEST(OpenUnknown, WritesOverAnOldFileAndDropsItsTail) {
    ScratchDir dir;
    dir.put("report.txt", std::string(500, 'x'));
    // The new report is 9 bytes long, against 500 before. In a file the first column is ordinary
    // text: the blank from 1X stays in front of ROW and the form feed is kept as written.
    EXPECT_EQ(testing::report_bytes(dir, "(A1/1X,'ROW')", {"\f"}), "\f\r\n ROW\r\n");
}

TEST(OpenUnknown, AReportThatCannotBeOpenedOrWrittenEndsTheRun) {
    ScratchDir dir;
    std::string err = failure_of([&] { recio::open_unknown(25, Text64(dir.file(""))); });
    EXPECT_NE(err.find("Run-time error 4"), std::string::npos) << err;
    EXPECT_NE(err.find("Is a directory"), std::string::npos) << err;

    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    // On Linux /dev/full opens normally and fails on writing. The body has no close, so the error
    // must surface in the write itself; output left in a buffer would let the body return
    // normally.
    err = failure_of([] {
        recio::open_unknown(25, Text64("/dev/full"));
        recio::write(25, "(1X,'ROW')");
    });
    EXPECT_NE(err.find("Run-time error 5"), std::string::npos) << err;
    EXPECT_NE(err.find("record 1"), std::string::npos) << err;
    EXPECT_NE(err.find("No space left on device"), std::string::npos) << err;
}

}  // namespace
}  // namespace torvex
