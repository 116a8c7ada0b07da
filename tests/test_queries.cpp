// getAllParameters and the style queries on a controller brought up with a
// real init.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ControllerFixture.h"
#include "ControllerPeer.h"
#include "ISensorController.h"
#include "TestRoot.h"
#include "TestUtil.h"
#include "platform/GThread.h"
#include "platform/IaSim.h"
#include "platform/NorvTime.h"
#include "platform/NorvHostSim.h"

namespace {

using Peer = ISensorControllerPeer;

}  // namespace

// One row: how many busy answers the module has ready, and how many queries and waits a single
// style call must then make. Each busy answer costs one wait, so 3 busy answers give 4 queries,
// the last one answered with 0, and 3 waits.
struct BusyCase {
    int busyAnswers;
    int queries;
    unsigned long waits;
};

class UIStyleBusy : public testing::TestWithParam<BusyCase> {};

// Running out of attempts is not an error: the style text must come back even when the module is
// still busy after the thirtieth query.
TEST_P(UIStyleBusy, WaitsForTheVideoModuleAtMostThirtyTimes) {
    TestRoot objRoot;
    ControllerFixture fx(objRoot);
    // Without the sensor thread every wait counted is one of the query's.
    ASSERT_TRUE(Peer::sensorThreadObject(fx.ctrl())->stop());
    fx.video().setBusyAnswers(GetParam().busyAnswers);
    // The wait counter is static and may hold waits from the bring-up, so it restarts here. The
    // busy query count is compared without a baseline, which holds only while the bring-up asks
    // nothing.
    NorvTimeSim::resetWaitCount();

    const std::string strStyle = fx.ctrl().getUIStyleFile();
    EXPECT_EQ(GetParam().queries, fx.video().busyQueries());
    EXPECT_EQ(GetParam().waits, NorvTimeSim::waitCount());
    EXPECT_TRUE(contains(strStyle, "id=\"34\"")) << strStyle;
}

// 29 is the last count that still ends on a free answer, at query 30. With 30 the limit is
// reached: the last busy answer is waited for as well, but not followed by another query, so 1000
// gives the same numbers.
INSTANTIATE_TEST_SUITE_P(Answers, UIStyleBusy,
                         testing::Values(BusyCase{0, 1, 0}, BusyCase{3, 4, 3}, BusyCase{29, 30, 29},
                                         BusyCase{30, 30, 30}, BusyCase{1000, 30, 30}));

// State 0 leaves the global flag true and item 2386 in the text; state 4 clears the flag and drops
// the item, while item 34 stays. Changing the state between two calls shows that the answer is not
// kept from the first.
TEST(UIStyle, FisheyeDeviceAsksForTheRotationBeforeEachStyle) {
    TestRoot objRoot;
    ControllerFixture fx(objRoot, ControllerOptions().withDeviceType(9));
    // The bring-up may ask for the rotation on this device type, so only the increase is compared.
    const int nInitQueries = fx.video().fisheyeQueries();

    fx.video().setFisheyeState(0);
    std::string strStyle = fx.ctrl().getUIStyleFile();
    EXPECT_EQ(nInitQueries + 1, fx.video().fisheyeQueries());
    EXPECT_TRUE(g_bShoWFisheyeRotateFlag);
    EXPECT_TRUE(contains(strStyle, "id=\"2386\"")) << strStyle;

    fx.video().setFisheyeState(4);
    strStyle = fx.ctrl().getUIStyleFile();
    EXPECT_EQ(nInitQueries + 2, fx.video().fisheyeQueries());
    EXPECT_FALSE(g_bShoWFisheyeRotateFlag);
    EXPECT_FALSE(contains(strStyle, "id=\"2386\"")) << strStyle;
    EXPECT_TRUE(contains(strStyle, "id=\"34\"")) << strStyle;
}

// State 4 would clear the flag on a device of type 9; here it has to stay true because the module
// is never asked. The flag is global, and the test above leaves it false, so a run in that order
// also needs it set back before this check.
TEST(UIStyle, OtherDevicesDoNotAskForTheRotation) {
    TestRoot objRoot;
    ControllerFixture fx(objRoot);
    fx.video().setFisheyeState(4);
    fx.ctrl().getUIStyleFile();
    EXPECT_EQ(0, fx.video().fisheyeQueries());
    EXPECT_TRUE(g_bShoWFisheyeRotateFlag);
}

TEST(AllParameters, WithoutMergedStyleTheStoredFileIsHandedOut) {
    TestRoot objRoot;
    ControllerFixture fx(objRoot);
    objRoot.remove("/tmp/merge_style_ch1.xml");
    // Changes the cached set without a flush. The cache then holds 99 and the file 50, so the
    // returned text tells which of the two was read.
    ASSERT_EQ(0, fx.ctrl().setParameter(KEY_BRIGHTNESS, 99, true));

    std::string strAll;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(fx.ctrl().getAllParameters(strAll));
    const std::string strOut = flushedStdout();
    EXPECT_TRUE(contains(strOut, "objStyleXmlDoc.LoadFile(filename, TIXML_ENCODING_UTF8)   ~~~Assertion failed."))
        << strOut;
    // The file, not the unsaved brightness of the cache.
    EXPECT_EQ(keyValString(fx.readScheme(0)), strAll);
    EXPECT_TRUE(contains(strAll, "(34,50)")) << strAll;
}

// With a maximum shutter of 50 in the style, the text comes from the cache after values outside
// the sensor's range are pulled to its limit, here 150 to 100. The tests with 230 take the other
// path.
TEST(AllParameters, ListedShutterCorrectsTheCacheAndTheNextFlushStoresIt) {
    TestRoot objRoot;
    ControllerFixture fx(objRoot, ControllerOptions().withStyle(ControllerFixture::defaultStyle(0, 50)));
    // Has to come before the range is narrowed, so that the cache holds a value the sensor no
    // longer takes.
    ASSERT_EQ(0, fx.ctrl().setParameter(KEY_BRIGHTNESS, 150, true));
    // The sensor now takes brightness 0..100 only.
    iasim::addDynamicParam(0, KEY_BRIGHTNESS, 50, {}, 1, 0, 100);

    std::string strAll;
    EXPECT_TRUE(fx.ctrl().getAllParameters(strAll));
    EXPECT_TRUE(contains(strAll, "(34,100)")) << strAll;
    EXPECT_FALSE(contains(strAll, "(34,150)")) << strAll;
    EXPECT_EQ(100u, Peer::value(fx.ctrl(), 0, KEY_BRIGHTNESS));
    // Copied after the call, so the whole text is compared with the corrected cache and not just
    // one key.
    std::vector<KeyVal> vecExpected = Peer::setCopy(fx.ctrl(), 0);
    EXPECT_EQ(keyValString(vecExpected), strAll);

    // The correction reached only the cache. The file keeps 50 until the flush writes 100.
    EXPECT_EQ(50u, keyValueOf(fx.readScheme(0), KEY_BRIGHTNESS));
    ASSERT_EQ(SNS_SUCCESS, fx.ctrl().flush());
    EXPECT_EQ(100u, keyValueOf(fx.readScheme(0), KEY_BRIGHTNESS));
}

TEST(AllParameters, CustomisedShutterHandsOutTheFileAsStored) {
    TestRoot objRoot;
    ControllerFixture fx(objRoot, ControllerOptions().withStyle(ControllerFixture::defaultStyle(0, 230)));
    std::vector<KeyVal> vecFile = fx.readScheme(0);
    // Written behind the running controller and above the range set below. Finding 201 in the text
    // proves both that the file is read anew and that its values are not corrected.
    ASSERT_TRUE(setKeyValueOf(vecFile, KEY_SATURATION, 201));
    fx.writeScheme(0, vecFile);
    ASSERT_EQ(0, fx.ctrl().setParameter(KEY_BRIGHTNESS, 150, true));
    iasim::addDynamicParam(0, KEY_BRIGHTNESS, 50, {}, 1, 0, 100);
    iasim::addDynamicParam(0, KEY_SATURATION, 50, {}, 1, 0, 100);

    std::string strAll;
    EXPECT_TRUE(fx.ctrl().getAllParameters(strAll));
    EXPECT_EQ(keyValString(vecFile), strAll);
    // Nothing was corrected.
    EXPECT_EQ(150u, Peer::value(fx.ctrl(), 0, KEY_BRIGHTNESS));
}

TEST(AllParameters, ShortFileHandsOutOnlyTheRecordsItHolds) {
    TestRoot objRoot;
    ControllerFixture fx(objRoot, ControllerOptions().withStyle(ControllerFixture::defaultStyle(0, 230)));
    // The scratch array holds a parsed string from before.
    ASSERT_EQ(0, fx.ctrl().setParameters(std::string("(34,61)(2337,62)(2353,63)(16,1)(49,2)(51,3)(96,1)(144,0)"), true));
    std::vector<KeyVal> vecFile = fx.readScheme(0);
    // Leaves three records, fewer than the eight pairs parsed before. A text built from the
    // array's old length would carry stale pairs after the third.
    vecFile.resize(3);
    fx.writeScheme(0, vecFile);

    std::string strAll;
    EXPECT_TRUE(fx.ctrl().getAllParameters(strAll));
    EXPECT_EQ(keyValString(vecFile), strAll);
}

// One row: the maximum shutter in the style, and whether the text for the factory set is empty.
// The call returns true in both cases, so a caller cannot tell an empty text from the result
// alone.
struct FactoryCase {
    int maxShutter;
    bool empty;
};

class AllParametersFactory : public testing::TestWithParam<FactoryCase> {};

TEST_P(AllParametersFactory, FactorySetCurrent) {
    TestRoot objRoot;
    ControllerFixture fx(objRoot,
                         ControllerOptions().withStyle(ControllerFixture::defaultStyle(0, GetParam().maxShutter)));
    // Index 4 lies just past the stored schemes 0 to 3 and selects the factory set.
    ASSERT_TRUE(fx.ctrl().setParamScheme(4));
    iasim::addDynamicParam(0, KEY_SATURATION, 50, {}, 1, 0, 100);

    std::string strAll;
    EXPECT_TRUE(fx.ctrl().getAllParameters(strAll));
    if (GetParam().empty) {
        EXPECT_EQ("", strAll);
    } else {
        // The factory set, saturation 128 corrected to the sensor's 100.
        std::vector<KeyVal> vecExpected = fx.readScheme(1);
        // Scheme 1 has not been touched since the bring-up, so its file still holds the factory
        // values and can serve as the expected set.
        ASSERT_TRUE(setKeyValueOf(vecExpected, KEY_SATURATION, 100));
        EXPECT_EQ(keyValString(vecExpected), strAll);
        EXPECT_EQ(100u, Peer::value(fx.ctrl(), 4, KEY_SATURATION));
    }
}

INSTANTIATE_TEST_SUITE_P(Shutters, AllParametersFactory, testing::Values(FactoryCase{230, true}, FactoryCase{50, false}));

TEST(UIFiles, EmptyTableAnswersEmptyTexts) {
    TestRoot objRoot;
    ControllerFixture fx(objRoot);
    // With no entries there is no first one to fall back to, so every id below gets an empty text.
    ASSERT_EQ(0u, Peer::sysConf(fx.ctrl()).nUIFileSum);
    for (int nId : {0, 1, -1, 12345}) {
        EXPECT_EQ("", fx.ctrl().getUICommonFile(nId)) << nId;
        EXPECT_EQ("", fx.ctrl().getUILanguageFile(nId)) << nId;
    }
}

// Ids 8 and -1 match no entry and get the texts of id 7. A matching entry with a null file name
// answers with an empty text instead: the fallback depends on the id, not on the name.
TEST(UIFiles, LookupByIdFallsBackToTheFirstEntry) {
    TestRoot objRoot;
    ControllerFixture fx(objRoot);
    SysConfig& stConf = Peer::sysConf(fx.ctrl());
    UIFileConf astTable[2] = {};
    astTable[0].nId = 7;
    astTable[0].pszCommonFile = strdup("common7");
    astTable[0].pszLanguageFile = strdup("lang7");
    astTable[1].nId = 9;
    astTable[1].pszCommonFile = strdup("common9");
    astTable[1].pszLanguageFile = nullptr;
    // The controller only borrows this local array. It is declared after the fixture and so goes
    // away first, which is why the pointer has to be taken back before the test ends.
    stConf.pstUIFile = astTable;
    stConf.nUIFileSum = 2;

    EXPECT_EQ("common9", fx.ctrl().getUICommonFile(9));
    EXPECT_EQ("", fx.ctrl().getUILanguageFile(9));
    EXPECT_EQ("common7", fx.ctrl().getUICommonFile(7));
    EXPECT_EQ("lang7", fx.ctrl().getUILanguageFile(7));
    EXPECT_EQ("common7", fx.ctrl().getUICommonFile(8));
    EXPECT_EQ("lang7", fx.ctrl().getUILanguageFile(-1));

    // The table is the test's; the controller must not free it.
    stConf.pstUIFile = nullptr;
    stConf.nUIFileSum = 0;
    for (UIFileConf& stEntry : astTable) {
        // The names came from strdup, so free is their counterpart; the null language name of id 9
        // is allowed there.
        free(stEntry.pszCommonFile);
        free(stEntry.pszLanguageFile);
    }
}

TEST(AllParameters, AfterAFailedSaveTheMergedTextInMemoryDecides) {
    TestRoot objRoot;
    // A directory in the merged style's place: the save fails, the text in
    // memory is the merge's result (shutter 50, not customised).
    objRoot.write("/tmp/merge_style_ch1.xml/old", "<Style><tab><item id=\"49\" value=\"230\"/></tab></Style>");
    // The directory has to exist before this line, because the style is merged and saved during
    // the bring-up. The file inside it says 230, so a text taken from there would not show the
    // corrected 100.
    ControllerFixture fx(objRoot, ControllerOptions().withStyle(ControllerFixture::defaultStyle(0, 50)));
    ASSERT_EQ(0, fx.ctrl().setParameter(KEY_BRIGHTNESS, 150, true));
    iasim::addDynamicParam(0, KEY_BRIGHTNESS, 50, {}, 1, 0, 100);

    std::string strAll;
    captureOutput([&] { EXPECT_TRUE(fx.ctrl().getAllParameters(strAll)); });
    EXPECT_EQ(keyValString(Peer::setCopy(fx.ctrl(), 0)), strAll);
    EXPECT_TRUE(contains(strAll, "(34,100)")) << strAll;
}
