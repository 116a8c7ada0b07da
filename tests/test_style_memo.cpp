// The style queries give a kept result again only while what it was computed
// from is unchanged: after every kind of change the answer is what a fresh
// computation gives, and the IA library is asked on every query.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ControllerFixture.h"
#include "ControllerPeer.h"
#include "ISensorController.h"
#include "SensorFile.h"
#include "TestRoot.h"
#include "TestUtil.h"
#include "platform/IaSim.h"

namespace {

using Peer = ISensorControllerPeer;

// The IA library's dynamic commands for the default style: the shutter list
// (a style override, whose choice is printed), brightness and another range.
void offerDynamicParams(int p_nBrightnessDefault) {
    iasim::clearDynamicParams(0);
    iasim::addDynamicParam(0, KEY_MAX_SHUTTER, 1, {0, 1, 2});
    iasim::addDynamicParam(0, KEY_BRIGHTNESS, p_nBrightnessDefault, {}, 1, 0, 100);
    iasim::addDynamicParam(0, 2337, 100, {}, 1, 0, 255);
}

// The (command, option, data) of each IA call, in order.
std::vector<std::string> callShapes(const std::vector<iasim::Call>& p_vecCalls) {
    std::vector<std::string> vecShapes;
    for (const iasim::Call& stCall : p_vecCalls)
        vecShapes.push_back(std::to_string(stCall.channel) + "/" + std::to_string(stCall.cmd) + "/" +
                            std::to_string(stCall.opt) + "/" + std::string(stCall.data.begin(), stCall.data.end()) +
                            "/" + std::to_string(stCall.result));
    return vecShapes;
}

struct Query {
    std::string strStyle;
    std::string strOut;
    std::vector<std::string> vecCalls;
};

Query query(ISensorController& p_objCtrl) {
    Query stQuery;
    iasim::clearCalls();
    stQuery.strOut = captureOutput([&] { stQuery.strStyle = p_objCtrl.getUIStyleFile(); });
    stQuery.vecCalls = callShapes(iasim::takeCalls());
    return stQuery;
}

// What the dynamic style is when computed afresh from the controller's
// inputs as they are now, with its console output and IA calls.
Query fresh(ISensorController& p_objCtrl) {
    Query stQuery;
    bool bWdr = false;
    p_objCtrl.getShowWDRFalg(bWdr);
    const SysConfig& stConf = Peer::sysConf(p_objCtrl);
    iasim::clearCalls();
    stQuery.strOut = captureOutput([&] {
        getDnaStyle(Peer::cameraId(p_objCtrl), stConf.szUIStyle, stQuery.strStyle, bWdr,
                    ControllerState::of(p_objCtrl).m_bShowLDCFlag);
    });
    stQuery.vecCalls = callShapes(iasim::takeCalls());
    return stQuery;
}

void expectSame(const Query& p_stA, const Query& p_stB) {
    EXPECT_EQ(p_stA.strStyle, p_stB.strStyle);
    EXPECT_EQ(p_stA.strOut, p_stB.strOut);
    EXPECT_EQ(p_stA.vecCalls, p_stB.vecCalls);
}

// Replaces the first p_strFrom of the controller's style text.
void editStyle(ISensorController& p_objCtrl, const std::string& p_strFrom, const std::string& p_strTo) {
    char*& szStyle = Peer::sysConf(p_objCtrl).szUIStyle;
    std::string strText = szStyle;
    const size_t nPos = strText.find(p_strFrom);
    ASSERT_NE(std::string::npos, nPos) << p_strFrom;
    strText.replace(nPos, p_strFrom.size(), p_strTo);
    char* szNew = static_cast<char*>(realloc(szStyle, strText.size() + 1));
    ASSERT_NE(nullptr, szNew);
    memcpy(szNew, strText.c_str(), strText.size() + 1);
    szStyle = szNew;
}

struct StyleChange {
    const char* name;
    std::function<void(ISensorController&)> change;
};

class StyleMemo : public testing::TestWithParam<StyleChange> {};

TEST_P(StyleMemo, ReusedResultEqualsAFreshOneAfterTheChange) {
    TestRoot objRoot;
    // A shutter choice the IA library lists: the build prints it.
    ControllerFixture fx(objRoot, ControllerOptions().withStyle(ControllerFixture::defaultStyle(0, 2)));
    ISensorController& objCtrl = fx.ctrl();
    // The features' elements, for the flags to keep or drop.
    editStyle(objCtrl, "<tab key=\"enhance\">",
              "<tab key=\"enhance\"><item id=\"" + std::to_string(KEY_LDC_SWITCH) + "\" value=\"0\" /><item id=\"" +
                  std::to_string(KEY_EMPTY2) + "\" value=\"0\" /><item id=\"" + std::to_string(KEY_WDR_MODE) +
                  "\" value=\"0\" />");
    offerDynamicParams(40);

    const Query stFirst = query(objCtrl);
    ASSERT_EQ(4u, stFirst.vecCalls.size());
    // The override's choice is printed by the build, and by a reuse.
    ASSERT_TRUE(contains(stFirst.strOut, "dnaParamList.item[0]")) << stFirst.strOut;
    const Query stAgain = query(objCtrl);
    // The second query had the first one's result to give.
    EXPECT_TRUE(ControllerState::of(objCtrl).m_stStyleMemo.bValid);
    expectSame(stFirst, stAgain);
    expectSame(fresh(objCtrl), stAgain);

    GetParam().change(objCtrl);
    const Query stChanged = query(objCtrl);
    EXPECT_NE(stFirst.strStyle, stChanged.strStyle);
    expectSame(fresh(objCtrl), stChanged);
    // And kept again from the changed inputs.
    expectSame(stChanged, query(objCtrl));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, StyleMemo,
    testing::Values(
        StyleChange{"StyleTextEdited",
                    [](ISensorController& c) { editStyle(c, "<tab key=\"daynight\">", "<tab key=\"dn\">"); }},
        StyleChange{"StyleOptionRemoved",
                    [](ISensorController& c) { editStyle(c, "<option index=\"1\" />", ""); }},
        StyleChange{"IaAnswerChanged", [](ISensorController&) { offerDynamicParams(41); }},
        StyleChange{"IaItemsChanged",
                    [](ISensorController&) {
                        iasim::clearDynamicParams(0);
                        iasim::addDynamicParam(0, KEY_MAX_SHUTTER, 1, {0, 1, 3});
                        iasim::addDynamicParam(0, KEY_BRIGHTNESS, 40, {}, 1, 0, 100);
                        iasim::addDynamicParam(0, 2337, 100, {}, 1, 0, 255);
                    }},
        StyleChange{"IaCommandDropped",
                    [](ISensorController&) {
                        iasim::clearDynamicParams(0);
                        iasim::addDynamicParam(0, KEY_MAX_SHUTTER, 1, {0, 1, 2});
                        iasim::addDynamicParam(0, KEY_BRIGHTNESS, 40, {}, 1, 0, 100);
                    }},
        StyleChange{"WdrHidden", [](ISensorController& c) { c.setShowWDRFalg(false); }},
        StyleChange{"LdcFlagFlipped",
                    [](ISensorController& c) {
                        bool& bLdc = ControllerState::of(c).m_bShowLDCFlag;
                        bLdc = !bLdc;
                    }},
        StyleChange{"CorridorFlagFlipped", [](ISensorController&) { setshowBeawayFalg(!g_bShoWBeawayFalg); }},
        StyleChange{"FisheyeRotateHidden", [](ISensorController&) { setshowFisheyeRotateFlag(false); }}),
    [](const testing::TestParamInfo<StyleChange>& p_stInfo) { return std::string(p_stInfo.param.name); });

TEST(StyleMemoTrace, DebugTracesPrintOnEveryQuery) {
    TestRoot objRoot;
    ControllerFixture fx(objRoot);
    offerDynamicParams(40);
    const Query stQuiet = query(fx.ctrl());
    objRoot.setDebugFile({"6"});
    const Query stTraced = query(fx.ctrl());
    EXPECT_TRUE(contains(stTraced.strOut, "dnaCmdList.cmd_cnt(3)")) << stTraced.strOut;
    EXPECT_EQ(stQuiet.strStyle, stTraced.strStyle);
    expectSame(stTraced, query(fx.ctrl()));
    objRoot.setDebugFile({"1"});
    expectSame(stQuiet, query(fx.ctrl()));
}

TEST(StyleMemoTrace, AFailedIaCallIsReportedOnEveryQuery) {
    TestRoot objRoot;
    ControllerFixture fx(objRoot);
    offerDynamicParams(40);
    iasim::failOn(0, KEY_BRIGHTNESS, IA_CMD_OPT_GET_PARAM_RNAGE, -4);
    const Query stFirst = query(fx.ctrl());
    EXPECT_TRUE(contains(stFirst.strOut, "Assertion failed")) << stFirst.strOut;
    expectSame(stFirst, query(fx.ctrl()));
    iasim::clearFailures();
}

TEST(StyleMemoLifecycle, ReinitWithAnotherStyleIsNotAnsweredFromTheOldOne) {
    TestRoot objRoot;
    ControllerFixture fx(objRoot);
    offerDynamicParams(40);
    const Query stFirst = query(fx.ctrl());
    fx.ctrl().uinit();
    EXPECT_EQ("", fx.ctrl().getUIStyleFile());
    for (const char* szFile : kStyleFiles) objRoot.write(szFile, ControllerFixture::defaultStyle(1));
    ASSERT_TRUE(fx.init());
    const Query stAfter = query(fx.ctrl());
    EXPECT_NE(stFirst.strStyle, stAfter.strStyle);
    expectSame(fresh(fx.ctrl()), stAfter);
}

// getAllParameters reads the merged style file on every call and takes the
// shutter choice from what it holds now.
TEST(MaxShutterMemo, FollowsTheMergedFileBytes) {
    TestRoot objRoot;
    ControllerFixture fx(objRoot);
    const std::string strMerged = "/tmp/merge_style_ch1.xml";
    const std::string strListed = objRoot.read(strMerged);
    ASSERT_TRUE(contains(strListed, "id=\"49\" value=\"100\"")) << strListed;
    std::string strCustom = strListed;
    strCustom.replace(strCustom.find("id=\"49\" value=\"100\""), 19, "id=\"49\" value=\"201\"");
    // Not flushed: only the cache holds it, the stored file does not.
    ASSERT_EQ(0, fx.ctrl().setParameter(KEY_BRIGHTNESS, 77, true));

    struct Step {
        const std::string* text;
        const char* expected;
    };
    for (const Step& stStep : {Step{&strListed, "(34,77)"}, Step{&strListed, "(34,77)"}, Step{&strCustom, "(34,50)"},
                               Step{&strCustom, "(34,50)"}, Step{&strListed, "(34,77)"}}) {
        objRoot.write(strMerged, *stStep.text);
        std::string strAll;
        EXPECT_TRUE(fx.ctrl().getAllParameters(strAll));
        EXPECT_TRUE(contains(strAll, stStep.expected)) << strAll;
    }
    // A file that is gone is reported on every call, not answered from before.
    objRoot.remove(strMerged);
    for (int i = 0; i < 2; ++i) {
        std::string strAll;
        const std::string strOut = captureOutput([&] { EXPECT_TRUE(fx.ctrl().getAllParameters(strAll)); });
        EXPECT_TRUE(contains(strOut, "objStyleXmlDoc.LoadFile(filename, TIXML_ENCODING_UTF8)   ~~~Assertion failed."))
            << strOut;
    }
}

}  // namespace
