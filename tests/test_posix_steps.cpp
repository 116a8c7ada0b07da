// The library's POSIX defaults of the replacement steps (a host that gives
// only its file root): the real fsync calls are counted by an interposer, so
// a replace that leaves out the file's or the directory's flush shows, and an
// I/O error of the file's flush must keep the target as it was.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include "CameraPaths.h"
#include "ControllerFixture.h"
#include "SensorFile.h"
#include "TestRoot.h"
#include "TestUtil.h"
#include "platform/NorvFileFaults.h"

namespace {

std::atomic<bool> g_bCounting{false};
std::atomic<int> g_nFileSyncs{0};
std::atomic<int> g_nDirSyncs{0};
std::atomic<bool> g_bFailFileSync{false};
char g_szLastDir[PATH_MAX];

}  // namespace

// Every fsync of the process comes here first.
extern "C" int fsync(int p_nFd) {
    using Fn = int (*)(int);
    static const Fn s_pfnReal = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "fsync"));
    if (g_bCounting.load()) {
        struct stat stInfo;
        if (0 == fstat(p_nFd, &stInfo) && S_ISDIR(stInfo.st_mode)) {
            ++g_nDirSyncs;
            char szLink[64];
            snprintf(szLink, sizeof(szLink), "/proc/self/fd/%d", p_nFd);
            const ssize_t nLen = readlink(szLink, g_szLastDir, sizeof(g_szLastDir) - 1);
            g_szLastDir[nLen > 0 ? nLen : 0] = '\0';
        } else {
            ++g_nFileSyncs;
            if (g_bFailFileSync.load()) {
                errno = EIO;
                return -1;
            }
        }
    }
    return s_pfnReal(p_nFd);
}

namespace {

class PosixSteps : public testing::Test {
protected:
    void SetUp() override {
        NorvFileFaults::leaveStepsToLibrary(true);
        g_nFileSyncs = 0;
        g_nDirSyncs = 0;
        g_bFailFileSync = false;
        g_bCounting = true;
    }
    void TearDown() override {
        g_bCounting = false;
        g_bFailFileSync = false;
        NorvFileFaults::leaveStepsToLibrary(false);
    }
    TestRoot m_objRoot;
};

const char kScheme[] = "/mnt/mtd/code/config_file/sensor1_0.cfg";

TEST_F(PosixSteps, ReplaceFlushesTheFileAndItsDirectory) {
    m_objRoot.write(kScheme, "old");
    std::vector<KeyVal> vecSet = {{8000, 0}, {34, 50}};
    std::string strPath = m_objRoot.path(kScheme);
    int nRet = -1;
    const std::string strOut = captureOutput([&] { nRet = keyValToFile(&strPath[0], vecSet.data(), 2); });
    ASSERT_EQ(SNS_SUCCESS, nRet) << strOut;
    EXPECT_EQ(1, g_nFileSyncs.load());
    EXPECT_EQ(1, g_nDirSyncs.load());
    char szReal[PATH_MAX];
    ASSERT_NE(nullptr, realpath(m_objRoot.path(camerapaths::kSchemeFileDir).c_str(), szReal));
    EXPECT_STREQ(szReal, g_szLastDir);
    EXPECT_EQ(keyValBytes(vecSet), m_objRoot.readBytes(kScheme));
    EXPECT_FALSE(m_objRoot.exists(std::string(kScheme) + ".tmp"));
}

TEST_F(PosixSteps, FailedFileFlushPutsNothingInPlace) {
    m_objRoot.write(kScheme, "old");
    g_bFailFileSync = true;
    std::vector<KeyVal> vecSet = {{8000, 0}, {34, 50}};
    std::string strPath = m_objRoot.path(kScheme);
    int nRet = SNS_SUCCESS;
    const std::string strOut = captureOutput([&] { nRet = keyValToFile(&strPath[0], vecSet.data(), 2); });
    EXPECT_EQ(SNS_ERR_NOT_STORED, nRet);
    EXPECT_TRUE(contains(strOut, "file.sync()")) << strOut;
    EXPECT_EQ("old", m_objRoot.read(kScheme));
    EXPECT_FALSE(m_objRoot.exists(std::string(kScheme) + ".tmp"));
    EXPECT_EQ(0, g_nDirSyncs.load());
}

}  // namespace
