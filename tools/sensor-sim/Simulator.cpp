/*
 * Runs the sensor library on a host as if it were on a camera. start() loads a profile, lays it
 * into a root directory, points NorvFileRoot there and brings up one controller per channel;
 * stop() takes them down and deletes the root if it is private. In between, runCommand() parses
 * and executes one command at a time against the selected channel and returns its output and
 * status. IA calls and video notifications collect in their recorders until collectLogs() moves
 * them into the simulator's own lists, from which they are taken channel by channel.
 */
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

#include "CameraPaths.h"
#include "DeviceTraits.h"
#include "ISensorController.h"
#include "SchemeFiles.h"
#include "SchemeRule.h"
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

// Flushing stdout first keeps the error after the lines that led to it when both streams go to the
// same place.
void sayError(const std::string& p_strText) {
    fflush(stdout);
    fprintf(stderr, "[sim] error: %s\n", p_strText.c_str());
    fflush(stderr);
}

// Gives the value followed by the call in parentheses; a Bool counts any value but 0 as true.
// Kind::None falls out of the switch to "none".
std::string LibraryResult::text() const {
    switch (kind) {
    case Kind::Int: return std::to_string(value) + " (" + call + ")";
    case Kind::Bool: return std::string(value != 0 ? "true" : "false") + " (" + call + ")";
    case Kind::None: break;
    }
    return "none";
}

namespace {

// A code and its words, for the tables below.
struct CodeText {
    int code;
    const char* text;
};

// Returns the text of the first matching row, or p_szOther when no row has the code. The array
// size is deduced, so tables can grow without a count to maintain.
template <size_t N>
const char* textOf(const CodeText (&p_astTable)[N], int p_nCode, const char* p_szOther) {
    for (const CodeText& stRow : p_astTable)
        if (stRow.code == p_nCode) return stRow.text;
    return p_szOther;
}

const CodeText kIaOptions[] = {{IA_CMD_OPT_SET, "set"}, {IA_CMD_OPT_GET, "get"}, {IA_CMD_OPT_GET_PARAM_RNAGE, "range"},
                               {IA_CMD_OPT_CORRECT_PARAM, "correct"}, {IA_CMD_OPT_GET_EXEC_STATUS, "status"}};

const CodeText kFlushRefusals[] = {
    {SNS_ERR_START_TIME, "start time above 24:00"},
    {SNS_ERR_END_TIME, "end time above 24:00"},
    {SNS_ERR_WINDOW, "the window does not start before it ends"},
    {SNS_ERR_NOT_STORED, "the file could not be replaced and keeps what it held"},
};

}  // namespace

const char* iaOptionName(int p_nOpt) { return textOf(kIaOptions, p_nOpt, "opt?"); }

// The comparison with the sum comes before the fixed names, so the scheme numbered p_nSchemeSum is
// always the factory set. With a sum of 4, schemes 2 and 3 are "timed", 4 is "factory set" and -1
// is "none yet".
std::string schemeName(int p_nScheme, int p_nSchemeSum) {
    if (p_nScheme < 0) return "none yet";
    if (p_nScheme == p_nSchemeSum) return "factory set";
    if (p_nScheme == 0) return "day";
    if (p_nScheme == 1) return "night";
    return "timed";
}

const char* flushRefusal(int p_nResult) { return textOf(kFlushRefusals, p_nResult, "an unknown result"); }

std::string ruleName(int p_nRule) { return schemeRuleName(p_nRule); }

namespace {

const int kDefaultSchemeSum = 4;
// The calls getUIStyleFile makes to learn the dynamic parameters.
const int kDynamicCommandsCmd = 4112;

// The value of a "(name=value)" field of a module detail text: the first
// occurrence of the name, the first '=' after it and the next ')' after that.
bool detailField(const std::string& p_strDetail, const char* p_szName, int& p_nValue) {
    // With "(lensId=3)" and the name "lensId" this yields 3. The name is matched as plain text, so
    // a longer field name containing it would match too. On failure p_nValue keeps its value,
    // which schemeSum() uses for its default.
    size_t nName = p_strDetail.find(p_szName);
    if (nName == std::string::npos) return false;
    size_t nEq = p_strDetail.find('=', nName);
    if (nEq == std::string::npos) return false;
    if (p_strDetail.find(')', nEq) == std::string::npos) return false;
    p_nValue = atoi(p_strDetail.c_str() + nEq + 1);
    return true;
}

// Recognises the IA calls a style fetch makes, so styleOf() can drop them. It matches by command
// and option alone, so the same calls made by another thread during the fetch are dropped as well.
bool isStyleCall(const iasim::Call& p_stCall) {
    return (p_stCall.cmd == kDynamicCommandsCmd && p_stCall.opt == IA_CMD_OPT_GET) ||
           p_stCall.opt == IA_CMD_OPT_GET_PARAM_RNAGE;
}

// The key names of the selected channel: the map's, and the style's fetched
// only when a name is looked up.
class ChannelKeyNames : public KeyNames {
public:
    // Takes a function instead of a StyleKeys so that a command naming no key never triggers the
    // fetch.
    explicit ChannelKeyNames(std::function<const StyleKeys&()> p_fnStyle) : m_fnStyle(std::move(p_fnStyle)) {}
    bool keyOf(const std::string& p_strName, int& p_nKey, std::string& p_strProblem) const override {
        // The catalog is built for one lookup and points at the style that styleOf() holds, so
        // nothing is copied or kept here.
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
      m_objOps(*this),
      m_nChannel(1),
      m_bQuit(false),
      m_bStarted(false),
      m_bLive(true) {}

Simulator::~Simulator() { stop(); }

// Adds the line to m_strOutput, which runCommand() hands back, and prints it only while m_bLive is
// set. With m_bLive off, the returned output is the only place the text appears.
void Simulator::say(const char* p_szFormat, ...) {
    va_list args;
    va_start(args, p_szFormat);
    va_list argsCopy;
    va_copy(argsCopy, args);
    // The first pass only measures the length. It consumes its argument list, hence the copy; the
    // second pass formats with the original.
    const int nLength = vsnprintf(nullptr, 0, p_szFormat, argsCopy);
    va_end(argsCopy);
    std::string strLine(nLength > 0 ? static_cast<size_t>(nLength) : 0, '\0');
    if (nLength > 0) vsnprintf(&strLine[0], strLine.size() + 1, p_szFormat, args);
    va_end(args);
    m_strOutput += strLine + "\n";
    // Passed through "%s" because the finished line may itself contain '%' characters.
    if (m_bLive) ::sensorsim::say("%s", strLine.c_str());
}

// Counts the warning in the outcome as well as printing it; the command's status is not changed.
void Simulator::warn(Outcome& p_stOut, const std::string& p_strText) {
    ++p_stOut.warnings;
    say("warning: %s", p_strText.c_str());
}

// Each step relies on the one before: the profile gives the files to lay, the root must be set
// before camera paths are resolved, and the module configuration must be read before controllers
// are initialised. False comes with p_strError set.
bool Simulator::start(const Options& p_stOptions, std::string& p_strError) {
    m_stOptions = p_stOptions;
    std::string strDir = profileDir(m_stOptions.strDataDir, m_stOptions.strProfile);
    if (!loadProfile(strDir, m_stProfile, p_strError)) {
        std::vector<std::string> vecNames = listProfiles(m_stOptions.strDataDir);
        std::string strNames;
        // A profile that can't be loaded gets the available names added to its error, for example
        // "; profiles: a, b".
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
        // Ownership decides whether stop() deletes the directory. A root given in the options is
        // never removed.
        m_bOwnRoot = true;
    } else {
        std::error_code objError;
        fs::path objRoot = fs::absolute(m_stOptions.strRoot, objError);
        if (!objError) fs::create_directories(objRoot, objError);
        if (objError) {
            p_strError = "cannot use root " + m_stOptions.strRoot + ": " + objError.message();
            return false;
        }
        // Trailing slashes go because camera paths begin with one and are appended directly. The
        // size test keeps "/" itself from becoming empty.
        m_strRoot = objRoot.lexically_normal().string();
        while (m_strRoot.size() > 1 && m_strRoot.back() == '/') m_strRoot.pop_back();
        m_bOwnRoot = false;
    }
    // Set before the profile is laid, so that when a later step fails, stop() or the destructor
    // still cleans up, including a private root already created.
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
    // The result is not used: a channel that fails to initialise is reported as NOT up, and
    // start() still succeeds.
    bringUp();
    return true;
}

// Tells the user when a control file in the root has changed the debug level, which can happen in
// a kept root. It prints the globals, so it has to run after updateDebugLevel().
void Simulator::noteDebugFile() {
    const std::string strPath = NorvFileRoot::path(camerapaths::kDebugControlFile);
    std::error_code objError;
    if (!fs::exists(strPath, objError)) return;
    say("note: %s sets debug level %d (traces print above 5)%s; \"debug off\" removes it", strPath.c_str(),
        g_nDebugLevel.load(), g_bEnAssert.load() ? " and makes a failed check abort the simulator" : "");
}

// Resets the simulated IA library before loading, so settings and failures from an earlier run
// don't carry over. ia.profile is read straight from the profile directory.
bool Simulator::loadSensor(std::string& p_strError) {
    iasim::reset();
    std::string strIaError;
    if (!iasim::loadProfile(m_stProfile.strDir + "/ia.profile", strIaError)) {
        p_strError = "IA profile " + m_stProfile.strDir + "/ia.profile: " + strIaError;
        return false;
    }
    return true;
}

// May be called repeatedly: without a started simulator it does nothing, so the destructor can
// follow an explicit stop().
void Simulator::stop() {
    if (!m_bStarted) return;
    // The controllers go before the directory, so none is left using files that are being deleted.
    takeDown();
    if (m_bOwnRoot && !m_strRoot.empty()) {
        std::error_code objError;
        fs::remove_all(m_strRoot, objError);
        if (objError) say("could not remove %s: %s", m_strRoot.c_str(), objError.message().c_str());
    }
    NorvFileRoot::set("/");
    m_bStarted = false;
}

// Fills m_nDeviceType and m_vecModules, which the channel mapping, lens and scheme queries below
// depend on. The machine information is parsed first because its hardware model and code select
// the modules.
bool Simulator::readModuleConfigs(std::string& p_strError) {
    std::string strInfo = NorvFileRoot::path(camerapaths::kMachineInfoFile);
    MachineInfo objInfo;
    if (!SystemInfoParser::parseMachineInfo(strInfo.c_str(), objInfo)) {
        p_strError = "cannot parse " + strInfo;
        return false;
    }
    m_nDeviceType = objInfo.getDeviceType();
    std::string strModules = NorvFileRoot::path(camerapaths::kModuleConfigFile);
    m_vecModules.clear();
    if (!ModuleConfigureParser::parse(strModules.c_str(), objInfo.getHardwareModel(), objInfo.getHardwareCode(),
                                      m_vecModules)) {
        p_strError = "cannot parse " + strModules;
        return false;
    }
    // bringUp() takes the module at nChannel - 1 without checking, so there must be at least one
    // per channel. Extra modules are accepted and left unused.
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
        // Stored before init(), so takeDown() also releases a controller whose init() failed.
        m_vecControllers.push_back(pCtrl);
        // init() stands on the left of && so that it runs for every channel; the other way round,
        // the first failure would skip the remaining ones.
        bAllUp = pCtrl->init(m_vecModules[nChannel - 1]) && bAllUp;
    }
    m_vecStyles.clear();
    // Every slot starts as a null pointer, which is how styleOf() sees that a style has not been
    // fetched yet.
    m_vecStyles.resize(m_vecControllers.size());
    std::map<int, int> mapCalls;
    // Taking the calls also empties the recorder, so those made by init() aren't attributed to the
    // first command. On a two-sensor device the channels share one IA index, and each channel's
    // line shows the combined count.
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
    // The selected channel survives takeDown(), so it may lie beyond the channels that now exist.
    if (m_nChannel > channelCount()) m_nChannel = 1;
    return bAllUp;
}

// Pointers obtained from controller() and references from styleOf() are invalid after this.
void Simulator::takeDown() {
    for (ISensorController* pCtrl : m_vecControllers) {
        pCtrl->uinit();
        delete pCtrl;
    }
    m_vecControllers.clear();
    m_vecStyles.clear();
}

// Clears both the recorders and the simulator's own lists; clearing only one would leave entries
// for the next takeCalls() or takeNotifications().
void Simulator::forgetLogs() {
    iasim::clearCalls();
    m_pVideo->clearNotifications();
    m_vecCalls.clear();
    m_vecNotes.clear();
}

// Null for a number outside 1 to the channel count, which runCommand() uses to see whether keys
// can be looked up by name.
ISensorController* Simulator::controller(int p_nChannel) {
    if (p_nChannel < 1 || p_nChannel > channelCount()) return nullptr;
    return m_vecControllers[p_nChannel - 1];
}

// Maps a 1-based channel to the 0-based index used in the IA call log: normally channel 2 gives 1,
// while on a two-sensor device channel 1 gives 1 as well.
int Simulator::iaIndex(int p_nChannel) const {
    // The library forces channel id 2 on a two-sensor device (see readModuleConfigs).
    int nId = deviceTraits(m_nDeviceType).bTwoSensor ? 2 : p_nChannel;
    return nId - 1;
}

int Simulator::videoChannel(int p_nChannel) const {
    // A two-sensor device reports its notifications on channel 1, whatever the controller.
    return deviceTraits(m_nDeviceType).bTwoSensor ? 1 : iaIndex(p_nChannel) + 1;
}

// The thermal sensor sits at IA index 1. On a thermal device that is also two-sensor, this holds
// for every channel.
bool Simulator::isThermal(int p_nChannel) const {
    return deviceTraits(m_nDeviceType).bThermal && iaIndex(p_nChannel) == 1;
}

// A lensId of 0 counts as no lens, just like a missing field or a channel without a module.
bool Simulator::hasLens(int p_nChannel) const {
    if (p_nChannel < 1 || p_nChannel > static_cast<int>(m_vecModules.size())) return false;
    int nLens = 0;
    return detailField(m_vecModules[p_nChannel - 1].getDetail(), "lensId", nLens) && nLens != 0;
}

// Without a module or a max_scheme field the default stays, because detailField() writes only on
// success.
int Simulator::schemeSum(int p_nChannel) const {
    int nSum = kDefaultSchemeSum;
    if (p_nChannel >= 1 && p_nChannel <= static_cast<int>(m_vecModules.size()))
        detailField(m_vecModules[p_nChannel - 1].getDetail(), "max_scheme", nSum);
    return nSum;
}

int Simulator::currentScheme(int p_nChannel) {
    return m_objOps.scheme(p_nChannel);
}

// The camera id comes from iaIndex(), so all channels of a two-sensor device lead to the same
// files.
std::string Simulator::schemeCameraPath(int p_nChannel, int p_nScheme) const {
    return schemeFilePath(iaIndex(p_nChannel) + 1, isThermal(p_nChannel), p_nScheme);
}

std::string Simulator::schemeFileOf(int p_nChannel, int p_nScheme) const {
    return NorvFileRoot::path(schemeCameraPath(p_nChannel, p_nScheme));
}

std::string Simulator::prompt() {
    return "sim ch" + std::to_string(m_nChannel) + " s" + std::to_string(currentScheme(m_nChannel)) + "> ";
}

// Appends to what is already held, so entries not yet taken keep their place ahead of newer ones.
void Simulator::collectLogs() {
    for (iasim::Call& stCall : iasim::takeCalls()) m_vecCalls.push_back(std::move(stCall));
    for (const RecordingVideoModule::Notification& stNote : m_pVideo->takeNotifications())
        m_vecNotes.push_back(stNote);
}

// Takes one channel's calls and keeps the others for later, both in their original order. The
// argument is an iaIndex() value counted from 0, not a channel number.
std::vector<iasim::Call> Simulator::takeCalls(int p_nIaChannel) {
    collectLogs();
    std::vector<iasim::Call> vecTaken;
    std::vector<iasim::Call> vecKept;
    for (iasim::Call& stCall : m_vecCalls)
        (stCall.channel == p_nIaChannel ? vecTaken : vecKept).push_back(std::move(stCall));
    m_vecCalls.swap(vecKept);
    return vecTaken;
}

// Works as takeCalls() does, but expects a videoChannel() number, which counts from 1.
std::vector<RecordingVideoModule::Notification> Simulator::takeNotifications(int p_nVideoChannel) {
    collectLogs();
    std::vector<RecordingVideoModule::Notification> vecTaken;
    std::vector<RecordingVideoModule::Notification> vecKept;
    for (const RecordingVideoModule::Notification& stNote : m_vecNotes)
        (stNote.channel == p_nVideoChannel ? vecTaken : vecKept).push_back(stNote);
    m_vecNotes.swap(vecKept);
    return vecTaken;
}

// The channel must exist, as the slot is indexed without a check. The style is fetched once and
// then reused until the controllers are taken down or brought up again.
const StyleKeys& Simulator::styleOf(int p_nChannel) {
    std::unique_ptr<StyleKeys>& pStyle = m_vecStyles[p_nChannel - 1];
    if (pStyle) return *pStyle;
    // What the sensor thread asks meanwhile stays in the log; the style's own
    // questions to the IA library are the simulator's, not the script's.
    // On a fisheye device the fetch also sets the process-wide rotation flag
    // from the video module, as the page's own fetch would; the simulator's
    // look must leave the library as it found it.
    collectLogs();
    // Read before the fetch and written back right after it, so the change doesn't reach later
    // commands.
    const bool bFisheyeRotate = g_bShoWFisheyeRotateFlag.load();
    const std::string strStyle = m_objOps.style(p_nChannel);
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
    // The lambda reads m_nChannel when a name is looked up, so names resolve against the channel
    // selected at that moment.
    const ChannelKeyNames objNames([this]() -> const StyleKeys& { return styleOf(m_nChannel); });
    const bool bChannelUp = controller(m_nChannel) != nullptr;
    // Without a controller for the selected channel the parser gets no key names, which keeps
    // styleOf() from being called for a missing channel.
    const ParseResult stParsed = parseCommand(p_strCommand, bChannelUp ? &objNames : nullptr);
    stOut.command = !stParsed.ok || stParsed.command.id != CommandId::None;
    // Blank input leaves here, so the last result and last command stay available to a following
    // expect.
    if (!stOut.command) return stOut;

    const size_t nStart = p_strCommand.find_first_not_of(" \t");
    if (p_bEcho) say("> %s", printable(nStart == std::string::npos ? "" : p_strCommand.substr(nStart)).c_str());
    if (!stParsed.ok) {
        stOut.status = Status::BadCommand;
        stOut.error = strPrefix + stParsed.error;
    } else {
        execute(stParsed.command, stOut);
        if (!stOut.error.empty()) stOut.error = strPrefix + stOut.error;
        // A library failure only replaces Ok; a status already set by execute() is kept.
        if (stOut.status == Status::Ok && stOut.result.failed) stOut.status = Status::LibraryFailed;
    }
    // An expect command doesn't replace the last result, so several in a row can test the same
    // one. A command that failed to parse does replace it, so an older result isn't mistaken for
    // its own.
    if (!stParsed.ok || stParsed.command.id != CommandId::Expect) {
        m_stLastResult = stOut.result;
        std::istringstream objWords(p_strCommand);
        // Keeps only the first word of the command.
        objWords >> m_strLastCommand;
    }
    fflush(stdout);
    stOut.output.swap(m_strOutput);
    return stOut;
}

}  // namespace sensorsim
