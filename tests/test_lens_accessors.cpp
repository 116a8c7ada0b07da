// Lens, iris and shutter controls, the typed accessors and status queries,
// and the parameter ranges, against the IA stand-in.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ControllerFixture.h"
#include "ControllerPeer.h"
#include "ISensorController.h"
#include "TestRoot.h"
#include "TestUtil.h"
#include "platform/IaSim.h"
#include "platform/SensorParams.h"

namespace {

using Peer = ISensorControllerPeer;

// Runs the controller's lens, iris, shutter, light, status and range calls against the simulated
// IA library. The LensTest fixture lays this set straight into a controller and makes scheme 0
// current. A test then plants values, offered options or failures in iasim, makes the call, and
// compares the result with the commands sent, in order, and with the cached set. Recorded calls
// add up until they are cleared or taken, so tests clear them between steps. Several tests rely on
// the starting values here, such as 1 for key 49 and 0 for key 224.
const std::vector<KeyVal> kSet = {
    {8000, 0},  {8001, 0},   {8002, 0},   {8003, 24},  {8004, 0},   {34, 50},    {49, 1},     {144, 1},
    {112, 11},  {113, 12},   {128, 13},   {130, 14},   {160, 0},    {170, 1},    {171, 0},    {224, 0},
    {2304, 21}, {2305, 22},  {2306, 23},  {2307, 24},  {2308, 25},  {2309, 26},  {2312, 27},  {2313, 28},
    {2368, 31}, {2369, 32},  {2384, 33},  {2385, 34},  {2400, 35},  {2401, 36},
};

// Hands over a newly built parameter, so the other settings in it go back to what its constructor
// gives.
void lockZoomFocus(ISensorController& c, bool p_bLock) {
    SensorZoomFocusParam objParam;
    objParam.setLockZoomFocusEnable(p_bLock);
    c.setSensorZoomFocusParam(objParam);
}

// Channel 1 with a lens, scheme 0 current; its set is kSet.
class LensTest : public testing::Test {
protected:
    void SetUp() override {
        Peer::layOut(m_objCtrl, 4, kSet);
        Peer::curScheme(m_objCtrl) = 0;
        // Comes last so that calls made while the set is laid out do not count as the test's own.
        iasim::clearCalls();
    }
    // Reads the set held for scheme 0 and not the IA library, so a test can tell a stored value
    // from one that was merely sent.
    u32 cached(u32 p_nKey) { return Peer::value(m_objCtrl, 0, p_nKey); }

    // Declared before the controller, so it is built first and destroyed after it.
    TestRoot m_objRoot;
    ISensorController m_objCtrl;
};

}  // namespace

// ---- zoom ratio ----

struct ZoomCase {
    int position;
    int ratio;  // expected; kKeep: the ratio passed in stays
};
// Passed in as the ratio before the call. No expected ratio is negative, so finding it afterwards
// proves the output was not written.
constexpr int kKeep = -12345;

// LensTest is already a testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class ZoomRatio : public LensTest, public testing::WithParamInterface<ZoomCase> {};

TEST_P(ZoomRatio, MapsThePositionThroughTheTable) {
    iasim::setValue(0, KEY_MZ_POSITION, GetParam().position);
    int nPos = -1;
    int nRatio = kKeep;
    // True even for positions with no ratio: the position is still delivered and just the ratio is
    // left as it was.
    EXPECT_TRUE(m_objCtrl.getZoomValue(nPos, nRatio));
    EXPECT_EQ(GetParam().position, nPos);
    EXPECT_EQ(GetParam().ratio, nRatio);
}

// Positions up to 16384 give 1000. Between 16384 and 24576 the ratio rises evenly: 20480 lies 4096
// of 8192 steps along, so it gives 1000 + 500 = 1500. The last position with a ratio is 31424. One
// step beyond it, or below zero, leaves the ratio alone.
INSTANTIATE_TEST_SUITE_P(Positions, ZoomRatio,
                         testing::Values(ZoomCase{0, 1000}, ZoomCase{16383, 1000}, ZoomCase{16384, 1000},
                                         ZoomCase{20480, 1500}, ZoomCase{24576, 2000}, ZoomCase{24577, 2001},
                                         ZoomCase{27264, 3000}, ZoomCase{31328, 15500}, ZoomCase{31424, 16000},
                                         ZoomCase{31425, kKeep}, ZoomCase{-1, kKeep}));

// A missing lens counts as success with position 0, an untouched ratio and no call. A refused read
// is a failure, and the ratio is again left alone.
TEST_F(LensTest, ZoomWithoutLensOrRefused) {
    iasim::setValue(0, KEY_MZ_POSITION, 24576);
    Peer::hasLens(m_objCtrl) = false;
    int nPos = -1;
    int nRatio = kKeep;
    EXPECT_TRUE(m_objCtrl.getZoomValue(nPos, nRatio));
    EXPECT_EQ(0, nPos);
    EXPECT_EQ(kKeep, nRatio);
    EXPECT_TRUE(iasim::calls().empty());

    Peer::hasLens(m_objCtrl) = true;
    iasim::failOn(0, KEY_MZ_POSITION, IA_CMD_OPT_GET);
    EXPECT_FALSE(m_objCtrl.getZoomValue(nPos, nRatio));
    EXPECT_EQ(kKeep, nRatio);
}

// ---- direct lens controls ----

struct LensCallCase {
    const char* name;
    std::function<bool(ISensorController&)> call;
    bool lensChecked;  // does nothing without a lens
    // Order matters: the comparison is exact, and the last entry is the command the test makes
    // fail.
    Applied sent;      // with a lens, lock off
};

class LensCalls : public LensTest, public testing::WithParamInterface<LensCallCase> {};

// Three rounds on one controller: with a lens, without one, and with a refusal. Taking the applied
// commands after each of the first two keeps them from being counted in the next.
TEST_P(LensCalls, SendTheirCommandsAndHonourTheLensCheck) {
    const LensCallCase& stCase = GetParam();
    EXPECT_TRUE(stCase.call(m_objCtrl));
    EXPECT_EQ(stCase.sent, takeApplied());

    Peer::hasLens(m_objCtrl) = false;
    EXPECT_TRUE(stCase.call(m_objCtrl));
    // Controls without the lens check must send the same commands as before, so they are compared
    // with the full list and not just with a non-empty one.
    EXPECT_EQ(stCase.lensChecked ? Applied{} : stCase.sent, takeApplied());
    Peer::hasLens(m_objCtrl) = true;

    // The last command refused: false.
    iasim::failOn(0, stCase.sent.back().first, IA_CMD_OPT_SET);
    // In focusFar and irisUp the refused command is the second of two. The first goes through, so
    // the result must reflect the later failure as well.
    EXPECT_FALSE(stCase.call(m_objCtrl));
}

// Manual steps set a mode first: focusFar and focusNear send focus mode 1 on command 1536, irisUp
// and irisDown send exposure mode 3 on command 16, and the step itself follows. zoomIn, zoomOut
// and setFocusMode send a single command and do not look at the lens flag.
INSTANTIATE_TEST_SUITE_P(
    Controls, LensCalls,
    testing::Values(
        LensCallCase{"focusFar", [](ISensorController& c) { return c.focusFar(); }, true, {{1536, 1}, {1554, 1}}},
        LensCallCase{"focusNear", [](ISensorController& c) { return c.focusNear(); }, true, {{1536, 1}, {1553, 1}}},
        LensCallCase{"irisUp", [](ISensorController& c) { return c.irisUp(); }, false, {{16, 3}, {83, 1}}},
        LensCallCase{"irisDown", [](ISensorController& c) { return c.irisDown(); }, false, {{16, 3}, {84, 1}}},
        LensCallCase{"zoomIn", [](ISensorController& c) { return c.zoomIn(); }, false, {{1569, 1}}},
        LensCallCase{"zoomOut", [](ISensorController& c) { return c.zoomOut(); }, false, {{1570, 1}}},
        LensCallCase{"setZoomValue", [](ISensorController& c) { return c.setZoomValue(2300); }, true, {{1568, 2300}}},
        LensCallCase{"setPTZRunState", [](ISensorController& c) { return c.setPTZRunState(2); }, true, {{1632, 2}}},
        LensCallCase{"setFocusValue", [](ISensorController& c) { return c.setFocusValue(777); }, true, {{1552, 777}}},
        LensCallCase{"setFocusMode", [](ISensorController& c) { return c.setFocusMode(2); }, false, {{1536, 2}}}),
    [](const testing::TestParamInfo<LensCallCase>& p_stInfo) { return std::string(p_stInfo.param.name); });

TEST_F(LensTest, LensGettersReadTheirCommands) {
    iasim::setValue(0, KEY_MF_POSITION, 1500);
    iasim::setValue(0, KEY_AUTO_FOCUS_MODE, 2);
    iasim::setValue(0, IA_CMD_GET_FOCUS, 41);
    iasim::setValue(0, KEY_IRIS_POSITION, 900);
    int nVal = -1;
    EXPECT_TRUE(m_objCtrl.getFocusValue(nVal));
    EXPECT_EQ(1500, nVal);
    EXPECT_TRUE(m_objCtrl.getFocusMode(nVal));
    EXPECT_EQ(2, nVal);
    EXPECT_TRUE(m_objCtrl.getFocus(nVal));
    EXPECT_EQ(41, nVal);
    EXPECT_TRUE(m_objCtrl.getIrisValue(nVal));
    EXPECT_EQ(900, nVal);

    Peer::hasLens(m_objCtrl) = false;
    // Drops the four reads above, so the empty list below speaks for the lens-less getFocusValue
    // alone.
    iasim::clearCalls();
    // Reset so that the 0 expected next must have been written by the call.
    nVal = -1;
    EXPECT_TRUE(m_objCtrl.getFocusValue(nVal));
    EXPECT_EQ(0, nVal);
    EXPECT_TRUE(iasim::calls().empty());
    EXPECT_TRUE(m_objCtrl.getFocusMode(nVal)) << "no lens check";
    EXPECT_EQ(2, nVal);
}

// While the lock is on, focus and zoom commands are not sent, yet the callers get true. Success
// therefore does not prove that the lens moved. Once the lock is off, zoomIn sends its command
// again.
TEST_F(LensTest, ZoomFocusLockDropsLensCommandsAsSuccess) {
    lockZoomFocus(m_objCtrl, true);
    SensorZoomFocusParam objRead;
    EXPECT_EQ(0, m_objCtrl.getSensorZoomFocusParam(objRead));
    EXPECT_TRUE(objRead.getLockZoomFocusEnable());

    EXPECT_TRUE(m_objCtrl.focusFar());
    EXPECT_TRUE(m_objCtrl.zoomIn());
    EXPECT_TRUE(m_objCtrl.setZoomValue(100));
    EXPECT_TRUE(takeApplied().empty());
    // 1632 lies outside the locked range.
    EXPECT_TRUE(m_objCtrl.setPTZRunState(1));
    EXPECT_EQ((Applied{{1632, 1}}), takeApplied());

    // A dropped read converts what the position held before.
    int nPos = 24576;
    int nRatio = 0;
    // The read is dropped without clearing the output, so the 24576 set beforehand goes through
    // the zoom table and gives 2000.
    EXPECT_TRUE(m_objCtrl.getZoomValue(nPos, nRatio));
    EXPECT_EQ(2000, nRatio);

    lockZoomFocus(m_objCtrl, false);
    EXPECT_TRUE(m_objCtrl.zoomIn());
    EXPECT_EQ((Applied{{1569, 1}}), takeApplied());
}

// ---- iris ----

struct IrisCase {
    int argument;
    int sent;
};

class IrisClamp : public LensTest, public testing::WithParamInterface<IrisCase> {};

// The exposure mode has to go out before the position, and the exact comparison would catch the
// two being swapped or a third command.
TEST_P(IrisClamp, ExposureModeFirstThenTheClampedPosition) {
    EXPECT_TRUE(m_objCtrl.setIrisValue(GetParam().argument));
    EXPECT_EQ((Applied{{16, 3}, {82, GetParam().sent}}), takeApplied());
}

// Anything below 256 is raised to 256, and 256 to 25600 is the range sent unchanged. Above it the
// value is not held at 25600: 25601 is sent as 1048576.
INSTANTIATE_TEST_SUITE_P(Values, IrisClamp,
                         testing::Values(IrisCase{-5, 256}, IrisCase{100, 256}, IrisCase{255, 256},
                                         IrisCase{256, 256}, IrisCase{25600, 25600}, IrisCase{25601, 1048576}));

TEST_F(LensTest, IrisRefusedExposureModeLeavesTheIrisAlone) {
    iasim::failOn(0, KEY_EXPOSE_MODE, IA_CMD_OPT_SET);
    EXPECT_FALSE(m_objCtrl.setIrisValue(1000));
    // Refused calls are recorded too, so this loop shows that the position was not even attempted
    // after the mode failed.
    for (const iasim::Call& stCall : iasim::calls()) EXPECT_NE(KEY_IRIS_POSITION, stCall.cmd);
}

// ---- shutter options ----

class ShutterTest : public LensTest {
protected:
    void offer(const std::vector<int>& p_vecItems, int p_nCurrent) {
        // The first item doubles as the default, with 0 standing in for an empty list. The current
        // value is set separately, so a test can choose one the list does not contain.
        iasim::addDynamicParam(0, KEY_MAX_SHUTTER, p_vecItems.empty() ? 0 : p_vecItems[0], p_vecItems);
        iasim::setValue(0, KEY_MAX_SHUTTER, p_nCurrent);
        // Removes whatever the preparation recorded, so the test sees its own calls.
        iasim::clearCalls();
    }
    // Values stored for key 49 by the calls since the last check.
    std::vector<int> shutterSets() {
        std::vector<int> vecOut;
        // Taking the applied commands also empties the record, so each check covers what was sent
        // since the previous one. Commands for other keys are discarded here.
        for (const auto& stCall : takeApplied())
            if (KEY_MAX_SHUTTER == stCall.first) vecOut.push_back(stCall.second);
        return vecOut;
    }
};

TEST_F(ShutterTest, StepsAlongTheOfferedOptions) {
    offer({1, 2, 4, 8}, 4);
    // gtest allows one stdout capture at a time, so flushedStdout() must end this one before
    // another can start.
    testing::internal::CaptureStdout();

    int nIndex = -1;
    EXPECT_TRUE(m_objCtrl.getShutterValue(nIndex));
    // An index into the offered options, not the option itself: 4 is the third of {1, 2, 4, 8}.
    EXPECT_EQ(2, nIndex);

    EXPECT_TRUE(m_objCtrl.shutterUp());
    EXPECT_EQ(std::vector<int>{8}, shutterSets());
    EXPECT_EQ(8u, cached(KEY_MAX_SHUTTER)) << "stored in the current scheme";

    // Stepping starts from the IA library's current value, so it is put back to 4; down then leads
    // to 2 instead of starting from the 8 just applied.
    iasim::setValue(0, KEY_MAX_SHUTTER, 4);
    EXPECT_TRUE(m_objCtrl.shutterDown());
    EXPECT_EQ(std::vector<int>{2}, shutterSets());

    // At either end the current option is applied again.
    Peer::put(m_objCtrl, 0, KEY_MAX_SHUTTER, 4);
    // The current value is now the last option, so up sends 8 again. The cache was set to 4 just
    // before, because storing a value the cache already holds sends nothing and the repeat would
    // not be seen.
    iasim::setValue(0, KEY_MAX_SHUTTER, 8);
    EXPECT_TRUE(m_objCtrl.shutterUp());
    EXPECT_EQ(std::vector<int>{8}, shutterSets());
    // Same preparation for the lower end: the cache must differ from the 1 that down is expected
    // to send again.
    Peer::put(m_objCtrl, 0, KEY_MAX_SHUTTER, 4);
    iasim::setValue(0, KEY_MAX_SHUTTER, 1);
    EXPECT_TRUE(m_objCtrl.shutterDown());
    EXPECT_EQ(std::vector<int>{1}, shutterSets());
    flushedStdout();
}

// The argument is an index: 3 selects 8 and 1 selects 2. Index 4 equals the number of options and
// -1 lies before the first, so both are refused with nothing sent.
TEST_F(ShutterTest, SetByIndexWithinTheList) {
    offer({1, 2, 4, 8}, 4);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(m_objCtrl.setShutterValue(4));
    EXPECT_FALSE(m_objCtrl.setShutterValue(-1));
    EXPECT_TRUE(shutterSets().empty());
    EXPECT_TRUE(m_objCtrl.setShutterValue(3));
    EXPECT_EQ(std::vector<int>{8}, shutterSets());
    EXPECT_TRUE(m_objCtrl.setShutterValue(1));
    EXPECT_EQ(std::vector<int>{2}, shutterSets());
    EXPECT_EQ(2u, cached(KEY_MAX_SHUTTER));
    flushedStdout();
}

TEST_F(ShutterTest, OnlyTheFirstThirtyOptionsCount) {
    std::vector<int> vecItems;
    // Items are 100 to 3500, so an option's index is its value divided by 100, less one: 3000 is
    // at index 29.
    for (int i = 1; i <= 35; ++i) vecItems.push_back(100 * i);
    offer(vecItems, 3000);  // the thirtieth
    testing::internal::CaptureStdout();

    int nIndex = -1;
    EXPECT_TRUE(m_objCtrl.getShutterValue(nIndex));
    EXPECT_EQ(29, nIndex);
    // At the thirtieth the list ends: up applies it again.
    EXPECT_TRUE(m_objCtrl.shutterUp());
    EXPECT_EQ(std::vector<int>{3000}, shutterSets());
    // 3100 is offered at index 30, but it lies past the thirty options the controller keeps, so it
    // cannot be selected.
    EXPECT_FALSE(m_objCtrl.setShutterValue(30));

    iasim::setValue(0, KEY_MAX_SHUTTER, 3100);
    nIndex = -1;
    // A current value among the dropped options is treated like one not offered at all: the call
    // fails and the index keeps its earlier value.
    EXPECT_FALSE(m_objCtrl.getShutterValue(nIndex));
    EXPECT_EQ(-1, nIndex);
    flushedStdout();
}

TEST_F(ShutterTest, EmptyOrForeignListFailsAndStoresNothing) {
    // Key 49 not offered: the option text is empty.
    iasim::setValue(0, KEY_MAX_SHUTTER, 4);
    int nIndex = -1;
    EXPECT_FALSE(m_objCtrl.getShutterValue(nIndex));
    EXPECT_FALSE(m_objCtrl.setShutterValue(0));
    EXPECT_FALSE(m_objCtrl.shutterUp());
    EXPECT_FALSE(m_objCtrl.shutterDown());
    EXPECT_TRUE(shutterSets().empty());
    // Still the value from kSet: neither the failed steps nor the refused index reached the cache.
    EXPECT_EQ(1u, cached(KEY_MAX_SHUTTER));

    // A current value the list does not hold.
    offer({1, 2, 4, 8}, 3);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(m_objCtrl.getShutterValue(nIndex));
    EXPECT_FALSE(m_objCtrl.shutterUp());
    EXPECT_FALSE(m_objCtrl.shutterDown());
    flushedStdout();
    EXPECT_EQ(-1, nIndex);
    EXPECT_TRUE(shutterSets().empty());

    // The list is still offered, but the current value can no longer be read, so there is no
    // position to step from.
    iasim::failOn(0, KEY_MAX_SHUTTER, IA_CMD_OPT_GET);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(m_objCtrl.shutterUp());
    flushedStdout();
}

// ---- typed accessors: cache and store paths ----

struct CacheCase {
    const char* name;
    // A pointer to member, so one loop can call getters that share this signature on the same
    // controller.
    bool (ISensorController::*get)(int&);
    u32 key;
};

TEST_F(LensTest, CacheGettersReadTheirKeys) {
    const CacheCase aCases[] = {
        {"getDNMode", &ISensorController::getDNMode, 144},
        {"getWDRSwitch", &ISensorController::getWDRSwitch, 2368},
        {"getWDRStrength", &ISensorController::getWDRStrength, 2369},
        {"getHLCSwitch", &ISensorController::getHLCSwitch, 112},
        {"getHLCStrength", &ISensorController::getHLCStrength, 113},
        {"getBLCSwitch", &ISensorController::getBLCSwitch, 128},
        {"getBLCStrength", &ISensorController::getBLCStrength, 130},
        {"getDefogSwitch", &ISensorController::getDefogSwitch, 2400},
        {"getDefogStrength", &ISensorController::getDefogStrength, 2401},
        {"get2DSwitch", &ISensorController::get2DSwitch, 2304},
        {"get2DMode", &ISensorController::get2DMode, 2305},
        {"get2DAutoMaxStrength", &ISensorController::get2DAutoMaxStrength, 2306},
        {"get2DManualMaxStrength", &ISensorController::get2DManualMaxStrength, 2307},
        {"get3DSwitch", &ISensorController::get3DSwitch, 2308},
        {"get3DMode", &ISensorController::get3DMode, 2309},
        {"get3DAutoMaxStrength", &ISensorController::get3DAutoMaxStrength, 2312},
        {"get3DManualMaxStrength", &ISensorController::get3DManualMaxStrength, 2313},
        {"getBeaway", &ISensorController::getBeaway, 2385},
        {"getMirrorValue", &ISensorController::getMirrorValue, 2384},
    };
    for (const CacheCase& stCase : aCases) {
        // Each key gets a value of its own, for instance 844 for key 144, so a getter that read a
        // neighbouring key would return the wrong number.
        Peer::put(m_objCtrl, 0, stCase.key, 700 + stCase.key);
        int nVal = -1;
        EXPECT_TRUE((m_objCtrl.*stCase.get)(nVal)) << stCase.name;
        EXPECT_EQ(static_cast<int>(700 + stCase.key), nVal) << stCase.name;
    }
    EXPECT_TRUE(iasim::calls().empty()) << "answered from the cache";
}

// The value is neither in the set nor readable from the IA library. getDNMode reports success all
// the same, so its callers cannot recognise this state by the result; getWDRSwitch reports
// failure.
TEST(AccessorsUnreadable, OnlyGetDNModeAnswersTrue) {
    TestRoot objRoot;
    ISensorController objCtrl;
    // A set without either key; the IA library cannot read them either.
    Peer::layOut(objCtrl, 4, {{8000, 0}, {8001, 0}, {8002, 0}, {8003, 24}, {8004, 0}});
    Peer::curScheme(objCtrl) = 0;
    iasim::failOn(0, KEY_DN_MODE, IA_CMD_OPT_GET);
    iasim::failOn(0, KEY_WDR_MODE, IA_CMD_OPT_GET);
    testing::internal::CaptureStdout();
    int nVal = 0;
    EXPECT_TRUE(objCtrl.getDNMode(nVal));
    EXPECT_FALSE(objCtrl.getWDRSwitch(nVal));
    flushedStdout();
}

struct StoreCase {
    const char* name;
    // The lambdas take the value by copy and pass a named variable on, which binds whether the
    // setter takes an int or a reference to one.
    std::function<bool(ISensorController&, int)> set;
    u32 key;
};

TEST_F(LensTest, StoreSettersStoreUnderTheirKeys) {
    const StoreCase aCases[] = {
        {"setDNMode", [](ISensorController& c, int v) { return c.setDNMode(v); }, 144},
        {"setWDRStrength", [](ISensorController& c, int v) { return c.setWDRStrength(v); }, 2369},
        {"setHLCSwitch", [](ISensorController& c, int v) { return c.setHLCSwitch(v); }, 112},
        {"setHLCStrength", [](ISensorController& c, int v) { return c.setHLCStrength(v); }, 113},
        {"setBLCSwitch", [](ISensorController& c, int v) { return c.setBLCSwitch(v); }, 128},
        {"setBLCStrength", [](ISensorController& c, int v) { return c.setBLCStrength(v); }, 130},
        {"setDefogSwitch", [](ISensorController& c, int v) { return c.setDefogSwitch(v); }, 2400},
        {"setDefogStrength", [](ISensorController& c, int v) { return c.setDefogStrength(v); }, 2401},
        {"set2DSwitch", [](ISensorController& c, int v) { return c.set2DSwitch(v); }, 2304},
        {"set2DMode", [](ISensorController& c, int v) { return c.set2DMode(v); }, 2305},
        {"set2DAutoMaxStrength", [](ISensorController& c, int v) { return c.set2DAutoMaxStrength(v); }, 2306},
        {"set2DManualMaxStrength", [](ISensorController& c, int v) { return c.set2DManualMaxStrength(v); }, 2307},
        {"set3DSwitch", [](ISensorController& c, int v) { return c.set3DSwitch(v); }, 2308},
        {"set3DMode", [](ISensorController& c, int v) { return c.set3DMode(v); }, 2309},
        {"set3DAutoMaxStrength", [](ISensorController& c, int v) { return c.set3DAutoMaxStrength(v); }, 2312},
        {"set3DManualMaxStrength", [](ISensorController& c, int v) { return c.set3DManualMaxStrength(v); }, 2313},
        {"setWhiteMode", [](ISensorController& c, int v) { return c.setWhiteMode(v); }, 171},
        {"setLightType", [](ISensorController& c, int v) { return c.setLightType(v); }, 224},
    };
    for (const StoreCase& stCase : aCases) {
        // Differs from what kSet holds for these keys, so each store has something to send. It is
        // also the highest light type accepted.
        const int nVal = 3;
        EXPECT_TRUE(stCase.set(m_objCtrl, nVal)) << stCase.name;
        EXPECT_EQ(static_cast<u32>(nVal), cached(stCase.key)) << stCase.name;
        // Kept because the command sent last is needed for the refusal below, and taking the list
        // has emptied it.
        const Applied vecSent = takeApplied();
        EXPECT_FALSE(vecSent.empty()) << stCase.name << " applied through the dispatch";
        // A refusing IA library: the store fails and the cache stays.
        if (!vecSent.empty()) {
            // Refuses the command actually sent, which need not carry the number of the stored
            // key.
            iasim::failOn(0, vecSent.back().first, IA_CMD_OPT_SET);
            // 2 differs from the cached 3, so the setter must try to send it, and it is within the
            // range of setLightType.
            EXPECT_FALSE(stCase.set(m_objCtrl, 2)) << stCase.name;
            EXPECT_EQ(3u, cached(stCase.key)) << stCase.name;
            // Without this the refusal would carry over to the cases that follow.
            iasim::clearFailures();
            iasim::clearCalls();
        }
    }
}

// The two setters whose keys have video-coupled handlers, on an initialised
// channel with its video module.
TEST(AccessorsVideoCoupled, WdrAndCorridorGoThroughTheirHandlers) {
    TestRoot objRoot;
    ControllerFixture fx(objRoot);
    // Drops notifications left from the fixture's start-up, so one found later comes from the
    // setter under test.
    fx.video().clearNotifications();
    struct {
        const char* name;
        bool (ISensorController::*set)(int&);
        bool (ISensorController::*get)(int&);
        int key;
    } const aCases[] = {
        {"WDR", &ISensorController::setWDRSwitch, &ISensorController::getWDRSwitch, KEY_WDR_MODE},
        {"corridor", &ISensorController::setBeaway, &ISensorController::getBeaway, KEY_BEAWAY},
    };
    for (const auto& stCase : aCases) {
        // A variable and not a literal, because these setters take a non-const reference.
        int nVal = 1;
        EXPECT_TRUE((fx.ctrl().*stCase.set)(nVal)) << stCase.name;
        int nRead = -1;
        EXPECT_TRUE((fx.ctrl().*stCase.get)(nRead)) << stCase.name;
        EXPECT_EQ(1, nRead) << stCase.name;
        bool bNotified = false;
        // Looks for a match among the notifications, so a handler may send others as well without
        // failing the test.
        for (const auto& stNote : fx.video().takeNotifications())
            bNotified = bNotified || (stCase.key == stNote.key && 1 == stNote.value);
        EXPECT_TRUE(bNotified) << stCase.name;
    }
}

// The range check comes before anything is sent or stored: 4 and -1 sit just outside 0 to 3, and
// the cache keeps the 0 from kSet. The accepted 3 afterwards shows that refusals leave the setter
// usable.
TEST_F(LensTest, LightTypeOutsideZeroToThreeIsRefusedBeforeAnyCall) {
    for (int nType : {4, -1, 1000}) {
        EXPECT_FALSE(m_objCtrl.setLightType(nType)) << nType;
        EXPECT_TRUE(iasim::calls().empty()) << nType;
        EXPECT_EQ(0u, cached(KEY_LIGHT_TYPE));
    }
    EXPECT_TRUE(m_objCtrl.setLightType(3));
    EXPECT_EQ(3u, cached(KEY_LIGHT_TYPE));
}

// ---- infrared and white light ----

struct LightCase {
    const char* name;
    bool infrared;      // setIRSwitch (true) or setWhiteSwitch (false)
    int value;
    // Set apart from the cache on purpose: the cache says the other light is on in each case, so
    // only this value can explain whether an off command is sent.
    int otherLive;      // the other light's switch as the IA library reports it
    bool otherRead;     // its switch is read
    Applied sent;       // in order
};

class LightExclusion : public LensTest, public testing::WithParamInterface<LightCase> {};

TEST_P(LightExclusion, OnSwitchesTheOtherOffFirst) {
    const LightCase& stCase = GetParam();
    // Cache: infrared off, white light on; the live state as the case says.
    Peer::put(m_objCtrl, 0, KEY_IR_SWITCH, stCase.infrared ? 0 : 1);
    // The light under test starts as off in the cache and the other one as on.
    Peer::put(m_objCtrl, 0, KEY_WHITE_SWITCH, stCase.infrared ? 1 : 0);
    // Command 168 reports the white light and 160 the infrared light; the one planted here belongs
    // to the light not being set.
    iasim::setValue(0, stCase.infrared ? 168 : 160, stCase.otherLive);
    iasim::clearCalls();

    EXPECT_TRUE(stCase.infrared ? m_objCtrl.setIRSwitch(stCase.value) : m_objCtrl.setWhiteSwitch(stCase.value));
    bool bRead = false;
    for (const iasim::Call& stCall : iasim::callsFor(0, IA_CMD_OPT_GET))
        bRead = bRead || stCall.cmd == (stCase.infrared ? 168 : 160);
    // The other light needs to be asked just when this one is set to 1, so a needless read fails
    // the test as much as a missing one.
    EXPECT_EQ(stCase.otherRead, bRead);
    EXPECT_EQ(stCase.sent, takeApplied());
    EXPECT_EQ(static_cast<u32>(stCase.value), cached(stCase.infrared ? KEY_IR_SWITCH : KEY_WHITE_SWITCH));
}

// Value 1 reads the other light and, if it is on, sends its off command before this light's on
// command, so the two do not overlap. With the other light off, a single command goes out. Value 2
// is sent without looking at the other light. Value 0 matches the cache, so nothing is sent or
// read.
INSTANTIATE_TEST_SUITE_P(
    Lights, LightExclusion,
    testing::Values(LightCase{"IrOnWhiteOn", true, 1, 1, true, {{168, 0}, {160, 1}}},
                    LightCase{"IrOnWhiteOff", true, 1, 0, true, {{160, 1}}},
                    LightCase{"IrOff", true, 0, 1, false, {}},  // cache holds 0 already: nothing to send
                    LightCase{"IrTwo", true, 2, 1, false, {{160, 2}}},
                    LightCase{"WhiteOnIrOn", false, 1, 1, true, {{160, 0}, {168, 1}}},
                    LightCase{"WhiteOnIrOff", false, 1, 0, true, {{168, 1}}},
                    LightCase{"WhiteOff", false, 0, 1, false, {}}),
    [](const testing::TestParamInfo<LightCase>& p_stInfo) { return std::string(p_stInfo.param.name); });

// If the other light's state is unknown, neither light may be switched. White light is already 1
// in the cache and the call still fails, so the read comes before any comparison with the cached
// value.
TEST_F(LensTest, UnreadableOtherLightStoresNothing) {
    iasim::failOn(0, 168, IA_CMD_OPT_GET);
    EXPECT_FALSE(m_objCtrl.setIRSwitch(1));
    iasim::clearFailures();
    iasim::failOn(0, 160, IA_CMD_OPT_GET);
    EXPECT_FALSE(m_objCtrl.setWhiteSwitch(1));
    EXPECT_TRUE(takeApplied().empty());
    EXPECT_EQ(0u, cached(KEY_IR_SWITCH));
    EXPECT_EQ(1u, cached(KEY_WHITE_SWITCH));
}

// ---- direct path ----

TEST_F(LensTest, DirectAccessorsUseTheirCommandAndOption) {
    struct DirectCase {
        const char* name;
        std::function<bool(ISensorController&)> call;
        int cmd;
        int opt;
    };
    // These calls go straight to the IA library, so the numbers are its commands, which can differ
    // from the stored keys: setWhiteMode stores under 171, while getWhiteMode asks 169.
    // getCmdExecStatus uses the command passed in and differs by its option.
    const DirectCase aCases[] = {
        {"getDNState", [](ISensorController& c) { int v; return c.getDNState(v); }, 153, IA_CMD_OPT_GET},
        {"setDNState", [](ISensorController& c) { return c.setDNState(1); }, 153, IA_CMD_OPT_SET},
        {"getWDR", [](ISensorController& c) { int v; return c.getWDR(v); }, 2368, IA_CMD_OPT_GET},
        {"getIRSwitch", [](ISensorController& c) { int v; return c.getIRSwitch(v); }, 160, IA_CMD_OPT_GET},
        {"getWhiteSwitch", [](ISensorController& c) { int v; return c.getWhiteSwitch(v); }, 168, IA_CMD_OPT_GET},
        {"getWhiteMode", [](ISensorController& c) { int v; return c.getWhiteMode(v); }, 169, IA_CMD_OPT_GET},
        {"getLightType", [](ISensorController& c) { int v; return c.getLightType(v); }, 224, IA_CMD_OPT_GET},
        {"getAFStatistic", [](ISensorController& c) { unsigned v; return c.getAFStatistic(v); }, 1648, IA_CMD_OPT_GET},
        {"getHeatStatus", [](ISensorController& c) { bool v; return c.getHeatStatus(v); }, 1606, IA_CMD_OPT_GET},
        {"getTempValue", [](ISensorController& c) { int v; return c.getTempValue(v); }, 1607, IA_CMD_OPT_GET},
        {"setExposureStrategy", [](ISensorController& c) { int v = 2; return c.setExposureStrategy(v); }, 225,
         IA_CMD_OPT_SET},
        {"setIrLedInfo", [](ISensorController& c) { int a[4] = {1, 2, 3, 4}; return c.setIrLedInfo(a); }, 178,
         IA_CMD_OPT_SET},
        {"getCmdExecStatus", [](ISensorController& c) { int v; return c.getCmdExecStatus(34, v); }, 34,
         IA_CMD_OPT_GET_EXEC_STATUS},
        {"getAutoExposureInfo", [](ISensorController& c) { int a, b, d; return c.getAutoExposureInfo(a, b, d); }, 17,
         IA_CMD_OPT_GET},
        {"getCameraVerInf", [](ISensorController& c) { std::string s; return c.getCameraVerInf(s); }, 2496,
         IA_CMD_OPT_GET},
    };
    for (const DirectCase& stCase : aCases) {
        iasim::clearCalls();
        EXPECT_TRUE(stCase.call(m_objCtrl)) << stCase.name;
        const std::vector<iasim::Call> vecCalls = iasim::calls();
        // Exactly one call, with no second query or retry. Fatal on a mismatch because the next
        // lines read the first element.
        ASSERT_EQ(1u, vecCalls.size()) << stCase.name;
        EXPECT_EQ(stCase.cmd, vecCalls[0].cmd) << stCase.name;
        EXPECT_EQ(stCase.opt, vecCalls[0].opt) << stCase.name;
        // Refuses the same command and option that was just seen, so the false result must come
        // from that one call.
        iasim::failOn(0, stCase.cmd, stCase.opt);
        EXPECT_FALSE(stCase.call(m_objCtrl)) << stCase.name << " refused";
        iasim::clearFailures();
    }
    EXPECT_EQ(0u, cached(KEY_LIGHT_TYPE)) << "the sets are not touched";
}

// ---- a single value where the IA library has a record ----

// The IA library may keep any command as a record (the parameter-range record
// at most): every single value travels in the first word of a zeroed buffer
// of that size, and a getter reads the answer's first word.
struct RecordCase {
    const char* name;
    // Commands the simulation answers with the largest record and a first word of 7. A case lists
    // both commands where the call sends two.
    std::vector<int> cmds;                        // made record commands
    std::function<bool(ISensorController&)> call;  // true: succeeded, a getter read 7
};
// gtest prints the parameter through this overload found next to the type, so a failure shows the
// case name and not the object's bytes.
void PrintTo(const RecordCase& p_stCase, std::ostream* p_pOs) { *p_pOs << p_stCase.name; }

class RecordCommands : public LensTest, public testing::WithParamInterface<RecordCase> {};

TEST_P(RecordCommands, ValueTravelsInTheFirstWordOfAZeroedRecord) {
    const RecordCase& stCase = GetParam();
    answerWithLargestRecords(stCase.cmds, 7);
    // Needed by getShutterValue, which looks for the current 7 among the offered options and finds
    // it at index 1. The other cases run with it in place too.
    iasim::addDynamicParam(0, KEY_MAX_SHUTTER, 3, {3, 7});
    iasim::clearCalls();
    EXPECT_TRUE(stCase.call(m_objCtrl));
    // Covers the sending calls. A getter makes no set call, so the loop has nothing to check there
    // and the returned 7 is the test. The macro stops this test when the helper fails fatally,
    // which would otherwise end only the helper.
    for (const iasim::Call& stCall : iasim::callsFor(0, IA_CMD_OPT_SET))
        ASSERT_NO_FATAL_FAILURE(expectZeroedLargestRecord(stCall));
}

// Turns a getter with an int output into the yes-or-no call a RecordCase needs: it must succeed
// and deliver 7.
template <class Getter>
std::function<bool(ISensorController&)> reads7(Getter p_fnGet) {
    // Captured by copy, because the returned function outlives the parameter.
    return [p_fnGet](ISensorController& c) {
        // Starts at 0 so that 7 can come only from the getter.
        int nVal = 0;
        return p_fnGet(c, nVal) && 7 == nVal;
    };
}

// Where the output is not a plain int, the case has its own check: getHeatStatus turns 7 into
// true, getAFStatistic is unsigned, and getZoomValue is judged by its position, not by the ratio
// derived from it.
INSTANTIATE_TEST_SUITE_P(
    Paths, RecordCommands,
    testing::Values(
        RecordCase{"getDNState", {153}, reads7([](ISensorController& c, int& v) { return c.getDNState(v); })},
        RecordCase{"setDNState", {153}, [](ISensorController& c) { return c.setDNState(1); }},
        RecordCase{"getWDR", {2368}, reads7([](ISensorController& c, int& v) { return c.getWDR(v); })},
        RecordCase{"getIRSwitch", {160}, reads7([](ISensorController& c, int& v) { return c.getIRSwitch(v); })},
        RecordCase{"getWhiteSwitch", {168}, reads7([](ISensorController& c, int& v) { return c.getWhiteSwitch(v); })},
        RecordCase{"getWhiteMode", {169}, reads7([](ISensorController& c, int& v) { return c.getWhiteMode(v); })},
        RecordCase{"getLightType", {224}, reads7([](ISensorController& c, int& v) { return c.getLightType(v); })},
        RecordCase{"getAFStatistic", {1648},
                   [](ISensorController& c) { unsigned v = 0; return c.getAFStatistic(v) && 7u == v; }},
        RecordCase{"getHeatStatus", {1606}, [](ISensorController& c) { bool v = false; return c.getHeatStatus(v) && v; }},
        RecordCase{"getTempValue", {1607}, reads7([](ISensorController& c, int& v) { return c.getTempValue(v); })},
        RecordCase{"setExposureStrategy", {225}, [](ISensorController& c) { int v = 2; return c.setExposureStrategy(v); }},
        RecordCase{"focusFar", {1536, 1554}, [](ISensorController& c) { return c.focusFar(); }},
        RecordCase{"focusNear", {1536, 1553}, [](ISensorController& c) { return c.focusNear(); }},
        RecordCase{"irisUp", {16, 83}, [](ISensorController& c) { return c.irisUp(); }},
        RecordCase{"irisDown", {16, 84}, [](ISensorController& c) { return c.irisDown(); }},
        RecordCase{"setIrisValue", {16, 82}, [](ISensorController& c) { return c.setIrisValue(300); }},
        RecordCase{"zoomIn", {1569}, [](ISensorController& c) { return c.zoomIn(); }},
        RecordCase{"zoomOut", {1570}, [](ISensorController& c) { return c.zoomOut(); }},
        RecordCase{"setZoomValue", {1568}, [](ISensorController& c) { return c.setZoomValue(2300); }},
        RecordCase{"setPTZRunState", {1632}, [](ISensorController& c) { return c.setPTZRunState(2); }},
        RecordCase{"setFocusValue", {1552}, [](ISensorController& c) { return c.setFocusValue(777); }},
        RecordCase{"setFocusMode", {1536}, [](ISensorController& c) { return c.setFocusMode(2); }},
        RecordCase{"getZoomValue", {1568},
                   [](ISensorController& c) { int p = 0, r = 0; return c.getZoomValue(p, r) && 7 == p; }},
        RecordCase{"getFocusValue", {1552}, reads7([](ISensorController& c, int& v) { return c.getFocusValue(v); })},
        RecordCase{"getFocusMode", {1536}, reads7([](ISensorController& c, int& v) { return c.getFocusMode(v); })},
        RecordCase{"getFocus", {1603}, reads7([](ISensorController& c, int& v) { return c.getFocus(v); })},
        RecordCase{"getIrisValue", {82}, reads7([](ISensorController& c, int& v) { return c.getIrisValue(v); })},
        // The IA library's current shutter, 7, is the second option offered.
        RecordCase{"getShutterValue", {KEY_MAX_SHUTTER},
                   [](ISensorController& c) { int i = -1; return c.getShutterValue(i) && 1 == i; }}),
    [](const testing::TestParamInfo<RecordCase>& p_stInfo) { return std::string(p_stInfo.param.name); });

TEST_F(LensTest, StatusQueriesConvertTheirAnswers) {
    // Any number but 0 and 1 would do here: the point is that 5 becomes true, not just 1.
    iasim::setValue(0, IA_CMD_HEAT_STATUS, 5);
    bool bHeat = false;
    EXPECT_TRUE(m_objCtrl.getHeatStatus(bHeat));
    EXPECT_TRUE(bHeat);
    iasim::setValue(0, IA_CMD_HEAT_STATUS, 0);
    EXPECT_TRUE(m_objCtrl.getHeatStatus(bHeat));
    EXPECT_FALSE(bHeat);

    // The execution status is kept apart from the command's value, so the 7 has to be fetched with
    // the status option.
    iasim::setExecStatus(0, 2368, 7);
    int nStatus = 0;
    EXPECT_TRUE(m_objCtrl.getCmdExecStatus(2368, nStatus));
    EXPECT_EQ(7, nStatus);

    const int anAe[3] = {10, 20, 30};
    iasim::setRecord(0, IA_CMD_AE_INFO, anAe, sizeof(anAe));
    int nP1 = 0, nP2 = 0, nP3 = 0;
    EXPECT_TRUE(m_objCtrl.getAutoExposureInfo(nP1, nP2, nP3));
    // The outputs are not in record order: the first takes the third word, 30, the second takes
    // the first word, 10, and the third takes the second word, 20. Three different numbers make a
    // swapped pair visible.
    EXPECT_EQ(30, nP1);
    EXPECT_EQ(10, nP2);
    EXPECT_EQ(20, nP3);
    iasim::failOn(0, IA_CMD_AE_INFO, IA_CMD_OPT_GET);
    // Sets all three outputs to a marker, since they still hold the earlier answer; a refused read
    // must write none of them.
    nP1 = nP2 = nP3 = -1;
    EXPECT_FALSE(m_objCtrl.getAutoExposureInfo(nP1, nP2, nP3));
    EXPECT_EQ(-1, nP1);
    EXPECT_EQ(-1, nP2);
    EXPECT_EQ(-1, nP3);
}

TEST_F(LensTest, CameraVersionTakesAtMostFiftyCharacters) {
    // Fills all fifty characters and leaves no terminating zero in the record, so the getter has
    // to end the text itself.
    const std::string strFull(50, 'V');
    iasim::setRecord(0, IA_CMD_CAMERA_VERSION, strFull.data(), strFull.size());
    std::string strVersion = "old";
    EXPECT_TRUE(m_objCtrl.getCameraVerInf(strVersion));
    EXPECT_EQ(strFull, strVersion);

    const char szShort[] = "IPC-1.2.3";
    // sizeof counts the terminating zero, so ten bytes are stored. The shorter text must replace
    // the earlier fifty characters without any of them trailing behind it.
    iasim::setRecord(0, IA_CMD_CAMERA_VERSION, szShort, sizeof(szShort));
    EXPECT_TRUE(m_objCtrl.getCameraVerInf(strVersion));
    EXPECT_EQ("IPC-1.2.3", strVersion);

    iasim::failOn(0, IA_CMD_CAMERA_VERSION, IA_CMD_OPT_GET);
    EXPECT_FALSE(m_objCtrl.getCameraVerInf(strVersion));
    EXPECT_EQ("IPC-1.2.3", strVersion);
}

// The zoom and focus lock also covers commands 1606 and 1607. Both queries report success without
// asking, and the temperature keeps the -1 passed in, so a caller must not take success as proof
// of a fresh reading.
TEST_F(LensTest, HeaterAndTemperatureUnderTheLockReadNothing) {
    iasim::setValue(0, IA_CMD_TEMP_VALUE, 40);
    lockZoomFocus(m_objCtrl, true);
    int nTemp = -1;
    bool bHeat = true;
    EXPECT_TRUE(m_objCtrl.getTempValue(nTemp));
    EXPECT_TRUE(m_objCtrl.getHeatStatus(bHeat));
    EXPECT_EQ(-1, nTemp);
    EXPECT_TRUE(iasim::calls().empty());
}

// ---- sensor self-check ----

struct CheckCase {
    const char* ids;
    // The fourth word goes out as 0 and is where the IA library puts its answer.
    std::vector<int> words;  // the record sent: a, b, c, result
    int opt;
    const char* textAfter;   // the string after the call
};

class SensorCheck : public LensTest, public testing::WithParamInterface<CheckCase> {};

TEST_P(SensorCheck, SendsTheRequestWordsWithTheOptionOfB) {
    const CheckCase& stCase = GetParam();
    iasim::setSensorCheckResult(0, 42);
    // A copy that can change, because the call may replace the request text with the result.
    std::string strIds = stCase.ids;
    EXPECT_EQ(0, m_objCtrl.SensorCheck(strIds));
    EXPECT_EQ(stCase.textAfter, strIds);

    const std::vector<iasim::Call> vecCalls = iasim::calls();
    ASSERT_EQ(1u, vecCalls.size());
    EXPECT_EQ(IA_CMD_SENSOR_CHECK, vecCalls[0].cmd);
    EXPECT_EQ(stCase.opt, vecCalls[0].opt);
    // Four words of four bytes. Fatal on a mismatch, since the loop below reads each of them.
    ASSERT_EQ(16u, vecCalls[0].data.size());
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(stCase.words[i], vecCalls[0].word(i)) << "word " << i;
}

// The second number picks the option: 2 reads, and the string becomes the result 42; 1 or a
// missing number sends a set, and the string stays as it was. Missing numbers count as 0, so
// "(5,2)" sends 5, 2, 0. Numbers after the third are ignored and do not reach the result word:
// "(1,2,3,4,5)" sends 1, 2, 3, 0.
INSTANTIATE_TEST_SUITE_P(Requests, SensorCheck,
                         testing::Values(CheckCase{"(5,2,7)", {5, 2, 7, 0}, IA_CMD_OPT_GET, "42"},
                                         CheckCase{"(5,1,7)", {5, 1, 7, 0}, IA_CMD_OPT_SET, "(5,1,7)"},
                                         CheckCase{"(5,2)", {5, 2, 0, 0}, IA_CMD_OPT_GET, "42"},
                                         CheckCase{"(9)", {9, 0, 0, 0}, IA_CMD_OPT_SET, "(9)"},
                                         CheckCase{"(1,2,3,4,5)", {1, 2, 3, 0}, IA_CMD_OPT_GET, "42"}));

// A refusal hands back the IA library's own status, -3 here. A list without parentheses is
// different: it is printed, nothing is sent, the string stays as it was and the return value is 0,
// the same as for success.
TEST_F(LensTest, SensorCheckRefusalsAndBadLists) {
    iasim::failOn(0, IA_CMD_SENSOR_CHECK, IA_CMD_OPT_GET, -3);
    std::string strIds = "(5,2,7)";
    EXPECT_EQ(-3, m_objCtrl.SensorCheck(strIds));
    EXPECT_EQ("0", strIds) << "the result word's text whatever the status";

    // The refused request above was recorded, and the check at the end expects no calls.
    iasim::clearCalls();
    strIds = "5,2,7";
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, m_objCtrl.SensorCheck(strIds));
    const std::string strOut = flushedStdout();
    EXPECT_NE(std::string::npos, strOut.find(" getParameters fail p_strIds = 5,2,7 \n")) << strOut;
    // Position 0 means that the output starts with the source file name, not just that it contains
    // it.
    EXPECT_EQ(0u, strOut.find("SensorAccessors.cpp")) << strOut;
    EXPECT_EQ("5,2,7", strIds);
    EXPECT_TRUE(iasim::calls().empty());
}

// ---- parameter ranges ----

class RangeTest : public LensTest {};

TEST_F(RangeTest, ItemsAppendedAsRangeText) {
    iasim::addDynamicParam(0, KEY_MAX_SHUTTER, 2, {1, 2, 3});
    int nDefault = -1;
    // Text already in the string is kept: the items 1, 2, 3 are joined with blanks and added
    // directly behind it, giving "abc1 2 3". Callers who want the range alone must pass an empty
    // string.
    std::string strRange = "abc";
    testing::internal::CaptureStdout();
    EXPECT_TRUE(m_objCtrl.getSensorParamRange(KEY_MAX_SHUTTER, nDefault, strRange));
    EXPECT_EQ("cmd=49 DefaltParam=2 strParamRange=abc1 2 3\n", flushedStdout());
    EXPECT_EQ(2, nDefault);
    EXPECT_EQ("abc1 2 3", strRange);
}

TEST_F(RangeTest, EligibleKeysOnlyWhenListed) {
    // Each key gets its own number as default and the negative of it as its one item, so an answer
    // taken from another key's record would show.
    for (int nKey : {49, 50, 51, 55, 56, 82, 1537}) iasim::addDynamicParam(0, nKey, nKey, {-nKey});
    iasim::addDynamicParam(0, KEY_BRIGHTNESS, 5, {1, 2});
    testing::internal::CaptureStdout();
    for (int nKey : {49, 50, 51, 55, 56, 82, 1537}) {
        int nDefault = 0;
        std::string strRange;
        EXPECT_TRUE(m_objCtrl.getSensorParamRange(nKey, nDefault, strRange)) << nKey;
        EXPECT_EQ(nKey, nDefault);
        EXPECT_EQ(std::to_string(-nKey), strRange);
    }
    flushedStdout();

    // Listed but not eligible, and eligible but not listed.
    iasim::clearDynamicParams(0);
    iasim::addDynamicParam(0, KEY_BRIGHTNESS, 5, {1, 2});
    // Key 34 is listed but not among the eligible keys; key 49 is eligible but no longer listed.
    // Either way the call fails and leaves both outputs as they were.
    for (int nKey : {34, 49}) {
        int nDefault = -7;
        std::string strRange = "keep";
        EXPECT_FALSE(m_objCtrl.getSensorParamRange(nKey, nDefault, strRange)) << nKey;
        EXPECT_EQ(-7, nDefault);
        EXPECT_EQ("keep", strRange);
    }
}

TEST_F(RangeTest, ZeroItemsOrMinMaxType) {
    // An eligible key with an empty item list still succeeds: the default 9 is delivered and the
    // range text is empty.
    iasim::addDynamicParam(0, KEY_MIN_SHUTTER, 9, {});
    // Described by a minimum and a maximum instead of items. The call returns true but prints
    // nothing and leaves the default at -7, so true alone does not mean that the outputs were
    // filled.
    iasim::addDynamicParam(0, KEY_IRIS_POSITION, 300, {}, 1, 256, 25600);
    int nDefault = -7;
    std::string strRange;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(m_objCtrl.getSensorParamRange(KEY_MIN_SHUTTER, nDefault, strRange));
    EXPECT_EQ("cmd=51 DefaltParam=9 strParamRange=\n", flushedStdout());
    EXPECT_EQ(9, nDefault);
    EXPECT_EQ("", strRange);

    nDefault = -7;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(m_objCtrl.getSensorParamRange(KEY_IRIS_POSITION, nDefault, strRange));
    EXPECT_EQ("", flushedStdout());
    EXPECT_EQ(-7, nDefault) << "a min/max range is not handed out";
}

// The lock drops the query for the range record, which then stays zeroed: the default becomes 0
// rather than 4, and no items appear although three are offered. The call still returns true.
TEST_F(RangeTest, FocusLimitUnderTheLockIsClearedRecord) {
    iasim::addDynamicParam(0, KEY_AUTO_FOCUS_NEAR_LIMIT, 4, {1, 2, 3});
    lockZoomFocus(m_objCtrl, true);
    int nDefault = -7;
    std::string strRange;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(m_objCtrl.getSensorParamRange(KEY_AUTO_FOCUS_NEAR_LIMIT, nDefault, strRange));
    EXPECT_EQ("cmd=1537 DefaltParam=0 strParamRange=\n", flushedStdout());
    EXPECT_EQ(0, nDefault);
    EXPECT_EQ("", strRange);
}

TEST_F(RangeTest, FailedListQueryIsReported) {
    iasim::addDynamicParam(0, KEY_MAX_SHUTTER, 2, {1, 2, 3});
    // Key 49 is eligible and offered, so the failure can come only from the command list being
    // refused.
    iasim::failOn(0, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET);
    int nDefault = -7;
    std::string strRange;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(m_objCtrl.getSensorParamRange(KEY_MAX_SHUTTER, nDefault, strRange));
    EXPECT_NE(std::string::npos, flushedStdout().find("Assertion failed"));
}
