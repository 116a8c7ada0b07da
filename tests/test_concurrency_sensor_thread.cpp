// The sensor thread's pass: the day/night and timed rules, the LPR sequence,
// what keeps a pass from switching, the field-of-view request, and host calls
// running against the live thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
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
#include "platform/NorvTime.h"
#include "platform/NorvHostSim.h"

namespace {

using Peer = ISensorControllerPeer;

const char* const kFovFile = camerapaths::kSyncFovFile;

// The expected call lists below rest on this set. A full apply of it sends 34, 2337 and 144 in
// this order, and the five keys from 8000 to 8004 do not appear among the calls.
const std::vector<KeyVal> kFactorySet = {
    {8000, 0}, {8001, 0}, {8002, 0}, {8003, 0}, {8004, 0}, {34, 50}, {2337, 128}, {144, 1},
};

// Holds a controller's lock on another thread, as a host call would.
class MutexHolder {
public:
    // Returns only once the other thread reports that it holds the controller's lock, so a pass
    // started right after it is sure to meet a held lock.
    explicit MutexHolder(ISensorController& p_objCtrl) {
        m_objThread = std::thread([this, &p_objCtrl] {
            // Taken before m_objSync and, being declared first, released last: the controller
            // stays locked until this thread's function ends.
            ControllerLock objGuard(Peer::mutex(p_objCtrl), Peer::passGate(p_objCtrl), __FILE__, __LINE__);
            std::unique_lock<std::mutex> objLock(m_objSync);
            m_bHeld = true;
            m_objCond.notify_all();
            // The wait gives up m_objSync but not the controller's lock, so release() can set the
            // flag meanwhile. The predicate also covers a release that came before the wait began
            // and spurious wake-ups.
            m_objCond.wait(objLock, [this] { return m_bRelease; });
        });
        std::unique_lock<std::mutex> objLock(m_objSync);
        m_objCond.wait(objLock, [this] { return m_bHeld; });
    }
    ~MutexHolder() { release(); }
    // Joins the holder thread, so the controller's lock is free again on return. A second call
    // finds nothing to join, which lets the destructor follow an explicit release.
    void release() {
        {
            std::lock_guard<std::mutex> objLock(m_objSync);
            m_bRelease = true;
        }
        m_objCond.notify_all();
        if (m_objThread.joinable()) m_objThread.join();
    }

private:
    std::mutex m_objSync;
    std::condition_variable m_objCond;
    // Both flags are read and written only under m_objSync.
    bool m_bHeld = false;
    bool m_bRelease = false;
    std::thread m_objThread;
};

// Passes run on the test thread, one call at a time, without sleeping: four
// user schemes, each with its own brightness (50, 61, 62, 63) and every time
// window empty.
class SensorPassTest : public testing::Test {
protected:
    SensorPassTest() : m_objRoot(0) {}

    void SetUp() override {
        // The request belongs to no single controller, so one left over from another test could be
        // served by a pass here. It is emptied before and after each test.
        Peer::postCrossChannelRequest(-1, -1);
        Peer::layOut(m_objCtrl, 4, kFactorySet);
        // The distinct values show which scheme a switch applied: {34, 62} in an expected list
        // means scheme 2, {34, 50} means scheme 0.
        for (u32 s = 1; s < 4; ++s) Peer::put(m_objCtrl, s, 34, 60 + s);
        iasim::clearCalls();
    }
    void TearDown() override { Peer::postCrossChannelRequest(-1, -1); }

    // The rule as a device stores it: KEY_SCHEME_MODE in every user scheme
    // (applying scheme 0 sets the flags from it again), and the flags.
    void useRule(u32 p_nMode) {
        // With 1 only the timed flag is set, with 2 only the day/night flag; any other value
        // clears both.
        for (u32 s = 0; s < 4; ++s) Peer::put(m_objCtrl, s, KEY_SCHEME_MODE, p_nMode);
        Peer::timedScheme(m_objCtrl) = 1 == p_nMode;
        Peer::dnScheme(m_objCtrl) = 2 == p_nMode;
    }
    // The switch itself sends parameters, so the calls are cleared after it and a test sees only
    // what its passes apply.
    void makeCurrent(int p_nScheme) {
        m_objCtrl.switch_to(p_nScheme, false);
        iasim::clearCalls();
    }
    void pass() { EXPECT_EQ(0, m_objCtrl.sensorThread()); }
    int cur() { return Peer::curScheme(m_objCtrl); }

    // Declared before the controller, so the root is set up first and outlives it.
    TestRoot m_objRoot;
    ISensorController m_objCtrl;
};

}  // namespace

// ---- mode and rules ----

TEST_F(SensorPassTest, ModeZeroOnlySleepsAndServesTheRequest) {
    // Everything that could cause a switch is in place: the night state would want scheme 1, and a
    // window from 0:00 to 24:00 would want scheme 2. Only mode 0 keeps the pass on scheme 0.
    m_objRoot.write(kFovFile, "zoom1=2300,focus1=1500,\n");
    iasim::setDayNightState(0, 1);
    setWindow(m_objCtrl, 2, 0, 0, 24, 0);
    makeCurrent(0);
    Peer::paramMode(m_objCtrl) = 0;

    for (bool bDayNight : {true, false}) {
        // Set after makeCurrent(0), since applying scheme 0 sets the flags from its stored rule.
        // Each round turns on exactly one of the two rules.
        Peer::dnScheme(m_objCtrl) = bDayNight;
        Peer::timedScheme(m_objCtrl) = !bDayNight;
        // Posted anew in each round because the pass consumes the request, as the take at the end
        // of the round checks.
        Peer::postCrossChannelRequest(1, KEY_MIXSTREAM_THERMAL_TO_VISION_SYNC_FOV);
        const unsigned long nWaits = NorvTimeSim::waitCount();

        testing::internal::CaptureStdout();
        pass();
        flushedStdout();

        EXPECT_EQ(nWaits + 1, NorvTimeSim::waitCount()) << "one sleep per pass";
        EXPECT_EQ((Applied{{KEY_MZ_POSITION, 2300}}), takeApplied()) << "only the zoom of the request";
        EXPECT_EQ(0, cur());
        int nKey = 0;
        EXPECT_FALSE(Peer::takeCrossChannelRequest(1, nKey)) << "request taken";
    }
}

TEST_F(SensorPassTest, ResettingPassDoesNotSleep) {
    Peer::setStatus(m_objCtrl, SNS_STATUS_RESETTING);
    // Read once for both passes: the first must leave the count as it is, and the second must
    // raise it by exactly one.
    const unsigned long nWaits = NorvTimeSim::waitCount();
    pass();
    EXPECT_EQ(nWaits, NorvTimeSim::waitCount());
    Peer::clearStatus(m_objCtrl, SNS_STATUS_RESETTING);
    pass();
    EXPECT_EQ(nWaits + 1, NorvTimeSim::waitCount());
}

TEST_F(SensorPassTest, DayNightSwitchesOncePerChange) {
    useRule(2);
    makeCurrent(0);

    iasim::setDayNightState(0, 1);
    pass();
    EXPECT_EQ(1, cur());
    // Schemes 0 and 1 differ only in key 34, and a switch under this rule sends only what differs,
    // hence a single entry.
    EXPECT_EQ((Applied{{34, 61}}), takeApplied());
    pass();
    pass();
    EXPECT_TRUE(takeApplied().empty()) << "the night persists";

    iasim::setDayNightState(0, 0);
    pass();
    EXPECT_EQ(0, cur());
    EXPECT_EQ((Applied{{34, 50}}), takeApplied());
    pass();
    EXPECT_TRUE(takeApplied().empty());

    // A query that fails leaves the state 0: the day scheme is wanted.
    makeCurrent(1);
    iasim::failOn(0, IA_CMD_DN_STATE, IA_CMD_OPT_GET);
    pass();
    EXPECT_EQ(0, cur());
}

TEST_F(SensorPassTest, NoRuleNeverSwitches) {
    iasim::setDayNightState(0, 1);
    setWindow(m_objCtrl, 2, 0, 0, 24, 0);
    makeCurrent(0);
    // Cleared after makeCurrent(0), which would set the flags again from scheme 0. The night state
    // and the all-day window then have no rule to act through.
    Peer::dnScheme(m_objCtrl) = false;
    Peer::timedScheme(m_objCtrl) = false;
    pass();
    EXPECT_EQ(0, cur());
    EXPECT_TRUE(takeApplied().empty());
}

// With one user scheme the night state would want index 1, the factory set;
// with none there is no scheme to want at all.
TEST(SensorPassFewSchemes, DayNightStaysOnUserSchemes) {
    TestRoot objRoot(0);
    for (u32 nSchemes : {1u, 0u}) {
        ISensorController objCtrl;
        Peer::layOut(objCtrl, nSchemes, kFactorySet);
        // With no user scheme there is nothing to make current, so the value before the passes is
        // taken as it is and must not change.
        if (nSchemes > 0) objCtrl.switch_to(0, false);
        Peer::dnScheme(objCtrl) = true;
        const int nBefore = Peer::curScheme(objCtrl);
        iasim::clearCalls();

        for (int nState : {1, 0}) {
            iasim::setDayNightState(0, nState);
            testing::internal::CaptureStdout();
            objCtrl.sensorThread();
            const std::string strOut = flushedStdout();
            EXPECT_EQ(nBefore, Peer::curScheme(objCtrl)) << nSchemes << " schemes, state " << nState;
            // An access outside the laid-out schemes could leave the current scheme untouched, so
            // the output is searched for assertion text as well.
            EXPECT_EQ(std::string::npos, strOut.find("Assertion failed")) << strOut;
        }
        EXPECT_TRUE(takeApplied().empty());
    }
}

TEST_F(SensorPassTest, TimedRuleTakesTheLowestWindow) {
    useRule(1);
    // The test's starting time lies in both windows. Scheme 1 wins by its lower index, although
    // the window of scheme 2 is the narrower one.
    setWindow(m_objCtrl, 1, 10, 0, 14, 0);
    setWindow(m_objCtrl, 2, 11, 0, 13, 0);
    makeCurrent(0);

    pass();
    EXPECT_EQ(1, cur());
    EXPECT_EQ((Applied{{34, 61}}), takeApplied());

    // No window holds 15:00: scheme 0 is wanted.
    NorvTimeSim::setFixedTime(15, 0);
    pass();
    EXPECT_EQ(0, cur());
    EXPECT_EQ((Applied{{34, 50}}), takeApplied());
    pass();
    EXPECT_TRUE(takeApplied().empty());
}

// ---- LPR ----

class LprPassTest : public SensorPassTest {
protected:
    // The base SetUp must run first because it lays out the sets that are changed here.
    void SetUp() override {
        SensorPassTest::SetUp();
        Peer::lprMode(m_objCtrl) = true;
        useRule(1);
        // KEY_DN_MODE is key 144. The stored 2 differs from the factory's 1 and from the 0 sent
        // outside the window, so an expected list shows where its value came from: {144, 2} is the
        // stored mode, {144, 0} the one forced by the LPR switch.
        for (u32 s = 0; s < 4; ++s) Peer::put(m_objCtrl, s, KEY_DN_MODE, 2);
        setWindow(m_objCtrl, 2, 11, 0, 13, 0);
    }
};

TEST_F(LprPassTest, WindowOpensThenClosesAtDay) {
    // First pass after init: no scheme current, no decision made yet.
    ASSERT_EQ(255u, Peer::lprLastState(m_objCtrl));
    ASSERT_EQ(-1, cur());
    pass();
    EXPECT_EQ(2, cur());
    // The last state is 255 before the first decision, 1 when the last decision fell inside a
    // window and 0 when it fell outside. The step from 255 to 1 goes with a full apply.
    EXPECT_EQ(1u, Peer::lprLastState(m_objCtrl));
    EXPECT_EQ((Applied{{34, 62}, {2337, 128}, {144, 2}}), takeApplied()) << "window opens: every entry";

    pass();
    EXPECT_TRUE(takeApplied().empty());
    EXPECT_EQ(1u, Peer::lprLastState(m_objCtrl));

    // 14:00 is outside the window from 11:00 to 13:00, so the day state decides and scheme 0 is
    // wanted. The flag falls from 1 to 0, and the whole set is sent with key 144 replaced by 0.
    NorvTimeSim::setFixedTime(14, 0);
    iasim::setDayNightState(0, 0);
    pass();
    EXPECT_EQ(0, cur());
    EXPECT_EQ(0u, Peer::lprLastState(m_objCtrl));
    EXPECT_EQ((Applied{{34, 50}, {2337, 128}, {144, 0}}), takeApplied()) << "LPR_switch_to(0)";
    // The replacement touches only what is sent. A stored 0 would lose the mode that the next
    // opening of a window has to apply.
    EXPECT_EQ(2u, Peer::value(m_objCtrl, 0, KEY_DN_MODE)) << "the stored mode stays";

    pass();
    EXPECT_TRUE(takeApplied().empty());
}

TEST_F(LprPassTest, ScheduleFlagChangeAloneSwitches) {
    NorvTimeSim::setFixedTime(14, 0);
    makeCurrent(0);
    // Scheme 0 is current and also wanted, so the recorded 1 against the new 0 is the only
    // difference. It alone must bring the full apply.
    Peer::lprLastState(m_objCtrl) = 1;
    pass();
    EXPECT_EQ(0, cur());
    EXPECT_EQ((Applied{{34, 50}, {2337, 128}, {144, 0}}), takeApplied());
    EXPECT_EQ(0u, Peer::lprLastState(m_objCtrl));

    // Day to night outside every window.
    iasim::setDayNightState(0, 1);
    pass();
    EXPECT_EQ(1, cur());
    // The flag stays 0 here, yet the whole set goes out: outside the windows a change of scheme is
    // sent in full, with key 144 at 0.
    EXPECT_EQ((Applied{{34, 61}, {2337, 128}, {144, 0}}), takeApplied());
    EXPECT_EQ(0u, Peer::lprLastState(m_objCtrl));
}

TEST_F(LprPassTest, SameScheduleOtherSchemeSwitchesTheDifferencesOnly) {
    makeCurrent(3);
    // The recorded state already says "in a window", so moving from scheme 3 to 2 is no change of
    // schedule. Only key 34 is sent, going from 63 to 62.
    Peer::lprLastState(m_objCtrl) = 1;
    pass();
    EXPECT_EQ(2, cur());
    EXPECT_EQ((Applied{{34, 62}}), takeApplied());
    EXPECT_EQ(1u, Peer::lprLastState(m_objCtrl));
}

// ---- what keeps a pass from switching ----

TEST_F(LprPassTest, BusyBitSuppressesTheSwitchAndKeepsTheLastState) {
    for (u32 nBit : {SNS_STATUS_SWITCHING, SNS_STATUS_RESTORING, SNS_STATUS_RESETTING}) {
        // Put back in every round, because the previous round ended on scheme 2 with last state 1
        // and would leave nothing to switch.
        Peer::lprLastState(m_objCtrl) = 255;
        Peer::curScheme(m_objCtrl) = -1;
        Peer::setStatus(m_objCtrl, nBit);
        pass();
        EXPECT_EQ(-1, cur()) << "bit " << nBit;
        EXPECT_EQ(255u, Peer::lprLastState(m_objCtrl));
        EXPECT_TRUE(takeApplied().empty());
        EXPECT_EQ(nBit, Peer::status(m_objCtrl) & SNS_STATUS_BUSY_MASK) << "the pass leaves the bit alone";

        Peer::clearStatus(m_objCtrl, nBit);
        pass();
        EXPECT_EQ(2, cur()) << "the next pass decides again";
        EXPECT_EQ(1u, Peer::lprLastState(m_objCtrl));
        // Drops the full apply of this round, so the next round's check for no calls starts from
        // an empty list.
        takeApplied();
    }
}

TEST_F(SensorPassTest, HeldMutexSuppressesTheSwitchUntilReleased) {
    useRule(2);
    makeCurrent(0);
    iasim::setDayNightState(0, 1);
    {
        MutexHolder objHost(m_objCtrl);
        // The holder lets go only at the end of this block, so the pass has to return without the
        // lock; one that waited for it would hang the test.
        pass();
        EXPECT_EQ(0, cur());
        EXPECT_TRUE(takeApplied().empty());
    }
    pass();
    EXPECT_EQ(1, cur());
}

TEST_F(LprPassTest, HeldMutexKeepsTheLastState) {
    {
        MutexHolder objHost(m_objCtrl);
        pass();
        // Both values must stay together. Recording 1 without having switched would hide the
        // opening of the window from the next pass.
        EXPECT_EQ(255u, Peer::lprLastState(m_objCtrl));
        EXPECT_EQ(-1, cur());
    }
    pass();
    EXPECT_EQ(1u, Peer::lprLastState(m_objCtrl));
}

// init's own pass runs on a thread that may hold the mutex (resetParameters):
// it must neither wait for it nor give up on it.
TEST_F(SensorPassTest, DirectPassDoesNotTryTheMutex) {
    useRule(2);
    makeCurrent(0);
    iasim::setDayNightState(0, 1);
    MutexHolder objHost(m_objCtrl);
    // The same setup as with a held mutex above, but entered directly: the switch to scheme 1
    // happens while the other thread still holds the lock.
    EXPECT_EQ(0, Peer::directPass(m_objCtrl));
    EXPECT_EQ(1, cur());
}

// ---- field of view ----

struct FovCase {
    const char* name;
    const char* file;      // nullptr: no file
    // Counted from 1, and also the number behind "zoom" and "focus" in the file.
    int channel;
    bool lens;
    int zoomApplied;       // 0: no zoom call
    const char* printed;   // the whole output of the search
};

class SyncFov : public testing::TestWithParam<FovCase> {};

TEST_P(SyncFov, ReadsTheChannelsEntries) {
    const FovCase& stCase = GetParam();
    TestRoot objRoot(0);
    if (stCase.file != nullptr) objRoot.write(kFovFile, stCase.file);
    // Laid out by hand and never initialised, so no sensor thread runs and sync_fov is called on
    // the test thread.
    ISensorController objCtrl;
    Peer::layOut(objCtrl, 4, kFactorySet);
    Peer::cameraId(objCtrl) = stCase.channel;
    Peer::hasLens(objCtrl) = stCase.lens;
    iasim::clearCalls();

    testing::internal::CaptureStdout();
    // The result is true in every case, also without a file or a usable zoom, so the outcome shows
    // only in the output and the calls.
    EXPECT_TRUE(objCtrl.sync_fov());
    EXPECT_EQ(stCase.printed, flushedStdout());

    // The simulation counts channels from 0, the controller from 1.
    const Applied vecApplied = takeApplied(stCase.channel - 1);
    if (0 == stCase.zoomApplied) {
        EXPECT_TRUE(vecApplied.empty());
    } else {
        EXPECT_EQ((Applied{{KEY_MZ_POSITION, stCase.zoomApplied}}), vecApplied);
    }
}

// The search prints one line for each line it reads, with -1 for a value not found yet. In
// SeparateLinesStopWhenBothFound the zoom goes from 1000 to 2000, the third line brings focus 1500
// and ends the search, and the 3000 is never read. A zoom without a comma behind it does not
// count, and a zoom of 0 is found but not applied.
INSTANTIATE_TEST_SUITE_P(
    Files, SyncFov,
    testing::Values(
        FovCase{"OneLine", "zoom1=2300,focus1=1500,\n", 1, true, 2300, "zoom= 2300,focus= 1500 \n"},
        FovCase{"NoCommaAfterZoom", "zoom1=2300\n", 1, true, 0, "zoom= -1,focus= -1 \n"},
        FovCase{"SeparateLinesStopWhenBothFound",
                "zoom1=1000,\nzoom1=2000,\nfocus1=1500,\nzoom1=3000,\n", 1, true, 2000,
                "zoom= 1000,focus= -1 \nzoom= 2000,focus= -1 \nzoom= 2000,focus= 1500 \n"},
        FovCase{"ZoomWithoutFocusReadsAllLines", "zoom1=1000,\nzoom1=1200,\n", 1, true, 1200,
                "zoom= 1000,focus= -1 \nzoom= 1200,focus= -1 \n"},
        FovCase{"Zoom1MatchesInsideZoom12", "zoom12=4000,focus12=10,\n", 1, true, 4000, "zoom= 4000,focus= 10 \n"},
        FovCase{"OtherChannelOnly", "zoom2=2300,focus2=1500,\n", 1, true, 0, "zoom= -1,focus= -1 \n"},
        FovCase{"ChannelTwoEntries", "zoom1=100,focus1=1,zoom2=2300,focus2=1500,\n", 2, true, 2300,
                "zoom= 2300,focus= 1500 \n"},
        FovCase{"ZeroZoomNotApplied", "zoom1=0,focus1=1500,\n", 1, true, 0, "zoom= 0,focus= 1500 \n"},
        FovCase{"NoLensNoCall", "zoom1=2300,focus1=1500,\n", 1, false, 0, "zoom= 2300,focus= 1500 \n"},
        FovCase{"NoFile", nullptr, 1, true, 0, ""}),
    [](const testing::TestParamInfo<FovCase>& p_stInfo) { return std::string(p_stInfo.param.name); });

// Key 8104 applied on channel 2 is carried out by channel 1's running thread.
TEST(SensorThreadCrossChannel, Key8104OnChannelTwoZoomsChannelOne) {
    // Emptied before the two sensor threads start, so that they can meet only the request made by
    // this test.
    Peer::postCrossChannelRequest(-1, -1);
    TestRoot objRoot;
    objRoot.write(kFovFile, "zoom1=2300,focus1=1500,\n");
    ControllerFixture fxOne(objRoot, ControllerOptions().withChannel(1));
    ControllerFixture fxTwo(objRoot, ControllerOptions().withChannel(2));
    iasim::clearCalls();

    testing::internal::CaptureStdout();
    // The call on channel 2 only leaves the request. The zoom follows later on channel 1's thread,
    // so it is polled for, on simulated channel 0.
    EXPECT_EQ(0, fxTwo.ctrl().setParameter(KEY_MIXSTREAM_THERMAL_TO_VISION_SYNC_FOV, 1, true));
    const bool bZoomed = eventually([] {
        for (const iasim::Call& stCall : iasim::callsFor(0, IA_CMD_OPT_SET))
            if (KEY_MZ_POSITION == stCall.cmd && 2300 == stCall.value()) return true;
        return false;
    });
    // Both controllers go before the output and the calls are examined, so neither thread can add
    // to them during the checks.
    fxOne.destroy();
    fxTwo.destroy();
    const std::string strOut = flushedStdout();

    EXPECT_TRUE(bZoomed);
    EXPECT_NE(std::string::npos, strOut.find("zoom= 2300,focus= 1500 \n"));
    for (const iasim::Call& stCall : iasim::callsFor(1, IA_CMD_OPT_SET))
        EXPECT_NE(KEY_MZ_POSITION, stCall.cmd) << "channel 2 does not zoom";
    int nKey = 0;
    EXPECT_FALSE(Peer::takeCrossChannelRequest(1, nKey)) << "request taken";
}

// ---- host calls against a switch in progress ----

// A switch of the thread's init pass runs without the mutex; the scheme and
// mode setters hold the mutex and poll until it is over.
TEST(SensorThreadBusyWait, SettersWaitForARunningSwitch) {
    TestRoot objRoot(1000);
    struct {
        const char* name;
        bool (*call)(ISensorController&);
        int scheme;
        int mode;
    } const aCases[] = {
        {"setParamScheme", [](ISensorController& c) { return c.setParamScheme(2); }, 2, 1},
        {"setParamMode", [](ISensorController& c) { return c.setParamMode(0); }, 0, 0},
    };
    // No sensor thread runs for these controllers. The status bit set by hand plays the switch in
    // progress, and the setter under test runs on its own thread.
    for (const auto& stCase : aCases) {
        ISensorController objCtrl;
        Peer::layOut(objCtrl, 4, kFactorySet);
        objCtrl.switch_to(0, false);
        Peer::setStatus(objCtrl, SNS_STATUS_SWITCHING);
        const unsigned long nWaits = NorvTimeSim::waitCount();

        std::atomic<bool> bDone(false);
        // Needs no atomic: it is written on the host thread and read only after the join.
        bool bResult = false;
        std::thread objHost([&] {
            bResult = stCase.call(objCtrl);
            bDone = true;
        });
        // Three more waits show that the setter is polling. Only then does it mean something that
        // it has not returned yet.
        EXPECT_TRUE(eventually([&] { return NorvTimeSim::waitCount() >= nWaits + 3; })) << stCase.name;
        EXPECT_FALSE(bDone.load()) << stCase.name << " returned while a switch ran";

        // Must come before the join, as the setter returns only after it sees the bit gone.
        Peer::clearStatus(objCtrl, SNS_STATUS_SWITCHING);
        objHost.join();
        EXPECT_TRUE(bResult) << stCase.name;
        EXPECT_EQ(stCase.scheme, Peer::curScheme(objCtrl)) << stCase.name;
        EXPECT_EQ(stCase.mode, Peer::paramMode(objCtrl)) << stCase.name;
        EXPECT_EQ(0u, Peer::status(objCtrl) & SNS_STATUS_SWITCHING) << stCase.name;
    }
}

// Host calls from two threads while the thread follows the day/night state.
// Run under ThreadSanitizer this shows the pass and the host calls apart.
TEST(SensorThreadLive, HostCallsAgainstTheRunningThread) {
    TestRoot objRoot(1000);
    ControllerFixture fx(objRoot);
    ISensorController& c = fx.ctrl();
    // Scheme 0 is current after init: the day/night rule from now on.
    ASSERT_EQ(0, c.setParameter(KEY_SCHEME_MODE, kSchemeRuleDayNight, true));

    std::atomic<bool> bStop(false);
    // The seeds 0 and 37 keep the two threads on different brightness values in the same round.
    // The scheme alternates every ten rounds: 0 at round 0, 1 at round 10, 0 at round 20.
    auto host = [&c, &bStop](int p_nSeed) {
        for (int i = 0; i < 150 && !bStop; ++i) {
            int nVal = 0;
            c.setParameter(KEY_BRIGHTNESS, (p_nSeed + i) % 100, true);
            c.getParameter(KEY_BRIGHTNESS, nVal);
            c.getParamScheme(nVal);
            c.getParamMode(nVal);
            if (0 == i % 10) c.setParamScheme(i % 20 == 0 ? 0 : 1);
            // Calls the setter with the mode already in force; mode 0 would stop the thread from
            // following the day/night state.
            if (0 == i % 25) c.setParamMode(1);
            std::string strOut;
            c.getParameters("(34,2337)", strOut);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    };
    testing::internal::CaptureStdout();
    std::thread objA(host, 0);
    std::thread objB(host, 37);
    // Forty flips take at least 80 ms and the 150 rounds of a host at least 45 ms of sleep, so
    // switches and host calls are meant to overlap.
    for (int i = 0; i < 40; ++i) {
        iasim::setDayNightState(0, i % 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    objA.join();
    objB.join();

    // The thread still follows the state once the host is quiet.
    iasim::setDayNightState(0, 1);
    // Both directions are needed: a thread stuck on scheme 0 fails the night check, one stuck on
    // scheme 1 the day check.
    const bool bNight = eventually([&c] {
        int nCur = -1;
        c.getParamScheme(nCur);
        return 1 == nCur;
    });
    iasim::setDayNightState(0, 0);
    const bool bDay = eventually([&c] {
        int nCur = -1;
        c.getParamScheme(nCur);
        return 0 == nCur;
    });
    bStop = true;
    fx.destroy();
    flushedStdout();
    // Checked only after the capture has ended, because googletest prints failures to stdout and
    // they would be swallowed with the rest.
    EXPECT_TRUE(bNight);
    EXPECT_TRUE(bDay);
}

// The readers of the current scheme against the thread's day/night switches:
// each takes the lock of every other host call, so ThreadSanitizer finds no
// read of the scheme or its set alongside a switch.
struct ReaderCase {
    const char* name;
    void (*read)(ISensorController&);
};
// googletest finds this by the type's namespace and prints the case by name instead of as raw
// bytes.
void PrintTo(const ReaderCase& p_stCase, std::ostream* p_pOs) { *p_pOs << p_stCase.name; }

class SensorThreadReaders : public testing::TestWithParam<ReaderCase> {};

TEST_P(SensorThreadReaders, ReadAlongsideDayNightSwitches) {
    TestRoot objRoot(1000);
    ControllerFixture fx(objRoot);
    ISensorController& c = fx.ctrl();
    ASSERT_EQ(0, c.setParameter(KEY_SCHEME_MODE, kSchemeRuleDayNight, true));

    std::atomic<bool> bStop(false);
    // Loops without a pause and ignores the results; what counts is that the reads overlap the
    // switches.
    auto reader = [&] {
        while (!bStop) GetParam().read(c);
    };
    auto current = [&c] {
        int nCur = -1;
        c.getParamScheme(nCur);
        return nCur;
    };
    testing::internal::CaptureStdout();
    std::thread objA(reader);
    std::thread objB(reader);
    // Every flip waits until the thread has switched, so the readers run
    // alongside twenty switches.
    int nSwitches = 0;
    for (int i = 0; i < 20; ++i) {
        // Starts with night because scheme 0 is current, then alternates, so every flip demands a
        // real switch. The state is also the index of the wanted scheme: 1 for night, 0 for day.
        const int nState = (i + 1) % 2;
        iasim::setDayNightState(0, nState);
        // Counted instead of asserted: leaving the test here would destroy threads that are still
        // joinable, which ends the whole program.
        if (eventually([&] { return nState == current(); })) ++nSwitches;
    }
    bStop = true;
    objA.join();
    objB.join();
    fx.destroy();
    flushedStdout();
    EXPECT_EQ(20, nSwitches);
}

INSTANTIATE_TEST_SUITE_P(
    Readers, SensorThreadReaders,
    testing::Values(ReaderCase{"paramCheck", [](ISensorController& c) { c.paramCheck(); }},
                    ReaderCase{"getParamSchemeTime", [](ISensorController& c) { c.getParamSchemeTime(8001); }}),
    [](const testing::TestParamInfo<ReaderCase>& p_stInfo) { return std::string(p_stInfo.param.name); });
