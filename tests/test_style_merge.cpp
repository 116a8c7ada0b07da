// Style diversity merge: condition matching, the three tab actions, their
// order, and the saved merged style.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <tinyxml.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "SensorFile.h"
#include "TestRoot.h"
#include "TestUtil.h"
#include "XmlUtil.h"
#include "sensor.h"

namespace {

// Tabs a, b and c all carry v="1", so tabsOf reads this style as "a:1,b:1,c:1". That string in a
// test's expectation means the merge changed no tab.
const char* const kBaseStyle =
    "<sensor><tab key=\"a\" v=\"1\"/><tab key=\"b\" v=\"1\"/><tab key=\"c\" v=\"1\"/></sensor>";

// strText is what the style pointer holds after the merge, with "(null)" standing for a null
// pointer, so a style that was dropped can be told from an empty one.
struct MergeResult {
    std::string strText;
    std::string strOut;  // console output of the merge
};

// Runs one merge on a heap copy of the style. mergeStyle gets the address of the pointer and may
// leave a different buffer there, so the text is read from, and free() is given, whatever the
// pointer holds afterwards. Each test creates its TestRoot first and keeps it alive across the
// call, because the merge also saves /tmp/merge_style_ch<channel>.xml, which the tests look up
// through that root.
MergeResult runMerge(const std::string& p_strStyle, const char* p_szDiversity, const std::string& p_strDetail,
                     int p_nChannel = 1) {
    ModuleConfig stModule;
    // The zeroed struct supplies the terminator that strncpy leaves out when the detail fills its
    // size - 1 bytes. A longer detail would be cut without notice.
    memset(&stModule, 0, sizeof(stModule));
    strncpy(stModule.szDetail, p_strDetail.c_str(), sizeof(stModule.szDetail) - 1);
    char* szStyle = static_cast<char*>(malloc(p_strStyle.size() + 1));
    memcpy(szStyle, p_strStyle.c_str(), p_strStyle.size() + 1);
    // Null and "" stay different inputs: null is passed on as a null pointer, while "" becomes a
    // pointer to this string's terminator. NoDiversityKeepsTheStyle relies on that to try both.
    std::string strDiversity = p_szDiversity != nullptr ? p_szDiversity : "";
    // Only mergeStyle runs between here and flushedStdout, so the tests can count exact numbers of
    // reports in strOut.
    testing::internal::CaptureStdout();
    const int nRet = mergeStyle(p_nChannel, &stModule, &szStyle, p_szDiversity != nullptr ? &strDiversity[0] : nullptr);
    MergeResult stResult;
    stResult.strOut = flushedStdout();
    EXPECT_EQ(0, nRet);
    stResult.strText = szStyle != nullptr ? szStyle : "(null)";
    free(szStyle);
    return stResult;
}

// "key:v" of every tab, in document order.
std::string tabsOf(const std::string& p_strStyle) {
    TiXmlDocument objDoc;
    parseXmlText(objDoc, p_strStyle.c_str(), TIXML_ENCODING_UTF8);
    std::string strTabs;
    // Text that does not parse to a root yields "(none)", which no test expects, so a broken merge
    // result fails the comparison instead of passing as a style without tabs.
    if (objDoc.RootElement() == nullptr) return "(none)";
    // Only direct children of the root are visited. The <p> inside the tab of
    // ModifyKeepsThePosition therefore does not show up in the list.
    for (const TiXmlElement* pTab = objDoc.RootElement()->FirstChildElement(); pTab != nullptr;
         pTab = pTab->NextSiblingElement()) {
        // Attribute() returns null for an attribute that is absent, and a std::string must not be
        // built from null, hence the "?" below for either half.
        const char* szKey = pTab->Attribute("key");
        const char* szV = pTab->Attribute("v");
        if (!strTabs.empty()) strTabs += ",";
        strTabs += std::string(szKey != nullptr ? szKey : "?") + ":" + (szV != nullptr ? szV : "?");
    }
    return strTabs;
}

// One row of the merge table. szLabel becomes part of the test's name, so it has to be unique in
// the table and made of letters and digits.
struct MergeCase {
    const char* szLabel;
    const char* szStyle;  // null: the base style
    const char* szDetail;
    const char* szDiversity;
    const char* szTabs;
};

class MergeRuleTest : public testing::TestWithParam<MergeCase> {};

// Beyond the tabs, each row must run without a single assertion report. Conditions that do not
// match, unknown actions and unknown tab keys are thus held to be silent, ordinary input.
TEST_P(MergeRuleTest, TabsAfterMerge) {
    const MergeCase& stCase = GetParam();
    TestRoot objRoot;
    const MergeResult stResult =
        runMerge(stCase.szStyle != nullptr ? stCase.szStyle : kBaseStyle, stCase.szDiversity, stCase.szDetail);
    EXPECT_EQ(stCase.szTabs, tabsOf(stResult.strText)) << stResult.strText;
    EXPECT_EQ(0u, countOf(stResult.strOut, "~~~Assertion failed.")) << stResult.strOut;
}

// In the first row imx385ab and the listed imx38599 share "imx38", so b is deleted. In
// ShortValuesMustBeEqual 12 and 123 are both shorter than five characters and differ, so b stays.
// In the last row x is added after a, the lensId="2" condition fails against 1 and leaves x alone,
// then the sensorType condition sets x to 9 and deletes c, giving a:1,x:9,b:1.
const MergeCase kMergeCases[] = {
    // Values agree on their first five characters.
    {"EightCharDetailMatchesFiveCharPrefix", nullptr, "(sensorType=imx385ab)",
     "<m sensorType=\"sc200,imx38599\"><Delete tab_key=\"b\"/></m>", "a:1,c:1"},
    {"ListedValueLongerThanDetailPrefix", nullptr, "(sensorType=imx38)",
     "<m sensorType=\"imx385\"><Delete tab_key=\"b\"/></m>", "a:1,c:1"},
    {"ShortValuesMustBeEqual", nullptr, "(lensId=12)", "<m lensId=\"123\"><Delete tab_key=\"b\"/></m>",
     "a:1,b:1,c:1"},
    {"ShortListedValueDoesNotMatchLongerDetail", nullptr, "(lensId=123)", "<m lensId=\"12\"><Delete tab_key=\"b\"/></m>",
     "a:1,b:1,c:1"},
    {"WholeListAlsoCompared", nullptr, "(x=1,2)", "<m x=\"1,2\"><Delete tab_key=\"b\"/></m>", "a:1,c:1"},
    {"FieldMissingFromDetail", nullptr, "(lensId=1)", "<m nosuch=\"1\"><Delete tab_key=\"b\"/></m>", "a:1,b:1,c:1"},
    // Any one attribute is enough, and the actions run once.
    {"SecondAttributeMatches", nullptr, "(lensId=1)(isInfrared=0)",
     "<m lensId=\"5\" isInfrared=\"0\"><AddAfter tab_key=\"a\"><tab key=\"x\" v=\"1\"/></AddAfter></m>",
     "a:1,x:1,b:1,c:1"},
    {"TwoMatchingAttributesApplyOnce", nullptr, "(lensId=1)(isInfrared=1)",
     "<m lensId=\"1\" isInfrared=\"1\"><AddAfter tab_key=\"a\"><tab key=\"x\" v=\"1\"/></AddAfter></m>",
     "a:1,x:1,b:1,c:1"},
    // The actions.
    {"ModifyKeepsThePosition", nullptr, "(lensId=1)",
     "<m lensId=\"1\"><Modify tab_key=\"b\"><tab key=\"b\" v=\"2\"><p id=\"1\"/></tab></Modify></m>", "a:1,b:2,c:1"},
    {"ModifyMayRenameTheTab", nullptr, "(lensId=1)",
     "<m lensId=\"1\"><Modify tab_key=\"a\"><tab key=\"n\" v=\"2\"/></Modify></m>", "n:2,b:1,c:1"},
    {"AddAfterTheLastTabAppends", nullptr, "(lensId=1)",
     "<m lensId=\"1\"><AddAfter tab_key=\"c\"><tab key=\"x\" v=\"1\"/></AddAfter></m>", "a:1,b:1,c:1,x:1"},
    {"Delete", nullptr, "(lensId=1)", "<m lensId=\"1\"><Delete tab_key=\"a\"/></m>", "b:1,c:1"},
    {"DuplicateTabKeysOnlyFirst", "<s><tab key=\"a\" v=\"1\"/><tab key=\"b\" v=\"1\"/><tab key=\"b\" v=\"3\"/></s>",
     "(lensId=1)", "<m lensId=\"1\"><Delete tab_key=\"b\"/></m>", "a:1,b:3"},
    {"UnknownActionIgnored", nullptr, "(lensId=1)",
     "<m lensId=\"1\"><Replace tab_key=\"a\"><tab key=\"x\" v=\"1\"/></Replace></m>", "a:1,b:1,c:1"},
    {"ActionWithoutTabChangesNothing", nullptr, "(lensId=1)",
     "<m lensId=\"1\"><Modify tab_key=\"a\"/><AddAfter tab_key=\"b\"/></m>", "a:1,b:1,c:1"},
    {"UnknownOrMissingTabKey", nullptr, "(lensId=1)",
     "<m lensId=\"1\"><Delete tab_key=\"zz\"/><Delete/></m>", "a:1,b:1,c:1"},
    // Conditions and actions in document order: later ones see earlier results.
    {"SeveralConditionsInOrder", nullptr, "(lensId=1)(sensorType=imx385)",
     "<m lensId=\"1\"><AddAfter tab_key=\"a\"><tab key=\"x\" v=\"1\"/></AddAfter></m>"
     "<m lensId=\"2\"><Delete tab_key=\"x\"/></m>"
     "<m sensorType=\"imx385\"><Modify tab_key=\"x\"><tab key=\"x\" v=\"9\"/></Modify>"
     "<Delete tab_key=\"c\"/></m>",
     "a:1,x:9,b:1"},
};

INSTANTIATE_TEST_SUITE_P(Merge, MergeRuleTest, testing::ValuesIn(kMergeCases),
                         [](const testing::TestParamInfo<MergeCase>& p_info) { return p_info.param.szLabel; });

// Both attributes match the detail, yet the missing children are reported once, not once per
// attribute: a condition is acted on a single time however many of its attributes match.
TEST(MergeStyle, MatchingConditionWithoutChildrenReportsOnce) {
    TestRoot objRoot;
    const MergeResult stResult = runMerge(kBaseStyle, "<m lensId=\"1\" sensorType=\"imx\"/>", "(lensId=1)(sensorType=imx)");
    EXPECT_EQ("a:1,b:1,c:1", tabsOf(stResult.strText));
    EXPECT_EQ(1u, countOf(stResult.strOut, "NULL != (node_second = node_first->FirstChildElement())   ~~~Assertion failed."))
        << stResult.strOut;
    // With the count above also at one, this shows that the missing child is the only thing
    // reported.
    EXPECT_EQ(1u, countOf(stResult.strOut, "~~~Assertion failed."));
}

// Null and empty diversity text both end in a document without a root. That is reported once, the
// tabs stay as they were, and the style is still saved and returned as the file's text.
TEST(MergeStyle, NoDiversityKeepsTheStyle) {
    // The cast gives both elements the type const char*. With a bare nullptr the element type of
    // the list could not be deduced.
    for (const char* szDiversity : {static_cast<const char*>(nullptr), ""}) {
        // A new root in each round means the file read below was written by this round's merge and
        // not left over from the round before.
        TestRoot objRoot;
        const MergeResult stResult = runMerge(kBaseStyle, szDiversity, "(lensId=1)");
        EXPECT_EQ("a:1,b:1,c:1", tabsOf(stResult.strText));
        EXPECT_EQ(1u, countOf(stResult.strOut, "NULL != (node_first = doc_style_div.RootElement())"));
        EXPECT_EQ(stResult.strText, objRoot.read("/tmp/merge_style_ch1.xml"));
    }
}

// Channel 3 must appear in the file name. Checking that the channel 1 file is absent catches a
// merge that ignores its channel argument, which the other tests, all on channel 1, would not
// notice.
TEST(MergeStyle, TextEqualsTheSavedFileOfTheChannel) {
    TestRoot objRoot;
    const MergeResult stResult =
        runMerge(kBaseStyle, "<m lensId=\"1\"><Delete tab_key=\"c\"/></m>", "(lensId=1)", 3);
    ASSERT_TRUE(objRoot.exists("/tmp/merge_style_ch3.xml"));
    EXPECT_FALSE(objRoot.exists("/tmp/merge_style_ch1.xml"));
    EXPECT_EQ(objRoot.read("/tmp/merge_style_ch3.xml"), stResult.strText);
    EXPECT_EQ("a:1,b:1", tabsOf(stResult.strText));
}

TEST(MergeStyle, EmptyStyleStaysEmpty) {
    TestRoot objRoot;
    const MergeResult stResult = runMerge("", "<m lensId=\"1\"><Delete tab_key=\"a\"/></m>", "(lensId=1)");
    // An exact "" is required here. A merge that left the pointer null would come back from
    // runMerge as "(null)" and fail.
    EXPECT_EQ("", stResult.strText);
    EXPECT_TRUE(objRoot.exists("/tmp/merge_style_ch1.xml"));
}

// A link in the saved file's place (in the world-writable /tmp) is replaced,
// never written through.
TEST(MergeStyle, LinkInTheSavedFilesPlaceIsNotFollowed) {
    TestRoot objRoot;
    objRoot.write("/tmp/victim", "victim");
    // Both ends go through objRoot.path, because symlink() and lstat() are called directly and
    // need the real location under the test root.
    ASSERT_EQ(0, symlink(objRoot.path("/tmp/victim").c_str(), objRoot.path("/tmp/merge_style_ch1.xml").c_str()));
    const MergeResult stResult = runMerge(kBaseStyle, "<m lensId=\"1\"><Delete tab_key=\"c\"/></m>", "(lensId=1)");
    EXPECT_EQ("a:1,b:1", tabsOf(stResult.strText));
    EXPECT_EQ("victim", objRoot.read("/tmp/victim"));
    struct stat stInfo;
    // lstat looks at the entry itself. stat would follow a link that was still there, find the
    // regular file victim and let the S_ISREG check pass wrongly.
    ASSERT_EQ(0, lstat(objRoot.path("/tmp/merge_style_ch1.xml").c_str(), &stInfo));
    EXPECT_TRUE(S_ISREG(stInfo.st_mode));
    EXPECT_EQ(stResult.strText, objRoot.read("/tmp/merge_style_ch1.xml"));
}

// The saved merged style is read back up to the style bound, the bound
// itself included; one byte more and the read-back is refused (reported)
// and the text is empty.
TEST(MergeStyle, SavedStyleOfExactlyTheBoundIsReadBack) {
    const std::string strOpen = "<sensor><tab key=\"a\" v=\"1\">";
    const std::string strClose = "</tab></sensor>";
    // The bytes the printer adds around the text.
    size_t nOverhead = 0;
    {
        TestRoot objRoot;
        runMerge(strOpen + "x" + strClose, "", "(lensId=1)");
        nOverhead = objRoot.readBytes("/tmp/merge_style_ch1.xml").size() - 1;
    }
    // The bound is 4194304 bytes. A text of nSize - nOverhead characters makes a file of nSize
    // bytes, so the two rounds save 4194304 and 4194305 bytes, the second being the number looked
    // for in file_len below.
    const size_t nBound = 4 * 1024 * 1024;
    for (const size_t nSize : {nBound, nBound + 1}) {
        SCOPED_TRACE(nSize);
        TestRoot objRoot;
        const MergeResult stResult = runMerge(strOpen + std::string(nSize - nOverhead, 'x') + strClose, "", "(lensId=1)");
        // Stops the test if the measured overhead does not hold at this size, since the checks
        // below mean something only when the file is exactly at the bound or one byte over it.
        ASSERT_EQ(nSize, objRoot.readBytes("/tmp/merge_style_ch1.xml").size());
        if (nSize == nBound) {
            EXPECT_EQ(objRoot.read("/tmp/merge_style_ch1.xml"), stResult.strText);
        } else {
            EXPECT_EQ("", stResult.strText);
            EXPECT_TRUE(contains(stResult.strOut, "file_len(4194305)")) << stResult.strOut.substr(0, 2000);
        }
    }
}

TEST(MergeStyle, UnsavedMergeDoesNotReadAStaleFile) {
    TestRoot objRoot;
    // A directory in the output file's place: the save fails, and whatever an
    // earlier run left there must not come back as this merge's result.
    objRoot.write("/tmp/merge_style_ch1.xml/old", "<sensor><tab key=\"old\"/></sensor>");
    // The old file inside keeps the directory from being empty, so a plain remove() cannot clear
    // the way for the save. The expected b:1,c:1 is this merge's own result, without the tab
    // "old", although no file could be saved.
    const MergeResult stResult = runMerge(kBaseStyle, "<m lensId=\"1\"><Delete tab_key=\"a\"/></m>", "(lensId=1)");
    EXPECT_EQ("b:1,c:1", tabsOf(stResult.strText));
    EXPECT_NE(std::string::npos, stResult.strOut.find("~~~Assertion failed."));
}

TEST(UpdateStyleTab, DocumentWithoutTabsIsReported) {
    TestRoot objRoot;
    TiXmlDocument objDoc;
    parseXmlText(objDoc, "<sensor/>", TIXML_ENCODING_UTF8);
    TiXmlElement objTab("tab");
    testing::internal::CaptureStdout();
    // A root without children and a null document both end in the same report, so two are counted
    // below, and both calls still return 0.
    EXPECT_EQ(0, updateStyleTab(&objDoc, "AddAfter", "a", &objTab));
    EXPECT_EQ(0, updateStyleTab(nullptr, "Delete", "a", nullptr));
    const std::string strOut = flushedStdout();
    EXPECT_EQ(2u, countOf(strOut, "NULL != (tab_node = doc_style->RootElement()->FirstChildElement())"));
    // AddAfter came with a valid tab, but with no tab to place it after, the document has to stay
    // empty.
    EXPECT_EQ(nullptr, objDoc.RootElement()->FirstChildElement());
}

}  // namespace
