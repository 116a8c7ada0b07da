// The sensor thread: one pass serves the field-of-view request of another
// channel and follows the scheme rule (SchemeSelector.cpp).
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
    followSchemeRule();
    return 0;
}

void ControllerState::serveCrossChannelRequest() {
    int nRequest = -1;
    if (takeCrossChannelRequest(m_nCameraID, nRequest) && KEY_MIXSTREAM_THERMAL_TO_VISION_SYNC_FOV == nRequest)
        m_objCtrl.sync_fov();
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
