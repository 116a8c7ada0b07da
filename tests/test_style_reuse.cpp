// The shortcuts of the style paths give what the long way gives: the nesting
// depth kept for a text seen before, and the factory set read from the dynamic
// style's document instead of from a parse of its printed text.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ISensorController.h"
#include "SensorFile.h"
#include "StyleFeatures.h"
#include "TestRoot.h"
#include "TestUtil.h"
#include "XmlUtil.h"
#include "platform/IaSim.h"

namespace {

std::string nested(int p_nDepth) {
    std::string strText;
    for (int i = 0; i < p_nDepth; ++i) strText += "<a>";
    for (int i = 0; i < p_nDepth; ++i) strText += "</a>";
    return strText;
}

}  // namespace

// More texts than are kept, each asked for several times and in turns, so an
// answer taken from the wrong text or from a stale slot shows.
TEST(KnownNestingDepth, AnswersAsTheCountForEveryTextAskedAgain) {
    std::vector<std::string> vecTexts = {"", "<a/>", "<a><b/></a>", "<!-- <a><b> -->", "<a x='<b>'><c/></a>"};
    for (int nDepth : {3, 7, 64, 65, 200}) vecTexts.push_back(nested(nDepth));
    // Same length, different nesting.
    vecTexts.push_back("<a><b></b></a>");
    vecTexts.push_back("<a></a><b></b>");
    for (int nRound = 0; nRound < 3; ++nRound) {
        for (const std::string& strText : vecTexts) {
            EXPECT_EQ(xmlNestingDepth(strText.c_str()), knownNestingDepth(strText.c_str())) << strText;
            EXPECT_EQ(xmlNestingDepth(strText.c_str()), knownNestingDepth(strText.c_str())) << strText;
        }
    }
    EXPECT_EQ(0, knownNestingDepth(nullptr));
}

TEST(KnownNestingDepth, ATextBeyondTheBoundIsRefusedEveryTime) {
    const std::string strDeep = nested(kXmlNestingMax + 1);
    for (int i = 0; i < 3; ++i) {
        TiXmlDocument objDoc;
        const std::string strOut = captureOutput([&] { EXPECT_FALSE(parseXmlText(objDoc, strDeep.c_str(), TIXML_ENCODING_UTF8)); });
        EXPECT_EQ(1u, countOf(strOut, "~~~Assertion failed.")) << strOut;
        EXPECT_EQ(nullptr, objDoc.RootElement());
    }
}

struct ReuseCase {
    const char* label;
    const char* style;
    bool readAsIs;  // printsAsParsed after the parse
};

class FactorySetFromDocument : public testing::TestWithParam<ReuseCase> {};

// The factory set as it was read before: the dynamic style printed, parsed
// again (p_bParsed: whether that parse succeeded), its id/value elements in
// document order.
std::vector<std::pair<u32, u32>> throughText(const char* p_szStyle, bool& p_bParsed) {
    std::string strDna;
    buildDnaStyle(1, p_szStyle, strDna, kBootFeatures);
    TiXmlDocument objDoc;
    p_bParsed = parseXmlText(objDoc, strDna.c_str(), TIXML_ENCODING_UTF8);
    KeyVal astSet[SNS_FCT_KEYVAL_MAX];
    u32 nCount = 0;
    style2KeyVal(objDoc.RootElement(), astSet, &nCount);
    std::vector<std::pair<u32, u32>> vecSet;
    for (u32 i = 0; i < nCount; ++i) vecSet.emplace_back(astSet[i].key, astSet[i].value);
    return vecSet;
}

TEST_P(FactorySetFromDocument, GivesTheSetOfThePrintedText) {
    TestRoot objRoot;
    iasim::addDynamicParam(0, 49, 2, {1, 2});
    const ReuseCase& stCase = GetParam();
    std::vector<char> vecStyle(stCase.style, stCase.style + strlen(stCase.style) + 1);

    TiXmlDocument objDoc;
    captureOutput([&] { parseXmlText(objDoc, stCase.style, TIXML_ENCODING_UTF8); });
    EXPECT_EQ(stCase.readAsIs, printsAsParsed(objDoc, stCase.style));

    std::vector<std::pair<u32, u32>> vecWant;
    bool bParsed = false;
    const std::string strWantOut = captureOutput([&] { vecWant = throughText(stCase.style, bParsed); });
    KeyVal astSet[SNS_FCT_KEYVAL_MAX];
    u32 nCount = 0;
    const std::string strOut =
        captureOutput([&] { buildFctData(1, vecStyle.data(), astSet, &nCount, kBootFeatures); });
    std::vector<std::pair<u32, u32>> vecGot;
    for (u32 i = 0; i < nCount; ++i) vecGot.emplace_back(astSet[i].key, astSet[i].value);
    EXPECT_EQ(vecWant, vecGot);
    // What the dynamic style reports, and a report when its printed text does not parse.
    EXPECT_EQ(countOf(strWantOut, "~~~Assertion failed.") + (bParsed ? 0 : 1), countOf(strOut, "~~~Assertion failed."))
        << strOut;
    EXPECT_EQ(!bParsed, contains(strOut, "parseXmlText(objDoc, strDnaStyle.c_str(), TIXML_ENCODING_UTF8)")) << strOut;
}

INSTANTIATE_TEST_SUITE_P(
    Styles, FactorySetFromDocument,
    testing::Values(
        ReuseCase{"Plain", "<s><t><p id=\"1\" value=\"10\"/><p id=\"49\" value=\"100\"><o index=\"1\"/><o index=\"3\"/></p></t></s>", true},
        ReuseCase{"Nested", "<s><p id=\"1\" value=\"1\"><p id=\"2\" value=\"2\"/></p><p id=\"3\" value=\"3\"/></s>", true},
        ReuseCase{"SeveralTopLevelElements", "<s><p id=\"1\" value=\"1\"/></s><r><p id=\"2\" value=\"2\"/></r>", true},
        // A decoded "&#x" prints as a character reference and reads back as "4".
        ReuseCase{"EscapedCharacterReference", "<s><p id=\"&amp;#x34;9\" value=\"&amp;#x35;\"/><p id=\"7\" value=\"1\"/></s>", false},
        ReuseCase{"Entities", "<s><p id=\"1\" value=\"&#52;2\" name=\"a&amp;b\"/></s>", false},
        ReuseCase{"ControlCharacters", "<s><p id=\"1\" value=\"\t3\"/></s>", true},
        ReuseCase{"Empty", "", false},
        ReuseCase{"NotWellFormed", "<s><p id=\"1\" value=\"1\"/><q></s>", false},
        ReuseCase{"TextOnly", "just text", false},
        ReuseCase{"TooDeep", "<a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a>"
                             "<a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a>"
                             "<p id=\"1\" value=\"1\"/></a></a></a>", false}),
    [](const testing::TestParamInfo<ReuseCase>& p_info) { return std::string(p_info.param.label); });

namespace {

// What a search for one number finds, walking the tree as it is now.
std::vector<TiXmlElement*> searched(TiXmlElement* p_pStart, int p_nId) {
    std::vector<TiXmlElement*> vecFound;
    walkXmlElements(p_pStart, true, [&](TiXmlElement* p_pElement) {
        const char* szId = p_pElement->Attribute("id");
        if (szId == nullptr || atoi(szId) != p_nId) return kXmlDescend;
        vecFound.push_back(p_pElement);
        return kXmlSkipChildren;
    });
    return vecFound;
}

std::vector<TiXmlElement*> indexed(XmlIdIndex& p_objIndex, int p_nId) {
    std::vector<TiXmlElement*> vecFound;
    p_objIndex.forEach(p_nId, [&](TiXmlElement* p_pElement) {
        vecFound.push_back(p_pElement);
        return true;
    });
    return vecFound;
}

struct IndexCase {
    const char* label;
    const char* text;
    int removeId;  // the last match of this number is deleted, then its first match's first child
};

const std::vector<int> kIndexIds = {1, 2, 3, 49, 7};

}  // namespace

class IndexAgainstSearch : public testing::TestWithParam<IndexCase> {};

// After the build and after each removal the index holds what a fresh search
// of each number finds.
TEST_P(IndexAgainstSearch, HoldsWhatEachSearchFinds) {
    TiXmlDocument objDoc;
    ASSERT_TRUE(parseXmlText(objDoc, GetParam().text, TIXML_ENCODING_UTF8)) << objDoc.ErrorDesc();
    TiXmlElement* pStart = objDoc.RootElement();
    XmlIdIndex objIndex(pStart, kIndexIds);
    auto check = [&](const char* p_szWhen) {
        for (int nId : kIndexIds) EXPECT_EQ(searched(pStart, nId), indexed(objIndex, nId)) << p_szWhen << " id " << nId;
        EXPECT_TRUE(indexed(objIndex, 999).empty());
    };
    check("built");
    std::vector<TiXmlElement*> vecMatches = searched(pStart, GetParam().removeId);
    if (!vecMatches.empty()) {
        TiXmlElement* pFirst = vecMatches.front();
        objIndex.deleteNode(vecMatches.back());
        check("after deleteNode");
        if (vecMatches.size() > 1 || pFirst != vecMatches.back()) {
            TiXmlElement* pChild = pFirst->FirstChildElement();
            if (pChild != nullptr) objIndex.removeChild(pFirst, pChild);
            check("after removeChild");
        }
    }
    int nLast = -5;
    for (TiXmlElement* pMatch : searched(pStart, 49))
        if (pMatch->Attribute("value") != nullptr) nLast = atoi(pMatch->Attribute("value"));
    EXPECT_EQ(nLast, objIndex.lastValueOf(49, "value", -5));
}

INSTANTIATE_TEST_SUITE_P(
    Trees, IndexAgainstSearch,
    testing::Values(
        IndexCase{"Flat", "<s><p id=\"1\"/><p id=\"2\"/><p id=\"1\" value=\"4\"/></s>", 1},
        IndexCase{"SameNumberNestedIsHidden", "<s><p id=\"1\"><p id=\"1\"/><p id=\"2\"><p id=\"1\"/></p></p><p id=\"1\"/></s>", 1},
        IndexCase{"OtherNumberBelowAMatch", "<s><p id=\"49\" value=\"3\"><o id=\"2\"/><o id=\"3\"><o id=\"2\"/></o></p><p id=\"49\" value=\"8\"><o id=\"7\"/></p></s>", 49},
        IndexCase{"NumbersAsAtoiReadsThem", "<s><p id=\" 49\" value=\"1\"/><p id=\"49abc\"/><p id=\"+49\" value=\"2\"/><p id=\"049\"/><p id=\"x49\"/></s>", 49},
        IndexCase{"RootCarriesANumber", "<s id=\"1\"><p id=\"1\"/><p id=\"2\"/></s>", 1},
        IndexCase{"SeveralTopLevelElements", "<s><p id=\"3\"/></s><t id=\"3\"><p id=\"3\"/></t><u><p id=\"3\"/></u>", 3},
        IndexCase{"DeletedSubtreeHoldsOtherMatches", "<s><t><p id=\"2\"/><q id=\"7\"><p id=\"3\"/></q></t><q id=\"7\"><p id=\"2\"/><p id=\"1\"/></q></s>", 7},
        IndexCase{"NoMatches", "<s><p/></s>", 49}),
    [](const testing::TestParamInfo<IndexCase>& p_info) { return std::string(p_info.param.label); });

TEST(XmlIdIndex, WithoutATreeFindsNothing) {
    XmlIdIndex objIndex(nullptr, kIndexIds);
    EXPECT_TRUE(indexed(objIndex, 1).empty());
    EXPECT_EQ(3, objIndex.lastValueOf(1, "value", 3));
    objIndex.deleteNode(nullptr);
    objIndex.removeChild(nullptr, nullptr);
}
