// Bringing one channel's controller up (init) and taking it down (uinit):
// system configuration and factory set, the per-scheme sets in memory and in
// their files with the version stamp, capability hints of the module detail,
// the key-command map, the first scheme, the sensor thread and the video
// module's feature answers.
#include "ISensorController.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "DeviceTraits.h"
#include "KeyCmdMap.h"
#include "SensorFile.h"
#include "StyleFeatures.h"
#include "platform/MachineInfo.h"
#include "platform/NorvMutex.h"
#include "ControllerLock.h"
#include "SensorDiag.h"
#include "SensorStorage.h"
#include "StyleMerge.h"
#include "platform/sy_system.h"

namespace {

// Every set is laid out with room for at least the five scheme keys, because
// the time-window code reads records 1 to 4 by position; a shorter factory set
// then reads zeros there instead of the next set or past the block.
constexpr u32 kSchemeKeyCount = 5;

// The stamp is shared by every channel of the process. Its read, the deletion
// it may trigger and its write form one step, so one channel never reads the
// file while another has it emptied for writing and takes that for a version
// change (which would delete the reader's scheme files).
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

}  // namespace

bool ISensorController::init(const ModuleConfigure& p_objModuleConfigure) {
    // A second init without uinit would leak the first one's storage and swap
    // it under the running thread: take the controller down first.
    if (hasStatus(SNS_STATUS_INITED)) uinit();

    setStatus(SNS_STATUS_INITING);
    clearStatus(SNS_STATUS_INITED);
    m_objNotInForce.reset();

    // System configuration and merged style.
    m_bMergedStyleSaved = buildSysConf(m_nCameraID, p_objModuleConfigure, &m_stSysConf);

    // Factory buffer and the LPR scratch array, 170 records each whatever
    // m_nKeyCmdSum holds after an earlier init.
    m_pFctKeyVal = new (std::nothrow) KeyVal[SNS_FCT_KEYVAL_MAX]();
    m_pstKeyValLpr = new (std::nothrow) KeyVal[SNS_FCT_KEYVAL_MAX]();
    SNS_ASSERT(m_pFctKeyVal != nullptr && m_pstKeyValLpr != nullptr, "SNS_FCT_KEYVAL_MAX(%u)\n", SNS_FCT_KEYVAL_MAX);

    // Factory set from the dynamic style, with the features as a boot shows
    // them (kBootFeatures): its layout is the layout of every scheme file. The
    // style the page shows still follows the features (getUIStyleFile).
    m_nKeyValSum = 0;
    if (m_pFctKeyVal != nullptr) {
        char szNoStyle[1] = {0};
        char* szStyle = m_stSysConf.szUIStyle != nullptr ? m_stSysConf.szUIStyle : szNoStyle;
        SNS_ASSERT_TEXT(SNS_SUCCESS == buildFctData(m_nCameraID, szStyle, m_pFctKeyVal, &m_nKeyValSum, kBootFeatures),
                        "SNS_SUCCESS == getFctData(m_nCameraID,m_stSysConf.szUIStyle, m_pFctKeyVal, "
                        "&m_nKeyValSum,m_bShowWDRFalg,m_bShowLDCFlag)",
                        "m_nKeyValSum(%d)\n", m_nKeyValSum);
    }
    // Every set, file and scratch array is sized by m_nKeyValSum; the factory
    // buffer bounds it.
    if (!SNS_ASSERT(m_nKeyValSum <= SNS_FCT_KEYVAL_MAX, "m_nKeyValSum(%u)\n", m_nKeyValSum))
        m_nKeyValSum = SNS_FCT_KEYVAL_MAX;

    // One block for the user sets and the factory set, and the table of
    // pointers into it. A scheme count the memory cannot hold (for example a
    // negative "max_scheme" read as unsigned) leaves the factory set alone.
    const u32 nStride = m_nKeyValSum < kSchemeKeyCount ? kSchemeKeyCount : m_nKeyValSum;
    uint64_t nSets = static_cast<uint64_t>(m_stSysConf.nSchemeSum) + 1;
    KeyVal* pstBlock = nullptr;
    m_ppUserKeyVal = nullptr;
    if (nSets * nStride <= SIZE_MAX / sizeof(KeyVal)) {
        pstBlock = new (std::nothrow) KeyVal[static_cast<size_t>(nSets * nStride)]();
        if (pstBlock != nullptr) m_ppUserKeyVal = new (std::nothrow) KeyVal*[static_cast<size_t>(nSets)];
    }
    if (!SNS_ASSERT(m_ppUserKeyVal != nullptr, "m_stSysConf.nSchemeSum(%u) m_nKeyValSum(%u)\n",
                    m_stSysConf.nSchemeSum, m_nKeyValSum)) {
        delete[] pstBlock;
        m_stSysConf.nSchemeSum = 0;
        nSets = 1;
        pstBlock = new (std::nothrow) KeyVal[nStride]();
        m_ppUserKeyVal = pstBlock != nullptr ? new (std::nothrow) KeyVal*[1] : nullptr;
        if (m_ppUserKeyVal == nullptr) {
            // Nothing can be held: no sets, no files, no scheme.
            delete[] pstBlock;
            pstBlock = nullptr;
            m_nKeyValSum = 0;
        }
    }
    const u32 nSchemeSum = m_stSysConf.nSchemeSum;
    if (m_ppUserKeyVal != nullptr) {
        for (uint64_t s = 0; s < nSets; ++s) m_ppUserKeyVal[s] = pstBlock + s * nStride;
        if (m_pFctKeyVal != nullptr && m_nKeyValSum > 0)
            memcpy(m_ppUserKeyVal[nSchemeSum], m_pFctKeyVal, m_nKeyValSum * sizeof(KeyVal));
    }
    delete[] m_pFctKeyVal;
    m_pFctKeyVal = m_ppUserKeyVal != nullptr ? m_ppUserKeyVal[nSchemeSum] : nullptr;

    MachineInfo objMachineInfo;
    {
        std::lock_guard<std::mutex> objStampLock(s_objStampMutex);

        // Version stamp: files of another layout are deleted and made anew
        // from the factory set below.
        // A replace cut by a power loss leaves its temporary file behind.
        storage::removeVersionLeftover();
        u32 nStoredVersion = 0;
        if (0 != getVersion(&nStoredVersion) || nStoredVersion != m_nVersion) {
            SNS_WARN("check the sensor version,   local(%u) --> libcalvetta.so(%u), source the cmd: rm -rf "
                     "/mnt/mtd/code/config*/sensor*\n",
                     nStoredVersion, m_nVersion);
            const std::string strCmd = deleteSchemeFilesCommand();
            sy_system(strCmd.c_str(), 30);
        }

        // The device type of the machine as it is now.
        storage::loadMachineInfo(objMachineInfo);
        DeviceType objDeviceType;
        objDeviceType.setDeviceTypeId(objMachineInfo.getDeviceType());

        // Capability hints of the module detail.
        const char* szDetail = m_stSysConf.moduleConfig.szDetail;
        if (strstr(szDetail, "(isInfrared=17)") != nullptr) {
            printf("#### m_bisLimitedIrPower is true!\n");
            m_bisLimitedIrPower = true;
        }
        // Only ever cleared, and written only when it changes: the direct lens
        // calls read it without the mutex, also during a factory reset.
        if (m_bHasLens && !detailKeepsLens(szDetail)) m_bHasLens = false;
        if (deviceTraits(objDeviceType.getDeviceTypeId()).bLpr && strstr(szDetail, "(isInfrared=0)") == nullptr &&
            strstr(szDetail, "(isInfrared=1)") == nullptr)
            m_bLprMode = true;

        // One file per user scheme: created when missing, then loaded.
        for (u32 s = 0; m_ppUserKeyVal != nullptr && s < nSchemeSum; ++s) {
            // A file without a name is neither made nor read: the set keeps
            // the factory values, as when the file cannot be opened.
            const storage::CameraPath objFile = schemeFile(s);
            const bool bNamed = objFile.ok();
            const char* szFile = objFile.real();
            if (bNamed) storage::removeReplaceLeftover(szFile);
            if (bNamed && 0 != access(szFile, F_OK)) {
                KeyVal* pstSource = m_pFctKeyVal;
                if (!m_bLprMode) {
                    // From here on every file made from the factory set carries
                    // the fixed rule.
                    if (0 == s) setKeyValToCache(nSchemeSum, KEY_SCHEME_MODE, 0, true);
                } else if (1 == s && m_pstKeyValLpr != nullptr) {
                    memcpy(m_pstKeyValLpr, m_pFctKeyVal, m_nKeyValSum * sizeof(KeyVal));
                    for (const KeyVal& stNight : g_astLprNightValues) {
                        for (u32 i = 0; i < m_nKeyValSum; ++i) {
                            if (m_pstKeyValLpr[i].key == stNight.key) {
                                m_pstKeyValLpr[i].value = stNight.value;
                                break;
                            }
                        }
                    }
                    pstSource = m_pstKeyValLpr;
                }
                storage::replaceWithRecords(szFile, pstSource, m_nKeyValSum);
            }
            if (bNamed)
                loadSchemeFile(szFile, m_ppUserKeyVal[s]);
            else if (m_nKeyValSum > 0 && m_pFctKeyVal != nullptr)
                memcpy(m_ppUserKeyVal[s], m_pFctKeyVal, m_nKeyValSum * sizeof(KeyVal));

            if (0 == s) {
                u32 nMode = 0;
                if (getKeyValFromCache(0, KEY_SCHEME_MODE, nMode) >= 0) {
                    m_bTimedScheme = 1 == nMode;
                    m_bDNScheme = 2 == nMode;
                }
            }
        }

        // The files now have this library's layout.
        SNS_ASSERT_TEXT(SNS_SUCCESS == setVersion(m_nVersion), "SNS_SUCCESS == setVersion(m_nVersion)",
                        "m_nVersion(%d)\n", m_nVersion);
    }

    // Key-command map: room for 170 entries, zero-filled, then the table.
    m_pKeyCmdMap = new (std::nothrow) keycmd[KEY_CMD_MAP_CAPACITY]();
    if (SNS_ASSERT(m_pKeyCmdMap != nullptr, "m_nKeyCmdSum(%u)\n", m_nKeyCmdSum)) {
        buildKeyCmdMap(m_pKeyCmdMap);
        m_nKeyCmdSum = KEY_CMD_MAP_SIZE;
    } else {
        // Lookups then search nothing instead of a map that is not there.
        m_nKeyCmdSum = 0;
    }

    // Scratch array of the string setter, the reload and the whole-set query.
    m_pstKeyValTmp = new (std::nothrow) KeyVal[scratchRecords()]();
    SNS_ASSERT(m_pstKeyValTmp != nullptr, "m_nKeyValSum(%u)\n", m_nKeyValSum);

    // Without an automatic rule scheme 0 is applied here; with one the pass
    // below makes the first choice.
    if (!m_bDNScheme && !m_bTimedScheme) switch_to(0, false);

    // One pass on this thread, so the first choice is made before init
    // returns.
    m_bDirectPass = true;
    sensorThread();
    m_bDirectPass = false;

    SNS_ASSERT_TEXT(m_pSensorThread != nullptr && m_pSensorThread->start(), "m_pSensorThread->start()", "");

    // The thread runs from here on and its switches read the feature flags
    // below, so they are written under the mutex. Inside resetParameters the
    // caller holds it already (and SNS_STATUS_RESETTING tells so).
    std::optional<ControllerLock> objFlagGuard;
    if (!hasStatus(SNS_STATUS_RESETTING)) objFlagGuard.emplace(m_objMutex, m_objPassGate, __FILE__, __LINE__);

    // WDR and corridor mode start as offered, LDC as not offered; the video
    // module's answers below decide.
    m_bShowWDRFalg = true;
    m_bShowLDCFlag = false;
    setshowBeawayFalg(true);

    // Video module queries.
    if (m_pVideoStreamModule != nullptr) {
        const std::string strModel = objMachineInfo.getHardwareModel();
        std::vector<AVStreamParam> vecStreams;
        m_pVideoStreamModule->getAVStreamParams(vecStreams);
        if (strModel == "Hi3516AV200" || strModel == "Hi3516AV200Thermal") {
            for (const AVStreamParam& objStream : vecStreams) {
                if (1 == objStream.getVideoEncoderType() && objStream.getVideoHeight() < 256) setshowBeawayFalg(false);
            }
        }

        LimitedFramesWDRModeParam objWdr;
        m_pVideoStreamModule->getLimitedFramesWDRModeParam(m_nCameraID, objWdr);
        if (0 == objWdr.getLimitFramesModeId() && 1 == objWdr.getLimitWdr()) m_bShowWDRFalg = false;
        if (objWdr.getLDCSupport() && objWdr.getLDCSwitch()) m_bShowLDCFlag = true;

        if (deviceTraits(m_objMachineInfo.getDeviceType()).bFisheye) {
            int nFisheye = 100;
            m_pVideoStreamModule->getFisheyeRotateState(m_nCameraID, &nFisheye);
            setshowFisheyeRotateFlag(0 == nFisheye);
        }
    }

    setStatus(SNS_STATUS_INITED);
    clearStatus(SNS_STATUS_INITING);
    SNS_TRACE_DBG("ISensorController::initSensor  success\n");
    return true;
}

u32 ISensorController::loadSchemeFile(const char* p_szFile, KeyVal* p_pSet) {
    if (m_nKeyValSum == 0 || m_pFctKeyVal == nullptr) return 0;
    // What the file does not supply stays as the factory set has it, never as
    // whatever the array held.
    memcpy(p_pSet, m_pFctKeyVal, m_nKeyValSum * sizeof(KeyVal));
    const u32 nBytesRead = storage::readRecords(p_szFile, p_pSet, m_nKeyValSum);
    const u32 nWhole = nBytesRead / sizeof(KeyVal) < m_nKeyValSum ? nBytesRead / sizeof(KeyVal) : m_nKeyValSum;

    // Nothing in the file marks its layout but the keys, read by position: a
    // record that does not carry the factory set's key there would shadow
    // that key for good (and fill the window positions with garbage).
    u32 nReplaced = 0;
    for (u32 i = 0; i < nWhole; ++i) {
        if (p_pSet[i].key != m_pFctKeyVal[i].key) {
            p_pSet[i] = m_pFctKeyVal[i];
            ++nReplaced;
        }
    }
    // A partial last record mixes the file's bytes with the factory record's.
    if (nWhole < m_nKeyValSum && 0 != nBytesRead % sizeof(KeyVal)) {
        p_pSet[nWhole] = m_pFctKeyVal[nWhole];
        ++nReplaced;
    }
    SNS_ASSERT_TEXT(0 == nReplaced, "0 == nReplaced", "file_name(%s) nReplaced(%u)\n", p_szFile, nReplaced);
    return nWhole;
}

void ISensorController::uinit() {
    if (!hasStatus(SNS_STATUS_INITED)) return;

    // The first shutter adjustment after the next init goes through.
    m_bForceShutterAdjust = true;
    setStatus(SNS_STATUS_UNINITING);

    // The storage is released even when the thread refuses to stop; stop()
    // returns only after the last pass, so nothing uses it any more then.
    SNS_ASSERT_TEXT(m_pSensorThread == nullptr || m_pSensorThread->stop(), "m_pSensorThread->stop()", "");

    releaseStorage();
    uinitSysConf(&m_stSysConf);

    m_nParamMode = 1;
    m_nLastScheme = -1;
    m_nCurScheme = -1;
    m_nKeyValSum = 0;

    clearStatus(SNS_STATUS_UNINITING | SNS_STATUS_INITED);
}
