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
#include <map>
#include <sstream>
#include <system_error>
#include <thread>

#include "ISensorController.h"
#include "platform/IaSim.h"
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

namespace {

const char* const kConfigDir = "/mnt/mtd/code/config_file";
const int kRecordsPerLine = 8;

// The device types whose channel 2 is a thermal sensor, as the library decides it.
bool isThermalType(int p_nType) {
    return p_nType == 13 || p_nType == 14 || p_nType == 17 || p_nType == 19 || p_nType == 23;
}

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

// Prints a parameter string "(k,v)(k,v)..." a few pairs per line.
void sayPairs(const std::string& p_strPairs, const char* p_szIndent) {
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

const char* optionName(int p_nOpt) {
    switch (p_nOpt) {
    case IA_CMD_OPT_SET: return "set";
    case IA_CMD_OPT_GET: return "get";
    case IA_CMD_OPT_GET_PARAM_RNAGE: return "range";
    case IA_CMD_OPT_CORRECT_PARAM: return "correct";
    case IA_CMD_OPT_GET_EXEC_STATUS: return "status";
    default: return "opt?";
    }
}

// One IA call in few characters: "34=60", "145={1,2,3}", "153" for reads.
std::string callText(const iasim::Call& p_stCall) {
    std::string strText = std::to_string(p_stCall.cmd);
    bool bCarriesValue = p_stCall.opt == IA_CMD_OPT_SET || p_stCall.opt == IA_CMD_OPT_CORRECT_PARAM;
    if (!bCarriesValue || p_stCall.data.empty()) return strText;
    size_t nWords = p_stCall.data.size() / 4;
    if (nWords <= 1) return strText + "=" + std::to_string(p_stCall.value());
    strText += "={";
    size_t nShown = std::min<size_t>(nWords, 6);
    for (size_t i = 0; i < nShown; ++i) {
        if (i > 0) strText += ",";
        strText += std::to_string(p_stCall.word(i));
    }
    if (nShown < nWords) strText += ",...";
    return strText + "}";
}

std::string schemeName(int p_nScheme, int p_nSchemeSum) {
    if (p_nScheme < 0) return "none yet";
    if (p_nScheme == p_nSchemeSum) return "factory set";
    if (p_nScheme == 0) return "day";
    if (p_nScheme == 1) return "night";
    return "timed";
}

std::string ruleName(int p_nRule) {
    switch (p_nRule) {
    case 1: return "timed";
    case 2: return "day/night";
    default: return "fixed";
    }
}

std::string okText(bool p_bOk) { return p_bOk ? "ok" : "failed"; }

}  // namespace

Simulator::Simulator()
    : m_bOwnRoot(false), m_nDeviceType(0), m_nChannel(1), m_bQuit(false), m_bStarted(false) {}

Simulator::~Simulator() { stop(); }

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
        char szTemplate[] = "/tmp/sensor-sim-XXXXXX";
        if (mkdtemp(szTemplate) == nullptr) {
            p_strError = std::string("cannot create a private root under /tmp: ") + strerror(errno);
            return false;
        }
        m_strRoot = szTemplate;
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

    iasim::reset();
    std::string strIaError;
    if (!iasim::loadProfile(m_stProfile.strDir + "/ia.profile", strIaError)) {
        p_strError = "IA profile " + m_stProfile.strDir + "/ia.profile: " + strIaError;
        return false;
    }
    if (!readModuleConfigs(p_strError)) return false;
    bringUp();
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
    if (m_nDeviceType == DeviceType::THERMAL_DOUBLE_SENSOR_DEVICE && m_stProfile.nChannels > 1)
        say("note: device type 13 makes every controller channel 2 (thermal): the %d controllers share the "
            "thermal scheme files and IA channel 2",
            m_stProfile.nChannels);
    return true;
}

void Simulator::bringUp() {
    for (int nChannel = 1; nChannel <= m_stProfile.nChannels; ++nChannel) {
        ISensorController* pCtrl = new ISensorController();
        pCtrl->setChannelID(nChannel);
        pCtrl->setVideoStreamModule(&m_objVideo);
        m_vecControllers.push_back(pCtrl);
        pCtrl->init(m_vecModules[nChannel - 1]);
    }
    std::map<int, int> mapCalls;
    for (const iasim::Call& stCall : iasim::takeCalls()) ++mapCalls[stCall.channel];
    std::map<int, int> mapNotes;
    for (const RecordingVideoModule::Notification& stNote : m_objVideo.takeNotifications())
        ++mapNotes[stNote.channel];
    for (int nChannel = 1; nChannel <= channelCount(); ++nChannel) {
        ISensorController* pCtrl = m_vecControllers[nChannel - 1];
        int nScheme = -1;
        pCtrl->getParamScheme(nScheme);
        say("channel %d %s: module %d, scheme %d, %s%s; init made %d IA calls", nChannel,
            pCtrl->getSensorStatus() ? "up" : "NOT up", pCtrl->getSensorType(), nScheme,
            isThermal(nChannel) ? "thermal" : "visible", hasLens(nChannel) ? ", lens" : "",
            mapCalls[iaIndex(nChannel)]);
    }
    if (!mapNotes.empty()) {
        int nNotes = 0;
        for (const auto& stEntry : mapNotes) nNotes += stEntry.second;
        say("init sent %d video notifications", nNotes);
    }
    if (m_nChannel > channelCount()) m_nChannel = 1;
}

void Simulator::takeDown() {
    for (ISensorController* pCtrl : m_vecControllers) {
        pCtrl->uinit();
        delete pCtrl;
    }
    m_vecControllers.clear();
}

void Simulator::forgetLogs() {
    iasim::clearCalls();
    m_objVideo.clearNotifications();
}

ISensorController* Simulator::controller(int p_nChannel) {
    if (p_nChannel < 1 || p_nChannel > channelCount()) return nullptr;
    return m_vecControllers[p_nChannel - 1];
}

int Simulator::iaIndex(int p_nChannel) const {
    // The library forces channel id 2 on device type 13 (see readModuleConfigs).
    int nId = m_nDeviceType == DeviceType::THERMAL_DOUBLE_SENSOR_DEVICE ? 2 : p_nChannel;
    return nId - 1;
}

bool Simulator::isThermal(int p_nChannel) const {
    return isThermalType(m_nDeviceType) && iaIndex(p_nChannel) == 1;
}

bool Simulator::hasLens(int p_nChannel) const {
    if (p_nChannel < 1 || p_nChannel > static_cast<int>(m_vecModules.size())) return false;
    int nLens = 0;
    return detailField(m_vecModules[p_nChannel - 1].getDetail(), "lensId", nLens) && nLens != 0;
}

bool Simulator::runLine(const std::string& p_strLine, const std::string& p_strWhere, bool p_bEcho) {
    ParseResult stParsed = parseCommand(p_strLine);
    std::string strPrefix = p_strWhere.empty() ? std::string() : p_strWhere + ": ";
    if (!stParsed.ok) {
        if (p_bEcho) say("> %s", p_strLine.c_str());
        sayError(strPrefix + stParsed.error);
        return false;
    }
    if (stParsed.command.id == CommandId::None) return true;
    if (p_bEcho) {
        std::string strShown = p_strLine;
        size_t nStart = strShown.find_first_not_of(" \t");
        say("> %s", nStart == std::string::npos ? "" : strShown.substr(nStart).c_str());
    }
    std::string strError;
    bool bOk = execute(stParsed.command, strError);
    fflush(stdout);
    if (!bOk) sayError(strPrefix + strError);
    return bOk;
}

bool Simulator::execute(const Command& p_stCmd, std::string& p_strError) {
    ISensorController* pCtrl = controller(m_nChannel);
    const int nCh = m_nChannel;
    if (pCtrl == nullptr && p_stCmd.id != CommandId::Quit && p_stCmd.id != CommandId::Help) {
        p_strError = "no channel is up";
        return false;
    }
    switch (p_stCmd.id) {
    case CommandId::None:
        return true;

    case CommandId::Help:
        if (p_stCmd.text.empty()) {
            say("commands (they act on the selected channel; chN in the IA log is IA channel index N-1):");
            std::istringstream objLines(helpText());
            std::string strLine;
            while (std::getline(objLines, strLine)) say("%s", strLine.c_str());
        } else {
            std::istringstream objLines(helpFor(p_stCmd.text));
            std::string strLine;
            while (std::getline(objLines, strLine)) say("%s", strLine.c_str());
        }
        return true;

    case CommandId::Quit:
        m_bQuit = true;
        return true;

    case CommandId::Echo:
        say("%s", p_stCmd.text.c_str());
        return true;

    case CommandId::Channels:
        cmdChannels();
        return true;

    case CommandId::Channel:
        if (p_stCmd.valueCount == 1) {
            if (p_stCmd.values[0] < 1 || p_stCmd.values[0] > channelCount()) {
                p_strError = "channel: no channel " + std::to_string(p_stCmd.values[0]) + " (the profile has 1 to " +
                             std::to_string(channelCount()) + "); usage: " + usageOf("channel");
                return false;
            }
            m_nChannel = p_stCmd.values[0];
        }
        say("channel %d selected (%s)", m_nChannel, isThermal(m_nChannel) ? "thermal" : "visible");
        return true;

    case CommandId::Set: {
        int nResult = pCtrl->setParameters(p_stCmd.text, !p_stCmd.nosave);
        if (nResult == 0)
            say("set %s on channel %d: ok%s", p_stCmd.text.c_str(), nCh,
                p_stCmd.nosave ? " (applied, not stored in the scheme)" : "");
        else
            say("set %s on channel %d: failed, result %d (stopped at key %d)", p_stCmd.text.c_str(), nCh, nResult,
                -nResult);
        return true;
    }

    case CommandId::Get: {
        std::string strOut;
        bool bOk = pCtrl->getParameters(p_stCmd.text, strOut);
        if (bOk)
            say("get %s on channel %d: %s", p_stCmd.text.c_str(), nCh, strOut.empty() ? "(nothing)" : strOut.c_str());
        else
            say("get %s on channel %d: failed", p_stCmd.text.c_str(), nCh);
        return true;
    }

    case CommandId::All: {
        std::string strOut;
        bool bOk = pCtrl->getAllParameters(strOut);
        size_t nPairs = static_cast<size_t>(std::count(strOut.begin(), strOut.end(), '('));
        say("all parameters of channel %d: %s, %zu pairs", nCh, okText(bOk).c_str(), nPairs);
        sayPairs(strOut, "  ");
        return true;
    }

    case CommandId::Scheme: {
        if (p_stCmd.valueCount == 1) {
            bool bOk = pCtrl->setParamScheme(p_stCmd.values[0]);
            say("scheme %d on channel %d: %s", p_stCmd.values[0], nCh, okText(bOk).c_str());
        }
        int nScheme = -1;
        pCtrl->getParamScheme(nScheme);
        int nSum = 4;
        detailField(m_vecModules[nCh - 1].getDetail(), "max_scheme", nSum);
        say("channel %d: current scheme %d (%s)", nCh, nScheme, schemeName(nScheme, nSum).c_str());
        return true;
    }

    case CommandId::Mode: {
        if (p_stCmd.valueCount == 1) {
            bool bOk = pCtrl->setParamMode(p_stCmd.values[0]);
            say("mode %d on channel %d: %s", p_stCmd.values[0], nCh, okText(bOk).c_str());
        }
        int nMode = -1;
        pCtrl->getParamMode(nMode);
        say("channel %d: mode %d (%s)", nCh, nMode,
            nMode == 0 ? "the sensor thread leaves the scheme alone" : "the rule of scheme 0 selects the scheme");
        return true;
    }

    case CommandId::Flush: {
        int nResult = pCtrl->flush();
        int nScheme = -1;
        pCtrl->getParamScheme(nScheme);
        int nSum = 4;
        detailField(m_vecModules[nCh - 1].getDetail(), "max_scheme", nSum);
        if (nResult == 0 && (nScheme < 0 || nScheme >= nSum))
            say("flush on channel %d: ok, nothing written (scheme %d has no file)", nCh, nScheme);
        else if (nResult == 0)
            say("flush on channel %d: ok (scheme %d)", nCh, nScheme);
        else
            say("flush on channel %d: refused, result %d (%s)", nCh, nResult,
                nResult == SNS_ERR_START_TIME ? "start time above 24:00"
                : nResult == SNS_ERR_END_TIME ? "end time above 24:00"
                                              : "the window does not start before it ends");
        return true;
    }

    case CommandId::Restore: {
        int nResult = pCtrl->restore(p_stCmd.values[0]);
        say("restore %d on channel %d: %s (result %d)", p_stCmd.values[0], nCh, okText(nResult == 0).c_str(),
            nResult);
        return true;
    }

    case CommandId::Revert:
        say("revert on channel %d: %s", nCh, okText(pCtrl->resetToLastParameters()).c_str());
        return true;

    case CommandId::Reset:
        say("factory reset of channel %d: %s", nCh, okText(pCtrl->resetParameters()).c_str());
        return true;

    case CommandId::Mirror:
        say("mirror %d on channel %d: %s", p_stCmd.values[0], nCh,
            okText(pCtrl->setMirrorMode(p_stCmd.values[0])).c_str());
        return true;

    case CommandId::Style:
        return cmdStyle(p_stCmd.text, p_strError);

    case CommandId::Range: {
        int nDefault = 0;
        std::string strRange;
        if (pCtrl->getSensorParamRange(p_stCmd.values[0], nDefault, strRange))
            say("range of key %d on channel %d: default %d, values %s", p_stCmd.values[0], nCh, nDefault,
                strRange.empty() ? "(none)" : strRange.c_str());
        else
            say("range of key %d on channel %d: not offered (not a dynamic shutter, iris or focus key)",
                p_stCmd.values[0], nCh);
        return true;
    }

    case CommandId::Zoom:
    case CommandId::Focus:
    case CommandId::Iris:
    case CommandId::Shutter:
        return cmdLens(p_stCmd);

    case CommandId::DayNight: {
        bool bNight = p_stCmd.sub == SubCommand::Night;
        iasim::setDayNightState(iaIndex(nCh), bNight ? 1 : 0);
        say("channel %d: the sensor now reports %s (IA command 153 = %d); the sensor thread looks about once a "
            "second",
            nCh, bNight ? "night" : "day", bNight ? 1 : 0);
        return true;
    }

    case CommandId::Time:
        if (p_stCmd.sub == SubCommand::Set) {
            NorvTimeSim::setFixedTime(p_stCmd.values[0], p_stCmd.values[1]);
        } else if (p_stCmd.sub == SubCommand::Real) {
            NorvTimeSim::useSystemClock();
        }
        {
            NorvDateTime stNow = NorvDeviceTime::getCurrentTime();
            say("device time %02u:%02u%s", stNow.hour, stNow.minute,
                p_stCmd.sub == SubCommand::Set ? " (fixed)" : "");
        }
        return true;

    case CommandId::Wait: {
        unsigned nWaited = waitMillis(p_stCmd.millis);
        say("waited %u.%03u s%s", nWaited / 1000, nWaited % 1000, g_bInterrupted.load() ? " (interrupted)" : "");
        return true;
    }

    case CommandId::IaLog:
        cmdIaLog();
        return true;

    case CommandId::Video:
        cmdVideo();
        return true;

    case CommandId::Fail:
        if (p_stCmd.sub == SubCommand::Clear) {
            iasim::clearFailures();
            say("IA failures cleared on every channel");
        } else {
            iasim::failOn(iaIndex(nCh), p_stCmd.values[0], p_stCmd.values[1], p_stCmd.values[2]);
            say("channel %d: the IA library now answers %d to command %d%s%s", nCh, p_stCmd.values[2],
                p_stCmd.values[0], p_stCmd.values[1] == kAnyOption ? "" : " with option ",
                p_stCmd.values[1] == kAnyOption ? "" : optionName(p_stCmd.values[1]));
        }
        return true;

    case CommandId::Debug:
        return cmdDebug(p_stCmd, p_strError);

    case CommandId::Files:
        return cmdFiles(p_stCmd.text, p_strError);

    case CommandId::Restart: {
        say("restart: uinit and destroy %d controller(s), then construct and init them again", channelCount());
        takeDown();
        forgetLogs();
        if (!readModuleConfigs(p_strError)) {
            p_strError = "restart: " + p_strError;
            return false;
        }
        bringUp();
        return true;
    }
    }
    return true;
}

void Simulator::cmdChannels() {
    say("channels of profile %s (device type %d):", m_stProfile.strName.c_str(), m_nDeviceType);
    for (int nChannel = 1; nChannel <= channelCount(); ++nChannel) {
        ISensorController* pCtrl = m_vecControllers[nChannel - 1];
        int nScheme = -1;
        int nMode = -1;
        int nRule = -1;
        pCtrl->getParamScheme(nScheme);
        pCtrl->getParamMode(nMode);
        bool bRule = pCtrl->getParameter(KEY_SCHEME_MODE, nRule);
        int nSum = 4;
        detailField(m_vecModules[nChannel - 1].getDetail(), "max_scheme", nSum);
        bool bNight = iasim::value(iaIndex(nChannel), IA_CMD_DN_STATE) != 0;
        std::string strScheme = std::to_string(nScheme) + " (" + schemeName(nScheme, nSum) + ")";
        say("%c ch%d  %-9s scheme %-16s mode %d  rule %-10s %-8s lens %-4s sensor %s", nChannel == m_nChannel ? '*' : ' ',
            nChannel, pCtrl->getSensorStatus() ? "inited" : "down", strScheme.c_str(), nMode,
            bRule ? ruleName(nRule).c_str() : "?", isThermal(nChannel) ? "thermal" : "visible",
            hasLens(nChannel) ? "yes" : "no", bNight ? "night" : "day");
    }
}

void Simulator::cmdIaLog() {
    std::vector<iasim::Call> vecCalls = iasim::takeCalls();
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
            say("  ch%d %-7s %s -> failed (%d)", stFirst.channel + 1, optionName(stFirst.opt),
                callText(stFirst).c_str(), stFirst.result);
            ++i;
            continue;
        }
        std::string strLine;
        int nItems = 0;
        while (i < vecCalls.size() && nItems < kRecordsPerLine) {
            const iasim::Call& stCall = vecCalls[i];
            if (stCall.channel != stFirst.channel || stCall.opt != stFirst.opt || stCall.result != 0) break;
            std::string strItem = callText(stCall);
            size_t nRepeat = 1;
            while (i + nRepeat < vecCalls.size()) {
                const iasim::Call& stNext = vecCalls[i + nRepeat];
                if (stNext.channel != stCall.channel || stNext.opt != stCall.opt || stNext.result != 0 ||
                    callText(stNext) != strItem)
                    break;
                ++nRepeat;
            }
            if (nRepeat > 1) strItem += " (x" + std::to_string(nRepeat) + ")";
            strLine += (strLine.empty() ? "" : "  ") + strItem;
            i += nRepeat;
            ++nItems;
        }
        say("  ch%d %-7s %s", stFirst.channel + 1, optionName(stFirst.opt), strLine.c_str());
    }
}

void Simulator::cmdVideo() {
    std::vector<RecordingVideoModule::Notification> vecNotes = m_objVideo.takeNotifications();
    if (vecNotes.empty()) {
        say("video: no notifications since the last look");
        return;
    }
    say("video: %zu notification%s since the last look", vecNotes.size(), vecNotes.size() == 1 ? "" : "s");
    for (const RecordingVideoModule::Notification& stNote : vecNotes)
        say("  ch%d key %d = %d", stNote.channel, stNote.key, stNote.value);
}

bool Simulator::cmdFiles(const std::string& p_strFilter, std::string& p_strError) {
    std::string strDir = NorvFileRoot::path(kConfigDir);
    std::vector<fs::path> vecFiles;
    std::error_code objError;
    fs::directory_iterator itDir(strDir, objError);
    if (objError) {
        p_strError = "files: cannot read " + strDir + ": " + objError.message();
        return false;
    }
    for (const fs::directory_entry& objEntry : itDir) {
        std::string strName = objEntry.path().filename().string();
        if (p_strFilter.empty() || strName.find(p_strFilter) != std::string::npos) vecFiles.push_back(objEntry.path());
    }
    std::sort(vecFiles.begin(), vecFiles.end());
    say("files in %s%s: %zu", kConfigDir, p_strFilter.empty() ? "" : (" matching \"" + p_strFilter + "\"").c_str(),
        vecFiles.size());
    for (const fs::path& objPath : vecFiles) {
        std::ifstream objIn(objPath, std::ios::binary);
        std::vector<unsigned char> vecBytes((std::istreambuf_iterator<char>(objIn)), std::istreambuf_iterator<char>());
        std::string strName = objPath.filename().string();
        // Records are little-endian on disk whatever the host is.
        auto word = [&vecBytes](size_t p_nOffset) {
            return static_cast<uint32_t>(vecBytes[p_nOffset]) | static_cast<uint32_t>(vecBytes[p_nOffset + 1]) << 8 |
                   static_cast<uint32_t>(vecBytes[p_nOffset + 2]) << 16 |
                   static_cast<uint32_t>(vecBytes[p_nOffset + 3]) << 24;
        };
        if (strName == "snsversion.cfg") {
            if (vecBytes.size() >= 4)
                say("  %s  %zu bytes  version %u", strName.c_str(), vecBytes.size(), word(0));
            else
                say("  %s  %zu bytes  (too short for a version)", strName.c_str(), vecBytes.size());
            continue;
        }
        size_t nRecords = vecBytes.size() / 8;
        say("  %s  %zu bytes  %zu records%s", strName.c_str(), vecBytes.size(), nRecords,
            vecBytes.size() % 8 != 0 ? " and a torn tail" : "");
        std::string strPairs;
        for (size_t r = 0; r < nRecords; ++r)
            strPairs += "(" + std::to_string(static_cast<int32_t>(word(8 * r))) + "," +
                        std::to_string(static_cast<int32_t>(word(8 * r + 4))) + ")";
        sayPairs(strPairs, "    ");
    }
    return true;
}

bool Simulator::cmdDebug(const Command& p_stCmd, std::string& p_strError) {
    std::string strPath = NorvFileRoot::path("/tmp/Debug.sign");
    if (p_stCmd.sub == SubCommand::Off) {
        std::error_code objError;
        fs::remove(strPath, objError);
        updateDebugLevel();
        say("debug: /tmp/Debug.sign removed; level %d, assert %s", g_nDebugLevel.load(),
            g_bEnAssert.load() ? "on" : "off");
        return true;
    }
    std::ofstream objOut(strPath, std::ios::trunc);
    objOut << p_stCmd.values[0] << "\n";
    if (p_stCmd.valueCount == 2) objOut << p_stCmd.values[1] << "\n";
    objOut.close();
    if (!objOut) {
        p_strError = "debug: cannot write " + strPath;
        return false;
    }
    updateDebugLevel();
    say("debug: /tmp/Debug.sign written; level %d, assert %s", g_nDebugLevel.load(),
        g_bEnAssert.load() ? "on (a failed check aborts the simulator)" : "off");
    return true;
}

bool Simulator::cmdStyle(const std::string& p_strFile, std::string& p_strError) {
    ISensorController* pCtrl = controller(m_nChannel);
    std::string strStyle = pCtrl->getUIStyleFile();
    if (p_strFile.empty()) {
        say("style of channel %d: %zu bytes", m_nChannel, strStyle.size());
        fputs(strStyle.c_str(), stdout);
        if (!strStyle.empty() && strStyle.back() != '\n') fputc('\n', stdout);
        return true;
    }
    std::ofstream objOut(p_strFile, std::ios::binary | std::ios::trunc);
    objOut << strStyle;
    objOut.close();
    if (!objOut) {
        p_strError = "style: cannot write " + p_strFile + "; usage: " + usageOf("style");
        return false;
    }
    say("style of channel %d: %zu bytes written to %s", m_nChannel, strStyle.size(), p_strFile.c_str());
    return true;
}

bool Simulator::cmdLens(const Command& p_stCmd) {
    ISensorController* pCtrl = controller(m_nChannel);
    const int nCh = m_nChannel;
    const int nValue = p_stCmd.values[0];
    switch (p_stCmd.id) {
    case CommandId::Zoom:
        switch (p_stCmd.sub) {
        case SubCommand::In: say("zoom in on channel %d: %s", nCh, okText(pCtrl->zoomIn()).c_str()); break;
        case SubCommand::Out: say("zoom out on channel %d: %s", nCh, okText(pCtrl->zoomOut()).c_str()); break;
        case SubCommand::Set:
            say("zoom set %d on channel %d: %s", nValue, nCh, okText(pCtrl->setZoomValue(nValue)).c_str());
            break;
        default: {
            int nPos = 0;
            int nRatio = INT_MIN;
            bool bOk = pCtrl->getZoomValue(nPos, nRatio);
            if (!bOk)
                say("zoom on channel %d: failed", nCh);
            else if (nRatio == INT_MIN)
                say("zoom on channel %d: position %d, ratio not given", nCh, nPos);
            else
                say("zoom on channel %d: position %d, ratio %d.%03d", nCh, nPos, nRatio / 1000, nRatio % 1000);
        }
        }
        return true;
    case CommandId::Focus:
        switch (p_stCmd.sub) {
        case SubCommand::Far: say("focus far on channel %d: %s", nCh, okText(pCtrl->focusFar()).c_str()); break;
        case SubCommand::Near: say("focus near on channel %d: %s", nCh, okText(pCtrl->focusNear()).c_str()); break;
        case SubCommand::Set:
            say("focus set %d on channel %d: %s", nValue, nCh, okText(pCtrl->setFocusValue(nValue)).c_str());
            break;
        case SubCommand::Mode:
            if (p_stCmd.valueCount == 1) {
                say("focus mode %d on channel %d: %s", nValue, nCh, okText(pCtrl->setFocusMode(nValue)).c_str());
            } else {
                int nMode = 0;
                bool bOk = pCtrl->getFocusMode(nMode);
                say("focus mode on channel %d: %s%s", nCh, bOk ? std::to_string(nMode).c_str() : "failed", "");
            }
            break;
        default: {
            int nPos = 0;
            bool bOk = pCtrl->getFocusValue(nPos);
            say("focus on channel %d: %s", nCh, bOk ? ("position " + std::to_string(nPos)).c_str() : "failed");
        }
        }
        return true;
    case CommandId::Iris:
        switch (p_stCmd.sub) {
        case SubCommand::Up: say("iris up on channel %d: %s", nCh, okText(pCtrl->irisUp()).c_str()); break;
        case SubCommand::Down: say("iris down on channel %d: %s", nCh, okText(pCtrl->irisDown()).c_str()); break;
        case SubCommand::Set:
            say("iris set %d on channel %d: %s", nValue, nCh, okText(pCtrl->setIrisValue(nValue)).c_str());
            break;
        default: {
            int nPos = 0;
            bool bOk = pCtrl->getIrisValue(nPos);
            say("iris on channel %d: %s", nCh, bOk ? ("position " + std::to_string(nPos)).c_str() : "failed");
        }
        }
        return true;
    case CommandId::Shutter:
        switch (p_stCmd.sub) {
        case SubCommand::Up: say("shutter up on channel %d: %s", nCh, okText(pCtrl->shutterUp()).c_str()); break;
        case SubCommand::Down:
            say("shutter down on channel %d: %s", nCh, okText(pCtrl->shutterDown()).c_str());
            break;
        case SubCommand::Set:
            say("shutter set %d on channel %d: %s", nValue, nCh, okText(pCtrl->setShutterValue(nValue)).c_str());
            break;
        default: {
            int nIndex = 0;
            bool bOk = pCtrl->getShutterValue(nIndex);
            int nMax = 0;
            pCtrl->getParameter(KEY_MAX_SHUTTER, nMax);
            say("shutter on channel %d: %s", nCh,
                bOk ? ("option index " + std::to_string(nIndex) + " (maximum shutter " + std::to_string(nMax) + ")")
                          .c_str()
                    : "failed (the current maximum shutter is not among the offered options)");
        }
        }
        return true;
    default:
        return true;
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
