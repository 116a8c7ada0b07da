/*
 * Turns one fuzz input into a complete run of a controller. The input is cut into sections that
 * fill a FuzzDevice, whose texts are laid as device files below the fuzz root; the module
 * configuration is parsed from those, and then chosen names are replaced by FIFOs or links. The
 * controller is initialised on the result, driven by one-letter call lines and taken down, after
 * which the file the links point at must be unchanged or the process aborts. The order lay, parse,
 * shape, init, call, check has to stay. Process-wide settings are put back in each run, as inputs
 * share one process.
 */
#include "FuzzHost.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <cstring>
#include <sstream>
#include <vector>

#include "FuzzRoot.h"
#include "ISensorController.h"
#include "CameraPaths.h"
#include "XmlUtil.h"
#include "platform/IaSim.h"
#include "platform/MachineInfo.h"
#include "platform/ModuleConfigure.h"
#include "platform/NorvFileRoot.h"
#include "platform/RecordingVideoModule.h"
#include "SensorDiag.h"

namespace {

const char kSeparator[] = "\n=====\n";
// layFiles writes one text under all three names, and a single letter of the shapes replaces all
// three together; the diversity names below work the same way.
const char* const kStyleFiles[] = {camerapaths::kPlainStyleFile,
                                   camerapaths::kDomeStyleFile,
                                   camerapaths::kThermalStyleFile};
const char* const kDiversityFiles[] = {camerapaths::kPlainDiversityFile,
                                       camerapaths::kDomeDiversityFile,
                                       camerapaths::kThermalDiversityFile};

// Bounds that keep one input short: calls per input, and factory resets
// (each runs a shell and a whole init).
constexpr int kMaxCalls = 48;
// Counted over one input: a third 'r' line is ignored, while the calls around it still run.
constexpr int kMaxResets = 2;

// Reads the next number and leaves the stream behind it, so repeated calls walk the arguments.
// Without digits the result is 0, and it stays 0 for later reads because the stream remains
// failed. Wider values are cut to int: 4294967297 becomes 1.
int number(std::istringstream& p_objArgs) {
    long long nValue = 0;
    p_objArgs >> nValue;
    return static_cast<int>(nValue);
}

// Takes the remaining text unparsed and drops just the one space after the call letter, so "p
// (34,50)" passes "(34,50)" and further spaces reach the library as fuzzed.
std::string rest(std::istringstream& p_objArgs) {
    std::string strRest;
    std::getline(p_objArgs, strRest);
    if (!strRest.empty() && strRest[0] == ' ') strRest.erase(0, 1);
    return strRest;
}

// The module configuration a host hands to init: its channel's entry of the
// configuration file, or an empty one.
ModuleConfigure moduleConfigure(const FuzzDevice& p_stDevice) {
    ModuleConfigure objConfig;
    // The host's parser recurses like TinyXML and reads the file as a file
    // load does; a host keeps its own bounds.
    const XmlShape stShape = xmlFileShape(p_stDevice.moduleConfig);
    // Must come before the parse below. A text past either bound gives an empty configuration, but
    // the run goes on and the controller still meets the same file.
    if (stShape.nDepth > kXmlNestingMax || stShape.nAttributes > kXmlAttributesMax) return objConfig;
    MachineInfo objInfo;
    SystemInfoParser::parseMachineInfo(NorvFileRoot::path(camerapaths::kMachineInfoFile).c_str(),
                                       objInfo);
    std::vector<ModuleConfigure> vecModules;
    ModuleConfigureParser::parse(NorvFileRoot::path(camerapaths::kModuleConfigFile).c_str(),
                                 objInfo.getHardwareModel(), objInfo.getHardwareCode(), vecModules);
    // Channel 1 takes the first entry. With fewer entries than the channel number, the
    // configuration stays empty.
    const size_t nEntry = static_cast<size_t>(p_stDevice.channel - 1);
    if (nEntry < vecModules.size()) objConfig = vecModules[nEntry];
    return objConfig;
}

// Clearing comes first, so nothing from an earlier input survives beside the new files. Each
// scheme text goes to both of its names, and an empty stamp leaves the version file absent instead
// of empty.
void layFiles(const FuzzDevice& p_stDevice) {
    fuzzClearRoot();
    fuzzWrite(camerapaths::kMachineInfoFile, p_stDevice.machineInfo);
    fuzzWrite(camerapaths::kModuleConfigFile, p_stDevice.moduleConfig);
    for (const char* szFile : kStyleFiles) fuzzWrite(szFile, p_stDevice.style);
    for (const char* szFile : kDiversityFiles) fuzzWrite(szFile, p_stDevice.diversity);
    for (size_t s = 0; s < p_stDevice.schemeFiles.size(); ++s) {
        const int nScheme = static_cast<int>(s);
        fuzzWrite(camerapaths::schemeFile(p_stDevice.channel, false, nScheme), p_stDevice.schemeFiles[s]);
        fuzzWrite(camerapaths::schemeFile(p_stDevice.channel, true, nScheme), p_stDevice.schemeFiles[s]);
    }
    if (!p_stDevice.stamp.empty()) fuzzWrite(camerapaths::kVersionFile, p_stDevice.stamp);
}

// The file that a link of the shapes points at; the library may read it
// through the link but never write it.
const char kVictim[] = "/mnt/mtd/hd1/victim";
const char kVictimText[] = "not the library's file";

// The old name is removed first because mkfifo and symlink fail on an existing one. Both ends of
// the link lie below the root, so following it does not leave the private directory. A failed
// symlink aborts, since checkVictim would then prove nothing.
void shapeFile(char p_cShape, const std::string& p_strCameraPath) {
    const std::string strPath = NorvFileRoot::path(p_strCameraPath);
    if ('f' == p_cShape) {
        unlink(strPath.c_str());
        mkfifo(strPath.c_str(), 0644);
    } else if ('l' == p_cShape) {
        unlink(strPath.c_str());
        if (0 != symlink(NorvFileRoot::path(kVictim).c_str(), strPath.c_str())) abort();
    }
}

// Puts the shapes in place of the laid files.
void shapeFiles(const FuzzDevice& p_stDevice) {
    // Written afresh for each input and before any link is made, so links have a target and
    // checkVictim has a known text to compare with.
    fuzzWrite(kVictim, kVictimText);
    const std::string strScheme = "/mnt/mtd/code/config_file/sensor" + std::to_string(p_stDevice.channel) + "_";
    // The order here is the order of the letters in shapes, so a new group belongs at the end to
    // keep stored inputs meaning the same. With shapes "-l", the machine information stays as laid
    // and every style file becomes a link.
    std::vector<std::vector<std::string>> vecNames = {
        {camerapaths::kMachineInfoFile},
        std::vector<std::string>(std::begin(kStyleFiles), std::end(kStyleFiles)),
        std::vector<std::string>(std::begin(kDiversityFiles), std::end(kDiversityFiles)),
        {strScheme + "0.cfg", "/mnt/mtd/code/config_file/sensor-thermal0.cfg"},
        {strScheme + "1.cfg", "/mnt/mtd/code/config_file/sensor-thermal1.cfg"},
        {camerapaths::kVersionFile},
        {camerapaths::kDebugControlFile},
        {strScheme + "0.cfg.tmp", "/mnt/mtd/code/config_file/sensor-thermal0.cfg.tmp"},
        {"/tmp/merge_style_ch" + std::to_string(p_stDevice.channel) + ".xml"}};
    // Stops at the shorter of the two: names without a letter stay as laid, and surplus letters
    // are ignored.
    for (size_t i = 0; i < vecNames.size() && i < p_stDevice.shapes.size(); ++i)
        for (const std::string& strName : vecNames[i]) shapeFile(p_stDevice.shapes[i], strName);
}

// The library wrote through a link.
void checkVictim() {
    std::ifstream objIn(NorvFileRoot::path(kVictim), std::ios::binary);
    const std::string strText((std::istreambuf_iterator<char>(objIn)), std::istreambuf_iterator<char>());
    if (strText == kVictimText) return;
    fprintf(stderr, "a file written through a link: %s\n", strText.substr(0, 200).c_str());
    abort();
}

// One call per line: a letter, then its arguments.
void runHostCall(ISensorController& p_objCtrl, const std::string& p_strLine, int& p_nResets) {
    if (p_strLine.empty()) return;
    std::istringstream objArgs(p_strLine.substr(1));
    int nValue = 0;
    std::string strText;
    switch (p_strLine[0]) {
        case 'p': p_objCtrl.setParameters(rest(objArgs), true); break;
        case 'P': p_objCtrl.setParameters(rest(objArgs), false); break;
        case 's': {
            // Read in its own statement because C++ does not fix the order in which arguments are
            // evaluated: "s 34 50" has to give key 34 and value 50.
            const int nKey = number(objArgs);
            p_objCtrl.setParameter(nKey, number(objArgs), true);
            break;
        }
        case 'g': p_objCtrl.getParameter(number(objArgs), nValue); break;
        case 'G': p_objCtrl.getParameters(rest(objArgs), strText); break;
        case 'a': p_objCtrl.getAllParameters(strText); break;
        case 'c': p_objCtrl.setParamScheme(number(objArgs)); break;
        case 'C': p_objCtrl.getParamScheme(nValue); break;
        case 'm': p_objCtrl.setParamMode(number(objArgs)); break;
        case 't': p_objCtrl.getParamSchemeTime(number(objArgs)); break;
        case 'f': p_objCtrl.flush(); break;
        case 'k': p_objCtrl.paramCheck(); break;
        case 'R': p_objCtrl.restore(number(objArgs)); break;
        case 'e': p_objCtrl.restoreAeMode(); break;
        case 'l': p_objCtrl.resetToLastParameters(); break;
        case 'r':
            if (p_nResets++ < kMaxResets) p_objCtrl.resetParameters();
            break;
        case 'M': p_objCtrl.setMirrorMode(number(objArgs)); break;
        case 'u': p_objCtrl.getUIStyleFile(); break;
        case 'n': {
            int nDefault = 0;
            p_objCtrl.getSensorParamRange(number(objArgs), nDefault, strText);
            break;
        }
        case 'x': {
            strText = rest(objArgs);
            p_objCtrl.SensorCheck(strText);
            break;
        }
        case 'z':
            p_objCtrl.zoomIn();
            p_objCtrl.getZoomValue(nValue, nValue);
            p_objCtrl.setZoomValue(number(objArgs));
            break;
        case 'i':
            p_objCtrl.setIrisValue(number(objArgs));
            p_objCtrl.irisUp();
            break;
        case 'h':
            p_objCtrl.shutterUp();
            p_objCtrl.shutterDown();
            p_objCtrl.setShutterValue(number(objArgs));
            p_objCtrl.getShutterValue(nValue);
            break;
        case 'w': {
            bool bShow = (number(objArgs) & 1) != 0;
            p_objCtrl.setShowWDRFalg(bShow);
            p_objCtrl.getShowWDRFalg(bShow);
            p_objCtrl.setShowBeawayFalg(!bShow);
            break;
        }
        case 'L': {
            SensorZoomFocusParam objParam;
            objParam.setLockZoomFocusEnable((number(objArgs) & 1) != 0);
            p_objCtrl.setSensorZoomFocusParam(objParam);
            break;
        }
        case 'v': p_objCtrl.getCameraVerInf(strText); break;
        case 'd':
            // The debug level only; the abort switch stays off.
            fuzzWrite(camerapaths::kDebugControlFile, std::to_string(number(objArgs) & 7) + "\n0\n");
            break;
        default: break;
    }
}

}  // namespace

FuzzDevice splitFuzzInput(const uint8_t* p_pData, size_t p_nSize) {
    const std::string strInput(reinterpret_cast<const char*>(p_pData), p_nSize);
    std::vector<std::string> vecParts;
    size_t nStart = 0;
    for (;;) {
        const size_t nSep = strInput.find(kSeparator, nStart);
        vecParts.push_back(strInput.substr(nStart, nSep == std::string::npos ? std::string::npos : nSep - nStart));
        if (nSep == std::string::npos) break;
        // Steps over all 7 bytes of the separator, so its last line feed cannot also open the next
        // one: "\n=====\n=====\n" gives an empty section and then "=====\n".
        nStart = nSep + strlen(kSeparator);
    }
    // Missing sections become empty and surplus ones are dropped, so the fixed indexes below hold
    // for any input, even one of no bytes.
    vecParts.resize(11);
    FuzzDevice stDevice;
    stDevice.machineInfo = vecParts[0];
    stDevice.moduleConfig = vecParts[1];
    stDevice.style = vecParts[2];
    stDevice.diversity = vecParts[3];
    for (size_t s = 4; s < 6; ++s)
        if (!vecParts[s].empty()) stDevice.schemeFiles.push_back(vecParts[s]);
    stDevice.stamp = vecParts[6];
    stDevice.iaAnswers.assign(vecParts[7].begin(), vecParts[7].end());
    stDevice.calls = vecParts[8];
    // Just the first character counts, and anything but '2' means channel 1, so the channel is
    // never 0 and the index in moduleConfigure cannot wrap.
    stDevice.channel = (!vecParts[9].empty() && vecParts[9][0] == '2') ? 2 : 1;
    stDevice.shapes = vecParts[10];
    return stDevice;
}

void runFuzzDevice(const FuzzDevice& p_stDevice) {
    fuzzRoot();
    iasim::reset();
    iasim::setCallLogging(false);
    setshowBeawayFalg(true);
    setshowFisheyeRotateFlag(true);
    layFiles(p_stDevice);
    // The host reads its configuration before the shapes are in place: its
    // parsers are not the library's.
    const ModuleConfigure objConfig = moduleConfigure(p_stDevice);
    shapeFiles(p_stDevice);
    updateDebugLevel();
    iasim::answerFromBytes(p_stDevice.iaAnswers);

    // The controller is given this object's address, so it has to live until after the delete
    // below.
    RecordingVideoModule objVideo;
    ISensorController* pCtrl = new ISensorController();
    pCtrl->setChannelID(p_stDevice.channel);
    pCtrl->setVideoStreamModule(&objVideo);
    pCtrl->init(objConfig);

    std::istringstream objCalls(p_stDevice.calls);
    std::string strLine;
    int nResets = 0;
    // Blank lines count towards the 48 as well, though they call nothing.
    for (int nCall = 0; nCall < kMaxCalls && std::getline(objCalls, strLine); ++nCall)
        runHostCall(*pCtrl, strLine, nResets);

    pCtrl->uinit();
    delete pCtrl;
    // Static members outlive the controller; without this, values left by one input could change
    // how the next one runs and a finding might not replay alone.
    ISensorController::m_nPassKeycmd = -1;
    ISensorController::m_nChanneldDosomething = -1;
    // Comes after the controller is gone, so writes made during uinit or destruction are caught
    // too.
    checkVictim();
}
