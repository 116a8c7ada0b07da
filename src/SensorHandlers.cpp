// Feature handlers of the key-command map: the day/night records, the keys
// that concern the video pipeline as well as the sensor (mirror, corridor
// mode, fisheye rotation, stabilisation, WDR), the capture-offset adjustment,
// panorama tuning and the test keys; and the feature flags of the style.
#include "ControllerState.h"

#include "ControllerLock.h"
#include "DeviceTraits.h"
#include "IaRecords.h"
#include "SensorDiag.h"
#include "platform/NorvMutex.h"
#include "platform/ia_ioctrl.h"

std::atomic<bool> g_bShoWBeawayFalg(true);
std::atomic<bool> g_bShoWFisheyeRotateFlag(true);

void setshowBeawayFalg(bool p_bShow) { g_bShoWBeawayFalg = p_bShow; }
bool getshowBeawayFalg() { return g_bShoWBeawayFalg; }
void setshowFisheyeRotateFlag(bool p_bShow) { g_bShoWFisheyeRotateFlag = p_bShow; }

namespace {

// Records the IA library takes for the day/night switching keys.
struct dn_thr_st {
    u32 d2n_thr;
    u32 n2d_thr;
    u32 dn_sensitivity;
};
struct dn_time_st {
    u32 d2n_hour;
    u32 d2n_min;
    u32 n2d_hour;
    u32 n2d_min;
};
static_assert(sizeof(dn_thr_st) == 12, "threshold record is three words");
static_assert(sizeof(dn_time_st) == 16, "time record is four words");

// While corridor mode is on the mirror codes 1 and 2 exchange roles.
u32 corridorMirror(u32 p_nMirror) {
    if (1 == p_nMirror) return 2;
    if (2 == p_nMirror) return 1;
    return p_nMirror;
}

}  // namespace

int ISensorController::doDNThr(u32 p_nKey, u32 p_nDir, void* p_pVal) {
    // Fields this key does not carry are sent as 0, as is a sibling the set lacks.
    dn_thr_st stThr = {0, 0, 0};
    const u32 nVal = *static_cast<const u32*>(p_pVal);
    const u32 nCurScheme = static_cast<u32>(m_nCurScheme);
    switch (p_nKey) {
        case KEY_DTN_THR:
            stThr.d2n_thr = nVal;
            getKeyValFromCache(nCurScheme, KEY_NTD_THR, stThr.n2d_thr);
            break;
        case KEY_NTD_THR:
            getKeyValFromCache(nCurScheme, KEY_DTN_THR, stThr.d2n_thr);
            stThr.n2d_thr = nVal;
            break;
        case KEY_DN_SENSITIVITY:
            stThr.dn_sensitivity = nVal;
            break;
        default:
            break;
    }
    SNS_TRACE(0, "m_nCurScheme(%u) dn_thr_st.d2n_thr(%u) dn_thr_st.n2d_thr(%u)  dn_thr_st.dn_sensitivity(%u)\n",
              nCurScheme, stThr.d2n_thr, stThr.n2d_thr, stThr.dn_sensitivity);
    const int nStatus = doIaCmd(p_nKey, p_nDir, &stThr);
    // A restore goes on past a refused threshold.
    if (m_pState->hasStatus(SNS_STATUS_RESTORING)) return SNS_SUCCESS;
    return nStatus;
}

int ISensorController::doDNTime(u32 p_nKey, u32 p_nDir, void* p_pVal) {
    // A sibling the set lacks is sent as 0.
    dn_time_st stTime = {0, 0, 0, 0};
    const u32 anKeys[] = {KEY_DTN_H, KEY_DTN_M, KEY_NTD_H, KEY_NTD_M};
    u32* const apnFields[] = {&stTime.d2n_hour, &stTime.d2n_min, &stTime.n2d_hour, &stTime.n2d_min};
    // Any key other than the first three carries the minute of the switch to day.
    u32 nOwn = 3;
    for (u32 i = 0; i < 3; ++i)
        if (anKeys[i] == p_nKey) nOwn = i;
    const u32 nCurScheme = static_cast<u32>(m_nCurScheme);
    for (u32 i = 0; i < 4; ++i) {
        if (i == nOwn)
            *apnFields[i] = *static_cast<const u32*>(p_pVal);
        else
            getKeyValFromCache(nCurScheme, anKeys[i], *apnFields[i]);
    }
    SNS_TRACE(0,
              "m_nCurScheme(%u) dn_time_st.d2n_hour(%u) dn_time_st.d2n_min(%u) dn_time_st.n2d_hour(%u) "
              "dn_time_st.n2d_min(%u) \n",
              nCurScheme, stTime.d2n_hour, stTime.d2n_min, stTime.n2d_hour, stTime.n2d_min);
    return doIaCmd(p_nKey, p_nDir, &stTime);
}

int ISensorController::notifyToVideo(int p_nKey, int p_nVal) {
    if (nullptr == m_pVideoStreamModule) return SNS_SUCCESS;
    const int nChannel = deviceTraits(m_objMachineInfo.getDeviceType()).bTwoSensor ? 1 : m_nCameraID;
    return m_pVideoStreamModule->notifySensorParam(nChannel, p_nKey, p_nVal);
}

int ISensorController::doHwdr(u32 p_nKey, u32 p_nDir, void* p_pVal) {
    u32* pnVal = static_cast<u32*>(p_pVal);
    if (!m_bShowWDRFalg) {
        *pnVal = 0;
        return SNS_SUCCESS;
    }
    // The video module brackets a WDR mode change with 2370 = 0 and 2370 = 1.
    notifyToVideo(KEY_WDR_NOTIFY, 0);
    const int nVideo = notifyToVideo(static_cast<int>(p_nKey), static_cast<int>(*pnVal));
    const int nIa = doIaCmd(p_nKey, p_nDir, p_pVal);
    SNS_ASSERT_TEXT(SNS_SUCCESS == nIa, "SNS_SUCCESS == doIaCmd(p_nKey, p_nDir, p_pVal)", "");
    notifyToVideo(KEY_WDR_NOTIFY, 1);
    // A mode the IA library refused is not in force, whatever the video module said.
    return SNS_SUCCESS != nIa ? nIa : nVideo;
}

int ISensorController::doMirror(u32 p_nKey, u32 p_nDir, void* p_pVal) {
    u32 nMirror = *static_cast<const u32*>(p_pVal);
    u32 nBeaway = 0;
    getKeyValFromCache(static_cast<u32>(m_nCurScheme), KEY_BEAWAY, nBeaway);
    if (0 != nBeaway) nMirror = corridorMirror(nMirror);
    SNS_ASSERT(SNS_SUCCESS == notifyToVideo(p_nKey, nMirror), "");
    return iaValueCmd(*this, p_nKey, p_nDir, nMirror);
}

int ISensorController::doBeaway(u32 p_nKey, u32 p_nDir, void* p_pVal) {
    u32* pnVal = static_cast<u32*>(p_pVal);
    if (!getshowBeawayFalg()) {
        *pnVal = 0;
        return SNS_SUCCESS;
    }
    u32 nBeaway = *pnVal;
    u32 nMirror = 0;
    getKeyValFromCache(static_cast<u32>(m_nCurScheme), KEY_MIRROR, nMirror);
    if (0 != nBeaway) nMirror = corridorMirror(nMirror);
    // The mirror goes first, in the form that matches the new corridor value.
    SNS_ASSERT_TEXT(SNS_SUCCESS == notifyToVideo(KEY_MIRROR, nMirror),
                    "SNS_SUCCESS == notifyToVideo(IA_CMD_UI_MIRROR, nMirror)", "");
    SNS_ASSERT(SNS_SUCCESS == notifyToVideo(p_nKey, nBeaway), "");
    iaValueCmd(*this, KEY_MIRROR, p_nDir, nMirror);
    return iaValueCmd(*this, p_nKey, p_nDir, nBeaway);
}

int ISensorController::doFisheyeRotate(u32 p_nKey, u32 p_nDir, void* p_pVal) {
    (void)p_nDir;
    return notifyToVideo(static_cast<int>(p_nKey), static_cast<int>(*static_cast<const u32*>(p_pVal)));
}

int ISensorController::doDIS(u32 p_nKey, u32 p_nDir, void* p_pVal) {
    SNS_ASSERT(SNS_SUCCESS == notifyToVideo(p_nKey, *(u32*)p_pVal), "");
    return doIaCmd(p_nKey, p_nDir, p_pVal);
}

// Under the host lock: init (also inside a reset) and the dispatch use the flag.
void ISensorController::setShowWDRFalg(bool p_bShow) {
    ControllerLock objGuard(m_objMutex, m_pState->m_objPassGate, __FILE__, __LINE__);
    m_bShowWDRFalg = p_bShow;
}

bool ISensorController::getShowWDRFalg(bool& p_bShow) {
    ControllerLock objGuard(m_objMutex, m_pState->m_objPassGate, __FILE__, __LINE__);
    p_bShow = m_bShowWDRFalg;
    return true;
}

void ISensorController::setShowBeawayFalg(bool p_bShow) { setshowBeawayFalg(p_bShow); }

bool ISensorController::getShowBeawayFalg(bool& p_bShow) {
    p_bShow = getshowBeawayFalg();
    return true;
}

int ISensorController::doImageAdjust(u32 p_nKey, u32 p_nDir, void* p_pVal) {
    // The video module hears the value as the IA library left it, also after
    // a refusal; the refusal is the result.
    const int nIa = doIaCmd(p_nKey, p_nDir, p_pVal);
    SNS_ASSERT_TEXT(SNS_SUCCESS == nIa, "SNS_SUCCESS == doIaCmd(p_nKey, p_nDir, p_pVal)", "");
    const int nVideo = notifyToVideo(static_cast<int>(p_nKey), static_cast<int>(*static_cast<const u32*>(p_pVal)));
    return SNS_SUCCESS != nIa ? nIa : nVideo;
}

int ISensorController::doIaCmd_PanoTuning(u32 p_nKey, u32 p_nDir, void* p_pVal) {
    (void)p_nDir;
    const int nKey = static_cast<int>(p_nKey);
    const int nVal = static_cast<int>(*static_cast<const u32*>(p_pVal));
    SNS_ASSERT(SNS_SUCCESS == notifyToVideo(nKey, nVal), "");
    return SNS_SUCCESS;
}

int ISensorController::test_debugParam(u32 p_nKey, u32 p_nDir, void* p_pVal) {
    (void)p_nDir;
    notifyToVideo(static_cast<int>(p_nKey), static_cast<int>(*static_cast<const u32*>(p_pVal)));
    return SNS_SUCCESS;
}
