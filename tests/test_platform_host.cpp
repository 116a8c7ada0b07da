// The host base library stand-in: files and power loss, rotating
// logger, machine information and module configuration parsers, strings, the
// shell-command function and the test clocks.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "CameraPaths.h"
#include "SensorHostNeeds.h"
#include "TestRoot.h"
#include "TestUtil.h"
#include "platform/MachineInfo.h"
#include "platform/ModuleConfigure.h"
#include "platform/NorvFile.h"
#include "platform/NorvFileRoot.h"
#include "platform/NorvLogger.h"
#include "platform/NorvTime.h"
#include "platform/StringHandler.h"
#include "platform/sy_system.h"
#include "platform/NorvHostSim.h"
#include "platform/NorvFileFaults.h"

namespace {

// --------------------------------------------------------------- file modes

struct ModeCase {
    const char* name;
    bool exists;
    // Read, write and truncate combine as bits, and the table shows how they depend on each other.
    // Truncate adds to write and opens nothing alone: the row with only modeTruncate must fail and
    // leave "hello" as it was, just like mode 0.
    int mode;
    bool opens;
    std::string written;  // what is written after opening
    // Rows whose open fails, or which open for reading only, want 0 here, so a refused write has
    // to show in the returned count and not only in the file's content.
    u32 wantWritten;      // bytes write() reports
    std::string after;    // file content after close ("-" missing)
};

std::ostream& operator<<(std::ostream& p_objOut, const ModeCase& p_stCase) { return p_objOut << p_stCase.name; }

class FileModeTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(FileModeTest, OpensWritesAndKeeps) {
    const ModeCase& c = GetParam();
    TestRoot objRoot;
    // The five bytes "hello" let the result tell overwriting from appending and truncating:
    // writing "J" must give "Jello" when the rest is kept and "J" when the file is emptied first.
    if (c.exists) objRoot.write("/tmp/f", "hello");
    {
        // The inner block ends objFile's life before the content is checked, so the comparison
        // below sees the file as it stands once the object is gone.
        NorvFile objFile;
        ASSERT_EQ(c.opens, objFile.open(objRoot.path("/tmp/f").c_str(), c.mode));
        EXPECT_EQ(c.opens, objFile.getFileHandle() != nullptr);
        // The write is made even when the open was refused. An object without an open file must
        // report 0 bytes here and touch nothing.
        EXPECT_EQ(c.wantWritten, objFile.write(c.written.data(), static_cast<u32>(c.written.size())));
    }
    // Only the failed read of a missing file expects no file at all: asking to read must not
    // create one.
    if (c.after == "-")
        EXPECT_FALSE(objRoot.exists("/tmp/f"));
    else
        EXPECT_EQ(c.after, objRoot.read("/tmp/f"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, FileModeTest,
    ::testing::Values(ModeCase{"ReadMissing", false, NorvFile::modeRead, false, "x", 0, "-"},
                      ModeCase{"ReadExistingRefusesWrite", true, NorvFile::modeRead, true, "x", 0, "hello"},
                      ModeCase{"WriteCreates", false, NorvFile::modeWrite, true, "ab", 2, "ab"},
                      ModeCase{"WriteKeepsTheRest", true, NorvFile::modeWrite, true, "J", 1, "Jello"},
                      ModeCase{"TruncateEmpties", true, NorvFile::modeWrite | NorvFile::modeTruncate, true, "J", 1,
                               "J"},
                      ModeCase{"TruncateCreates", false, 66, true, "new", 3, "new"},
                      ModeCase{"NoModeBits", true, 0, false, "x", 0, "hello"},
                      ModeCase{"TruncateAloneIsNoMode", true, NorvFile::modeTruncate, false, "x", 0, "hello"}),
    [](const ::testing::TestParamInfo<ModeCase>& p_stInfo) { return std::string(p_stInfo.param.name); });

// Walks one object through its whole life: never opened, opened, closed, refused, and opened
// again. Each stage must leave it usable for the next, since the same objFile serves throughout.
TEST(NorvFileBasics, ReadLengthAndUnopenedFile) {
    TestRoot objRoot;
    objRoot.write("/tmp/f", "0123456789");
    NorvFile objFile;
    // Sixteen zeroed bytes for a ten-byte file: the read leaves the tail at zero, and that tail is
    // the terminator EXPECT_STREQ needs.
    char szBuf[16] = {};
    // Before any open, every call has to answer with its empty result: 0 for length and byte
    // counts, false for sync and ReadLines. ReadOneLine likewise returns an empty string for a
    // null handle.
    EXPECT_EQ(0, objFile.getLength());
    EXPECT_EQ(0u, objFile.read(szBuf, sizeof(szBuf)));
    EXPECT_EQ(0u, objFile.write("x", 1));
    EXPECT_FALSE(hostneeds::syncFile(objFile));
    std::vector<std::string> vecLines;
    EXPECT_FALSE(objFile.ReadLines(vecLines));
    EXPECT_EQ("", NorvFile::ReadOneLine(nullptr));

    // No mode is given, so this also checks that the default one can read an existing file.
    ASSERT_TRUE(objFile.open(objRoot.path("/tmp/f").c_str()));
    EXPECT_EQ(10, objFile.getLength());
    // Asks for 16 bytes where the file has 10. The count returned is what was there, not what was
    // asked for.
    EXPECT_EQ(10u, objFile.read(szBuf, sizeof(szBuf)));
    EXPECT_STREQ("0123456789", szBuf);
    objFile.close();
    EXPECT_EQ(nullptr, objFile.getFileHandle());
    EXPECT_EQ(0, objFile.getLength());

    // A directory is no file, even for reading.
    EXPECT_FALSE(objFile.open(objRoot.path("/tmp").c_str()));
    EXPECT_FALSE(objFile.open(""));
    // The cast gives the null a definite pointer type, so the call is resolved as one with a C
    // string, like the others here.
    EXPECT_FALSE(objFile.open(static_cast<const char*>(nullptr)));

    // Length counts what is written but not yet flushed.
    ASSERT_TRUE(objFile.open(objRoot.path("/tmp/g").c_str(), 66));
    EXPECT_EQ(3u, objFile.write("abc", 3));
    EXPECT_EQ(3, objFile.getLength());
    EXPECT_TRUE(hostneeds::syncFile(objFile));
}

struct LineCase {
    const char* name;
    std::string content;
    // At the end of the file ReadOneLine returns "", the same as for an empty line, so its result
    // alone can't tell the two apart. For "6\n1\n" the third call gives "", while ReadLines stops
    // after two lines.
    std::vector<std::string> oneLines;  // successive ReadOneLine results
    std::vector<std::string> lines;     // ReadLines
};

std::ostream& operator<<(std::ostream& p_objOut, const LineCase& p_stCase) { return p_objOut << p_stCase.name; }

class LineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineTest, LinesWithoutLineEnds) {
    const LineCase& c = GetParam();
    TestRoot objRoot;
    objRoot.write("/tmp/lines", c.content);
    NorvFile objFile;
    ASSERT_TRUE(objFile.open(objRoot.path("/tmp/lines").c_str()));
    // These calls move the position of the handle that objFile itself owns. That is what makes the
    // ReadLines check below meaningful: in most rows the position is already at the end by then.
    for (const std::string& strWant : c.oneLines) EXPECT_EQ(strWant, NorvFile::ReadOneLine(objFile.getFileHandle()));
    // ReadLines starts from the top whatever was read before, and appends.
    std::vector<std::string> vecLines = {"kept"};
    // The list goes in with one entry, so a ReadLines that cleared it would lose "kept" and fail
    // the comparison, even in the row for an empty file.
    ASSERT_TRUE(objFile.ReadLines(vecLines));
    std::vector<std::string> vecWant = {"kept"};
    vecWant.insert(vecWant.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(vecWant, vecLines);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LineTest,
    ::testing::Values(LineCase{"LineFeeds", "6\n1\n", {"6", "1", ""}, {"6", "1"}},
                      LineCase{"CarriageReturnLineFeeds", "7\r\n1\r\n", {"7", "1", ""}, {"7", "1"}},
                      LineCase{"LastLineWithoutEnd", "a\nb", {"a", "b", ""}, {"a", "b"}},
                      LineCase{"EmptyLinesKept", "\n\r\nx\n", {"", "", "x", ""}, {"", "", "x"}},
                      LineCase{"LoneCarriageReturnIsText", "a\rb\n", {"a\rb"}, {"a\rb"}},
                      LineCase{"EmptyFile", "", {"", ""}, {}}),
    [](const ::testing::TestParamInfo<LineCase>& p_stInfo) { return std::string(p_stInfo.param.name); });

// ---------------------------------------------------------------- power loss

enum class Arm { none, bytes, step };

struct FaultCase {
    const char* name;
    // Selects which of the next fields count: bytes is used only with Arm::bytes, step and
    // occurrence only with Arm::step. The others are fillers in the table.
    Arm arm;
    INT64 bytes;
    NorvFileFaults::Step step;
    // Counted from 1 for the given kind of step: stepWrite with 2 lets the first write through and
    // stops the second. A value of 0 acts as 1.
    int occurrence;
    u32 first, second;  // bytes each 10-byte write reports
    bool sync, rename, dirSync;
    bool cut;
    // Either "old" or all twenty new bytes, never a mixture. This is the rule the replacement
    // sequence exists to keep, wherever the cut falls.
    std::string target;  // target content afterwards
    std::string temp;    // temporary file content afterwards ("-" gone)
};

std::ostream& operator<<(std::ostream& p_objOut, const FaultCase& p_stCase) { return p_objOut << p_stCase.name; }

class PowerLossTest : public ::testing::TestWithParam<FaultCase> {};

// The atomic replacement every power-safe writer makes: temp, sync, rename,
// directory sync. The steps go through the library's host needs, which hand
// them to the stand-in's entries: a cut shows that the entries are found.
TEST_P(PowerLossTest, CutStopsEveryLaterStep) {
    const FaultCase& c = GetParam();
    TestRoot objRoot;
    // The old content is put down before any fault is armed, so preparing the target stands
    // outside the byte budget and the step counts.
    objRoot.write("/tmp/target", "old");
    const std::string strTemp = objRoot.path("/tmp/target.tmp");
    const std::string strTarget = objRoot.path("/tmp/target");
    // Arming comes before the open, so the first byte written to the temporary file already
    // counts.
    if (Arm::bytes == c.arm) NorvFileFaults::cutAfterBytes(c.bytes);
    if (Arm::step == c.arm) NorvFileFaults::cutAtStep(c.step, c.occurrence);

    NorvFile objFile;
    // Opening must succeed even after the power is cut: with a budget of 0 the temporary file is
    // still created, and the row expects it to be there and empty.
    ASSERT_TRUE(objFile.open(strTemp.c_str(), 66));
    EXPECT_EQ(c.first, objFile.write("0123456789", 10));
    // With a budget of 15 the first write takes 10 and this one gets 5 through, so it reports 5
    // and the file ends in "abcde". A write that crosses the limit is cut short, not dropped
    // whole.
    EXPECT_EQ(c.second, objFile.write("abcdefghij", 10));
    // From here on the steps run whatever the earlier ones returned. A real writer would stop at
    // the first failure; going on proves that each later step fails too once the power is cut.
    EXPECT_EQ(c.sync, hostneeds::syncFile(objFile));
    objFile.close();
    // When this fails, both names must stay as they were: the target holds "old" and the temporary
    // file keeps whatever reached it.
    EXPECT_EQ(c.rename, hostneeds::renameFile(strTemp.c_str(), strTarget.c_str()));
    // If only this step is cut, the rename has already happened, so the DirSyncStep row expects
    // the new content in the target although the call returns false.
    EXPECT_EQ(c.dirSync, hostneeds::syncDirectoryOf(strTarget.c_str()));
    // The cut comes as soon as the budget is used up, not at the next byte. With 20 both writes
    // report 10 and yet the sync fails; with 21 one byte is left and nothing fails.
    EXPECT_EQ(c.cut, NorvFileFaults::powerIsCut());
    EXPECT_EQ(c.target, objRoot.read("/tmp/target"));
    if (c.temp == "-")
        EXPECT_FALSE(objRoot.exists("/tmp/target.tmp"));
    else
        EXPECT_EQ(c.temp, objRoot.read("/tmp/target.tmp"));

    // Power back: everything works again.
    NorvFileFaults::reset();
    EXPECT_FALSE(NorvFileFaults::powerIsCut());
    // Reuses the same object and the same temporary name. After a cut that file may still hold up
    // to twenty old bytes, so the final "ok" also shows that this open emptied it.
    ASSERT_TRUE(objFile.open(strTemp.c_str(), 66));
    EXPECT_EQ(2u, objFile.write("ok", 2));
    EXPECT_TRUE(hostneeds::syncFile(objFile));
    objFile.close();
    EXPECT_TRUE(hostneeds::renameFile(strTemp.c_str(), strTarget.c_str()));
    EXPECT_TRUE(hostneeds::syncDirectoryOf(strTarget.c_str()));
    EXPECT_EQ("ok", objRoot.read("/tmp/target"));
}

// What the two ten-byte writes make together, so it is the full content both for the target after
// a rename and for the temporary file when the cut comes later than the writes.
const std::string kAll = "0123456789abcdefghij";
constexpr NorvFileFaults::Step kW = NorvFileFaults::stepWrite;
constexpr NorvFileFaults::Step kS = NorvFileFaults::stepSync;
constexpr NorvFileFaults::Step kR = NorvFileFaults::stepRename;
constexpr NorvFileFaults::Step kD = NorvFileFaults::stepDirSync;
// Fills the step column in rows that arm no step; the test never passes it to cutAtStep.
constexpr NorvFileFaults::Step kN = NorvFileFaults::stepNone;

INSTANTIATE_TEST_SUITE_P(
    Table, PowerLossTest,
    ::testing::Values(
        FaultCase{"NoFault", Arm::none, 0, kN, 0, 10, 10, true, true, true, false, kAll, "-"},
        FaultCase{"ZeroBytesIsNow", Arm::bytes, 0, kN, 0, 0, 0, false, false, false, true, "old", ""},
        FaultCase{"CutInsideFirstWrite", Arm::bytes, 5, kN, 0, 5, 0, false, false, false, true, "old", "01234"},
        FaultCase{"CutAtEndOfFirstWrite", Arm::bytes, 10, kN, 0, 10, 0, false, false, false, true, "old",
                  "0123456789"},
        FaultCase{"CutInsideSecondWrite", Arm::bytes, 15, kN, 0, 10, 5, false, false, false, true, "old",
                  "0123456789abcde"},
        FaultCase{"BudgetUsedUpExactly", Arm::bytes, 20, kN, 0, 10, 10, false, false, false, true, "old", kAll},
        FaultCase{"BudgetLeftOver", Arm::bytes, 21, kN, 0, 10, 10, true, true, true, false, kAll, "-"},
        FaultCase{"FirstWriteStep", Arm::step, 0, kW, 1, 0, 0, false, false, false, true, "old", ""},
        FaultCase{"SecondWriteStep", Arm::step, 0, kW, 2, 10, 0, false, false, false, true, "old", "0123456789"},
        FaultCase{"SyncStep", Arm::step, 0, kS, 1, 10, 10, false, false, false, true, "old", kAll},
        FaultCase{"RenameStep", Arm::step, 0, kR, 1, 10, 10, true, false, false, true, "old", kAll},
        FaultCase{"DirSyncStep", Arm::step, 0, kD, 1, 10, 10, true, true, false, true, kAll, "-"},
        FaultCase{"OccurrenceNeverReached", Arm::step, 0, kS, 2, 10, 10, true, true, true, false, kAll, "-"},
        FaultCase{"OccurrenceBelowOneIsNext", Arm::step, 0, kR, 0, 10, 10, true, false, false, true, "old", kAll}),
    [](const ::testing::TestParamInfo<FaultCase>& p_stInfo) { return std::string(p_stInfo.param.name); });

// The budget belongs to the process and not to one file. Of 6 bytes the first file takes 4, the
// second gets 2 of its 4, and the first then gets none.
TEST(PowerLoss, ByteBudgetIsSharedByAllFiles) {
    TestRoot objRoot;
    NorvFileFaults::cutAfterBytes(6);
    NorvFile objA;
    NorvFile objB;
    ASSERT_TRUE(objA.open(objRoot.path("/tmp/a").c_str(), 66));
    ASSERT_TRUE(objB.open(objRoot.path("/tmp/b").c_str(), 66));
    EXPECT_EQ(4u, objA.write("aaaa", 4));
    EXPECT_EQ(2u, objB.write("bbbb", 4));
    EXPECT_EQ(0u, objA.write("a", 1));
}

// ------------------------------------------------------------------- logger

// "YYYY-MM-DD 12:00:00 [t] " and one line feed, at the end.
bool isOneEntry(const std::string& p_strLog) {
    // The stamp and tag take 24 bytes, so with the line feed an entry has at least 25. This check
    // comes first because the ones below index into that prefix. The first line feed being also
    // the last byte means there is exactly one.
    if (p_strLog.size() < 25 || p_strLog.find('\n') != p_strLog.size() - 1) return false;
    // These are the digits of year, month and day; any date is accepted. The cast is needed
    // because isdigit is undefined for a negative char.
    for (size_t n : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!isdigit(static_cast<unsigned char>(p_strLog[n]))) return false;
    // Compares the 14 characters at positions 10 to 23. The time can be spelled out because a
    // fresh TestRoot holds the device clock at noon.
    return '-' == p_strLog[4] && '-' == p_strLog[7] && p_strLog.compare(10, 14, " 12:00:00 [t] ") == 0;
}

struct LogTextCase {
    const char* name;
    const char* text;
    std::string tail;  // what follows "<stamp> [t] "
};

std::ostream& operator<<(std::ostream& p_objOut, const LogTextCase& p_stCase) { return p_objOut << p_stCase.name; }

class LoggerEntryTest : public ::testing::TestWithParam<LogTextCase> {};

TEST_P(LoggerEntryTest, OneEntryOneLineFeed) {
    const LogTextCase& c = GetParam();
    TestRoot objRoot;
    NorvLogger objLog;
    ASSERT_TRUE(objLog.init(objRoot.path("/mnt/mtd/log/e.log").c_str(), 10240, 3));
    // The null text goes through the same call as the others and must still produce a complete
    // entry with an empty text, not a missing one.
    objLog.writeLog("[t]", c.text);
    const std::string strLog = objRoot.read("/mnt/mtd/log/e.log");
    EXPECT_TRUE(isOneEntry(strLog)) << strLog;
    // This has to be an ASSERT: substr throws when its start lies beyond the end of the string, so
    // a short log must end the test here.
    ASSERT_GE(strLog.size(), 24u);
    EXPECT_EQ(c.tail, strLog.substr(24));
}

INSTANTIATE_TEST_SUITE_P(
    Table, LoggerEntryTest,
    ::testing::Values(LogTextCase{"PlainText", "hello", "hello\n"}, LogTextCase{"LineFeedNotDoubled", "hi\n", "hi\n"},
                      LogTextCase{"EmptyText", "", "\n"}, LogTextCase{"NullText", nullptr, "\n"}),
    [](const ::testing::TestParamInfo<LogTextCase>& p_stInfo) { return std::string(p_stInfo.param.name); });

TEST(Logger, RotatesAtItsSizeKeepingMaxFiles) {
    TestRoot objRoot;
    const std::string strPath = objRoot.path("/mnt/mtd/log/r.log");
    // Every entry below has the same length as this sample: 24 bytes of prefix, three of text and
    // a line feed, 28 in all. Only the length is used, so the date in it doesn't matter.
    const size_t nEntry = std::string("2000-01-01 12:00:00 [t] e00\n").size();
    NorvLogger objLog;
    // Three entries fit, the fourth rotates.
    ASSERT_TRUE(objLog.init(strPath.c_str(), static_cast<int>(3 * nEntry), 3));
    char szText[16];
    // Eleven entries make three full groups and a started fourth: e00 to e02, e03 to e05, e06 to
    // e08, then e09 and e10. Three files can hold only the last three groups, so the first one is
    // dropped.
    for (int i = 0; i < 11; ++i) {
        snprintf(szText, sizeof(szText), "e%02d", i);
        objLog.writeLog("[t]", szText);
        struct stat stInfo;
        // Checked after every entry and not just at the end, so a log that is missing or too large
        // for a moment around a rotation is noticed, with the entry that caused it.
        ASSERT_EQ(0, stat(strPath.c_str(), &stInfo));
        EXPECT_LE(static_cast<size_t>(stInfo.st_size), 3 * nEntry) << "after entry " << i;
    }
    // Cuts a log into entries by their fixed size and joins the three text characters of each. A
    // file with e09 and e10 comes out as "e09e10", which shows content and order at once.
    auto texts = [&](const std::string& p_strFile) {
        std::string strOut;
        const std::string strLog = readWholeFile(p_strFile);
        for (size_t n = 0; n + nEntry <= strLog.size(); n += nEntry) strOut += strLog.substr(n + 24, 3);
        return strOut;
    };
    // The live log holds the newest entries, and a higher number means an older file. The limit of
    // 3 counts the live log too, so ".2" is the last name in use.
    EXPECT_EQ("e09e10", texts(strPath));
    EXPECT_EQ("e06e07e08", texts(strPath + ".1"));
    EXPECT_EQ("e03e04e05", texts(strPath + ".2"));
    EXPECT_NE(0, access((strPath + ".3").c_str(), F_OK));
}

// Limits at their edges: the log holds what the case names, and no rotated
// file ".1" is made.
struct LogLimitCase {
    const char* name;
    int maxSize;
    int maxFiles;
    std::vector<const char*> entries;
    std::vector<const char*> kept;  // found in the log
    std::vector<const char*> gone;  // not found in it
};

std::ostream& operator<<(std::ostream& p_objOut, const LogLimitCase& p_stCase) { return p_objOut << p_stCase.name; }

class LoggerLimitTest : public ::testing::TestWithParam<LogLimitCase> {};

TEST_P(LoggerLimitTest, KeepsWhatFits) {
    const LogLimitCase& c = GetParam();
    TestRoot objRoot;
    const std::string strPath = objRoot.path("/mnt/mtd/log/limit.log");
    NorvLogger objLog;
    ASSERT_TRUE(objLog.init(strPath.c_str(), c.maxSize, c.maxFiles));
    for (const char* szEntry : c.entries) objLog.writeLog("[t]", szEntry);
    const std::string strLog = readWholeFile(strPath);
    for (const char* szKept : c.kept) EXPECT_NE(std::string::npos, strLog.find(szKept)) << szKept;
    for (const char* szGone : c.gone) EXPECT_EQ(std::string::npos, strLog.find(szGone)) << szGone;
    EXPECT_NE(0, access((strPath + ".1").c_str(), F_OK));
}

// In the first row the entries take 30 and 31 bytes. Together they pass 40, and as one file is all
// that is allowed, the log starts again with the second. In the other row a single entry of 51
// bytes passes the limit of 10 by itself; it is written anyway, and the empty log before it is not
// rotated.
INSTANTIATE_TEST_SUITE_P(
    Table, LoggerLimitTest,
    ::testing::Values(LogLimitCase{"OneFileInAllStartsAgain", 40, 1, {"first", "second"}, {"second"}, {"first"}},
                      LogLimitCase{"EntryLargerThanTheLimitStillWritten", 10, 2, {"much longer than ten bytes"},
                                   {"much longer"}, {}}),
    [](const ::testing::TestParamInfo<LogLimitCase>& p_stInfo) { return std::string(p_stInfo.param.name); });

TEST(Logger, BadArgumentsAndUnwritablePathsNeverCrash) {
    TestRoot objRoot;
    NorvLogger objLog;
    EXPECT_FALSE(objLog.init(nullptr, 10240, 3));
    // Writing after a refused init must do nothing and must not crash, as callers may log without
    // looking at init's result.
    objLog.writeLog("[t]", "x");
    EXPECT_FALSE(objLog.init("", 10240, 3));
    EXPECT_FALSE(objLog.init(objRoot.path("/tmp/l").c_str(), 0, 3));
    EXPECT_FALSE(objLog.init(objRoot.path("/tmp/l").c_str(), 10240, 0));
    // The refused calls just above named this path with a size of 0 and a file count of 0. The
    // file must not exist afterwards, neither from those calls nor from this write.
    objLog.writeLog("[t]", "x");
    EXPECT_FALSE(objRoot.exists("/tmp/l"));
    for (const std::string& strPath : {objRoot.path("/no/such/dir/x.log"), objRoot.path("/tmp")}) {
        // init accepts both paths, one in a missing directory and one that is itself a directory.
        // It judges its arguments and not whether the file can be written; the failure is met in
        // writeLog, which here also gets a null tag.
        ASSERT_TRUE(objLog.init(strPath.c_str(), 10240, 3));
        objLog.writeLog(nullptr, "x");
    }
    // The logger does not go through the power-loss layer.
    NorvFileFaults::cutAfterBytes(0);
    ASSERT_TRUE(objLog.init(objRoot.path("/tmp/l").c_str(), 10240, 3));
    // With a byte budget of 0 a write through NorvFile would report nothing written, so finding
    // this text shows that the log took another way to the disk.
    objLog.writeLog("[t]", "kept");
    EXPECT_NE(std::string::npos, objRoot.read("/tmp/l").find("kept"));
}

// ------------------------------------------------------- machine information

struct InfoCase {
    const char* name;
    std::string content;  // "-" no file
    bool ok;
    int type;
    std::string model, code;
};

std::ostream& operator<<(std::ostream& p_objOut, const InfoCase& p_stCase) { return p_objOut << p_stCase.name; }

class MachineInfoTest : public ::testing::TestWithParam<InfoCase> {};

TEST_P(MachineInfoTest, Parses) {
    const InfoCase& c = GetParam();
    TestRoot objRoot;
    if (c.content != "-") objRoot.write(camerapaths::kMachineInfoFile, c.content);
    MachineInfo objInfo;
    // Values that no row's file contains, so a field the parser left alone can be told from one it
    // set. A successful parse changes only the keys it found; a failed one must change nothing.
    objInfo.setDeviceType(77);
    objInfo.setHardwareModel("prevModel");
    objInfo.setHardwareCode("prevCode");
    // A valid deviceType decides the result. Without one the parse fails and also drops the other
    // keys: with "deviceType=abc" and "hardwareModel=M" the model must still be "prevModel"
    // afterwards.
    EXPECT_EQ(c.ok, SystemInfoParser::parseMachineInfo(
                        objRoot.path(camerapaths::kMachineInfoFile).c_str(), objInfo));
    EXPECT_EQ(c.type, objInfo.getDeviceType());
    EXPECT_EQ(c.model, objInfo.getHardwareModel());
    EXPECT_EQ(c.code, objInfo.getHardwareCode());
}

// Keys are matched with their case, so "DeviceType=5" leaves the 1 in place. Blanks around key and
// value go, those inside stay, as in "M X". An empty code is stored as empty, but an empty type is
// an error, and so are "4x" and a number too large for int. The last row gives its length
// explicitly because its text begins with a zero byte, which would otherwise end it.
INSTANTIATE_TEST_SUITE_P(
    Table, MachineInfoTest,
    ::testing::Values(
        InfoCase{"Complete", "[machine]\ndeviceType=9\nhardwareModel=Hi3559V100\nhardwareCode=F1\n", true, 9,
                 "Hi3559V100", "F1"},
        InfoCase{"CommentsBlanksAndCrLf",
                 "# c\r\n; c\r\n\r\n  [s]  \r\n  deviceType = 13 \r\n hardwareModel = M X \r\nhardwareCode=\r\n", true,
                 13, "M X", ""},
        InfoCase{"UnknownKeysIgnored", "foo=bar\ndeviceType=1\nDeviceType=5\nnoequals\n", true, 1, "prevModel",
                 "prevCode"},
        InfoCase{"LastValueWins", "deviceType=1\ndeviceType=4\n", true, 4, "prevModel", "prevCode"},
        InfoCase{"ValueKeepsLaterEquals", "deviceType=8\nhardwareCode=a=b\n", true, 8, "prevModel", "a=b"},
        InfoCase{"CommentedTypeIsNone", "#deviceType=4\nhardwareModel=M\n", false, 77, "prevModel", "prevCode"},
        InfoCase{"TypeNotANumber", "deviceType=abc\nhardwareModel=M\n", false, 77, "prevModel", "prevCode"},
        InfoCase{"TypeWithJunk", "deviceType=4x\n", false, 77, "prevModel", "prevCode"},
        InfoCase{"TypeOverflow", "deviceType=99999999999\n", false, 77, "prevModel", "prevCode"},
        InfoCase{"EmptyType", "deviceType=\n", false, 77, "prevModel", "prevCode"},
        InfoCase{"EmptyFile", "", false, 77, "prevModel", "prevCode"},
        InfoCase{"MissingFile", "-", false, 77, "prevModel", "prevCode"},
        InfoCase{"Garbage", std::string("\x00\xff\x01=\x7f\n\xfe\xfd", 8), false, 77, "prevModel", "prevCode"}),
    [](const ::testing::TestParamInfo<InfoCase>& p_stInfo) { return std::string(p_stInfo.param.name); });

TEST(MachineInfoFiles, ShippedSamplesParse) {
    struct Sample {
        const char* file;
        int type;
        const char* model;
        const char* code;
    };
    for (const Sample& s : {Sample{"ipcamera.ini", 1, "Hi3516AV200", "A1"}, Sample{"ipdome.ini", 4, "Hi3519V101", "D1"},
                            Sample{"lpr.ini", 8, "Hi3516AV200", "L1"}, Sample{"fisheye.ini", 9, "Hi3559V100", "F1"},
                            Sample{"thermal_double.ini", 13, "Hi3516AV200Thermal", "T1"}}) {
        // A new root for each sample, so none can pass on a file installed for the one before it.
        TestRoot objRoot;
        objRoot.installData(std::string("machineinfo/") + s.file, camerapaths::kMachineInfoFile);
        MachineInfo objInfo;
        // The sample's name is added to each message because all samples share these lines, and a
        // failure would otherwise not say which file it was.
        ASSERT_TRUE(SystemInfoParser::parseMachineInfo(
            objRoot.path(camerapaths::kMachineInfoFile).c_str(), objInfo))
            << s.file;
        EXPECT_EQ(s.type, objInfo.getDeviceType()) << s.file;
        EXPECT_EQ(s.model, objInfo.getHardwareModel()) << s.file;
        EXPECT_EQ(s.code, objInfo.getHardwareCode()) << s.file;
    }
    MachineInfo objInfo;
    EXPECT_FALSE(SystemInfoParser::parseMachineInfo(nullptr, objInfo));
}

// ---------------------------------------------------- module configuration

struct Module {
    // Holds the three values read from a ModuleConfigure in a form that can be compared and
    // printed, so that a failing row shows whole lists and not just that they differ.
    u32 id;
    std::string detail, parameters;
    bool operator==(const Module& o) const { return id == o.id && detail == o.detail && parameters == o.parameters; }
};

std::ostream& operator<<(std::ostream& p_objOut, const Module& p_stModule) {
    return p_objOut << "{" << p_stModule.id << ",'" << p_stModule.detail << "','" << p_stModule.parameters << "'}";
}

struct ModuleCase {
    const char* name;
    std::string content;  // "-" no file
    std::string model, code;
    bool ok;
    std::vector<Module> modules;  // after the one module already in the list
};

std::ostream& operator<<(std::ostream& p_objOut, const ModuleCase& p_stCase) { return p_objOut << p_stCase.name; }

class ModuleConfigTest : public ::testing::TestWithParam<ModuleCase> {};

TEST_P(ModuleConfigTest, AppendsTheModelsModules) {
    const ModuleCase& c = GetParam();
    TestRoot objRoot;
    if (c.content != "-") objRoot.write(camerapaths::kModuleConfigFile, c.content);
    ModuleConfigure objFirst;
    // This entry stands in the list before the parse. It must still be first afterwards with its
    // id, which shows that the parser appends, also when it fails.
    objFirst.setModuleId(99);
    std::vector<ModuleConfigure> vecList = {objFirst};
    EXPECT_EQ(c.ok,
              ModuleConfigureParser::parse(objRoot.path(camerapaths::kModuleConfigFile).c_str(), c.model, c.code,
                                           vecList));
    std::vector<Module> vecGot;
    // Starts at 1 to skip the entry put in by the test, so vecGot holds only what the parser
    // added.
    for (size_t i = 1; i < vecList.size(); ++i)
        vecGot.push_back({vecList[i].getModuleId(), vecList[i].getDetail(), vecList[i].getParameters()});
    // Must come before the access to the first element below, which would be undefined on an empty
    // list.
    ASSERT_FALSE(vecList.empty());
    EXPECT_EQ(99u, vecList[0].getModuleId());
    EXPECT_EQ(c.modules, vecGot);
}

// Three hardware elements: M with code A, M without a code, and N with code A. An element without
// a code fits any code, so M and A give modules 3, 4 and 5 from two elements, M and B only 4 and
// 5, and N and A only 6.
const std::string kTwoHardware =
    "<moduleConfig>"
    "<hardware model=\"M\" code=\"A\"><module id=\"3\" detail=\"(max_scheme=4)\" parameters=\"(34,50)\"/></hardware>"
    "<hardware model=\"M\"><module id=\"4\" detail=\"d4\"/><module id=\"5\"/></hardware>"
    "<hardware model=\"N\" code=\"A\"><module id=\"6\"/></hardware>"
    "</moduleConfig>";

// A bad id doesn't drop the module: "x", "-1", a missing id and 4294967296, one more than 32 bits
// can hold, each add an entry with id 0. Elements of another name add none. Finding no match is
// still a success with an empty result; false is kept for a file that can't be read or parsed or
// has another root.
INSTANTIATE_TEST_SUITE_P(
    Table, ModuleConfigTest,
    ::testing::Values(
        ModuleCase{"CodeAndAnyCodeInDocumentOrder", kTwoHardware, "M", "A", true,
                   {{3, "(max_scheme=4)", "(34,50)"}, {4, "d4", ""}, {5, "", ""}}},
        ModuleCase{"OnlyAnyCodeMatches", kTwoHardware, "M", "B", true, {{4, "d4", ""}, {5, "", ""}}},
        ModuleCase{"OtherModel", kTwoHardware, "N", "A", true, {{6, "", ""}}},
        ModuleCase{"NoMatch", kTwoHardware, "X", "A", true, {}},
        ModuleCase{"BadIdsReadAsZero",
                   "<moduleConfig><hardware model=\"M\"><module id=\"x\"/><module id=\"-1\"/><module/>"
                   "<module id=\"4294967296\"/><other id=\"1\"/></hardware></moduleConfig>",
                   "M", "", true, {{0, "", ""}, {0, "", ""}, {0, "", ""}, {0, "", ""}}},
        ModuleCase{"HardwareWithoutModelSkipped",
                   "<moduleConfig><hardware><module id=\"1\"/></hardware></moduleConfig>", "", "", true, {}},
        ModuleCase{"OtherRoot", "<config><hardware model=\"M\"><module id=\"1\"/></hardware></config>", "M", "",
                   false, {}},
        ModuleCase{"MissingFile", "-", "M", "A", false, {}},
        ModuleCase{"EmptyFile", "", "M", "A", false, {}},
        ModuleCase{"NotXml", "garbage \x01\xff <<>>", "M", "A", false, {}},
        ModuleCase{"Unclosed", "<moduleConfig><hardware model=\"M\">", "M", "A", false, {}}),
    [](const ::testing::TestParamInfo<ModuleCase>& p_stInfo) { return std::string(p_stInfo.param.name); });

TEST(ModuleConfigFiles, ShippedSampleAndNonFiles) {
    TestRoot objRoot;
    objRoot.installData("moduleConfig/moduleConfig.xml", camerapaths::kModuleConfigFile);
    std::vector<ModuleConfigure> vecList;
    ASSERT_TRUE(ModuleConfigureParser::parse(objRoot.path(camerapaths::kModuleConfigFile).c_str(),
                                             "Hi3516AV200Thermal", "T1", vecList));
    ASSERT_EQ(2u, vecList.size());
    EXPECT_EQ(3u, vecList[0].getModuleId());
    EXPECT_EQ(21u, vecList[1].getModuleId());
    EXPECT_EQ("(max_scheme=2)(lensId=0)(sensorType=tc384)", vecList[1].getDetail());
    EXPECT_EQ("(8201,0)", vecList[1].getParameters());
    EXPECT_FALSE(ModuleConfigureParser::parse(objRoot.path("/hd1").c_str(), "M", "A", vecList));
    EXPECT_FALSE(ModuleConfigureParser::parse(nullptr, "M", "A", vecList));
    // The list already had two entries when the failing calls got it, so this shows that they
    // neither cleared it nor added to it.
    EXPECT_EQ(2u, vecList.size());
}

// ------------------------------------------------------------------ strings

struct SplitCase {
    const char* name;
    std::string text, sep;
    std::vector<std::string> pieces;
};

std::ostream& operator<<(std::ostream& p_objOut, const SplitCase& p_stCase) { return p_objOut << p_stCase.name; }

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, AppendsPieces) {
    const SplitCase& c = GetParam();
    std::vector<std::string> vecPieces = {"kept"};
    // The output list is handed over with an entry in it; split has to add behind that entry and
    // not replace it.
    StringHandler::split(c.text, vecPieces, c.sep);
    std::vector<std::string> vecWant = {"kept"};
    vecWant.insert(vecWant.end(), c.pieces.begin(), c.pieces.end());
    EXPECT_EQ(vecWant, vecPieces);
}

// A text with n separators gives n + 1 pieces, empty ones included: "1,,2" gives three, "," gives
// two and an empty text gives one. A longer separator counts only as a whole, so in "a::b:c::" the
// single colon stays in its piece. With an empty separator the text comes back uncut.
INSTANTIATE_TEST_SUITE_P(
    Table, SplitTest,
    ::testing::Values(SplitCase{"Plain", "34,2337,8000", ",", {"34", "2337", "8000"}},
                      SplitCase{"EmptyPiecesKept", "1,,2", ",", {"1", "", "2"}},
                      SplitCase{"EmptyText", "", ",", {""}}, SplitCase{"OnlySeparator", ",", ",", {"", ""}},
                      SplitCase{"TrailingSeparator", "1,2,", ",", {"1", "2", ""}},
                      SplitCase{"NoSeparator", "34", ",", {"34"}},
                      SplitCase{"LongSeparator", "a::b:c::", "::", {"a", "b:c", ""}},
                      SplitCase{"EmptySeparator", "a,b", "", {"a,b"}}),
    [](const ::testing::TestParamInfo<SplitCase>& p_stInfo) { return std::string(p_stInfo.param.name); });

TEST(StringHandler, Str2TypeIntFollowsTheStream) {
    struct Case {
        const char* text;
        int want;
    };
    // These results are those of the standard stream extraction since C++11: it stops at the first
    // character that doesn't fit, stores 0 when there is no number, and stores the nearest limit
    // when the number is too large.
    for (const Case& c : {Case{"42", 42}, Case{"  -7", -7}, Case{"+5", 5}, Case{"12abc", 12}, Case{"abc", 0},
                          Case{"99999999999", INT_MAX}, Case{"-99999999999", INT_MIN},
                          // Nothing but blanks: the stream fails before reading a
                          // number and leaves the value alone.
                          Case{"", -12345}, Case{"  ", -12345}}) {
        // A start value that none of the texts spells, so a result of -12345 can only mean that
        // the variable was not written.
        int nVal = -12345;
        StringHandler::str2type<int>(c.text, nVal);
        EXPECT_EQ(c.want, nVal) << "'" << c.text << "'";
    }
}

// ---------------------------------------------------------------- sy_system

TEST(SySystem, ExitStatusAndHistory) {
    TestRoot objRoot;
    struct Case {
        std::string cmd;
        int status;
    };
    // 127 is the shell's own status for a command it can't find. In the kill row $$ is the shell's
    // process id, so it ends by a signal and has no exit status, which is reported as -1. The last
    // command writes below the test's root by way of shellPrefix.
    const std::vector<Case> vecCases = {
        {"true", 0}, {"false", 1}, {"exit 3", 3}, {"no_such_command_calvetta 2>/dev/null", 127}, {"kill -9 $$", -1},
        {"echo hi > " + NorvFileRoot::shellPrefix() + "/tmp/sh.out", 0}};
    std::vector<std::string> vecWant;
    for (const Case& c : vecCases) {
        EXPECT_EQ(c.status, sy_system(c.cmd.c_str(), 30)) << c.cmd;
        // Commands are expected in the history in the order they ran, the failed and the killed
        // ones included.
        vecWant.push_back(c.cmd);
    }
    EXPECT_EQ("hi\n", objRoot.read("/tmp/sh.out"));
    EXPECT_EQ(-1, sy_system(nullptr, 30));
    // The null command between the loop and this check must not appear. The comparison is with the
    // complete history, so it also needs the history to be empty when the test starts.
    EXPECT_EQ(vecWant, sy_system_history());
    sy_system_clear_history();
    EXPECT_TRUE(sy_system_history().empty());
}

TEST(SySystem, TimeoutKillsTheCommandAndItsChildren) {
    TestRoot objRoot;
    // The inner shell is a child of the one sy_system starts: killing only the
    // outer one would leave it to touch the mark.
    const std::string strMark = NorvFileRoot::shellPrefix() + "/tmp/late";
    const std::string strPid = NorvFileRoot::shellPrefix() + "/tmp/inner.pid";
    // The inner shell writes its process id first, so the id is on disk before the timeout
    // strikes. The quoting keeps the outer shell from expanding $$ itself, which would record the
    // wrong process.
    const std::string strCmd =
        "sh -c " + NorvFileRoot::shellQuote("echo $$ > " + strPid + "; sleep 2; touch " + strMark);
    // The steady clock is used because a change of the system time during the test would falsify
    // the measured span.
    const auto objStart = std::chrono::steady_clock::now();
    EXPECT_EQ(-1, sy_system(strCmd.c_str(), 1));
    const auto objTook = std::chrono::steady_clock::now() - objStart;
    EXPECT_LT(objTook, std::chrono::milliseconds(2500));
    // The command has to be given its second: without this bound a sy_system that failed at once
    // with -1 would pass. The bound is a little under 1000 ms to allow for timer tolerance.
    EXPECT_GE(objTook, std::chrono::milliseconds(900));
    // The inner shell went with the outer one; had it lived, it would have
    // touched the mark before it ended.
    const pid_t nInner = static_cast<pid_t>(atoi(objRoot.read("/tmp/inner.pid").c_str()));
    // atoi gives 0 when the file is missing or empty, and 0 is not the id of a process to look
    // for, so the test ends here in that case.
    ASSERT_GT(nInner, 0);
    // Waits instead of looking once, because a killed process can stay in the process table until
    // it is reaped.
    EXPECT_TRUE(eventually([&] { return processGone(nInner); }));
    // Checked only after the inner shell is gone. Earlier, a missing mark could just mean that its
    // sleep had not ended.
    EXPECT_FALSE(objRoot.exists("/tmp/late"));
}

// ------------------------------------------------------------------- clocks

TEST(NorvTimeTest, DivisorShortensAndCountsEveryWait) {
    TestRoot objRoot(0);
    NorvTimeSim::resetWaitCount();
    const auto objStart = std::chrono::steady_clock::now();
    NorvTime::wait(NorvTime(10, 0));
    NorvTime::wait(NorvTime(0, 500000));
    // The waits ask for more than ten seconds together, so staying under 200 ms shows that they
    // did not really sleep. They are counted all the same.
    EXPECT_LT(std::chrono::steady_clock::now() - objStart, std::chrono::milliseconds(200));
    EXPECT_EQ(2u, NorvTimeSim::waitCount());

    NorvTimeSim::setWaitDivisor(100);
    const auto objTimed = std::chrono::steady_clock::now();
    NorvTime::wait(NorvTime(3, 0));  // 30 ms
    const auto objTook = std::chrono::steady_clock::now() - objTimed;
    EXPECT_GE(objTook, std::chrono::milliseconds(30));
    // Without the divisor the wait would take three seconds. The bound lies well below that but
    // far above 30 ms, so a busy machine doesn't fail the test.
    EXPECT_LT(objTook, std::chrono::milliseconds(1000));
    // The third wait adds to the two from before: changing the divisor does not restart the count,
    // only resetWaitCount does.
    EXPECT_EQ(3u, NorvTimeSim::waitCount());
    NorvTimeSim::resetWaitCount();
    EXPECT_EQ(0u, NorvTimeSim::waitCount());
}

TEST(NorvTimeTest, DeviceTimeFixedOrSystem) {
    TestRoot objRoot;
    NorvDateTime stNow = NorvDeviceTime::getCurrentTime();
    // Noon is what a new TestRoot sets, with no call in the test. The logger tests above rely on
    // it for the time in their entries.
    EXPECT_EQ(12, stNow.hour);
    EXPECT_EQ(0, stNow.minute);
    NorvTimeSim::setFixedTime(23, 59);
    stNow = NorvDeviceTime::getCurrentTime();
    EXPECT_EQ(23, stNow.hour);
    EXPECT_EQ(59, stNow.minute);
    NorvTimeSim::setFixedTime(24, 5);
    // Hour 24 is taken as hour 0 of the day, and the minute is kept, so 24:05 reads as 00:05.
    EXPECT_EQ(0, NorvDeviceTime::getCurrentTime().hour);
    EXPECT_EQ(5, NorvDeviceTime::getCurrentTime().minute);

    NorvTimeSim::useSystemClock();
    // Against the system clock itself, whatever start the suite runs from.
    const char* szStart = getenv("NORV_DEVICE_CLOCK");
    // An empty start takes away any start the clock was given, so the device time equals the
    // system time and can be compared with it field by field.
    ASSERT_TRUE(NorvTimeSim::startDeviceClockAt(""));
    for (int nTry = 0; nTry < 3; ++nTry) {
        // The system time is taken before and after the device time. If both are the same second,
        // the device time read between them must be that second too, and all fields can be
        // compared exactly.
        const time_t nBefore = time(nullptr);
        stNow = NorvDeviceTime::getCurrentTime();
        struct tm stLocal;
        localtime_r(&nBefore, &stLocal);
        if (time(nullptr) != nBefore) continue;  // crossed a second: try again
        // struct tm counts years from 1900 and months from 0, while the device time holds them as
        // written in a date.
        EXPECT_EQ(stLocal.tm_year + 1900, stNow.year);
        EXPECT_EQ(stLocal.tm_mon + 1, stNow.month);
        EXPECT_EQ(stLocal.tm_mday, stNow.day);
        EXPECT_EQ(stLocal.tm_hour, stNow.hour);
        EXPECT_EQ(stLocal.tm_min, stNow.minute);
        EXPECT_EQ(stLocal.tm_sec, stNow.second);
        break;
    }
    // Gives the device clock back the start from the environment, so later tests in the same
    // process run under the clock the suite was started with.
    ASSERT_TRUE(NorvTimeSim::startDeviceClockAt(szStart != nullptr ? szStart : ""));
}

}  // namespace

// Private roots go where the user's TMPDIR says, so a run that crashes leaves
// its leftovers there and nowhere else.
TEST(NorvFileRootPrivateDir, MadeInTmpdirElseTmp) {
    TestRoot objRoot;
    const std::string strTmp = objRoot.path("/tmp");
    const char* szOld = getenv("TMPDIR");
    // A copy is needed: the string getenv points to may change or go away once setenv or unsetenv
    // is called in the loop below. After that szOld serves only to tell whether the variable was
    // set.
    const std::string strOld = szOld != nullptr ? szOld : "";
    struct Case {
        std::string tmpdir;  // "" unset
        std::string expectedParent;
    };
    // Trailing slashes are removed from a usable directory. A relative path is not used, since its
    // meaning would depend on the working directory, and falls back to "/tmp" just as an unset
    // variable does.
    for (const Case& stCase : {Case{strTmp + "//", strTmp}, Case{"relative/dir", "/tmp"}, Case{"", "/tmp"}}) {
        if (stCase.tmpdir.empty()) unsetenv("TMPDIR"); else setenv("TMPDIR", stCase.tmpdir.c_str(), 1);
        const std::string strDir = NorvFileRoot::makePrivateDir("calvetta-private");
        ASSERT_FALSE(strDir.empty()) << stCase.tmpdir;
        // The last six characters are the part that makes the name unique, so they are cut off and
        // only the parent and the given prefix are compared.
        EXPECT_EQ(stCase.expectedParent + "/calvetta-private-", strDir.substr(0, strDir.size() - 6)) << stCase.tmpdir;
        struct stat stInfo;
        // stat must come first in the condition, because stInfo is filled only when it succeeds.
        EXPECT_TRUE(stat(strDir.c_str(), &stInfo) == 0 && S_ISDIR(stInfo.st_mode)) << strDir;
        // Two of the three directories are made in the real "/tmp", outside the test's root, so
        // the test has to remove them itself. rmdir is enough because nothing was put in them.
        rmdir(strDir.c_str());
    }
    // Setting and unsetting are kept apart here, as an empty TMPDIR is not the same environment as
    // none at all.
    if (szOld != nullptr) setenv("TMPDIR", strOld.c_str(), 1); else unsetenv("TMPDIR");
}

// The device clock counts in 64 bits on every target: a start past 2038 reads
// back as itself. NORV_DEVICE_CLOCK, when the suite runs under it, has taken.
TEST(NorvTimeTest, DeviceClockRunsFromItsStart) {
    TestRoot objRoot;
    // The new TestRoot holds the time at noon. That has to be lifted first, or the starts given
    // below would not show in the time read back.
    NorvTimeSim::useSystemClock();
    const char* szEnvironment = getenv("NORV_DEVICE_CLOCK");
    const std::string strRestore = szEnvironment != nullptr ? szEnvironment : "";
    if (!strRestore.empty()) {
        int nYear = 0;
        ASSERT_EQ(1, sscanf(strRestore.c_str(), "%d-", &nYear)) << strRestore;
        // Only the year is compared, because the clock has been running since the process started
        // and the smaller fields have moved on.
        EXPECT_EQ(nYear, NorvDeviceTime::getCurrentTime().year) << "NORV_DEVICE_CLOCK=" << strRestore;
    }
    struct Case {
        const char* start;
        bool accepted;
        int year, month, day, hour;
    };
    // 2038-01-19 03:14:07 is in UTC the last second a signed 32-bit count from 1970 can hold, and
    // an unsigned one ends 16 seconds after 2106-02-07 06:28:00. The 2040 row takes a leap day,
    // which needs correct calendar arithmetic.
    for (const Case& stCase : {Case{"2040-02-29 23:59:00", true, 2040, 2, 29, 23},
                               Case{"2106-02-07 06:28:00", true, 2106, 2, 7, 6},
                               Case{"2038-01-19 03:14:07", true, 2038, 1, 19, 3}}) {
        ASSERT_TRUE(NorvTimeSim::startDeviceClockAt(stCase.start)) << stCase.start;
        const NorvDateTime stNow = NorvDeviceTime::getCurrentTime();
        EXPECT_EQ(stCase.year, stNow.year) << stCase.start;
        EXPECT_EQ(stCase.month, stNow.month) << stCase.start;
        EXPECT_EQ(stCase.day, stNow.day) << stCase.start;
        // The comparison stops at the hour because the clock runs on between setting and reading.
        // The 23:59:00 start leaves a full minute before the day would change.
        EXPECT_EQ(stCase.hour, stNow.hour) << stCase.start;
    }
    // Text after the date that is no time, or text that is no date, must be refused by the return
    // value. The empty text that follows is accepted and brings back the system time, as the year
    // check after it shows.
    EXPECT_FALSE(NorvTimeSim::startDeviceClockAt("2040-02-30x"));
    EXPECT_FALSE(NorvTimeSim::startDeviceClockAt("tomorrow"));
    EXPECT_TRUE(NorvTimeSim::startDeviceClockAt(""));
    const time_t nNow = time(nullptr);
    struct tm stLocal;
    ASSERT_NE(nullptr, localtime_r(&nNow, &stLocal));
    EXPECT_EQ(stLocal.tm_year + 1900, NorvDeviceTime::getCurrentTime().year);
    // Puts back the start the suite was run with; if there was none, strRestore is empty and the
    // clock stays on the system time.
    ASSERT_TRUE(NorvTimeSim::startDeviceClockAt(strRestore));
}
