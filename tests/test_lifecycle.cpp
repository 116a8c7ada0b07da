// init and uinit of one channel: version stamp, scheme files, detail hints,
// the first scheme, the video module's feature answers and the states.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <functional>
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
#include "platform/sy_system.h"
#include "platform/NorvHostSim.h"

namespace {

using Peer = ISensorControllerPeer;

const char* const kStamp = camerapaths::kVersionFile;
const char* const kErrorLog = camerapaths::kErrorLogFile;
// The text is compared character by character, so the run of spaces and the final newline count.
// The stored version is the one value filled in; the 8 is fixed text and has to agree with the
// first stamp byte the tests expect.
const char kVersionWarning[] =
    "check the sensor version,   local(%u) --> libcalvetta.so(8), source the cmd: rm -rf "
    "/mnt/mtd/code/config*/sensor*\n";

// The filled-in text is well under 256 characters even with a ten-digit version, so snprintf does
// not cut it and a comparison covers the whole warning.
std::string versionWarning(unsigned p_nLocal) {
    char szText[256];
    snprintf(szText, sizeof(szText), kVersionWarning, p_nLocal);
    return szText;
}

// Builds the exact shell command that the history must hold for an ordinary channel. The prefix
// puts the path under the test's root, and the pattern [0-3] covers the four scheme files of that
// one channel, so another channel's files do not match.
std::string deleteCommand(int p_nChannel) {
    return "rm -rf " + NorvFileRoot::shellPrefix() + "/mnt/mtd/code/config*/sensor" + std::to_string(p_nChannel) +
           "_[0-3].cfg";
}

// Lays down the files of a fresh init, then takes that controller down.
void createFiles(TestRoot& p_objRoot, const ControllerOptions& p_stOptions) {
    // The constructor runs init because withoutInit is not asked for, and the object dies at the
    // closing brace. What stays behind is the files under the root, so a second fixture on the
    // same root can edit them before its own init.
    ControllerFixture objFirst(p_objRoot, p_stOptions);
}

}  // namespace

// With no stamp file the stored version counts as 0, which takes init through its longest path:
// warning, delete command, new scheme files, new stamp, then scheme 0 sent to the hardware.
TEST(LifecycleInit, FreshCameraWarnsDeletesCreatesFilesAndAppliesSchemeZero) {
    TestRoot objRoot;
    objRoot.setDebugFile({"4"});
    // Capturing has to start before the fixture is built, since its constructor already runs init
    // and prints the warning.
    testing::internal::CaptureStdout();
    // The style's rule is "timed"; the files made for a fresh camera still say "fixed".
    ControllerFixture fx(objRoot, ControllerOptions().withStyle(ControllerFixture::defaultStyle(1)));
    const std::string strOut = flushedStdout();

    EXPECT_TRUE(contains(strOut, versionWarning(0))) << strOut;
    EXPECT_TRUE(contains(objRoot.read(kErrorLog), versionWarning(0)));
    EXPECT_EQ(std::vector<std::string>{deleteCommand(1)}, sy_system_history());

    const std::vector<KeyVal> vecScheme0 = fx.readScheme(0);
    ASSERT_GE(vecScheme0.size(), 5u);
    // A scheme file is nothing but records of eight bytes, with no header or trailer, so its size
    // gives the record count.
    EXPECT_EQ(vecScheme0.size() * 8, objRoot.readBytes(fx.schemeFile(0)).size());
    for (u32 i = 0; i < 5; ++i) EXPECT_EQ(8000 + i, vecScheme0[i].key);
    // The style was built with scheme mode 1, so a 0 here shows that init overrode the style's
    // value for a fresh camera instead of copying it.
    EXPECT_EQ(0u, keyValueOf(vecScheme0, KEY_SCHEME_MODE));
    EXPECT_EQ(50u, keyValueOf(vecScheme0, KEY_BRIGHTNESS));
    EXPECT_EQ(128u, keyValueOf(vecScheme0, KEY_SATURATION));
    for (u32 s = 1; s < 4; ++s) EXPECT_EQ(objRoot.readBytes(fx.schemeFile(0)), objRoot.readBytes(fx.schemeFile(s))) << s;
    EXPECT_FALSE(objRoot.exists(fx.schemeFile(4)));
    EXPECT_EQ((std::vector<unsigned char>{8, 0, 0, 0}), objRoot.readBytes(kStamp));

    int nScheme = -1;
    fx.ctrl().getParamScheme(nScheme);
    EXPECT_EQ(0, nScheme);
    // The simulator counts channels from zero, so the controller of channel 1 is looked up as 0.
    // These checks show that the values reached the hardware side and not just the files.
    EXPECT_EQ(50, iasim::value(0, KEY_BRIGHTNESS));
    EXPECT_EQ(128, iasim::value(0, KEY_SATURATION));
    EXPECT_EQ(50, iasim::value(0, KEY_CONTRAST));
    EXPECT_FALSE(Peer::timedScheme(fx.ctrl()));
    EXPECT_FALSE(Peer::dnScheme(fx.ctrl()));
}

// One stamp content and what init must make of it. The stamp is written as raw bytes so that files
// shorter or longer than four bytes can be tried.
struct StampCase {
    const char* name;
    std::vector<unsigned char> stamp;  // empty: no stamp file
    bool deletes;
    int local;  // stored version in the warning; -1 when not checked
};

class LifecycleStamp : public testing::TestWithParam<StampCase> {};

// One refused entry must cost only itself: init still succeeds, the entries behind it are still
// sent, and the refused value is not remembered as if the hardware had it.
TEST(LifecycleInit, RefusedEntryDoesNotStopTheFirstApplication) {
    TestRoot objRoot;
    // The refusal is set up before init, because init is what sends the first scheme.
    iasim::failOn(0, KEY_SATURATION, IA_CMD_OPT_SET);
    ControllerFixture fx(objRoot, ControllerOptions().withoutInit());
    // An ASSERT inside a lambda leaves the lambda and not the test, so after a failed init the
    // checks below would still run.
    captureOutput([&] { ASSERT_TRUE(fx.init()); });
    const Applied vecApplied = iaApplied();
    bool bContrast = false;
    for (const auto& stSet : vecApplied) bContrast = bContrast || (KEY_CONTRAST == stSet.first && 50 == stSet.second);
    EXPECT_TRUE(bContrast) << "entries after the refused saturation were not applied";

    // The refused saturation is sent again by the host's next set of it.
    iasim::clearFailures();
    iasim::clearCalls();
    // 128 is the value the set already holds, so a plain comparison of old and new would find
    // nothing to send. The call has to reach the hardware all the same, because the earlier send
    // was refused.
    captureOutput([&] { EXPECT_EQ(0, fx.ctrl().setParameter(KEY_SATURATION, 128, true)); });
    EXPECT_EQ((Applied{{KEY_SATURATION, 128}}), iaApplied());
}

// A first controller lays down valid files, the test marks two of them and swaps the stamp, and a
// second controller starts on the result. The marks then tell whether init loaded the files or
// threw them away.
TEST_P(LifecycleStamp, StoredSetsSurviveOnlyAMatchingStamp) {
    const StampCase& stCase = GetParam();
    TestRoot objRoot;
    createFiles(objRoot, ControllerOptions());

    ControllerOptions stOptions = ControllerOptions().withoutInit();
    ControllerFixture fx(objRoot, stOptions);
    std::vector<KeyVal> vecScheme0 = fx.readScheme(0);
    std::vector<KeyVal> vecScheme1 = fx.readScheme(1);
    // 77 and 66 differ from each other and from the factory value 50, so one read of the
    // brightness tells which set is in force and where it came from.
    ASSERT_TRUE(setKeyValueOf(vecScheme0, KEY_BRIGHTNESS, 77));
    ASSERT_TRUE(setKeyValueOf(vecScheme1, KEY_BRIGHTNESS, 66));
    fx.writeScheme(0, vecScheme0);
    fx.writeScheme(1, vecScheme1);
    if (stCase.stamp.empty())
        objRoot.remove(kStamp);
    else
        objRoot.writeBytes(kStamp, stCase.stamp);
    // Equal content would not prove that a file was left alone. A replace through a temporary file
    // gives the name a new inode, so an unchanged inode shows that no such rewrite took place.
    std::vector<ino_t> vecInodes;
    for (u32 s = 0; s < 4; ++s) vecInodes.push_back(inodeOf(objRoot, fx.schemeFile(s)));
    // The fresh init in createFiles ran a delete command of its own. It has to leave the history
    // here, or the matching-stamp cases would find it and fail.
    sy_system_clear_history();
    objRoot.setDebugFile({"4"});

    testing::internal::CaptureStdout();
    ASSERT_TRUE(fx.init());
    const std::string strOut = flushedStdout();

    int nValue = 0;
    ASSERT_TRUE(fx.ctrl().getParameter(KEY_BRIGHTNESS, nValue));
    if (stCase.deletes) {
        EXPECT_EQ(std::vector<std::string>{deleteCommand(1)}, sy_system_history());
        EXPECT_TRUE(contains(strOut, "check the sensor version")) << strOut;
        // The two-byte stamp does not make up a whole version number, so that case checks the
        // warning without pinning the number it prints.
        if (stCase.local >= 0) {
            EXPECT_TRUE(contains(strOut, versionWarning(stCase.local))) << strOut;
        }
        EXPECT_EQ(50, nValue);
        // The files are checked as well as the live value: after a mismatch they must exist again
        // with factory values, for scheme 1 too, although just scheme 0 is applied.
        EXPECT_EQ(50u, keyValueOf(fx.readScheme(0), KEY_BRIGHTNESS));
        EXPECT_EQ(50u, keyValueOf(fx.readScheme(1), KEY_BRIGHTNESS));
    } else {
        EXPECT_TRUE(sy_system_history().empty());
        EXPECT_FALSE(contains(strOut, "check the sensor version")) << strOut;
        // Loaded, not rewritten.
        for (u32 s = 0; s < 4; ++s) EXPECT_EQ(vecInodes[s], inodeOf(objRoot, fx.schemeFile(s))) << s;
        EXPECT_EQ(vecScheme0, fx.readScheme(0));
        EXPECT_EQ(77, nValue);
        EXPECT_EQ(77, iasim::value(0, KEY_BRIGHTNESS));
        // Switching to scheme 1 shows that its stored set was loaded too; 66 could come from
        // nowhere but the edited file.
        ASSERT_TRUE(fx.ctrl().setParamScheme(1));
        ASSERT_TRUE(fx.ctrl().getParameter(KEY_BRIGHTNESS, nValue));
        EXPECT_EQ(66, nValue);
    }
    // This holds for both outcomes. In the case with six stamp bytes the sets are kept, yet the
    // file must end up with exactly four bytes, so init writes the stamp even when it matched.
    EXPECT_EQ((std::vector<unsigned char>{8, 0, 0, 0}), objRoot.readBytes(kStamp));
}

// The first four bytes decide. 8 0 is refused although it agrees as far as it goes, while 8 0 0 0
// 9 9 is accepted because the extra bytes are not part of the comparison.
INSTANTIATE_TEST_SUITE_P(
    Stamps, LifecycleStamp,
    testing::Values(StampCase{"missing", {}, true, 0}, StampCase{"other_version", {7, 0, 0, 0}, true, 7},
                    StampCase{"short", {8, 0}, true, -1}, StampCase{"current", {8, 0, 0, 0}, false, -1},
                    StampCase{"current_longer_file", {8, 0, 0, 0, 9, 9}, false, -1}),
    [](const testing::TestParamInfo<StampCase>& p_stInfo) { return std::string(p_stInfo.param.name); });

TEST(LifecycleInit, DayNightRuleInSchemeZeroLeavesTheFirstChoiceToThePass) {
    TestRoot objRoot;
    createFiles(objRoot, ControllerOptions());
    ControllerFixture fx(objRoot, ControllerOptions().withoutInit());
    std::vector<KeyVal> vecScheme0 = fx.readScheme(0);
    std::vector<KeyVal> vecScheme1 = fx.readScheme(1);
    setKeyValueOf(vecScheme0, KEY_SCHEME_MODE, kSchemeRuleDayNight);
    setKeyValueOf(vecScheme0, KEY_BRIGHTNESS, 40);
    setKeyValueOf(vecScheme1, KEY_SCHEME_MODE, kSchemeRuleDayNight);
    setKeyValueOf(vecScheme1, KEY_BRIGHTNESS, 90);
    fx.writeScheme(0, vecScheme0);
    fx.writeScheme(1, vecScheme1);
    iasim::setDayNightState(0, 1);
    iasim::clearCalls();

    ASSERT_TRUE(fx.init());

    int nScheme = -1;
    fx.ctrl().getParamScheme(nScheme);
    EXPECT_EQ(1, nScheme);
    EXPECT_TRUE(Peer::dnScheme(fx.ctrl()));
    EXPECT_EQ(-1, Peer::lastScheme(fx.ctrl()));
    // One switch only, straight to the night scheme: scheme 0 was never applied.
    const std::vector<iasim::Call> vecBrightness = iaSets(0, KEY_BRIGHTNESS);
    ASSERT_EQ(1u, vecBrightness.size());
    EXPECT_EQ(90, vecBrightness[0].value());
}

TEST(LifecycleInit, ThermalChannelUsesThermalFileNamesAndDeleteCommand) {
    TestRoot objRoot;
    // Device type 13: the thermal sensor is channel 2 whatever the host says.
    ControllerFixture fx(objRoot, ControllerOptions().withDeviceType(13).withChannel(1));
    ASSERT_TRUE(fx.thermal());
    EXPECT_EQ(std::vector<std::string>{"rm -rf " + NorvFileRoot::shellPrefix() +
                                       camerapaths::kThermalSchemeFilesPattern},
              sy_system_history());
    for (int s = 0; s < 4; ++s)
        EXPECT_TRUE(objRoot.exists("/mnt/mtd/code/config_file/sensor-thermal" + std::to_string(s) + ".cfg")) << s;
    EXPECT_FALSE(objRoot.exists("/mnt/mtd/code/config_file/sensor-thermal4.cfg"));
    EXPECT_FALSE(objRoot.exists("/mnt/mtd/code/config_file/sensor2_0.cfg"));
    EXPECT_FALSE(objRoot.exists("/mnt/mtd/code/config_file/sensor1_0.cfg"));
}

struct InfraredCase {
    const char* detail;
    bool limited;
};

class LifecycleLimitedIr : public testing::TestWithParam<InfraredCase> {};

// The flag is checked in three ways that must agree: the printed line, the stored member and the
// effect on a later set.
TEST_P(LifecycleLimitedIr, HintLimitsTheSumOfNearAndFarStrength) {
    TestRoot objRoot;
    testing::internal::CaptureStdout();
    ControllerFixture fx(objRoot, ControllerOptions().withDetail(GetParam().detail));
    const std::string strOut = flushedStdout();

    EXPECT_EQ(GetParam().limited, contains(strOut, "#### m_bisLimitedIrPower is true!\n")) << strOut;
    EXPECT_EQ(GetParam().limited, Peer::limitedIrPower(fx.ctrl()));
    // Near strength 50 is stored; far 60 passes the budget of 100 only without the hint.
    EXPECT_EQ(GetParam().limited ? -static_cast<int>(KEY_IR_MANUAL_STRG_FAR) : 0,
              fx.ctrl().setParameter(KEY_IR_MANUAL_STRG_FAR, 60, true));
}

// The value must be exactly 17. The last case, 170, begins with the same digits and must not
// match, so the closing bracket belongs to the comparison.
INSTANTIATE_TEST_SUITE_P(Details, LifecycleLimitedIr,
                         testing::Values(InfraredCase{"(max_scheme=4)(lensId=1)(isInfrared=17)", true},
                                         InfraredCase{"(isInfrared=17)", true},
                                         InfraredCase{"(max_scheme=4)(lensId=1)(isInfrared=1)", false},
                                         InfraredCase{"(max_scheme=4)(isInfrared=170)", false}));

struct LensCase {
    const char* detail;
    bool lens;
};

class LifecycleLens : public testing::TestWithParam<LensCase> {};

// restoreAeMode sends the exposure mode in every case and the focus mode just for a device with a
// lens, so the number of focus calls shows how the detail string was read.
TEST_P(LifecycleLens, DetailDecidesWhetherTheAutoFocusModeIsRestored) {
    TestRoot objRoot;
    ControllerFixture fx(objRoot, ControllerOptions().withDetail(GetParam().detail));
    EXPECT_EQ(GetParam().lens, Peer::hasLens(fx.ctrl()));
    // Init sends these keys as well; without clearing, the counts below would include its calls.
    iasim::clearCalls();
    EXPECT_TRUE(fx.ctrl().restoreAeMode());
    EXPECT_EQ(GetParam().lens ? 1u : 0u, iaSets(0, KEY_AUTO_FOCUS_MODE).size()) << GetParam().detail;
    EXPECT_EQ(1u, iaSets(0, KEY_EXPOSE_MODE).size());
}

// A lens needs a number other than 0 between the equals sign and the closing bracket. A space
// before the number is accepted, while a missing sign, a missing bracket or an empty detail means
// no lens. In the last case the search runs on into the next field and reads 4, which counts as a
// lens.
INSTANTIATE_TEST_SUITE_P(Details, LifecycleLens,
                         testing::Values(LensCase{"(max_scheme=4)(lensId=1)", true}, LensCase{"(lensId=2)", true},
                                         LensCase{"(lensId= 7)", true}, LensCase{"(max_scheme=4)(lensId=0)", false},
                                         LensCase{"(max_scheme=4)(lensId)", false},
                                         LensCase{"(max_scheme=4)(lensId=1", false},
                                         LensCase{"(max_scheme=4)", false}, LensCase{"", false},
                                         // The "=" and ")" may belong to a later field.
                                         LensCase{"(lensIdx)(max_scheme=4)", true}));

struct LprCase {
    int deviceType;
    const char* detail;
    bool lpr;
};

class LifecycleLpr : public testing::TestWithParam<LprCase> {};

// A fresh LPR device gets a scheme 1 that differs from scheme 0, where other devices start with
// equal files.
TEST_P(LifecycleLpr, NightFileOfAnLprDevice) {
    const LprCase& stCase = GetParam();
    TestRoot objRoot;
    // Scheme mode "timed" in the style, so the fixed rule forced for a fresh
    // camera shows in scheme 0's file.
    ControllerFixture fx(objRoot, ControllerOptions()
                                      .withDeviceType(stCase.deviceType)
                                      .withDetail(stCase.detail)
                                      .withStyle(ControllerFixture::defaultStyle(1)));
    const std::vector<KeyVal> vecScheme0 = fx.readScheme(0);
    const std::vector<KeyVal> vecScheme1 = fx.readScheme(1);
    const std::vector<KeyVal> vecScheme2 = fx.readScheme(2);
    ASSERT_EQ(vecScheme0.size(), vecScheme1.size());
    EXPECT_EQ(stCase.lpr, Peer::lprMode(fx.ctrl()));

    if (stCase.lpr) {
        // The style's mode 1 survives on an LPR device; the forced 0 of an ordinary fresh camera
        // appears in the other branch.
        EXPECT_EQ(1u, keyValueOf(vecScheme0, KEY_SCHEME_MODE));
        EXPECT_EQ(vecScheme0, vecScheme2);
        const std::vector<std::pair<u32, u32>> vecNight = {{KEY_DN_MODE, 0},    {KEY_MAX_SHUTTER, 18},
                                                           {KEY_MIN_SHUTTER, 20}, {KEY_METER_AREA, 1},
                                                           {KEY_IR_MODE, 2},      {KEY_IR_MANUAL_STRG_NEAR, 40}};
        // The expected night set is scheme 0 with six values exchanged, and the whole sets are
        // compared. An unwanted change to any further key therefore fails too, not just a wrong
        // value among the six.
        std::vector<KeyVal> vecExpected = vecScheme0;
        for (const auto& stNight : vecNight) ASSERT_TRUE(setKeyValueOf(vecExpected, stNight.first, stNight.second));
        EXPECT_EQ(vecExpected, vecScheme1);
    } else {
        EXPECT_EQ(0u, keyValueOf(vecScheme0, KEY_SCHEME_MODE));
        EXPECT_EQ(vecScheme0, vecScheme1);
        EXPECT_EQ(1u, keyValueOf(vecScheme1, KEY_DN_MODE));
    }
}

// Device type 8 alone is not enough: an isInfrared of 0 or 1 turns the mode off, while 2 or no
// such field leaves it on. Type 1 stays off with a detail that is accepted for type 8.
INSTANTIATE_TEST_SUITE_P(Devices, LifecycleLpr,
                         testing::Values(LprCase{8, "(max_scheme=4)(lensId=1)", true},
                                         LprCase{8, "(max_scheme=4)(isInfrared=2)", true},
                                         LprCase{8, "(max_scheme=4)(isInfrared=0)", false},
                                         LprCase{8, "(max_scheme=4)(isInfrared=1)", false},
                                         LprCase{1, "(max_scheme=4)(lensId=1)", false}));

// The second of two streams and the device model; beaway is the value the global flag must have
// after init.
struct StreamCase {
    const char* model;
    int encoderType;
    int height;
    bool beaway;
};

class LifecycleStreams : public testing::TestWithParam<StreamCase> {};

TEST_P(LifecycleStreams, SmallStreamsOfTwoModelsHideTheCorridorMode) {
    const StreamCase& stCase = GetParam();
    TestRoot objRoot;
    ControllerFixture fx(objRoot, ControllerOptions().withHardwareModel(stCase.model).withoutInit());
    fx.video().setStreams({AVStreamParam(2, 1080), AVStreamParam(stCase.encoderType, stCase.height)});
    // The flag is global and outlives each test. Setting it to false first means that a true
    // result must have been written by this init and is not left over.
    setshowBeawayFalg(false);  // init starts from "offered"
    ASSERT_TRUE(fx.init());
    EXPECT_EQ(stCase.beaway, getshowBeawayFalg());
    EXPECT_EQ(1, fx.video().streamQueries());
}

// The mode is hidden when the model name begins with Hi3516AV200 and a stream of encoder type 1 is
// less than 256 high: 255 still hides it, 256 does not. The same small stream with encoder type 2,
// or on another model, changes nothing.
INSTANTIATE_TEST_SUITE_P(Models, LifecycleStreams,
                         testing::Values(StreamCase{"Hi3516AV200", 1, 240, false},
                                         StreamCase{"Hi3516AV200", 1, 255, false},
                                         StreamCase{"Hi3516AV200", 1, 256, true},
                                         StreamCase{"Hi3516AV200", 2, 240, true},
                                         StreamCase{"Hi3516AV200Thermal", 1, 240, false},
                                         StreamCase{"Hi3516EV300", 1, 240, true}));

struct WdrCase {
    int modeId;
    int limitWdr;
    bool ldcSupport;
    bool ldcSwitch;
    bool wdr;
    bool ldc;
};

class LifecycleWdr : public testing::TestWithParam<WdrCase> {};

// The video module's answers are given before init, which reads them once to set the flags; the
// style text handed to the host must then agree with those flags.
TEST_P(LifecycleWdr, LimitedWdrAndLdcAnswersShapeTheStyle) {
    const WdrCase& stCase = GetParam();
    TestRoot objRoot;
    ControllerFixture fx(objRoot, ControllerOptions().withoutInit());
    LimitedFramesWDRModeParam objWdr;
    objWdr.setLimitFramesModeId(stCase.modeId);
    objWdr.setLimitWdr(stCase.limitWdr);
    objWdr.setLDCSupport(stCase.ldcSupport);
    objWdr.setLDCSwitch(stCase.ldcSwitch);
    fx.video().setWdrParam(objWdr);
    ASSERT_TRUE(fx.init());

    // Starting from the opposite of the expected value makes the check fail if the call leaves its
    // argument unwritten.
    bool bWdr = !stCase.wdr;
    fx.ctrl().getShowWDRFalg(bWdr);
    EXPECT_EQ(stCase.wdr, bWdr);
    EXPECT_EQ(stCase.ldc, Peer::showLDC(fx.ctrl()));
    const std::string strStyle = fx.ctrl().getUIStyleFile();
    // This entry is there in every case. It proves that a style was returned at all, so that a
    // missing entry below is not just the result of an empty text.
    ASSERT_TRUE(contains(strStyle, "id=\"34\"")) << strStyle;
    EXPECT_EQ(stCase.wdr, contains(strStyle, "id=\"2368\""));
    EXPECT_EQ(stCase.ldc, contains(strStyle, "id=\"2048\""));
}

// WDR is withdrawn just for the pair mode id 0 and limit 1; changing either one brings it back.
// LDC needs support and switch together, as the last three cases show.
INSTANTIATE_TEST_SUITE_P(Answers, LifecycleWdr,
                         testing::Values(WdrCase{0, 1, false, false, false, false},
                                         WdrCase{1, 1, false, false, true, false},
                                         WdrCase{0, 0, false, false, true, false},
                                         WdrCase{1, 0, true, true, true, true},
                                         WdrCase{1, 0, true, false, true, false},
                                         WdrCase{1, 0, false, true, true, false}));

// Without a module to ask, init must still succeed and keep the defaults: WDR and the corridor
// mode offered, LDC not offered.
TEST(LifecycleInit, WithoutVideoModuleTheFlagsKeepTheirStartValues) {
    TestRoot objRoot;
    ControllerFixture fx(objRoot, ControllerOptions().withoutVideo());
    bool bWdr = false;
    fx.ctrl().getShowWDRFalg(bWdr);
    EXPECT_TRUE(bWdr);
    EXPECT_TRUE(getshowBeawayFalg());
    EXPECT_FALSE(contains(fx.ctrl().getUIStyleFile(), "id=\"2048\""));
}

struct FisheyeCase {
    int deviceType;
    int state;  // -1: the module leaves the preset untouched
    int queries;
    bool flag;
};

class LifecycleFisheye : public testing::TestWithParam<FisheyeCase> {};

// Both the number of queries and the resulting flag are checked, since a device of another type
// must keep the flag on without asking at all.
TEST_P(LifecycleFisheye, FisheyeDevicesAskTheVideoModule) {
    const FisheyeCase& stCase = GetParam();
    TestRoot objRoot;
    ControllerFixture fx(objRoot, ControllerOptions().withDeviceType(stCase.deviceType).withoutInit());
    if (stCase.state >= 0) fx.video().setFisheyeState(stCase.state);
    ASSERT_TRUE(fx.init());
    EXPECT_EQ(stCase.queries, fx.video().fisheyeQueries());
    EXPECT_EQ(stCase.flag, g_bShoWFisheyeRotateFlag);
}

// For type 9, state 0 turns the flag on and 3 turns it off. A module that leaves the preset alone
// also ends with the flag off, so a missing answer is not mistaken for state 0. Type 1 ignores the
// state.
INSTANTIATE_TEST_SUITE_P(Devices, LifecycleFisheye,
                         testing::Values(FisheyeCase{9, 0, 1, true}, FisheyeCase{9, 3, 1, false},
                                         FisheyeCase{9, -1, 1, false}, FisheyeCase{1, 3, 0, true}));

TEST(LifecycleStates, StatusFollowsInitAndUinitAndASecondUinitDoesNothing) {
    TestRoot objRoot;
    ControllerFixture fx(objRoot, ControllerOptions().withoutInit());
    EXPECT_FALSE(fx.ctrl().getSensorStatus());
    ASSERT_TRUE(fx.init());
    EXPECT_TRUE(fx.ctrl().getSensorStatus());
    fx.ctrl().uinit();
    EXPECT_FALSE(fx.ctrl().getSensorStatus());
    int nScheme = 0;
    fx.ctrl().getParamScheme(nScheme);
    // The variable was set to 0, a valid scheme number, so -1 shows that uinit reset the scheme
    // and that the call wrote it out.
    EXPECT_EQ(-1, nScheme);

    testing::internal::CaptureStdout();
    fx.ctrl().uinit();
    EXPECT_EQ("", flushedStdout());
    EXPECT_FALSE(fx.ctrl().getSensorStatus());

    // Up again on the same object: the files written by the first init are loaded.
    sy_system_clear_history();
    // The stamp written by the first init still matches, so this round takes the loading path and
    // runs no delete command.
    ASSERT_TRUE(fx.init());
    EXPECT_TRUE(fx.ctrl().getSensorStatus());
    EXPECT_TRUE(sy_system_history().empty());
    fx.ctrl().getParamScheme(nScheme);
    EXPECT_EQ(0, nScheme);
    int nValue = 0;
    EXPECT_TRUE(fx.ctrl().getParameter(KEY_SATURATION, nValue));
    EXPECT_EQ(128, nValue);
}

// A file that is too short must not cost the values it does hold: the records present are kept and
// the rest come from the factory set.
TEST(LifecycleInit, ShortSchemeFileIsCompletedFromTheFactorySet) {
    TestRoot objRoot;
    createFiles(objRoot, ControllerOptions());
    ControllerFixture fx(objRoot, ControllerOptions().withoutInit());
    std::vector<KeyVal> vecScheme0 = fx.readScheme(0);
    ASSERT_GT(vecScheme0.size(), 7u);
    // The test relies on brightness being the sixth record, right behind keys 8000 to 8004. The
    // assertion stops it if the order of the style changes.
    ASSERT_EQ(static_cast<u32>(KEY_BRIGHTNESS), vecScheme0[5].key);
    vecScheme0[5].value = 77;
    // Records 0 to 5 remain, 6 * 8 = 48 bytes, so brightness is the last stored value and
    // saturation has to come from the factory set. Scheme 1 goes further and has no record at all.
    vecScheme0.resize(6);
    fx.writeScheme(0, vecScheme0);
    fx.writeScheme(1, {});

    testing::internal::CaptureStdout();
    ASSERT_TRUE(fx.init());
    const std::string strOut = flushedStdout();
    EXPECT_TRUE(contains(strOut, "nSize == sizeof(KeyVal)*p_nKeyValNum")) << strOut;

    int nValue = 0;
    ASSERT_TRUE(fx.ctrl().getParameter(KEY_BRIGHTNESS, nValue));
    EXPECT_EQ(77, nValue);
    ASSERT_TRUE(fx.ctrl().getParameter(KEY_SATURATION, nValue));
    EXPECT_EQ(128, nValue);
    ASSERT_TRUE(fx.ctrl().getParameter(KEY_IR_MANUAL_STRG_NEAR, nValue));
    EXPECT_EQ(50, nValue);
    ASSERT_TRUE(fx.ctrl().setParamScheme(1));
    ASSERT_TRUE(fx.ctrl().getParameter(KEY_SATURATION, nValue));
    EXPECT_EQ(128, nValue);
    // The short files are left as they are.
    EXPECT_EQ(48u, objRoot.readBytes(fx.schemeFile(0)).size());
    EXPECT_EQ(0u, objRoot.readBytes(fx.schemeFile(1)).size());
}

// A scheme file is read by position; a record whose key is not the factory
// set's key there is replaced by the factory record (one report naming the
// file and the count), a partial last record counts as missing, and the next
// flush writes the file whole again.
struct SchemeFileDamage {
    const char* name;
    std::function<void(std::vector<unsigned char>&)> damage;
    std::vector<size_t> replaced;  // record positions that go back to the factory record
};
// gtest finds this overload through the type's namespace when it prints a parameter. Without it a
// failure would show the raw bytes of the struct, which tell nothing about the case.
void PrintTo(const SchemeFileDamage& p_stCase, std::ostream* p_pOs) { *p_pOs << p_stCase.name; }

class LifecycleSchemeFileKeys : public testing::TestWithParam<SchemeFileDamage> {};

TEST_P(LifecycleSchemeFileKeys, RecordsOutOfPlaceAreReplacedByTheFactoryRecords) {
    const SchemeFileDamage& stCase = GetParam();
    TestRoot objRoot;
    createFiles(objRoot, ControllerOptions());
    ControllerFixture fx(objRoot, ControllerOptions().withoutInit());
    std::vector<KeyVal> vecFile = fx.readScheme(0);
    const size_t nRecords = vecFile.size();
    ASSERT_GT(nRecords, 8u);
    // Every stored value differs from the factory value, so each replaced
    // record shows.
    for (size_t i = 5; i < nRecords; ++i) vecFile[i].value += 1000;
    std::vector<unsigned char> vecBytes = keyValBytes(vecFile);
    // The damage works on raw bytes. Record n starts at byte 8 * n with the low byte of its key
    // first, so changing bytes 48 and 49 alters the key of record 6 and leaves its value alone.
    stCase.damage(vecBytes);
    objRoot.writeBytes(fx.schemeFile(0), vecBytes);

    const std::string strOut = captureOutput([&] { ASSERT_TRUE(fx.init()); });
    // Set 4 is the factory set and set 0 belongs to scheme 0. Both are copied after init, when the
    // repair is done.
    const std::vector<KeyVal> vecFactory = Peer::setCopy(fx.ctrl(), 4);
    const std::vector<KeyVal> vecSet = Peer::setCopy(fx.ctrl(), 0);
    ASSERT_EQ(nRecords, vecSet.size());
    for (size_t i = 0; i < nRecords; ++i) {
        EXPECT_EQ(vecFactory[i].key, vecSet[i].key) << "record " << i;
        const bool bReplaced = std::find(stCase.replaced.begin(), stCase.replaced.end(), i) != stCase.replaced.end();
        if (i >= 5) {
            EXPECT_EQ(bReplaced ? vecFactory[i].value : vecFile[i].value, vecSet[i].value) << "record " << i;
        }
    }
    const std::string strReport = "file_name(" + objRoot.path(fx.schemeFile(0)) + ") nReplaced(" +
                                  std::to_string(stCase.replaced.size()) + ")";
    // The count must be exactly one: 36 bad records still give a single report, and the number in
    // it must match the list of the case.
    EXPECT_EQ(1u, countOf(strOut, strReport)) << strOut;

    // The repair lives in memory until this flush. Afterwards the file must equal the set record
    // for record, which also restores the full length after the cut last record.
    ASSERT_EQ(SNS_SUCCESS, fx.ctrl().flush());
    EXPECT_EQ(vecSet, fx.readScheme(0));
}

// A file whose layout moved (records inserted, dropped or out of order, the
// keys all there): each factory key takes its value from the file's first
// record of that key wherever it stands, the factory value only where the
// file lacks the key; one report names the file, the records moved and the
// records filled, and the next flush writes the factory layout.
struct SchemeFileShift {
    const char* name;
    std::function<void(std::vector<KeyVal>&)> shift;
    size_t moved;
    std::vector<size_t> filled;  // positions that take the factory record
};
void PrintTo(const SchemeFileShift& p_stCase, std::ostream* p_pOs) { *p_pOs << p_stCase.name; }

class LifecycleSchemeFileShift : public testing::TestWithParam<SchemeFileShift> {};

TEST_P(LifecycleSchemeFileShift, EveryValueIsTakenByKey) {
    const SchemeFileShift& stCase = GetParam();
    TestRoot objRoot;
    createFiles(objRoot, ControllerOptions());
    ControllerFixture fx(objRoot, ControllerOptions().withoutInit());
    std::vector<KeyVal> vecStored = fx.readScheme(0);
    const size_t nRecords = vecStored.size();
    ASSERT_EQ(36u, nRecords);
    for (size_t i = 5; i < nRecords; ++i) vecStored[i].value += 1000;
    std::vector<KeyVal> vecFile = vecStored;
    stCase.shift(vecFile);
    fx.writeScheme(0, vecFile);

    const std::string strOut = captureOutput([&] { ASSERT_TRUE(fx.init()); });
    const std::vector<KeyVal> vecFactory = Peer::setCopy(fx.ctrl(), 4);
    const std::vector<KeyVal> vecSet = Peer::setCopy(fx.ctrl(), 0);
    ASSERT_EQ(nRecords, vecSet.size());
    for (size_t i = 0; i < nRecords; ++i) {
        const bool bFilled = std::find(stCase.filled.begin(), stCase.filled.end(), i) != stCase.filled.end();
        EXPECT_EQ(bFilled ? vecFactory[i] : vecStored[i], vecSet[i]) << "record " << i;
    }
    const std::string strReport = "file_name(" + objRoot.path(fx.schemeFile(0)) + ") nMoved(" +
                                  std::to_string(stCase.moved) + ") nFilled(" + std::to_string(stCase.filled.size()) +
                                  ")";
    EXPECT_EQ(1u, countOf(strOut, strReport)) << strOut;
    EXPECT_FALSE(contains(strOut, "nReplaced(")) << strOut;

    ASSERT_EQ(SNS_SUCCESS, fx.ctrl().flush());
    EXPECT_EQ(vecSet, fx.readScheme(0));
}

INSTANTIATE_TEST_SUITE_P(
    Shifts, LifecycleSchemeFileShift,
    testing::Values(
        SchemeFileShift{"OneRecordInsertedAtTheFront",
                        [](std::vector<KeyVal>& v) { v.insert(v.begin(), KeyVal{7777, 5}); }, 36, {}},
        SchemeFileShift{"OneRecordDropped", [](std::vector<KeyVal>& v) { v.erase(v.begin() + 10); }, 25, {10}},
        SchemeFileShift{"TwoRecordsSwapped", [](std::vector<KeyVal>& v) { std::swap(v[6], v[7]); }, 2, {}},
        // A later record of a key the file already gave is not taken.
        SchemeFileShift{"KeyTwiceFirstWins",
                        [](std::vector<KeyVal>& v) {
                            KeyVal stSecond = v[8];
                            stSecond.value = 1;
                            v.insert(v.begin() + 20, stSecond);
                        },
                        16, {}}),
    [](const testing::TestParamInfo<SchemeFileShift>& p_stInfo) { return std::string(p_stInfo.param.name); });

// A freshly flashed partition lacks the directories of the library's files:
// init makes them, and every scheme file, the stamp and the flushes are stored.
TEST(LifecycleStorage, MissingDirectoriesAreMade) {
    TestRoot objRoot;
    std::filesystem::remove_all(objRoot.path(camerapaths::kSchemeFileDir));
    std::filesystem::remove_all(objRoot.path("/mnt/mtd/log"));
    ControllerFixture fx(objRoot);
    EXPECT_TRUE(fx.ctrl().hasStoredSchemes());
    for (u32 s = 0; s < 4; ++s) EXPECT_TRUE(objRoot.exists(fx.schemeFile(s))) << s;
    EXPECT_TRUE(objRoot.exists(camerapaths::kVersionFile));
    EXPECT_TRUE(std::filesystem::is_directory(objRoot.path("/mnt/mtd/log")));
    ASSERT_EQ(SNS_SUCCESS, fx.ctrl().setParameter(KEY_BRIGHTNESS, 61, true));
    EXPECT_EQ(SNS_SUCCESS, fx.ctrl().flush());
    EXPECT_EQ(61u, keyValueOf(fx.readScheme(0), KEY_BRIGHTNESS));
}

// When the files cannot be stored all the same, init still comes up, the
// host can ask, and the report reaches the error log at the default level.
TEST(LifecycleStorage, ChannelWithoutStoredSchemesSaysSo) {
    TestRoot objRoot;
    objRoot.removeDebugFile();
    std::filesystem::remove_all(objRoot.path(camerapaths::kSchemeFileDir));
    std::filesystem::remove_all(objRoot.path("/mnt/mtd/log"));
    objRoot.write(camerapaths::kSchemeFileDir, "not a directory");
    ControllerFixture fx(objRoot, ControllerOptions().withoutInit());
    EXPECT_FALSE(fx.ctrl().hasStoredSchemes());
    bool bInit = false;
    const std::string strOut = captureOutput([&] { bInit = fx.init(); });
    EXPECT_TRUE(bInit);
    EXPECT_TRUE(fx.ctrl().getSensorStatus());
    EXPECT_FALSE(fx.ctrl().hasStoredSchemes());
    EXPECT_EQ(1u, countOf(strOut, "channel(1) runs without stored schemes")) << strOut;
    EXPECT_TRUE(contains(objRoot.read(camerapaths::kErrorLogFile), "channel(1) runs without stored schemes"));
    ASSERT_EQ(SNS_SUCCESS, fx.ctrl().setParameter(KEY_BRIGHTNESS, 61, true));
    captureOutput([&] { EXPECT_EQ(SNS_ERR_NOT_STORED, fx.ctrl().flush()); });
    EXPECT_FALSE(fx.ctrl().hasStoredSchemes());

    // Once the files can be stored, a flush stores them and says so.
    objRoot.remove(camerapaths::kSchemeFileDir);
    std::filesystem::create_directories(objRoot.path(camerapaths::kSchemeFileDir));
    EXPECT_EQ(SNS_SUCCESS, fx.ctrl().flush());
    EXPECT_TRUE(fx.ctrl().hasStoredSchemes());
}

// The second argument is the end position and not a length: from 0 to 36 gives 0 up to 35, and a
// first position at or past the end gives an empty list.
std::vector<size_t> allRecordsOf(size_t p_nFirst, size_t p_nCount) {
    std::vector<size_t> vecOut;
    for (size_t i = p_nFirst; i < p_nCount; ++i) vecOut.push_back(i);
    return vecOut;
}

// The fixture style's set: 36 records.
INSTANTIATE_TEST_SUITE_P(
    Damages, LifecycleSchemeFileKeys,
    testing::Values(
        SchemeFileDamage{"DuplicatedKey", [](std::vector<unsigned char>& b) { b[8 * 6] = 34; b[8 * 6 + 1] = 0; }, {6}},
        SchemeFileDamage{"UnknownKey", [](std::vector<unsigned char>& b) { b[8 * 7] = 0x61; b[8 * 7 + 1] = 0x1e; }, {7}},
        SchemeFileDamage{"Zeros", [](std::vector<unsigned char>& b) { std::fill(b.begin(), b.end(), 0); },
                         allRecordsOf(0, 36)},
        SchemeFileDamage{"Garbage",
                         [](std::vector<unsigned char>& b) {
                             // The pattern is fixed so that a failure can be repeated. In record k
                             // the highest key byte is (122 + 40 * k) modulo 256, which is never
                             // 0, so no key can match one of the small factory keys by chance and
                             // all 36 records count as bad.
                             for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<unsigned char>(i * 37 + 11);
                         },
                         allRecordsOf(0, 36)},
        SchemeFileDamage{"PartialLastRecord", [](std::vector<unsigned char>& b) { b.resize(b.size() - 3); }, {35}}),
    [](const testing::TestParamInfo<SchemeFileDamage>& p_stInfo) { return std::string(p_stInfo.param.name); });

TEST(LifecycleInit, TemporaryFilesOfACutReplaceAreRemoved) {
    TestRoot objRoot;
    createFiles(objRoot, ControllerOptions());
    ControllerFixture fx(objRoot, ControllerOptions().withoutInit());
    // The names are those of files that are replaced by way of a temporary one. Taking the first
    // and last scheme and the stamp shows that the clean-up covers more than the scheme in use.
    const std::vector<std::string> vecLeftovers = {fx.schemeFile(0) + ".tmp", fx.schemeFile(3) + ".tmp",
                                                   std::string(kStamp) + ".tmp"};
    for (const std::string& strFile : vecLeftovers) objRoot.write(strFile, "torn");
    ASSERT_TRUE(fx.init());
    for (const std::string& strFile : vecLeftovers) EXPECT_FALSE(objRoot.exists(strFile)) << strFile;
}

// Every public call of the lifecycle, flush, reset and query families on a
// controller that holds no sets.
void expectCallsWithoutSetsAreSafe(ControllerFixture& p_fx) {
    ISensorController& objCtrl = p_fx.ctrl();
    // The files are removed first so that the check after flush means something: flush reports
    // success with nothing to save, and it must not create a file from sets that do not exist.
    for (u32 s = 0; s < 4; ++s) p_fx.root().remove(p_fx.schemeFile(s));
    sy_system_clear_history();
    EXPECT_EQ(SNS_SUCCESS, objCtrl.flush());
    EXPECT_FALSE(p_fx.root().exists(p_fx.schemeFile(0)));
    EXPECT_EQ(-1, objCtrl.restore(KEY_BRIGHTNESS));
    // Both resets must refuse before they touch the disk; the empty history below shows that no
    // delete command was run on the way.
    EXPECT_FALSE(objCtrl.resetToLastParameters());
    EXPECT_FALSE(objCtrl.resetParameters());
    EXPECT_TRUE(sy_system_history().empty());
    EXPECT_FALSE(objCtrl.getSensorStatus());
    std::string strAll;
    EXPECT_FALSE(objCtrl.getAllParameters(strAll));
    EXPECT_EQ("", strAll);
    EXPECT_EQ("", objCtrl.getUIStyleFile());
    EXPECT_EQ("", objCtrl.getUICommonFile(0));
    EXPECT_EQ("", objCtrl.getUILanguageFile(0));
}

// The same checks run twice because the two states are reached differently: before init nothing
// was ever allocated, after uinit the sets have been given back.
TEST(LifecycleStates, CallsBeforeInitAndAfterUinitTouchNoSets) {
    TestRoot objRoot;
    ControllerFixture fx(objRoot, ControllerOptions().withoutInit());
    {
        SCOPED_TRACE("before init");
        expectCallsWithoutSetsAreSafe(fx);
    }
    ASSERT_TRUE(fx.init());
    fx.ctrl().uinit();
    {
        SCOPED_TRACE("after uinit");
        expectCallsWithoutSetsAreSafe(fx);
    }
}

TEST(LifecycleStates, DestroyedWithoutUinitReleasesEverything) {
    TestRoot objRoot;
    ControllerFixture fx(objRoot);
    ASSERT_TRUE(fx.ctrl().getSensorStatus());
    // The leak checker of the sanitizer build sees anything init allocated.
    fx.destroyWithoutUinit();
}

// Both channels check and write the same stamp file. If one of them read it while the other was
// halfway through writing, it would see a mismatch and delete its stored sets.
TEST(LifecycleStamp, ChannelsInitialisedTogetherKeepTheirStoredSets) {
    TestRoot objRoot;
    createFiles(objRoot, ControllerOptions().withChannel(1));
    createFiles(objRoot, ControllerOptions().withChannel(2));
    // The fresh init above ran a delete command, which must not be counted against the rounds
    // below.
    sy_system_clear_history();

    ControllerFixture fx1(objRoot, ControllerOptions().withChannel(1).withoutInit().withoutVideo());
    ControllerFixture fx2(objRoot, ControllerOptions().withChannel(2).withoutInit().withoutVideo());
    std::vector<KeyVal> vecSet1 = fx1.readScheme(0);
    std::vector<KeyVal> vecSet2 = fx2.readScheme(0);
    setKeyValueOf(vecSet1, KEY_BRIGHTNESS, 11);
    setKeyValueOf(vecSet2, KEY_BRIGHTNESS, 22);
    fx1.writeScheme(0, vecSet1);
    fx2.writeScheme(0, vecSet2);

    // A clash of the two threads depends on timing, so the start is repeated to give it more
    // chances to show.
    for (int nRound = 0; nRound < 10; ++nRound) {
        std::thread objOther([&fx2] { fx2.init(); });
        fx1.init();
        // The join keeps both uinit calls behind both inits, and a std::thread that is destroyed
        // without a join ends the program.
        objOther.join();
        fx1.ctrl().uinit();
        fx2.ctrl().uinit();
    }
    // A single wrong mismatch in any round would leave a command here and put the brightness back
    // to 50 in place of 11 or 22.
    EXPECT_TRUE(sy_system_history().empty());
    EXPECT_EQ(11u, keyValueOf(fx1.readScheme(0), KEY_BRIGHTNESS));
    EXPECT_EQ(22u, keyValueOf(fx2.readScheme(0), KEY_BRIGHTNESS));
}

// The style asks for more than fits, and init must cut the set at the limit and carry on, neither
// failing nor writing past the buffer.
TEST(LifecycleInit, FactorySetIsBoundedToTheFactoryBuffer) {
    // A style with more id/value elements than the 170 records init makes room for.
    std::string strStyle = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Style>\n  <tab key=\"all\">\n";
    for (int nKey : {8000, 8001, 8002, 8003, 8004}) {
        strStyle += "    <item id=\"" + std::to_string(nKey) + "\" value=\"" + (8003 == nKey ? "24" : "0") + "\"/>\n";
    }
    // With the five entries above this makes 185 elements, 15 more than there is room for. The
    // keys 3000 to 3179 do not collide with those five.
    for (int i = 0; i < 180; ++i) strStyle += "    <item id=\"" + std::to_string(3000 + i) + "\" value=\"1\"/>\n";
    strStyle += "  </tab>\n</Style>\n";
    TestRoot objRoot;
    testing::internal::CaptureStdout();
    ControllerFixture fx(objRoot, ControllerOptions().withStyle(strStyle));
    // The text is not needed, but the capture has to be ended: gtest allows one at a time, and the
    // next test that starts one would abort.
    flushedStdout();

    EXPECT_TRUE(fx.ctrl().getSensorStatus());
    EXPECT_EQ(170u, Peer::keyValSum(fx.ctrl()));
    // The files follow the cut set, 170 * 8 = 1360 bytes, so a later start reads back the same
    // number of records.
    EXPECT_EQ(170u * 8, objRoot.readBytes(fx.schemeFile(0)).size());
    EXPECT_EQ(SNS_SUCCESS, fx.ctrl().flush());
}
