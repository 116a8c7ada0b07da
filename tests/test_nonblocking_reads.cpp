// A FIFO (or anything but a regular file) in place of a file the library
// reads must not block it: it counts as a file that cannot be read, with the
// usual report, and the library goes on. A call that blocks anyway is given a
// writer at its FIFO after the bound, so the test ends and fails.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "CameraPaths.h"
#include "ControllerFixture.h"
#include "SensorDebug.h"
#include "TestRoot.h"
#include "TestUtil.h"

namespace {

// Opens the FIFO's other end without blocking and removes it, so a reader
// blocked in open or read comes back and no later open finds it.
void releaseFifo(const std::string& p_strPath) {
    const int nFd = ::open(p_strPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ::unlink(p_strPath.c_str());
    if (nFd >= 0) ::close(nFd);
}

// True when p_fnCall returns within the bound.
bool returnsWithoutBlocking(const std::function<void()>& p_fnCall, const std::string& p_strFifo) {
    std::packaged_task<void()> objTask(p_fnCall);
    std::future<void> objDone = objTask.get_future();
    std::thread objThread(std::move(objTask));
    const bool bReturned = std::future_status::ready == objDone.wait_for(std::chrono::seconds(10));
    if (!bReturned) {
        // A reader blocked in open() needs the writer to be there first.
        while (std::future_status::ready != objDone.wait_for(std::chrono::milliseconds(50))) {
            releaseFifo(p_strFifo);
            ::mkfifo(p_strFifo.c_str(), 0644);
        }
        ::unlink(p_strFifo.c_str());
    }
    objThread.join();
    return bReturned;
}

void makeFifo(TestRoot& p_objRoot, const std::string& p_strCameraPath) {
    p_objRoot.remove(p_strCameraPath);
    ASSERT_EQ(0, mkfifo(p_objRoot.path(p_strCameraPath).c_str(), 0644)) << p_strCameraPath;
}

TEST(NonBlockingReads, DebugControlFileFifoKeepsTheLevels) {
    TestRoot objRoot;
    objRoot.setDebugFile({"3", "1"});
    updateDebugLevel();
    ASSERT_EQ(3, g_nDebugLevel.load());
    makeFifo(objRoot, camerapaths::kDebugControlFile);
    EXPECT_TRUE(returnsWithoutBlocking([] { updateDebugLevel(); }, objRoot.path(camerapaths::kDebugControlFile)));
    EXPECT_EQ(3, g_nDebugLevel.load());
    EXPECT_TRUE(g_bEnAssert.load());
}

// Each file that init reads, as a FIFO: init comes back (true, as always).
struct FifoCase {
    const char* name;
    const char* file;
    const char* report;  // a text of the report it makes; null: the file is written anew
};

void PrintTo(const FifoCase& p_stCase, std::ostream* p_pOut) { *p_pOut << p_stCase.name; }

class InitFifo : public testing::TestWithParam<FifoCase> {};

TEST_P(InitFifo, InitDoesNotBlock) {
    const FifoCase& c = GetParam();
    TestRoot objRoot;
    {
        // The files made once, with a valid stamp.
        ControllerFixture fx(objRoot);
    }
    ControllerFixture fx(objRoot, ControllerOptions().withoutInit());
    makeFifo(objRoot, c.file);
    bool bInit = false;
    std::string strOut;
    EXPECT_TRUE(returnsWithoutBlocking([&] { strOut = captureOutput([&] { bInit = fx.init(); }); },
                                       objRoot.path(c.file)));
    EXPECT_TRUE(bInit);
    if (c.report != nullptr) {
        EXPECT_TRUE(contains(strOut, c.report)) << strOut;
    } else {
        struct stat stInfo;
        ASSERT_EQ(0, lstat(objRoot.path(c.file).c_str(), &stInfo));
        EXPECT_TRUE(S_ISREG(stInfo.st_mode));
        EXPECT_EQ(4, stInfo.st_size);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, InitFifo,
    testing::Values(
        FifoCase{"SchemeFile", "/mnt/mtd/code/config_file/sensor1_0.cfg", "nSize == sizeof(KeyVal)*p_nKeyValNum"},
        FifoCase{"VersionStamp", camerapaths::kVersionFile, nullptr},
        FifoCase{"MachineInfo", camerapaths::kMachineInfoFile, "parseMachineInfo"},
        FifoCase{"Style", camerapaths::kPlainStyleFile, "file_len"},
        FifoCase{"StyleDiversity", camerapaths::kPlainDiversityFile,
                 "file_len"}),
    [](const testing::TestParamInfo<FifoCase>& p_stInfo) { return std::string(p_stInfo.param.name); });

TEST(NonBlockingReads, SyncFovFifoGivesNoLines) {
    TestRoot objRoot;
    ControllerFixture fx(objRoot);
    makeFifo(objRoot, camerapaths::kSyncFovFile);
    EXPECT_TRUE(returnsWithoutBlocking([&] { captureOutput([&] { fx.ctrl().sync_fov(); }); },
                                       objRoot.path(camerapaths::kSyncFovFile)));
}

}  // namespace
