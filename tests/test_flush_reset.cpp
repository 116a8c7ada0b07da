// flush, restore, restoreAeMode, resetToLastParameters and setMirrorMode on a
// controller brought up with a real init.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "CameraPaths.h"
#include "ControllerFixture.h"
#include "ControllerPeer.h"
#include "ISensorController.h"
#include "TestRoot.h"
#include "TestUtil.h"
#include "platform/IaSim.h"
#include "platform/NorvFile.h"
#include "platform/NorvFileFaults.h"

// Checks how a controller saves its settings to scheme files and applies them back. Tests build a
// TestRoot, bring a ControllerFixture up on it, change values through the controller, and then
// compare up to three places: the scheme file, the cached value and the calls the simulated IA
// library recorded. Recorded calls are cleared after the bring-up, so what is counted belongs to
// the operation under test. Failures are armed after the bring-up too, by refusing IA commands,
// cutting file operations or replacing files. Process-wide changes such as PATH and the file
// faults are undone before the assertions that follow them.
TEST(Flush, FactorySetCurrentWritesNothing) {
    TestRoot objRoot;
    ControllerFixture fx(objRoot);
    std::vector<ino_t> vecInodes;
    // The inode tells a rewritten file from an untouched one even when the contents are equal: a
    // save goes to a temporary file that is renamed over the old one, so a stored scheme gets a
    // new inode.
    for (u32 s = 0; s < 4; ++s) vecInodes.push_back(inodeOf(objRoot, fx.schemeFile(s)));
    const std::vector<KeyVal> vecBefore = fx.readScheme(0);

    // Schemes 0 to 3 have files and set 4 is the factory set. With it current, flush has nothing
    // to store and answers success, so the caller cannot tell from the result that no file was
    // written.
    ASSERT_TRUE(fx.ctrl().setParamScheme(4));
    EXPECT_EQ(SNS_SUCCESS, fx.ctrl().flush());
    for (u32 s = 0; s < 4; ++s) EXPECT_EQ(vecInodes[s], inodeOf(objRoot, fx.schemeFile(s))) << s;
    // Flushing the factory set must not create a fifth scheme file either.
    EXPECT_FALSE(objRoot.exists(fx.schemeFile(4)));
    EXPECT_EQ(vecBefore, fx.readScheme(0));
}

struct WindowCase {
    const char* name;
    int startHour, startMin, endHour, endMin;
    // What flush returns. The cases pin down the order of its checks: 505 for a start beyond
    // 24:00, then 506 for an end beyond 24:00, then 507 for an end that is not later than the
    // start. 25:00 to 26:00 breaks the first two rules and gives 505.
    int result;
};

class FlushWindow : public testing::TestWithParam<WindowCase> {};

// The window decides over the whole scheme: an unrelated brightness change sent along with it
// reaches the file when the window is valid and is held back when it is not.
TEST_P(FlushWindow, OnlyAValidWindowIsStored) {
    const WindowCase& stCase = GetParam();
    TestRoot objRoot;
    ControllerFixture fx(objRoot);
    const ino_t nInode = inodeOf(objRoot, fx.schemeFile(0));
    const std::vector<KeyVal> vecBefore = fx.readScheme(0);

    char szParams[128];
    // Keys 8001 to 8004 carry start hour, start minute, end hour and end minute, and 34 is the
    // brightness that rides along. For the working day the text is
    // (8001,8)(8002,0)(8003,20)(8004,0)(34,61).
    snprintf(szParams, sizeof(szParams), "(8001,%d)(8002,%d)(8003,%d)(8004,%d)(34,61)", stCase.startHour,
             stCase.startMin, stCase.endHour, stCase.endMin);
    // Setting succeeds for the invalid windows too; the window is judged by flush, not by
    // setParameters.
    ASSERT_EQ(0, fx.ctrl().setParameters(std::string(szParams), true));

    EXPECT_EQ(stCase.result, fx.ctrl().flush());
    const std::vector<KeyVal> vecAfter = fx.readScheme(0);
    if (SNS_SUCCESS == stCase.result) {
        EXPECT_EQ(61u, keyValueOf(vecAfter, KEY_BRIGHTNESS));
        EXPECT_EQ(static_cast<u32>(stCase.startHour), keyValueOf(vecAfter, KEY_SCHEME_START_HOUR));
        EXPECT_EQ(static_cast<u32>(stCase.endMin), keyValueOf(vecAfter, KEY_SCHEME_END_MIN));
    } else {
        // An unchanged inode shows that the refusal came before any replacement file was put in
        // place, not that the same bytes were written again.
        EXPECT_EQ(nInode, inodeOf(objRoot, fx.schemeFile(0)));
        EXPECT_EQ(vecBefore, vecAfter);
        // The invalid window stays in memory.
        EXPECT_EQ(stCase.startHour, cachedValue(fx.ctrl(), KEY_SCHEME_START_HOUR));
    }
}

// In minutes of the day the limit is 1440. 24:00 to 24:01 is 1440 to 1441, so the end is refused
// with 506 although it follows the start. 23:59 to 24:00 is 1439 to 1440 and is stored. 20:00 to
// 8:00 is 1200 to 480: a window may not run past midnight, hence 507.
INSTANTIATE_TEST_SUITE_P(Windows, FlushWindow,
                         testing::Values(WindowCase{"eight_to_eight", 8, 0, 8, 0, 507},
                                         // 24:00 is a time of the day; only what lies beyond it is not.
                                         WindowCase{"start_2400_end_2400", 24, 0, 24, 0, 507},
                                         WindowCase{"start_2400_end_2401", 24, 0, 24, 1, 506},
                                         WindowCase{"start_2401", 24, 1, 24, 0, 505},
                                         WindowCase{"end_2400", 23, 59, 24, 0, SNS_SUCCESS},
                                         WindowCase{"start_25", 25, 0, 26, 0, 505},
                                         WindowCase{"end_2430", 8, 0, 24, 30, 506},
                                         WindowCase{"night_window_wraps", 20, 0, 8, 0, 507},
                                         WindowCase{"whole_day", 0, 0, 24, 0, SNS_SUCCESS},
                                         WindowCase{"working_day", 8, 0, 20, 0, SNS_SUCCESS}),
                         [](const testing::TestParamInfo<WindowCase>& p_stInfo) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // suffixes and wants them unique within the suite, so the case names
                             // must keep to that.
                             return std::string(p_stInfo.param.name);
                         });

// restore sends the cached value of a single key to the IA library again. A key that is not in the
// set ends in -1 and two messages, before anything is sent.
TEST(Restore, ReappliesTheStoredValueAndRefusesKeysOutsideTheSet) {
    TestRoot objRoot;
    ControllerFixture fx(objRoot);
    iasim::clearCalls();

    EXPECT_EQ(0, fx.ctrl().restore(KEY_EXPOSE_MODE));
    // Exactly one SET is expected, carrying the cached value, so a restore that sent the key twice
    // or sent a default would show here.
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

// A handler may write through the pointer it is given. If restore handed over the stored record
// itself, the 0 written by the switched-off WDR handler would replace the stored 1.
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
    // These two flags tell whether the command is sent, not whether it is accepted: in
    // lens_focus_refused the focus mode counts as restored although the IA library turns it down,
    // and only the result becomes false.
    bool focusRestored;
    bool exposeRestored;
    bool result;
};

class RestoreAeMode : public testing::TestWithParam<AeModeCase> {};

TEST_P(RestoreAeMode, RestoresFocusOnLensChannelsAndExposureOffTheThermalChannel) {
    const AeModeCase& stCase = GetParam();
    TestRoot objRoot;
    ControllerFixture fx(objRoot, ControllerOptions().withDeviceType(stCase.deviceType).withDetail(stCase.detail));
    // IA channels count from 0 while camera ids count from 1, so camera 1 is looked up on channel
    // 0.
    const int nChannel = fx.cameraId() - 1;
    iasim::clearCalls();
    // Armed only after the bring-up, so a refusal cannot disturb the initialisation that the
    // fixture has already done.
    if (0 != stCase.failCmd) iasim::failOn(nChannel, stCase.failCmd, 0);

    EXPECT_EQ(stCase.result, fx.ctrl().restoreAeMode());
    EXPECT_EQ(stCase.focusRestored ? 1u : 0u, iaSets(nChannel, KEY_AUTO_FOCUS_MODE).size());
    EXPECT_EQ(stCase.exposeRestored ? 1u : 0u, iaSets(nChannel, KEY_EXPOSE_MODE).size());
}

// Two independent conditions are crossed: a lensId in the detail text brings in the focus mode,
// and device type 13 leaves out the exposure mode. With thermal_no_lens neither applies, nothing
// is sent, and the answer is still true.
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

// The file still holds 50 for both keys while the cache holds 70 and 60. The reload sends only
// values that differ from the cache, so the untouched keys of the set cause no IA traffic.
TEST(ResetToLastParameters, AppliesBackExactlyTheUnsavedChanges) {
    TestRoot objRoot;
    ControllerFixture fx(objRoot);
    ASSERT_EQ(0, fx.ctrl().setParameter(KEY_BRIGHTNESS, 70, true));
    ASSERT_EQ(0, fx.ctrl().setParameter(KEY_CONTRAST, 60, true));
    iasim::clearCalls();

    EXPECT_TRUE(fx.ctrl().resetToLastParameters());
    const std::vector<iasim::Call> vecSets = iasim::callsFor(0, 0);
    // Two calls for two changed keys; a reload that sent the whole set would give many more.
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
    // Guards the position the test relies on: brightness is record 5, so cutting the file to six
    // records keeps brightness as the last one and drops contrast.
    ASSERT_EQ(static_cast<u32>(KEY_BRIGHTNESS), vecFile[5].key);
    vecFile.resize(6);
    fx.writeScheme(0, vecFile);
    ASSERT_EQ(0, fx.ctrl().setParameter(KEY_BRIGHTNESS, 70, true));
    ASSERT_EQ(0, fx.ctrl().setParameter(KEY_CONTRAST, 60, true));
    iasim::clearCalls();

    testing::internal::CaptureStdout();
    // The short read makes the result false, but the records that were read are still applied.
    // False therefore does not mean that nothing changed.
    EXPECT_FALSE(fx.ctrl().resetToLastParameters());
    const std::string strOut = flushedStdout();
    EXPECT_TRUE(contains(strOut, "nSize == sizeof(KeyVal)*p_nKeyValNum")) << strOut;
    const std::vector<iasim::Call> vecSets = iasim::callsFor(0, 0);
    ASSERT_EQ(1u, vecSets.size());
    EXPECT_EQ(static_cast<int>(KEY_BRIGHTNESS), vecSets[0].cmd);
    EXPECT_EQ(50, cachedValue(fx.ctrl(), KEY_BRIGHTNESS));
    // Contrast lies beyond the end of the cut file, so its unsaved 60 stays.
    EXPECT_EQ(60, cachedValue(fx.ctrl(), KEY_CONTRAST));

    // Second part, without a file: opening fails, nothing is sent, and the unsaved 71 remains. A
    // reload that fell back on some default would change it.
    objRoot.remove(fx.schemeFile(0));
    ASSERT_EQ(0, fx.ctrl().setParameter(KEY_BRIGHTNESS, 71, true));
    iasim::clearCalls();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(fx.ctrl().resetToLastParameters());
    EXPECT_TRUE(contains(flushedStdout(), "file.open(file_name)"));
    EXPECT_TRUE(iasim::callsFor(0, 0).empty());
    EXPECT_EQ(71, cachedValue(fx.ctrl(), KEY_BRIGHTNESS));
}

// A file of one record gives that record back.
TEST(ResetToLastParameters, OneRecordFileAppliesItsRecord) {
    TestRoot objRoot;
    ControllerFixture fx(objRoot);
    std::vector<KeyVal> vecFile = fx.readScheme(0);
    ASSERT_EQ(static_cast<u32>(KEY_SCHEME_MODE), vecFile[0].key);
    const int nStored = static_cast<int>(vecFile[0].value);
    vecFile.resize(1);
    fx.writeScheme(0, vecFile);
    // One more than the stored value, so that cache and file differ; with equal values the reload
    // would have nothing to apply and the test would prove nothing.
    ASSERT_EQ(0, fx.ctrl().setParameter(KEY_SCHEME_MODE, nStored + 1, true));
    ASSERT_EQ(nStored + 1, cachedValue(fx.ctrl(), KEY_SCHEME_MODE));

    // False again because one record is less than a full set, although that record is applied.
    captureOutput([&] { EXPECT_FALSE(fx.ctrl().resetToLastParameters()); });
    EXPECT_EQ(nStored, cachedValue(fx.ctrl(), KEY_SCHEME_MODE));
}

// The refused key sits between two accepted ones, so the contrast value shows whether the loop
// went on after the refusal.
TEST(ResetToLastParameters, RefusedRecordDoesNotStopTheReload) {
    TestRoot objRoot;
    ControllerFixture fx(objRoot);
    ASSERT_EQ(0, fx.ctrl().setParameter(KEY_BRIGHTNESS, 70, true));
    ASSERT_EQ(0, fx.ctrl().setParameter(KEY_SATURATION, 71, true));
    ASSERT_EQ(0, fx.ctrl().setParameter(KEY_CONTRAST, 72, true));
    iasim::clearCalls();
    iasim::failOn(0, KEY_SATURATION, IA_CMD_OPT_SET);

    captureOutput([&] { EXPECT_FALSE(fx.ctrl().resetToLastParameters()); });
    EXPECT_EQ((Applied{{KEY_BRIGHTNESS, 50}, {KEY_SATURATION, 128}, {KEY_CONTRAST, 50}}), takeApplied());
    EXPECT_EQ(50, cachedValue(fx.ctrl(), KEY_CONTRAST));
    // A refused value is not taken into the cache: saturation keeps 71, while contrast, which came
    // after it, is back at 50.
    EXPECT_EQ(71, cachedValue(fx.ctrl(), KEY_SATURATION));
}

// The factory set has no file to reload from, so the answer is true without a single IA call, even
// after a parameter was changed.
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
    // No flush is called here: setMirrorMode saves the scheme itself once the value has been
    // applied.
    EXPECT_EQ(1u, keyValueOf(fx.readScheme(0), KEY_MIRROR));
    EXPECT_EQ(1, iasim::value(0, KEY_MIRROR));

    iasim::failOn(0, KEY_MIRROR, 0);
    const ino_t nInode = inodeOf(objRoot, fx.schemeFile(0));
    EXPECT_FALSE(fx.ctrl().setMirrorMode(3));
    // After the refused code 3 neither the file nor the cache may move; both stay at 1 from the
    // first call.
    EXPECT_EQ(nInode, inodeOf(objRoot, fx.schemeFile(0)));
    EXPECT_EQ(1u, keyValueOf(fx.readScheme(0), KEY_MIRROR));
    EXPECT_EQ(1, cachedValue(fx.ctrl(), KEY_MIRROR));
    iasim::clearFailures();

    // The set succeeds; the invalid window keeps the file as it was, and the
    // answer is still true.
    ASSERT_EQ(0, fx.ctrl().setParameters(std::string("(8001,8)(8003,8)"), true));
    EXPECT_TRUE(fx.ctrl().setMirrorMode(2));
    // File and cache now differ, 1 against 2. The start and end hours are both 8, which flush
    // refuses, and setMirrorMode does not pass that refusal on.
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

// Above debug level 5 a reset reads the module configuration again; otherwise, or when the file
// gives no usable entry, it goes on with the copy from the bring-up. The reset itself succeeds in
// both situations.
TEST_P(ResetModuleConfig, DebugLevelAboveFiveReparsesTheModuleConfiguration) {
    const ReparseCase& stCase = GetParam();
    TestRoot objRoot;
    ControllerFixture fx(objRoot);
    // The copy has four schemes and the replacement file two, so the scheme count after the reset
    // tells which of them was used.
    ASSERT_EQ(4u, ISensorControllerPeer::sysConf(fx.ctrl()).nSchemeSum);
    if (stCase.moduleConfig != nullptr)
        objRoot.write(camerapaths::kModuleConfigFile, stCase.moduleConfig);
    else
        objRoot.remove(camerapaths::kModuleConfigFile);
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
// Differs from the file above in the hardware model, so the lookup finds no entry for this device
// and the copy of four schemes stays.
const char kOtherHardware[] =
    "<moduleConfig><hardware model=\"Hi3519\" code=\"C1\">"
    "<module id=\"3\" detail=\"(max_scheme=2)\" parameters=\"\"/></hardware></moduleConfig>";

// Levels 5 and 6 sit on either side of the limit: 5 still keeps the copy, 6 reads the file.
INSTANTIATE_TEST_SUITE_P(Sources, ResetModuleConfig,
                         testing::Values(ReparseCase{"reparsed", "6", kTwoSchemes, 2},
                                         ReparseCase{"copy_at_level_1", "1", kTwoSchemes, 4},
                                         ReparseCase{"copy_at_level_5", "5", kTwoSchemes, 4},
                                         ReparseCase{"no_entry_for_hardware", "6", kOtherHardware, 4},
                                         ReparseCase{"no_file", "6", nullptr, 4}),
                         [](const testing::TestParamInfo<ReparseCase>& p_stInfo) {
                             return std::string(p_stInfo.param.name);
                         });

// A configuration that the host's parser must not see: nested beyond the
// bound as the parser reads it (in the encoding it declares; a file without a
// declaration is read byte by byte), or longer than the read bound. Each one
// holds this hardware's entry with two schemes first: the copy of four stays
// only when the file was refused before any parser read it.
struct RefusedConfigCase {
    const char* name;
    std::string text;
    const char* report;
};
// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// the struct. It prints the short name instead of a dump of the object's bytes.
void PrintTo(const RefusedConfigCase& p_stCase, std::ostream* p_pOs) { *p_pOs << p_stCase.name; }

class ResetRefusedModuleConfig : public testing::TestWithParam<RefusedConfigCase> {};

TEST_P(ResetRefusedModuleConfig, KeepsTheCopyAndReports) {
    const RefusedConfigCase& stCase = GetParam();
    TestRoot objRoot;
    ControllerFixture fx(objRoot);
    objRoot.write(camerapaths::kModuleConfigFile, stCase.text);
    // Level 6 forces the file to be read; at a lower level the copy would be kept anyway and the
    // refusal would not be exercised.
    objRoot.setDebugFile({"6", "0"});
    const std::string strOut = captureOutput([&] { EXPECT_TRUE(fx.ctrl().resetParameters()); });
    objRoot.removeDebugFile();
    // The output is cut to 3000 characters to keep a failure message readable.
    EXPECT_TRUE(contains(strOut, stCase.report)) << strOut.substr(0, 3000);
    EXPECT_EQ(4u, ISensorControllerPeer::sysConf(fx.ctrl()).nSchemeSum);
    EXPECT_EQ(3, fx.ctrl().getSensorType());
    EXPECT_TRUE(fx.ctrl().getSensorStatus());
}

// Builds a file whose first entry is valid for this hardware, followed by p_nCount copies of a
// piece. The moduleConfig element is left open; a caller that wants a well-formed file appends the
// closing tag itself.
std::string configWithTail(const std::string& p_strDeclaration, const std::string& p_strPiece, size_t p_nCount) {
    std::string strText = p_strDeclaration + "<moduleConfig><hardware model=\"Hi3516EV300\" code=\"C1\">"
                          "<module id=\"3\" detail=\"(max_scheme=2)(lensId=1)\" parameters=\"\"/></hardware>";
    strText.reserve(strText.size() + p_strPiece.size() * p_nCount + 20);
    for (size_t i = 0; i < p_nCount; ++i) strText += p_strPiece;
    return strText;
}

// The sizes choose which bound is hit. 100000 times the three bytes of <b> is 300000 bytes, below
// 4194304, so the depth bound of 64 reports; 1500000 times is 4500000 bytes and the read bound
// reports first. The byte 0xE0 is one character in ISO-8859-1 but opens a three-byte sequence in
// UTF-8, so a scan that assumed UTF-8 could swallow the tag after it.
INSTANTIATE_TEST_SUITE_P(
    Files, ResetRefusedModuleConfig,
    testing::Values(
        RefusedConfigCase{"deep_within_the_read_bound", configWithTail("", "<b>", 100000), "bound(64)"},
        RefusedConfigCase{"deep_beyond_the_read_bound", configWithTail("", "<b>", 1500000), "bound(4194304)"},
        RefusedConfigCase{"well_formed_beyond_the_read_bound",
                          configWithTail("", "<!--                                                     -->", 80000) +
                              "</moduleConfig>",
                          "bound(4194304)"},
        RefusedConfigCase{"deep_in_the_declared_encoding",
                          configWithTail("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "\xE0<b>", 300000),
                          "bound(64)"},
        RefusedConfigCase{"deep_without_a_declaration", configWithTail("", "\xE0<b>", 300000), "bound(64)"},
        RefusedConfigCase{"many_attributes",
                          configWithTail("", "", 0) + "<m" + [] {
                              std::string strAttrs;
                              // The names a0 to a19999 all differ because XML forbids repeating an
                              // attribute on one element; a duplicate would make the text invalid
                              // for another reason.
                              for (int i = 0; i < 20000; ++i) strAttrs += " a" + std::to_string(i) + "='1'";
                              return strAttrs;
                          }() + "/></moduleConfig>",
                          "attributes(20000) bound(64)"}),
    [](const testing::TestParamInfo<RefusedConfigCase>& p_stInfo) { return std::string(p_stInfo.param.name); });

// ---- failures of the store are told, never answered as success ----

namespace {

using Peer = ISensorControllerPeer;

// A missing path counts as no directory, since stat then fails and its result is tested first.
bool isDirectory(const std::string& p_strPath) {
    struct stat stInfo {};
    return 0 == stat(p_strPath.c_str(), &stInfo) && S_ISDIR(stInfo.st_mode);
}

}  // namespace

struct NotStoredCase {
    const char* name;
    // Runs after the value has changed and just before flush. It gets the root and the scheme
    // file's path within that root, and either arms a fault or alters the file tree.
    std::function<void(TestRoot&, const std::string&)> arrange;
    const char* reported;  // expression text of the report that names the failure
};
void PrintTo(const NotStoredCase& p_stCase, std::ostream* p_pOs) { *p_pOs << p_stCase.name; }

class FlushNotStored : public testing::TestWithParam<NotStoredCase> {};

TEST_P(FlushNotStored, ReturnsNotStoredKeepsTheOldFileAndLogsTheFailure) {
    const NotStoredCase& stCase = GetParam();
    TestRoot objRoot;
    ControllerFixture fx(objRoot);
    const std::vector<KeyVal> vecBefore = fx.readScheme(0);
    ASSERT_EQ(0, fx.ctrl().setParameter(KEY_BRIGHTNESS, 61, true));
    // Removes what the bring-up may have logged, so that the expected text can only come from the
    // flush below.
    objRoot.remove(camerapaths::kErrorLogFile);

    stCase.arrange(objRoot, fx.schemeFile(0));
    // Starts as success, the wrong answer here, so the check cannot pass unless flush really
    // returned the error.
    int nRet = SNS_SUCCESS;
    captureOutput([&] { nRet = fx.ctrl().flush(); });
    // The faults are static and would also hit later file operations, so they are cleared as soon
    // as flush is done.
    NorvFileFaults::reset();

    EXPECT_EQ(SNS_ERR_NOT_STORED, nRet);
    // In DirectoryAtThePath the old file was replaced by a directory, so there are no records to
    // compare.
    if (objRoot.exists(fx.schemeFile(0)) && !isDirectory(objRoot.path(fx.schemeFile(0)))) {
        EXPECT_EQ(vecBefore, fx.readScheme(0));
    }
    const std::string strLog = objRoot.read(camerapaths::kErrorLogFile);
    EXPECT_TRUE(contains(strLog, std::string(stCase.reported) + "   ~~~Assertion failed.")) << strLog;
}

// One case for each stage of a save: write, sync and rename. A short write and a failed write are
// both caught by the same size comparison, hence the same expected text.
INSTANTIATE_TEST_SUITE_P(
    Failures, FlushNotStored,
    testing::Values(
        NotStoredCase{"ShortWrite", [](TestRoot&, const std::string&) { NorvFileFaults::cutAfterBytes(100); },
                      "nSize == sizeof(KeyVal)*p_nKeyValSum"},
        NotStoredCase{"FailedWrite",
                      [](TestRoot&, const std::string&) { NorvFileFaults::cutAtStep(NorvFileFaults::stepWrite); },
                      "nSize == sizeof(KeyVal)*p_nKeyValSum"},
        NotStoredCase{"FailedSync",
                      [](TestRoot&, const std::string&) { NorvFileFaults::cutAtStep(NorvFileFaults::stepSync); },
                      "file.sync()"},
        NotStoredCase{"FailedRename",
                      [](TestRoot&, const std::string&) { NorvFileFaults::cutAtStep(NorvFileFaults::stepRename); },
                      "NorvFile::renameFile(szTemp, file_name)"},
        NotStoredCase{"DirectoryAtThePath",
                      [](TestRoot& p_objRoot, const std::string& p_strFile) {
                          // The file has to go first so that a directory can take its name.
                          // Renaming a regular file onto a directory fails, which brings flush to
                          // its last stage before the error.
                          p_objRoot.remove(p_strFile);
                          p_objRoot.write(p_strFile + "/inside", "x");
                      },
                      "NorvFile::renameFile(szTemp, file_name)"}),
    [](const testing::TestParamInfo<NotStoredCase>& p_stInfo) { return std::string(p_stInfo.param.name); });

TEST(ResetParameters, FilesThatCannotBeRemovedAreNamedAndTheResetFails) {
    TestRoot objRoot;
    ControllerFixture fx(objRoot);
    ASSERT_EQ(0, fx.ctrl().setParameter(KEY_BRIGHTNESS, 61, true));
    ASSERT_EQ(SNS_SUCCESS, fx.ctrl().flush());

    // An rm that removes nothing and fails, first on the shell's path.
    const std::string strBin = objRoot.path("/fakebin");
    objRoot.write("/fakebin/rm", "#!/bin/sh\nexit 1\n");
    // The shell skips a file without execute permission when it searches the path, and would go on
    // to the real rm.
    ASSERT_EQ(0, chmod((strBin + "/rm").c_str(), 0755));
    // Copied into a string because the pointer from getenv may become invalid once setenv changes
    // the variable.
    const std::string strPath = getenv("PATH") != nullptr ? getenv("PATH") : "";
    setenv("PATH", (strBin + ":" + strPath).c_str(), 1);
    bool bReset = true;
    const std::string strOut = captureOutput([&] { bReset = fx.ctrl().resetParameters(); });
    setenv("PATH", strPath.c_str(), 1);

    EXPECT_FALSE(bReset);
    // Each of the four files has to be named; stopping at the first failure would leave the others
    // out.
    for (u32 s = 0; s < 4; ++s)
        EXPECT_TRUE(contains(strOut, "file_name(" + objRoot.path(fx.schemeFile(s)) + ")")) << strOut;
    // The stored value stays, as the files did.
    EXPECT_EQ(61, cachedValue(fx.ctrl(), KEY_BRIGHTNESS));
    EXPECT_TRUE(fx.ctrl().getSensorStatus());
}

// The process-wide feature flags of the style must not change the layout of
// the scheme files: a reset rewrites them, and the next boot reads them by
// position with the flags as a boot has them.
struct LayoutFlagCase {
    const char* name;
    // Changes one flag between the bring-up and the reset, so the reset runs under a flag that
    // differs from the one at boot.
    std::function<void(ISensorController&)> change;
};
void PrintTo(const LayoutFlagCase& p_stCase, std::ostream* p_pOs) { *p_pOs << p_stCase.name; }

class ResetLayout : public testing::TestWithParam<LayoutFlagCase> {};

// The first controller resets and saves under the changed flag, and a second one then boots from
// the same root. If the reset had dropped or added a key, the records after it would shift and the
// second boot would read them under the wrong keys.
TEST_P(ResetLayout, ResetAndRebootUnderTheFlagKeepTheStoredValues) {
    TestRoot objRoot;
    std::string strStyle = ControllerFixture::defaultStyle();
    // Key 11 is in the set only while the corridor flag is clear.
    strStyle.insert(strStyle.find("    <item id=\"34\""), "    <item id=\"11\" value=\"0\"/>\n");
    const ControllerOptions stOptions = ControllerOptions().withStyle(strStyle);
    std::vector<KeyVal> vecBoot;
    {
        ControllerFixture fx(objRoot, stOptions);
        // A copy of the factory set as the boot laid it out, taken before the flag changes; its
        // key order is the reference for the file.
        vecBoot = Peer::setCopy(fx.ctrl(), 4);
        GetParam().change(fx.ctrl());
        captureOutput([&] { EXPECT_TRUE(fx.ctrl().resetParameters()); });
        ASSERT_EQ(0, fx.ctrl().setParameter(KEY_SATURATION, 99, true));
        ASSERT_EQ(SNS_SUCCESS, fx.ctrl().flush());
        std::vector<KeyVal> vecFile = fx.readScheme(0);
        ASSERT_EQ(vecBoot.size(), vecFile.size());
        // Compares keys by position, not values, since saturation has been changed on purpose.
        for (size_t i = 0; i < vecFile.size(); ++i) EXPECT_EQ(vecBoot[i].key, vecFile[i].key) << "record " << i;
    }
    ControllerFixture fxReboot(objRoot, stOptions);
    // 99 was saved by the first controller, so finding it under the same key shows that positions
    // still match.
    EXPECT_EQ(99, cachedValue(fxReboot.ctrl(), KEY_SATURATION));
    EXPECT_EQ(vecBoot.size(), Peer::setCopy(fxReboot.ctrl(), 4).size());
}

INSTANTIATE_TEST_SUITE_P(
    Flags, ResetLayout,
    testing::Values(LayoutFlagCase{"CorridorHidden", [](ISensorController&) { setshowBeawayFalg(false); }},
                    LayoutFlagCase{"FisheyeRotationHidden", [](ISensorController&) { setshowFisheyeRotateFlag(false); }},
                    LayoutFlagCase{"WdrHidden", [](ISensorController& c) { c.setShowWDRFalg(false); }},
                    LayoutFlagCase{"LdcHidden", [](ISensorController& c) { Peer::showLDC(c) = false; }}),
    [](const testing::TestParamInfo<LayoutFlagCase>& p_stInfo) { return std::string(p_stInfo.param.name); });

// A reset that re-reads the module configuration takes this channel's own entry.
TEST(ResetParameters, ReparsedConfigurationGivesEachChannelItsOwnEntry) {
    // The channel's own entry is the second one, module 7 with three schemes. A reset that simply
    // took the first entry would end with sensor type 3 and two schemes.
    TestRoot objRoot;
    const char kTwoModules[] =
        "<moduleConfig><hardware model=\"Hi3516EV300\" code=\"C1\">"
        "<module id=\"3\" detail=\"(max_scheme=2)(lensId=1)\" parameters=\"\"/>"
        "<module id=\"7\" detail=\"(max_scheme=3)(lensId=1)\" parameters=\"\"/></hardware></moduleConfig>";
    ControllerFixture fx(objRoot, ControllerOptions().withDeviceType(14).withChannel(2));
    objRoot.write(camerapaths::kModuleConfigFile, kTwoModules);
    objRoot.setDebugFile({"6"});
    captureOutput([&] { EXPECT_TRUE(fx.ctrl().resetParameters()); });
    objRoot.removeDebugFile();
    EXPECT_EQ(7, fx.ctrl().getSensorType());
    EXPECT_EQ(3u, Peer::sysConf(fx.ctrl()).nSchemeSum);
}
