// The sensor thread: one pass selects the scheme by the day/night state or the
// time windows and serves the field-of-view request of another channel.
#include "ISensorController.h"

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
    if (!hasStatus(SNS_STATUS_RESETTING)) NorvTime::wait(NorvTime(1, 0));

    int nRequest = -1;
    if (takeCrossChannelRequest(m_nCameraID, nRequest) && KEY_MIXSTREAM_THERMAL_TO_VISION_SYNC_FOV == nRequest)
        sync_fov();

    // A pass never waits for a host call (ControllerLock.h): it only tries the
    // pass gate, and when a host call holds it the pass ends and the next one
    // decides again from scratch. m_bDirectPass marks the pass that init runs
    // on its caller's thread: there no host call runs alongside (inside
    // resetParameters that thread holds the lock already), so that pass
    // neither tries nor takes it.
    std::unique_lock<std::mutex> objGate;
    if (!m_bDirectPass) {
        objGate = std::unique_lock<std::mutex>(m_objPassGate, std::try_to_lock);
        if (!objGate.owns_lock()) return 0;
    }

    if (0 == m_nParamMode) return 0;

    // Claims the switch: the busy test and SNS_STATUS_SWITCHING are set in one
    // atomic step. A wanted scheme that is not a user scheme is never switched
    // to; with fewer than two user schemes the night state would otherwise
    // pick the factory set (nSchemeSum 1) or no set at all (nSchemeSum 0).
    auto beginSwitch = [this](int p_nScheme) {
        return isUserScheme(static_cast<u32>(p_nScheme)) && tryBeginSwitch();
    };
    // A failed query leaves the state 0, which wants the day scheme.
    auto dayNightScheme = [this]() {
        int nState = 0;
        getDNState(nState);
        return 0 != nState ? 1 : 0;
    };

    int nScheme = 0;
    if (m_bDNScheme) {
        nScheme = dayNightScheme();
        if (m_nCurScheme == nScheme) return 0;
        if (!beginSwitch(nScheme)) return 0;
        SNS_ASSERT_TEXT(SNS_SUCCESS == switch_to(nScheme, false), "SNS_SUCCESS == switch_to(nScheme)", "nScheme(%d)\n",
                        nScheme);
        return 0;
    }
    if (!m_bTimedScheme) return 0;

    int nSchedule = 0;
    SNS_ASSERT_TEXT(SNS_SUCCESS == judgeCurScheme(nScheme, nSchedule),
                    "SNS_SUCCESS == judgeCurScheme(nScheme, nSchedule)", "nScheme(%d)\n", nScheme);

    if (!m_bLprMode) {
        if (m_nCurScheme == nScheme) return 0;
        if (!beginSwitch(nScheme)) return 0;
        SNS_ASSERT_TEXT(SNS_SUCCESS == switch_to(nScheme, false), "SNS_SUCCESS == switch_to(nScheme)", "nScheme(%d)\n",
                        nScheme);
        return 0;
    }

    if (1 == nSchedule) {
        if (static_cast<u32>(nSchedule) == m_nLprLastState && m_nCurScheme == nScheme) return 0;
        if (!beginSwitch(nScheme)) return 0;
        // Entering a window applies the whole set, whatever was applied before.
        if (static_cast<u32>(nSchedule) != m_nLprLastState)
            SNS_ASSERT_TEXT(SNS_SUCCESS == switch_to(nScheme, true), "SNS_SUCCESS == switch_to(nScheme, true)",
                            "nScheme(%d)\n", nScheme);
        else
            SNS_ASSERT_TEXT(SNS_SUCCESS == switch_to(nScheme, false), "SNS_SUCCESS == switch_to(nScheme)",
                            "nScheme(%d)\n", nScheme);
        m_nLprLastState = static_cast<u32>(nSchedule);
        return 0;
    }

    // No window holds the time: day and night decide, with the light owning
    // the day/night mode (LPR_switch_to).
    nScheme = dayNightScheme();
    if (0 == m_nLprLastState && m_nCurScheme == nScheme) return 0;
    if (!beginSwitch(nScheme)) return 0;
    LPR_switch_to(nScheme);
    m_nLprLastState = 0;
    return 0;
}

bool ISensorController::sync_fov() {
    // A path that does not fit is reported and gives no lines, as a file that
    // cannot be read.
    const storage::CameraPath objPath(storage::kSyncFovFile);

    std::vector<std::string> vecLines;
    if (objPath.ok()) {
        NorvFile objFile;
        objFile.open(objPath.real(), NorvFile::modeRead);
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
