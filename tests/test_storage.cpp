// Files against an emulated power loss: the emulated storage of the host
// stand-in keeps only what was synced, so a writer that leaves out the file
// sync or the directory sync loses data at the cut. Every writer of the
// library that says it stored something must find it stored after a cut, and
// a writer cut at any step must leave the old or the new content whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include <ostream>
#include <string>
#include <vector>

#include "CameraPaths.h"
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
const char* const kStamp = camerapaths::kVersionFile;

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
    // Whether its result tells a stored file from one only written
    // (saveToFile returns the bytes written).
    bool tellsStored;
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
     kSetBytes, true},
    {"saveToFile", "/tmp/saved.bin",
     [](const std::string& p_strReal) {
         std::string strPath = p_strReal;
         std::vector<unsigned char> vecData = kBytes;
         return static_cast<int>(vecData.size()) ==
                saveToFile(&strPath[0], reinterpret_cast<char*>(vecData.data()), static_cast<INT64>(vecData.size()));
     },
     kBytes, false},
    {"setVersion", kStamp, [](const std::string&) { return 0 == setVersion(0x01020304u); }, {4, 3, 2, 1}, true},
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
// full, and the new content whenever the writer said it stored it: a failed
// directory sync is not stored.
TEST_P(WriterTest, CutAtAnyStepLeavesOneWholeContent) {
    const Writer& w = GetParam();
    const std::vector<unsigned char> vecOld = {'o', 'l', 'd'};
    struct Cut {
        const char* name;
        void (*arm)();
    };
    const Cut aCuts[] = {
        {"first byte", [] { NorvFileFaults::cutAfterBytes(1); }},
        {"write", [] { NorvFileFaults::cutAtStep(NorvFileFaults::stepWrite); }},
        {"sync", [] { NorvFileFaults::cutAtStep(NorvFileFaults::stepSync); }},
        {"rename", [] { NorvFileFaults::cutAtStep(NorvFileFaults::stepRename); }},
        {"directory sync", [] { NorvFileFaults::cutAtStep(NorvFileFaults::stepDirSync); }},
        {"none", [] {}},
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
        if (bStored && w.tellsStored) {
            EXPECT_EQ(w.content, vecAfter);
        }
        if (!bStored) {
            EXPECT_EQ(vecOld, vecAfter);
        }
    }
}

// One step failing alone (an I/O error, the power stays on) is not stored;
// before the rename nothing is put in place and the temporary file goes.
TEST_P(WriterTest, StepThatFailsAloneIsNotStored) {
    const Writer& w = GetParam();
    const std::vector<unsigned char> vecOld = {'o', 'l', 'd'};
    const struct {
        const char* name;
        NorvFileFaults::Step step;
    } aSteps[] = {{"write", NorvFileFaults::stepWrite},
                  {"sync", NorvFileFaults::stepSync},
                  {"rename", NorvFileFaults::stepRename},
                  {"directory sync", NorvFileFaults::stepDirSync}};
    for (const auto& stStep : aSteps) {
        SCOPED_TRACE(stStep.name);
        m_objRoot.writeBytes(w.file, vecOld);
        NorvPowerLoss::cut();
        NorvFileFaults::failAtStep(stStep.step);
        bool bStored = true;
        const std::string strOut = captureOutput([&] { bStored = w.write(m_objRoot.path(w.file)); });
        if (w.tellsStored || NorvFileFaults::stepWrite == stStep.step) {
            EXPECT_FALSE(bStored) << strOut;
        }
        EXPECT_FALSE(NorvFileFaults::powerIsCut());
        EXPECT_FALSE(m_objRoot.exists(std::string(w.file) + ".tmp"));
        if (NorvFileFaults::stepDirSync != stStep.step) {
            EXPECT_EQ(vecOld, m_objRoot.readBytes(w.file));
        }
        NorvPowerLoss::cut();
        EXPECT_EQ(vecOld, m_objRoot.readBytes(w.file));
        NorvFileFaults::reset();
    }
}

// Whatever stands at the temporary name (a link to another file, a leftover)
// is not written through: the writer makes its own file there.
TEST_P(WriterTest, LinkAtTheTemporaryNameIsNotFollowed) {
    const Writer& w = GetParam();
    m_objRoot.write(w.file, "old content");
    m_objRoot.write("/tmp/victim", "victim");
    const std::string strTemp = m_objRoot.path(std::string(w.file) + ".tmp");
    ASSERT_EQ(0, symlink(m_objRoot.path("/tmp/victim").c_str(), strTemp.c_str()));
    bool bStored = false;
    const std::string strOut = captureOutput([&] { bStored = w.write(m_objRoot.path(w.file)); });
    EXPECT_TRUE(bStored) << strOut;
    EXPECT_EQ("victim", m_objRoot.read("/tmp/victim"));
    struct stat stInfo;
    ASSERT_EQ(0, lstat(m_objRoot.path(w.file).c_str(), &stInfo));
    EXPECT_TRUE(S_ISREG(stInfo.st_mode));
    EXPECT_EQ(w.content, m_objRoot.readBytes(w.file));
    EXPECT_FALSE(m_objRoot.exists(std::string(w.file) + ".tmp"));
}

INSTANTIATE_TEST_SUITE_P(Writers, WriterTest, testing::ValuesIn(kWriters),
                         [](const testing::TestParamInfo<Writer>& p_stInfo) {
                             return std::string(p_stInfo.param.name);
                         });

// A flush whose directory sync failed (alone, or at a cut) is not stored, and
// the power loss brings the old value back.
TEST_F(EmulatedStorage, FlushWithAFailedDirectorySyncIsNotStored) {
    for (const bool bCut : {false, true}) {
        SCOPED_TRACE(bCut ? "cut" : "failed alone");
        ControllerFixture fx(m_objRoot);
        ASSERT_EQ(SNS_SUCCESS, fx.ctrl().setParameter(KEY_BRIGHTNESS, 40, true));
        ASSERT_EQ(SNS_SUCCESS, fx.ctrl().flush());
        NorvPowerLoss::cut();
        ASSERT_EQ(SNS_SUCCESS, fx.ctrl().setParameter(KEY_BRIGHTNESS, 41, true));
        if (bCut)
            NorvFileFaults::cutAtStep(NorvFileFaults::stepDirSync);
        else
            NorvFileFaults::failAtStep(NorvFileFaults::stepDirSync);
        int nFlush = SNS_SUCCESS;
        const std::string strOut = captureOutput([&] { nFlush = fx.ctrl().flush(); });
        EXPECT_EQ(SNS_ERR_NOT_STORED, nFlush);
        EXPECT_TRUE(contains(strOut, "NorvFile::syncDirectoryOf(file_name)")) << strOut;
        NorvPowerLoss::cut();
        NorvFileFaults::reset();
        EXPECT_EQ(40u, keyValueOf(fx.readScheme(0), KEY_BRIGHTNESS));
    }
}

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

// ---- the temporary name ----

// A directory below the root whose path, with a file name of p_nLen - (its
// length + 1) bytes, makes a path of exactly p_nLen bytes.
std::string pathOfLength(const TestRoot& p_objRoot, size_t p_nLen) {
    std::string strDir = p_objRoot.dir();
    while (strDir.size() + 1 + 200 + 1 + 100 < p_nLen) {
        strDir += "/" + std::string(200, 'd');
        if (0 != mkdir(strDir.c_str(), 0755) && EEXIST != errno) return std::string();
    }
    const size_t nName = p_nLen - strDir.size() - 1;
    return strDir + "/" + std::string(nName, 'f');
}

// "<target>.tmp" must fit a path buffer with its terminator; one byte longer
// and the replace refuses before touching anything (a cut name would be
// another file).
TEST(TemporaryName, FitsExactlyOrIsRefused) {
    TestRoot objRoot;
    const struct {
        size_t nTempLen;
        bool bStored;
    } aCases[] = {{PATH_MAX - 1, true}, {PATH_MAX, false}};
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.nTempLen);
        std::string strTarget = pathOfLength(objRoot, c.nTempLen - 4);
        ASSERT_EQ(c.nTempLen - 4, strTarget.size());
        std::vector<KeyVal> vecSet = {{8000, 0}, {34, 50}};
        int nRet = SNS_SUCCESS;
        const std::string strOut = captureOutput([&] { nRet = keyValToFile(&strTarget[0], vecSet.data(), 2); });
        EXPECT_EQ(c.bStored ? SNS_SUCCESS : SNS_ERR_NOT_STORED, nRet) << strOut;
        EXPECT_EQ(c.bStored, 0 == access(strTarget.c_str(), F_OK));
        // Nothing under the cut name either.
        const std::string strCut = strTarget + ".tm";
        EXPECT_NE(0, access(strCut.c_str(), F_OK));
    }
}

// ---- the byte order of the records ----

// The conversion that big-endian hosts use, run here on its own: the file's
// bytes are little-endian whatever the host.
TEST(RecordByteOrder, ConversionReadsAndWritesLittleEndian) {
    TestRoot objRoot;
    // More records than one chunk of the conversion, and a partial last one.
    const u32 kCount = 150;
    std::vector<unsigned char> vecBytes;
    for (u32 i = 0; i < kCount; ++i)
        for (u32 b = 0; b < 8; ++b) vecBytes.push_back(static_cast<unsigned char>(i * 8 + b));
    vecBytes.push_back(0xA1);
    vecBytes.push_back(0xA2);
    vecBytes.push_back(0xA3);
    vecBytes.push_back(0xA4);
    vecBytes.push_back(0xA5);
    objRoot.writeBytes("/tmp/records", vecBytes);

    std::vector<KeyVal> vecRead(kCount + 1, KeyVal{0xEEEEEEEEu, 0xDDDDDDDDu});
    NorvFile objIn;
    ASSERT_TRUE(objIn.open(objRoot.path("/tmp/records").c_str(), NorvFile::modeRead));
    const u32 nBytes = static_cast<u32>(vecBytes.size());
    EXPECT_EQ(nBytes, storage::readRecordsLittleEndian(objIn, vecRead.data(), (kCount + 1) * 8));
    objIn.close();
    for (u32 i = 0; i < kCount; ++i) {
        const u32 nBase = (i * 8) & 0xFF;
        auto byteAt = [&](u32 b) { return static_cast<u32>((nBase + b) & 0xFF); };
        ASSERT_EQ(byteAt(0) | byteAt(1) << 8 | byteAt(2) << 16 | byteAt(3) << 24, vecRead[i].key) << i;
        ASSERT_EQ(byteAt(4) | byteAt(5) << 8 | byteAt(6) << 16 | byteAt(7) << 24, vecRead[i].value) << i;
    }
    // A file that ends inside a field replaces only its low bytes.
    EXPECT_EQ(0xA4A3A2A1u, vecRead[kCount].key);
    EXPECT_EQ(0xDDDDDDA5u, vecRead[kCount].value);

    NorvFile objOut;
    ASSERT_TRUE(objOut.open(objRoot.path("/tmp/written").c_str(), NorvFile::modeWrite | NorvFile::modeTruncate));
    EXPECT_EQ(kCount * 8, storage::writeRecordsLittleEndian(objOut, vecRead.data(), kCount));
    objOut.close();
    vecBytes.resize(kCount * 8);
    EXPECT_EQ(vecBytes, objRoot.readBytes("/tmp/written"));
}

}  // namespace
