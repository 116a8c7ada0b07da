#include "Simulator.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <system_error>
#include <thread>

#include "DeviceTraits.h"
#include "ISensorController.h"
#include "SchemeFiles.h"
#include "platform/MachineInfo.h"
#include "platform/NorvFileRoot.h"
#include "platform/NorvTime.h"
#include "platform/NorvHostSim.h"
#include "SensorDebug.h"

namespace fs = std::filesystem;

namespace sensorsim {

std::atomic<bool> g_bInterrupted(false);
std::atomic<bool> g_bTerminate(false);

void say(const char* p_szFormat, ...) {
    va_list args;
    va_start(args, p_szFormat);
    fputs("[sim] ", stdout);
    vprintf(p_szFormat, args);
    fputc('\n', stdout);
    va_end(args);
}

void sayError(const std::string& p_strText) {
    fflush(stdout);
    fprintf(stderr, "[sim] error: %s\n", p_strText.c_str());
    fflush(stderr);
}

std::string LibraryResult::text() const {
    switch (kind) {
    case Kind::Int: return std::to_string(value) + " (" + call + ")";
    case Kind::Bool: return std::string(value != 0 ? "true" : "false") + " (" + call + ")";
    case Kind::None: break;
    }
    return "none";
}

const char* iaOptionName(int p_nOpt) {
    switch (p_nOpt) {
    case IA_CMD_OPT_SET: return "set";
    case IA_CMD_OPT_GET: return "get";
    case IA_CMD_OPT_GET_PARAM_RNAGE: return "range";
    case IA_CMD_OPT_CORRECT_PARAM: return "correct";
    case IA_CMD_OPT_GET_EXEC_STATUS: return "status";
    default: return "opt?";
    }
}

std::string schemeName(int p_nScheme, int p_nSchemeSum) {
    if (p_nScheme < 0) return "none yet";
    if (p_nScheme == p_nSchemeSum) return "factory set";
    if (p_nScheme == 0) return "day";
    if (p_nScheme == 1) return "night";
    return "timed";
}

const char* flushRefusal(int p_nResult) {
    switch (p_nResult) {
    case SNS_ERR_START_TIME: return "start time above 24:00";
    case SNS_ERR_END_TIME: return "end time above 24:00";
    case SNS_ERR_WINDOW: return "the window does not start before it ends";
    case SNS_ERR_NOT_STORED: return "the file could not be replaced and keeps what it held";
    default: return "an unknown result";
    }
}

std::string ruleName(int p_nRule) {
    switch (p_nRule) {
    case 1: return "timed";
    case 2: return "day/night";
    default: return "fixed";
    }
}

namespace {

const int kRecordsPerLine = 8;
const size_t kShownRecordWords = 6;  // of a record in the ialog lines
const int kDefaultSchemeSum = 4;
const char kDebugFile[] = "/tmp/Debug.sign";
// The calls getUIStyleFile makes to learn the dynamic parameters.
const int kDynamicCommandsCmd = 4112;

// The value of a "(name=value)" field of a module detail text: the first
// occurrence of the name, the first '=' after it and the next ')' after that.
bool detailField(const std::string& p_strDetail, const char* p_szName, int& p_nValue) {
    size_t nName = p_strDetail.find(p_szName);
    if (nName == std::string::npos) return false;
    size_t nEq = p_strDetail.find('=', nName);
    if (nEq == std::string::npos) return false;
    if (p_strDetail.find(')', nEq) == std::string::npos) return false;
    p_nValue = atoi(p_strDetail.c_str() + nEq + 1);
    return true;
}

bool isStyleCall(const iasim::Call& p_stCall) {
    return (p_stCall.cmd == kDynamicCommandsCmd && p_stCall.opt == IA_CMD_OPT_GET) ||
           p_stCall.opt == IA_CMD_OPT_GET_PARAM_RNAGE;
}

std::string okText(bool p_bOk) { return p_bOk ? "ok" : "failed"; }

LibraryResult boolResult(bool p_bOk, const char* p_szCall) {
    LibraryResult stResult;
    stResult.kind = LibraryResult::Kind::Bool;
    stResult.value = p_bOk ? 1 : 0;
    stResult.failed = !p_bOk;
    stResult.call = p_szCall;
    return stResult;
}

// p_bFailed: the code is a refusal or an error (callers know which codes are).
LibraryResult intResult(int p_nResult, bool p_bFailed, const char* p_szCall) {
    LibraryResult stResult;
    stResult.kind = LibraryResult::Kind::Int;
    stResult.value = p_nResult;
    stResult.failed = p_bFailed;
    stResult.call = p_szCall;
    return stResult;
}

// The (key, value) pairs of a canonical parameter string "(k,v)(k,v)".
std::vector<std::pair<int, int>> pairsOf(const std::string& p_strPairs) {
    std::vector<std::pair<int, int>> vecPairs;
    size_t nPos = 0;
    while ((nPos = p_strPairs.find('(', nPos)) != std::string::npos) {
        int nKey = 0;
        int nValue = 0;
        if (sscanf(p_strPairs.c_str() + nPos, "(%d,%d)", &nKey, &nValue) == 2) vecPairs.emplace_back(nKey, nValue);
        ++nPos;
    }
    return vecPairs;
}

std::string lowered(std::string p_strText) {
    for (char& c : p_strText) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return p_strText;
}

// The key names of the selected channel: the map's, and the style's fetched
// only when a name is looked up.
class ChannelKeyNames : public KeyNames {
public:
    explicit ChannelKeyNames(std::function<const StyleKeys&()> p_fnStyle) : m_fnStyle(std::move(p_fnStyle)) {}
    bool keyOf(const std::string& p_strName, int& p_nKey, std::string& p_strProblem) const override {
        return KeyCatalog(&m_fnStyle()).keyOf(p_strName, p_nKey, p_strProblem);
    }

private:
    std::function<const StyleKeys&()> m_fnStyle;
};

}  // namespace

Simulator::Simulator()
    : m_bOwnRoot(false),
      m_nDeviceType(0),
      m_pVideo(new RecordingVideoModule()),
      m_bClockFixed(false),
      m_nChannel(1),
      m_bQuit(false),
      m_bStarted(false),
      m_bLive(true) {}

Simulator::~Simulator() { stop(); }

void Simulator::say(const char* p_szFormat, ...) {
    va_list args;
    va_start(args, p_szFormat);
    va_list argsCopy;
    va_copy(argsCopy, args);
    const int nLength = vsnprintf(nullptr, 0, p_szFormat, argsCopy);
    va_end(argsCopy);
    std::string strLine(nLength > 0 ? static_cast<size_t>(nLength) : 0, '\0');
    if (nLength > 0) vsnprintf(&strLine[0], strLine.size() + 1, p_szFormat, args);
    va_end(args);
    m_strOutput += strLine + "\n";
    if (m_bLive) ::sensorsim::say("%s", strLine.c_str());
}

void Simulator::warn(Outcome& p_stOut, const std::string& p_strText) {
    ++p_stOut.warnings;
    say("warning: %s", p_strText.c_str());
}

// Prints a parameter string "(k,v)(k,v)..." a few pairs per line.
void Simulator::sayPairs(const std::string& p_strPairs, const char* p_szIndent) {
    size_t nPos = 0;
    while (nPos < p_strPairs.size()) {
        size_t nEnd = nPos;
        for (int i = 0; i < kRecordsPerLine && nEnd < p_strPairs.size(); ++i) {
            size_t nClose = p_strPairs.find(')', nEnd);
            nEnd = nClose == std::string::npos ? p_strPairs.size() : nClose + 1;
        }
        say("%s%s", p_szIndent, p_strPairs.substr(nPos, nEnd - nPos).c_str());
        nPos = nEnd;
    }
}

bool Simulator::start(const Options& p_stOptions, std::string& p_strError) {
    m_stOptions = p_stOptions;
    std::string strDir = profileDir(m_stOptions.strDataDir, m_stOptions.strProfile);
    if (!loadProfile(strDir, m_stProfile, p_strError)) {
        std::vector<std::string> vecNames = listProfiles(m_stOptions.strDataDir);
        std::string strNames;
        for (const std::string& strName : vecNames) strNames += (strNames.empty() ? "" : ", ") + strName;
        if (!strNames.empty()) p_strError += "; profiles: " + strNames;
        return false;
    }

    if (m_stOptions.strRoot.empty()) {
        m_strRoot = NorvFileRoot::makePrivateDir("sensor-sim");
        if (m_strRoot.empty()) {
            p_strError = "cannot create a private root under " + NorvFileRoot::tempDir() + ": " + strerror(errno);
            return false;
        }
        m_bOwnRoot = true;
    } else {
        std::error_code objError;
        fs::path objRoot = fs::absolute(m_stOptions.strRoot, objError);
        if (!objError) fs::create_directories(objRoot, objError);
        if (objError) {
            p_strError = "cannot use root " + m_stOptions.strRoot + ": " + objError.message();
            return false;
        }
        m_strRoot = objRoot.lexically_normal().string();
        while (m_strRoot.size() > 1 && m_strRoot.back() == '/') m_strRoot.pop_back();
        m_bOwnRoot = false;
    }
    m_bStarted = true;

    std::vector<std::string> vecNotes;
    if (!layProfile(m_stProfile, m_stOptions.strDataDir, m_strRoot, vecNotes, p_strError)) return false;
    say("profile %s: %s (%d channel%s)", m_stProfile.strName.c_str(), m_stProfile.strDescription.c_str(),
        m_stProfile.nChannels, m_stProfile.nChannels == 1 ? "" : "s");
    say("host root %s (%s)", m_strRoot.c_str(),
        m_bOwnRoot ? "private, removed at exit" : "kept: scheme files survive between runs");
    for (const std::string& strNote : vecNotes) say("note: %s", strNote.c_str());

    NorvFileRoot::set(m_strRoot);
    updateDebugLevel();
    noteDebugFile();

    if (!loadSensor(p_strError)) return false;
    if (!readModuleConfigs(p_strError)) return false;
    bringUp();
    return true;
}

void Simulator::noteDebugFile() {
    const std::string strPath = NorvFileRoot::path(kDebugFile);
    std::error_code objError;
    if (!fs::exists(strPath, objError)) return;
    say("note: %s sets debug level %d (traces print above 5)%s; \"debug off\" removes it", strPath.c_str(),
        g_nDebugLevel.load(), g_bEnAssert.load() ? " and makes a failed check abort the simulator" : "");
}

bool Simulator::loadSensor(std::string& p_strError) {
    iasim::reset();
    std::string strIaError;
    if (!iasim::loadProfile(m_stProfile.strDir + "/ia.profile", strIaError)) {
        p_strError = "IA profile " + m_stProfile.strDir + "/ia.profile: " + strIaError;
        return false;
    }
    return true;
}

void Simulator::stop() {
    if (!m_bStarted) return;
    takeDown();
    if (m_bOwnRoot && !m_strRoot.empty()) {
        std::error_code objError;
        fs::remove_all(m_strRoot, objError);
        if (objError) say("could not remove %s: %s", m_strRoot.c_str(), objError.message().c_str());
    }
    NorvFileRoot::set("/");
    m_bStarted = false;
}

bool Simulator::readModuleConfigs(std::string& p_strError) {
    std::string strInfo = NorvFileRoot::path("/mnt/mtd/code/factory_setting/machineinfo.ini");
    MachineInfo objInfo;
    if (!SystemInfoParser::parseMachineInfo(strInfo.c_str(), objInfo)) {
        p_strError = "cannot parse " + strInfo;
        return false;
    }
    m_nDeviceType = objInfo.getDeviceType();
    std::string strModules = NorvFileRoot::path("/hd1/moduleConfig/moduleConfig.xml");
    m_vecModules.clear();
    if (!ModuleConfigureParser::parse(strModules.c_str(), objInfo.getHardwareModel(), objInfo.getHardwareCode(),
                                      m_vecModules)) {
        p_strError = "cannot parse " + strModules;
        return false;
    }
    if (static_cast<int>(m_vecModules.size()) < m_stProfile.nChannels) {
        p_strError = strModules + " has " + std::to_string(m_vecModules.size()) + " module(s) for hardware " +
                     objInfo.getHardwareModel() + "/" + objInfo.getHardwareCode() + ", the profile needs " +
                     std::to_string(m_stProfile.nChannels);
        return false;
    }
    if (deviceTraits(m_nDeviceType).bTwoSensor && m_stProfile.nChannels > 1)
        say("note: device type 13 makes every controller channel 2 (thermal): the %d controllers share the "
            "thermal scheme files and IA channel 2",
            m_stProfile.nChannels);
    return true;
}

bool Simulator::bringUp() {
    bool bAllUp = true;
    for (int nChannel = 1; nChannel <= m_stProfile.nChannels; ++nChannel) {
        ISensorController* pCtrl = new ISensorController();
        pCtrl->setChannelID(nChannel);
        pCtrl->setVideoStreamModule(m_pVideo.get());
        m_vecControllers.push_back(pCtrl);
        bAllUp = pCtrl->init(m_vecModules[nChannel - 1]) && bAllUp;
    }
    m_vecStyles.clear();
    m_vecStyles.resize(m_vecControllers.size());
    std::map<int, int> mapCalls;
    for (const iasim::Call& stCall : iasim::takeCalls()) ++mapCalls[stCall.channel];
    const size_t nNotes = m_pVideo->takeNotifications().size();
    for (int nChannel = 1; nChannel <= channelCount(); ++nChannel) {
        ISensorController* pCtrl = m_vecControllers[nChannel - 1];
        say("channel %d %s: module %d, scheme %d, %s%s; init made %d IA calls", nChannel,
            pCtrl->getSensorStatus() ? "up" : "NOT up", pCtrl->getSensorType(), currentScheme(nChannel),
            isThermal(nChannel) ? "thermal" : "visible", hasLens(nChannel) ? ", lens" : "",
            mapCalls[iaIndex(nChannel)]);
    }
    if (nNotes > 0) say("init sent %zu video notifications", nNotes);
    if (m_nChannel > channelCount()) m_nChannel = 1;
    return bAllUp;
}

void Simulator::takeDown() {
    for (ISensorController* pCtrl : m_vecControllers) {
        pCtrl->uinit();
        delete pCtrl;
    }
    m_vecControllers.clear();
    m_vecStyles.clear();
}

void Simulator::forgetLogs() {
    iasim::clearCalls();
    m_pVideo->clearNotifications();
    m_vecCalls.clear();
    m_vecNotes.clear();
}

void Simulator::fixClock(int p_nHour, int p_nMinute) {
    NorvTimeSim::setFixedTime(p_nHour, p_nMinute);
    m_bClockFixed.store(true);
}

void Simulator::useSystemClock() {
    NorvTimeSim::useSystemClock();
    m_bClockFixed.store(false);
}

ISensorController* Simulator::controller(int p_nChannel) {
    if (p_nChannel < 1 || p_nChannel > channelCount()) return nullptr;
    return m_vecControllers[p_nChannel - 1];
}

int Simulator::iaIndex(int p_nChannel) const {
    // The library forces channel id 2 on a two-sensor device (see readModuleConfigs).
    int nId = deviceTraits(m_nDeviceType).bTwoSensor ? 2 : p_nChannel;
    return nId - 1;
}

int Simulator::videoChannel(int p_nChannel) const {
    // A two-sensor device reports its notifications on channel 1, whatever the controller.
    return deviceTraits(m_nDeviceType).bTwoSensor ? 1 : iaIndex(p_nChannel) + 1;
}

bool Simulator::isThermal(int p_nChannel) const {
    return deviceTraits(m_nDeviceType).bThermal && iaIndex(p_nChannel) == 1;
}

bool Simulator::hasLens(int p_nChannel) const {
    if (p_nChannel < 1 || p_nChannel > static_cast<int>(m_vecModules.size())) return false;
    int nLens = 0;
    return detailField(m_vecModules[p_nChannel - 1].getDetail(), "lensId", nLens) && nLens != 0;
}

int Simulator::schemeSum(int p_nChannel) const {
    int nSum = kDefaultSchemeSum;
    if (p_nChannel >= 1 && p_nChannel <= static_cast<int>(m_vecModules.size()))
        detailField(m_vecModules[p_nChannel - 1].getDetail(), "max_scheme", nSum);
    return nSum;
}

int Simulator::currentScheme(int p_nChannel) {
    int nScheme = -1;
    if (ISensorController* pCtrl = controller(p_nChannel)) pCtrl->getParamScheme(nScheme);
    return nScheme;
}

std::string Simulator::schemeCameraPath(int p_nChannel, int p_nScheme) const {
    return schemeFilePath(iaIndex(p_nChannel) + 1, isThermal(p_nChannel), p_nScheme);
}

std::string Simulator::schemeFileOf(int p_nChannel, int p_nScheme) const {
    return NorvFileRoot::path(schemeCameraPath(p_nChannel, p_nScheme));
}

std::string Simulator::prompt() {
    return "sim ch" + std::to_string(m_nChannel) + " s" + std::to_string(currentScheme(m_nChannel)) + "> ";
}

void Simulator::collectLogs() {
    for (iasim::Call& stCall : iasim::takeCalls()) m_vecCalls.push_back(std::move(stCall));
    for (const RecordingVideoModule::Notification& stNote : m_pVideo->takeNotifications())
        m_vecNotes.push_back(stNote);
}

std::vector<iasim::Call> Simulator::takeCalls(int p_nIaChannel) {
    collectLogs();
    std::vector<iasim::Call> vecTaken;
    std::vector<iasim::Call> vecKept;
    for (iasim::Call& stCall : m_vecCalls)
        (stCall.channel == p_nIaChannel ? vecTaken : vecKept).push_back(std::move(stCall));
    m_vecCalls.swap(vecKept);
    return vecTaken;
}

std::vector<RecordingVideoModule::Notification> Simulator::takeNotifications(int p_nVideoChannel) {
    collectLogs();
    std::vector<RecordingVideoModule::Notification> vecTaken;
    std::vector<RecordingVideoModule::Notification> vecKept;
    for (const RecordingVideoModule::Notification& stNote : m_vecNotes)
        (stNote.channel == p_nVideoChannel ? vecTaken : vecKept).push_back(stNote);
    m_vecNotes.swap(vecKept);
    return vecTaken;
}

const StyleKeys& Simulator::styleOf(int p_nChannel) {
    std::unique_ptr<StyleKeys>& pStyle = m_vecStyles[p_nChannel - 1];
    if (pStyle) return *pStyle;
    // What the sensor thread asks meanwhile stays in the log; the style's own
    // questions to the IA library are the simulator's, not the script's.
    // On a fisheye device the fetch also sets the process-wide rotation flag
    // from the video module, as the page's own fetch would; the simulator's
    // look must leave the library as it found it.
    collectLogs();
    const bool bFisheyeRotate = g_bShoWFisheyeRotateFlag.load();
    const std::string strStyle = controller(p_nChannel)->getUIStyleFile();
    setshowFisheyeRotateFlag(bFisheyeRotate);
    for (iasim::Call& stCall : iasim::takeCalls())
        if (!isStyleCall(stCall)) m_vecCalls.push_back(std::move(stCall));
    pStyle.reset(new StyleKeys());
    pStyle->parse(strStyle);
    return *pStyle;
}

Outcome Simulator::runCommand(const std::string& p_strCommand, const std::string& p_strWhere, bool p_bEcho) {
    Outcome stOut;
    m_strOutput.clear();
    const std::string strPrefix = p_strWhere.empty() ? std::string() : p_strWhere + ": ";
    const ChannelKeyNames objNames([this]() -> const StyleKeys& { return styleOf(m_nChannel); });
    const bool bChannelUp = controller(m_nChannel) != nullptr;
    const ParseResult stParsed = parseCommand(p_strCommand, bChannelUp ? &objNames : nullptr);
    stOut.command = !stParsed.ok || stParsed.command.id != CommandId::None;
    if (!stOut.command) return stOut;

    const size_t nStart = p_strCommand.find_first_not_of(" \t");
    if (p_bEcho) say("> %s", printable(nStart == std::string::npos ? "" : p_strCommand.substr(nStart)).c_str());
    if (!stParsed.ok) {
        stOut.status = Status::BadCommand;
        stOut.error = strPrefix + stParsed.error;
    } else {
        execute(stParsed.command, stOut);
        if (!stOut.error.empty()) stOut.error = strPrefix + stOut.error;
        if (stOut.status == Status::Ok && stOut.result.failed) stOut.status = Status::LibraryFailed;
    }
    if (!stParsed.ok || stParsed.command.id != CommandId::Expect) {
        m_stLastResult = stOut.result;
        std::istringstream objWords(p_strCommand);
        objWords >> m_strLastCommand;
    }
    fflush(stdout);
    stOut.output.swap(m_strOutput);
    return stOut;
}

void Simulator::execute(const Command& p_stCmd, Outcome& p_stOut) {
    ISensorController* pCtrl = controller(m_nChannel);
    const int nCh = m_nChannel;
    auto bad = [&p_stOut](const std::string& p_strError) {
        p_stOut.status = Status::BadCommand;
        p_stOut.error = p_strError;
    };
    if (pCtrl == nullptr && p_stCmd.id != CommandId::Quit && p_stCmd.id != CommandId::Help) {
        bad("no channel is up");
        return;
    }
    switch (p_stCmd.id) {
    case CommandId::None:
        return;

    case CommandId::Help: {
        if (p_stCmd.text.empty())
            say("commands (they act on the selected channel; chN in the IA log is IA channel index N-1; KEY is a "
                "number or a name, see keys):");
        std::istringstream objLines(p_stCmd.text.empty() ? helpText() : helpFor(p_stCmd.text));
        std::string strLine;
        while (std::getline(objLines, strLine)) say("%s", strLine.c_str());
        return;
    }

    case CommandId::Quit:
        m_bQuit = true;
        return;

    case CommandId::Echo:
        say("%s", printable(p_stCmd.text).c_str());
        return;

    case CommandId::Channels:
        cmdChannels();
        return;

    case CommandId::Channel:
        if (p_stCmd.valueCount == 1) {
            if (p_stCmd.values[0] < 1 || p_stCmd.values[0] > channelCount()) {
                bad("channel: no channel " + std::to_string(p_stCmd.values[0]) + " (the profile has 1 to " +
                    std::to_string(channelCount()) + "); usage: " + usageOf("channel"));
                return;
            }
            m_nChannel = p_stCmd.values[0];
        }
        say("channel %d selected (%s)", m_nChannel, isThermal(m_nChannel) ? "thermal" : "visible");
        return;

    case CommandId::Set:
        cmdSet(p_stCmd, p_stOut);
        return;

    case CommandId::Get: {
        std::string strOut;
        bool bOk = pCtrl->getParameters(p_stCmd.text, strOut);
        p_stOut.result = boolResult(bOk, "getParameters");
        if (bOk)
            say("get %s on channel %d: %s", p_stCmd.text.c_str(), nCh, strOut.empty() ? "(nothing)" : strOut.c_str());
        else
            say("get %s on channel %d: failed", p_stCmd.text.c_str(), nCh);
        return;
    }

    case CommandId::All: {
        std::string strOut;
        bool bOk = pCtrl->getAllParameters(strOut);
        p_stOut.result = boolResult(bOk, "getAllParameters");
        size_t nPairs = static_cast<size_t>(std::count(strOut.begin(), strOut.end(), '('));
        say("all parameters of channel %d: %s, %zu pairs", nCh, okText(bOk).c_str(), nPairs);
        sayPairs(strOut, "  ");
        return;
    }

    case CommandId::Scheme: {
        if (p_stCmd.valueCount == 1) {
            bool bOk = pCtrl->setParamScheme(p_stCmd.values[0]);
            p_stOut.result = boolResult(bOk, "setParamScheme");
            say("scheme %d on channel %d: %s", p_stCmd.values[0], nCh, okText(bOk).c_str());
        }
        const int nScheme = currentScheme(nCh);
        say("channel %d: current scheme %d (%s)", nCh, nScheme, schemeName(nScheme, schemeSum(nCh)).c_str());
        return;
    }

    case CommandId::Mode: {
        if (p_stCmd.valueCount == 1) {
            bool bOk = pCtrl->setParamMode(p_stCmd.values[0]);
            p_stOut.result = boolResult(bOk, "setParamMode");
            say("mode %d on channel %d: %s", p_stCmd.values[0], nCh, okText(bOk).c_str());
        }
        int nMode = -1;
        pCtrl->getParamMode(nMode);
        say("channel %d: mode %d (%s)", nCh, nMode,
            nMode == 0 ? "the sensor thread leaves the scheme alone" : "the rule of scheme 0 selects the scheme");
        return;
    }

    case CommandId::Flush: {
        const int nResult = pCtrl->flush();
        p_stOut.result = intResult(nResult, nResult != 0, "flush");
        const int nScheme = currentScheme(nCh);
        if (nResult == 0 && (nScheme < 0 || nScheme >= schemeSum(nCh)))
            say("flush on channel %d: ok, nothing written (scheme %d has no file)", nCh, nScheme);
        else if (nResult == 0)
            say("flush on channel %d: ok (scheme %d)", nCh, nScheme);
        else
            say("flush on channel %d: refused, result %d (%s)", nCh, nResult, flushRefusal(nResult));
        return;
    }

    case CommandId::Restore: {
        const int nResult = pCtrl->restore(p_stCmd.values[0]);
        p_stOut.result = intResult(nResult, nResult != 0, "restore");
        say("restore %d on channel %d: %s (result %d)", p_stCmd.values[0], nCh, okText(nResult == 0).c_str(),
            nResult);
        return;
    }

    case CommandId::Revert: {
        const bool bOk = pCtrl->resetToLastParameters();
        p_stOut.result = boolResult(bOk, "resetToLastParameters");
        say("revert on channel %d: %s", nCh, okText(bOk).c_str());
        return;
    }

    case CommandId::Reset: {
        const bool bOk = pCtrl->resetParameters();
        p_stOut.result = boolResult(bOk, "resetParameters");
        m_vecStyles[nCh - 1].reset();
        say("factory reset of channel %d: %s", nCh, okText(bOk).c_str());
        return;
    }

    case CommandId::Mirror: {
        const bool bOk = pCtrl->setMirrorMode(p_stCmd.values[0]);
        p_stOut.result = boolResult(bOk, "setMirrorMode");
        say("mirror %d on channel %d: %s", p_stCmd.values[0], nCh, okText(bOk).c_str());
        return;
    }

    case CommandId::Style:
        cmdStyle(p_stCmd.text, p_stOut);
        return;

    case CommandId::Range: {
        int nDefault = 0;
        std::string strRange;
        const bool bOk = pCtrl->getSensorParamRange(p_stCmd.values[0], nDefault, strRange);
        p_stOut.result = boolResult(bOk, "getSensorParamRange");
        if (bOk)
            say("range of key %d on channel %d: default %d, values %s", p_stCmd.values[0], nCh, nDefault,
                strRange.empty() ? "(none)" : strRange.c_str());
        else
            say("range of key %d on channel %d: not offered (not a dynamic shutter, iris or focus key)",
                p_stCmd.values[0], nCh);
        return;
    }

    case CommandId::Zoom:
    case CommandId::Focus:
    case CommandId::Iris:
    case CommandId::Shutter:
        cmdLens(p_stCmd, p_stOut);
        return;

    case CommandId::DayNight: {
        bool bNight = p_stCmd.sub == SubCommand::Night;
        iasim::setDayNightState(iaIndex(nCh), bNight ? 1 : 0);
        say("channel %d: the sensor now reports %s (IA command 153 = %d); the sensor thread looks about once a "
            "second",
            nCh, bNight ? "night" : "day", bNight ? 1 : 0);
        return;
    }

    case CommandId::Time: {
        if (p_stCmd.sub == SubCommand::Set)
            fixClock(p_stCmd.values[0], p_stCmd.values[1]);
        else if (p_stCmd.sub == SubCommand::Real)
            useSystemClock();
        NorvDateTime stNow = NorvDeviceTime::getCurrentTime();
        say("device time %02u:%02u%s", stNow.hour, stNow.minute, p_stCmd.sub == SubCommand::Set ? " (fixed)" : "");
        return;
    }

    case CommandId::Wait: {
        say("wait: %u.%03u s, Ctrl-C stops it", p_stCmd.millis / 1000, p_stCmd.millis % 1000);
        unsigned nWaited = waitMillis(p_stCmd.millis);
        say("waited %u.%03u s%s", nWaited / 1000, nWaited % 1000, g_bInterrupted.load() ? " (interrupted)" : "");
        return;
    }

    case CommandId::IaLog:
        cmdIaLog();
        return;

    case CommandId::Video:
        cmdVideo();
        return;

    case CommandId::Fail:
        if (p_stCmd.sub == SubCommand::Clear) {
            iasim::clearFailures();
            say("IA failures cleared on every channel");
        } else {
            iasim::failOn(iaIndex(nCh), p_stCmd.values[0], p_stCmd.values[1], p_stCmd.values[2]);
            say("channel %d: the IA library now answers %d to command %d%s%s", nCh, p_stCmd.values[2],
                p_stCmd.values[0], p_stCmd.values[1] == kAnyOption ? "" : " with option ",
                p_stCmd.values[1] == kAnyOption ? "" : iaOptionName(p_stCmd.values[1]));
        }
        return;

    case CommandId::Debug:
        cmdDebug(p_stCmd, p_stOut);
        return;

    case CommandId::Files:
        cmdFiles(p_stCmd.text, p_stOut);
        return;

    case CommandId::Restart:
        cmdRestart(p_stCmd.sub == SubCommand::KeepSensor, p_stOut);
        return;

    case CommandId::Keys:
        cmdKeys(p_stCmd.text);
        return;

    case CommandId::Expect:
        cmdExpect(p_stCmd, p_stOut);
        return;
    }
}

void Simulator::cmdSet(const Command& p_stCmd, Outcome& p_stOut) {
    const int nCh = m_nChannel;
    warnAboutSet(p_stCmd.text, p_stCmd.nosave, p_stOut);
    const int nResult = controller(nCh)->setParameters(p_stCmd.text, !p_stCmd.nosave);
    p_stOut.result = intResult(nResult, nResult != 0, "setParameters");
    if (nResult == 0)
        say("set %s on channel %d: ok%s", p_stCmd.text.c_str(), nCh,
            p_stCmd.nosave ? " (applied, not stored in the scheme)" : "");
    else
        say("set %s on channel %d: failed, result %d (stopped at key %d)", p_stCmd.text.c_str(), nCh, nResult,
            -nResult);
}

// What the library will do with values the sensor page would never send: it
// takes them all the same, so the simulator says so before the call.
void Simulator::warnAboutSet(const std::string& p_strPairs, bool p_bNosave, Outcome& p_stOut) {
    for (const std::string& strWarning : setWarnings(m_nChannel, styleOf(m_nChannel), pairsOf(p_strPairs), p_bNosave))
        warn(p_stOut, strWarning);
}

std::vector<std::string> Simulator::setWarnings(int p_nChannel, const StyleKeys& p_objStyle,
                                                const std::vector<std::pair<int, int>>& p_vecPairs, bool p_bNosave) {
    std::vector<std::string> vecWarnings;
    ISensorController* pCtrl = controller(p_nChannel);
    const int nSum = schemeSum(p_nChannel);
    const bool bFactory = currentScheme(p_nChannel) == nSum;
    if (bFactory && !p_bNosave)
        vecWarnings.push_back("the factory set is current (scheme " + std::to_string(nSum) +
                              "): the values are applied but not kept, and flush writes nothing");
    for (const std::pair<int, int>& stPair : p_vecPairs) {
        const int nKey = stPair.first;
        const std::string strKey = "key " + describeKey(nKey, &p_objStyle);
        if (findMapKey(nKey) == nullptr && p_objStyle.find(nKey) == nullptr)
            vecWarnings.push_back(strKey + ": no map entry and the style does not hold it; the library sends it to "
                                           "the IA library as command " + std::to_string(nKey));
        const std::string strProblem = p_objStyle.valueProblem(nKey, stPair.second);
        if (!strProblem.empty())
            vecWarnings.push_back(strKey + ": " + std::to_string(stPair.second) + " is " + strProblem +
                                  "; the page never sends it, the library takes it as it is");
        // Every set of a channel holds the same keys; the factory set is the
        // one no thread writes while this one reads.
        u32 nStored = 0;
        const bool bStored = pCtrl->getKeyValFromCache(static_cast<u32>(nSum), static_cast<u32>(nKey), nStored) >= 0;
        if (!bStored && !bFactory && !p_bNosave)
            vecWarnings.push_back(strKey + ": the current scheme does not store it; the value is applied but not kept");
    }
    return vecWarnings;
}

void Simulator::cmdChannels() {
    say("channels of profile %s (device type %d):", m_stProfile.strName.c_str(), m_nDeviceType);
    for (int nChannel = 1; nChannel <= channelCount(); ++nChannel) {
        ISensorController* pCtrl = m_vecControllers[nChannel - 1];
        int nMode = -1;
        int nRule = -1;
        const int nScheme = currentScheme(nChannel);
        pCtrl->getParamMode(nMode);
        bool bRule = pCtrl->getParameter(KEY_SCHEME_MODE, nRule);
        bool bNight = iasim::value(iaIndex(nChannel), IA_CMD_DN_STATE) != 0;
        std::string strScheme = std::to_string(nScheme) + " (" + schemeName(nScheme, schemeSum(nChannel)) + ")";
        // A channel up without stored schemes loses its values at a restart.
        const bool bUnstored = pCtrl->getSensorStatus() && !pCtrl->hasStoredSchemes();
        say("%c ch%d  %-9s scheme %-16s mode %d  rule %-10s %-8s lens %-4s sensor %s%s", nChannel == m_nChannel ? '*' : ' ',
            nChannel, pCtrl->getSensorStatus() ? "inited" : "down", strScheme.c_str(), nMode,
            bRule ? ruleName(nRule).c_str() : "?", isThermal(nChannel) ? "thermal" : "visible",
            hasLens(nChannel) ? "yes" : "no", bNight ? "night" : "day",
            bUnstored ? "  no stored schemes: values are lost at a restart" : "");
    }
}

void Simulator::cmdIaLog() {
    collectLogs();
    std::vector<iasim::Call> vecCalls;
    vecCalls.swap(m_vecCalls);
    if (vecCalls.empty()) {
        say("ialog: no IA calls since the last look");
        return;
    }
    say("ialog: %zu IA call%s since the last look", vecCalls.size(), vecCalls.size() == 1 ? "" : "s");
    // Consecutive calls of one channel and option share a line; repeats of the
    // same call (the sensor thread's polling) are counted, not repeated.
    size_t i = 0;
    while (i < vecCalls.size()) {
        const iasim::Call& stFirst = vecCalls[i];
        if (stFirst.result != 0) {
            say("  ch%d %-7s %s -> failed (%d)", stFirst.channel + 1, iaOptionName(stFirst.opt),
                iaCallText(stFirst, kShownRecordWords).c_str(), stFirst.result);
            ++i;
            continue;
        }
        std::string strLine;
        int nItems = 0;
        while (i < vecCalls.size() && nItems < kRecordsPerLine) {
            const iasim::Call& stCall = vecCalls[i];
            if (stCall.channel != stFirst.channel || stCall.opt != stFirst.opt || stCall.result != 0) break;
            std::string strItem = iaCallText(stCall, kShownRecordWords);
            size_t nRepeat = 1;
            while (i + nRepeat < vecCalls.size()) {
                const iasim::Call& stNext = vecCalls[i + nRepeat];
                if (stNext.channel != stCall.channel || stNext.opt != stCall.opt || stNext.result != 0 ||
                    iaCallText(stNext, kShownRecordWords) != strItem)
                    break;
                ++nRepeat;
            }
            if (nRepeat > 1) strItem += " (x" + std::to_string(nRepeat) + ")";
            strLine += (strLine.empty() ? "" : "  ") + strItem;
            i += nRepeat;
            ++nItems;
        }
        say("  ch%d %-7s %s", stFirst.channel + 1, iaOptionName(stFirst.opt), strLine.c_str());
    }
}

void Simulator::cmdVideo() {
    collectLogs();
    std::vector<RecordingVideoModule::Notification> vecNotes;
    vecNotes.swap(m_vecNotes);
    if (vecNotes.empty()) {
        say("video: no notifications since the last look");
        return;
    }
    say("video: %zu notification%s since the last look", vecNotes.size(), vecNotes.size() == 1 ? "" : "s");
    for (const RecordingVideoModule::Notification& stNote : vecNotes)
        say("  ch%d key %d = %d", stNote.channel, stNote.key, stNote.value);
}

void Simulator::cmdKeys(const std::string& p_strFilter) {
    const StyleKeys& objStyle = styleOf(m_nChannel);
    const std::string strFilter = lowered(p_strFilter);
    struct Row {
        int key;
        std::string mapName, styleName, handler, page;
    };
    std::vector<Row> vecRows;
    auto pageOf = [](const StyleParam* p_pParam) {
        if (p_pParam == nullptr) return std::string("-");
        const std::string strAllowed = p_pParam->allowed();
        return std::string(p_pParam->hidden() ? "hidden" : "shown") + (strAllowed.empty() ? "" : ", " + strAllowed);
    };
    for (const MapKey& stKey : mapKeys()) {
        const StyleParam* pParam = objStyle.find(stKey.key);
        vecRows.push_back(Row{stKey.key, stKey.name, pParam != nullptr ? pParam->name : "-",
                              stKey.handler.empty() ? "none (stored only)" : stKey.handler, pageOf(pParam)});
    }
    for (const StyleParam& stParam : objStyle.params())
        if (findMapKey(stParam.key) == nullptr && objStyle.find(stParam.key) == &stParam)
            vecRows.push_back(Row{stParam.key, "-", stParam.name, "none (sent as IA command " +
                                  std::to_string(stParam.key) + ")", pageOf(&stParam)});
    size_t nShown = 0;
    say("keys of channel %d%s: key, map name, style name, handler, page", m_nChannel,
        p_strFilter.empty() ? "" : (" matching \"" + printable(p_strFilter) + "\"").c_str());
    for (const Row& stRow : vecRows) {
        const std::string strAll = lowered(std::to_string(stRow.key) + " " + stRow.mapName + " " + stRow.styleName +
                                           " " + stRow.handler + " " + stRow.page);
        if (!strFilter.empty() && strAll.find(strFilter) == std::string::npos) continue;
        say("  %5d  %-31s %-28s %-20s %s", stRow.key, stRow.mapName.c_str(), stRow.styleName.c_str(),
            stRow.handler.c_str(), stRow.page.c_str());
        ++nShown;
    }
    say("%zu of %zu keys", nShown, vecRows.size());
}

void Simulator::cmdRestart(bool p_bKeepSensor, Outcome& p_stOut) {
    say("restart: uinit and destroy %d controller(s), then construct and init them again", channelCount());
    takeDown();
    forgetLogs();
    std::string strError;
    if (p_bKeepSensor) {
        say("restart: the simulated sensor keeps its state (values, failures, day/night)");
    } else {
        say("restart: as a reboot: the simulated sensor and the video module start from the profile's initial "
            "state; the host root's files stay");
        m_pVideo.reset(new RecordingVideoModule());
        if (!loadSensor(strError)) {
            p_stOut.status = Status::BadCommand;
            p_stOut.error = "restart: " + strError;
            return;
        }
    }
    if (!readModuleConfigs(strError)) {
        p_stOut.status = Status::BadCommand;
        p_stOut.error = "restart: " + strError;
        return;
    }
    p_stOut.result = boolResult(bringUp(), "init");
}

void Simulator::cmdFiles(const std::string& p_strFilter, Outcome& p_stOut) {
    std::string strDir = NorvFileRoot::path(kSchemeFileDir);
    std::vector<fs::path> vecFiles;
    std::error_code objError;
    fs::directory_iterator itDir(strDir, objError);
    if (objError) {
        p_stOut.status = Status::BadCommand;
        p_stOut.error = "files: cannot read " + strDir + ": " + objError.message();
        return;
    }
    for (const fs::directory_entry& objEntry : itDir) {
        std::string strName = objEntry.path().filename().string();
        if (p_strFilter.empty() || strName.find(p_strFilter) != std::string::npos) vecFiles.push_back(objEntry.path());
    }
    std::sort(vecFiles.begin(), vecFiles.end());
    say("files in %s%s: %zu", kSchemeFileDir,
        p_strFilter.empty() ? "" : (" matching \"" + printable(p_strFilter) + "\"").c_str(), vecFiles.size());
    for (const fs::path& objPath : vecFiles) {
        const SchemeFile stFile = readSchemeFile(objPath.string());
        const std::string strName = objPath.filename().string();
        if (strName == "snsversion.cfg") {
            if (stFile.bytes >= 4)
                say("  %s  %zu bytes  version %u", strName.c_str(), stFile.bytes,
                    static_cast<uint32_t>(stFile.firstWord));
            else
                say("  %s  %zu bytes  (too short for a version)", strName.c_str(), stFile.bytes);
            continue;
        }
        say("  %s  %zu bytes  %zu records%s", strName.c_str(), stFile.bytes, stFile.records.size(),
            stFile.tornTail() ? " and a torn tail" : "");
        std::string strPairs;
        for (const auto& stRecord : stFile.records)
            strPairs += "(" + std::to_string(stRecord.first) + "," + std::to_string(stRecord.second) + ")";
        sayPairs(strPairs, "    ");
    }
}

void Simulator::cmdDebug(const Command& p_stCmd, Outcome& p_stOut) {
    std::string strPath = NorvFileRoot::path(kDebugFile);
    if (p_stCmd.sub == SubCommand::Off) {
        std::error_code objError;
        fs::remove(strPath, objError);
        updateDebugLevel();
        say("debug: /tmp/Debug.sign removed; level %d, assert %s", g_nDebugLevel.load(),
            g_bEnAssert.load() ? "on" : "off");
        return;
    }
    std::ofstream objOut(strPath, std::ios::trunc);
    objOut << p_stCmd.values[0] << "\n";
    if (p_stCmd.valueCount == 2) objOut << p_stCmd.values[1] << "\n";
    objOut.close();
    if (!objOut) {
        p_stOut.status = Status::BadCommand;
        p_stOut.error = "debug: cannot write " + strPath;
        return;
    }
    updateDebugLevel();
    say("debug: /tmp/Debug.sign written; level %d, assert %s; it stays in the root for later runs",
        g_nDebugLevel.load(), g_bEnAssert.load() ? "on (a failed check aborts the simulator)" : "off");
}

void Simulator::cmdStyle(const std::string& p_strFile, Outcome& p_stOut) {
    ISensorController* pCtrl = controller(m_nChannel);
    std::string strStyle = pCtrl->getUIStyleFile();
    if (p_strFile.empty()) {
        say("style of channel %d: %zu bytes", m_nChannel, strStyle.size());
        fputs(strStyle.c_str(), stdout);
        if (!strStyle.empty() && strStyle.back() != '\n') fputc('\n', stdout);
        return;
    }
    std::ofstream objOut(p_strFile, std::ios::binary | std::ios::trunc);
    objOut << strStyle;
    objOut.close();
    if (!objOut) {
        p_stOut.status = Status::BadCommand;
        p_stOut.error = "style: cannot write " + p_strFile + "; usage: " + usageOf("style");
        return;
    }
    say("style of channel %d: %zu bytes written to %s", m_nChannel, strStyle.size(), p_strFile.c_str());
}

void Simulator::cmdLens(const Command& p_stCmd, Outcome& p_stOut) {
    ISensorController* pCtrl = controller(m_nChannel);
    const int nCh = m_nChannel;
    const int nValue = p_stCmd.values[0];
    // One line per action: what was asked and what the library answered.
    auto act = [&](const char* p_szWhat, bool p_bOk, const char* p_szCall) {
        p_stOut.result = boolResult(p_bOk, p_szCall);
        say("%s on channel %d: %s", p_szWhat, nCh, okText(p_bOk).c_str());
    };
    switch (p_stCmd.id) {
    case CommandId::Zoom:
        switch (p_stCmd.sub) {
        case SubCommand::In: act("zoom in", pCtrl->zoomIn(), "zoomIn"); break;
        case SubCommand::Out: act("zoom out", pCtrl->zoomOut(), "zoomOut"); break;
        case SubCommand::Set:
            act(("zoom set " + std::to_string(nValue)).c_str(), pCtrl->setZoomValue(nValue), "setZoomValue");
            break;
        default: {
            int nPos = 0;
            int nRatio = INT_MIN;
            bool bOk = pCtrl->getZoomValue(nPos, nRatio);
            p_stOut.result = boolResult(bOk, "getZoomValue");
            if (!bOk)
                say("zoom on channel %d: failed", nCh);
            else if (nRatio == INT_MIN)
                say("zoom on channel %d: position %d, ratio not given", nCh, nPos);
            else
                say("zoom on channel %d: position %d, ratio %d.%03d", nCh, nPos, nRatio / 1000, nRatio % 1000);
        }
        }
        return;
    case CommandId::Focus:
        switch (p_stCmd.sub) {
        case SubCommand::Far: act("focus far", pCtrl->focusFar(), "focusFar"); break;
        case SubCommand::Near: act("focus near", pCtrl->focusNear(), "focusNear"); break;
        case SubCommand::Set:
            act(("focus set " + std::to_string(nValue)).c_str(), pCtrl->setFocusValue(nValue), "setFocusValue");
            break;
        case SubCommand::Mode:
            if (p_stCmd.valueCount == 1) {
                act(("focus mode " + std::to_string(nValue)).c_str(), pCtrl->setFocusMode(nValue), "setFocusMode");
            } else {
                int nMode = 0;
                bool bOk = pCtrl->getFocusMode(nMode);
                p_stOut.result = boolResult(bOk, "getFocusMode");
                say("focus mode on channel %d: %s", nCh, bOk ? std::to_string(nMode).c_str() : "failed");
            }
            break;
        default: {
            int nPos = 0;
            bool bOk = pCtrl->getFocusValue(nPos);
            p_stOut.result = boolResult(bOk, "getFocusValue");
            say("focus on channel %d: %s", nCh, bOk ? ("position " + std::to_string(nPos)).c_str() : "failed");
        }
        }
        return;
    case CommandId::Iris:
        switch (p_stCmd.sub) {
        case SubCommand::Up: act("iris up", pCtrl->irisUp(), "irisUp"); break;
        case SubCommand::Down: act("iris down", pCtrl->irisDown(), "irisDown"); break;
        case SubCommand::Set:
            act(("iris set " + std::to_string(nValue)).c_str(), pCtrl->setIrisValue(nValue), "setIrisValue");
            break;
        default: {
            int nPos = 0;
            bool bOk = pCtrl->getIrisValue(nPos);
            p_stOut.result = boolResult(bOk, "getIrisValue");
            say("iris on channel %d: %s", nCh, bOk ? ("position " + std::to_string(nPos)).c_str() : "failed");
        }
        }
        return;
    case CommandId::Shutter:
        switch (p_stCmd.sub) {
        case SubCommand::Up: act("shutter up", pCtrl->shutterUp(), "shutterUp"); break;
        case SubCommand::Down: act("shutter down", pCtrl->shutterDown(), "shutterDown"); break;
        case SubCommand::Set:
            act(("shutter set " + std::to_string(nValue)).c_str(), pCtrl->setShutterValue(nValue),
                "setShutterValue");
            break;
        default: {
            int nIndex = 0;
            bool bOk = pCtrl->getShutterValue(nIndex);
            p_stOut.result = boolResult(bOk, "getShutterValue");
            int nMax = 0;
            pCtrl->getParameter(KEY_MAX_SHUTTER, nMax);
            say("shutter on channel %d: %s", nCh,
                bOk ? ("option index " + std::to_string(nIndex) + " (maximum shutter " + std::to_string(nMax) + ")")
                          .c_str()
                    : "failed (the current maximum shutter is not among the offered options)");
        }
        }
        return;
    default:
        return;
    }
}

unsigned Simulator::waitMillis(unsigned p_nMillis) {
    auto objStart = std::chrono::steady_clock::now();
    auto objEnd = objStart + std::chrono::milliseconds(p_nMillis);
    auto objNow = objStart;
    while (!g_bInterrupted.load() && objNow < objEnd) {
        auto objLeft = std::chrono::duration_cast<std::chrono::milliseconds>(objEnd - objNow);
        std::this_thread::sleep_for(std::min(objLeft, std::chrono::milliseconds(20)));
        objNow = std::chrono::steady_clock::now();
    }
    if (objNow >= objEnd) return p_nMillis;
    return static_cast<unsigned>(std::chrono::duration_cast<std::chrono::milliseconds>(objNow - objStart).count());
}

}  // namespace sensorsim
