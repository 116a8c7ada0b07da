// The sensor thread: one pass selects the scheme by the day/night state or the
// time windows and serves the field-of-view request of another channel.
#include "ControllerState.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/NorvFile.h"
#include "platform/NorvTime.h"
#include "SensorDiag.h"
#include "SensorStorage.h"

namespace {

// The pause every pass of the thread starts with.
const NorvTime kPassInterval(1, 0);

// Reads one "<key>=<value>," entry of a field-of-view line into p_nValue. The
// key is a plain substring, the value starts right after the first "=" that
// follows it and counts only when a "," comes somewhere after that "=".
void readFovEntry(const std::string& p_strLine, const char* p_szKey, int& p_nValue) {
    const size_t nKey = p_strLine.find(p_szKey);
    if (std::string::npos == nKey) return;
    const size_t nEq = p_strLine.find('=', nKey + strlen(p_szKey));
    if (std::string::npos == nEq) return;
    if (std::string::npos == p_strLine.find(',', nEq + 1)) return;
    p_nValue = atoi(p_strLine.c_str() + nEq + 1);
}

}  // namespace

int ISensorController::sensorThread() {
    // A reset runs its passes back to back.
    if (!m_pState->hasStatus(SNS_STATUS_RESETTING)) m_pState->pauseBeforePass();
    return m_pState->sensorPass(ControllerState::SensorPass::kThreaded);
}

void ControllerState::pauseBeforePass() { NorvTime::wait(kPassInterval); }

int ControllerState::sensorPass(SensorPass p_eKind) {
    serveCrossChannelRequest();
    // A pass never waits for a host call (ControllerLock.h): a pass of the
    // thread only tries the pass gate, and when a host call holds it the pass
    // ends and the next one decides again from scratch. The direct pass runs
    // on init's caller's thread, where no host call runs alongside (inside
    // resetParameters that thread holds the lock already).
    std::unique_lock<std::mutex> objGate(m_objPassGate, std::defer_lock);
    if (SensorPass::kThreaded == p_eKind && !objGate.try_lock()) return 0;
    if (0 == m_nParamMode) return 0;
    switch (currentSchemeRule(m_bTimedScheme, m_bDNScheme)) {
        case SchemeRule::kDayNight:
            followDayNight();
            break;
        case SchemeRule::kTimed:
            followSchedule();
            break;
        case SchemeRule::kFixed:
            break;
    }
    return 0;
}

void ControllerState::serveCrossChannelRequest() {
    int nRequest = -1;
    if (takeCrossChannelRequest(m_nCameraID, nRequest) && KEY_MIXSTREAM_THERMAL_TO_VISION_SYNC_FOV == nRequest)
        m_objCtrl.sync_fov();
}

void ControllerState::followDayNight() {
    const int nScheme = dayNightScheme();
    if (m_nCurScheme == nScheme || !beginAutoSwitch(nScheme)) return;
    switchReported(nScheme, false);
}

void ControllerState::followSchedule() {
    int nScheme = 0;
    int nSchedule = 0;
    SNS_ASSERT_TEXT(SNS_SUCCESS == m_objCtrl.judgeCurScheme(nScheme, nSchedule),
                    "SNS_SUCCESS == judgeCurScheme(nScheme, nSchedule)", "nScheme(%d)\n", nScheme);
    if (m_bLprMode && 1 == nSchedule) {
        followLprWindow(nScheme, nSchedule);
    } else if (m_bLprMode) {
        followLprDayNight();
    } else if (m_nCurScheme != nScheme && beginAutoSwitch(nScheme)) {
        switchReported(nScheme, false);
    }
}

void ControllerState::followLprWindow(int p_nScheme, int p_nSchedule) {
    const bool bEntering = static_cast<u32>(p_nSchedule) != m_nLprLastState;
    if ((!bEntering && m_nCurScheme == p_nScheme) || !beginAutoSwitch(p_nScheme)) return;
    // Entering a window applies the whole set, whatever was applied before.
    switchReported(p_nScheme, bEntering);
    m_nLprLastState = static_cast<u32>(p_nSchedule);
}

void ControllerState::followLprDayNight() {
    // No window holds the time: day and night decide, with the light owning
    // the day/night mode (LPR_switch_to).
    const int nScheme = dayNightScheme();
    if ((0 == m_nLprLastState && m_nCurScheme == nScheme) || !beginAutoSwitch(nScheme)) return;
    m_objCtrl.LPR_switch_to(nScheme);
    m_nLprLastState = 0;
}

int ControllerState::dayNightScheme() {
    // A failed query leaves the state 0, which wants the day scheme.
    int nState = 0;
    m_objCtrl.getDNState(nState);
    return 0 != nState ? 1 : 0;
}

bool ControllerState::beginAutoSwitch(int p_nScheme) {
    // The busy test and SNS_STATUS_SWITCHING are set in one atomic step. A
    // wanted scheme that is not a user scheme is never switched to; with fewer
    // than two user schemes the night state would otherwise pick the factory
    // set (nSchemeSum 1) or no set at all (nSchemeSum 0).
    return isUserScheme(static_cast<u32>(p_nScheme)) && tryBeginSwitch();
}

void ControllerState::switchReported(int p_nScheme, bool p_bApplyAll) {
    const int nScheme = p_nScheme;
    if (p_bApplyAll)
        SNS_ASSERT_TEXT(SNS_SUCCESS == m_objCtrl.switch_to(nScheme, true), "SNS_SUCCESS == switch_to(nScheme, true)",
                        "nScheme(%d)\n", nScheme);
    else
        SNS_ASSERT_TEXT(SNS_SUCCESS == m_objCtrl.switch_to(nScheme, false), "SNS_SUCCESS == switch_to(nScheme)",
                        "nScheme(%d)\n", nScheme);
}

bool ISensorController::sync_fov() {
    // A path that does not fit is reported and gives no lines, as a file that
    // cannot be read.
    const storage::CameraPath objPath(storage::kSyncFovFile);

    std::vector<std::string> vecLines;
    if (objPath.ok()) {
        NorvFile objFile;
        storage::openForReading(objFile, objPath.real());
        objFile.ReadLines(vecLines);
        objFile.close();
    }

    char szZoomKey[32];
    char szFocusKey[32];
    snprintf(szZoomKey, sizeof(szZoomKey), "zoom%d", m_nCameraID);
    snprintf(szFocusKey, sizeof(szFocusKey), "focus%d", m_nCameraID);

    int nZoom = -1;
    int nFocus = -1;
    for (const std::string& strLine : vecLines) {
        readFovEntry(strLine, szZoomKey, nZoom);
        readFovEntry(strLine, szFocusKey, nFocus);
        printf("zoom= %d,focus= %d \n", nZoom, nFocus);
        if (nZoom > 0 && nFocus > 0) break;
    }

    // The focus value only ends the search early; it is not applied.
    if (nZoom > 0) setZoomValue(nZoom);
    return true;
}
