// Factory parameter set: the id/value elements of the dynamic style in
// document order, its bound, and the sets the sample data files produce.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "CameraPaths.h"
#include "ISensorController.h"
#include "SensorFile.h"
#include "TestRoot.h"
#include "TestUtil.h"
#include "XmlUtil.h"
#include "platform/IaSim.h"
#include "platform/MachineInfo.h"
#include "platform/ModuleConfigure.h"
#include "sensor.h"

namespace {

// gtest can compare and print a vector of pairs directly, so the KeyVal records are copied into
// this form.
typedef std::vector<std::pair<u32, u32>> Pairs;

// Fixture that runs getFctData on a style text and returns the filled records in their order. As
// the console text goes to m_strOut, a test can check both the set and what was reported while
// building it.
class FactorySetTest : public testing::Test {
protected:
    Pairs factorySet(const std::string& p_strStyle, bool p_bWdr = true, bool p_bLdc = true, int p_nChannel = 1) {
        // The style is copied into a buffer of its own that can be passed as a plain char pointer.
        // The iterators do not cover the terminator, so it is added by hand.
        std::vector<char> vecStyle(p_strStyle.begin(), p_strStyle.end());
        vecStyle.push_back('\0');
        KeyVal astSet[SNS_FCT_KEYVAL_MAX];
        memset(astSet, 0, sizeof(astSet));
        // A count that is neither zero nor plausible: getFctData has to set it, not add to it as
        // style2KeyVal does.
        u32 nCount = 12345;
        testing::internal::CaptureStdout();
        EXPECT_EQ(0, getFctData(p_nChannel, vecStyle.data(), astSet, &nCount, p_bWdr, p_bLdc));
        m_strOut = flushedStdout();
        EXPECT_LE(nCount, SNS_FCT_KEYVAL_MAX);
        Pairs vecSet;
        // The second bound keeps the loop inside the array even when the check above has failed,
        // because EXPECT_LE does not end the function.
        for (u32 i = 0; i < nCount && i < SNS_FCT_KEYVAL_MAX; ++i) vecSet.emplace_back(astSet[i].key, astSet[i].value);
        return vecSet;
    }

    TestRoot m_objRoot;
    std::string m_strOut;
};

struct StyleCase {
    const char* szLabel;
    const char* szStyle;
    Pairs vecExpected;
};

class FactoryStyleTest : public FactorySetTest, public testing::WithParamInterface<StyleCase> {};

// The whole vector is compared, so order, duplicates and surplus records all matter.
TEST_P(FactoryStyleTest, Entries) { EXPECT_EQ(GetParam().vecExpected, factorySet(GetParam().szStyle)); }

// Numbers are read up to the first other character: "abc" gives key 0 and "12x" gives 12. Values
// are unsigned, so "-1" is stored as 0xFFFFFFFF. An empty or cut-off style gives an empty set, and
// getFctData still returns 0.
INSTANTIATE_TEST_SUITE_P(
    Styles, FactoryStyleTest,
    testing::Values(
        StyleCase{"DocumentOrderOuterBeforeInner",
                  "<s><t key=\"x\"><p id=\"1\" value=\"10\"><p id=\"2\" value=\"20\"/><o index=\"3\"/></p>"
                  "<p id=\"3\" value=\"30\"/></t><p id=\"4\" value=\"40\"/></s>",
                  {{1, 10}, {2, 20}, {3, 30}, {4, 40}}},
        StyleCase{"RootElementCounts", "<s id=\"7\" value=\"70\"><p id=\"8\" value=\"80\"/></s>", {{7, 70}, {8, 80}}},
        StyleCase{"OnlyElementsWithIdAndValue",
                  "<s><p id=\"1\"/><p value=\"2\"/><p id=\"3\" value=\"3\"><o index=\"1\"/><o index=\"2\"/></p></s>",
                  {{3, 3}}},
        StyleCase{"NonNumericId", "<s><p id=\"abc\" value=\"5\"/><p id=\"12x\" value=\"-1\"/></s>",
                  {{0, 5}, {12, 0xFFFFFFFFu}}},
        StyleCase{"DuplicateKeysKept", "<s><p id=\"5\" value=\"1\"/><p id=\"5\" value=\"2\"/></s>", {{5, 1}, {5, 2}}},
        StyleCase{"EmptyKeysRemoved", "<s><p id=\"10\" value=\"1\"/><p id=\"11\" value=\"1\"/><p id=\"13\" value=\"1\"/></s>",
                  {{13, 1}}},
        StyleCase{"EmptyStyle", "", {}}, StyleCase{"UnparsableStyle", "<s><p id=\"1\" value=", {}}),
    [](const testing::TestParamInfo<StyleCase>& p_info) { return p_info.param.szLabel; });

TEST_F(FactorySetTest, FlagsDropWdrAndLdcKeys) {
    const char* const kStyle =
        "<s><p id=\"34\" value=\"50\"/><p id=\"2368\" value=\"1\"/><p id=\"2369\" value=\"60\"/>"
        "<p id=\"2048\" value=\"0\"/><p id=\"2064\" value=\"40\"/><p id=\"10\" value=\"0\"/></s>";
    // With both flags on, only key 10 is missing. The next two lines turn off one flag at a time,
    // which removes 2368 and 2369 for WDR, then 2048 and 2064 for LDC.
    EXPECT_EQ((Pairs{{34, 50}, {2368, 1}, {2369, 60}, {2048, 0}, {2064, 40}}), factorySet(kStyle, true, true));
    EXPECT_EQ((Pairs{{34, 50}, {2048, 0}, {2064, 40}}), factorySet(kStyle, false, true));
    EXPECT_EQ((Pairs{{34, 50}, {2368, 1}, {2369, 60}}), factorySet(kStyle, true, false));
}

TEST_F(FactorySetTest, DynamicKeysCarryTheIaDefault) {
    iasim::addDynamicParam(0, 16, 2, {2});
    // Key 49 lets the style override the IA default: its value 4 is among the items, so 4 is
    // stored and not 5. Key 16 has no such right and gets the default 2 in place of 0.
    iasim::addDynamicParam(0, 49, 5, {4, 5});
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((Pairs{{16, 2}, {49, 4}, {34, 50}}),
              factorySet("<s><p id=\"16\" value=\"0\"><o index=\"0\"/><o index=\"1\"/><o index=\"2\"/></p>"
                         "<p id=\"49\" value=\"4\"><o index=\"4\"/></p><p id=\"34\" value=\"50\"/></s>"));
}

TEST_F(FactorySetTest, StopsAtTheCapacity) {
    std::string strStyle = "<s>";
    // Keys 1001 to 1200 with values 1 to 200. The set holds 170 records, so it must end with 1170
    // and leave out the last 30.
    for (int i = 1; i <= 200; ++i) strStyle += "<p id=\"" + std::to_string(1000 + i) + "\" value=\"" + std::to_string(i) + "\"/>";
    strStyle += "</s>";
    const Pairs vecSet = factorySet(strStyle);
    // Has to be an ASSERT, since front() and back() below are undefined on an empty vector.
    ASSERT_EQ(SNS_FCT_KEYVAL_MAX, vecSet.size());
    EXPECT_EQ(std::make_pair(1001u, 1u), vecSet.front());
    EXPECT_EQ(std::make_pair(1170u, 170u), vecSet.back());
    // One report for the whole overflow, not one for each of the 30 elements left out.
    EXPECT_EQ(1u, countOf(m_strOut, "~~~Assertion failed.")) << m_strOut;
    EXPECT_NE(std::string::npos, m_strOut.find("p_pnKeyValNum(170)"));
}

TEST_F(FactorySetTest, Style2KeyValAppendsAndNeverOverruns) {
    TiXmlDocument objDoc;
    parseXmlText(objDoc, "<s><p id=\"1\" value=\"1\"/><p id=\"2\" value=\"2\"/><p id=\"3\" value=\"3\"/></s>",
                 TIXML_ENCODING_UTF8);
    // One record more than the capacity. The extra one is filled with a pattern and must come
    // through unchanged.
    KeyVal astSet[SNS_FCT_KEYVAL_MAX + 1];
    memset(astSet, 0, sizeof(astSet));
    astSet[SNS_FCT_KEYVAL_MAX] = KeyVal{0xDEAD, 0xBEEF};

    // The count is both input and output: it gives the first free slot. Starting at 2, the three
    // elements land in slots 2 to 4 and the count becomes 5. A null element adds nothing and still
    // returns 0.
    u32 nCount = 2;
    EXPECT_EQ(0, style2KeyVal(objDoc.RootElement(), astSet, &nCount));
    EXPECT_EQ(5u, nCount);
    EXPECT_EQ(1u, astSet[2].key);
    EXPECT_EQ(3u, astSet[4].key);
    EXPECT_EQ(0, style2KeyVal(nullptr, astSet, &nCount));
    EXPECT_EQ(5u, nCount);

    // Leaves room for a single record, so the first of the three elements fits and the other two
    // must be dropped without touching the extra record.
    nCount = SNS_FCT_KEYVAL_MAX - 1;
    testing::internal::CaptureStdout();
    style2KeyVal(objDoc.RootElement(), astSet, &nCount);
    flushedStdout();
    EXPECT_EQ(SNS_FCT_KEYVAL_MAX, nCount);
    EXPECT_EQ(0xDEADu, astSet[SNS_FCT_KEYVAL_MAX].key);
    EXPECT_EQ(0xBEEFu, astSet[SNS_FCT_KEYVAL_MAX].value);
}

// ---- the sample data files ----

struct SampleCase {
    const char* szLabel;
    const char* szMachineInfo;  // file of data/machineinfo
    // Counts from 1, so the module is taken from index nChannel - 1. The same machine info can
    // serve several cases, as the two-sensor file does for channels 1 and 2.
    int nChannel;
    std::vector<u32> vecPresent;
    std::vector<u32> vecAbsent;
};

class SampleDataTest : public FactorySetTest, public testing::WithParamInterface<SampleCase> {};

TEST_P(SampleDataTest, FactorySetStartsWithTheSchemeKeys) {
    const SampleCase& stCase = GetParam();
    // Each row pairs a sample file with the path below the test root where it is installed. The
    // plain, dome and thermal files are all put in place, so the choice between them is left to
    // the code under test.
    const char* const kFiles[][2] = {
        {"style/Style.xml", camerapaths::kPlainStyleFile},
        {"style/Style_dome.xml", camerapaths::kDomeStyleFile},
        {"style/Style_Thermal.xml", camerapaths::kThermalStyleFile},
        {"styleDiversity/StyleDiversity.xml", camerapaths::kPlainDiversityFile},
        {"styleDiversity/StyleDiversity_dome.xml",
         camerapaths::kDomeDiversityFile},
        {"styleDiversity/StyleDiversity_Thermal.xml",
         camerapaths::kThermalDiversityFile},
        {"moduleConfig/moduleConfig.xml", camerapaths::kModuleConfigFile},
    };
    // The files must be in place before the parsers and initSysConf run.
    for (const auto& astFile : kFiles) m_objRoot.installData(astFile[0], astFile[1]);
    m_objRoot.installData(std::string("machineinfo/") + stCase.szMachineInfo,
                          camerapaths::kMachineInfoFile);

    MachineInfo objInfo;
    // The hardware model and code read here decide which modules the next parser returns, so there
    // is no point in going on after a failure.
    ASSERT_TRUE(SystemInfoParser::parseMachineInfo(
        m_objRoot.path(camerapaths::kMachineInfoFile).c_str(), objInfo));
    std::vector<ModuleConfigure> vecModules;
    ASSERT_TRUE(ModuleConfigureParser::parse(m_objRoot.path(camerapaths::kModuleConfigFile).c_str(),
                                             objInfo.getHardwareModel(), objInfo.getHardwareCode(), vecModules));
    // Guards the index nChannel - 1 used below.
    ASSERT_GE(vecModules.size(), static_cast<size_t>(stCase.nChannel));

    SysConfig stConf;
    testing::internal::CaptureStdout();
    initSysConf(stCase.nChannel, vecModules[stCase.nChannel - 1], &stConf);
    const std::string strInitOut = flushedStdout();
    EXPECT_EQ(0u, countOf(strInitOut, "~~~Assertion failed.")) << strInitOut;

    // Both flags are true, so a WDR or LDC key that is missing, such as 2048 for the fisheye, is
    // left out by the style and not by a flag. factorySet() copies the style text, so the result
    // stays valid after uinitSysConf.
    const Pairs vecSet = factorySet(stConf.szUIStyle, true, true, stCase.nChannel);
    EXPECT_EQ(0u, countOf(m_strOut, "~~~Assertion failed.")) << m_strOut;
    uinitSysConf(&stConf);

    // The loop below reads the first five records, which must be keys 8000 to 8004 in that order.
    ASSERT_GE(vecSet.size(), 5u);
    for (u32 i = 0; i < 5; ++i) EXPECT_EQ(8000u + i, vecSet[i].first) << "record " << i;
    auto has = [&](u32 p_nKey) {
        for (const auto& stEntry : vecSet)
            if (stEntry.first == p_nKey) return true;
        return false;
    };
    EXPECT_FALSE(has(10));
    EXPECT_FALSE(has(11));
    for (u32 nKey : stCase.vecPresent) EXPECT_TRUE(has(nKey)) << "key " << nKey;
    for (u32 nKey : stCase.vecAbsent) EXPECT_FALSE(has(nKey)) << "key " << nKey;
}

// The last two rows use the same machine info and differ only by channel: key 8201 must be missing
// on channel 1 and present on channel 2, while 2368 is the other way round.
INSTANTIATE_TEST_SUITE_P(
    Data, SampleDataTest,
    testing::Values(
        // Plain style; lensId 1 adds no iris page.
        SampleCase{"Bullet", "ipcamera.ini", 1, {34, 16, 49, 144, 224, 2368, 2369, 112, 128, 2384, 2385, 2386, 2048},
                   {80, 1536, 8201}},
        // Dome style; the long zoom lens and the starlight sensor change it.
        SampleCase{"Dome", "ipdome.ini", 1, {80, 1536, 1537, 1552, 1568, 2305, 2313, 2368}, {2385, 2386, 8201}},
        // Plain style with the motorised-lens iris page.
        SampleCase{"Lpr", "lpr.ini", 1, {49, 80, 81, 82, 83, 144}, {1536}},
        // 4K sensor: no lens correction page.
        SampleCase{"Fisheye", "fisheye.ini", 1, {2386, 2497, 2512}, {2048, 2064, 80}},
        SampleCase{"TwoSensorVisible", "thermal_double.ini", 1, {34, 2368, 160}, {8201, 8240}},
        // Thermal style; fixed lens, small core with the shutter reset.
        SampleCase{"TwoSensorThermal", "thermal_double.ini", 2, {8201, 8202, 8217, 8240, 8231, 8100, 2384},
                   {8207, 49, 2368}}),
    [](const testing::TestParamInfo<SampleCase>& p_info) { return p_info.param.szLabel; });

}  // namespace
