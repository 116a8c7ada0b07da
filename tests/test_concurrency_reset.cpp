// The factory reset of a channel while its sensor thread runs and another host
// thread keeps calling in: it ends in bounded time, rebuilds the deleted scheme
// files from the factory set, keeps the mode and leaves scheme 0 current.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "CameraPaths.h"
#include "ControllerFixture.h"
#include "ControllerPeer.h"
#include "ISensorController.h"
#include "SchemeRule.h"
#include "TestRoot.h"
#include "TestUtil.h"
#include "platform/IaSim.h"
#include "platform/NorvFileRoot.h"
#include "platform/NorvTime.h"
#include "platform/sy_system.h"
#include "platform/NorvHostSim.h"

namespace {

// A reset that does not come back in this time is taken for a deadlock.
constexpr std::chrono::seconds kWatchdog(60);

// Host calls on one controller from one thread until stopped.
class HostCaller {
public:
    explicit HostCaller(ISensorController& p_objCtrl) : m_objCtrl(p_objCtrl), m_bStop(false), m_nCalls(0) {
        m_objThread = std::thread([this] { run(); });
    }
    ~HostCaller() { stop(); }
    void stop() {
        m_bStop = true;
        if (m_objThread.joinable()) m_objThread.join();
    }
    int calls() const { return m_nCalls.load(); }

private:
    void run() {
        for (int i = 0; !m_bStop; ++i) {
            m_objCtrl.setParameter(KEY_SATURATION, i % 100, true);
            int nValue = 0;
            m_objCtrl.getParameter(KEY_BRIGHTNESS, nValue);
            std::string strAll;
            m_objCtrl.getAllParameters(strAll);
            int nScheme = 0;
            m_objCtrl.getParamScheme(nScheme);
            ++m_nCalls;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    ISensorController& m_objCtrl;
    std::atomic<bool> m_bStop;
    std::atomic<int> m_nCalls;
    std::thread m_objThread;
};

// resetParameters on another thread, waited for with the watchdog.
bool resetWithWatchdog(ISensorController& p_objCtrl) {
    std::packaged_task<bool()> objTask([&p_objCtrl] { return p_objCtrl.resetParameters(); });
    std::future<bool> objResult = objTask.get_future();
    std::thread objResetter(std::move(objTask));
    if (std::future_status::ready != objResult.wait_for(kWatchdog)) {
        fprintf(stderr, "resetParameters did not return within %lld s\n", static_cast<long long>(kWatchdog.count()));
        std::_Exit(1);
    }
    objResetter.join();
    return objResult.get();
}

void setAndFlush(ISensorController& p_objCtrl, int p_nScheme, int p_nKey, int p_nValue) {
    ASSERT_TRUE(p_objCtrl.setParamScheme(p_nScheme));
    ASSERT_EQ(0, p_objCtrl.setParameter(p_nKey, p_nValue, true));
    ASSERT_EQ(SNS_SUCCESS, p_objCtrl.flush());
}

}  // namespace

TEST(ConcurrencyReset, SixSchemesWhileTheThreadRunsAndTheHostCalls) {
    TestRoot objRoot;
    ControllerFixture fx(objRoot, ControllerOptions().withDetail("(max_scheme=6)(lensId=1)"));
    ISensorController& objCtrl = fx.ctrl();

    setAndFlush(objCtrl, 4, KEY_BRIGHTNESS, 44);
    setAndFlush(objCtrl, 5, KEY_BRIGHTNESS, 55);
    setAndFlush(objCtrl, 2, KEY_SATURATION, 22);
    setAndFlush(objCtrl, 0, KEY_BRIGHTNESS, 11);
    ASSERT_TRUE(objCtrl.setParamScheme(3));
    ASSERT_TRUE(objCtrl.setParamMode(0));
    sy_system_clear_history();

    HostCaller objHost(objCtrl);
    EXPECT_TRUE(resetWithWatchdog(objCtrl));
    // Keep calling after the reset, against the new sets: two more rounds, so
    // at least one ran from its start after the reset had returned.
    const int nCallsAtReset = objHost.calls();
    EXPECT_TRUE(eventually([&] { return objHost.calls() >= nCallsAtReset + 2; })) << "host calls stuck after the reset";
    objHost.stop();

    EXPECT_EQ(std::vector<std::string>{"rm -rf " + NorvFileRoot::shellPrefix() +
                                       "/mnt/mtd/code/config*/sensor1_[0-3].cfg"},
              sy_system_history());
    EXPECT_TRUE(objCtrl.getSensorStatus());
    int nScheme = -1;
    int nMode = -1;
    objCtrl.getParamScheme(nScheme);
    objCtrl.getParamMode(nMode);
    EXPECT_EQ(0, nScheme);
    EXPECT_EQ(0, nMode);

    // Rebuilt from the new init's factory set (with the fixed rule), whose
    // layout follows the feature flags the previous init left.
    const std::vector<unsigned char> vecFactory = keyValBytes(ISensorControllerPeer::setCopy(objCtrl, 6));
    ASSERT_FALSE(vecFactory.empty());
    EXPECT_EQ(0u, ISensorControllerPeer::value(objCtrl, 6, KEY_SCHEME_MODE));
    for (u32 s = 0; s < 4; ++s) EXPECT_EQ(vecFactory, objRoot.readBytes(fx.schemeFile(s))) << "scheme " << s;
    EXPECT_EQ(50u, keyValueOf(fx.readScheme(0), KEY_BRIGHTNESS));
    EXPECT_EQ(128u, keyValueOf(fx.readScheme(2), KEY_SATURATION));
    EXPECT_EQ(44u, keyValueOf(fx.readScheme(4), KEY_BRIGHTNESS));
    EXPECT_EQ(55u, keyValueOf(fx.readScheme(5), KEY_BRIGHTNESS));
    EXPECT_EQ((std::vector<unsigned char>{8, 0, 0, 0}),
              objRoot.readBytes(camerapaths::kVersionFile));

    EXPECT_EQ(50, cachedValue(objCtrl, KEY_BRIGHTNESS));
    ASSERT_TRUE(objCtrl.setParamScheme(4));
    EXPECT_EQ(44, cachedValue(objCtrl, KEY_BRIGHTNESS));
    ASSERT_TRUE(objCtrl.setParamScheme(5));
    EXPECT_EQ(55, cachedValue(objCtrl, KEY_BRIGHTNESS));
    ASSERT_TRUE(objCtrl.setParamScheme(2));
    EXPECT_EQ(128, cachedValue(objCtrl, KEY_SATURATION));
}

TEST(ConcurrencyReset, DayNightSwitchingThreadEndsUpOnTheFixedRule) {
    TestRoot objRoot;
    {
        ControllerFixture objFirst(objRoot);
    }
    // Scheme 0 follows day and night; scheme 1 differs so every switch applies something.
    ControllerFixture fx(objRoot, ControllerOptions().withoutInit());
    std::vector<KeyVal> vecScheme0 = fx.readScheme(0);
    std::vector<KeyVal> vecScheme1 = fx.readScheme(1);
    ASSERT_TRUE(setKeyValueOf(vecScheme0, KEY_SCHEME_MODE, kSchemeRuleDayNight));
    ASSERT_TRUE(setKeyValueOf(vecScheme1, KEY_SCHEME_MODE, kSchemeRuleDayNight));
    ASSERT_TRUE(setKeyValueOf(vecScheme1, KEY_BRIGHTNESS, 90));
    fx.writeScheme(0, vecScheme0);
    fx.writeScheme(1, vecScheme1);
    ASSERT_TRUE(fx.init());
    ISensorController& objCtrl = fx.ctrl();

    std::atomic<bool> bStop(false);
    std::thread objLight([&bStop] {
        for (int i = 0; !bStop; ++i) {
            iasim::setDayNightState(0, i % 2);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    HostCaller objHost(objCtrl);
    // The reset comes once the thread has switched to the night scheme at least once.
    EXPECT_TRUE(eventually([] {
        for (const iasim::Call& stCall : iasim::callsFor(0, IA_CMD_OPT_SET))
            if (KEY_BRIGHTNESS == stCall.cmd && 90 == stCall.value()) return true;
        return false;
    })) << "the thread never switched";

    EXPECT_TRUE(resetWithWatchdog(objCtrl));
    objHost.stop();
    bStop = true;
    objLight.join();

    // The rebuilt scheme 0 says "fixed": night no longer moves the thread. Two
    // more waits of the thread: the pass between them decided on the night.
    iasim::setDayNightState(0, 1);
    const unsigned long nWaits = NorvTimeSim::waitCount();
    EXPECT_TRUE(eventually([nWaits] { return NorvTimeSim::waitCount() >= nWaits + 2; })) << "sensor thread stopped";
    int nScheme = -1;
    objCtrl.getParamScheme(nScheme);
    EXPECT_EQ(0, nScheme);
    EXPECT_EQ(0u, keyValueOf(fx.readScheme(0), KEY_SCHEME_MODE));
    EXPECT_EQ(50u, keyValueOf(fx.readScheme(1), KEY_BRIGHTNESS));
    EXPECT_EQ(50, cachedValue(objCtrl, KEY_BRIGHTNESS));
    int nMode = -1;
    objCtrl.getParamMode(nMode);
    EXPECT_EQ(1, nMode);
}

// The calls that take no lock of their own, run against factory resets: a
// reset never frees what one of them may be reading.
TEST(ConcurrencyReset, CallsWithoutTheirOwnLockRunSafelyAgainstResets) {
    TestRoot objRoot;
    ControllerFixture fx(objRoot);
    ISensorController& objCtrl = fx.ctrl();

    std::atomic<bool> bStop(false);
    std::atomic<int> nRounds(0);
    std::thread objReader([&] {
        while (!bStop) {
            objCtrl.getParamSchemeTime(KEY_SCHEME_END_HOUR);
            objCtrl.paramCheck();
            objCtrl.getSensorType();
            bool bShow = false;
            objCtrl.getShowWDRFalg(bShow);
            objCtrl.setShowWDRFalg(bShow);
            SensorZoomFocusParam objParam;
            objCtrl.getSensorZoomFocusParam(objParam);
            objCtrl.setSensorZoomFocusParam(objParam);
            int nPos = 0;
            objCtrl.getFocusValue(nPos);
            objCtrl.zoomIn();
            ++nRounds;
        }
    });
    for (int nReset = 0; nReset < 3; ++nReset) {
        // Each reset starts while the reader is in the middle of its rounds.
        const int nBefore = nRounds.load();
        EXPECT_TRUE(eventually([&] { return nRounds.load() > nBefore; })) << "reader stuck";
        EXPECT_TRUE(resetWithWatchdog(objCtrl));
    }
    const int nAfter = nRounds.load();
    EXPECT_TRUE(eventually([&] { return nRounds.load() > nAfter + 1; })) << "reader stuck after the resets";
    bStop = true;
    objReader.join();
    EXPECT_EQ(24, objCtrl.getParamSchemeTime(KEY_SCHEME_END_HOUR));
    EXPECT_EQ(SNS_SUCCESS, objCtrl.paramCheck());
}
