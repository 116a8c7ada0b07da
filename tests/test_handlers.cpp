// Feature handlers: the order of their video notifications and IA calls (one
// timeline from the two stand-ins' sequence numbers), what they leave in the
// cache, and what they return to the dispatch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "ControllerPeer.h"
#include "ISensorController.h"
#include "TestRoot.h"
#include "TestUtil.h"
#include "platform/IaSim.h"
#include "platform/RecordingVideoModule.h"
#include "platform/ia_ioctrl.h"

namespace {

using Peer = ISensorControllerPeer;

// The keys and starting values the handler tests build on. Thresholds 145 and 146 start at 20 and
// 60, the switching times 149 to 152 at 18:00 and 6:00, and 8001 to 8004 form the valid window
// 0:00 to 24:00. Several expected records below take their untouched words from here, so a change
// to a value changes them too.
const std::vector<KeyVal> kSet = {
    {8000, 0},  {8001, 0},  {8002, 0},  {8003, 24}, {8004, 0},  {2384, 0}, {2385, 0},
    {2386, 0},  {2368, 0},  {2416, 0},  {145, 20},  {146, 60},  {154, 1},  {149, 18},
    {150, 0},   {151, 6},   {152, 0},   {2436, 0},  {9302, 0},  {191, 0},
};

std::string ia(int p_nCmd, int p_nValue) { return "ia " + std::to_string(p_nCmd) + " " + std::to_string(p_nValue); }
std::string video(int p_nChannel, int p_nKey, int p_nValue) {
    return "video ch" + std::to_string(p_nChannel) + " " + std::to_string(p_nKey) + " " + std::to_string(p_nValue);
}

// IA SET calls and video notifications merged in the order they happened.
std::vector<std::string> timeline(RecordingVideoModule& p_objVideo) {
    std::vector<std::pair<uint64_t, std::string>> vecEvents;
    // Taking the calls also empties the record, so a second timeline in the same test shows only
    // what happened since the first.
    for (const iasim::Call& stCall : iasim::takeCalls())
        if (IA_CMD_OPT_SET == stCall.opt) vecEvents.emplace_back(stCall.sequence, ia(stCall.cmd, stCall.value()));
    for (const RecordingVideoModule::Notification& stNote : p_objVideo.takeNotifications())
        vecEvents.emplace_back(stNote.sequence, video(stNote.channel, stNote.key, stNote.value));
    std::sort(vecEvents.begin(), vecEvents.end());
    std::vector<std::string> vecOut;
    for (const auto& stEvent : vecEvents) vecOut.push_back(stEvent.second);
    return vecOut;
}

class Handlers : public testing::Test {
protected:
    void SetUp() override {
        // The corridor flag is process-wide, so it is set before each test and again in TearDown;
        // a test that clears it would otherwise affect those that follow.
        setshowBeawayFalg(true);
        Peer::layOut(m_objCtrl, 2, kSet);
        Peer::curScheme(m_objCtrl) = 0;
        m_objCtrl.setVideoStreamModule(&m_objVideo);
    }
    void TearDown() override { setshowBeawayFalg(true); }

    // Through the dispatch, storing, as the host's setters do.
    int apply(u32 p_nKey, u32 p_nValue) {
        // The result is 0, or the negated key when the request is refused: a corridor command that
        // the IA library answers with -4 comes back as -2385.
        KeyVal stRecord = {p_nKey, p_nValue};
        return m_objCtrl.setParameters(&stRecord, 1, true);
    }
    u32 cached(u32 p_nKey) { return Peer::value(m_objCtrl, 0, p_nKey); }
    // The set no longer holds the key (its record gets an unused key).
    void forget(u32 p_nKey) {
        // Renames the record in place, so the number and positions of the other records stay as
        // they were and only the lookup of this key fails.
        KeyVal* pstSet = Peer::set(m_objCtrl, 0);
        for (u32 i = 0; i < Peer::keyValSum(m_objCtrl); ++i)
            if (pstSet[i].key == p_nKey) pstSet[i].key = 7777;
    }

    TestRoot m_objRoot;
    RecordingVideoModule m_objVideo;
    ISensorController m_objCtrl;
};

}  // namespace

// The handlers that send a value of their own (the mirror with the corridor,
// the corridor) and the infrared budget's read of the partner strength send it
// in the first word of a zeroed buffer of the largest IA record, as the
// dispatch sends the value it applies: the IA library may keep any command as
// a record.
struct OwnValueCase {
    const char* name;
    // Commands whose buffers are inspected; other calls made along the way are skipped.
    std::vector<int> cmds;  // made record commands
    u32 key;                // applied through the dispatch
    u32 value;
};
void PrintTo(const OwnValueCase& p_stCase, std::ostream* p_pOs) { *p_pOs << p_stCase.name; }

class OwnValueRecords : public Handlers, public testing::WithParamInterface<OwnValueCase> {};

TEST_P(OwnValueRecords, TravelInAZeroedRecord) {
    const OwnValueCase& stCase = GetParam();
    answerWithLargestRecords(stCase.cmds, 10);
    // With the corridor on, the mirror handler has to send a code of its own instead of the
    // caller's value, which is the path under test.
    Peer::put(m_objCtrl, 0, KEY_BEAWAY, 1);
    // The partner strength is read only for the infrared budget, so the limit has to be on for the
    // third case.
    Peer::limitedIrPower(m_objCtrl) = true;
    iasim::clearCalls();
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, apply(stCase.key, stCase.value));
    flushedStdout();
    size_t nChecked = 0;
    for (const iasim::Call& stCall : iasim::calls()) {
        if (std::find(stCase.cmds.begin(), stCase.cmds.end(), stCall.cmd) == stCase.cmds.end())
            continue;
        // An ASSERT inside a helper leaves only the helper; this wrapper ends the test as well.
        ASSERT_NO_FATAL_FAILURE(expectZeroedLargestRecord(stCall));
        ++nChecked;
    }
    // Each listed command must have been seen once. Without this count, a handler that sent
    // nothing would pass.
    EXPECT_EQ(stCase.cmds.size(), nChecked);
}

INSTANTIATE_TEST_SUITE_P(
    Handlers, OwnValueRecords,
    testing::Values(OwnValueCase{"MirrorWithTheCorridor", {KEY_MIRROR}, KEY_MIRROR, 1},
                    OwnValueCase{"Corridor", {KEY_MIRROR, KEY_BEAWAY}, KEY_BEAWAY, 0},
                    OwnValueCase{"InfraredBudgetPartner", {KEY_IR_MANUAL_STRG_FAR}, KEY_IR_MANUAL_STRG_NEAR, 70}),
    [](const testing::TestParamInfo<OwnValueCase>& p_stInfo) { return std::string(p_stInfo.param.name); });

struct MirrorCase {
    u32 corridor;
    u32 mirror;
    // The code that both the video module and the IA library receive.
    u32 sent;
};
void PrintTo(const MirrorCase& p_stCase, std::ostream* p_pOs) {
    *p_pOs << "corridor " << p_stCase.corridor << " mirror " << p_stCase.mirror;
}

class MirrorCodes : public Handlers, public testing::WithParamInterface<MirrorCase> {};

// Calls the handler directly in order to see the caller's variable afterwards: the exchanged code
// goes out, but the variable keeps the user's code, which is what the dispatch stores.
TEST_P(MirrorCodes, CorridorExchangesOneAndTwo) {
    const MirrorCase& stCase = GetParam();
    Peer::put(m_objCtrl, 0, KEY_BEAWAY, stCase.corridor);
    u32 nVal = stCase.mirror;
    EXPECT_EQ(0, m_objCtrl.doMirror(KEY_MIRROR, IA_CMD_OPT_SET, &nVal));
    EXPECT_EQ(stCase.mirror, nVal);
    EXPECT_EQ((std::vector<std::string>{video(1, 2384, stCase.sent), ia(2384, stCase.sent)}), timeline(m_objVideo));
}

// With the corridor on, 1 and 2 change places while 0 and 3 pass unchanged. The corridor value 5
// shows that anything other than 0 counts as on.
INSTANTIATE_TEST_SUITE_P(Codes, MirrorCodes,
                         testing::Values(MirrorCase{1, 0, 0}, MirrorCase{1, 1, 2}, MirrorCase{1, 2, 1},
                                         MirrorCase{1, 3, 3}, MirrorCase{0, 1, 1}, MirrorCase{0, 2, 2},
                                         MirrorCase{5, 2, 1}));

// The user's 1 is cached although 2 is sent. If the 2 were cached, the next send would exchange it
// again and turn the picture back.
TEST_F(Handlers, MirrorCacheKeepsTheUsersCode) {
    Peer::put(m_objCtrl, 0, KEY_BEAWAY, 1);
    EXPECT_EQ(0, apply(KEY_MIRROR, 1));
    EXPECT_EQ(1u, cached(KEY_MIRROR));
    EXPECT_EQ((std::vector<std::string>{video(1, 2384, 2), ia(2384, 2)}), timeline(m_objVideo));
}

// The mirror is exchanged by the requested corridor state, not the cached one, which changes only
// after the handler succeeds. The stored 2 therefore goes out as 1 when the corridor is switched
// on and as 2 when it is switched off.
TEST_F(Handlers, CorridorSwitchingResendsTheMirrorFirst) {
    Peer::put(m_objCtrl, 0, KEY_MIRROR, 2);
    EXPECT_EQ(0, apply(KEY_BEAWAY, 1));
    EXPECT_EQ((std::vector<std::string>{video(1, 2384, 1), video(1, 2385, 1), ia(2384, 1), ia(2385, 1)}),
              timeline(m_objVideo));
    EXPECT_EQ(1u, cached(KEY_BEAWAY));
    EXPECT_EQ(2u, cached(KEY_MIRROR));

    EXPECT_EQ(0, apply(KEY_BEAWAY, 0));
    EXPECT_EQ((std::vector<std::string>{video(1, 2384, 2), video(1, 2385, 0), ia(2384, 2), ia(2385, 0)}),
              timeline(m_objVideo));
}

// Without a stored mirror code the handler falls back on 0, which the exchange leaves alone, and
// the corridor is still applied.
TEST_F(Handlers, CorridorWithoutAMirrorKeySendsMirrorZero) {
    forget(KEY_MIRROR);
    EXPECT_EQ(0, apply(KEY_BEAWAY, 1));
    EXPECT_EQ((std::vector<std::string>{video(1, 2384, 0), video(1, 2385, 1), ia(2384, 0), ia(2385, 1)}),
              timeline(m_objVideo));
}

// A refused mirror is ignored and the corridor is stored; a refused corridor is the result, and
// the old value stays cached.
TEST_F(Handlers, CorridorResultIsTheCorridorCommandsOnly) {
    iasim::failOn(0, KEY_MIRROR, IA_CMD_OPT_SET, -1);
    EXPECT_EQ(0, apply(KEY_BEAWAY, 1));
    EXPECT_EQ(1u, cached(KEY_BEAWAY));
    iasim::clearFailures();
    iasim::failOn(0, KEY_BEAWAY, IA_CMD_OPT_SET, -4);
    EXPECT_EQ(-2385, apply(KEY_BEAWAY, 0));
    EXPECT_EQ(1u, cached(KEY_BEAWAY));
}

// Key 2370 goes to the video module as 0 before the mode and as 1 after the IA call. Both must
// surround the change, and the IA library does not hear of them.
TEST_F(Handlers, WdrModeIsBracketedForTheVideoModule) {
    EXPECT_EQ(0, apply(KEY_WDR_MODE, 2));
    EXPECT_EQ((std::vector<std::string>{video(1, 2370, 0), video(1, 2368, 2), ia(2368, 2), video(1, 2370, 1)}),
              timeline(m_objVideo));
    EXPECT_EQ(2u, cached(KEY_WDR_MODE));
}

TEST_F(Handlers, WdrResultIsTheRefusalOfEitherPeer) {
    // An IA refusal is the result, though the video module took the mode.
    iasim::failOn(0, KEY_WDR_MODE, IA_CMD_OPT_SET, -1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(-2368, apply(KEY_WDR_MODE, 1));
    EXPECT_NE(std::string::npos, flushedStdout().find(
                                     "SNS_SUCCESS == doIaCmd(p_nKey, p_nDir, p_pVal)   ~~~Assertion failed.\n"));
    EXPECT_EQ(0u, cached(KEY_WDR_MODE));
    // The bracket is closed all the same.
    EXPECT_EQ((std::vector<std::string>{video(1, 2370, 0), video(1, 2368, 1), ia(2368, 1), video(1, 2370, 1)}),
              timeline(m_objVideo));

    iasim::clearFailures();
    // The refusal is set for this key alone, so the 2370 notifications around it still succeed.
    // The IA call is made although the video module refused the mode.
    m_objVideo.setNotifyResultFor(KEY_WDR_MODE, -3);
    EXPECT_EQ(-2368, apply(KEY_WDR_MODE, 2));
    EXPECT_EQ(0u, cached(KEY_WDR_MODE));
    EXPECT_EQ((std::vector<std::string>{video(1, 2370, 0), video(1, 2368, 2), ia(2368, 2), video(1, 2370, 1)}),
              timeline(m_objVideo));
}

// A feature the style does not offer: its handler answers 0, which is stored,
// and neither the video module nor the IA library hears of it.
struct SwitchedOffCase {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*switchOff)(ISensorController&);
    u32 key;
    u32 before;  // cached before the request
    u32 requested;
};
void PrintTo(const SwitchedOffCase& p_stCase, std::ostream* p_pOs) { *p_pOs << p_stCase.name; }

class SwitchedOff : public Handlers, public testing::WithParamInterface<SwitchedOffCase> {};

TEST_P(SwitchedOff, StoresZeroAndSendsNothing) {
    const SwitchedOffCase& stCase = GetParam();
    stCase.switchOff(m_objCtrl);
    // The starting value makes the stored 0 visible: WDR goes from 3 to 0 and not to the requested
    // 2. For the corridor it is the request of 1 that must not appear.
    Peer::put(m_objCtrl, 0, stCase.key, stCase.before);
    EXPECT_EQ(0, apply(stCase.key, stCase.requested));
    EXPECT_EQ(0u, cached(stCase.key));
    EXPECT_TRUE(timeline(m_objVideo).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Flags, SwitchedOff,
    testing::Values(SwitchedOffCase{"Corridor", [](ISensorController&) { setshowBeawayFalg(false); }, KEY_BEAWAY, 0, 1},
                    SwitchedOffCase{"Wdr", [](ISensorController& c) { c.setShowWDRFalg(false); }, KEY_WDR_MODE, 3, 2}),
    [](const testing::TestParamInfo<SwitchedOffCase>& p_info) { return std::string(p_info.param.name); });

TEST_F(Handlers, TwoSensorDeviceNotifiesChannelOne) {
    Peer::cameraId(m_objCtrl) = 2;
    EXPECT_EQ(0, apply(KEY_ANTI_SHAKE_SWITCH, 1));
    // With device type 13 the video module is told channel 1 although the camera id stays 2.
    Peer::machineInfo(m_objCtrl).setDeviceType(13);
    EXPECT_EQ(0, apply(KEY_ANTI_SHAKE_SWITCH, 0));
    std::vector<std::string> vecExpected = {video(2, 2416, 1), video(1, 2416, 0)};
    std::vector<std::string> vecVideo;
    for (const RecordingVideoModule::Notification& stNote : m_objVideo.takeNotifications())
        vecVideo.push_back(video(stNote.channel, stNote.key, stNote.value));
    EXPECT_EQ(vecExpected, vecVideo);
    // The IA library is still addressed by the controller's own channel.
    for (const iasim::Call& stCall : iasim::calls()) EXPECT_EQ(1, stCall.channel);
}

TEST_F(Handlers, StabilisationNotifiesThenApplies) {
    EXPECT_EQ(0, apply(KEY_ANTI_SHAKE_SWITCH, 1));
    EXPECT_EQ((std::vector<std::string>{video(1, 2416, 1), ia(2416, 1)}), timeline(m_objVideo));
    m_objVideo.setNotifyResult(-1);
    // Both sides refuse here. The notification's failure is only reported and does not keep the IA
    // call from being made; the cache keeps the 1 from the first request.
    iasim::failOn(0, KEY_ANTI_SHAKE_SWITCH, IA_CMD_OPT_SET, -5);
    testing::internal::CaptureStdout();
    EXPECT_EQ(-2416, apply(KEY_ANTI_SHAKE_SWITCH, 0));
    EXPECT_NE(std::string::npos, flushedStdout().find(
                                     "SNS_SUCCESS == notifyToVideo(p_nKey, *(u32*)p_pVal)   ~~~Assertion failed.\n"));
    EXPECT_EQ(1u, cached(KEY_ANTI_SHAKE_SWITCH));
}

// No IA command belongs to this key, so the video module's answer alone decides the result and
// whether the value is cached.
TEST_F(Handlers, FisheyeRotationOnlyTellsTheVideoModule) {
    EXPECT_EQ(0, apply(KEY_FISHEYE_ROTATE, 1));
    EXPECT_EQ((std::vector<std::string>{video(1, 2386, 1)}), timeline(m_objVideo));
    m_objVideo.setNotifyResultFor(KEY_FISHEYE_ROTATE, -2);
    EXPECT_EQ(-2386, apply(KEY_FISHEYE_ROTATE, 0));
    EXPECT_EQ(1u, cached(KEY_FISHEYE_ROTATE));
}

// A missing video module counts as success: notifyToVideo answers 0, and the fisheye rotation,
// which has no other receiver, succeeds without any event.
TEST_F(Handlers, WithoutVideoModuleTheIaCallsStillHappen) {
    m_objCtrl.setVideoStreamModule(nullptr);
    EXPECT_EQ(0, m_objCtrl.notifyToVideo(2384, 1));
    EXPECT_EQ(0, apply(KEY_WDR_MODE, 1));
    EXPECT_EQ(0, apply(KEY_FISHEYE_ROTATE, 1));
    EXPECT_EQ((std::vector<std::string>{ia(2368, 1)}), timeline(m_objVideo));
}

struct DnCase {
    const char* name;
    u32 key;
    u32 value;
    std::vector<KeyVal> cached;  // current scheme's values before the request
    std::vector<u32> forgotten;  // keys the current set lacks
    std::vector<int32_t> sent;   // words of the record the IA library receives
};
void PrintTo(const DnCase& p_stCase, std::ostream* p_pOs) { *p_pOs << p_stCase.name; }

class DayNightRecords : public Handlers, public testing::WithParamInterface<DnCase> {};

// The dispatch gets one value, but the IA library receives a whole record, with the remaining
// words taken from the current scheme.
TEST_P(DayNightRecords, SentAsWholeRecords) {
    const DnCase& stCase = GetParam();
    for (const KeyVal& stKv : stCase.cached) Peer::put(m_objCtrl, 0, stKv.key, stKv.value);
    for (u32 nKey : stCase.forgotten) forget(nKey);
    EXPECT_EQ(0, apply(stCase.key, stCase.value));
    const std::vector<iasim::Call> vecCalls = iasim::callsFor(0, IA_CMD_OPT_SET);
    ASSERT_EQ(1u, vecCalls.size());
    EXPECT_EQ(static_cast<int>(stCase.key), vecCalls[0].cmd);
    // Four bytes for each word: the record must have exactly this length, so a larger buffer would
    // fail as well.
    ASSERT_EQ(stCase.sent.size() * 4, vecCalls[0].data.size());
    for (size_t i = 0; i < stCase.sent.size(); ++i) EXPECT_EQ(stCase.sent[i], vecCalls[0].word(i)) << "word " << i;
    EXPECT_EQ(stCase.value, cached(stCase.key));
}

// A threshold record holds day-to-night, night-to-day and sensitivity. Applying 146 as 70 with 145
// cached at 40 sends 40, 70, 0: the sensitivity word stays 0 although the set holds 1, and a
// sensitivity request leaves both thresholds at 0. Time records hold two hour and minute pairs, so
// minute 30 gives 18, 30, 6, 0. A sibling missing from the set is sent as 0.
INSTANTIATE_TEST_SUITE_P(
    Records, DayNightRecords,
    testing::Values(DnCase{"DayToNight", 145, 40, {{146, 60}}, {}, {40, 60, 0}},
                    DnCase{"NightToDay", 146, 70, {{145, 40}}, {}, {40, 70, 0}},
                    DnCase{"Sensitivity", 154, 3, {{145, 40}, {146, 60}}, {}, {0, 0, 3}},
                    DnCase{"ThresholdSiblingMissing", 145, 40, {}, {146}, {40, 0, 0}},
                    DnCase{"DayToNightMinute", 150, 30, {{149, 18}, {151, 6}, {152, 0}}, {}, {18, 30, 6, 0}},
                    DnCase{"NightToDayHour", 151, 7, {{149, 19}, {150, 15}, {152, 45}}, {}, {19, 15, 7, 45}},
                    DnCase{"NightToDayMinute", 152, 20, {{149, 19}, {150, 15}, {151, 5}}, {}, {19, 15, 5, 20}},
                    DnCase{"TimeSiblingMissing", 149, 20, {{150, 10}, {152, 30}}, {151}, {20, 10, 0, 30}}),
    [](const testing::TestParamInfo<DnCase>& p_info) { return std::string(p_info.param.name); });

TEST_F(Handlers, DayNightTraceShowsTheRecordAsSent) {
    Peer::put(m_objCtrl, 0, 146, 60);
    // The trace appears at this debug level, and the file has to be in place before the handlers
    // run.
    m_objRoot.setDebugFile({"6"});
    testing::internal::CaptureStdout();
    u32 nVal = 40;
    EXPECT_EQ(0, m_objCtrl.doDNThr(145, IA_CMD_OPT_SET, &nVal));
    nVal = 30;
    // Only the minute comes from the request; 18, 6 and 0 in the expected trace are the starting
    // values of the set.
    EXPECT_EQ(0, m_objCtrl.doDNTime(150, IA_CMD_OPT_SET, &nVal));
    const std::string strOut = flushedStdout();
    EXPECT_NE(std::string::npos,
              strOut.find("\x1b[0m\x1b[0mm_nCurScheme(0) dn_thr_st.d2n_thr(40) dn_thr_st.n2d_thr(60)  "
                          "dn_thr_st.dn_sensitivity(0)\n\x1b[0m"));
    EXPECT_NE(std::string::npos,
              strOut.find("\x1b[0m\x1b[0mm_nCurScheme(0) dn_time_st.d2n_hour(18) dn_time_st.d2n_min(30) "
                          "dn_time_st.n2d_hour(6) dn_time_st.n2d_min(0) \n\x1b[0m"));
}

// While restoring, a refused threshold is answered with 0, so the dispatch caches the 40 that the
// IA library did not take. A refused time keeps its error in that state too.
TEST_F(Handlers, RefusedThresholdIsHiddenOnlyDuringARestore) {
    iasim::failOn(0, KEY_DTN_THR, IA_CMD_OPT_SET, -1);
    iasim::failOn(0, KEY_DTN_M, IA_CMD_OPT_SET, -1);
    EXPECT_EQ(-145, apply(KEY_DTN_THR, 40));
    EXPECT_EQ(20u, cached(KEY_DTN_THR));

    Peer::setStatus(m_objCtrl, SNS_STATUS_RESTORING);
    EXPECT_EQ(0, apply(KEY_DTN_THR, 40));
    EXPECT_EQ(40u, cached(KEY_DTN_THR));
    EXPECT_EQ(-150, apply(KEY_DTN_M, 30));
    EXPECT_EQ(0u, cached(KEY_DTN_M));
}

// The order is the reverse of the stabilisation handler: the IA call comes first, then the
// notification. A refusal by either side is the result, and the cache then keeps 12.
TEST_F(Handlers, ImageAdjustAppliesThenNotifies) {
    EXPECT_EQ(0, apply(KEY_CAP_OFF_ADJ_H_CUR, 12));
    EXPECT_EQ((std::vector<std::string>{ia(2436, 12), video(1, 2436, 12)}), timeline(m_objVideo));
    EXPECT_EQ(12u, cached(KEY_CAP_OFF_ADJ_H_CUR));

    // An IA refusal is reported and is the result; the video module is told anyway.
    iasim::failOn(0, KEY_CAP_OFF_ADJ_H_CUR, IA_CMD_OPT_SET, -1);
    captureOutput([&] { EXPECT_EQ(-2436, apply(KEY_CAP_OFF_ADJ_H_CUR, 13)); });
    EXPECT_EQ(12u, cached(KEY_CAP_OFF_ADJ_H_CUR));
    EXPECT_EQ((std::vector<std::string>{ia(2436, 13), video(1, 2436, 13)}), timeline(m_objVideo));

    iasim::clearFailures();
    m_objVideo.setNotifyResultFor(KEY_CAP_OFF_ADJ_H_CUR, -6);
    EXPECT_EQ(-2436, apply(KEY_CAP_OFF_ADJ_H_CUR, 14));
    EXPECT_EQ(12u, cached(KEY_CAP_OFF_ADJ_H_CUR));
}

TEST_F(Handlers, PanoramaTuningOnlyNotifiesAndAlwaysSucceeds) {
    EXPECT_EQ(0, apply(9302, 5));
    EXPECT_EQ((std::vector<std::string>{video(1, 9302, 5)}), timeline(m_objVideo));
    m_objVideo.setNotifyResult(-1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, apply(9302, 6));
    EXPECT_NE(std::string::npos, flushedStdout().find(
                                     "SNS_SUCCESS == notifyToVideo(nKey, nVal)   ~~~Assertion failed.\n"));
    EXPECT_EQ(6u, cached(9302));
    u32 nVal = 1;
    // Called directly because key 9001 is not part of the set laid out in SetUp. It takes the same
    // path to the video module.
    EXPECT_EQ(0, m_objCtrl.doIaCmd_PanoTuning(KEY_PANO_SAVE, IA_CMD_OPT_SET, &nVal));
    EXPECT_EQ((std::vector<std::string>{video(1, 9302, 6), video(1, 9001, 1)}), timeline(m_objVideo));
}

TEST_F(Handlers, TestKeysNotifyAndAlwaysSucceedSilently) {
    m_objVideo.setNotifyResult(-1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, apply(KEY_TEST_PARAM2, 7));
    // Unlike the panorama keys, a refused notification is not even reported here; the value is
    // cached and the result is 0.
    EXPECT_EQ(std::string::npos, flushedStdout().find("Assertion failed"));
    EXPECT_EQ((std::vector<std::string>{video(1, 191, 7)}), timeline(m_objVideo));
    EXPECT_EQ(7u, cached(KEY_TEST_PARAM2));
}

TEST_F(Handlers, FlagAccessors) {
    bool bFlag = false;
    EXPECT_TRUE(m_objCtrl.getShowWDRFalg(bFlag));
    EXPECT_TRUE(bFlag);
    m_objCtrl.setShowWDRFalg(false);
    // The return value says that the flag could be read; the flag itself comes back through the
    // argument, so a switched-off feature still returns true.
    EXPECT_TRUE(m_objCtrl.getShowWDRFalg(bFlag));
    EXPECT_FALSE(bFlag);

    m_objCtrl.setShowBeawayFalg(false);
    EXPECT_FALSE(g_bShoWBeawayFalg);
    EXPECT_FALSE(getshowBeawayFalg());
    // Set to the opposite first, so the check fails if the getter leaves the argument untouched.
    bFlag = true;
    EXPECT_TRUE(m_objCtrl.getShowBeawayFalg(bFlag));
    EXPECT_FALSE(bFlag);
    setshowBeawayFalg(true);
    EXPECT_TRUE(m_objCtrl.getShowBeawayFalg(bFlag));
    EXPECT_TRUE(bFlag);

    setshowFisheyeRotateFlag(false);
    EXPECT_FALSE(g_bShoWFisheyeRotateFlag);
    // Switched on again here because TearDown restores only the corridor flag, and this one is
    // process-wide as well.
    setshowFisheyeRotateFlag(true);
    EXPECT_TRUE(g_bShoWFisheyeRotateFlag);
}
