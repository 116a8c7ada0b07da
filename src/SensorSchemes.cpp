// Scheme selection: which parameter set is current, the switch that applies a
// set, the time-window decision of the timed schedule, and the host's scheme
// and mode calls.
#include "ControllerState.h"

#include "ParameterSets.h"
#include "SensorFile.h"
#include "platform/NorvMutex.h"
#include "platform/NorvTime.h"
#include "ControllerLock.h"
#include "SensorDiag.h"

namespace {

// Poll interval of the scheme and mode setters while a switch, reload or
// reset runs.
const NorvTime kBusyPoll(0, 500000);

// The scheme and mode getters: a member's value under the host calls' lock.
bool readLocked(NorvMutex& p_objMutex, std::mutex& p_objPassGate, const int& p_nMember, int& p_nValue) {
    ControllerLock objGuard(p_objMutex, p_objPassGate, __FILE__, __LINE__);
    p_nValue = p_nMember;
    return true;
}

}  // namespace

int ISensorController::switch_to(int p_nScheme, bool p_bApplyAll) {
    // An index outside the table (or no table at all, before init and after
    // uinit) is reported and nothing is applied; the result stays SNS_SUCCESS
    // like every other outcome of a switch. A caller may have claimed the
    // switch already (tryBeginSwitch), so the claim is released here too.
    if (!SNS_ASSERT(m_pState->isValidScheme(static_cast<u32>(p_nScheme)), "p_nScheme(%d)\n", p_nScheme)) {
        m_pState->clearStatus(SNS_STATUS_SWITCHING);
        return SNS_SUCCESS;
    }

    // A caller that tested the busy bits already set this bit in the same
    // atomic step (tryBeginSwitch); setting it again changes nothing.
    m_pState->setStatus(SNS_STATUS_SWITCHING);
    m_nLastScheme = m_nCurScheme;
    m_nCurScheme = p_nScheme;

    if (p_bApplyAll) {
        m_pState->applySet(m_ppUserKeyVal[p_nScheme], m_nKeyValSum, false);
    } else {
        // While SWITCHING is set the dispatch compares with m_nLastScheme, so
        // only the entries that differ from the previous scheme are applied.
        const int nRet = m_pState->applySet(m_ppUserKeyVal[p_nScheme], m_nKeyValSum, true);
        SNS_ASSERT_TEXT(SNS_SUCCESS == nRet, "SNS_SUCCESS == setParameters(m_ppUserKeyVal[m_nCurScheme], m_nKeyValSum, true)",
                        "m_nCurScheme(%d) m_nKeyValSum(%d)\n", m_nCurScheme, m_nKeyValSum);
    }

    m_pState->clearStatus(SNS_STATUS_SWITCHING);
    return SNS_SUCCESS;
}

int ISensorController::LPR_switch_to(int p_nScheme) {
    // Same guard as switch_to: never index the table with an invalid scheme.
    if (!SNS_ASSERT(m_pstKeyValLpr != nullptr && m_pState->isValidScheme(static_cast<u32>(p_nScheme)), "p_nScheme(%d)\n",
                    p_nScheme)) {
        m_pState->clearStatus(SNS_STATUS_SWITCHING);
        return SNS_SUCCESS;
    }

    m_pState->setStatus(SNS_STATUS_SWITCHING);
    m_nLastScheme = m_nCurScheme;
    m_nCurScheme = p_nScheme;

    // The scratch array has room for SNS_FCT_KEYVAL_MAX records, the most a
    // set can hold.
    const u32 nSum = m_nKeyValSum < SNS_FCT_KEYVAL_MAX ? m_nKeyValSum : SNS_FCT_KEYVAL_MAX;
    const KeyVal* pstScheme = m_ppUserKeyVal[p_nScheme];
    for (u32 i = 0; i < nSum; ++i) m_pstKeyValLpr[i] = pstScheme[i];
    // The light decides day and night on an LPR device; the stored scheme
    // keeps its own KEY_DN_MODE.
    for (u32 i = 0; i < nSum; ++i) {
        if (m_pstKeyValLpr[i].key == KEY_DN_MODE) {
            m_pstKeyValLpr[i].value = 0;
            break;
        }
    }
    m_pState->applySet(m_pstKeyValLpr, nSum, false);

    m_pState->clearStatus(SNS_STATUS_SWITCHING);
    return SNS_SUCCESS;
}

int ISensorController::judgeCurScheme(int& nScheme, int& nSchedule) {
    const NorvDateTime stNow = NorvDeviceTime::getCurrentTime();
    const u32 nTime = 100u * stNow.hour + stNow.minute;

    nSchedule = 0;
    nScheme = 0;
    // A set shorter than the five scheme keys has no window to read.
    const ParameterSets objSets = m_pState->sets();
    SchemeWindow stWindow;
    for (u32 i = 0; objSets.isUser(i) && objSets.window(i, stWindow); ++i) {
        if (stWindow.nStart <= nTime && nTime < stWindow.nEnd) {
            nScheme = static_cast<int>(i);
            nSchedule = 1;
            return SNS_SUCCESS;
        }
    }
    return SNS_SUCCESS;
}

bool ISensorController::setParamScheme(int p_nScheme) {
    ControllerLock objGuard(m_objMutex, m_pState->m_objPassGate, __FILE__, __LINE__);

    if (m_ppUserKeyVal == nullptr) {
        SNS_TRACE_ERR("no parameter sets, p_nScheme(%d)\n", p_nScheme);
        return false;
    }
    // The factory set (index nSchemeSum) may be made current; anything beyond
    // is refused before it can index the table.
    if (!SNS_ASSERT(p_nScheme >= 0 && (u32)p_nScheme <= m_stSysConf.nSchemeSum, "p_nScheme(%d)\n", p_nScheme))
        return false;

    // Testing the busy bits and claiming the switch is one atomic step, so no
    // other switch can start between the test and this one.
    while (!m_pState->tryBeginSwitch()) NorvTime::wait(kBusyPoll);

    return SNS_SUCCESS == switch_to(p_nScheme, false);
}

bool ISensorController::getParamScheme(int& p_nScheme) {
    return readLocked(m_objMutex, m_pState->m_objPassGate, m_nCurScheme, p_nScheme);
}

bool ISensorController::setParamMode(int p_nMode) {
    ControllerLock objGuard(m_objMutex, m_pState->m_objPassGate, __FILE__, __LINE__);

    // Stored all the same: the sensor thread treats every non-zero mode as 1.
    SNS_ASSERT(0 == p_nMode || 1 == p_nMode, "p_nMode(%d)\n", p_nMode);

    while (m_pState->hasStatus(SNS_STATUS_BUSY_MASK)) NorvTime::wait(kBusyPoll);

    m_nParamMode = p_nMode;
    return true;
}

bool ISensorController::getParamMode(int& p_nMode) {
    return readLocked(m_objMutex, m_pState->m_objPassGate, m_nParamMode, p_nMode);
}

int ISensorController::getParamSchemeTime(int p_nKey) {
    // Under the host lock: a factory reset replaces the sets, and the sensor
    // thread switches the current scheme holding the pass gate.
    ControllerLock objGuard(m_objMutex, m_pState->m_objPassGate, __FILE__, __LINE__);
    // Another key, no scheme yet (m_nCurScheme -1), outside init/uinit, or a
    // set too short to hold the scheme key: there is no value to read, -1.
    const ParameterSets objSets = m_pState->sets();
    const u32 nCurScheme = static_cast<u32>(m_nCurScheme);
    const KeyVal* pstRecord =
        objSets.isValid(nCurScheme) ? objSets.windowRecord(nCurScheme, static_cast<u32>(p_nKey)) : nullptr;
    return nullptr != pstRecord ? static_cast<int>(pstRecord->value) : -1;
}
