// Dynamic style: IA defaults and supported options written into the style,
// the style's overrides, the removals by flag, and the tree functions.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ISensorController.h"
#include "SensorFile.h"
#include "TestRoot.h"
#include "TestUtil.h"
#include "XmlUtil.h"
#include "platform/IaSim.h"

namespace {

// Channel 1 is IA channel 0.
constexpr int kIa = 0;

// Fixture for the tests that call getDnaStyle. dna() runs one build and leaves its console text in
// m_strOut; describe() and reports() then turn the resulting XML and that text into short values
// to compare. m_strOut holds the text of the latest dna() call only, so check reports() before
// calling dna() again.
class DnaStyleTest : public testing::Test {
protected:
    // Builds the dynamic style of channel 1, keeping the console output.
    std::string dna(const std::string& p_strStyle, bool p_bWdr = true, bool p_bLdc = true) {
        std::string strResult;
        testing::internal::CaptureStdout();
        // A return of 0 is expected for broken styles and failing IA calls too. A failure shows
        // only in the captured text, which is why the tests count reports.
        EXPECT_EQ(0, getDnaStyle(1, p_strStyle.c_str(), strResult, p_bWdr, p_bLdc));
        m_strOut = flushedStdout();
        return strResult;
    }

    // "value|index,index,..." of the last element of the key, "absent" without one.
    static std::string describe(const std::string& p_strStyle, int p_nKey) {
        TiXmlDocument objDoc;
        parseXmlText(objDoc, p_strStyle.c_str(), TIXML_ENCODING_UTF8);
        TiXmlElement* pNode = nullptr;
        // getNodebyCmdId leaves its out argument alone when nothing matches, so pNode must start
        // as nullptr for the "absent" answer to work.
        getNodebyCmdId(objDoc.RootElement(), p_nKey, pNode);
        if (pNode == nullptr) return "absent";
        const char* szValue = pNode->Attribute("value");
        // A missing value reads "-" and a missing index "?", so an attribute that is not there
        // differs from an empty one. An element with value 3 and options 0, none and 5 gives
        // "3|0,?,5"; one without options ends right after the bar.
        std::string strText = std::string(szValue != nullptr ? szValue : "-") + "|";
        bool bFirst = true;
        for (const TiXmlElement* pItem = pNode->FirstChildElement(); pItem != nullptr;
             pItem = pItem->NextSiblingElement()) {
            const char* szIndex = pItem->Attribute("index");
            strText += std::string(bFirst ? "" : ",") + (szIndex != nullptr ? szIndex : "?");
            bFirst = false;
        }
        return strText;
    }

    size_t reports() const { return countOf(m_strOut, "~~~Assertion failed."); }

    TestRoot m_objRoot;
    std::string m_strOut;
};

// One style with an element for each removal rule. Key 16 is the control that must survive, 2368
// and 2369 depend on the WDR argument, 2048 and 2064 on the LDC argument, 2386 on the fisheye flag
// and 11 on the beaway flag. Key 10 goes in every case below.
const char* const kFlagStyle =
    "<sensor><tab key=\"t\">"
    "<p id=\"16\" value=\"7\"><o index=\"0\"/><o index=\"1\"/></p>"
    "<p id=\"10\" value=\"0\"/><p id=\"11\" value=\"0\"/>"
    "<p id=\"2368\" value=\"1\"/><p id=\"2369\" value=\"50\"/>"
    "<p id=\"2048\" value=\"0\"/><p id=\"2064\" value=\"50\"/>"
    "<p id=\"2386\" value=\"0\"/>"
    "</tab></sensor>";

// The first two flags are passed to getDnaStyle; the other two are set as globals. A key of
// kFlagStyle that a row puts in neither list is not checked for that row.
struct RemovalCase {
    bool bWdr;
    bool bLdc;
    bool bBeaway;
    bool bFisheye;
    std::vector<int> vecPresent;
    std::vector<int> vecAbsent;
};

class DnaRemovalTest : public DnaStyleTest, public testing::WithParamInterface<RemovalCase> {};

TEST_P(DnaRemovalTest, NoIaCommandsOnlyRemovals) {
    const RemovalCase& stCase = GetParam();
    // getDnaStyle does not take these two flags as arguments, so they have to be set before dna()
    // runs.
    g_bShoWBeawayFalg = stCase.bBeaway;
    g_bShoWFisheyeRotateFlag = stCase.bFisheye;
    const std::string strDna = dna(kFlagStyle, stCase.bWdr, stCase.bLdc);
    // Nothing annotated: the style's own value and options stay.
    EXPECT_EQ("7|0,1", describe(strDna, 16));
    for (int nKey : stCase.vecPresent) EXPECT_NE("absent", describe(strDna, nKey)) << nKey;
    for (int nKey : stCase.vecAbsent) EXPECT_EQ("absent", describe(strDna, nKey)) << nKey;
    EXPECT_EQ(0u, reports()) << m_strOut;
}

// The beaway flag works the other way round from the rest: true removes key 11 and false keeps it,
// while a false WDR, LDC or fisheye flag removes its keys. The last row turns everything off, and
// 11 is the only one of these keys left.
INSTANTIATE_TEST_SUITE_P(
    Flags, DnaRemovalTest,
    testing::Values(RemovalCase{true, true, true, true, {2368, 2369, 2048, 2064, 2386}, {10, 11}},
                    RemovalCase{false, true, true, true, {2048, 2064, 2386}, {10, 11, 2368, 2369}},
                    RemovalCase{true, false, true, true, {2368, 2369, 2386}, {10, 11, 2048, 2064}},
                    RemovalCase{true, true, false, true, {11, 2386}, {10}},
                    RemovalCase{true, true, true, false, {2368, 2048}, {10, 11, 2386}},
                    RemovalCase{false, false, false, false, {11}, {10, 2368, 2369, 2048, 2064, 2386}}));

TEST_F(DnaStyleTest, DefaultWrittenAndUnsupportedItemsPrunedInStyleOrder) {
    // The default is 3 and the items are 3, 0 and 9. Options 1 and 2 are not items and go, 9 is an
    // item without an option and is not added, and the survivors stay as the style lists them, 0
    // before 3.
    iasim::addDynamicParam(kIa, 16, 3, {3, 0, 9});
    const std::string strDna = dna(
        "<sensor><tab key=\"t\"><p id=\"16\" value=\"7\"><o index=\"0\"/><o index=\"1\"/><o index=\"2\"/>"
        "<o index=\"3\"/></p><p id=\"34\" value=\"50\"/></tab></sensor>");
    EXPECT_EQ("3|0,3", describe(strDna, 16));
    // Key 34 has no IA record here, so its style value stays, and the text after the bar is empty
    // because it has no options.
    EXPECT_EQ("50|", describe(strDna, 34));
    EXPECT_EQ(0u, reports()) << m_strOut;
}

TEST_F(DnaStyleTest, EveryElementOfTheKeyIsAnnotated) {
    iasim::addDynamicParam(kIa, 34, 60, {});
    const std::string strDna =
        dna("<sensor><tab key=\"a\"><p id=\"34\" value=\"1\"/></tab><tab key=\"b\"><p id=\"34\" value=\"2\"/></tab>"
            "</sensor>");
    // describe() sees only the last element of a key, so the written default is counted in the
    // text instead: once for each of the two tabs.
    EXPECT_EQ(2u, countOf(strDna, "value=\"60\"")) << strDna;
}

// ---- override keys ----

struct OverrideCase {
    int nKey;
    int nStyleValue;
    const char* szExpected;
};

class DnaOverrideTest : public DnaStyleTest, public testing::WithParamInterface<OverrideCase> {};

// The IA side is the same for each row: default 5 and items 4, 5 and 6. The style offers 4 to 7,
// so option 7 disappears unless the customised list applies, and the value shows which side won.
TEST_P(DnaOverrideTest, StyleValueAgainstIaItems) {
    const OverrideCase& stCase = GetParam();
    iasim::addDynamicParam(kIa, stCase.nKey, 5, {4, 5, 6});
    const std::string strStyle = "<sensor><tab key=\"t\"><p id=\"" + std::to_string(stCase.nKey) + "\" value=\"" +
                                 std::to_string(stCase.nStyleValue) +
                                 "\"><o index=\"4\"/><o index=\"5\"/><o index=\"6\"/><o index=\"7\"/></p></tab></sensor>";
    EXPECT_EQ(stCase.szExpected, describe(dna(strStyle), stCase.nKey));
}

// For key 49 the value 203 selects the customised list: the value becomes 203 - 200 = 3 and option
// 7 survives. Keys 51 and 56 treat 250 and 207 as ordinary unlisted values and fall back to the
// default 5.
INSTANTIATE_TEST_SUITE_P(
    Keys, DnaOverrideTest,
    testing::Values(
        // 100 keeps the IA default; a listed value replaces it; an unlisted one does not.
        OverrideCase{49, 100, "5|4,5,6"}, OverrideCase{49, 6, "6|4,5,6"}, OverrideCase{49, 9, "5|4,5,6"},
        OverrideCase{50, 100, "5|4,5,6"}, OverrideCase{50, 4, "4|4,5,6"}, OverrideCase{51, 6, "6|4,5,6"},
        OverrideCase{55, 4, "4|4,5,6"}, OverrideCase{56, 6, "6|4,5,6"}, OverrideCase{1537, 4, "4|4,5,6"},
        // Not an override key: the IA default wins.
        OverrideCase{16, 6, "5|4,5,6"}, OverrideCase{34, 4, "5|4,5,6"},
        // Only KEY_MAX_SHUTTER has the customised list.
        OverrideCase{49, 203, "3|4,5,6,7"}, OverrideCase{51, 250, "5|4,5,6"}, OverrideCase{56, 207, "5|4,5,6"}));

TEST_F(DnaStyleTest, OverridePrintsTheItemWalkAlways) {
    iasim::addDynamicParam(kIa, 49, 5, {4, 6, 8});
    dna("<sensor><tab key=\"t\"><p id=\"49\" value=\"6\"><o index=\"6\"/></p></tab></sensor>");
    // The text is compared exactly, trailing blanks included. Style value 6 is the second of the
    // three items, so the walk prints items 0 and 1.
    EXPECT_NE(std::string::npos,
              m_strOut.find("dnaCmdList.cmd_list[0] = dnaParamList.items_cnt(3)\n"
                            " dnaParamList.item[0] = 4 nVal = 6 \n"
                            " dnaParamList.item[1] = 6 nVal = 6 \n"))
        << m_strOut;
    // The walk stops at the first equal item.
    EXPECT_EQ(std::string::npos, m_strOut.find(" dnaParamList.item[2]"));
}

// A style value of 100 keeps the IA default, so there is nothing to look up and the item count
// line of the walk must not appear.
TEST_F(DnaStyleTest, StyleValue100PrintsNothing) {
    iasim::addDynamicParam(kIa, 49, 5, {4, 6, 8});
    dna("<sensor><tab key=\"t\"><p id=\"49\" value=\"100\"/></tab></sensor>");
    EXPECT_EQ(std::string::npos, m_strOut.find("dnaParamList.items_cnt"));
}

TEST_F(DnaStyleTest, CustomisedShutterListKeepsEveryStyleOption) {
    // The IA library knows only 1 and 2, yet options 4 and 8 must survive. The resulting value 203
    // - 200 = 3 is written although neither the items nor the options contain it.
    iasim::addDynamicParam(kIa, 49, 1, {1, 2});
    const std::string strDna = dna(
        "<sensor><tab key=\"t\"><p id=\"49\" value=\"203\"><o index=\"1\"/><o index=\"2\"/><o index=\"4\"/>"
        "<o index=\"8\"/></p></tab></sensor>");
    EXPECT_EQ("3|1,2,4,8", describe(strDna, 49));
}

// ---- failures ----

// A failing step is reported once; whatever it leaves is kept and the other
// commands are still annotated.
struct FailureCase {
    const char* szLabel;
    // A plain function pointer, so the lambdas in the table must not capture anything. It is
    // called in the test body, once the fixture exists and before the style is built.
    void (*setup)();
    const char* szStyle;
    std::vector<std::pair<int, std::string>> vecExpected;  // key, describe()
};
// gtest finds this overload by argument lookup and prints the label for a failing case; otherwise
// it would fall back to dumping the bytes of the struct.
void PrintTo(const FailureCase& p_stCase, std::ostream* p_pOs) { *p_pOs << p_stCase.szLabel; }

class DnaFailureTest : public DnaStyleTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(DnaFailureTest, ReportsOnceAndKeepsTheRest) {
    const FailureCase& stCase = GetParam();
    stCase.setup();
    const std::string strDna = dna(stCase.szStyle);
    for (const auto& stExpected : stCase.vecExpected)
        EXPECT_EQ(stExpected.second, describe(strDna, stExpected.first)) << "key " << stExpected.first;
    // Exactly one report is required, so neither a silent failure nor a second report for the same
    // step passes.
    EXPECT_EQ(1u, reports()) << m_strOut;
}

INSTANTIATE_TEST_SUITE_P(
    Steps, DnaFailureTest,
    testing::Values(
        // Half treated: value written, item 1 removed, the rest untouched.
        FailureCase{"OptionWithoutIndex",
                    [] {
                        // The only item is 0. Option 1 is pruned before the option without an
                        // index stops the work on key 16, which is why option 5 is still there
                        // although it is no item.
                        iasim::addDynamicParam(kIa, 16, 3, {0});
                        // Key 34 comes after the failing key, so its value 60 shows that the loop
                        // over the commands goes on.
                        iasim::addDynamicParam(kIa, 34, 60, {});
                    },
                    "<sensor><tab key=\"t\"><p id=\"16\" value=\"9\"><o index=\"0\"/><o index=\"1\"/><o/>"
                    "<o index=\"5\"/></p><p id=\"34\" value=\"1\"/></tab></sensor>",
                    {{16, "3|0,?,5"}, {34, "60|"}}},
        FailureCase{"CommandWithoutRangeRecordSkipped",
                    [] {
                        // The command is listed but has no range record to fetch, so key 16 keeps
                        // both its value 9 and its options.
                        iasim::listDynamicCommandOnly(kIa, 16);
                        iasim::addDynamicParam(kIa, 34, 60, {});
                    },
                    "<sensor><tab key=\"t\"><p id=\"16\" value=\"9\"><o index=\"0\"/><o index=\"1\"/></p>"
                    "<p id=\"34\" value=\"1\"/></tab></sensor>",
                    {{16, "9|0,1"}, {34, "60|"}}},
        FailureCase{"FailedCommandListAnnotatesNothing",
                    [] {
                        iasim::addDynamicParam(kIa, 34, 60, {});
                        // Only the request for the command list fails. The registered default 60
                        // for key 34 therefore never reaches the style, but the removal of key 10
                        // still takes place.
                        iasim::failOn(kIa, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET);
                    },
                    "<sensor><tab key=\"t\"><p id=\"34\" value=\"1\"/><p id=\"10\"/></tab></sensor>",
                    {{34, "1|"}, {10, "absent"}}}),
    [](const testing::TestParamInfo<FailureCase>& p_info) { return p_info.param.szLabel; });

TEST_F(DnaStyleTest, UnparsableStyleGivesAReportNotACrash) {
    iasim::addDynamicParam(kIa, 34, 60, {});
    const std::string strDna = dna("<sensor><tab key=");
    // Check this before the next dna() call replaces m_strOut. The number of reports for cut-off
    // text is left open; at least one is required.
    EXPECT_GE(reports(), 1u);
    const std::string strEmpty = dna("");
    EXPECT_EQ("", strEmpty);
}

TEST_F(DnaStyleTest, AsksTheChannelsOwnIaIndex) {
    std::string strResult;
    // Called directly because dna() is fixed to channel 1. Channel ids start at 1 and IA channels
    // at 0, so id 2 must ask index 1. No dynamic parameter is registered, so the command list is
    // the only get expected.
    getDnaStyle(2, "<sensor/>", strResult, true, true);
    const std::vector<iasim::Call> vecCalls = iasim::callsFor(1, IA_CMD_OPT_GET);
    ASSERT_EQ(1u, vecCalls.size());
    EXPECT_EQ(IA_CMD_DYNAMIC_PARAMS_CMDS_GET, vecCalls[0].cmd);
}

// An id below 1 is no channel: the IA library is asked for index -1, as for
// id 0, never for an index that wrapped around.
TEST_F(DnaStyleTest, AnIdBelowOneAsksNoChannel) {
    std::string strResult;
    // INT_MIN is the id for which a plain subtraction of one would overflow.
    getDnaStyle(INT_MIN, "<sensor/>", strResult, true, true);
    // All recorded calls are taken, not those of one index, so a request to any other channel
    // would break the size check.
    const std::vector<iasim::Call> vecCalls = iasim::calls();
    ASSERT_EQ(1u, vecCalls.size());
    EXPECT_EQ(-1, vecCalls[0].channel);
    EXPECT_EQ(IA_CMD_DYNAMIC_PARAMS_CMDS_GET, vecCalls[0].cmd);
}

// ---- tree functions ----

class TreeTest : public testing::Test {
protected:
    // Replaces the tree of the fixture. The returned root belongs to m_objDoc, so pointers from an
    // earlier load() are dead after the next one.
    TiXmlElement* load(const char* p_szText) {
        m_objDoc.Clear();
        parseXmlText(m_objDoc, p_szText, TIXML_ENCODING_UTF8);
        return m_objDoc.RootElement();
    }
    TestRoot m_objRoot;  // failed checks write the error log
    TiXmlDocument m_objDoc;
};

TEST_F(TreeTest, SearchSkipsDescendantsOfAMatchAndTheLastMatchWins) {
    struct Case {
        const char* szXml;
        int nExpected;
    };
    // In order: a match hides its own descendants (1), a later match in another branch replaces it
    // (3), a later match without a value changes nothing (1), the root itself can match (4), and
    // ids compare as numbers, so "05" is 5 (6).
    const Case kCases[] = {
        {"<r><a id=\"5\" value=\"1\"><b id=\"5\" value=\"2\"/></a></r>", 1},
        {"<r><a id=\"5\" value=\"1\"><b id=\"5\" value=\"2\"/></a><c><d id=\"5\" value=\"3\"/></c></r>", 3},
        {"<r><a id=\"5\" value=\"1\"/><a id=\"5\"/></r>", 1},
        {"<r id=\"5\" value=\"4\"><a id=\"5\" value=\"1\"/></r>", 4},
        {"<r><a id=\"05\" value=\"6\"/><a id=\"6\" value=\"7\"/></r>", 6},
    };
    for (const Case& stCase : kCases) {
        int nVal = -1;
        getDnaValbyCmdId(load(stCase.szXml), 5, nVal);
        EXPECT_EQ(stCase.nExpected, nVal) << stCase.szXml;
    }
}

TEST_F(TreeTest, MissingKeyLeavesTheOutArgumentsUntouched) {
    TiXmlElement* pRoot = load("<r><a id=\"4\" value=\"1\"/><a id=\"5\"/></r>");
    int nVal = 42;
    getDnaValbyCmdId(pRoot, 9, nVal);
    getDnaValbyCmdId(pRoot, 5, nVal);  // no "value"
    EXPECT_EQ(42, nVal);
    // The sentinel is not part of the tree, so an unchanged pointer can be told from both a found
    // node and a reset to null. A null root must leave it alone as well.
    TiXmlElement objSentinel("x");
    TiXmlElement* pNode = &objSentinel;
    getNodebyCmdId(pRoot, 9, pNode);
    EXPECT_EQ(&objSentinel, pNode);
    getNodebyCmdId(nullptr, 4, pNode);
    EXPECT_EQ(&objSentinel, pNode);
}

TEST_F(TreeTest, DeleteNode) {
    TiXmlElement* pRoot = load("<r><a id=\"1\"/><b id=\"2\"/></r>");
    TiXmlElement* pNode = nullptr;
    getNodebyCmdId(pRoot, 1, pNode);
    ASSERT_NE(nullptr, pNode);
    EXPECT_EQ(-1, DeleteNode(nullptr, pNode));
    EXPECT_EQ(-1, DeleteNode(pRoot, nullptr));
    EXPECT_EQ(0, DeleteNode(pRoot, pNode));
    // The deleted element must not be used again, and a search without a match leaves the pointer
    // as it was. Without this reset the check below would see the old address.
    pNode = nullptr;
    getNodebyCmdId(pRoot, 1, pNode);
    EXPECT_EQ(nullptr, pNode);
    // The top-level element belongs to the document and stays.
    EXPECT_EQ(0, DeleteNode(pRoot, pRoot));
    EXPECT_EQ(pRoot, m_objDoc.RootElement());
}

TEST_F(TreeTest, ModifyNodebyCmdIdNamesTheOtherCompensation) {
    // Keys 112 and 128 name each other in enable_list, while 113 has no partner and stays without
    // the attribute. The second 112 shows that each matching element is changed, not just the last
    // one found.
    TiXmlElement* pRoot = load("<r><a id=\"112\"/><b id=\"128\"/><c id=\"113\"/><a id=\"112\"/></r>");
    ModifyNodebyCmdId(pRoot, 112);
    ModifyNodebyCmdId(pRoot, 128);
    ModifyNodebyCmdId(pRoot, 113);
    TiXmlElement* pFirst = pRoot->FirstChildElement();
    ASSERT_NE(nullptr, pFirst);
    EXPECT_STREQ("128", pFirst->Attribute("enable_list"));
    EXPECT_STREQ("112", pFirst->NextSiblingElement()->Attribute("enable_list"));
    EXPECT_EQ(nullptr, pFirst->NextSiblingElement()->NextSiblingElement()->Attribute("enable_list"));
    EXPECT_STREQ("128", pRoot->LastChild()->ToElement()->Attribute("enable_list"));
}

TEST_F(TreeTest, CustomisedListStopsAt64Items) {
    std::string strXml = "<r><p id=\"49\" value=\"205\">";
    // Indexes run from 100 to 169, followed by an option without an index. Only the first 64 fit,
    // so the last one kept is 100 + 63 = 163, which is also the maximum.
    for (int i = 0; i < 70; ++i) strXml += "<o index=\"" + std::to_string(100 + i) + "\"/>";
    strXml += "<o/></p></r>";
    TiXmlElement* pRoot = load(strXml.c_str());
    ia_dynamic_params_attr_st stParam;
    // The fill pattern makes a field that doCustomizeStyle fails to write stand out, where zeroed
    // memory could pass for a result.
    memset(&stParam, 0x5A, sizeof(stParam));
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, doCustomizeStyle(pRoot, 49, &stParam));
    const std::string strOut = flushedStdout();
    EXPECT_EQ(64, stParam.items_cnt);
    EXPECT_EQ(100, stParam.min_val);
    EXPECT_EQ(163, stParam.max_val);
    EXPECT_EQ(163, stParam.item[63]);
    EXPECT_NE(std::string::npos, strOut.find("~~~Assertion failed.")) << strOut;
}

TEST_F(TreeTest, DoDnaStyleClampsTheItemCount) {
    TiXmlElement* pRoot = load("<r><p id=\"16\" value=\"0\"><o index=\"1\"/><o index=\"2\"/></p></r>");
    ia_dynamic_params_attr_st stParam;
    memset(&stParam, 0, sizeof(stParam));
    stParam.default_val = 2;
    stParam.items_cnt = 100000;  // beyond the record: only its 64 items count
    // Slot 63 is the last valid one and the only one holding 2; the others are 0. Option 2
    // survives only if the walk covers all 64 slots, and option 1 matches none of them.
    stParam.item[63] = 2;
    EXPECT_EQ(0, doDnaStyle(pRoot, 16, &stParam));
    std::string strText;
    printXmlDoc(m_objDoc, strText);
    EXPECT_EQ(std::string::npos, strText.find("index=\"1\"")) << strText;
    EXPECT_NE(std::string::npos, strText.find("index=\"2\"")) << strText;
    EXPECT_NE(std::string::npos, strText.find("value=\"2\"")) << strText;
}

}  // namespace
