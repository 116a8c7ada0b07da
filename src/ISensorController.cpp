// The controller object: construction and destruction, the channel and video
// module setters, the parameter-set cache and the four IA gateways.
#include "ControllerState.h"

#include <cstdlib>
#include <mutex>
#include <new>

#include "ControllerLock.h"
#include "DeviceTraits.h"
#include "IaCommands.h"
#include "ParameterSets.h"
#include "SensorDiag.h"
#include "SensorStorage.h"
#include "StyleRules.h"
#include "platform/NorvMutex.h"
#include "platform/ia_ioctrl.h"

int ISensorController::m_nPassKeycmd = -1;
int ISensorController::m_nChanneldDosomething = -1;

namespace {

// Makes posting the cross-channel pair, and reading and clearing it, one step.
std::mutex g_objCrossChannelMutex;

}  // namespace

ISensorController::ISensorController()
    : m_stSysConf(),
      m_nCameraID(1),
      m_objMutex(),
      m_pSensorThread(nullptr),
      m_nLastScheme(-1),
      m_nCurScheme(-1),
      m_nParamMode(1),
      m_ppUserKeyVal(nullptr),
      m_pstKeyValTmp(nullptr),
      m_pFctKeyVal(nullptr),
      m_nKeyValSum(0),
      m_pstKeyValLpr(nullptr),
      m_pKeyCmdMap(nullptr),
      m_nVersion(8),
      m_pVideoStreamModule(nullptr),
      m_objMachineInfo(),
      m_nStatus(0),
      m_nKeyCmdSum(170),
      m_nLprLastState(255),
      m_bLprMode(false),
      m_bShowWDRFalg(true),
      m_bTimedScheme(false),
      m_bDNScheme(false),
      m_bisLimitedIrPower(false),
      m_bHasLens(true),
      m_bForceShutterAdjust(false),
      m_bThermalChannel(false),
      m_bShowLDCFlag(true),
      m_objZoomFocusParam(),
      m_pState(new (std::nothrow) ControllerState(*this)) {
    // Every call reaches the state: a controller without it cannot run, and
    // no exception may leave the library.
    if (nullptr == m_pState) std::abort();
    m_pSensorThread = new (std::nothrow)
        GThread(function<int>(this, &ISensorController::sensorThread), "SensorThread",
                function<int>(&GThread::emptyFun), function<int>(&GThread::emptyFun));

    storage::loadMachineInfo(m_objMachineInfo);
}

ISensorController::~ISensorController() {
    if (nullptr != m_pSensorThread) {
        m_pSensorThread->stop();
        delete m_pSensorThread;
        m_pSensorThread = nullptr;
    }
    // A host that destroys an initialised controller without uinit() would
    // otherwise leak the parameter sets, the map and the style text.
    const bool bInited = m_pState->hasStatus(SNS_STATUS_INITED);
    m_pState->releaseStorage();
    if (bInited) uinitSysConf(&m_stSysConf);
    delete m_pState;
}

ControllerState::ControllerState(ISensorController& p_objCtrl)
    : m_objCtrl(p_objCtrl),
      m_stSysConf(p_objCtrl.m_stSysConf),
      m_nLastScheme(p_objCtrl.m_nLastScheme),
      m_nCurScheme(p_objCtrl.m_nCurScheme),
      m_ppUserKeyVal(p_objCtrl.m_ppUserKeyVal),
      m_pFctKeyVal(p_objCtrl.m_pFctKeyVal),
      m_nKeyValSum(p_objCtrl.m_nKeyValSum),
      m_pKeyCmdMap(p_objCtrl.m_pKeyCmdMap),
      m_nKeyCmdSum(p_objCtrl.m_nKeyCmdSum),
      m_nStatus(p_objCtrl.m_nStatus),
      m_bDNScheme(p_objCtrl.m_bDNScheme),
      m_bThermalChannel(p_objCtrl.m_bThermalChannel),
      m_bisLimitedIrPower(p_objCtrl.m_bisLimitedIrPower),
      m_objMutex(p_objCtrl.m_objMutex),
      m_nCameraID(p_objCtrl.m_nCameraID),
      m_pSensorThread(p_objCtrl.m_pSensorThread),
      m_nParamMode(p_objCtrl.m_nParamMode),
      m_pstKeyValTmp(p_objCtrl.m_pstKeyValTmp),
      m_pstKeyValLpr(p_objCtrl.m_pstKeyValLpr),
      m_nVersion(p_objCtrl.m_nVersion),
      m_pVideoStreamModule(p_objCtrl.m_pVideoStreamModule),
      m_objMachineInfo(p_objCtrl.m_objMachineInfo),
      m_nLprLastState(p_objCtrl.m_nLprLastState),
      m_bLprMode(p_objCtrl.m_bLprMode),
      m_bShowWDRFalg(p_objCtrl.m_bShowWDRFalg),
      m_bTimedScheme(p_objCtrl.m_bTimedScheme),
      m_bHasLens(p_objCtrl.m_bHasLens),
      m_bForceShutterAdjust(p_objCtrl.m_bForceShutterAdjust),
      m_bShowLDCFlag(p_objCtrl.m_bShowLDCFlag),
      m_objZoomFocusParam(p_objCtrl.m_objZoomFocusParam),
      m_objRecords(),
      m_bMergedStyleSaved(false),
      m_bLensLocked(false),
      m_bSchemesStored(false),
      m_objSchemes(p_objCtrl.m_nCameraID, p_objCtrl.m_bThermalChannel),
      m_objPassGate() {}

int controllerChannelId(int p_nDeviceType, int p_nChannelID) {
    return deviceTraits(p_nDeviceType).bTwoSensor ? 2 : p_nChannelID;
}

void ISensorController::setChannelID(int p_nChannelID) {
    // Ids are 1-based and the IA library gets id - 1: an id below 1 names no
    // channel, and the one set before stays.
    if (!SNS_ASSERT(p_nChannelID >= 1, "p_nChannelID(%d) m_nCameraID(%d)\n", p_nChannelID, m_nCameraID)) return;
    const int nDeviceType = m_objMachineInfo.getDeviceType();
    m_nCameraID = controllerChannelId(nDeviceType, p_nChannelID);
    if (2 == m_nCameraID && deviceTraits(nDeviceType).bThermal) m_bThermalChannel = true;
}

void ISensorController::setVideoStreamModule(const VideoStreamModule* p_pVideoStreamModule) {
    m_pVideoStreamModule = p_pVideoStreamModule;
}

// The calls below without a lock of their own in the design take the lock of
// every host call: a factory reset rebuilds what they read, and the sensor
// thread switches the current scheme holding the pass gate.
int ISensorController::getSensorType() {
    ControllerLock objGuard(m_objMutex, m_pState->m_objPassGate, __FILE__, __LINE__);
    return static_cast<int>(m_stSysConf.moduleConfig.nModuleId);
}

bool ISensorController::getSensorStatus() { return m_pState->hasStatus(SNS_STATUS_INITED); }

int ISensorController::paramCheck() {
    ControllerLock objGuard(m_objMutex, m_pState->m_objPassGate, __FILE__, __LINE__);
    return m_pState->checkWindow();
}

int ControllerState::checkWindow() {
    // Without a current set there is no window to accept: reported like a
    // window that does not open before it closes, so flush writes nothing.
    const ParameterSets objSets = sets();
    const u32 nCurScheme = static_cast<u32>(m_nCurScheme);
    SchemeWindow stWindow;
    if (!objSets.isValid(nCurScheme) || !objSets.window(nCurScheme, stWindow)) return SNS_ERR_WINDOW;
    if (stWindow.nStart > kEndOfDay) return SNS_ERR_START_TIME;
    if (stWindow.nEnd > kEndOfDay) return SNS_ERR_END_TIME;
    return stWindow.nStart < stWindow.nEnd ? SNS_SUCCESS : SNS_ERR_WINDOW;
}

void ISensorController::printDebugMsg() {}

int ISensorController::setKeyValToCache(u32 p_nScheme, u32 p_nKey, u32 p_nVal, bool p_bForce) {
    return m_pState->valueToCache(p_nScheme, p_nKey, p_nVal, p_bForce, ControllerState::kNoPositionHint);
}

int ControllerState::valueToCache(u32 p_nScheme, u32 p_nKey, u32 p_nVal, bool p_bForce, u32 p_nHint) {
    const ParameterSets objSets = sets();
    // Only a forced write reaches the factory set (index nSchemeSum).
    if (p_bForce ? !objSets.isValid(p_nScheme) : !objSets.isUser(p_nScheme)) return -2;
    const int nPos = objSets.find(p_nScheme, p_nKey, p_nHint);
    if (nPos >= 0) objSets.set(p_nScheme)[nPos].value = p_nVal;
    return nPos;
}

int ISensorController::getKeyValFromCache(u32 p_nScheme, u32 p_nKey, u32& p_nVal) {
    return m_pState->valueFromCache(p_nScheme, p_nKey, ControllerState::kNoPositionHint, p_nVal);
}

int ControllerState::valueFromCache(u32 p_nScheme, u32 p_nKey, u32 p_nHint, u32& p_nVal) {
    const ParameterSets objSets = sets();
    if (!objSets.isValid(p_nScheme)) {
        SNS_TRACE(0, "can not find val, invalid sheme(%d) \n", static_cast<int>(p_nScheme));
        return -1;
    }
    const int nPos = objSets.find(p_nScheme, p_nKey, p_nHint);
    if (nPos >= 0) p_nVal = objSets.set(p_nScheme)[nPos].value;
    return nPos;
}

int ISensorController::doIaCmd(u32 p_nKey, u32 p_nDir, void* p_pVal) {
    if (m_pState->m_bLensLocked.load(std::memory_order_relaxed) && isLensCommand(p_nKey))
        return SNS_SUCCESS;
    return ia_ioctrl_v2(m_nCameraID - 1, static_cast<ia_cmd_e>(p_nKey), static_cast<int>(p_nDir), p_pVal);
}

int ISensorController::doIaCmd_User(u32 p_nKey, u32 p_nDir, void* p_pVal) {
    // One-shot user actions make no sense while a stored set is re-applied.
    if (m_pState->hasStatus(SNS_STATUS_APPLYING_MASK)) return SNS_SUCCESS;
    if (KEY_AUTO_FOCUS_ONCE == p_nKey) {
        if (!m_bHasLens) return SNS_SUCCESS;
        // Value 0 triggers nothing except on the thermal channel.
        if (!m_bThermalChannel && (nullptr == p_pVal || 0 == *static_cast<const u32*>(p_pVal))) return SNS_SUCCESS;
    }
    return doIaCmd(p_nKey, p_nDir, p_pVal);
}

int ISensorController::doIaCmdShutter(u32 p_nKey, u32 p_nDir, void* p_pVal) {
    // uinit() sets the force flag so that the adjustment init() applies while
    // INITING is set still reaches the IA library.
    if (m_bForceShutterAdjust) {
        m_bForceShutterAdjust = false;
        return doIaCmd(p_nKey, p_nDir, p_pVal);
    }
    if (m_pState->hasStatus(SNS_STATUS_APPLYING_MASK)) return SNS_SUCCESS;
    return doIaCmd(p_nKey, p_nDir, p_pVal);
}

int ISensorController::doIoCrtl(u32 p_nKey, u32 p_nDir, void* p_pVal) {
    (void)p_nDir;
    (void)p_pVal;
    // Field-of-view alignment is always carried out by channel 1's thread.
    if (KEY_MIXSTREAM_THERMAL_TO_VISION_SYNC_FOV == p_nKey)
        m_pState->postCrossChannelRequest(1, KEY_MIXSTREAM_THERMAL_TO_VISION_SYNC_FOV);
    return SNS_SUCCESS;
}

bool ControllerState::tryBeginSwitch() {
    u32 nStatus = m_nStatus.load();
    do {
        if (0 != (nStatus & SNS_STATUS_BUSY_MASK)) return false;
    } while (!m_nStatus.compare_exchange_weak(nStatus, nStatus | SNS_STATUS_SWITCHING));
    return true;
}

bool ControllerState::isValidScheme(u32 p_nScheme) const { return sets().isValid(p_nScheme); }

bool ControllerState::isUserScheme(u32 p_nScheme) const { return sets().isUser(p_nScheme); }

void ControllerState::postCrossChannelRequest(int p_nChannel, int p_nKey) {
    std::lock_guard<std::mutex> objLock(g_objCrossChannelMutex);
    ISensorController::m_nChanneldDosomething = p_nChannel;
    ISensorController::m_nPassKeycmd = p_nKey;
}

bool ControllerState::takeCrossChannelRequest(int p_nChannel, int& p_nKey) {
    std::lock_guard<std::mutex> objLock(g_objCrossChannelMutex);
    if (ISensorController::m_nChanneldDosomething != p_nChannel) return false;
    p_nKey = ISensorController::m_nPassKeycmd;
    ISensorController::m_nChanneldDosomething = -1;
    ISensorController::m_nPassKeycmd = -1;
    return true;
}

// init() allocates each of these arrays with new (std::nothrow) T[n].
void ControllerState::releaseStorage() {
    forgetStyleMemos();
    delete[] m_pstKeyValTmp;
    m_pstKeyValTmp = nullptr;
    // The map is the process's shared table, never the controller's own.
    m_pKeyCmdMap = nullptr;
    ParameterSets::release(m_ppUserKeyVal);
    delete[] m_pstKeyValLpr;
    m_pstKeyValLpr = nullptr;
    m_pFctKeyVal = nullptr;
    m_objRecords.forgetIndex();
}
