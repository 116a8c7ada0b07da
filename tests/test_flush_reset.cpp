// flush, restore, restoreAeMode, resetToLastParameters and setMirrorMode on a
// controller brought up with a real init.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ControllerFixture.h"
#include "ControllerPeer.h"
#include "ISensorController.h"
#include "TestRoot.h"
#include "TestUtil.h"
#include "platform/IaSim.h"

TEST(Flush, FactorySetCurrentWritesNothing) {
    TestRoot objRoot;
    ControllerFixture fx(objRoot);
    std::vector<ino_t> vecInodes;
    for (u32 s = 0; s < 4; ++s) vecInodes.push_back(inodeOf(objRoot, fx.schemeFile(s)));
    const std::vector<KeyVal> vecBefore = fx.readScheme(0);

    ASSERT_TRUE(fx.ctrl().setParamScheme(4));
    EXPECT_EQ(SNS_SUCCESS, fx.ctrl().flush());
    for (u32 s = 0; s < 4; ++s) EXPECT_EQ(vecInodes[s], inodeOf(objRoot, fx.schemeFile(s))) << s;
    EXPECT_FALSE(objRoot.exists(fx.schemeFile(4)));
    EXPECT_EQ(vecBefore, fx.readScheme(0));
}

struct WindowCase {
    const char* name;
    int startHour, startMin, endHour, endMin;
    int result;
};

class FlushWindow : public testing::TestWithParam<WindowCase> {};

TEST_P(FlushWindow, OnlyAValidWindowIsStored) {
    const WindowCase& stCase = GetParam();
    TestRoot objRoot;
    ControllerFixture fx(objRoot);
    const ino_t nInode = inodeOf(objRoot, fx.schemeFile(0));
    const std::vector<KeyVal> vecBefore = fx.readScheme(0);

    char szParams[128];
    snprintf(szParams, sizeof(szParams), "(8001,%d)(8002,%d)(8003,%d)(8004,%d)(34,61)", stCase.startHour,
             stCase.startMin, stCase.endHour, stCase.endMin);
    ASSERT_EQ(0, fx.ctrl().setParameters(std::string(szParams), true));

    EXPECT_EQ(stCase.result, fx.ctrl().flush());
    const std::vector<KeyVal> vecAfter = fx.readScheme(0);
    if (SNS_SUCCESS == stCase.result) {
        EXPECT_EQ(61u, keyValueOf(vecAfter, KEY_BRIGHTNESS));
        EXPECT_EQ(static_cast<u32>(stCase.startHour), keyValueOf(vecAfter, KEY_SCHEME_START_HOUR));
        EXPECT_EQ(static_cast<u32>(stCase.endMin), keyValueOf(vecAfter, KEY_SCHEME_END_MIN));
    } else {
        EXPECT_EQ(nInode, inodeOf(objRoot, fx.schemeFile(0)));
        EXPECT_EQ(vecBefore, vecAfter);
        // The invalid window stays in memory.
        EXPECT_EQ(stCase.startHour, cachedValue(fx.ctrl(), KEY_SCHEME_START_HOUR));
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, FlushWindow,
                         testing::Values(WindowCase{"eight_to_eight", 8, 0, 8, 0, 507},
                                         WindowCase{"start_25", 25, 0, 26, 0, 505},
                                         WindowCase{"end_2430", 8, 0, 24, 30, 506},
                                         WindowCase{"night_window_wraps", 20, 0, 8, 0, 507},
                                         WindowCase{"whole_day", 0, 0, 24, 0, SNS_SUCCESS},
                                         WindowCase{"working_day", 8, 0, 20, 0, SNS_SUCCESS}),
                         [](const testing::TestParamInfo<WindowCase>& p_stInfo) {
                             return std::string(p_stInfo.param.name);
                         });

TEST(Restore, ReappliesTheStoredValueAndRefusesKeysOutsideTheSet) {
    TestRoot objRoot;
    ControllerFixture fx(objRoot);
    iasim::clearCalls();

    EXPECT_EQ(0, fx.ctrl().restore(KEY_EXPOSE_MODE));
    const std::vector<iasim::Call> vecExpose = iaSets(0, KEY_EXPOSE_MODE);
    ASSERT_EQ(1u, vecExpose.size());
    EXPECT_EQ(cachedValue(fx.ctrl(), KEY_EXPOSE_MODE), vecExpose[0].value());

    iasim::clearCalls();
    testing::internal::CaptureStdout();
    EXPECT_EQ(-1, fx.ctrl().restore(9999));
    const std::string strOut = flushedStdout();
    EXPECT_TRUE(contains(strOut, "-1 != nPos   ~~~Assertion failed.")) << strOut;
    EXPECT_TRUE(contains(strOut, "restore key(9999) failed! make sure it is sensor ui key \n")) << strOut;
    EXPECT_TRUE(iasim::calls().empty());
}

TEST(Restore, AHandlerRewritingTheValueLeavesTheStoredSetAlone) {
    TestRoot objRoot;
    ControllerFixture fx(objRoot);
    ASSERT_EQ(0, fx.ctrl().setParameter(KEY_WDR_MODE, 1, true));
    // With WDR hidden the handler answers 0 in place of the value.
    fx.ctrl().setShowWDRFalg(false);
    EXPECT_EQ(0, fx.ctrl().restore(KEY_WDR_MODE));
    EXPECT_EQ(1, cachedValue(fx.ctrl(), KEY_WDR_MODE));
}

struct AeModeCase {
    const char* name;
    int deviceType;
    const char* detail;
    int failCmd;  // IA command refused, 0 for none
    bool focusRestored;
    bool exposeRestored;
    bool result;
};

class RestoreAeMode : public testing::TestWithParam<AeModeCase> {};

TEST_P(RestoreAeMode, RestoresFocusOnLensChannelsAndExposureOffTheThermalChannel) {
    const AeModeCase& stCase = GetParam();
    TestRoot objRoot;
    ControllerFixture fx(objRoot, ControllerOptions().withDeviceType(stCase.deviceType).withDetail(stCase.detail));
    const int nChannel = fx.cameraId() - 1;
    iasim::clearCalls();
    if (0 != stCase.failCmd) iasim::failOn(nChannel, stCase.failCmd, 0);

    EXPECT_EQ(stCase.result, fx.ctrl().restoreAeMode());
    EXPECT_EQ(stCase.focusRestored ? 1u : 0u, iaSets(nChannel, KEY_AUTO_FOCUS_MODE).size());
    EXPECT_EQ(stCase.exposeRestored ? 1u : 0u, iaSets(nChannel, KEY_EXPOSE_MODE).size());
}

INSTANTIATE_TEST_SUITE_P(
    Channels, RestoreAeMode,
    testing::Values(AeModeCase{"lens", 1, "(lensId=1)", 0, true, true, true},
                    AeModeCase{"no_lens", 1, "(max_scheme=4)", 0, false, true, true},
                    AeModeCase{"thermal_no_lens", 13, "(max_scheme=4)", 0, false, false, true},
                    AeModeCase{"thermal_lens", 13, "(lensId=1)", 0, true, false, true},
                    // A refused focus mode stops before the exposure mode.
                    AeModeCase{"lens_focus_refused", 1, "(lensId=1)", KEY_AUTO_FOCUS_MODE, true, false, false},
                    AeModeCase{"no_lens_expose_refused", 1, "(max_scheme=4)", KEY_EXPOSE_MODE, false, true, false}),
    [](const testing::TestParamInfo<AeModeCase>& p_stInfo) { return std::string(p_stInfo.param.name); });

TEST(ResetToLastParameters, AppliesBackExactlyTheUnsavedChanges) {
    TestRoot objRoot;
    ControllerFixture fx(objRoot);
    ASSERT_EQ(0, fx.ctrl().setParameter(KEY_BRIGHTNESS, 70, true));
    ASSERT_EQ(0, fx.ctrl().setParameter(KEY_CONTRAST, 60, true));
    iasim::clearCalls();

    EXPECT_TRUE(fx.ctrl().resetToLastParameters());
    const std::vector<iasim::Call> vecSets = iasim::callsFor(0, 0);
    ASSERT_EQ(2u, vecSets.size());
    EXPECT_EQ(static_cast<int>(KEY_BRIGHTNESS), vecSets[0].cmd);
    EXPECT_EQ(50, vecSets[0].value());
    EXPECT_EQ(static_cast<int>(KEY_CONTRAST), vecSets[1].cmd);
    EXPECT_EQ(50, vecSets[1].value());
    EXPECT_EQ(50, cachedValue(fx.ctrl(), KEY_BRIGHTNESS));
    EXPECT_EQ(50, cachedValue(fx.ctrl(), KEY_CONTRAST));
}

TEST(ResetToLastParameters, ShortOrMissingFileAppliesOnlyWhatItHolds) {
    TestRoot objRoot;
    ControllerFixture fx(objRoot);
    std::vector<KeyVal> vecFile = fx.readScheme(0);
    ASSERT_EQ(static_cast<u32>(KEY_BRIGHTNESS), vecFile[5].key);
    vecFile.resize(6);
    fx.writeScheme(0, vecFile);
    ASSERT_EQ(0, fx.ctrl().setParameter(KEY_BRIGHTNESS, 70, true));
    ASSERT_EQ(0, fx.ctrl().setParameter(KEY_CONTRAST, 60, true));
    iasim::clearCalls();

    testing::internal::CaptureStdout();
    EXPECT_FALSE(fx.ctrl().resetToLastParameters());
    const std::string strOut = flushedStdout();
    EXPECT_TRUE(contains(strOut, "nSize == sizeof(KeyVal)*p_nKeyValNum")) << strOut;
    const std::vector<iasim::Call> vecSets = iasim::callsFor(0, 0);
    ASSERT_EQ(1u, vecSets.size());
    EXPECT_EQ(static_cast<int>(KEY_BRIGHTNESS), vecSets[0].cmd);
    EXPECT_EQ(50, cachedValue(fx.ctrl(), KEY_BRIGHTNESS));
    EXPECT_EQ(60, cachedValue(fx.ctrl(), KEY_CONTRAST));

    objRoot.remove(fx.schemeFile(0));
    ASSERT_EQ(0, fx.ctrl().setParameter(KEY_BRIGHTNESS, 71, true));
    iasim::clearCalls();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(fx.ctrl().resetToLastParameters());
    EXPECT_TRUE(contains(flushedStdout(), "file.open(file_name)"));
    EXPECT_TRUE(iasim::callsFor(0, 0).empty());
    EXPECT_EQ(71, cachedValue(fx.ctrl(), KEY_BRIGHTNESS));
}

TEST(ResetToLastParameters, FactorySetCurrentAppliesNothing) {
    TestRoot objRoot;
    ControllerFixture fx(objRoot);
    ASSERT_TRUE(fx.ctrl().setParamScheme(4));
    ASSERT_EQ(0, fx.ctrl().setParameter(KEY_BRIGHTNESS, 70, false));
    iasim::clearCalls();
    EXPECT_TRUE(fx.ctrl().resetToLastParameters());
    EXPECT_TRUE(iasim::calls().empty());
}

TEST(SetMirrorMode, StoresTheCodeOnSuccessOnly) {
    TestRoot objRoot;
    ControllerFixture fx(objRoot);

    EXPECT_TRUE(fx.ctrl().setMirrorMode(1));
    EXPECT_EQ(1u, keyValueOf(fx.readScheme(0), KEY_MIRROR));
    EXPECT_EQ(1, iasim::value(0, KEY_MIRROR));

    iasim::failOn(0, KEY_MIRROR, 0);
    const ino_t nInode = inodeOf(objRoot, fx.schemeFile(0));
    EXPECT_FALSE(fx.ctrl().setMirrorMode(3));
    EXPECT_EQ(nInode, inodeOf(objRoot, fx.schemeFile(0)));
    EXPECT_EQ(1u, keyValueOf(fx.readScheme(0), KEY_MIRROR));
    EXPECT_EQ(1, cachedValue(fx.ctrl(), KEY_MIRROR));
    iasim::clearFailures();

    // The set succeeds; the invalid window keeps the file as it was, and the
    // answer is still true.
    ASSERT_EQ(0, fx.ctrl().setParameters(std::string("(8001,8)(8003,8)"), true));
    EXPECT_TRUE(fx.ctrl().setMirrorMode(2));
    EXPECT_EQ(1u, keyValueOf(fx.readScheme(0), KEY_MIRROR));
    EXPECT_EQ(2, cachedValue(fx.ctrl(), KEY_MIRROR));
}

struct ReparseCase {
    const char* name;
    const char* debugLevel;
    const char* moduleConfig;  // nullptr: no file
    u32 schemes;               // nSchemeSum after the reset
};

class ResetModuleConfig : public testing::TestWithParam<ReparseCase> {};

TEST_P(ResetModuleConfig, DebugLevelAboveFiveReparsesTheModuleConfiguration) {
    const ReparseCase& stCase = GetParam();
    TestRoot objRoot;
    ControllerFixture fx(objRoot);
    ASSERT_EQ(4u, ISensorControllerPeer::sysConf(fx.ctrl()).nSchemeSum);
    if (stCase.moduleConfig != nullptr)
        objRoot.write("/hd1/moduleConfig/moduleConfig.xml", stCase.moduleConfig);
    else
        objRoot.remove("/hd1/moduleConfig/moduleConfig.xml");
    objRoot.setDebugFile({stCase.debugLevel});

    testing::internal::CaptureStdout();
    EXPECT_TRUE(fx.ctrl().resetParameters());
    flushedStdout();
    objRoot.removeDebugFile();

    EXPECT_EQ(stCase.schemes, ISensorControllerPeer::sysConf(fx.ctrl()).nSchemeSum);
    EXPECT_EQ(3, fx.ctrl().getSensorType());
    EXPECT_TRUE(fx.ctrl().getSensorStatus());
}

const char kTwoSchemes[] =
    "<moduleConfig><hardware model=\"Hi3516EV300\" code=\"C1\">"
    "<module id=\"3\" detail=\"(max_scheme=2)(lensId=1)\" parameters=\"\"/></hardware></moduleConfig>";
const char kOtherHardware[] =
    "<moduleConfig><hardware model=\"Hi3519\" code=\"C1\">"
    "<module id=\"3\" detail=\"(max_scheme=2)\" parameters=\"\"/></hardware></moduleConfig>";

INSTANTIATE_TEST_SUITE_P(Sources, ResetModuleConfig,
                         testing::Values(ReparseCase{"reparsed", "6", kTwoSchemes, 2},
                                         ReparseCase{"copy_at_level_1", "1", kTwoSchemes, 4},
                                         ReparseCase{"no_entry_for_hardware", "6", kOtherHardware, 4},
                                         ReparseCase{"no_file", "6", nullptr, 4}),
                         [](const testing::TestParamInfo<ReparseCase>& p_stInfo) {
                             return std::string(p_stInfo.param.name);
                         });
