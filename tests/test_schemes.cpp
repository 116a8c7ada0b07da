// Scheme switching and selection: what a switch sends to the IA library, the
// time-window decision, and the host's scheme and mode calls.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "ControllerFixture.h"
#include "ControllerPeer.h"
#include "ISensorController.h"
#include "SchemeSelector.h"
#include "TestRoot.h"
#include "TestUtil.h"
#include "platform/IaSim.h"
#include "platform/NorvTime.h"
#include "platform/NorvHostSim.h"

namespace {

using Peer = ISensorControllerPeer;

// Scheme keys first (window 0:00-24:00), then keys the map sends to the IA
// library under their own number.
const std::vector<KeyVal> kFactorySet = {
    {8000, 0}, {8001, 0}, {8002, 0}, {8003, 24}, {8004, 0},
    {34, 50},  {2337, 128}, {2353, 50}, {16, 0},  {144, 1},
};
// The five entries of kFactorySet left once 8000 to 8004 are taken out, in the order of the table.
const Applied kAllOfFactory = {{34, 50}, {2337, 128}, {2353, 50}, {16, 0}, {144, 1}};

// Four user schemes laid out from kFactorySet; scheme 1 differs in brightness
// and contrast, scheme 3 in saturation; no scheme current yet.
class SchemeTest : public testing::Test {
protected:
    // The changes go straight into the table, so they are not sends of their own. Scheme 1 gets
    // 34=60 and 2353=70 against 50 and 50, scheme 3 gets 2337=10 against 128, and schemes 0 and 2
    // stay equal to the factory set. The calls are cleared last, so every test starts with an
    // empty record.
    void SetUp() override {
        Peer::layOut(m_objCtrl, 4, kFactorySet);
        Peer::put(m_objCtrl, 1, 34, 60);
        Peer::put(m_objCtrl, 1, 2353, 70);
        Peer::put(m_objCtrl, 3, 2337, 10);
        iasim::clearCalls();
    }

    // Declared before the controller, so it is built first and destroyed after it.
    TestRoot m_objRoot;
    ISensorController m_objCtrl;
};

}  // namespace

// ---- switch_to ----

TEST_F(SchemeTest, FirstSwitchAppliesEveryEntry) {
    // The argument false asks for differences only, but with no scheme current there is nothing to
    // compare with, so the whole set goes out.
    EXPECT_EQ(SNS_SUCCESS, m_objCtrl.switch_to(0, false));
    // The scheme keys are stored only; every other entry reaches the IA library.
    EXPECT_EQ(kAllOfFactory, takeApplied());
    EXPECT_EQ(0, Peer::curScheme(m_objCtrl));
    // The last scheme takes over what was current before the switch, here the -1 that stands for
    // none.
    EXPECT_EQ(-1, Peer::lastScheme(m_objCtrl));
    EXPECT_EQ(0u, Peer::status(m_objCtrl) & SNS_STATUS_SWITCHING);
}

TEST_F(SchemeTest, SwitchAppliesExactlyTheDifferingEntries) {
    m_objCtrl.switch_to(0, false);
    // Taking the sends also empties the record, so the next comparison sees the second switch
    // alone.
    takeApplied();

    m_objCtrl.switch_to(1, false);
    // Only 34 (50 to 60) and 2353 (50 to 70) differ between the two schemes. 2337, 16 and 144 are
    // equal and are left out.
    EXPECT_EQ((Applied{{34, 60}, {2353, 70}}), takeApplied());
    EXPECT_EQ(1, Peer::curScheme(m_objCtrl));
    EXPECT_EQ(0, Peer::lastScheme(m_objCtrl));

    // From 1 to 3 both schemes' own differences to the factory values count.
    m_objCtrl.switch_to(3, false);
    // 34 goes back from 60 to 50 and 2353 from 70 to 50, which undoes scheme 1, while 2337 goes
    // from 128 to 10, which is scheme 3's own value.
    EXPECT_EQ((Applied{{34, 50}, {2337, 10}, {2353, 50}}), takeApplied());

    m_objCtrl.switch_to(3, false);
    EXPECT_TRUE(takeApplied().empty()) << "switching to the current scheme applies nothing";
    // Switching to the current scheme still moves it into the last one, so 1 is replaced by 3
    // although nothing was sent.
    EXPECT_EQ(3, Peer::lastScheme(m_objCtrl));
    EXPECT_EQ(0u, Peer::status(m_objCtrl) & SNS_STATUS_SWITCHING);
}

TEST_F(SchemeTest, ApplyAllSendsEveryEntryAndKeepsTheCache) {
    m_objCtrl.switch_to(0, false);
    takeApplied();
    // The full apply works on the set that is current already, so the stored values are copied
    // first to show that sending them does not alter them.
    const std::vector<KeyVal> vecBefore = Peer::setCopy(m_objCtrl, 0);

    EXPECT_EQ(SNS_SUCCESS, m_objCtrl.switch_to(0, true));
    EXPECT_EQ(kAllOfFactory, takeApplied());
    const std::vector<KeyVal> vecAfter = Peer::setCopy(m_objCtrl, 0);
    // Must stop the test on a mismatch, because the loop below indexes both copies by the size of
    // the first.
    ASSERT_EQ(vecBefore.size(), vecAfter.size());
    for (size_t i = 0; i < vecBefore.size(); ++i) EXPECT_EQ(vecBefore[i].value, vecAfter[i].value) << "entry " << i;
}

TEST_F(SchemeTest, FailedApplyIsReportedAndTheSchemeStaysCurrent) {
    m_objCtrl.switch_to(0, false);
    takeApplied();
    // 34 is the first entry in which schemes 0 and 1 differ, so the switch meets the refusal at
    // once.
    iasim::failOn(0, 34, IA_CMD_OPT_SET);

    testing::internal::CaptureStdout();
    // The return value stays SNS_SUCCESS in spite of the refused entry. A caller learns of the
    // failure from the console report alone.
    EXPECT_EQ(SNS_SUCCESS, m_objCtrl.switch_to(1, false));
    const std::string strOut = flushedStdout();

    EXPECT_NE(std::string::npos,
              strOut.find("SNS_SUCCESS == setParameters(m_ppUserKeyVal[m_nCurScheme], m_nKeyValSum, true)   ~~~Assertion failed."));
    // The 10 counts all entries of the set, the five scheme keys included, not the two that were
    // to be sent.
    EXPECT_NE(std::string::npos, strOut.find("m_nCurScheme(1) m_nKeyValSum(10)\n"));
    EXPECT_EQ(1, Peer::curScheme(m_objCtrl));
    EXPECT_EQ(0u, Peer::status(m_objCtrl) & SNS_STATUS_SWITCHING);
}

// One refused entry neither stops the switch nor leaves the refused value
// claimed as in force: the next set of that value is sent again.
TEST_F(SchemeTest, RefusedEntryDoesNotStopTheSwitchAndIsSentAgainLater) {
    m_objCtrl.switch_to(0, false);
    // Gives scheme 1 a further difference behind 34 in the table, so that two entries follow the
    // refused one.
    Peer::put(m_objCtrl, 1, 2337, 90);
    takeApplied();
    iasim::failOn(0, 34, IA_CMD_OPT_SET);

    captureOutput([&] { m_objCtrl.switch_to(1, false); });
    // The record holds attempts, so the refused {34, 60} is listed along with the two entries
    // after it.
    EXPECT_EQ((Applied{{34, 60}, {2337, 90}, {2353, 70}}), takeApplied());

    iasim::clearFailures();
    // 60 is what scheme 1 already stores, and an unchanged value is normally skipped. It has to go
    // out here because the library never took it.
    captureOutput([&] { EXPECT_EQ(0, m_objCtrl.setParameter(34, 60, true)); });
    EXPECT_EQ((Applied{{34, 60}}), takeApplied());
    // Once applied it is in force again and skipped as unchanged.
    captureOutput([&] { EXPECT_EQ(0, m_objCtrl.setParameter(34, 60, true)); });
    EXPECT_TRUE(takeApplied().empty());
}

TEST_F(SchemeTest, RefusedEntryOfTheLastSchemeIsSentByTheNextSwitch) {
    m_objCtrl.switch_to(0, false);
    takeApplied();
    // Scheme 1 holds contrast 70; scheme 2 too, but 70 never took effect.
    Peer::put(m_objCtrl, 2, 2353, 70);
    iasim::failOn(0, 2353, IA_CMD_OPT_SET);
    captureOutput([&] { m_objCtrl.switch_to(1, false); });
    iasim::clearFailures();
    // Drops the attempts of the switch to scheme 1, the refused one among them.
    takeApplied();

    captureOutput([&] { m_objCtrl.switch_to(2, false); });
    // 34 goes out because 60 and 50 differ. 2353 is 70 in both schemes, so a plain comparison of
    // the tables would skip it and the library would stay at the old contrast.
    EXPECT_EQ((Applied{{34, 50}, {2353, 70}}), takeApplied());
}

TEST_F(SchemeTest, ApplyAllAndLprSwitchGoOnPastARefusedEntry) {
    // 2337 is the second of the five sends, so three entries in the table still have to follow the
    // refusal.
    iasim::failOn(0, 2337, IA_CMD_OPT_SET);
    captureOutput([&] { m_objCtrl.switch_to(1, true); });
    EXPECT_EQ((Applied{{34, 60}, {2337, 128}, {2353, 70}, {16, 0}, {144, 1}}), takeApplied());
    Peer::lprMode(m_objCtrl) = true;
    captureOutput([&] { m_objCtrl.LPR_switch_to(0); });
    // Scheme 0 stores 1 for 144, yet the LPR switch sends 0 for it. The other four entries go out
    // with their stored values.
    EXPECT_EQ((Applied{{34, 50}, {2337, 128}, {2353, 50}, {16, 0}, {144, 0}}), takeApplied());
}

TEST_F(SchemeTest, InvalidSchemeIsReportedAndNothingIsApplied) {
    // With four user schemes the factory set has index 4, so 5 is the first index past the end. -1
    // is also the mark for no current scheme and must not pass as an index.
    for (int nScheme : {5, -1}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(SNS_SUCCESS, m_objCtrl.switch_to(nScheme, false));
        EXPECT_EQ(SNS_SUCCESS, m_objCtrl.LPR_switch_to(nScheme));
        const std::string strOut = flushedStdout();
        EXPECT_NE(std::string::npos, strOut.find("p_nScheme(" + std::to_string(nScheme) + ")")) << strOut;
        EXPECT_TRUE(takeApplied().empty());
        EXPECT_EQ(-1, Peer::curScheme(m_objCtrl));
        EXPECT_EQ(0u, Peer::status(m_objCtrl) & SNS_STATUS_SWITCHING);
    }
}

TEST_F(SchemeTest, LprSwitchAppliesAllWithDayNightModeZeroAndKeepsTheStoredMode) {
    // A stored mode other than 0 is needed here, or a switch that wrote its 0 into the table would
    // go unnoticed.
    Peer::put(m_objCtrl, 1, KEY_DN_MODE, 2);
    m_objCtrl.switch_to(1, false);
    takeApplied();

    // Everything again, although scheme 1 is current already.
    EXPECT_EQ(SNS_SUCCESS, m_objCtrl.LPR_switch_to(1));
    EXPECT_EQ((Applied{{34, 60}, {2337, 128}, {2353, 70}, {16, 0}, {144, 0}}), takeApplied());
    EXPECT_EQ(1, Peer::curScheme(m_objCtrl));
    // Scheme 1 was current before the LPR switch as well, so current and last are now the same.
    EXPECT_EQ(1, Peer::lastScheme(m_objCtrl));

    int nMode = -1;
    EXPECT_TRUE(m_objCtrl.getParameter(KEY_DN_MODE, nMode));
    // The 0 that was sent is not written back: the table still holds the 2 put in at the start.
    EXPECT_EQ(2, nMode);
    EXPECT_EQ(0u, Peer::status(m_objCtrl) & SNS_STATUS_SWITCHING);
}

// ---- judgeCurScheme ----

struct Window {
    u32 startH, startM, endH, endM;
};
// The expected schedule is 1 when a window holds the time and 0 when none does. Scheme 0 is also
// the fallback, so only the schedule tells a match of scheme 0 (0, 1) from no match at all (0, 0).
struct JudgeCase {
    const char* name;
    std::vector<Window> windows;  // schemes 0.. in order; the rest stay 0:00-0:00
    int hour, minute;
    int scheme, schedule;
};

class JudgeCurScheme : public testing::TestWithParam<JudgeCase> {};

TEST_P(JudgeCurScheme, PicksTheLowestSchemeWhoseWindowHoldsTheTime) {
    const JudgeCase& stCase = GetParam();
    TestRoot objRoot;
    ISensorController objCtrl;
    Peer::layOut(objCtrl, 4, kFactorySet);
    for (u32 s = 0; s < 4; ++s) {
        // Schemes without a window in the case get 0:00-0:00, which holds no time. Left as laid
        // out they would have the factory window 0:00-24:00 and match at any hour.
        const Window stWin = s < stCase.windows.size() ? stCase.windows[s] : Window{0, 0, 0, 0};
        setWindow(objCtrl, s, stWin.startH, stWin.startM, stWin.endH, stWin.endM);
    }
    NorvTimeSim::setFixedTime(stCase.hour, stCase.minute);

    // -7 is no possible answer, so an output that was never written shows up.
    int nScheme = -7;
    int nSchedule = -7;
    EXPECT_EQ(SNS_SUCCESS, objCtrl.judgeCurScheme(nScheme, nSchedule));
    EXPECT_EQ(stCase.scheme, nScheme);
    EXPECT_EQ(stCase.schedule, nSchedule);
}

// Hour and minute count together: 8:14 is minute 494 and lies in 7:45-8:15, minutes 465 to 495,
// while 7:44 is minute 464 and does not. At 7:30 both overlapping windows match and the lower
// index wins, and at 8:00 the first has ended, so scheme 1 is chosen. A window of 22:00-6:00 does
// not run over midnight and matches neither 23:00 nor 5:00.
INSTANTIATE_TEST_SUITE_P(
    Windows, JudgeCurScheme,
    testing::Values(
        JudgeCase{"OverlapLowestWins", {{0, 0, 8, 0}, {7, 0, 24, 0}}, 7, 30, 0, 1},
        JudgeCase{"EndIsExclusive", {{0, 0, 8, 0}, {7, 0, 24, 0}}, 8, 0, 1, 1},
        JudgeCase{"StartIsInclusive", {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {12, 0, 13, 0}}, 12, 0, 3, 1},
        JudgeCase{"AllEmptyWindows", {}, 12, 0, 0, 0},
        JudgeCase{"MidnightAllEmpty", {}, 0, 0, 0, 0},
        JudgeCase{"NoWrapLateEvening", {{0, 0, 0, 0}, {22, 0, 6, 0}}, 23, 0, 0, 0},
        JudgeCase{"NoWrapEarlyMorning", {{0, 0, 0, 0}, {22, 0, 6, 0}}, 5, 0, 0, 0},
        JudgeCase{"EndOfDayHolds2359", {{0, 0, 0, 0}, {0, 0, 0, 0}, {6, 0, 24, 0}}, 23, 59, 2, 1},
        JudgeCase{"EndOfDayNotBeforeStart", {{0, 0, 0, 0}, {0, 0, 0, 0}, {6, 0, 24, 0}}, 5, 59, 0, 0},
        JudgeCase{"MinutesCount", {{7, 45, 8, 15}}, 7, 44, 0, 0},
        JudgeCase{"MinutesCountInside", {{0, 0, 0, 0}, {7, 45, 8, 15}}, 8, 14, 1, 1},
        JudgeCase{"SchemeZeroWindowTooNoMatch", {{1, 0, 2, 0}, {3, 0, 4, 0}}, 2, 30, 0, 0}),
    [](const testing::TestParamInfo<JudgeCase>& p_stInfo) { return std::string(p_stInfo.param.name); });

// ---- setParamScheme / getParamScheme ----

struct SchemeBoundCase {
    int scheme;
    bool accepted;
};

// Takes the laid-out controller from SchemeTest and adds the index under test as parameter.
class SetParamSchemeBounds : public SchemeTest, public testing::WithParamInterface<SchemeBoundCase> {};

TEST_P(SetParamSchemeBounds, FactorySetAllowedBeyondRefusedWithReport) {
    const SchemeBoundCase& stCase = GetParam();
    // Makes scheme 0 current, so that a refused index has a known scheme to leave in place.
    m_objCtrl.switch_to(0, false);
    takeApplied();

    testing::internal::CaptureStdout();
    EXPECT_EQ(stCase.accepted, m_objCtrl.setParamScheme(stCase.scheme));
    const std::string strOut = flushedStdout();

    int nCur = -7;
    EXPECT_TRUE(m_objCtrl.getParamScheme(nCur));
    // The check uses <= and not <, since the index equal to nSchemeSum, here 4, is the factory
    // set.
    const bool bReported =
        std::string::npos != strOut.find("p_nScheme >= 0 && (u32)p_nScheme <= m_stSysConf.nSchemeSum   ~~~Assertion failed.");
    if (stCase.accepted) {
        EXPECT_FALSE(bReported) << strOut;
        EXPECT_EQ(stCase.scheme, nCur);
    } else {
        EXPECT_TRUE(bReported) << strOut;
        EXPECT_NE(std::string::npos, strOut.find("p_nScheme(" + std::to_string(stCase.scheme) + ")\n"));
        EXPECT_EQ(0, nCur);
        EXPECT_TRUE(takeApplied().empty());
    }
    EXPECT_EQ(0u, Peer::status(m_objCtrl) & SNS_STATUS_SWITCHING);
}

INSTANTIATE_TEST_SUITE_P(Indices, SetParamSchemeBounds,
                         testing::Values(SchemeBoundCase{0, true}, SchemeBoundCase{3, true},
                                         SchemeBoundCase{4, true}, SchemeBoundCase{5, false},
                                         SchemeBoundCase{-1, false}, SchemeBoundCase{1000, false}));

TEST_F(SchemeTest, SetParamSchemeSwitchesWithTheDifferences) {
    m_objCtrl.switch_to(0, false);
    takeApplied();

    EXPECT_TRUE(m_objCtrl.setParamScheme(1));
    // The host's call compares with the current scheme as switch_to(1, false) does, so again just
    // the two differences go out.
    EXPECT_EQ((Applied{{34, 60}, {2353, 70}}), takeApplied());
    int nCur = -7;
    EXPECT_TRUE(m_objCtrl.getParamScheme(nCur));
    EXPECT_EQ(1, nCur);

    // The factory set is current: its own values that differ from scheme 1.
    EXPECT_TRUE(m_objCtrl.setParamScheme(4));
    EXPECT_EQ((Applied{{34, 50}, {2353, 50}}), takeApplied());
}

// ---- setParamMode / getParamMode ----

TEST_F(SchemeTest, SetParamModeStoresEveryValueAndReportsOutsideZeroOne) {
    // A mode outside 0 and 1 is reported but still stored and answered with true, so the report is
    // the one sign of it.
    struct {
        int mode;
        bool reported;
    } const aCases[] = {{0, false}, {1, false}, {2, true}, {-3, true}};
    for (const auto& stCase : aCases) {
        testing::internal::CaptureStdout();
        EXPECT_TRUE(m_objCtrl.setParamMode(stCase.mode));
        const std::string strOut = flushedStdout();
        // Reset on each pass, so that a mode read in the pass before cannot stand in for a missing
        // answer.
        int nMode = -7;
        EXPECT_TRUE(m_objCtrl.getParamMode(nMode));
        EXPECT_EQ(stCase.mode, nMode);
        EXPECT_EQ(stCase.reported,
                  std::string::npos != strOut.find("0 == p_nMode || 1 == p_nMode   ~~~Assertion failed."))
            << strOut;
        if (stCase.reported) {
            EXPECT_NE(std::string::npos, strOut.find("p_nMode(" + std::to_string(stCase.mode) + ")\n"));
        }
    }
    EXPECT_TRUE(takeApplied().empty()) << "a mode change applies nothing";
}

// ---- getParamSchemeTime ----

TEST_F(SchemeTest, SchemeTimeReadsTheCurrentSchemesWindow) {
    EXPECT_EQ(-1, m_objCtrl.getParamSchemeTime(KEY_SCHEME_START_HOUR)) << "no scheme current yet";

    // Four different numbers, so that keys mixed up with each other would give a wrong value.
    setWindow(m_objCtrl, 2, 7, 30, 20, 45);
    m_objCtrl.switch_to(2, false);
    EXPECT_EQ(7, m_objCtrl.getParamSchemeTime(KEY_SCHEME_START_HOUR));
    EXPECT_EQ(30, m_objCtrl.getParamSchemeTime(KEY_SCHEME_START_MIN));
    EXPECT_EQ(20, m_objCtrl.getParamSchemeTime(KEY_SCHEME_END_HOUR));
    EXPECT_EQ(45, m_objCtrl.getParamSchemeTime(KEY_SCHEME_END_MIN));
    // 8000 is a scheme key but no part of the window, 8005 lies just past the scheme keys and 34
    // belongs to the IA library. -1 is the answer to them all.
    for (int nKey : {8000, 8005, 34, -1}) EXPECT_EQ(-1, m_objCtrl.getParamSchemeTime(nKey)) << nKey;

    // The factory set has a window too.
    m_objCtrl.switch_to(4, false);
    EXPECT_EQ(24, m_objCtrl.getParamSchemeTime(KEY_SCHEME_END_HOUR));
}

// ---- without parameter sets ----

// Before init and after uinit there is no table: every call answers its
// failure value and touches nothing.
TEST(SchemesWithoutSets, BeforeInitAndAfterUinit) {
    TestRoot objRoot;
    // Both states run through the same checks, so uinit has to bring the controller back to the
    // answers of one that was never initialised, current scheme and status included.
    auto check = [](ISensorController& c) {
        iasim::clearCalls();
        testing::internal::CaptureStdout();
        EXPECT_FALSE(c.setParamScheme(0));
        // Unlike setParamScheme, the switch calls answer SNS_SUCCESS here, so the empty record of
        // sends at the end is what shows that nothing was done.
        EXPECT_EQ(SNS_SUCCESS, c.switch_to(0, false));
        EXPECT_EQ(SNS_SUCCESS, c.switch_to(0, true));
        EXPECT_EQ(SNS_SUCCESS, c.LPR_switch_to(0));
        // Ends the capture. Googletest allows one stdout capture at a time, so a capture left open
        // would break the second run of these checks.
        flushedStdout();
        EXPECT_EQ(-1, c.getParamSchemeTime(KEY_SCHEME_END_HOUR));
        int nScheme = -7;
        int nSchedule = -7;
        EXPECT_EQ(SNS_SUCCESS, c.judgeCurScheme(nScheme, nSchedule));
        EXPECT_EQ(0, nScheme);
        EXPECT_EQ(0, nSchedule);
        int nCur = -7;
        // The call succeeds even without a table and hands out -1, so a caller has to look at the
        // value and not just at the result.
        EXPECT_TRUE(c.getParamScheme(nCur));
        EXPECT_EQ(-1, nCur);
        EXPECT_EQ(0u, Peer::status(c) & SNS_STATUS_SWITCHING);
        EXPECT_TRUE(takeApplied().empty());
    };

    {
        // The block ends the life of the fresh controller before the fixture sets up its own.
        ISensorController objFresh;
        check(objFresh);
    }
    ControllerFixture fx(objRoot);
    fx.ctrl().uinit();
    check(fx.ctrl());
}

// With a real init, scheme 0 is current and its window is the style's.
TEST(SchemesAfterInit, SchemeZeroCurrentWithTheStylesWindow) {
    TestRoot objRoot;
    ControllerFixture fx(objRoot);
    int nCur = -7;
    EXPECT_TRUE(fx.ctrl().getParamScheme(nCur));
    EXPECT_EQ(0, nCur);
    EXPECT_EQ(0, fx.ctrl().getParamSchemeTime(KEY_SCHEME_START_HOUR));
    EXPECT_EQ(24, fx.ctrl().getParamSchemeTime(KEY_SCHEME_END_HOUR));

    // Drops what init sent, so that the two calls below are all that is compared.
    iasim::clearCalls();
    EXPECT_TRUE(fx.ctrl().setParameter(34, 77, true) == 0);
    EXPECT_TRUE(fx.ctrl().setParamScheme(1));
    // Scheme 1 still holds the style's brightness: only that differs.
    EXPECT_EQ((Applied{{34, 77}, {34, 50}}), takeApplied());
}

// The scheme rule a KEY_SCHEME_MODE value names, the two flags it leaves, and
// the value the other user schemes follow with.
struct SchemeRuleCase {
    u32 nMode;
    SchemeRule eRule;
    u32 nFollow;
};

class SchemeRuleOfMode : public ::testing::TestWithParam<SchemeRuleCase> {};

TEST_P(SchemeRuleOfMode, WritesBothFlagsInOneStep) {
    const SchemeRuleCase& stCase = GetParam();
    bool bTimed = !(SchemeRule::kTimed == stCase.eRule);
    bool bDayNight = !(SchemeRule::kDayNight == stCase.eRule);
    EXPECT_EQ(stCase.eRule, selectSchemeRule(stCase.nMode, bTimed, bDayNight));
    EXPECT_EQ(SchemeRule::kTimed == stCase.eRule, bTimed);
    EXPECT_EQ(SchemeRule::kDayNight == stCase.eRule, bDayNight);
    EXPECT_EQ(stCase.eRule, currentSchemeRule(bTimed, bDayNight));
    EXPECT_EQ(stCase.nFollow, schemeModeValue(stCase.eRule));
}

INSTANTIATE_TEST_SUITE_P(Modes, SchemeRuleOfMode,
                         ::testing::Values(SchemeRuleCase{0, SchemeRule::kFixed, 0},
                                           SchemeRuleCase{1, SchemeRule::kTimed, 1},
                                           SchemeRuleCase{2, SchemeRule::kDayNight, 2},
                                           SchemeRuleCase{3, SchemeRule::kFixed, 0},
                                           SchemeRuleCase{0xFFFFFFFFu, SchemeRule::kFixed, 0}));
