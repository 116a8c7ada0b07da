// The console output, the returned texts and the files of the style paths on
// the sample devices, held against recorded transcripts (tests/golden/): init
// on a fresh root, getUIStyleFile, getAllParameters, uinit, then the same on
// the used root, at debug levels 1, 6 and 7. A transcript is recorded anew
// with CALVETTA_WRITE_GOLDEN=1 in the environment; only a deliberate change of
// output may do that.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "CameraPaths.h"
#include "ISensorController.h"
#include "TestRoot.h"
#include "TestUtil.h"
#include "platform/IaSim.h"
#include "platform/ModuleConfigure.h"
#include "platform/RecordingVideoModule.h"

namespace {

// One device to record. The name goes into both the transcript's file name and the test's name, so
// it must be unique, while a profile may be shared: dual_visible and dual_thermal both use "dual"
// and differ in channel, module and detail.
struct DeviceCase {
    const char* name;     // transcript name
    const char* profile;  // data/profiles/<profile>/
    int channel;          // given to setChannelID
    u32 moduleId;
    const char* detail;
    const char* parameters;
};

// The modules of the profiles' moduleConfig.xml.
const DeviceCase kDevices[] = {
    {"bullet", "bullet", 1, 3, "(max_scheme=4)(lensId=1)(sensorType=imx385)(isInfrared=1)", "(34,50)(2337,50)"},
    {"dome", "dome", 1, 7, "(max_scheme=4)(lensId=30)(sensorType=imx327)(isInfrared=1)", "(1571,2)"},
    {"dual_visible", "dual", 1, 3, "(max_scheme=4)(lensId=1)(sensorType=imx327)(isInfrared=1)", "(34,50)"},
    {"dual_thermal", "dual", 2, 21, "(max_scheme=2)(lensId=0)(sensorType=tc384)", "(8201,0)"},
    {"fisheye", "fisheye", 1, 9, "(max_scheme=4)(lensId=0)(sensorType=imx334)(isInfrared=1)", ""},
    {"lpr", "lpr", 1, 5, "(max_scheme=4)(lensId=3)(sensorType=imx385)(isInfrared=17)", "(49,9)(51,10)"},
};

// Entry i here and in kDiversityData is installed as kStyleFiles[i] and kDiversityFiles[i], so the
// order of these arrays must follow the order of those.
const char* const kStyleData[3] = {"style/Style.xml", "style/Style_dome.xml", "style/Style_Thermal.xml"};
const char* const kDiversityData[3] = {"styleDiversity/StyleDiversity.xml", "styleDiversity/StyleDiversity_dome.xml",
                                       "styleDiversity/StyleDiversity_Thermal.xml"};

std::string hexDigest(const std::string& p_strText) {
    uint64_t nHash = 14695981039346656037ull;  // FNV-1a
    // The unsigned char keeps bytes above 127 from being sign-extended, which would make the
    // digest depend on whether the platform's char is signed. The product wraps modulo 2^64, as
    // the hash intends.
    for (unsigned char c : p_strText) nHash = (nHash ^ c) * 1099511628211ull;
    char szHex[17];
    snprintf(szHex, sizeof(szHex), "%016llx", static_cast<unsigned long long>(nHash));
    return szHex;
}

// The error log's lines begin with the device clock's date and time: masked,
// so a transcript holds what was logged and not the day it ran.
std::string withTimeStampsMasked(const std::string& p_strLog) {
    // The multiline flag lets ^ match at the start of every line, not just at the start of the
    // log. The replacement is as long as the stamp, so masking leaves the size unchanged.
    static const std::regex kStamp("^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} ", std::regex::multiline);
    return std::regex_replace(p_strLog, kStamp, "YYYY-MM-DD hh:mm:ss ");
}

// A trace names the source line it comes from; the line moves with every edit
// of the file, so a transcript keeps the file and the function only.
std::string withSourceLinesMasked(const std::string& p_strText) {
    // For example " fun:init line:120" becomes " fun:init line:N".
    static const std::regex kLine("( fun:[^ \n]+ line:)[0-9]+");
    return std::regex_replace(p_strText, kLine, "$1N");
}

// Searching backwards from position 0 can only match at position 0, which makes this a test for
// the prefix.
bool isLog(const std::string& p_strRel) { return p_strRel.rfind("/mnt/mtd/log/", 0) == 0; }

// Every file below p_strDir but the debug control file, by path, in name order.
void listFiles(const std::string& p_strRoot, const std::string& p_strRel, std::string& p_strOut) {
    // Appends one line per file: path below the root, size and digest. A directory that cannot be
    // opened adds nothing.
    DIR* pDir = opendir((p_strRoot + p_strRel).c_str());
    if (pDir == nullptr) return;
    std::vector<std::string> vecNames;
    for (dirent* pEntry = readdir(pDir); pEntry != nullptr; pEntry = readdir(pDir)) {
        // The name is copied because the next readdir may overwrite the entry.
        const std::string strName = pEntry->d_name;
        if (strName != "." && strName != "..") vecNames.push_back(strName);
    }
    // Closed before descending, so only one directory is open at a time however deep the tree
    // goes.
    closedir(pDir);
    // readdir gives names in whatever order the file system keeps them. Without the sort the same
    // files could produce different transcripts.
    std::sort(vecNames.begin(), vecNames.end());
    for (const std::string& strName : vecNames) {
        const std::string strRel = p_strRel + "/" + strName;
        struct stat stInfo;
        if (stat((p_strRoot + strRel).c_str(), &stInfo) != 0) continue;
        if (S_ISDIR(stInfo.st_mode)) {
            listFiles(p_strRoot, strRel, p_strOut);
        } else if (strRel != camerapaths::kDebugControlFile) {
            std::string strContent = readWholeFile(p_strRoot + strRel);
            // Masking has to come before the size and the digest are taken. A source line moving
            // from 99 to 100 would otherwise make the log one byte longer and change both.
            if (isLog(strRel)) strContent = withSourceLinesMasked(withTimeStampsMasked(strContent));
            p_strOut += strRel + " " + std::to_string(strContent.size()) + " " + hexDigest(strContent) + "\n";
        }
    }
}

// The search resumes behind the inserted text, so a replacement that contains p_strFrom does not
// loop: "a" to "aa" turns "aba" into "aabaa" and ends. p_strFrom must not be empty, since an empty
// string is found at every position.
void replaceAll(std::string& p_strText, const std::string& p_strFrom, const std::string& p_strTo) {
    for (size_t nPos = p_strText.find(p_strFrom); nPos != std::string::npos;
         nPos = p_strText.find(p_strFrom, nPos + p_strTo.size()))
        p_strText.replace(nPos, p_strFrom.size(), p_strTo);
}

// The transcript of one device at one debug level.
std::string transcript(const DeviceCase& p_stCase, int p_nLevel) {
    TestRoot objRoot;
    const std::string strProfile = std::string("profiles/") + p_stCase.profile + "/";
    objRoot.installData(strProfile + "machineinfo.ini", camerapaths::kMachineInfoFile);
    objRoot.installData(strProfile + "moduleConfig.xml", camerapaths::kModuleConfigFile);
    for (int i = 0; i < 3; ++i) {
        objRoot.installData(kStyleData[i], kStyleFiles[i]);
        objRoot.installData(kDiversityData[i], kDiversityFiles[i]);
    }
    std::string strError;
    EXPECT_TRUE(iasim::loadProfile(std::string(CALVETTA_SOURCE_DIR) + "/data/" + strProfile + "ia.profile", strError))
        << strError;
    // Written before the controller exists, so the construct step already runs at this level.
    objRoot.setDebugFile({std::to_string(p_nLevel)});

    ModuleConfigure objModule;
    objModule.setModuleId(p_stCase.moduleId);
    objModule.setDetail(p_stCase.detail);
    objModule.setParameters(p_stCase.parameters);
    RecordingVideoModule objVideo;

    std::string strOut;
    // Appends a heading and then everything the call prints, so each stage has its own section and
    // a difference can be traced to the stage that caused it.
    auto step = [&strOut](const char* p_szName, const std::function<void()>& p_fnCall) {
        strOut += std::string("== ") + p_szName + " ==\n" + captureOutput(p_fnCall);
    };
    // A pointer lets construction and deletion run inside steps of their own, with their output
    // recorded, while the controller lives on between them.
    ISensorController* pCtrl = nullptr;
    step("construct", [&] {
        pCtrl = new ISensorController();
        pCtrl->setChannelID(p_stCase.channel);
        pCtrl->setVideoStreamModule(&objVideo);
    });
    // The same controller goes through both rounds. The second init meets the files the first
    // round left behind, and also shows that the controller can be started again after uinit.
    for (const char* szRoot : {"fresh root", "used root"}) {
        bool bInit = false;
        std::string strStyle;
        std::string strParams;
        bool bParams = false;
        step((std::string("init, ") + szRoot).c_str(), [&] { bInit = pCtrl->init(objModule); });
        // Kept as a string of its own, because it is measured and hashed only after uinit.
        step("getUIStyleFile", [&] { strStyle = pCtrl->getUIStyleFile(); });
        step("getAllParameters", [&] { bParams = pCtrl->getAllParameters(strParams); });
        step("uinit", [&] { pCtrl->uinit(); });
        // The style goes in as size and digest to keep the transcript short, while the parameters
        // are written out in full so a changed value can be read directly.
        strOut += "== results ==\ninit " + std::to_string(bInit) + "\nstyle " + std::to_string(strStyle.size()) + " " +
                  hexDigest(strStyle) + "\nparameters " + std::to_string(bParams) + " " + strParams + "\n";
    }
    // Deleted before the files are listed, so the listing shows the state after the controller is
    // completely gone.
    step("delete", [&] { delete pCtrl; });
    strOut += "== files ==\n";
    listFiles(objRoot.dir(), "", strOut);
    // Takes the test root's own path out of the recorded text, so a transcript does not depend on
    // where the root was created.
    replaceAll(strOut, objRoot.dir(), "<root>");
    return withSourceLinesMasked(strOut);
}

// The bullet device at level 6, for example, is held in tests/golden/bullet_level6.txt.
std::string goldenPath(const DeviceCase& p_stCase, int p_nLevel) {
    return std::string(CALVETTA_SOURCE_DIR) + "/tests/golden/" + p_stCase.name + "_level" + std::to_string(p_nLevel) +
           ".txt";
}

// The first line where two transcripts part, for the failure message.
std::string firstDifference(const std::string& p_strWant, const std::string& p_strGot) {
    // nStart follows the beginning of the line being compared. For "a\nb" against "a\nc" the loop
    // stops at index 2 with nLine 2 and nStart 2, and the message shows "b" and "c".
    size_t nLine = 1;
    size_t nStart = 0;
    for (size_t i = 0; i < p_strWant.size() && i < p_strGot.size(); ++i) {
        if (p_strWant[i] != p_strGot[i]) break;
        if (p_strWant[i] == '\n') {
            ++nLine;
            nStart = i + 1;
        }
    }
    // If one text is a prefix of the other, the loop ends at the shorter one's end. nStart is then
    // at most that length, so substr stays in range and gives an empty or partial line.
    auto lineAt = [nStart](const std::string& p_str) { return p_str.substr(nStart, p_str.find('\n', nStart) - nStart); };
    return "line " + std::to_string(nLine) + "\n  recorded: " + lineAt(p_strWant) + "\n  now:      " + lineAt(p_strGot);
}

struct OutputCase {
    DeviceCase device;
    int level;
};

// Six devices at three levels make 18 cases, each with a transcript file of its own.
std::vector<OutputCase> outputCases() {
    std::vector<OutputCase> vecCases;
    for (const DeviceCase& stDevice : kDevices)
        for (int nLevel : {1, 6, 7}) vecCases.push_back(OutputCase{stDevice, nLevel});
    return vecCases;
}

}  // namespace

class StyleOutput : public testing::TestWithParam<OutputCase> {};

TEST_P(StyleOutput, MatchesTheRecordedTranscript) {
    const OutputCase& stCase = GetParam();
    const std::string strGot = transcript(stCase.device, stCase.level);
    const std::string strPath = goldenPath(stCase.device, stCase.level);
    const char* szWrite = getenv("CALVETTA_WRITE_GOLDEN");
    // Only the exact value "1" switches to recording. The old transcript is then overwritten
    // without being compared, so a passing run in this mode says nothing about whether the output
    // changed.
    if (szWrite != nullptr && std::string(szWrite) == "1") {
        std::ofstream objOut(strPath, std::ios::binary | std::ios::trunc);
        objOut << strGot;
        ASSERT_TRUE(objOut.good()) << strPath;
        return;
    }
    const std::string strWant = readWholeFile(strPath);
    // An empty transcript ends the test here with its path, instead of being reported as a
    // difference in the first line.
    ASSERT_FALSE(strWant.empty()) << "no transcript " << strPath;
    // The texts are compared inside EXPECT_TRUE so that a failure prints just the first differing
    // line. EXPECT_EQ would print both transcripts whole.
    EXPECT_TRUE(strWant == strGot) << strPath << " differs at " << firstDifference(strWant, strGot);
}

// The generated name, such as dome_level7, is also the transcript's file name without .txt, so a
// failing test points straight at its file.
INSTANTIATE_TEST_SUITE_P(SampleDevices, StyleOutput, testing::ValuesIn(outputCases()),
                         [](const testing::TestParamInfo<OutputCase>& p_info) {
                             return std::string(p_info.param.device.name) + "_level" +
                                    std::to_string(p_info.param.level);
                         });
