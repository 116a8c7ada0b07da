// Nesting bound of the XML the library reads: the depth is counted without
// parsing and never below what TinyXML's recursive parser would reach, and a
// text nested deeper than the bound is refused before TinyXML sees it, with the
// outcome of an unparsable text.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <vector>

#include "ControllerFixture.h"
#include "ControllerPeer.h"
#include "ISensorController.h"
#include "SensorFile.h"
#include "TestRoot.h"
#include "TestUtil.h"
#include "XmlTreeDepth.h"
#include "XmlUtil.h"

namespace {

using Peer = ISensorControllerPeer;

int parsedDepth(const std::string& p_strText) {
    TiXmlDocument objDoc;
    const std::string strPadded = p_strText + std::string(64, '\0');
    objDoc.Parse(strPadded.c_str(), nullptr, TIXML_ENCODING_UTF8);
    return xmlTreeDepth(objDoc);
}

std::string nested(int p_nDepth, const std::string& p_strInner = "") {
    std::string strText;
    for (int i = 0; i < p_nDepth; ++i) strText += "<a>";
    strText += p_strInner;
    for (int i = 0; i < p_nDepth; ++i) strText += "</a>";
    return strText;
}

struct DepthCase {
    const char* name;
    std::string text;
    int depth;  // what TinyXML builds
};
void PrintTo(const DepthCase& p_stCase, std::ostream* p_pOs) { *p_pOs << p_stCase.name; }

class XmlNestingDepth : public testing::TestWithParam<DepthCase> {};

TEST_P(XmlNestingDepth, CountsWhatTheParserBuilds) {
    const DepthCase& stCase = GetParam();
    ASSERT_EQ(stCase.depth, parsedDepth(stCase.text)) << "the case itself";
    EXPECT_EQ(stCase.depth, xmlNestingDepth(stCase.text.c_str()));
}

// Constructs where a naive count of "<" and "</" would go wrong.
INSTANTIATE_TEST_SUITE_P(
    Texts, XmlNestingDepth,
    testing::Values(
        DepthCase{"Empty", "", 0}, DepthCase{"Flat", "<a/><b></b>", 1},
        DepthCase{"Style", "<?xml version=\"1.0\"?>\n<Style><tab key=\"a\"><item id=\"1\"><o index=\"2\"/></item></tab></Style>", 4},
        DepthCase{"Nested", nested(10), 10},
        DepthCase{"EndTagsInAComment", "<a><!-- </a></a> --><b><c/></b></a>", 3},
        DepthCase{"TagsInACData", "<a><![CDATA[<b><c><d>]]></a>", 1},
        DepthCase{"EndTagsInAQuotedValue", "<a x=\"</a></a>\"><b x='>'><c/></b></a>", 3},
        DepthCase{"EndTagsInADeclarationValue", "<a><?xml version=\"</a></a>\"?><b><c/></b></a>", 3},
        DepthCase{"EndTagsInAnEntity", "<a>&#x</a></a>x1;<b><c/></b></a>", 3},
        DepthCase{"EndTagsInADecimalEntity", "<a>&#</a></a>#1;<b><c/></b></a>", 3},
        DepthCase{"EndTagAfterAUtf8LeadByte", "<a>\xE4</a><b><c/></b></a>", 3},
        DepthCase{"QuoteAfterAUtf8LeadByte", "<a x=\"\xE4\"></a>\"><b/></a>", 2},
        DepthCase{"EndTagsAtTopLevel", "</a></a><a><b/></a>", 2},
        DepthCase{"UnknownNodes", "<a><!DOCTYPE x><?pi </a>?><b/></a>", 2},
        DepthCase{"SpaceBeforeTheName", "<a>< b><c/></a>", 2}),
    [](const testing::TestParamInfo<DepthCase>& p_stInfo) { return std::string(p_stInfo.param.name); });

TEST(XmlNestingBound, ParsesUpToTheBoundAndRefusesBeyondIt) {
    TestRoot objRoot;
    TiXmlDocument objAtBound;
    EXPECT_TRUE(parseXmlText(objAtBound, nested(kXmlNestingMax).c_str(), TIXML_ENCODING_UTF8));
    TiXmlDocument objBeyond;
    const std::string strOut =
        captureOutput([&] { EXPECT_FALSE(parseXmlText(objBeyond, nested(kXmlNestingMax + 1).c_str(), TIXML_ENCODING_UTF8)); });
    EXPECT_TRUE(objBeyond.Error());
    EXPECT_EQ(nullptr, objBeyond.FirstChild());
    EXPECT_EQ(1u, countOf(strOut, "~~~Assertion failed.")) << strOut;
    EXPECT_TRUE(contains(strOut, "depth(65) bound(64)")) << strOut;
}

// A style nested this deep is refused at init with the outcome of an
// unparsable style: no factory set, and the controller comes up all the same.
class DeepStyle : public testing::TestWithParam<int> {};

TEST_P(DeepStyle, InitRefusesItLikeAnUnparsableStyle) {
    TestRoot objRoot;
    const std::string strStyle = "<Style><tab key=\"a\">" + nested(GetParam(), "<item id=\"34\" value=\"5\"/>") +
                                 "</tab></Style>";
    ControllerFixture fx(objRoot, ControllerOptions().withStyle(strStyle).withoutInit());
    const std::string strOut = captureOutput([&] { EXPECT_TRUE(fx.init()); });
    EXPECT_TRUE(contains(strOut, "bound(64)")) << strOut.substr(0, 2000);
    EXPECT_TRUE(fx.ctrl().getSensorStatus());
    EXPECT_EQ(0u, Peer::keyValSum(fx.ctrl()));
}

INSTANTIATE_TEST_SUITE_P(Depths, DeepStyle, testing::Values(2000, 20000, 40000));

TEST(DeepStyle, DeepDiversityLeavesTheStyleAsWithAnUnparsableOne) {
    TestRoot objRoot;
    ControllerOptions stOptions;
    stOptions.styleDiversity = "<m lensId=\"1\"><Delete tab_key=\"image\"/>" + nested(40000) + "</m>";
    ControllerFixture fx(objRoot, stOptions.withoutInit());
    const std::string strOut = captureOutput([&] { EXPECT_TRUE(fx.init()); });
    EXPECT_TRUE(contains(strOut, "bound(64)")) << strOut.substr(0, 2000);
    // The image tab was not deleted: brightness is in the set.
    EXPECT_EQ(50, cachedValue(fx.ctrl(), KEY_BRIGHTNESS));
}

}  // namespace
