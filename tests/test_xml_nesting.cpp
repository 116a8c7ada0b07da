// Nesting bound of the XML the library reads: the depth is counted without
// parsing and never below what TinyXML's recursive parser would reach, and a
// text nested deeper than the bound is refused before TinyXML sees it, with the
// outcome of an unparsable text.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <chrono>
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

// The same count in the encoding TinyXML reads the text in: given, or
// "unknown" as a file load leaves it, settled by a byte-order mark or the
// document's first declaration. "\xE0" starts a three-byte character in UTF-8,
// which takes the "<a" after it; in the legacy reading "<a>" is an element.
struct EncodedCase {
    const char* name;
    std::string text;
    TiXmlEncoding encoding;
    int depth;  // what TinyXML builds
};
void PrintTo(const EncodedCase& p_stCase, std::ostream* p_pOs) { *p_pOs << p_stCase.name; }

class XmlNestingEncoded : public testing::TestWithParam<EncodedCase> {};

TEST_P(XmlNestingEncoded, CountsWhatTheParserBuildsInItsEncoding) {
    const EncodedCase& stCase = GetParam();
    TiXmlDocument objDoc;
    const std::string strPadded = stCase.text + std::string(64, '\0');
    objDoc.Parse(strPadded.c_str(), nullptr, stCase.encoding);
    ASSERT_EQ(stCase.depth, xmlTreeDepth(objDoc)) << "the case itself";
    EXPECT_EQ(stCase.depth, xmlNestingDepth(stCase.text.c_str(), stCase.encoding));
}

const char kLeadByteBody[] = "<r>\xE0<a><b/></a></r>";

INSTANTIATE_TEST_SUITE_P(
    Texts, XmlNestingEncoded,
    testing::Values(
        EncodedCase{"Utf8", kLeadByteBody, TIXML_ENCODING_UTF8, 2},
        EncodedCase{"Legacy", kLeadByteBody, TIXML_ENCODING_LEGACY, 3},
        EncodedCase{"UnknownWithoutADeclarationReadsLegacy", kLeadByteBody, TIXML_ENCODING_UNKNOWN, 3},
        EncodedCase{"DeclaredLatin1", std::string("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>") + kLeadByteBody,
                    TIXML_ENCODING_UNKNOWN, 3},
        EncodedCase{"DeclaredUtf8", std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>") + kLeadByteBody,
                    TIXML_ENCODING_UNKNOWN, 2},
        EncodedCase{"DeclaredWithoutEncoding", std::string("<?xml version=\"1.0\"?>") + kLeadByteBody,
                    TIXML_ENCODING_UNKNOWN, 2},
        EncodedCase{"EncodingThatStartsWithUtf8", std::string("<?xml encoding='UTF8-ish'?>") + kLeadByteBody,
                    TIXML_ENCODING_UNKNOWN, 2},
        EncodedCase{"EncodingSpelledWithAnEntity", std::string("<?xml encoding=\"UTF&#45;8\"?>") + kLeadByteBody,
                    TIXML_ENCODING_UNKNOWN, 2},
        EncodedCase{"EncodingWithAnUnknownEntity", std::string("<?xml encoding=\"&UTF-8\"?>") + kLeadByteBody,
                    TIXML_ENCODING_UNKNOWN, 2},
        EncodedCase{"EncodingEndsAtADecodedNul", std::string("<?xml encoding=\"&#x00;latin1\"?>") + kLeadByteBody,
                    TIXML_ENCODING_UNKNOWN, 2},
        EncodedCase{"LastEncodingAttributeWins",
                    std::string("<?xml encoding=\"UTF-8\" encodingX=\"latin1\"?>") + kLeadByteBody,
                    TIXML_ENCODING_UNKNOWN, 3},
        EncodedCase{"ByteOrderMarkReadsUtf8", std::string("\xEF\xBB\xBF") + kLeadByteBody, TIXML_ENCODING_UNKNOWN, 2},
        EncodedCase{"ByteOrderMarkBeatsTheDeclaration",
                    std::string("\xEF\xBB\xBF<?xml encoding=\"latin1\"?>") + kLeadByteBody, TIXML_ENCODING_UNKNOWN, 2},
        EncodedCase{"LegacyByteOrderMarkIsText", std::string("\xEF\xBB\xBF") + kLeadByteBody, TIXML_ENCODING_LEGACY, 0},
        EncodedCase{"ElementBeforeTheDeclarationReadsLegacy",
                    std::string(kLeadByteBody) + "<?xml encoding=\"UTF-8\"?><s>\xE0<a><b/></a></s>",
                    TIXML_ENCODING_UNKNOWN, 3},
        EncodedCase{"NestedDeclarationSettlesNothing",
                    "<q><?xml encoding=\"UTF-8\"?></q><r>\xE0<a><b/></a></r>", TIXML_ENCODING_UNKNOWN, 3}),
    [](const testing::TestParamInfo<EncodedCase>& p_stInfo) { return std::string(p_stInfo.param.name); });

// A file load makes line ends "\n" before it parses: here "\r\n" shrinks, and
// the second lead byte's character no longer takes the "<a".
TEST(XmlNestingFile, CountsWhatLoadFileBuilds) {
    TestRoot objRoot;
    const std::string strText =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>\xE0\r\n\xE0<a><b/></a></r>\r\n";
    objRoot.write("/hd1/x.xml", strText);
    TiXmlDocument objDoc;
    objDoc.LoadFile(objRoot.path("/hd1/x.xml").c_str());
    ASSERT_EQ(3, xmlTreeDepth(objDoc)) << "the case itself";
    EXPECT_EQ(3, xmlFileShape(strText).nDepth);
    EXPECT_EQ(2, xmlNestingDepth(strText.c_str(), TIXML_ENCODING_UNKNOWN)) << "without the line-end change";
}

// Attributes per element, as TinyXML reads them (an attribute that does not
// parse counts: TinyXML looked at it).
struct AttributeCase {
    const char* name;
    std::string text;
    int attributes;
};
void PrintTo(const AttributeCase& p_stCase, std::ostream* p_pOs) { *p_pOs << p_stCase.name; }

class XmlAttributeCount : public testing::TestWithParam<AttributeCase> {};

TEST_P(XmlAttributeCount, CountsTheMostOnOneElement) {
    EXPECT_EQ(GetParam().attributes, xmlShape(GetParam().text.c_str()).nAttributes);
}

std::string withAttributes(int p_nCount) {
    std::string strText = "<a";
    for (int i = 0; i < p_nCount; ++i) strText += " x" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    return strText + "/>";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, XmlAttributeCount,
    testing::Values(AttributeCase{"None", "<a><b/></a>", 0},
                    AttributeCase{"MostOnOneElement", "<a x='1' y='2'><b x='1'/><c x='1' y=\"2\" z=3/></a>", 3},
                    AttributeCase{"InADeclarationNone", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>", 0},
                    AttributeCase{"InACommentNone", "<!-- <a x='1' y='2'/> --><a/>", 0},
                    AttributeCase{"OneThatDoesNotParse", "<a x='1' y></a>", 2},
                    AttributeCase{"Many", withAttributes(1000), 1000}),
    [](const testing::TestParamInfo<AttributeCase>& p_stInfo) { return std::string(p_stInfo.param.name); });

TEST(XmlAttributeBound, ParsesUpToTheBoundAndRefusesBeyondIt) {
    TestRoot objRoot;
    TiXmlDocument objAtBound;
    EXPECT_TRUE(parseXmlText(objAtBound, withAttributes(kXmlAttributesMax).c_str(), TIXML_ENCODING_UTF8));
    TiXmlDocument objBeyond;
    const std::string strOut = captureOutput(
        [&] { EXPECT_FALSE(parseXmlText(objBeyond, withAttributes(kXmlAttributesMax + 1).c_str(), TIXML_ENCODING_UTF8)); });
    EXPECT_TRUE(objBeyond.Error());
    EXPECT_EQ(nullptr, objBeyond.FirstChild());
    EXPECT_EQ(1u, countOf(strOut, "~~~Assertion failed.")) << strOut;
    EXPECT_TRUE(contains(strOut, "attributes(65) bound(64)")) << strOut;
}

// TinyXML looks every attribute up among those before it: one element with
// many would make the parse quadratic. Refused, the text costs its scan only,
// so doubling it at most doubles the time (with room for a loaded machine).
TEST(XmlAttributeBound, ParseTimeStaysLinearWhenTheAttributesDouble) {
    TestRoot objRoot;
    // The two sizes take turns, round after round, so a burst of load on a
    // shared machine (or an emulator's translation) falls on both; the best
    // round of each is compared.
    const std::string strOnce = withAttributes(32000);
    const std::string strTwice = withAttributes(64000);
    auto timed = [](const std::string& p_strText) {
        TiXmlDocument objDoc;
        const auto objStart = std::chrono::steady_clock::now();
        captureOutput([&] { parseXmlText(objDoc, p_strText.c_str(), TIXML_ENCODING_UTF8); });
        return std::chrono::steady_clock::now() - objStart;
    };
    std::chrono::steady_clock::duration objOnce = std::chrono::hours(1);
    std::chrono::steady_clock::duration objTwice = std::chrono::hours(1);
    for (int i = 0; i < 9; ++i) {
        objOnce = std::min(objOnce, timed(strOnce));
        objTwice = std::min(objTwice, timed(strTwice));
    }
    EXPECT_LT(objTwice, 3 * objOnce + std::chrono::milliseconds(5))
        << std::chrono::duration_cast<std::chrono::microseconds>(objOnce).count() << " us, then "
        << std::chrono::duration_cast<std::chrono::microseconds>(objTwice).count() << " us";
}

// The text given to the parser in a legacy encoding is counted in it.
TEST(XmlNestingBound, LegacyTextIsCountedInItsEncoding) {
    TestRoot objRoot;
    std::string strText = "<r>";
    for (int i = 0; i <= kXmlNestingMax; ++i) strText += "\xE0<b>";
    TiXmlDocument objDoc;
    const std::string strOut =
        captureOutput([&] { EXPECT_FALSE(parseXmlText(objDoc, strText.c_str(), TIXML_ENCODING_LEGACY)); });
    EXPECT_TRUE(contains(strOut, "depth(66) bound(64)")) << strOut;
    EXPECT_EQ(nullptr, objDoc.FirstChild());
}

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

// So is a style with one element of thousands of attributes.
TEST(DeepStyle, ManyAttributesAreRefusedLikeDeepNesting) {
    TestRoot objRoot;
    std::string strItem = "<item id=\"34\" value=\"5\"";
    for (int i = 0; i < 32000; ++i) strItem += " a" + std::to_string(i) + "=\"1\"";
    const std::string strStyle = "<Style><tab key=\"a\">" + strItem + "/></tab></Style>";
    ControllerFixture fx(objRoot, ControllerOptions().withStyle(strStyle).withoutInit());
    const std::string strOut = captureOutput([&] { EXPECT_TRUE(fx.init()); });
    EXPECT_TRUE(contains(strOut, "attributes(32002) bound(64)")) << strOut.substr(0, 2000);
    EXPECT_TRUE(fx.ctrl().getSensorStatus());
    EXPECT_EQ(0u, Peer::keyValSum(fx.ctrl()));
}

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
