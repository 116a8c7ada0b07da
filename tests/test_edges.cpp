// Edges of rules that the other suites leave open, each through the calls a
// host makes: the five characters a diversity condition compares, the custom shutter list that starts at 200,
// the shutter adjustment that uinit lets through after the next init, the
// reload's refused thresholds, the light-type partner of the factory set, and
// the lock under which init asks the video module.
#include <gtest/gtest.h>

#include <tinyxml.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ControllerFixture.h"
#include "ControllerPeer.h"
#include "StyleRules.h"
#include "TestRoot.h"
#include "TestUtil.h"
#include "platform/IaSim.h"
#include "platform/RecordingVideoModule.h"
#include "sensor.h"

namespace {

using Peer = ISensorControllerPeer;

// The fixture style with one more parameter in its last tab.
std::string styleWith(u32 p_nKey, int p_nValue) {
    std::string strStyle = ControllerFixture::defaultStyle();
    char szItem[64];
    snprintf(szItem, sizeof(szItem), "    <item id=\"%u\" value=\"%d\"/>\n", p_nKey, p_nValue);
    strStyle.insert(strStyle.rfind("  </tab>"), szItem);
    return strStyle;
}

// ---- the diversity condition ----

struct ConditionEdge {
    const char* name;
    const char* listed;  // the condition attribute's value
    bool holds;
};

class ConditionMatch : public testing::TestWithParam<ConditionEdge> {};

// Five characters decide, so one listed value covers a family of names.
TEST_P(ConditionMatch, FirstFiveCharactersDecide) {
    const ConditionEdge& c = GetParam();
    ModuleConfig stModule;
    memset(&stModule, 0, sizeof(stModule));
    snprintf(stModule.szDetail, sizeof(stModule.szDetail), "(sensorType=imx327)");
    TiXmlElement objCondition("Condition");
    objCondition.SetAttribute("sensorType", c.listed);
    char szValue[10];
    EXPECT_EQ(c.holds, conditionMatches(&stModule, objCondition.FirstAttribute(), szValue));
    EXPECT_STREQ("imx327", szValue);
}

INSTANTIATE_TEST_SUITE_P(Edges, ConditionMatch,
                         testing::Values(ConditionEdge{"SixthDiffers", "imx32X", true},
                                         ConditionEdge{"FifthDiffers", "imx3X7", false},
                                         ConditionEdge{"FiveOnly", "imx32", true},
                                         ConditionEdge{"FifthDiffersInAList", "imx290,imx3X7", false},
                                         ConditionEdge{"SixthDiffersInAList", "imx290,imx32X", true}),
                         [](const testing::TestParamInfo<ConditionEdge>& p_stInfo) {
                             return std::string(p_stInfo.param.name);
                         });

// ---- the custom shutter list ----

// The parameter element of the style (root, tab, parameter) with the id.
const TiXmlElement* styleParam(const TiXmlDocument& p_objDoc, const char* p_szId) {
    if (p_objDoc.RootElement() == nullptr) return nullptr;
    for (const TiXmlElement* pTab = p_objDoc.RootElement()->FirstChildElement(); pTab != nullptr;
         pTab = pTab->NextSiblingElement()) {
        for (const TiXmlElement* pItem = pTab->FirstChildElement(); pItem != nullptr; pItem = pItem->NextSiblingElement())
            if (pItem->Attribute("id") != nullptr && 0 == strcmp(p_szId, pItem->Attribute("id"))) return pItem;
    }
    return nullptr;
}

class CustomShutter : public testing::TestWithParam<int> {};

// From 200 up the style's own options are the list and the value's offset is
// the default; below it the IA library's items prune the options.
TEST_P(CustomShutter, TwoHundredSelectsTheStylesOwnOptions) {
    const int nStyleValue = GetParam();
    const bool bCustom = nStyleValue >= 200;
    TestRoot objRoot;
    iasim::addDynamicParam(0, KEY_MAX_SHUTTER, 2, {1, 2, 8});
    ControllerFixture fx(objRoot, ControllerOptions().withStyle(ControllerFixture::defaultStyle(0, nStyleValue)));

    const std::string strStyle = fx.ctrl().getUIStyleFile();
    TiXmlDocument objDoc;
    objDoc.Parse(strStyle.c_str());
    const TiXmlElement* pShutter = styleParam(objDoc, "49");
    ASSERT_NE(nullptr, pShutter) << strStyle;
    std::vector<std::string> vecOptions;
    for (const TiXmlElement* pOption = pShutter->FirstChildElement(); pOption != nullptr;
         pOption = pOption->NextSiblingElement())
        vecOptions.push_back(pOption->Attribute("index"));
    EXPECT_EQ(bCustom ? std::to_string(nStyleValue - 200) : "2", pShutter->Attribute("value")) << strStyle;
    EXPECT_EQ(bCustom ? std::vector<std::string>({"0", "1", "2", "3"}) : std::vector<std::string>({"1", "2"}),
              vecOptions)
        << strStyle;

    // A customised list hands out the stored file, not the unsaved cache.
    ASSERT_EQ(0, fx.ctrl().setParameter(KEY_BRIGHTNESS, 61, true));
    std::string strAll;
    ASSERT_TRUE(fx.ctrl().getAllParameters(strAll));
    EXPECT_EQ(bCustom, contains(strAll, "(34,50)")) << strAll;
    EXPECT_EQ(!bCustom, contains(strAll, "(34,61)")) << strAll;
}

INSTANTIATE_TEST_SUITE_P(Edges, CustomShutter, testing::Values(199, 200, 201));

// ---- the shutter adjustment after a re-initialisation ----

// init applies scheme 0 while SNS_STATUS_INITING is set, which keeps the
// adjustment from the IA library; after uinit the next init lets one through.
TEST(ShutterAdjustment, UinitLetsTheNextInitsAdjustmentThrough) {
    TestRoot objRoot;
    ControllerFixture fx(objRoot, ControllerOptions().withStyle(styleWith(KEY_SHUTTER_ADJUST, 3)));
    EXPECT_TRUE(iaSets(0, KEY_SHUTTER_ADJUST).empty());

    fx.ctrl().uinit();
    iasim::clearCalls();
    ASSERT_TRUE(fx.init());
    const std::vector<iasim::Call> vecSets = iaSets(0, KEY_SHUTTER_ADJUST);
    ASSERT_EQ(1u, vecSets.size());
    EXPECT_EQ(3, vecSets[0].value());

    // One only: a switch after it keeps the adjustment back again.
    ASSERT_TRUE(fx.ctrl().setParamScheme(1));
    ASSERT_EQ(0, fx.ctrl().setParameter(KEY_SHUTTER_ADJUST, 5, true));
    iasim::clearCalls();
    ASSERT_TRUE(fx.ctrl().setParamScheme(0));
    EXPECT_TRUE(iaSets(0, KEY_SHUTTER_ADJUST).empty());
    EXPECT_EQ(3, cachedValue(fx.ctrl(), KEY_SHUTTER_ADJUST));
}

// ---- the reload ----

// While the reload runs, a refused day/night threshold does not stop it: the
// file's value is kept and the reload counts as complete.
TEST(Reload, RefusedThresholdStillRestoresTheFileValue) {
    TestRoot objRoot;
    ControllerFixture fx(objRoot);
    ASSERT_EQ(0, fx.ctrl().setParameter(KEY_DTN_THR, 25, true));
    iasim::failOn(0, KEY_DTN_THR, IA_CMD_OPT_SET, -1);

    EXPECT_TRUE(fx.ctrl().resetToLastParameters());
    int nVal = 0;
    ASSERT_TRUE(fx.ctrl().getParameter(KEY_DTN_THR, nVal));
    EXPECT_EQ(20, nVal);
    // Outside a reload the refusal refuses the record.
    EXPECT_EQ(-static_cast<int>(KEY_DTN_THR), fx.ctrl().setParameter(KEY_DTN_THR, 26, true));
}

// ---- light-type pairs on the factory set ----

// The factory set may be current; an applied value of a pair is kept under its
// partner there too.
TEST(LightTypePair, PartnerIsStoredInTheCurrentFactorySet) {
    TestRoot objRoot;
    ControllerFixture fx(objRoot);
    ASSERT_TRUE(fx.ctrl().setParamScheme(4));
    ASSERT_EQ(0, fx.ctrl().setParameter(KEY_IR_MODE, 1, true));
    int nVal = -1;
    ASSERT_TRUE(fx.ctrl().getParameter(KEY_IR_MODE_INTELL, nVal));
    EXPECT_EQ(1, nVal);

    // With the intelligent light in effect the other side is kept the same way.
    ASSERT_TRUE(Peer::put(fx.ctrl(), 4, KEY_LIGHT_TYPE, 2));
    ASSERT_EQ(0, fx.ctrl().setParameter(KEY_IR_MODE_INTELL, 2, true));
    ASSERT_TRUE(fx.ctrl().getParameter(KEY_IR_MODE, nVal));
    EXPECT_EQ(2, nVal);
}

// ---- the lock of init's video queries ----

// A video module that, while init asks it, looks from another thread whether
// the controller's lock is taken (as a host call would find it).
class LockProbeVideo : public RecordingVideoModule {
public:
    int getLimitedFramesWDRModeParam(int p_nChannel, LimitedFramesWDRModeParam& p_objParam) const override {
        if (m_pCtrl != nullptr) {
            std::thread objProbe([this] {
                std::mutex& objGate = Peer::passGate(*m_pCtrl);
                m_bFoundFree = objGate.try_lock();
                if (m_bFoundFree) objGate.unlock();
            });
            objProbe.join();
            ++m_nProbes;
        }
        return RecordingVideoModule::getLimitedFramesWDRModeParam(p_nChannel, p_objParam);
    }
    ISensorController* m_pCtrl = nullptr;
    mutable bool m_bFoundFree = true;
    mutable int m_nProbes = 0;
};

TEST(InitLock, VideoQueriesRunUnderTheControllersLock) {
    TestRoot objRoot;
    LockProbeVideo objVideo;
    ControllerFixture fx(objRoot, ControllerOptions().withoutVideo().withoutInit());
    objVideo.m_pCtrl = &fx.ctrl();
    fx.ctrl().setVideoStreamModule(&objVideo);

    ASSERT_TRUE(fx.init());
    EXPECT_EQ(1, objVideo.m_nProbes);
    EXPECT_FALSE(objVideo.m_bFoundFree) << "the host's init asked the video module without the lock";

    // The factory reset holds the lock itself; its init asks under it too.
    objVideo.m_bFoundFree = true;
    ASSERT_TRUE(fx.ctrl().resetParameters());
    EXPECT_EQ(2, objVideo.m_nProbes);
    EXPECT_FALSE(objVideo.m_bFoundFree) << "the reset's init asked the video module without the lock";
}

}  // namespace
