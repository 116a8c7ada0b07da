// System configuration: detail-text fields, the style files chosen by device
// type and channel, the device type report, and the bounds of the copied texts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CameraPaths.h"
#include "SensorFile.h"
#include "TestRoot.h"
#include "TestUtil.h"
#include "platform/ModuleConfigure.h"
#include "SensorDiag.h"
#include "sensor.h"

namespace {

// ---- detail fields ----

struct DetailCase {
    const char* szLabel;
    const char* szDetail;
    const char* szName;
    int nRet;             // both readers
    // Read when nRet is 0; on failure the test expects the caller's value to stay as it was.
    u32 nU32;             // getDetailFieldTou32 on success
    const char* szValue;  // getDetailFieldToStr on success
};

class DetailFieldTest : public testing::TestWithParam<DetailCase> {};

// One expected return code serves both readers: they must find or miss a field alike, even where
// the value is no number. "(max_scheme=abc)" gives 0 from both, with the number 0 and the text
// "abc".
TEST_P(DetailFieldTest, BothReadersAgree) {
    const DetailCase& stCase = GetParam();
    // A pattern that no case expects as its number, so a write on the failure path shows up in the
    // comparison below.
    const u32 nUntouched = 0xA5A5A5A5u;
    u32 nVal = nUntouched;
    EXPECT_EQ(stCase.nRet, getDetailFieldTou32(stCase.szDetail, stCase.szName, &nVal));
    EXPECT_EQ(stCase.nRet == 0 ? stCase.nU32 : nUntouched, nVal);

    // Larger than the reader may fill and zeroed first, so a failed read compares equal to "" and
    // a write past the limit lands in bytes the loop below examines.
    char szVal[16];
    memset(szVal, 0, sizeof(szVal));
    EXPECT_EQ(stCase.nRet, getDetailFieldToStr(stCase.szDetail, stCase.szName, szVal));
    EXPECT_STREQ(stCase.nRet == 0 ? stCase.szValue : "", szVal);
    // The caller's buffer is 10 bytes: nothing beyond the ninth character.
    for (size_t i = 9; i < sizeof(szVal); ++i) EXPECT_EQ('\0', szVal[i]) << "byte " << i;
}

// The name is matched as a substring, so "old_max_scheme=7" answers for max_scheme before the real
// field is reached. A value is cut to nine characters before it becomes a number: "12345678901234"
// gives 123456789. The value -3 wraps to 4294967293 in the u32.
const DetailCase kDetailCases[] = {
    {"Absent", "(lensId=1)(sensorType=imx385)", "max_scheme", -1, 0, ""},
    {"Two", "(lensId=1)(max_scheme=2)(isInfrared=1)", "max_scheme", 0, 2, "2"},
    {"NonNumericCountsAsFound", "(max_scheme=abc)", "max_scheme", 0, 0, "abc"},
    {"EmptyValue", "(lensId=)", "lensId", 0, 0, ""},
    {"MissingClose", "(lensId=1)(max_scheme=3", "max_scheme", -1, 0, ""},
    {"MissingEqual", "(max_scheme)", "max_scheme", -1, 0, ""},
    {"FirstOccurrenceInsideLongerName", "(old_max_scheme=7)(max_scheme=2)", "max_scheme", 0, 7, "7"},
    {"LongValueCut", "(sensorType=imx385abcdef)", "sensorType", 0, 0, "imx385abc"},
    {"LongNumberCut", "(max_scheme=12345678901234)", "max_scheme", 0, 123456789, "123456789"},
    {"NegativeNumber", "(offset=-3)", "offset", 0, static_cast<u32>(-3), "-3"},
};

INSTANTIATE_TEST_SUITE_P(Detail, DetailFieldTest, testing::ValuesIn(kDetailCases),
                         [](const testing::TestParamInfo<DetailCase>& p_info) { return p_info.param.szLabel; });

TEST(DetailField, NullTextsAreAbsent) {
    u32 nVal = 5;
    char szVal[10] = {0};
    EXPECT_EQ(-1, getDetailFieldTou32(nullptr, "max_scheme", &nVal));
    EXPECT_EQ(-1, getDetailFieldToStr("(a=1)", nullptr, szVal));
    EXPECT_EQ(5u, nVal);
}

// ---- initSysConf ----

const char* const kSetNames[] = {"plain", "dome", "thermal"};
// Indexes into kSetNames, kStyleFiles and kDiversityFiles alike, so the order here and in
// kSetNames has to follow that of the file tables.
enum { kPlain, kDome, kThermal };

// Each style names its set; each diversity file adds a tab that names its own,
// so the merged text shows which two files were read.
void writeMarkedStyleFiles(const TestRoot& p_objRoot) {
    for (int i = 0; i < 3; ++i) {
        const std::string strSet = kSetNames[i];
        // The tab "first" is the anchor that AddAfter names in the diversity file. The model's
        // mark="1" pairs with the "(mark=1)" field that StyleFileChoiceTest puts in the module's
        // detail.
        p_objRoot.write(kStyleFiles[i], "<sensor set=\"" + strSet + "\"><tab key=\"first\"/></sensor>");
        p_objRoot.write(kDiversityFiles[i], "<model mark=\"1\"><AddAfter tab_key=\"first\"><tab key=\"div-" + strSet +
                                                "\"/></AddAfter></model>");
    }
}

void writeMachineInfo(const TestRoot& p_objRoot, int p_nDeviceType) {
    // The hardware lines are the same for every test, so differences between the cases come from
    // deviceType.
    p_objRoot.write(camerapaths::kMachineInfoFile,
                    "deviceType=" + std::to_string(p_nDeviceType) + "\nhardwareModel=Hi3516AV200\nhardwareCode=A1\n");
}

// The id 7 is checked again in CopiesTheModuleAndCountsSchemes. The default parameters hold a
// single pair, for tests that don't look at them.
ModuleConfigure makeModule(const std::string& p_strDetail, const std::string& p_strParameters = "(34,50)") {
    ModuleConfigure objModule;
    objModule.setModuleId(7);
    objModule.setDetail(p_strDetail);
    objModule.setParameters(p_strParameters);
    return objModule;
}

// Captures just what initSysConf prints. The filled configuration stays with the caller, who has
// to release it with uinitSysConf.
std::string runInitSysConf(int p_nChannel, const ModuleConfigure& p_objModule, SysConfig& p_stConf) {
    testing::internal::CaptureStdout();
    initSysConf(p_nChannel, p_objModule, &p_stConf);
    return flushedStdout();
}

// Searched for verbatim in the captured output, line end included, so it has to change together
// with the text initSysConf prints.
const char* const kDeviceTypeReport = "machineinfo, devicetype(%d) error, must be 1 or 4 or 8 or 9 or 13\n";

std::string deviceTypeReport(int p_nDeviceType) {
    char szText[128];
    snprintf(szText, sizeof(szText), kDeviceTypeReport, p_nDeviceType);
    return szText;
}

struct DeviceFilesCase {
    int nDeviceType;
    // This and nChannel2 are indexes into kSetNames. For type 13 channels 1 and 3 take "plain" and
    // channel 2 takes "thermal".
    int nOtherChannels;  // set used on channels 1 and 3
    int nChannel2;
    // False means the device type report is expected; the style files are still chosen and merged
    // in that case.
    bool bAccepted;
};

class StyleFileChoiceTest : public testing::TestWithParam<DeviceFilesCase> {};

TEST_P(StyleFileChoiceTest, SetByDeviceTypeAndChannel) {
    const DeviceFilesCase& stCase = GetParam();
    for (int nChannel : {1, 2, 3}) {
        SCOPED_TRACE("channel " + std::to_string(nChannel));
        // A new root for each channel, so no file or state of the previous pass can decide the
        // result of this one.
        TestRoot objRoot;
        writeMarkedStyleFiles(objRoot);
        writeMachineInfo(objRoot, stCase.nDeviceType);
        SysConfig stConf;
        const std::string strOut = runInitSysConf(nChannel, makeModule("(max_scheme=3)(mark=1)"), stConf);

        const std::string strSet = kSetNames[nChannel == 2 ? stCase.nChannel2 : stCase.nOtherChannels];
        ASSERT_NE(nullptr, stConf.szUIStyle);
        const std::string strStyle = stConf.szUIStyle;
        // The set attribute shows which style file was read, and the "div-" tab below shows that
        // the diversity file of the same set was merged into it.
        EXPECT_NE(std::string::npos, strStyle.find("set=\"" + strSet + "\"")) << strStyle;
        EXPECT_NE(std::string::npos, strStyle.find("key=\"div-" + strSet + "\"")) << strStyle;
        EXPECT_EQ(static_cast<u32>(stCase.nDeviceType), stConf.nDeviceType);
        EXPECT_EQ(3u, stConf.nSchemeSum);
        // Compares two truth values: the report must be missing for an accepted type and present
        // for a rejected one.
        EXPECT_EQ(stCase.bAccepted, strOut.find(deviceTypeReport(stCase.nDeviceType)) == std::string::npos) << strOut;
        uinitSysConf(&stConf);
    }
}

// Sixteen types are accepted, as many as the comparisons in the report tested below. The rejected
// types 2, 21 and 0 fall back to the dome set on all three channels.
const DeviceFilesCase kDeviceFilesCases[] = {
    {1, kPlain, kPlain, true},     {8, kPlain, kPlain, true},      {9, kPlain, kPlain, true},
    {11, kPlain, kPlain, true},    {15, kPlain, kPlain, true},     {16, kPlain, kPlain, true},
    {18, kPlain, kPlain, true},    {22, kPlain, kPlain, true},     {13, kPlain, kThermal, true},
    {14, kPlain, kThermal, true},  {17, kPlain, kThermal, true},   {4, kDome, kDome, true},
    {20, kDome, kDome, true},      {104, kDome, kDome, true},      {19, kDome, kThermal, true},
    {23, kDome, kThermal, true},   {2, kDome, kDome, false},       {21, kDome, kDome, false},
    {0, kDome, kDome, false},
};

INSTANTIATE_TEST_SUITE_P(DeviceTypes, StyleFileChoiceTest, testing::ValuesIn(kDeviceFilesCases),
                         [](const testing::TestParamInfo<DeviceFilesCase>& p_info) {
                             // The type number becomes the test's name, so a type may stand in the
                             // table only once.
                             return "Type" + std::to_string(p_info.param.nDeviceType);
                         });

TEST(InitSysConf, RejectedDeviceTypeReportNamesTheSixteenComparisons) {
    TestRoot objRoot;
    writeMarkedStyleFiles(objRoot);
    writeMachineInfo(objRoot, 2);
    SysConfig stConf;
    const std::string strOut = runInitSysConf(1, makeModule(""), stConf);
    uinitSysConf(&stConf);

    // The inner search finds the expression and the outer one the marker that ends it. If the
    // expression is missing, the outer search starts at npos and also yields npos, which the
    // assertion below catches.
    const size_t nExpr = strOut.find("   ~~~Assertion failed.\n", strOut.find("DeviceType::IPCAMERA == nDeviceType"));
    ASSERT_NE(std::string::npos, nExpr) << strOut;
    // When no line end precedes the expression, rfind gives npos and adding 1 wraps to 0, the
    // start of the output.
    const size_t nLineStart = strOut.rfind('\n', nExpr) + 1;
    const std::string strExpr = strOut.substr(nLineStart, nExpr - nLineStart);
    // The order counts: the names are joined with " || " and compared with the printed expression
    // as one string.
    const char* const kNames[] = {"IPCAMERA",
                                  "FACE_DETECT",
                                  "VEHICLE_DETECT",
                                  "AIMULTI_OBJECT_DETECT",
                                  "IPDOME",
                                  "LPR",
                                  "IPP",
                                  "HUMAN_TEMPERATURE",
                                  "THERMAL_DEVICE",
                                  "THERMAL_DOUBLE_SENSOR_DEVICE",
                                  "FISHEYE",
                                  "DOMECORE",
                                  "THERMAL_DOUBLE_SENSOR_DOME_DEVICE",
                                  "BINOCULAR_DEVICE",
                                  "THERMAL_IPDOME",
                                  "DOMECORE_THERMAL_DEVICE"};
    std::string strExpected;
    for (const char* szName : kNames) {
        if (!strExpected.empty()) strExpected += " || ";
        strExpected += std::string("DeviceType::") + szName + " == nDeviceType";
    }
    EXPECT_EQ(strExpected, strExpr);
    EXPECT_NE(std::string::npos, strOut.find(deviceTypeReport(2)));
    // The detail follows the expression block.
    EXPECT_LT(nExpr, strOut.find(deviceTypeReport(2)));
}

TEST(InitSysConf, CopiesTheModuleAndCountsSchemes) {
    TestRoot objRoot;
    writeMarkedStyleFiles(objRoot);
    writeMachineInfo(objRoot, 1);
    SysConfig stConf;
    runInitSysConf(1, makeModule("(lensId=1)", "(34,50)(2337,128)"), stConf);
    EXPECT_EQ(7u, stConf.moduleConfig.nModuleId);
    // makeModule sets no such text, so "xxx" comes from initSysConf itself.
    EXPECT_STREQ("xxx", stConf.moduleConfig.szPlaceholderA);
    EXPECT_STREQ("xxx", stConf.moduleConfig.szPlaceholderB);
    EXPECT_STREQ("(lensId=1)", stConf.moduleConfig.szDetail);
    EXPECT_STREQ("(34,50)(2337,128)", stConf.moduleConfig.szParameters);
    EXPECT_EQ(4u, stConf.nSchemeSum);  // no max_scheme field
    EXPECT_EQ(0u, stConf.nUIFileSum);
    EXPECT_EQ(nullptr, stConf.pstUIFile);
    uinitSysConf(&stConf);
    EXPECT_EQ(nullptr, stConf.szUIStyle);
}

TEST(InitSysConf, OverlongTextsAreCutToTheirFields) {
    TestRoot objRoot;
    writeMarkedStyleFiles(objRoot);
    writeMachineInfo(objRoot, 1);
    // The max_scheme field comes first, so it lies within the part that is kept. The filler adds
    // 17 characters a turn to these 14 until 711 are reached, well over the 511 that fit.
    std::string strDetail = "(max_scheme=2)";
    while (strDetail.size() < 700) strDetail += "(filler=abcdefgh)";
    const std::string strParameters(300, 'p');
    SysConfig stConf;
    runInitSysConf(1, makeModule(strDetail, strParameters), stConf);
    EXPECT_EQ(strDetail.substr(0, 511), std::string(stConf.moduleConfig.szDetail));
    // Of 300 characters 255 remain, which leaves the last byte of a 256-byte field for the
    // terminator.
    EXPECT_EQ(strParameters.substr(0, 255), std::string(stConf.moduleConfig.szParameters));
    EXPECT_EQ(2u, stConf.nSchemeSum);
    uinitSysConf(&stConf);
}

// Style files that cannot be used: the style text is empty, never missing.
struct EmptyStyleCase {
    const char* szLabel;
    void (*setup)(const TestRoot&);
    const char* szDetail;
    u32 nSchemes;
    // A std::string rather than a pointer, because deviceTypeReport returns a temporary that a
    // pointer would outlive.
    std::string strReport;  // a part of the console output; empty: none looked for
};
// Lets GoogleTest print the label of a failing case instead of the raw bytes of the struct.
void PrintTo(const EmptyStyleCase& p_stCase, std::ostream* p_pOs) { *p_pOs << p_stCase.szLabel; }

class InitSysConfEmptyStyle : public testing::TestWithParam<EmptyStyleCase> {};

TEST_P(InitSysConfEmptyStyle, StyleTextIsEmpty) {
    const EmptyStyleCase& stCase = GetParam();
    TestRoot objRoot;
    stCase.setup(objRoot);
    // An ASSERT inside setup only leaves that function, so the test has to stop here itself when
    // the files could not be prepared.
    if (HasFatalFailure()) return;
    SysConfig stConf;
    const std::string strOut = runInitSysConf(1, makeModule(stCase.szDetail), stConf);
    // Checked before the comparison so that a missing text stops the test at once and is told
    // apart from an empty one.
    ASSERT_NE(nullptr, stConf.szUIStyle);
    EXPECT_STREQ("", stConf.szUIStyle);
    EXPECT_EQ(stCase.nSchemes, stConf.nSchemeSum);
    if (!stCase.strReport.empty()) {
        EXPECT_NE(std::string::npos, strOut.find(stCase.strReport)) << strOut;
    }
    uinitSysConf(&stConf);
}

// The scheme count does not depend on the style: "(max_scheme=2)" gives 2 even with no files at
// all, and an empty detail gives 4. Without machine information the device type is reported as 0.
const EmptyStyleCase kEmptyStyleCases[] = {
    // No machine information, no style, no diversity file.
    {"MissingFiles", [](const TestRoot&) {}, "(max_scheme=2)", 2, deviceTypeReport(0)},
    // A directory in the style file's place: the file layer may report any
    // length for it, and nothing may be read from it.
    {"UnreadableStyleFile",
     [](const TestRoot& p_objRoot) {
         writeMarkedStyleFiles(p_objRoot);
         writeMachineInfo(p_objRoot, 1);
         // The file has to go first, since a directory of the same name can't be created while it
         // exists.
         p_objRoot.remove(kStyleFiles[kPlain]);
         p_objRoot.write(std::string(kStyleFiles[kPlain]) + "/inside", "x");
     },
     "", 4, ""},
    // A style text followed by a sparse hole far beyond any style file: it is
    // refused as a whole rather than read into a buffer of that size.
    {"HugeStyleFileNotRead",
     [](const TestRoot& p_objRoot) {
         writeMarkedStyleFiles(p_objRoot);
         writeMachineInfo(p_objRoot, 1);
         // Growing the file this way takes its length to 268435456 bytes while the valid style
         // text stays at its start, so an empty result can't come from bad content.
         ASSERT_EQ(0, truncate(p_objRoot.path(kStyleFiles[kPlain]).c_str(), 256LL * 1024 * 1024));
     },
     "", 4, "~~~Assertion failed."},
};

INSTANTIATE_TEST_SUITE_P(Files, InitSysConfEmptyStyle, testing::ValuesIn(kEmptyStyleCases),
                         [](const testing::TestParamInfo<EmptyStyleCase>& p_info) { return p_info.param.szLabel; });

TEST(InitSysConf, UinitFreesTheUiFileTexts) {
    SysConfig stConf;
    // Pointers that the test leaves unset have to be null, because uinitSysConf goes through them.
    memset(&stConf, 0, sizeof(stConf));
    UIFileConf astFiles[2];
    memset(astFiles, 0, sizeof(astFiles));
    astFiles[0].pszCommonFile = strdup("common");
    astFiles[0].pszLanguageFile = strdup("language");
    // The common text of this entry stays null, which covers an entry with only one of its two
    // texts.
    astFiles[1].pszLanguageFile = strdup("language only");
    // The array lives on the stack, so uinitSysConf may free the texts in it but not the array
    // itself.
    stConf.pstUIFile = astFiles;
    stConf.nUIFileSum = 2;
    // Allocated with malloc, as strdup does for the texts above, so that free is the matching
    // release. The content is left unset because nothing here reads it.
    stConf.szUIStyle = static_cast<char*>(malloc(4));
    uinitSysConf(&stConf);  // the leak checker of the sanitizer build sees what is left
    EXPECT_EQ(nullptr, astFiles[0].pszCommonFile);
    EXPECT_EQ(nullptr, astFiles[0].pszLanguageFile);
    EXPECT_EQ(nullptr, astFiles[1].pszLanguageFile);
    EXPECT_EQ(nullptr, stConf.szUIStyle);
}

}  // namespace
