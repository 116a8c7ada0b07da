// Moving parameters between the IA library, the current scheme in memory and
// the scheme files: flush, restore, reload of the stored scheme, the factory
// reset of the channel, and the mirror setter that stores at once.
#include "ControllerState.h"

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "SensorFile.h"
#include "XmlUtil.h"
#include "platform/MachineInfo.h"
#include "platform/ModuleConfigure.h"
#include "platform/NorvMutex.h"
#include "platform/NorvTime.h"
#include "ControllerLock.h"
#include "SensorDiag.h"
#include "SensorStorage.h"

namespace {

// Poll interval while a switch that the sensor thread started before the busy
// bit was set finishes.
const NorvTime kSwitchPoll(0, 50000);

// A fixed-size field copied as text without reading past its end.
std::string fieldText(const char* p_szField, size_t p_nSize) { return std::string(p_szField, strnlen(p_szField, p_nSize)); }

}  // namespace

int ISensorController::flush() {
    ControllerLock objGuard(m_objMutex, m_pState->m_objPassGate, __FILE__, __LINE__);

    // The factory set and "no scheme yet" (also before init and after uinit)
    // have no file.
    if (!m_pState->isUserScheme(static_cast<u32>(m_nCurScheme))) return SNS_SUCCESS;

    const int nCheck = m_pState->checkWindow();
    if (SNS_SUCCESS != nCheck) return nCheck;

    const bool bStored = m_pState->m_objSchemes.store(static_cast<u32>(m_nCurScheme), m_ppUserKeyVal[m_nCurScheme],
                                                      m_nKeyValSum);
    m_pState->m_bSchemesStored = bStored;
    return bStored ? SNS_SUCCESS : SNS_ERR_NOT_STORED;
}

bool ISensorController::hasStoredSchemes() const { return m_pState->m_bSchemesStored.load(); }

int ISensorController::restore(int p_nKey) {
    ControllerLock objGuard(m_objMutex, m_pState->m_objPassGate, __FILE__, __LINE__);

    // Applied from a copy: a handler may rewrite the value it is given, and
    // with p_bSave false nothing of that may reach the stored set.
    KeyVal stKeyVal = {static_cast<u32>(p_nKey), 0};
    const u32 nCurScheme = static_cast<u32>(m_nCurScheme);
    const int nPos = m_pState->isValidScheme(nCurScheme) ? getKeyValFromCache(nCurScheme, stKeyVal.key, stKeyVal.value) : -1;
    if (!SNS_ASSERT(-1 != nPos, "restore key(%d) failed! make sure it is sensor ui key \n", p_nKey)) return -1;
    return setParameters(&stKeyVal, 1, false);
}

bool ISensorController::restoreAeMode() {
    // init writes the lens flag (also inside a reset on another thread).
    bool bHasLens = false;
    bool bThermal = false;
    {
        ControllerLock objGuard(m_objMutex, m_pState->m_objPassGate, __FILE__, __LINE__);
        bHasLens = m_bHasLens;
        bThermal = m_bThermalChannel;
    }

    if (bHasLens && 0 != restore(KEY_AUTO_FOCUS_MODE)) return false;
    if (bThermal) return true;
    return 0 == restore(KEY_EXPOSE_MODE);
}

bool ISensorController::resetToLastParameters() {
    ControllerLock objGuard(m_objMutex, m_pState->m_objPassGate, __FILE__, __LINE__);

    if (m_ppUserKeyVal == nullptr || m_pstKeyValTmp == nullptr) return false;
    if (!m_pState->isUserScheme(static_cast<u32>(m_nCurScheme))) return true;

    m_pState->setStatus(SNS_STATUS_RESTORING);
    while (m_pState->hasStatus(SNS_STATUS_SWITCHING)) NorvTime::wait(kSwitchPoll);

    // The switch that was running may have left another scheme current; the
    // file is the one of the scheme the reload applies to.
    if (!m_pState->isUserScheme(static_cast<u32>(m_nCurScheme))) {
        m_pState->clearStatus(SNS_STATUS_RESTORING);
        return true;
    }

    // Only whole records that the stored copy supplied are applied.
    const u32 nSupplied =
        m_pState->m_objSchemes.load(static_cast<u32>(m_nCurScheme), m_pState->sets(), m_pstKeyValTmp);

    int nRet = SNS_SUCCESS;
    if (nSupplied > 0) nRet = m_pState->applySet(m_pstKeyValTmp, nSupplied, true);

    m_pState->clearStatus(SNS_STATUS_RESTORING);
    // A file that could not give back the whole set has not undone every
    // unsaved change, and the caller is told so.
    return SNS_SUCCESS == nRet && nSupplied == m_nKeyValSum;
}

bool ISensorController::resetParameters() {
    ControllerLock objGuard(m_objMutex, m_pState->m_objPassGate, __FILE__, __LINE__);

    // Nothing to reset before init or after uinit.
    if (m_ppUserKeyVal == nullptr) return false;

    m_pState->setStatus(SNS_STATUS_RESETTING);
    while (m_pState->hasStatus(SNS_STATUS_SWITCHING)) NorvTime::wait(kSwitchPoll);

    SNS_ASSERT_TEXT(SNS_SUCCESS == switch_to(static_cast<int>(m_stSysConf.nSchemeSum), false),
                    "SNS_SUCCESS == switch_to(m_stSysConf.nSchemeSum)", "m_stSysConf.nSchemeSum(%d)\n",
                    m_stSysConf.nSchemeSum);

    const bool bDeleted = m_pState->m_objSchemes.removeAllAndCheck(m_stSysConf.nSchemeSum);

    const int nParamMode = m_nParamMode;

    // SNS_STATUS_RESETTING stays set through uinit and init, so the thread does
    // not switch until the reset is over. init runs again on this thread,
    // which holds the lock: it neither takes it nor pauses before its pass.
    uinit();
    SNS_ASSERT_TEXT(m_pState->bringUp(m_pState->moduleConfigForReset(), ControllerState::InitCaller::kReset), "init(objModuleConfigure)", "");

    m_nCurScheme = 0;
    m_nParamMode = nParamMode;
    m_pState->clearStatus(SNS_STATUS_RESETTING);
    // Files that stayed were loaded again by init: their values are still in
    // force, and the reset did not happen for them.
    return bDeleted;
}

ModuleConfigure ControllerState::moduleConfigForReset() const {
    // The configuration copy that the previous init kept; uinit leaves it.
    ModuleConfigure objModuleConfigure;
    objModuleConfigure.setModuleId(m_stSysConf.moduleConfig.nModuleId);
    objModuleConfigure.setDetail(fieldText(m_stSysConf.moduleConfig.szDetail, sizeof(m_stSysConf.moduleConfig.szDetail)));
    objModuleConfigure.setParameters(
        fieldText(m_stSysConf.moduleConfig.szParameters, sizeof(m_stSysConf.moduleConfig.szParameters)));
    if (g_nDebugLevel.load(std::memory_order_relaxed) <= 5) return objModuleConfigure;

    // At a high debug level the configuration file is read again, so an edited
    // file takes effect; its modules are listed in channel order. Files whose
    // paths do not fit are reported and read as missing.
    MachineInfo objMachineInfo;
    storage::loadMachineInfo(objMachineInfo);
    const storage::CameraPath objModuleConfig(storage::kModuleConfigFile);
    if (!objModuleConfig.ok()) return objModuleConfigure;
    // The host's parser recurses like TinyXML and reads the file as a file load
    // does: it gets the file only once its whole text was read and scanned that
    // way. A missing file has nothing to give.
    if (0 != access(objModuleConfig.real(), F_OK)) return objModuleConfigure;
    std::string strText;
    if (!SNS_ASSERT_TEXT(readXmlFile(objModuleConfig.real(), strText), "readXmlFile(szFile, strText)",
                         "file_name(%s) bound(%lld)\n", objModuleConfig.real(), static_cast<long long>(kStyleFileMax)) ||
        !xmlShapeWithinBounds(xmlFileShape(strText)))
        return objModuleConfigure;
    std::vector<ModuleConfigure> vecModules;
    ModuleConfigureParser::parse(objModuleConfig.real(), objMachineInfo.getHardwareModel(),
                                 objMachineInfo.getHardwareCode(), vecModules);
    // A file without this channel's entry keeps the copy.
    const size_t nEntry = static_cast<size_t>(m_nCameraID > 0 ? m_nCameraID - 1 : 0);
    if (nEntry < vecModules.size()) {
        objModuleConfigure.setModuleId(vecModules[nEntry].getModuleId());
        objModuleConfigure.setDetail(vecModules[nEntry].getDetail());
        objModuleConfigure.setParameters(vecModules[nEntry].getParameters());
    }
    return objModuleConfigure;
}

bool ISensorController::setMirrorMode(int p_nMode) {
    const int nStatus = setParameter(KEY_MIRROR, p_nMode, true);
    if (0 != nStatus) return false;
    // Whether the file could be written (a valid window) does not change the
    // answer: the mirror is set.
    flush();
    return true;
}
