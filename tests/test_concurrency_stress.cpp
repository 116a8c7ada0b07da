// Load on two channels of a visible + thermal device at once: both sensor
// threads follow a day/night state that flips about every millisecond while host
// threads set, get, switch schemes, flush and query the style and ranges, now
// and then a factory reset among them.
// The run is bounded by iteration counts and ends by itself; a watchdog ends
// the process when it does not, so a deadlock is reported instead of hanging.
// Afterwards every scheme file is a whole set in the factory order, and the
// cache, the IA library and the files agree with the values applied last.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CameraPaths.h"
#include "ControllerFixture.h"
#include "ControllerLock.h"
#include "ControllerPeer.h"
#include "ISensorController.h"
#include "SchemeRule.h"
#include "TestRoot.h"
#include "TestUtil.h"
#include "platform/IaSim.h"
#include "platform/NorvMutex.h"

namespace {

using Peer = ISensorControllerPeer;

// Device type 14: channel 1 visible (sensor1_N.cfg), channel 2 thermal
// (sensor-thermalN.cfg); the two sensor threads, files and IA channels are apart.
constexpr int kDeviceType = 14;
constexpr int kChannels = 2;
constexpr int kHostThreadsPerChannel = 2;
constexpr int kHostIterations = 3000;
constexpr u32 kSchemeSum = 4;

// A pass sleeps 1 ms, the busy poll of the scheme setters 0.5 ms.
constexpr unsigned kWaitDivisor = 1000;

// Far beyond a normal run (a few seconds, more under ThreadSanitizer).
constexpr std::chrono::seconds kWatchdogLimit(180);

// Keys applied by the plain IA gateway under their own command, outside the
// day/night and light-type rules: the IA library's value must follow the cache.
const int kPlainKeys[] = {KEY_BRIGHTNESS, KEY_SATURATION, KEY_CONTRAST, KEY_METER_AREA, KEY_EXPOSE_MODE};
constexpr int kPlainKeyCount = sizeof(kPlainKeys) / sizeof(kPlainKeys[0]);

// Ends the process when the test has not finished in time, naming the
// controllers it watched.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds p_nLimit) : m_bDone(false) {
        m_objThread = std::thread([this, p_nLimit] {
            std::unique_lock<std::mutex> objLock(m_objMutex);
            if (m_objCond.wait_for(objLock, p_nLimit, [this] { return m_bDone; })) return;
            fprintf(stderr, "stress run still going after %lld s: deadlock or livelock\n",
                    static_cast<long long>(p_nLimit.count()));
            for (const std::string& strName : m_vecWatched) fprintf(stderr, "  watched: %s\n", strName.c_str());
            fflush(stderr);
            std::_Exit(3);
        });
    }
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> objLock(m_objMutex);
            m_bDone = true;
        }
        m_objCond.notify_all();
        m_objThread.join();
    }
    void watch(const std::string& p_strName) {
        std::lock_guard<std::mutex> objLock(m_objMutex);
        m_vecWatched.push_back(p_strName);
    }

private:
    std::mutex m_objMutex;
    std::condition_variable m_objCond;
    bool m_bDone;
    std::vector<std::string> m_vecWatched;
    std::thread m_objThread;
};

// Keeps the library's console output (a line per applied list, range texts)
// out of the test log. What was captured is handed to stderr when the test
// has failed by the time the capture ends, since gtest's own failure lines
// went into it too.
class QuietStdout {
public:
    QuietStdout() : m_bActive(true) { testing::internal::CaptureStdout(); }
    ~QuietStdout() {
        if (!m_bActive) return;
        const std::string strOut = take();
        if (testing::Test::HasFailure()) fputs(strOut.c_str(), stderr);
    }
    std::string take() {
        fflush(stdout);
        m_bActive = false;
        return testing::internal::GetCapturedStdout();
    }

private:
    bool m_bActive;
};

// Day/night state from the IA library's point of view, channel by channel out of step.
void flipDayNight(const std::atomic<bool>& p_bStop) {
    for (int i = 0; !p_bStop.load(); ++i) {
        for (int ch = 0; ch < kChannels; ++ch) iasim::setDayNightState(ch, ((i >> ch) & 1) != 0 ? 1 : 0);
        std::this_thread::sleep_for(std::chrono::microseconds(700));
    }
}

// Scheme 0 made current and its rule set to day/night (the reset sets it back to fixed).
void useDayNightRule(ISensorController& c) {
    c.setParamScheme(0);
    c.setParameter(KEY_SCHEME_MODE, kSchemeRuleDayNight, true);
}

// One host thread: a fixed mix of calls, one kind per iteration in turn;
// nRound counts the turns, so the rarer variants come up on every thread.
// The thread with p_bResets also resets the channel three times in its run.
void hostLoad(ISensorController& c, int p_nSeed, bool p_bResets, std::atomic<int>& p_nFailures) {
    constexpr int kKinds = 11;
    constexpr int kResetEvery = kHostIterations / 3;
    for (int i = 0; i < kHostIterations; ++i) {
        if (p_bResets && kResetEvery / 2 == i % kResetEvery) {
            if (!c.resetParameters()) ++p_nFailures;
            useDayNightRule(c);
        }
        const int nRound = (p_nSeed + i) / kKinds;
        const int nValue = (p_nSeed * 7 + i) % 100;
        const int nKey = kPlainKeys[nRound % kPlainKeyCount];
        int nOut = 0;
        int nDefault = 0;
        std::string strOut;
        switch ((p_nSeed + i) % kKinds) {
            case 0:
                if (0 != c.setParameter(nKey, nValue, true)) ++p_nFailures;
                break;
            case 1: {
                char szText[64];
                snprintf(szText, sizeof(szText), "(34,%d)(2337,%d)(2353,%d)", nValue, 99 - nValue, nValue / 2);
                if (0 != c.setParameters(std::string(szText), true)) ++p_nFailures;
                break;
            }
            case 2:
                if (!c.getParameter(nKey, nOut)) ++p_nFailures;
                break;
            case 3:
                if (!c.getAllParameters(strOut) || strOut.empty()) ++p_nFailures;
                break;
            case 4:
                // User schemes only: while the factory set is current set calls
                // reach the IA library without being stored, by design.
                if (!c.setParamScheme(nRound % static_cast<int>(kSchemeSum))) ++p_nFailures;
                break;
            case 5:
                c.getParamScheme(nOut);
                c.getParamMode(nOut);
                break;
            case 6:
                // Mostly on: with the mode at 0 the thread leaves the scheme alone.
                if (!c.setParamMode(0 == nRound % 4 ? 0 : 1)) ++p_nFailures;
                break;
            case 7:
                if (SNS_SUCCESS != c.flush()) ++p_nFailures;
                break;
            case 8:
                if (0 == nRound % 4) {
                    if (c.getUIStyleFile().empty()) ++p_nFailures;
                } else {
                    if (!c.getParameters("(34,2337)", strOut)) ++p_nFailures;
                }
                break;
            case 9:
                if (!c.getSensorParamRange(KEY_MAX_SHUTTER, nDefault, strOut) || strOut.empty()) ++p_nFailures;
                break;
            default:
                if (0 == nRound % 3) useDayNightRule(c);
                break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

// The IA channel of a controller.
int iaChannel(ControllerFixture& p_objFx) { return p_objFx.cameraId() - 1; }

// Value of the last SET of the command on the channel in the call log; -1 when none.
int lastSet(int p_nChannel, int p_nCmd) {
    int nLast = -1;
    for (const iasim::Call& stCall : iasim::callsFor(p_nChannel, IA_CMD_OPT_SET))
        if (p_nCmd == stCall.cmd) nLast = stCall.value();
    return nLast;
}

int currentScheme(ISensorController& c) {
    int nScheme = -1;
    c.getParamScheme(nScheme);
    return nScheme;
}

}  // namespace

TEST(ConcurrencyStress, TwoChannelsUnderLoadStayWholeAndConsistent) {
    TestRoot objRoot(kWaitDivisor);
    Watchdog objWatchdog(kWatchdogLimit);
    std::unique_ptr<QuietStdout> pQuiet(new QuietStdout());
    // A dynamic shutter parameter on both channels gives the range query an answer.
    for (int ch = 0; ch < kChannels; ++ch) iasim::addDynamicParam(ch, KEY_MAX_SHUTTER, 4, {2, 4, 6, 8});

    const ControllerOptions stBase = ControllerOptions().withDeviceType(kDeviceType);
    std::vector<std::unique_ptr<ControllerFixture>> vecFx;
    for (int nChannel = 1; nChannel <= kChannels; ++nChannel)
        vecFx.emplace_back(new ControllerFixture(objRoot, ControllerOptions(stBase).withChannel(nChannel)));
    for (auto& pFx : vecFx) objWatchdog.watch("channel " + std::to_string(pFx->cameraId()));
    ASSERT_FALSE(vecFx[0]->thermal());
    ASSERT_TRUE(vecFx[1]->thermal());
    for (auto& pFx : vecFx) {
        ASSERT_TRUE(pFx->ctrl().getSensorStatus());
        ASSERT_EQ(kSchemeSum, Peer::sysConf(pFx->ctrl()).nSchemeSum);
        ASSERT_EQ(0, currentScheme(pFx->ctrl()));
        ASSERT_EQ(0, pFx->ctrl().setParameter(KEY_SCHEME_MODE, kSchemeRuleDayNight, true));
    }

    // The load; its console output is looked at below.
    iasim::clearCalls();
    pQuiet->take();
    pQuiet.reset(new QuietStdout());
    std::atomic<int> nFailures(0);
    {
        std::atomic<bool> bStop(false);
        std::thread objFlipper(flipDayNight, std::cref(bStop));
        std::vector<std::thread> vecHosts;
        for (int ch = 0; ch < kChannels; ++ch) {
            for (int t = 0; t < kHostThreadsPerChannel; ++t) {
                ISensorController& c = vecFx[ch]->ctrl();
                vecHosts.emplace_back(hostLoad, std::ref(c), 10 * ch + 3 * t, 0 == t, std::ref(nFailures));
            }
        }
        for (std::thread& objHost : vecHosts) objHost.join();
        bStop = true;
        objFlipper.join();
    }
    const std::string strLoadOutput = pQuiet->take();
    pQuiet.reset(new QuietStdout());
    // Both threads ran passes under the rule while the host called in.
    for (int ch = 0; ch < kChannels; ++ch) {
        int nQueries = 0;
        for (const iasim::Call& stCall : iasim::callsFor(ch, IA_CMD_OPT_GET))
            if (IA_CMD_DN_STATE == stCall.cmd) ++nQueries;
        EXPECT_GT(nQueries, 0) << "no day/night decision on IA channel " << ch;
    }
    EXPECT_EQ(0, nFailures.load()) << "host calls failed under load";
    EXPECT_EQ(std::string::npos, strLoadOutput.find("[sensor assert]"))
        << strLoadOutput.substr(0, std::min<size_t>(strLoadOutput.size(), 4000));

    for (int ch = 0; ch < kChannels; ++ch) {
        ControllerFixture& fx = *vecFx[ch];
        ISensorController& c = fx.ctrl();
        const int nIa = iaChannel(fx);
        SCOPED_TRACE("channel " + std::to_string(fx.cameraId()));

        // The thread is alive and still follows the state.
        ASSERT_TRUE(c.setParamMode(1));
        useDayNightRule(c);
        iasim::setDayNightState(nIa, 1);
        EXPECT_TRUE(eventually([&c] { return 1 == currentScheme(c); })) << "night not followed after the load";
        iasim::setDayNightState(nIa, 0);
        EXPECT_TRUE(eventually([&c] { return 0 == currentScheme(c); })) << "day not followed after the load";

        // Quiet from here on: the thread no longer switches.
        ASSERT_TRUE(c.setParamMode(0));
        ASSERT_TRUE(c.setParamScheme(0));
        {
            ControllerLock objGuard(Peer::mutex(c), Peer::passGate(c), __FILE__, __LINE__);
            EXPECT_EQ(0u, Peer::status(c) & SNS_STATUS_BUSY_MASK);
            EXPECT_NE(0u, Peer::status(c) & SNS_STATUS_INITED);
        }

        // What the cache holds for the plain keys is what the IA library was given last.
        for (int nKey : kPlainKeys) {
            int nCached = -1;
            ASSERT_TRUE(c.getParameter(nKey, nCached)) << nKey;
            EXPECT_EQ(nCached, iasim::value(nIa, nKey)) << "cache and IA library apart for key " << nKey;
        }

        // Known values, none of which the load used.
        iasim::clearCalls();
        for (int i = 0; i < kPlainKeyCount; ++i)
            ASSERT_EQ(0, c.setParameter(kPlainKeys[i], 200 + 10 * ch + i, true));
        EXPECT_EQ(SNS_SUCCESS, c.flush());
        const std::vector<KeyVal> vecFile = fx.readScheme(0);
        for (int i = 0; i < kPlainKeyCount; ++i) {
            const int nKey = kPlainKeys[i];
            const int nWant = 200 + 10 * ch + i;
            int nCached = -1;
            EXPECT_TRUE(c.getParameter(nKey, nCached));
            EXPECT_EQ(nWant, nCached) << "cache, key " << nKey;
            EXPECT_EQ(nWant, lastSet(nIa, nKey)) << "last SET, key " << nKey;
            EXPECT_EQ(static_cast<u32>(nWant), keyValueOf(vecFile, static_cast<u32>(nKey))) << "file, key " << nKey;
        }

        // Every scheme file is one whole set in the factory order.
        std::vector<KeyVal> vecFactory;
        {
            ControllerLock objGuard(Peer::mutex(c), Peer::passGate(c), __FILE__, __LINE__);
            vecFactory = Peer::setCopy(c, kSchemeSum);
        }
        ASSERT_FALSE(vecFactory.empty());
        for (u32 s = 0; s < kSchemeSum; ++s) {
            const std::vector<unsigned char> vecBytes = objRoot.readBytes(fx.schemeFile(s));
            ASSERT_EQ(8 * vecFactory.size(), vecBytes.size()) << fx.schemeFile(s);
            const std::vector<KeyVal> vecSet = keyValsFromBytes(vecBytes);
            for (size_t i = 0; i < vecFactory.size(); ++i)
                ASSERT_EQ(vecFactory[i].key, vecSet[i].key) << fx.schemeFile(s) << " entry " << i;
        }
    }
    EXPECT_EQ((std::vector<unsigned char>{8, 0, 0, 0}), objRoot.readBytes(camerapaths::kVersionFile));
    vecFx.clear();
}
