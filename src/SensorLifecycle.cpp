// Bringing one channel's controller up (init) and taking it down (uinit):
// system configuration and factory set, the per-scheme sets in memory and,
// through the scheme store (SchemeStore.h), their stored copies with the
// version stamp, capability hints of the module detail, the key-command map,
// the first scheme, the sensor thread and the video module's feature answers.
// Where a stored copy lives and how it is read, made or removed is the
// store's; init decides when, and what a new copy holds.
#include "ControllerState.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "ControllerLock.h"
#include "DeviceTraits.h"
#include "KeyCmdMap.h"
#include "ParameterSets.h"
#include "SchemeStore.h"
#include "SensorDiag.h"
#include "SensorFile.h"
#include "SensorStorage.h"
#include "StyleFeatures.h"
#include "StyleMerge.h"
#include "platform/MachineInfo.h"

namespace {

// The stamp is shared by every channel of the process. Its read, the removal
// of the schemes it may trigger and its write form one step, so one channel
// never reads the stamp while another has it emptied for writing and takes
// that for a version change (which would remove the reader's stored
// schemes).
std::mutex s_objStampMutex;

// Lens detection: "lensId", then a "=" somewhere after it, then a ")" somewhere
// after that, and a non-zero number right after the "=".
bool detailKeepsLens(const char* p_szDetail) {
    const char* szName = strstr(p_szDetail, "lensId");
    if (szName == nullptr) return false;
    const char* szEq = strchr(szName + strlen("lensId"), '=');
    if (szEq == nullptr) return false;
    if (strchr(szEq + 1, ')') == nullptr) return false;
    return atoi(szEq + 1) != 0;
}

// Hardware whose small streams of encoder type kCorridorEncoderType cannot
// be turned for corridor mode: a stream below kCorridorMinHeight lines hides it.
const char* const kCorridorLimitedModels[] = {"Hi3516AV200", "Hi3516AV200Thermal"};
constexpr int kCorridorEncoderType = 1;
constexpr int kCorridorMinHeight = 256;

bool isCorridorLimitedModel(const std::string& p_strModel) {
    for (const char* szModel : kCorridorLimitedModels)
        if (p_strModel == szModel) return true;
    return false;
}

// The fisheye state before the video module answers: anything but 0 hides
// the rotation.
constexpr int kFisheyeUnknown = 100;

}  // namespace

bool ISensorController::init(const ModuleConfigure& p_objModuleConfigure) {
    return m_pState->bringUp(p_objModuleConfigure, ControllerState::InitCaller::kHost);
}

bool ControllerState::bringUp(const ModuleConfigure& p_objModuleConfigure, InitCaller p_eCaller) {
    beginInit();
    m_bMergedStyleSaved = buildSysConf(m_nCameraID, p_objModuleConfigure, &m_stSysConf);

    KeyVal astFactory[SNS_FCT_KEYVAL_MAX] = {};
    buildFactorySet(astFactory);
    layOutStorage(astFactory);
    MachineInfo objMachineInfo;
    loadStoredSchemes(objMachineInfo);

    // Without an automatic rule scheme 0 is applied here; with one the pass
    // below makes the first choice.
    if (SchemeRule::kFixed == currentSchemeRule(m_bTimedScheme, m_bDNScheme)) m_objCtrl.switch_to(0, false);
    // One pass on this thread, so the first choice is made before init
    // returns. A reset makes it at once, as it runs every pass.
    if (InitCaller::kHost == p_eCaller) pauseBeforePass();
    sensorPass(SensorPass::kDirect);
    SNS_ASSERT_TEXT(m_pSensorThread != nullptr && m_pSensorThread->start(), "m_pSensorThread->start()", "");

    // The thread runs from here on and its switches read the feature flags,
    // so they are written under the mutex, which a reset holds already.
    if (InitCaller::kReset == p_eCaller) {
        offerFeatures(objMachineInfo);
        return finishInit();
    }
    ControllerLock objGuard(m_objMutex, m_objPassGate, __FILE__, __LINE__);
    offerFeatures(objMachineInfo);
    return finishInit();
}

void ControllerState::beginInit() {
    // A second init without uinit would leak the first one's storage and swap
    // it under the running thread: take the controller down first.
    if (hasStatus(SNS_STATUS_INITED)) m_objCtrl.uinit();
    setStatus(SNS_STATUS_INITING);
    clearStatus(SNS_STATUS_INITED);
    m_objRecords.forgetRefusals();
}

void ControllerState::buildFactorySet(KeyVal* p_pFactory) {
    // The factory set comes from the dynamic style with the features as a boot
    // shows them (kBootFeatures): its layout is the layout of every scheme
    // file. The style the page shows still follows the features (getUIStyleFile).
    m_nKeyValSum = 0;
    char szNoStyle[1] = {0};
    char* szStyle = m_stSysConf.szUIStyle != nullptr ? m_stSysConf.szUIStyle : szNoStyle;
    SNS_ASSERT_TEXT(SNS_SUCCESS == buildFctData(m_nCameraID, szStyle, p_pFactory, &m_nKeyValSum, kBootFeatures),
                    "SNS_SUCCESS == getFctData(m_nCameraID,m_stSysConf.szUIStyle, m_pFctKeyVal, "
                    "&m_nKeyValSum,m_bShowWDRFalg,m_bShowLDCFlag)",
                    "m_nKeyValSum(%d)\n", m_nKeyValSum);
    // Every set, file and scratch array is sized by m_nKeyValSum; the factory
    // buffer bounds it.
    if (!SNS_ASSERT(m_nKeyValSum <= SNS_FCT_KEYVAL_MAX, "m_nKeyValSum(%u)\n", m_nKeyValSum))
        m_nKeyValSum = SNS_FCT_KEYVAL_MAX;
}

void ControllerState::layOutStorage(const KeyVal* p_pFactory) {
    layOutSets(p_pFactory);
    // The LPR scratch array holds the most a set can: 170 records whatever
    // m_nKeyCmdSum holds after an earlier init.
    m_pstKeyValLpr = new (std::nothrow) KeyVal[SNS_FCT_KEYVAL_MAX]();
    SNS_ASSERT(m_pstKeyValLpr != nullptr, "SNS_FCT_KEYVAL_MAX(%u)\n", SNS_FCT_KEYVAL_MAX);
    buildMap();
    // Scratch array of the string setter, the reload and the whole-set query.
    m_pstKeyValTmp = new (std::nothrow) KeyVal[scratchRecords()]();
    SNS_ASSERT(m_pstKeyValTmp != nullptr, "m_nKeyValSum(%u)\n", m_nKeyValSum);
}

void ControllerState::layOutSets(const KeyVal* p_pFactory) {
    m_ppUserKeyVal = ParameterSets::allocate(m_stSysConf.nSchemeSum, m_nKeyValSum, p_pFactory);
    // A scheme count the memory cannot hold (for example a negative
    // "max_scheme" read as unsigned) leaves the factory set alone.
    if (!SNS_ASSERT(m_ppUserKeyVal != nullptr, "m_stSysConf.nSchemeSum(%u) m_nKeyValSum(%u)\n",
                    m_stSysConf.nSchemeSum, m_nKeyValSum)) {
        m_stSysConf.nSchemeSum = 0;
        m_ppUserKeyVal = ParameterSets::allocate(0, m_nKeyValSum, p_pFactory);
        // Nothing can be held: no sets, no files, no scheme.
        if (m_ppUserKeyVal == nullptr) m_nKeyValSum = 0;
    }
    m_pFctKeyVal = sets().factory();
    m_objRecords.index(m_pFctKeyVal, m_nKeyValSum);
}

void ControllerState::buildMap() {
    // Every controller reads the one table of the process: room for 170
    // entries, the 166 of the map and zeros behind them.
    m_pKeyCmdMap = sharedKeyCmdMap();
    m_nKeyCmdSum = KEY_CMD_MAP_SIZE;
}

void ControllerState::loadStoredSchemes(MachineInfo& p_objMachineInfo) {
    std::lock_guard<std::mutex> objStampLock(s_objStampMutex);
    // A freshly flashed partition may lack the directories of the library's
    // own files (the reports' log among them).
    storage::makeDirectoryOf(storage::kErrorLogFile);
    SchemeStore::makeRoom();
    storage::makeDirectoryOf(storage::kMergedStyleFile);
    checkVersionStamp();
    // The device type of the machine as it is now.
    storage::loadMachineInfo(p_objMachineInfo);
    readCapabilityHints(p_objMachineInfo.getDeviceType());
    // Each user scheme: created when missing, then loaded.
    bool bStored = m_ppUserKeyVal != nullptr;
    for (u32 s = 0; m_ppUserKeyVal != nullptr && s < m_stSysConf.nSchemeSum; ++s) {
        loadScheme(s);
        if (!m_objSchemes.isStored(s)) bStored = false;
    }
    // The stored schemes now have this library's layout.
    if (!SNS_ASSERT_TEXT(SNS_SUCCESS == setVersion(m_nVersion), "SNS_SUCCESS == setVersion(m_nVersion)",
                         "m_nVersion(%d)\n", m_nVersion))
        bStored = false;
    m_bSchemesStored = bStored;
    SNS_ASSERT_TEXT(bStored, "hasStoredSchemes()", "channel(%d) runs without stored schemes\n", m_nCameraID);
}

void ControllerState::checkVersionStamp() {
    // A stamp write cut by a power loss leaves its temporary file behind.
    SchemeStore::clearStampLeftover();
    u32 nStoredVersion = 0;
    if (SchemeStore::readStamp(nStoredVersion) && nStoredVersion == m_nVersion) return;
    // Schemes of another layout are removed and made anew from the factory set.
    SNS_WARN("check the sensor version,   local(%u) --> libcalvetta.so(%u), source the cmd: %s\n", nStoredVersion,
             m_nVersion, SchemeStore::removalText());
    m_objSchemes.removeAll();
}

void ControllerState::readCapabilityHints(int p_nDeviceType) {
    const char* szDetail = m_stSysConf.moduleConfig.szDetail;
    if (strstr(szDetail, "(isInfrared=17)") != nullptr) {
        printf("#### m_bisLimitedIrPower is true!\n");
        m_bisLimitedIrPower = true;
    }
    // Only ever cleared, and written only when it changes: the direct lens
    // calls read it without the mutex, also during a factory reset.
    if (m_bHasLens && !detailKeepsLens(szDetail)) m_bHasLens = false;
    if (deviceTraits(p_nDeviceType).bLpr && strstr(szDetail, "(isInfrared=0)") == nullptr &&
        strstr(szDetail, "(isInfrared=1)") == nullptr)
        m_bLprMode = true;
}

void ControllerState::loadScheme(u32 p_nScheme) {
    // A scheme that is not stored yet is stored first as init makes it, so
    // that what init loads is what the store holds.
    const SchemeStore::Presence ePresence = m_objSchemes.prepare(p_nScheme);
    if (SchemeStore::Presence::kMissing == ePresence) createSchemeFile(p_nScheme);
    if (SchemeStore::Presence::kNoPlace != ePresence) {
        m_objSchemes.load(p_nScheme, sets(), m_ppUserKeyVal[p_nScheme]);
    } else if (m_nKeyValSum > 0 && m_pFctKeyVal != nullptr) {
        // A scheme without a place is neither made nor read: the set holds the
        // factory values as they are now, as when the file cannot be opened.
        memcpy(m_ppUserKeyVal[p_nScheme], m_pFctKeyVal, m_nKeyValSum * sizeof(KeyVal));
    }
    if (0 == p_nScheme) deriveSchemeRule();
}

void ControllerState::createSchemeFile(u32 p_nScheme) {
    const KeyVal* pstSource = m_pFctKeyVal;
    if (!m_bLprMode) {
        // From here on every scheme made from the factory set carries the fixed rule.
        if (0 == p_nScheme) m_objCtrl.setKeyValToCache(m_stSysConf.nSchemeSum, KEY_SCHEME_MODE, 0, true);
    } else if (1 == p_nScheme && m_pstKeyValLpr != nullptr) {
        pstSource = lprNightSet();
    }
    // The outcome is not checked here: init loads the scheme next, and
    // hasStoredSchemes looks at what was stored.
    m_objSchemes.create(p_nScheme, pstSource, m_nKeyValSum);
}

const KeyVal* ControllerState::lprNightSet() {
    memcpy(m_pstKeyValLpr, m_pFctKeyVal, m_nKeyValSum * sizeof(KeyVal));
    for (const KeyVal& stNight : g_astLprNightValues) {
        const int nPos = ParameterSets::position(m_pstKeyValLpr, m_nKeyValSum, stNight.key);
        if (nPos >= 0) m_pstKeyValLpr[nPos].value = stNight.value;
    }
    return m_pstKeyValLpr;
}

void ControllerState::deriveSchemeRule() {
    u32 nMode = 0;
    if (m_objCtrl.getKeyValFromCache(0, KEY_SCHEME_MODE, nMode) < 0) return;
    // Scheme 0's stored value is the rule the sensor pass follows.
    selectSchemeRule(nMode, m_bTimedScheme, m_bDNScheme);
}

void ControllerState::offerFeatures(const MachineInfo& p_objMachineInfo) {
    // WDR and corridor mode start as offered, LDC as not offered; the video
    // module's answers decide.
    m_bShowWDRFalg = true;
    m_bShowLDCFlag = false;
    setshowBeawayFalg(true);
    if (m_pVideoStreamModule == nullptr) return;
    askStreamFeatures(p_objMachineInfo);
    askWdrFeatures();
    if (deviceTraits(m_objMachineInfo.getDeviceType()).bFisheye) askFisheyeFeature();
}

void ControllerState::askStreamFeatures(const MachineInfo& p_objMachineInfo) {
    std::vector<AVStreamParam> vecStreams;
    m_pVideoStreamModule->getAVStreamParams(vecStreams);
    if (!isCorridorLimitedModel(p_objMachineInfo.getHardwareModel())) return;
    for (const AVStreamParam& objStream : vecStreams) {
        if (kCorridorEncoderType == objStream.getVideoEncoderType() && objStream.getVideoHeight() < kCorridorMinHeight)
            setshowBeawayFalg(false);
    }
}

void ControllerState::askWdrFeatures() {
    LimitedFramesWDRModeParam objWdr;
    m_pVideoStreamModule->getLimitedFramesWDRModeParam(m_nCameraID, objWdr);
    if (0 == objWdr.getLimitFramesModeId() && 1 == objWdr.getLimitWdr()) m_bShowWDRFalg = false;
    if (objWdr.getLDCSupport() && objWdr.getLDCSwitch()) m_bShowLDCFlag = true;
}

void ControllerState::askFisheyeFeature() {
    int nFisheye = kFisheyeUnknown;
    m_pVideoStreamModule->getFisheyeRotateState(m_nCameraID, &nFisheye);
    setshowFisheyeRotateFlag(0 == nFisheye);
}

bool ControllerState::finishInit() {
    setStatus(SNS_STATUS_INITED);
    clearStatus(SNS_STATUS_INITING);
    SNS_TRACE_DBG("ISensorController::initSensor  success\n");
    return true;
}

void ISensorController::uinit() {
    if (!m_pState->hasStatus(SNS_STATUS_INITED)) return;

    // The first shutter adjustment after the next init goes through.
    m_bForceShutterAdjust = true;
    m_pState->setStatus(SNS_STATUS_UNINITING);

    // The storage is released even when the thread refuses to stop; stop()
    // returns only after the last pass, so nothing uses it any more then.
    SNS_ASSERT_TEXT(m_pSensorThread == nullptr || m_pSensorThread->stop(), "m_pSensorThread->stop()", "");

    m_pState->releaseStorage();
    uinitSysConf(&m_stSysConf);

    m_nParamMode = 1;
    m_nLastScheme = -1;
    m_nCurScheme = -1;
    m_nKeyValSum = 0;
    m_pState->m_bSchemesStored = false;

    m_pState->clearStatus(SNS_STATUS_UNINITING | SNS_STATUS_INITED);
}
