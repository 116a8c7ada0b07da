// The controller object as a whole: construction, the thermal-channel rules,
// the schedule check, the parameter-set cache and the four IA gateways.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "CameraPaths.h"
#include "ControllerPeer.h"
#include "ISensorController.h"
#include "TestRoot.h"
#include "TestUtil.h"
#include "platform/IaSim.h"
#include "platform/NorvFileRoot.h"
#include "platform/ia_ioctrl.h"

namespace {

using Peer = ISensorControllerPeer;

// Position matters as much as content here. The first five records are keys 8000 to 8004, and
// ParamCheck fills the window through indexes 1 to 4. Key 34 sits at index 5 and 2337 at index 6,
// and the cache tests expect exactly those numbers as return values, so inserting or reordering
// records breaks them.
const std::vector<KeyVal> kSet = {
    {8000, 0}, {8001, 8}, {8002, 0}, {8003, 20}, {8004, 0}, {34, 50}, {2337, 128}, {1539, 0}, {8211, 0},
};
// User schemes are 0 to 3. Index 4, which is kSchemes itself, addresses the factory set, and 5 is
// the first index past the table.
constexpr u32 kSchemes = 4;

// The IA commands the stand-in received for channel index 0, in order.
std::vector<int> iaCommands(int p_nOpt = IA_CMD_OPT_SET) {
    // Channel index 0 belongs to camera id 1, the id a new controller starts with. A test that
    // changes the camera id must read the call log itself, since this helper would then come back
    // empty.
    std::vector<int> vecOut;
    for (const iasim::Call& stCall : iasim::callsFor(0, p_nOpt)) vecOut.push_back(stCall.cmd);
    return vecOut;
}

class ControllerCore : public testing::Test {
protected:
    // Both statics are shared by all controllers in the process, so a request left behind by one
    // test would show up in the next without this reset.
    void SetUp() override {
        ISensorController::m_nChanneldDosomething = -1;
        ISensorController::m_nPassKeycmd = -1;
    }
    // A new controller has no current scheme (-1). Selecting scheme 0 gives the tests a scheme in
    // force; without one isKeyValSame matches nothing and paramCheck returns 507.
    void layOut() {
        Peer::layOut(m_objCtrl, kSchemes, kSet);
        Peer::curScheme(m_objCtrl) = 0;
    }
    // The order of these two members counts: the root is built before the controller, whose
    // constructor reads the machine information from it, and is destroyed after it.
    TestRoot m_objRoot;
    ISensorController m_objCtrl;
};

}  // namespace

// Pins the state before any set is laid out: no scheme, no storage and no status bits, while the
// version and the command count already have their values.
TEST_F(ControllerCore, ConstructionValues) {
    EXPECT_EQ(1, Peer::cameraId(m_objCtrl));
    EXPECT_EQ(-1, Peer::curScheme(m_objCtrl));
    EXPECT_EQ(-1, Peer::lastScheme(m_objCtrl));
    EXPECT_EQ(1, Peer::paramMode(m_objCtrl));
    EXPECT_EQ(nullptr, Peer::userKeyVal(m_objCtrl));
    EXPECT_EQ(nullptr, Peer::keyValTmp(m_objCtrl));
    EXPECT_EQ(nullptr, Peer::fctKeyVal(m_objCtrl));
    EXPECT_EQ(nullptr, Peer::keyValLpr(m_objCtrl));
    EXPECT_EQ(nullptr, Peer::keyCmdMap(m_objCtrl));
    EXPECT_EQ(0u, Peer::keyValSum(m_objCtrl));
    EXPECT_EQ(8u, Peer::version(m_objCtrl));
    EXPECT_EQ(170u, Peer::keyCmdSum(m_objCtrl));
    EXPECT_EQ(255u, Peer::lprLastState(m_objCtrl));
    EXPECT_EQ(0u, Peer::status(m_objCtrl));
    EXPECT_EQ(nullptr, Peer::videoModule(m_objCtrl));
    EXPECT_FALSE(Peer::lprMode(m_objCtrl));
    EXPECT_TRUE(Peer::showWDR(m_objCtrl));
    EXPECT_FALSE(Peer::timedScheme(m_objCtrl));
    EXPECT_FALSE(Peer::dnScheme(m_objCtrl));
    EXPECT_FALSE(Peer::limitedIrPower(m_objCtrl));
    EXPECT_TRUE(Peer::hasLens(m_objCtrl));
    EXPECT_FALSE(Peer::forceShutterAdjust(m_objCtrl));
    EXPECT_FALSE(Peer::thermalChannel(m_objCtrl));
    EXPECT_TRUE(Peer::showLDC(m_objCtrl));
    {
        // The flag starts as true, so the false read back must have been copied from the
        // controller and is not just the default of a fresh object.
        SensorZoomFocusParam objParam;
        objParam.setLockZoomFocusEnable(true);
        m_objCtrl.getSensorZoomFocusParam(objParam);
        EXPECT_FALSE(objParam.getLockZoomFocusEnable());
    }
    // The thread object exists from construction on, yet the sensor status is still false, because
    // that status follows the parameter storage and not the thread.
    ASSERT_NE(nullptr, Peer::sensorThreadObject(m_objCtrl));
    EXPECT_FALSE(m_objCtrl.getSensorStatus());
}

TEST(ControllerConstruction, ParsesTheMachineInformationOfTheHostRoot) {
    TestRoot objRoot;
    // The file has to be in place before the controller is created, since the constructor is what
    // parses it.
    objRoot.write(camerapaths::kMachineInfoFile,
                  "deviceType=13\nhardwareModel=Hi3516AV200\nhardwareCode=C7\n");
    ISensorController objCtrl;
    EXPECT_EQ(13, Peer::machineInfo(objCtrl).getDeviceType());
    EXPECT_EQ("Hi3516AV200", Peer::machineInfo(objCtrl).getHardwareModel());
    // Device type 13 makes any channel the thermal channel 2.
    objCtrl.setChannelID(1);
    EXPECT_EQ(2, Peer::cameraId(objCtrl));
    EXPECT_TRUE(Peer::thermalChannel(objCtrl));
}

TEST(ControllerConstruction, WithoutMachineInformationNoDeviceRuleMatches) {
    TestRoot objRoot;
    ISensorController objCtrl;
    // A missing file leaves device type 0, which matches no thermal rule, so channel 2 stays an
    // ordinary channel below.
    EXPECT_EQ(0, Peer::machineInfo(objCtrl).getDeviceType());
    objCtrl.setChannelID(2);
    EXPECT_EQ(2, Peer::cameraId(objCtrl));
    EXPECT_FALSE(Peer::thermalChannel(objCtrl));
}

// The first two fields are the input, the last two the camera id and thermal flag expected
// afterwards. The id can differ from the requested channel.
struct ChannelCase {
    int deviceType;
    int channel;
    int cameraId;
    bool thermal;
};
// gtest finds this by argument-dependent lookup and uses it to name a failing case by its inputs
// instead of dumping raw bytes.
void PrintTo(const ChannelCase& p_stCase, std::ostream* p_pOs) {
    *p_pOs << "device type " << p_stCase.deviceType << " channel " << p_stCase.channel;
}

class SetChannelId : public testing::TestWithParam<ChannelCase> {};

TEST_P(SetChannelId, ThermalRules) {
    const ChannelCase& stCase = GetParam();
    TestRoot objRoot;
    ISensorController objCtrl;
    // The device type must be set before setChannelID, which applies the thermal rules during the
    // call.
    Peer::machineInfo(objCtrl).setDeviceType(stCase.deviceType);
    objCtrl.setChannelID(stCase.channel);
    EXPECT_EQ(stCase.cameraId, Peer::cameraId(objCtrl));
    EXPECT_EQ(stCase.thermal, Peer::thermalChannel(objCtrl));
}

// Type 13 turns whatever channel it is given here into thermal channel 2, so a request for 5 ends
// as 2. Types 14, 17, 19 and 23 are thermal on channel 2 only: 14 with channel 1 and 23 with
// channel 3 keep their id and stay visible. For types 1, 8, 22 and 104 channel 2 is an ordinary
// one.
INSTANTIATE_TEST_SUITE_P(DeviceTypes, SetChannelId,
                         testing::Values(ChannelCase{13, 1, 2, true}, ChannelCase{13, 2, 2, true},
                                         ChannelCase{13, 5, 2, true}, ChannelCase{14, 2, 2, true},
                                         ChannelCase{14, 1, 1, false}, ChannelCase{17, 2, 2, true},
                                         ChannelCase{19, 2, 2, true}, ChannelCase{23, 2, 2, true},
                                         ChannelCase{23, 3, 3, false}, ChannelCase{1, 2, 2, false},
                                         ChannelCase{22, 2, 2, false}, ChannelCase{8, 2, 2, false},
                                         ChannelCase{104, 2, 2, false}));

TEST(SetChannelIdOnce, ThermalIsNeverClearedAgain) {
    TestRoot objRoot;
    ISensorController objCtrl;
    Peer::machineInfo(objCtrl).setDeviceType(14);
    objCtrl.setChannelID(2);
    // Moving back to channel 1 changes the id but leaves the thermal flag set, so flag and id must
    // not be assumed to move together.
    objCtrl.setChannelID(1);
    EXPECT_EQ(1, Peer::cameraId(objCtrl));
    EXPECT_TRUE(Peer::thermalChannel(objCtrl));
}

// An id below 1 addresses no channel: it is reported and the channel stays.
class SetChannelIdBelowOne : public testing::TestWithParam<int> {};

TEST_P(SetChannelIdBelowOne, IsRefusedAndTheChannelStays) {
    TestRoot objRoot;
    ISensorController objCtrl;
    Peer::machineInfo(objCtrl).setDeviceType(1);
    // Channel 3 differs from the constructed value 1, which lets the test tell a kept channel from
    // one that was put back to the default.
    objCtrl.setChannelID(3);
    const std::string strOut = captureOutput([&] { objCtrl.setChannelID(GetParam()); });
    EXPECT_EQ(3, Peer::cameraId(objCtrl));
    EXPECT_FALSE(Peer::thermalChannel(objCtrl));
    EXPECT_EQ(1u, countOf(strOut, "~~~Assertion failed.")) << strOut;
    EXPECT_TRUE(contains(strOut, "p_nChannelID(" + std::to_string(GetParam()) + ")")) << strOut;
}

INSTANTIATE_TEST_SUITE_P(Ids, SetChannelIdBelowOne, testing::Values(0, -1, INT_MIN));

// The status is true exactly between laying out the sets and tearing them down, and the sensor
// type is read straight from the module id in the system configuration.
TEST_F(ControllerCore, SensorStatusAndTypeFollowTheStorage) {
    EXPECT_FALSE(m_objCtrl.getSensorStatus());
    layOut();
    EXPECT_TRUE(m_objCtrl.getSensorStatus());
    Peer::sysConf(m_objCtrl).moduleConfig.nModuleId = 77;
    EXPECT_EQ(77, m_objCtrl.getSensorType());
    Peer::tearDown(m_objCtrl);
    EXPECT_FALSE(m_objCtrl.getSensorStatus());
}

// The four times are written into the scheme as they stand, without normalising, so hours of 24
// and minutes above 59 are possible inputs.
struct WindowCase {
    u32 startHour, startMin, endHour, endMin;
    int expected;
};
void PrintTo(const WindowCase& p_stCase, std::ostream* p_pOs) {
    *p_pOs << p_stCase.startHour << ":" << p_stCase.startMin << " to " << p_stCase.endHour << ":" << p_stCase.endMin;
}

class ParamCheck : public testing::TestWithParam<WindowCase> {};

TEST_P(ParamCheck, ScheduleOfTheCurrentScheme) {
    const WindowCase& stCase = GetParam();
    TestRoot objRoot;
    ISensorController objCtrl;
    Peer::layOut(objCtrl, kSchemes, kSet);
    // Scheme 2 is used so that a check which looked at scheme 0 would see the untouched 8:00 to
    // 20:00 window and fail the error cases.
    Peer::curScheme(objCtrl) = 2;
    KeyVal* pstSet = Peer::set(objCtrl, 2);
    // The window is addressed by position: records 1 to 4 are start hour, start minute, end hour
    // and end minute.
    pstSet[1].value = stCase.startHour;
    pstSet[2].value = stCase.startMin;
    pstSet[3].value = stCase.endHour;
    pstSet[4].value = stCase.endMin;
    EXPECT_EQ(stCase.expected, objCtrl.paramCheck());
}

// The result is 0 for a usable window, 505 for a start past 24:00, 506 for an end past 24:00 and
// 507 when the start is not before the end. 24:00 itself is allowed as an end. The start is judged
// first: 24:01 to 24:30 breaks both limits and gives 505. Minutes count towards the limit, so 23
// with 101 minutes is past 24:00 although its hour is below 24. Equal times, 8:00 to 8:00, give
// 507.
INSTANTIATE_TEST_SUITE_P(Windows, ParamCheck,
                         testing::Values(WindowCase{8, 0, 20, 0, 0}, WindowCase{0, 0, 24, 0, 0},
                                         WindowCase{24, 1, 24, 30, 505}, WindowCase{8, 0, 24, 30, 506},
                                         WindowCase{20, 0, 8, 0, 507}, WindowCase{8, 0, 8, 0, 507},
                                         WindowCase{23, 101, 20, 0, 505}, WindowCase{0, 0, 23, 101, 506}));

TEST_F(ControllerCore, ParamCheckWithoutACurrentSchemeAcceptsNoWindow) {
    // No table at all and a table without a current scheme both end in 507, the same code as a
    // window whose start is not before its end.
    EXPECT_EQ(507, m_objCtrl.paramCheck());
    layOut();
    Peer::curScheme(m_objCtrl) = -1;
    EXPECT_EQ(507, m_objCtrl.paramCheck());
}

// Return values tell the outcomes apart: an index from 0 up is the record written, -1 means the
// set lacks the key, and -2 means the scheme was refused or there is no table.
TEST_F(ControllerCore, SetKeyValToCacheSchemeBounds) {
    layOut();
    // User schemes: the record's index.
    EXPECT_EQ(5, m_objCtrl.setKeyValToCache(3, 34, 60, false));
    EXPECT_EQ(60u, Peer::value(m_objCtrl, 3, 34));
    // The factory set only with force.
    EXPECT_EQ(-2, m_objCtrl.setKeyValToCache(kSchemes, 34, 61, false));
    EXPECT_EQ(50u, Peer::value(m_objCtrl, kSchemes, 34));
    EXPECT_EQ(5, m_objCtrl.setKeyValToCache(kSchemes, 34, 62, true));
    EXPECT_EQ(62u, Peer::value(m_objCtrl, kSchemes, 34));
    // Past the table, and no scheme at all, whatever the force.
    EXPECT_EQ(-2, m_objCtrl.setKeyValToCache(kSchemes + 1, 34, 63, true));
    // Scheme -1 becomes 4294967295 as a u32, so it lies beyond the upper bound and force does not
    // help it.
    EXPECT_EQ(-2, m_objCtrl.setKeyValToCache(static_cast<u32>(-1), 34, 63, true));
    EXPECT_EQ(-2, m_objCtrl.setKeyValToCache(static_cast<u32>(-1), 34, 63, false));
    // A key the set lacks.
    const std::vector<KeyVal> vecBefore = Peer::setCopy(m_objCtrl, 1);
    // A missing key is not appended. The copies taken before and after show that the size and all
    // values of the set stay as they were.
    EXPECT_EQ(-1, m_objCtrl.setKeyValToCache(1, 2353, 9, false));
    const std::vector<KeyVal> vecAfter = Peer::setCopy(m_objCtrl, 1);
    ASSERT_EQ(vecBefore.size(), vecAfter.size());
    for (size_t i = 0; i < vecBefore.size(); ++i) EXPECT_EQ(vecBefore[i].value, vecAfter[i].value) << i;
    // Only schemes 3 and 4 were written, so the other user schemes must still hold 50: a write
    // stays within its own set.
    for (u32 s = 0; s < kSchemes; ++s)
        if (s != 3) {
            EXPECT_EQ(50u, Peer::value(m_objCtrl, s, 34)) << "scheme " << s;
        }
}

TEST_F(ControllerCore, GetKeyValFromCacheSchemeBounds) {
    layOut();
    // The factory set gets 200 while scheme 0 keeps 128, so the two reads below show which set was
    // consulted.
    Peer::put(m_objCtrl, kSchemes, 2337, 200);
    u32 nVal = 7;
    EXPECT_EQ(6, m_objCtrl.getKeyValFromCache(kSchemes, 2337, nVal));
    EXPECT_EQ(200u, nVal);
    EXPECT_EQ(6, m_objCtrl.getKeyValFromCache(0, 2337, nVal));
    EXPECT_EQ(128u, nVal);

    // The successful reads overwrote the variable; 7 is put back to prove that a failed read
    // leaves the caller's value untouched.
    nVal = 7;
    EXPECT_EQ(-1, m_objCtrl.getKeyValFromCache(0, 2353, nVal));
    EXPECT_EQ(7u, nVal);

    // The debug file raises the output level to 6, at which the refusal message is printed.
    m_objRoot.setDebugFile({"6"});
    testing::internal::CaptureStdout();
    EXPECT_EQ(-1, m_objCtrl.getKeyValFromCache(kSchemes + 1, 34, nVal));
    EXPECT_EQ(-1, m_objCtrl.getKeyValFromCache(static_cast<u32>(-1), 34, nVal));
    // The first number is kSchemes + 1, thus 5. The second scheme is unsigned in the call but
    // printed as signed, hence -1.
    EXPECT_EQ("\x1b[0m\x1b[0mcan not find val, invalid sheme(5) \n\x1b[0m"
              "\x1b[0m\x1b[0mcan not find val, invalid sheme(-1) \n\x1b[0m",
              flushedStdout());
    EXPECT_EQ(7u, nVal);

    // Below level 6 the refusal is silent.
    m_objRoot.removeDebugFile();
    testing::internal::CaptureStdout();
    EXPECT_EQ(-1, m_objCtrl.getKeyValFromCache(kSchemes + 1, 34, nVal));
    EXPECT_EQ("", flushedStdout());
}

// The cache calls must fail cleanly both before the first layout and after a teardown, so each is
// tried in both states. Even force cannot write without a table.
TEST_F(ControllerCore, CacheRoutinesWithoutTables) {
    u32 nVal = 7;
    EXPECT_EQ(-2, m_objCtrl.setKeyValToCache(0, 34, 1, true));
    EXPECT_EQ(-1, m_objCtrl.getKeyValFromCache(0, 34, nVal));
    EXPECT_FALSE(m_objCtrl.isKeyValSame(KeyVal{34, 50}));
    layOut();
    Peer::tearDown(m_objCtrl);
    EXPECT_EQ(-2, m_objCtrl.setKeyValToCache(0, 34, 1, true));
    EXPECT_EQ(-1, m_objCtrl.getKeyValFromCache(0, 34, nVal));
    EXPECT_FALSE(m_objCtrl.isKeyValSame(KeyVal{34, 50}));
    EXPECT_EQ(7u, nVal);
}

TEST_F(ControllerCore, IsKeyValSameAgainstTheSchemeInForce) {
    layOut();
    Peer::curScheme(m_objCtrl) = -1;
    EXPECT_FALSE(m_objCtrl.isKeyValSame(KeyVal{34, 50}));

    Peer::curScheme(m_objCtrl) = 1;
    // Scheme 1 now holds 70 and scheme 0 still 50 for key 34, which makes it visible which of the
    // two is compared in the rest of the test.
    Peer::put(m_objCtrl, 1, 34, 70);
    EXPECT_TRUE(m_objCtrl.isKeyValSame(KeyVal{34, 70}));
    EXPECT_FALSE(m_objCtrl.isKeyValSame(KeyVal{34, 50}));
    // A key the set lacks is never the same, even with all bits set, a value that would equal a -1
    // kept as u32.
    EXPECT_FALSE(m_objCtrl.isKeyValSame(KeyVal{2353, 0xFFFFFFFFu}));

    // During a switch the new scheme is current, the previous one in force.
    Peer::lastScheme(m_objCtrl) = 0;
    Peer::setStatus(m_objCtrl, SNS_STATUS_SWITCHING);
    EXPECT_TRUE(m_objCtrl.isKeyValSame(KeyVal{34, 50}));
    EXPECT_FALSE(m_objCtrl.isKeyValSame(KeyVal{34, 70}));
    // While the switching bit is set and there was no previous scheme, nothing is in force and the
    // comparison is false instead of falling back to the current scheme.
    Peer::lastScheme(m_objCtrl) = -1;
    EXPECT_FALSE(m_objCtrl.isKeyValSame(KeyVal{34, 50}));
    Peer::clearStatus(m_objCtrl, SNS_STATUS_SWITCHING);
    EXPECT_TRUE(m_objCtrl.isKeyValSame(KeyVal{34, 70}));
}

TEST_F(ControllerCore, DoIaCmdAddressesTheChannelIndex) {
    // Camera ids count from 1 and IA channels from 0, so id 3 must reach channel 2, which is also
    // where the failure below is planted.
    Peer::cameraId(m_objCtrl) = 3;
    u32 nVal = 42;
    EXPECT_EQ(0, m_objCtrl.doIaCmd(34, IA_CMD_OPT_SET, &nVal));
    iasim::failOn(2, 2337, IA_CMD_OPT_SET, -4);
    EXPECT_EQ(-4, m_objCtrl.doIaCmd(2337, IA_CMD_OPT_SET, &nVal));
    const std::vector<iasim::Call> vecCalls = iasim::calls();
    // The failed call is logged too: the code -4 came from the IA library and was passed through,
    // not made up before the call.
    ASSERT_EQ(2u, vecCalls.size());
    EXPECT_EQ(2, vecCalls[0].channel);
    EXPECT_EQ(34, vecCalls[0].cmd);
    EXPECT_EQ(42, vecCalls[0].value());
}

TEST_F(ControllerCore, ZoomFocusLockDropsTheLensRangeThroughTheDispatch) {
    layOut();
    lockLens(m_objCtrl, true);
    // The first three keys are 1569, 1616 and 1536, all inside the locked range. 1617 lies
    // directly behind its upper end and must get through.
    KeyVal astRecords[] = {{KEY_ZOOM_IN, 1}, {KEY_LENS_RESET, 1}, {KEY_AUTO_FOCUS_MODE, 1}, {1617, 1}};
    testing::internal::CaptureStdout();
    // Dropped records count as success, so the list still returns 0 and the records after them are
    // applied.
    EXPECT_EQ(0, m_objCtrl.setParameters(astRecords, 4, false));
    flushedStdout();
    EXPECT_EQ(std::vector<int>{1617}, iaCommands());

    // Reads are dropped the same way and leave the value alone.
    iasim::setValue(0, KEY_MF_POSITION, 9);
    // The library holds 9 for this key. A 5 that survives the read shows the call was dropped
    // before it got there, although it returned 0.
    u32 nVal = 5;
    EXPECT_EQ(0, m_objCtrl.doIaCmd(KEY_MF_POSITION, IA_CMD_OPT_GET, &nVal));
    EXPECT_EQ(5u, nVal);

    iasim::clearCalls();
    // With the lock released the same four records arrive in list order, which confirms that the
    // lock alone held the first three back.
    lockLens(m_objCtrl, false);
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, m_objCtrl.setParameters(astRecords, 4, false));
    flushedStdout();
    EXPECT_EQ((std::vector<int>{1569, 1616, 1536, 1617}), iaCommands());
}

TEST_F(ControllerCore, UserActionsAreSuppressedWhileAStoredSetIsApplied) {
    u32 nVal = 1;
    for (u32 nBit : {SNS_STATUS_INITING, SNS_STATUS_RESETTING, SNS_STATUS_RESTORING, SNS_STATUS_SWITCHING}) {
        // Each bit is set alone and cleared again at the end of its turn, so every one of them has
        // to suppress the action by itself.
        Peer::setStatus(m_objCtrl, nBit);
        EXPECT_EQ(0, m_objCtrl.doIaCmd_User(KEY_ZOOM_IN, IA_CMD_OPT_SET, &nVal)) << "bit " << nBit;
        EXPECT_TRUE(iasim::calls().empty()) << "bit " << nBit;
        Peer::clearStatus(m_objCtrl, nBit);
    }
    // Neither being up nor going down suppresses them.
    Peer::setStatus(m_objCtrl, SNS_STATUS_INITED | SNS_STATUS_UNINITING);
    // A planted failure gives a return value that a suppressed call, which yields 0, could not
    // produce.
    iasim::failOn(0, KEY_ZOOM_IN, IA_CMD_OPT_SET, -5);
    EXPECT_EQ(-5, m_objCtrl.doIaCmd_User(KEY_ZOOM_IN, IA_CMD_OPT_SET, &nVal));
    EXPECT_EQ(std::vector<int>{KEY_ZOOM_IN}, iaCommands());
}

TEST_F(ControllerCore, UserActionDuringASwitchCountsAsApplied) {
    layOut();
    Peer::curScheme(m_objCtrl) = 1;
    Peer::lastScheme(m_objCtrl) = 0;
    Peer::setStatus(m_objCtrl, SNS_STATUS_SWITCHING);
    KeyVal stRecord = {KEY_ZOOM_IN, 1};
    testing::internal::CaptureStdout();
    // The action is neither sent nor found in the set, as kSet has no such key, yet the caller
    // gets 0.
    EXPECT_EQ(0, m_objCtrl.setParameters(&stRecord, 1, true));
    flushedStdout();
    EXPECT_TRUE(iasim::calls().empty());
}

// The inputs are the lens flag, the thermal flag and the value; sent tells whether the command
// should reach the IA library.
struct AutoFocusCase {
    bool hasLens;
    bool thermal;
    u32 value;
    bool sent;
};
void PrintTo(const AutoFocusCase& p_stCase, std::ostream* p_pOs) {
    *p_pOs << "lens " << p_stCase.hasLens << " thermal " << p_stCase.thermal << " value " << p_stCase.value;
}

class AutoFocusOnce : public testing::TestWithParam<AutoFocusCase> {};

TEST_P(AutoFocusOnce, LensAndChannelRules) {
    const AutoFocusCase& stCase = GetParam();
    TestRoot objRoot;
    ISensorController objCtrl;
    Peer::hasLens(objCtrl) = stCase.hasLens;
    Peer::thermalChannel(objCtrl) = stCase.thermal;
    u32 nVal = stCase.value;
    // The result is 0 whether the command was sent or dropped, so only the call log can tell the
    // cases apart.
    EXPECT_EQ(0, objCtrl.doIaCmd_User(KEY_AUTO_FOCUS_ONCE, IA_CMD_OPT_SET, &nVal));
    EXPECT_EQ(stCase.sent ? 1u : 0u, iasim::callsFor(0, IA_CMD_OPT_SET).size());
}

// Without a lens nothing is sent, whatever the value. With a lens a thermal channel sends both 0
// and 1, while a visible channel sends 1 and drops 0.
INSTANTIATE_TEST_SUITE_P(Rules, AutoFocusOnce,
                         testing::Values(AutoFocusCase{true, false, 0, false}, AutoFocusCase{true, false, 1, true},
                                         AutoFocusCase{true, true, 0, true}, AutoFocusCase{true, true, 1, true},
                                         AutoFocusCase{false, true, 0, false}, AutoFocusCase{false, true, 1, false},
                                         AutoFocusCase{false, false, 1, false}));

TEST_F(ControllerCore, ValueZeroOnlyMattersForAutoFocusOnce) {
    u32 nVal = 0;
    EXPECT_EQ(0, m_objCtrl.doIaCmd_User(KEY_FOCUS_NEAR, IA_CMD_OPT_SET, &nVal));
    EXPECT_EQ(std::vector<int>{KEY_FOCUS_NEAR}, iaCommands());
}

TEST_F(ControllerCore, ShutterAdjustmentForceFlagLetsOneThrough) {
    u32 nVal = 3;
    // The initialising bit suppresses the shutter adjustment as it does the user actions, which
    // sets the stage for the force flag.
    Peer::setStatus(m_objCtrl, SNS_STATUS_INITING);
    EXPECT_EQ(0, m_objCtrl.doIaCmdShutter(KEY_SHUTTER_ADJUST, IA_CMD_OPT_SET, &nVal));
    EXPECT_TRUE(iasim::calls().empty());

    // The flag overrides the suppression for one call and is used up even when that call fails,
    // here with -4.
    Peer::forceShutterAdjust(m_objCtrl) = true;
    iasim::failOn(0, KEY_SHUTTER_ADJUST, IA_CMD_OPT_SET, -4);
    EXPECT_EQ(-4, m_objCtrl.doIaCmdShutter(KEY_SHUTTER_ADJUST, IA_CMD_OPT_SET, &nVal));
    EXPECT_FALSE(Peer::forceShutterAdjust(m_objCtrl));
    // The planted failure is still active, so a result of 0 means this call was suppressed again
    // and never reached the library.
    EXPECT_EQ(0, m_objCtrl.doIaCmdShutter(KEY_SHUTTER_ADJUST, IA_CMD_OPT_SET, &nVal));
    EXPECT_EQ(std::vector<int>{KEY_SHUTTER_ADJUST}, iaCommands());

    // With neither failure nor status bit left, the command goes out without the force flag, which
    // makes two entries in the log.
    iasim::clearFailures();
    Peer::clearStatus(m_objCtrl, SNS_STATUS_INITING);
    EXPECT_EQ(0, m_objCtrl.doIaCmdShutter(KEY_SHUTTER_ADJUST, IA_CMD_OPT_SET, &nVal));
    EXPECT_EQ((std::vector<int>{KEY_SHUTTER_ADJUST, KEY_SHUTTER_ADJUST}), iaCommands());
}

TEST_F(ControllerCore, SyncFovRequestIsPostedForChannelOne) {
    Peer::cameraId(m_objCtrl) = 2;
    u32 nVal = 1;
    // An ordinary key posts nothing, so both statics keep their idle value of -1.
    EXPECT_EQ(0, m_objCtrl.doIoCrtl(KEY_BRIGHTNESS, IA_CMD_OPT_SET, &nVal));
    EXPECT_EQ(-1, ISensorController::m_nChanneldDosomething);
    EXPECT_EQ(-1, ISensorController::m_nPassKeycmd);

    layOut();
    KeyVal stRecord = {KEY_MIXSTREAM_THERMAL_TO_VISION_SYNC_FOV, 1};
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, m_objCtrl.setParameters(&stRecord, 1, true));
    flushedStdout();
    // The record becomes a request in the shared statics and is not sent to the IA library. Camera
    // 2 posts it, and channel 1 is named as the one to pick it up.
    EXPECT_TRUE(iasim::calls().empty());
    EXPECT_EQ(1, ISensorController::m_nChanneldDosomething);
    EXPECT_EQ(8104, ISensorController::m_nPassKeycmd);

    int nKey = 0;
    // Asking for the wrong channel neither takes the request nor touches the key, so it stays
    // pending for channel 1.
    EXPECT_FALSE(Peer::takeCrossChannelRequest(2, nKey));
    EXPECT_EQ(0, nKey);
    // Taking the request puts both statics back to -1, so it is delivered once and the second
    // attempt below finds nothing.
    EXPECT_TRUE(Peer::takeCrossChannelRequest(1, nKey));
    EXPECT_EQ(8104, nKey);
    EXPECT_EQ(-1, ISensorController::m_nChanneldDosomething);
    EXPECT_EQ(-1, ISensorController::m_nPassKeycmd);
    EXPECT_FALSE(Peer::takeCrossChannelRequest(1, nKey));
}

TEST_F(ControllerCore, TryBeginSwitchOnlyWhenNotBusy) {
    for (u32 nBit : {SNS_STATUS_RESETTING, SNS_STATUS_RESTORING, SNS_STATUS_SWITCHING}) {
        Peer::setStatus(m_objCtrl, nBit);
        EXPECT_FALSE(Peer::tryBeginSwitch(m_objCtrl)) << "bit " << nBit;
        // A refused attempt must leave the status as it was; a switching bit added here would
        // block later switches.
        EXPECT_EQ(nBit, Peer::status(m_objCtrl));
        Peer::clearStatus(m_objCtrl, nBit);
    }
    Peer::setStatus(m_objCtrl, SNS_STATUS_INITED | SNS_STATUS_INITING);
    EXPECT_TRUE(Peer::tryBeginSwitch(m_objCtrl));
    // The switching bit is added to the others, which stay set. It then counts as busy itself, so
    // a second attempt fails until somebody clears it.
    EXPECT_EQ(SNS_STATUS_INITED | SNS_STATUS_INITING | SNS_STATUS_SWITCHING, Peer::status(m_objCtrl));
    EXPECT_FALSE(Peer::tryBeginSwitch(m_objCtrl));
}

TEST_F(ControllerCore, SchemeValidityNeedsTheTable) {
    EXPECT_FALSE(Peer::isValidScheme(m_objCtrl, 0));
    EXPECT_FALSE(Peer::isUserScheme(m_objCtrl, 0));
    layOut();
    EXPECT_TRUE(Peer::isUserScheme(m_objCtrl, kSchemes - 1));
    EXPECT_FALSE(Peer::isUserScheme(m_objCtrl, kSchemes));
    // The factory set's index is a valid scheme but not a user scheme. Code that only needs to
    // read can use the first check, code that must spare the factory set needs the second.
    EXPECT_TRUE(Peer::isValidScheme(m_objCtrl, kSchemes));
    EXPECT_FALSE(Peer::isValidScheme(m_objCtrl, kSchemes + 1));
    EXPECT_FALSE(Peer::isValidScheme(m_objCtrl, static_cast<u32>(-1)));
}

TEST_F(ControllerCore, SchemeFileNamesAndDeleteCommand) {
    Peer::cameraId(m_objCtrl) = 3;
    EXPECT_EQ(m_objRoot.path("/mnt/mtd/code/config_file/sensor3_2.cfg"), Peer::schemeFileName(m_objCtrl, 2));
    // The command covers scheme numbers 0 to 3 even though no set is laid out here, and the camera
    // id in the pattern keeps the files of other channels out.
    EXPECT_EQ("rm -rf " + NorvFileRoot::shellPrefix() + "/mnt/mtd/code/config*/sensor3_[0-3].cfg",
              Peer::deleteSchemeFilesCommand(m_objCtrl));
    // On a thermal channel the names carry the scheme number only, without the camera id.
    Peer::thermalChannel(m_objCtrl) = true;
    EXPECT_EQ(m_objRoot.path("/mnt/mtd/code/config_file/sensor-thermal1.cfg"), Peer::schemeFileName(m_objCtrl, 1));
    EXPECT_EQ("rm -rf " + NorvFileRoot::shellPrefix() + camerapaths::kThermalSchemeFilesPattern,
              Peer::deleteSchemeFilesCommand(m_objCtrl));
}

TEST(ControllerDestruction, ReleasesStorageTheHostNeverTookDown) {
    // Leak checking (the address sanitizer build) sees what is left behind.
    TestRoot objRoot;
    ISensorController* pCtrl = new ISensorController;
    Peer::layOut(*pCtrl, kSchemes, kSet);
    // Deletes a controller whose sets are still laid out, so the destructor has to free them by
    // itself.
    delete pCtrl;

    ISensorController objCtrl;
    Peer::layOut(objCtrl, 1, kSet);
    // Releasing must also null the five pointers: the second release below and the destructor
    // afterwards both run over the same members.
    Peer::releaseStorage(objCtrl);
    EXPECT_EQ(nullptr, Peer::userKeyVal(objCtrl));
    EXPECT_EQ(nullptr, Peer::fctKeyVal(objCtrl));
    EXPECT_EQ(nullptr, Peer::keyValTmp(objCtrl));
    EXPECT_EQ(nullptr, Peer::keyValLpr(objCtrl));
    EXPECT_EQ(nullptr, Peer::keyCmdMap(objCtrl));
    // A second release finds nothing to free.
    Peer::releaseStorage(objCtrl);
}

TEST(ControllerObject, PrintDebugMsgPrintsNothing) {
    TestRoot objRoot;
    // The debug level is raised so that an empty output is not merely the effect of a low level.
    objRoot.setDebugFile({"7"});
    ISensorController objCtrl;
    testing::internal::CaptureStdout();
    objCtrl.printDebugMsg();
    EXPECT_EQ("", flushedStdout());
}

namespace {

// The first position of p_nKey in p_vecSet, searched from the start.
int linearPosition(const std::vector<KeyVal>& p_vecSet, u32 p_nKey) {
    // Serves as the independent reference for the indexed lookup. With repeated keys the first
    // position wins, and -1 matches what the cache returns for a missing key.
    for (size_t i = 0; i < p_vecSet.size(); ++i)
        if (p_vecSet[i].key == p_nKey) return static_cast<int>(i);
    return -1;
}

// Keys no set below holds, among them the hash's empty-slot mark and the
// extremes.
const u32 kUnknownKeys[] = {0, 1, 33, 35, 7999, 8005, 9999, 0xFFFF, 0x10000, 0xFFFFFFFFu};

}  // namespace

// Records are found through an index of the factory set's keys; every key,
// repeated and unknown ones too, must find the record a search from the start
// of the set finds, in each set and for reads and writes alike.
TEST_F(ControllerCore, RecordLookupFindsWhatASearchOfTheSetFinds) {
    // In the second set key 34 is at positions 5, 6 and 10 and key 96 at 7 and 9, so 5 and 7 are
    // the right answers. In the third, 256, 512, 768, 1024 and 0 compete for one slot, and the
    // lookup must still find each at its own position.
    const std::vector<std::vector<KeyVal>> vecFactorySets = {
        kSet,
        // Repeated keys, one right after another and far apart.
        {{8000, 0}, {8001, 8}, {8002, 0}, {8003, 20}, {8004, 0}, {34, 1}, {34, 2}, {96, 3}, {2337, 4}, {96, 5}, {34, 6}},
        // Keys whose hash slots collide (multiples of the slot count apart) and a key 0.
        {{8000, 0}, {8001, 8}, {8002, 0}, {8003, 20}, {8004, 0}, {256, 1}, {512, 2}, {768, 3}, {0, 4}, {1024, 5}},
    };
    for (const std::vector<KeyVal>& vecFactory : vecFactorySets) {
        // The same controller is laid out anew for each set, so an index kept from the previous
        // one would give wrong positions.
        Peer::layOut(m_objCtrl, kSchemes, vecFactory);
        std::vector<u32> vecKeys(std::begin(kUnknownKeys), std::end(kUnknownKeys));
        for (const KeyVal& stRecord : vecFactory) vecKeys.push_back(stRecord.key);
        // The upper bound is inclusive to cover the factory set at index kSchemes as well.
        for (u32 nScheme = 0; nScheme <= kSchemes; ++nScheme) {
            for (u32 nKey : vecKeys) {
                SCOPED_TRACE(testing::Message() << "scheme " << nScheme << " key " << nKey);
                // The writes below change values but not keys, so the position computed here holds
                // for both the read and the write.
                const int nExpected = linearPosition(Peer::setCopy(m_objCtrl, nScheme), nKey);
                u32 nVal = 0xABCD;
                EXPECT_EQ(nExpected, m_objCtrl.getKeyValFromCache(nScheme, nKey, nVal));
                if (nExpected >= 0) {
                    EXPECT_EQ(Peer::set(m_objCtrl, nScheme)[nExpected].value, nVal);
                } else {
                    EXPECT_EQ(0xABCDu, nVal);
                }
                // Force is needed for the factory set and makes no difference for the user
                // schemes. The value depends on the key, 734 for key 34 for example, so a write to
                // another key's record would be noticed.
                EXPECT_EQ(nExpected, m_objCtrl.setKeyValToCache(nScheme, nKey, 700 + nKey, true));
                if (nExpected >= 0) {
                    EXPECT_EQ(700 + nKey, Peer::set(m_objCtrl, nScheme)[nExpected].value);
                }
            }
        }
    }
}

// A set that does not carry a key where the factory set has it (no set the
// library makes, but a test can write one) is searched like any other for the
// factory set's keys. A key the factory set lacks is in no set.
TEST_F(ControllerCore, RecordLookupOfASetWithOtherKeysSearchesIt) {
    layOut();
    KeyVal* pstSet = Peer::set(m_objCtrl, 1);
    pstSet[5].key = 7777;   // was 34
    pstSet[7].key = 2337;   // 2337 now twice, first at 6
    pstSet[8].key = 34;     // 34 moved to the end
    u32 nVal = 0;
    // The index expects key 34 at position 5, but this set has 7777 there, so the lookup has to go
    // through the set and finds it at 8.
    EXPECT_EQ(8, m_objCtrl.getKeyValFromCache(1, 34, nVal));
    EXPECT_EQ(6, m_objCtrl.getKeyValFromCache(1, 2337, nVal));
    // 8211 was at position 8 and has been overwritten by 34, so it is gone from this set although
    // the factory set still has it.
    EXPECT_EQ(-1, m_objCtrl.getKeyValFromCache(1, 8211, nVal));
    // 7777 is present at position 5, but the factory set does not know it, and that alone decides
    // the result.
    EXPECT_EQ(-1, m_objCtrl.getKeyValFromCache(1, 7777, nVal));
    // Scheme 0 was not altered and still answers with the factory position.
    EXPECT_EQ(5, m_objCtrl.getKeyValFromCache(0, 34, nVal));
}

// Without the sets there is nothing to find; after a new layout the index is
// the new factory set's.
TEST_F(ControllerCore, RecordLookupFollowsTheLayout) {
    layOut();
    u32 nVal = 0;
    EXPECT_EQ(6, m_objCtrl.getKeyValFromCache(0, 2337, nVal));
    Peer::tearDown(m_objCtrl);
    EXPECT_EQ(-1, m_objCtrl.getKeyValFromCache(0, 2337, nVal));
    // This set is shorter and has 2337 at position 5 instead of 6. A leftover index would point
    // past its end, and it would still know key 34, which the new set lacks.
    Peer::layOut(m_objCtrl, 1, {{8000, 0}, {8001, 8}, {8002, 0}, {8003, 20}, {8004, 0}, {2337, 9}});
    EXPECT_EQ(5, m_objCtrl.getKeyValFromCache(0, 2337, nVal));
    EXPECT_EQ(9u, nVal);
    EXPECT_EQ(-1, m_objCtrl.getKeyValFromCache(0, 34, nVal));
}
