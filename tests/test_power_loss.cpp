// Scheme files against a process that dies at any moment: a child brings a
// controller up and stores generation after generation, each generation one
// value written into twenty keys of a scheme and flushed, and is killed with
// SIGKILL at a random moment, again and again. After every kill each scheme
// file must still be one whole set holding one generation in all twenty keys,
// never a mix and never older than the last flush that returned, the version
// stamp must be intact, and a fresh controller must load the files as they are.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CameraPaths.h"
#include "ControllerFixture.h"
#include "ControllerPeer.h"
#include "ISensorController.h"
#include "TestRoot.h"
#include "TestUtil.h"
#include "platform/ModuleConfigure.h"
#include "platform/RecordingVideoModule.h"

namespace {

using Peer = ISensorControllerPeer;

constexpr int kKills = 60;
constexpr int kMaxDelayMicros = 20000;
constexpr u32 kSchemeSum = 4;
// A child that lives this long has lost its parent; it ends itself.
constexpr unsigned kChildLifetimeSeconds = 30;
// Longest wait for a child to reach its flush loop.
constexpr int kReadyTimeoutMillis = 10000;

// Keys that the plain IA gateway applies under their own command and the set
// stores as given: a generation written into them lands unchanged.
const u32 kGenerationKeys[] = {34,  2337, 2353, 2321, 96,  16,  52,  57,  65,  66,
                               80,  81,   768,  770,  771, 147, 155, 162, 164, 166};

// Sent by the child once its controller is up, before the first flush.
constexpr u32 kReadyMark = 0xFFFFFFFFu;

// The seed of the kill times: the environment's replays a run, else a new
// one. It is printed either way, so a failing run can be replayed.
constexpr char kSeedVariable[] = "CALVETTA_POWER_LOSS_SEED";

unsigned killSeed() {
    const char* szSeed = getenv(kSeedVariable);
    if (szSeed != nullptr && '\0' != szSeed[0]) return static_cast<unsigned>(strtoul(szSeed, nullptr, 0));
    return std::random_device()();
}

// Generation 0 is the factory value of every generation key.
std::string powerLossStyle() {
    std::ostringstream objOut;
    objOut << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Style>\n  <tab key=\"scheme\">\n"
           << "    <item id=\"8000\" value=\"0\"/>\n    <item id=\"8001\" value=\"0\"/>\n"
           << "    <item id=\"8002\" value=\"0\"/>\n    <item id=\"8003\" value=\"24\"/>\n"
           << "    <item id=\"8004\" value=\"0\"/>\n  </tab>\n  <tab key=\"image\">\n";
    for (u32 nKey : kGenerationKeys) objOut << "    <item id=\"" << nKey << "\" value=\"0\"/>\n";
    objOut << "  </tab>\n</Style>\n";
    return objOut.str();
}

ControllerOptions powerLossOptions() { return ControllerOptions().withStyle(powerLossStyle()); }

// ThreadSanitizer runs a thread of its own, so the parent is never single-threaded there.
#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif
#else
constexpr bool kThreadSanitizer = false;
#endif

// Threads of this process; a fork is safe only while no library thread runs.
int threadCount() { return processThreadCount(); }

// The thread count once joined threads are gone: natively at once, under
// qemu-user the emulator ends a joined thread's host thread a little later.
int settledThreadCount(int p_nWanted) {
    eventually([p_nWanted] { return threadCount() <= p_nWanted; });
    return threadCount();
}

void writeReport(int p_nFd, u32 p_nWord) {
    // 4 bytes to a pipe arrive whole. A child that cannot report ends, which
    // the parent takes for a failure.
    if (write(p_nFd, &p_nWord, sizeof(p_nWord)) != static_cast<ssize_t>(sizeof(p_nWord))) _exit(4);
}

// The child: never returns. Its controller is built by hand, since the
// fixture rewrites the device files, and a kill in the middle of that would
// break the style for everyone after it.
[[noreturn]] void runChild(int p_nReportFd, u32 p_nFirstGeneration, const ControllerOptions& p_stOptions) {
    alarm(kChildLifetimeSeconds);
    const int nNull = open("/dev/null", O_WRONLY);
    if (nNull >= 0) {
        dup2(nNull, STDOUT_FILENO);
        dup2(nNull, STDERR_FILENO);
    }
    RecordingVideoModule objVideo;
    ModuleConfigure objConfig;
    objConfig.setModuleId(p_stOptions.moduleId);
    objConfig.setDetail(p_stOptions.detail);
    objConfig.setParameters(p_stOptions.parameters);
    ISensorController* pCtrl = new ISensorController();
    pCtrl->setChannelID(p_stOptions.channel);
    pCtrl->setVideoStreamModule(&objVideo);
    if (!pCtrl->init(objConfig)) _exit(5);
    writeReport(p_nReportFd, kReadyMark);

    for (u32 nGen = p_nFirstGeneration;; ++nGen) {
        if (!pCtrl->setParamScheme(static_cast<int>(nGen % kSchemeSum))) _exit(6);
        std::string strText;
        char szPair[40];
        for (u32 nKey : kGenerationKeys) {
            snprintf(szPair, sizeof(szPair), "(%u,%u)", nKey, nGen);
            strText += szPair;
        }
        if (0 != pCtrl->setParameters(strText, true)) _exit(7);
        if (SNS_SUCCESS != pCtrl->flush()) _exit(8);
        writeReport(p_nReportFd, nGen);
    }
}

// The generations whose flush returned, in order, as the child reported them
// until it died.
std::vector<u32> readFlushed(int p_nFd) {
    std::vector<u32> vecFlushed;
    u32 nWord = 0;
    while (read(p_nFd, &nWord, sizeof(nWord)) == static_cast<ssize_t>(sizeof(nWord)))
        if (kReadyMark != nWord) vecFlushed.push_back(nWord);
    return vecFlushed;
}

bool waitReadable(int p_nFd, int p_nTimeoutMillis) {
    pollfd stPoll = {p_nFd, POLLIN, 0};
    return poll(&stPoll, 1, p_nTimeoutMillis) > 0;
}

}  // namespace

TEST(PowerLoss, KilledFlushLoopLeavesWholeSingleGenerationFiles) {
    if (kThreadSanitizer) GTEST_SKIP() << "forks a single-threaded parent: runs in the plain and address builds";
    // The threads the process has before any controller exists: none but the
    // main thread natively, plus the emulator's own under qemu-user.
    const int nBaseThreads = threadCount();
    TestRoot objRoot;
    const ControllerOptions stOptions = powerLossOptions();
    const std::string strStampFile = camerapaths::kVersionFile;

    // A first controller creates the scheme files and the stamp.
    std::vector<KeyVal> vecFactory;
    std::vector<std::string> vecFiles;
    {
        testing::internal::CaptureStdout();
        ControllerFixture fx(objRoot, stOptions);
        vecFactory = Peer::setCopy(fx.ctrl(), kSchemeSum);
        for (u32 s = 0; s < kSchemeSum; ++s) vecFiles.push_back(fx.schemeFile(s));
        fx.destroy();
        fflush(stdout);
        testing::internal::GetCapturedStdout();
    }
    for (u32 nKey : kGenerationKeys) ASSERT_EQ(0u, keyValueOf(vecFactory, nKey)) << "key " << nKey << " not in the set";

    const unsigned nSeed = killSeed();
    printf("replay with %s=%u\n", kSeedVariable, nSeed);
    fflush(stdout);
    SCOPED_TRACE(std::string("replay with ") + kSeedVariable + "=" + std::to_string(nSeed));
    std::mt19937 objRandom(nSeed);
    std::uniform_int_distribution<long long> objDelay(0, kMaxDelayMicros);

    // Per scheme, the generation its file holds; scheme s receives the
    // generations g with g % kSchemeSum == s.
    std::vector<u32> vecHeld(kSchemeSum, 0);
    u32 nNextGeneration = 1;
    int nKillsInLoop = 0;
    // Longest time a child has taken from the fork to its first flush.
    long long nStartMicros = 0;
    for (int nKill = 0; nKill < kKills; ++nKill) {
        SCOPED_TRACE("kill " + std::to_string(nKill));
        ASSERT_EQ(nBaseThreads, settledThreadCount(nBaseThreads)) << "fork needs a parent without library threads";
        int aPipe[2];
        ASSERT_EQ(0, pipe(aPipe));
        fflush(stdout);
        fflush(stderr);
        const pid_t nChild = fork();
        ASSERT_NE(-1, nChild);
        if (0 == nChild) {
            close(aPipe[0]);
            runChild(aPipe[1], nNextGeneration, stOptions);
        }
        close(aPipe[1]);

        // Every second child dies at a moment of its start (init loads the sets
        // and rewrites the stamp), the others inside their flush loop.
        const auto tForked = std::chrono::steady_clock::now();
        if (1 == nKill % 2) {
            std::uniform_int_distribution<long long> objStart(0, nStartMicros);
            std::this_thread::sleep_for(std::chrono::microseconds(objStart(objRandom)));
        } else {
            EXPECT_TRUE(waitReadable(aPipe[0], kReadyTimeoutMillis)) << "child not ready";
            const long long nTook =
                std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - tForked).count();
            if (nTook > nStartMicros) nStartMicros = nTook;
            std::this_thread::sleep_for(std::chrono::microseconds(objDelay(objRandom)));
        }
        kill(nChild, SIGKILL);
        int nStatus = 0;
        ASSERT_EQ(nChild, waitpid(nChild, &nStatus, 0));
        const std::vector<u32> vecFlushed = readFlushed(aPipe[0]);
        close(aPipe[0]);
        ASSERT_TRUE(WIFSIGNALED(nStatus) && SIGKILL == WTERMSIG(nStatus))
            << "child ended on its own, status " << nStatus;
        if (!vecFlushed.empty()) ++nKillsInLoop;

        // The generation whose flush may have been cut: the one after the
        // last reported, or the first of this child.
        const u32 nCut = vecFlushed.empty() ? nNextGeneration : vecFlushed.back() + 1;
        for (u32 nGen : vecFlushed) vecHeld[nGen % kSchemeSum] = nGen;

        EXPECT_EQ((std::vector<unsigned char>{8, 0, 0, 0}), objRoot.readBytes(strStampFile)) << "version stamp";
        std::vector<std::vector<unsigned char>> vecBytes(kSchemeSum);
        for (u32 s = 0; s < kSchemeSum; ++s) {
            vecBytes[s] = objRoot.readBytes(vecFiles[s]);
            ASSERT_EQ(8 * vecFactory.size(), vecBytes[s].size()) << vecFiles[s] << " not a whole set";
            const std::vector<KeyVal> vecSet = keyValsFromBytes(vecBytes[s]);
            for (size_t i = 0; i < vecFactory.size(); ++i)
                ASSERT_EQ(vecFactory[i].key, vecSet[i].key) << vecFiles[s] << " entry " << i;
            const u32 nGen = keyValueOf(vecSet, kGenerationKeys[0]);
            for (u32 nKey : kGenerationKeys)
                ASSERT_EQ(nGen, keyValueOf(vecSet, nKey)) << vecFiles[s] << " mixes generations at key " << nKey;
            if (nCut % kSchemeSum == s && nGen == nCut) {
                vecHeld[s] = nCut;  // the cut flush had put its file in place
            } else {
                ASSERT_EQ(vecHeld[s], nGen) << vecFiles[s] << " lost or invented a generation";
            }
        }
        nNextGeneration = nCut + 1;

        // A fresh controller loads the files as they are, without a report.
        std::vector<std::vector<unsigned char>> vecLoaded(kSchemeSum);
        testing::internal::CaptureStdout();
        {
            ControllerFixture fx(objRoot, stOptions);
            for (u32 s = 0; s < kSchemeSum; ++s) vecLoaded[s] = keyValBytes(Peer::setCopy(fx.ctrl(), s));
            fx.destroy();
        }
        fflush(stdout);
        const std::string strInit = testing::internal::GetCapturedStdout();
        for (u32 s = 0; s < kSchemeSum; ++s) EXPECT_EQ(vecBytes[s], vecLoaded[s]) << "scheme " << s << " as loaded";
        EXPECT_EQ(std::string::npos, strInit.find("check the sensor version")) << strInit;
        EXPECT_EQ(std::string::npos, strInit.find("[sensor assert]")) << strInit;
        if (HasFatalFailure()) return;
    }
    // The run has to have cut real flushes, not only controllers coming up.
    EXPECT_GT(nKillsInLoop, 0);
}
