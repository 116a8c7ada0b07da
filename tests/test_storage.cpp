// Files against an emulated power loss: the emulated storage of the host
// stand-in keeps only what was synced, so a writer that leaves out the file
// sync or the directory sync loses data at the cut. Every writer of the
// library that says it stored something must find it stored after a cut, and
// a writer cut at any step must leave the old or the new content whole.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "ControllerFixture.h"
#include "SensorFile.h"
#include "SensorHostNeeds.h"
#include "SensorStorage.h"
#include "TestRoot.h"
#include "TestUtil.h"
#include "platform/NorvFile.h"
#include "platform/NorvFileFaults.h"
#include "platform/NorvPowerLoss.h"

namespace {

const char kTarget[] = "/mnt/mtd/code/config_file/target.cfg";
const char kTemp[] = "/mnt/mtd/code/config_file/target.cfg.tmp";
const char kStamp[] = "/mnt/mtd/code/config_file/snsversion.cfg";

// A root with the emulation running; the emulation ends with the test.
class EmulatedStorage : public testing::Test {
protected:
    void SetUp() override { NorvPowerLoss::start(); }
    void TearDown() override { NorvPowerLoss::stop(); }
    std::string real(const char* p_szCameraPath) const { return m_objRoot.path(p_szCameraPath); }

    TestRoot m_objRoot;
};

// ---- the emulation ----

// Which of the replacement's steps a writer makes.
struct StepsCase {
    const char* name;
    bool sync, rename, dirSync;
    const char* target;  // after the cut; nullptr: no file
    bool tempLeft;
};

void PrintTo(const StepsCase& p_stCase, std::ostream* p_pOut) { *p_pOut << p_stCase.name; }

class EmulatedReplace : public EmulatedStorage, public testing::WithParamInterface<StepsCase> {};

TEST_P(EmulatedReplace, CutKeepsOnlyWhatWasSynced) {
    const StepsCase& c = GetParam();
    m_objRoot.write(kTarget, "old");
    NorvFile objFile;
    ASSERT_TRUE(objFile.open(real(kTemp).c_str(), NorvFile::modeWrite | NorvFile::modeTruncate));
    ASSERT_EQ(3u, objFile.write("new", 3));
    if (c.sync) {
        ASSERT_TRUE(hostneeds::syncFile(objFile));
    }
    objFile.close();
    if (c.rename) {
        ASSERT_TRUE(hostneeds::renameFile(real(kTemp).c_str(), real(kTarget).c_str()));
    }
    if (c.dirSync) {
        ASSERT_TRUE(hostneeds::syncDirectoryOf(real(kTarget).c_str()));
    }
    // Before the cut the disk shows everything that was written.
    EXPECT_EQ(c.rename ? "new" : "old", m_objRoot.read(kTarget));

    NorvPowerLoss::cut();
    if (c.target == nullptr)
        EXPECT_FALSE(m_objRoot.exists(kTarget));
    else
        EXPECT_EQ(c.target, m_objRoot.read(kTarget));
    EXPECT_EQ(c.tempLeft, m_objRoot.exists(kTemp));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, EmulatedReplace,
    testing::Values(StepsCase{"AllSteps", true, true, true, "new", false},
                    // The name is stored, the content it points to never was.
                    StepsCase{"WithoutFileSync", false, true, true, "", false},
                    // The rename never reached storage: the old file is back.
                    StepsCase{"WithoutDirectorySync", true, true, false, "old", false},
                    StepsCase{"WithoutAnySync", false, true, false, "old", false},
                    // The temporary file's creation was never stored either.
                    StepsCase{"NoRename", true, false, false, "old", false},
                    StepsCase{"NoRenameDirectorySynced", true, false, true, "old", true}),
    [](const testing::TestParamInfo<StepsCase>& p_stInfo) { return std::string(p_stInfo.param.name); });

TEST_F(EmulatedStorage, RewriteInPlaceKeepsTheSyncedContent) {
    m_objRoot.write(kTarget, "first");
    NorvFile objFile;
    ASSERT_TRUE(objFile.open(real(kTarget).c_str(), NorvFile::modeWrite | NorvFile::modeTruncate));
    ASSERT_EQ(6u, objFile.write("second", 6));
    ASSERT_TRUE(hostneeds::syncFile(objFile));
    ASSERT_EQ(5u, objFile.write("third", 5));
    objFile.close();
    EXPECT_EQ("secondthird", m_objRoot.read(kTarget));
    NorvPowerLoss::cut();
    EXPECT_EQ("second", m_objRoot.read(kTarget));
}

TEST_F(EmulatedStorage, CutIsABootThatTheNextCutStartsFrom) {
    m_objRoot.write("/tmp/untouched", "as it was");
    std::vector<KeyVal> vecSet = {{8000, 0}, {34, 50}};
    ASSERT_EQ(SNS_SUCCESS, keyValToFile(&real(kTarget)[0], vecSet.data(), 2));
    NorvPowerLoss::cut();
    NorvPowerLoss::cut();
    EXPECT_EQ(keyValBytes(vecSet), m_objRoot.readBytes(kTarget));
    EXPECT_EQ("as it was", m_objRoot.read("/tmp/untouched"));

    // Stopped, nothing is followed: a cut finds nothing to undo.
    NorvPowerLoss::stop();
    EXPECT_FALSE(NorvPowerLoss::running());
    NorvFile objFile;
    ASSERT_TRUE(objFile.open(real(kTarget).c_str(), NorvFile::modeWrite | NorvFile::modeTruncate));
    objFile.close();
    NorvPowerLoss::cut();
    EXPECT_EQ("", m_objRoot.read(kTarget));
}

// ---- the library's writers ----

struct Writer {
    const char* name;
    const char* file;  // camera path the writer replaces
    // Writes the new content; true when the writer says it is stored.
    bool (*write)(const std::string& p_strReal);
    std::vector<unsigned char> content;  // what it writes
};

const std::vector<KeyVal> kSet = {{8000, 0}, {8001, 0}, {8002, 0}, {8003, 24}, {8004, 0}, {34, 61}, {2337, 7}};
const std::vector<unsigned char> kSetBytes = keyValBytes(kSet);
const std::vector<unsigned char> kBytes = {'n', 'e', 'w', ' ', 'b', 'y', 't', 'e', 's'};

const Writer kWriters[] = {
    {"keyValToFile", "/mnt/mtd/code/config_file/sensor1_0.cfg",
     [](const std::string& p_strReal) {
         std::vector<KeyVal> vecSet = kSet;
         std::string strPath = p_strReal;
         return SNS_SUCCESS == keyValToFile(&strPath[0], vecSet.data(), static_cast<u32>(vecSet.size()));
     },
     kSetBytes},
    {"saveToFile", "/tmp/saved.bin",
     [](const std::string& p_strReal) {
         std::string strPath = p_strReal;
         std::vector<unsigned char> vecData = kBytes;
         return static_cast<int>(vecData.size()) ==
                saveToFile(&strPath[0], reinterpret_cast<char*>(vecData.data()), static_cast<INT64>(vecData.size()));
     },
     kBytes},
    {"setVersion", kStamp, [](const std::string&) { return 0 == setVersion(0x01020304u); }, {4, 3, 2, 1}},
};

void PrintTo(const Writer& p_stWriter, std::ostream* p_pOut) { *p_pOut << p_stWriter.name; }

class WriterTest : public EmulatedStorage, public testing::WithParamInterface<Writer> {};

TEST_P(WriterTest, StoredContentSurvivesTheCut) {
    const Writer& w = GetParam();
    m_objRoot.write(w.file, "old content");
    bool bStored = false;
    const std::string strOut = captureOutput([&] { bStored = w.write(m_objRoot.path(w.file)); });
    ASSERT_TRUE(bStored) << strOut;
    NorvPowerLoss::cut();
    EXPECT_EQ(w.content, m_objRoot.readBytes(w.file));
    EXPECT_FALSE(m_objRoot.exists(std::string(w.file) + ".tmp"));
}

// A cut at any step of the replacement leaves the old or the new content in
// full, and the new content when the writer said it stored it and the
// directory was synced (a failed directory sync is reported, and the writer
// still counts the file as replaced).
TEST_P(WriterTest, CutAtAnyStepLeavesOneWholeContent) {
    const Writer& w = GetParam();
    const std::vector<unsigned char> vecOld = {'o', 'l', 'd'};
    struct Cut {
        const char* name;
        void (*arm)();
        bool dirSyncDone;
    };
    const Cut aCuts[] = {
        {"first byte", [] { NorvFileFaults::cutAfterBytes(1); }, false},
        {"write", [] { NorvFileFaults::cutAtStep(NorvFileFaults::stepWrite); }, false},
        {"sync", [] { NorvFileFaults::cutAtStep(NorvFileFaults::stepSync); }, false},
        {"rename", [] { NorvFileFaults::cutAtStep(NorvFileFaults::stepRename); }, false},
        {"directory sync", [] { NorvFileFaults::cutAtStep(NorvFileFaults::stepDirSync); }, false},
        {"none", [] {}, true},
    };
    for (const Cut& stCut : aCuts) {
        SCOPED_TRACE(stCut.name);
        m_objRoot.writeBytes(w.file, vecOld);
        NorvPowerLoss::cut();
        stCut.arm();
        bool bStored = false;
        captureOutput([&] { bStored = w.write(m_objRoot.path(w.file)); });
        NorvPowerLoss::cut();
        NorvFileFaults::reset();
        const std::vector<unsigned char> vecAfter = m_objRoot.readBytes(w.file);
        EXPECT_TRUE(vecAfter == vecOld || vecAfter == w.content) << std::string(vecAfter.begin(), vecAfter.end());
        if (bStored && stCut.dirSyncDone) {
            EXPECT_EQ(w.content, vecAfter);
        }
        if (!bStored) {
            EXPECT_EQ(vecOld, vecAfter);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Writers, WriterTest, testing::ValuesIn(kWriters),
                         [](const testing::TestParamInfo<Writer>& p_stInfo) {
                             return std::string(p_stInfo.param.name);
                         });

// A flushed value is what the controller finds after the power came back.
TEST_F(EmulatedStorage, FlushedSchemeIsLoadedAfterACut) {
    {
        ControllerFixture fx(m_objRoot);
        ASSERT_EQ(SNS_SUCCESS, fx.ctrl().setParameter(KEY_BRIGHTNESS, 77, true));
        ASSERT_EQ(SNS_SUCCESS, fx.ctrl().flush());
        ASSERT_EQ(SNS_SUCCESS, fx.ctrl().setParameter(KEY_BRIGHTNESS, 78, true));
    }
    NorvPowerLoss::cut();
    ControllerFixture fx(m_objRoot);
    int nVal = 0;
    ASSERT_TRUE(fx.ctrl().getParameter(KEY_BRIGHTNESS, nVal));
    EXPECT_EQ(77, nVal);
}

}  // namespace
