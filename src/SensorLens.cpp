// Direct lens, iris and shutter controls: IA commands with fixed codes, the
// zoom ratio read-back, the iris clamp and the stepping along the shutter
// options that the IA library offers.
#include "ControllerState.h"

#include <string>

#include "ControllerLock.h"
#include "IaCommands.h"
#include "IaRecords.h"
#include "platform/NorvMutex.h"
#include "platform/StringHandler.h"
#include "platform/ia_ioctrl.h"

namespace {

// Lens position of KEY_MZ_POSITION for each zoom factor k + 1.
constexpr u32 kZoomPositions[] = {16384, 24576, 27264, 28672, 29056, 29440, 29728, 30016,
                                  30208, 30400, 30560, 30720, 30912, 31104, 31232, 31424};
constexpr u32 kZoomSteps = sizeof(kZoomPositions) / sizeof(kZoomPositions[0]);
static_assert(kZoomSteps == 16, "one lens position per zoom factor 1 to 16");

// Most shutter options the IA library can list for KEY_MAX_SHUTTER that are used.
constexpr int kShutterMax = 30;

// Iris clamp: up to 255 the IA library gets 256, above 25600 it gets 2^20
// (not 25600).
constexpr int kIrisLowest = 256;
constexpr int kIrisManualMax = 25600;
constexpr int kIrisBeyondMax = 1048576;

// KEY_EXPOSE_MODE value set before every iris command.
constexpr int kExposeModeIris = 3;

int findOption(const int* p_pnList, int p_nCount, int p_nValue) {
    for (int i = 0; i < p_nCount; ++i)
        if (p_pnList[i] == p_nValue) return i;
    return -1;
}

// Index of the IA library's current KEY_MAX_SHUTTER among the listed options;
// -1 when the read fails or the value is not listed.
int currentShutterIndex(ISensorController& p_objCtrl, const int* p_pnList, int p_nCount) {
    int nCur = 0;
    if (0 != iaValueCmd(p_objCtrl, KEY_MAX_SHUTTER, IA_CMD_OPT_GET, nCur)) return -1;
    return findOption(p_pnList, p_nCount, nCur);
}

// A manual focus step; the auto focus mode is set first, whatever it answers.
bool focusStep(ISensorController& p_objCtrl, u32 p_nKey) {
    int nVal = 1;
    iaValueCmd(p_objCtrl, KEY_AUTO_FOCUS_MODE, IA_CMD_OPT_SET, nVal);
    nVal = 1;
    return 0 == iaValueCmd(p_objCtrl, p_nKey, IA_CMD_OPT_SET, nVal);
}

// An iris command, sent only once the exposure mode is the iris mode.
bool irisCommand(ISensorController& p_objCtrl, u32 p_nCmd, int p_nValue) {
    int nMode = kExposeModeIris;
    if (0 != iaValueCmd(p_objCtrl, KEY_EXPOSE_MODE, IA_CMD_OPT_SET, nMode)) return false;
    return 0 == iaValueCmd(p_objCtrl, p_nCmd, IA_CMD_OPT_SET, p_nValue);
}

}  // namespace

bool ISensorController::focusFar() {
    if (!m_bHasLens) return true;
    return focusStep(*this, KEY_FOCUS_FAR);
}

bool ISensorController::focusNear() {
    if (!m_bHasLens) return true;
    return focusStep(*this, KEY_FOCUS_NEAR);
}

bool ISensorController::irisUp() { return irisCommand(*this, IA_CMD_IRIS_UP, 1); }

bool ISensorController::irisDown() { return irisCommand(*this, IA_CMD_IRIS_DOWN, 1); }

bool ISensorController::zoomIn() {
    int nVal = 1;
    return iaSetValue(*this, KEY_ZOOM_IN, nVal);
}

bool ISensorController::zoomOut() {
    int nVal = 1;
    return iaSetValue(*this, KEY_ZOOM_OUT, nVal);
}

bool ISensorController::getZoomValue(int& p_nPos, int& p_nRatio) {
    if (!m_bHasLens) {
        p_nPos = 0;
        return true;
    }
    if (0 != iaValueCmd(*this, KEY_MZ_POSITION, IA_CMD_OPT_GET, p_nPos)) return false;

    const u32 nPos = static_cast<u32>(p_nPos);
    if (nPos <= kZoomPositions[0]) {
        p_nRatio = 1000;
        return true;
    }
    // Linear between the two table positions around nPos, in thousandths of
    // the zoom factor; beyond the last position the ratio stays as it was.
    for (u32 k = 0; k + 1 < kZoomSteps; ++k) {
        const u32 nLow = kZoomPositions[k];
        const u32 nHigh = kZoomPositions[k + 1];
        if (nLow < nPos && nPos <= nHigh) {
            p_nRatio = static_cast<int>(1000u * (k + 2) - 1000u * (nHigh - nPos) / (nHigh - nLow));
            break;
        }
    }
    return true;
}

bool ISensorController::setZoomValue(int p_nPos) {
    if (!m_bHasLens) return true;
    return iaSetValue(*this, KEY_MZ_POSITION, p_nPos);
}

bool ISensorController::setPTZRunState(int p_nState) {
    if (!m_bHasLens) return true;
    return iaSetValue(*this, IA_CMD_PTZ_RUN_STATE, p_nState);
}

bool ISensorController::setFocusValue(int p_nPos) {
    if (!m_bHasLens) return true;
    return iaSetValue(*this, KEY_MF_POSITION, p_nPos);
}

bool ISensorController::getFocusValue(int& p_nPos) {
    if (!m_bHasLens) {
        p_nPos = 0;
        return true;
    }
    return iaGetValue(*this, KEY_MF_POSITION, p_nPos);
}

bool ISensorController::setFocusMode(int p_nMode) { return iaSetValue(*this, KEY_AUTO_FOCUS_MODE, p_nMode); }

bool ISensorController::getFocusMode(int& p_nMode) { return iaGetValue(*this, KEY_AUTO_FOCUS_MODE, p_nMode); }

bool ISensorController::getFocus(int& p_nVal) { return iaGetValue(*this, IA_CMD_GET_FOCUS, p_nVal); }

bool ISensorController::getIrisValue(int& p_nVal) { return iaGetValue(*this, KEY_IRIS_POSITION, p_nVal); }

bool ISensorController::setIrisValue(int p_nVal) {
    int nIris = p_nVal;
    if (p_nVal <= 255)
        nIris = kIrisLowest;
    else if (p_nVal > kIrisManualMax)
        nIris = kIrisBeyondMax;
    return irisCommand(*this, KEY_IRIS_POSITION, nIris);
}

int ControllerState::parseShutterList(int* p_pnList, int p_nMax) {
    // Rebuilt on every call, so a change of the offered options shows at once.
    int nDefault = 0;
    std::string strText;
    m_objCtrl.getSensorParamRange(KEY_MAX_SHUTTER, nDefault, strText);

    int nCount = 0;
    size_t nBlank = strText.find(' ');
    while (std::string::npos != nBlank && nCount < p_nMax) {
        int nVal = 0;
        StringHandler::str2type<int>(strText.substr(0, nBlank), nVal);
        p_pnList[nCount++] = nVal;
        strText.erase(0, nBlank + 1);
        nBlank = strText.find(' ');
    }
    // What follows the last blank; a trailing blank leaves nothing.
    if (nCount < p_nMax && !strText.empty()) {
        int nVal = 0;
        StringHandler::str2type<int>(strText, nVal);
        p_pnList[nCount++] = nVal;
    }
    return nCount;
}

bool ISensorController::getShutterValue(int& p_nIndex) {
    int anList[kShutterMax];
    const int nCount = m_pState->parseShutterList(anList, kShutterMax);
    const int nIndex = currentShutterIndex(*this, anList, nCount);
    if (nIndex < 0) return false;
    p_nIndex = nIndex;
    return true;
}

bool ISensorController::setShutterValue(int p_nIndex) {
    int anList[kShutterMax];
    const int nCount = m_pState->parseShutterList(anList, kShutterMax);
    if (p_nIndex < 0 || p_nIndex >= nCount) return false;
    return 0 == setParameter(KEY_MAX_SHUTTER, anList[p_nIndex], true);
}

bool ISensorController::shutterUp() { return m_pState->stepShutter(1); }

bool ISensorController::shutterDown() { return m_pState->stepShutter(-1); }

bool ControllerState::stepShutter(int p_nStep) {
    int anList[kShutterMax];
    const int nCount = parseShutterList(anList, kShutterMax);
    const int nIndex = currentShutterIndex(m_objCtrl, anList, nCount);
    if (nIndex < 0) return false;
    // At either end of the list the current value is applied again.
    const int nNext = nIndex + p_nStep;
    return 0 == m_objCtrl.setParameter(KEY_MAX_SHUTTER, anList[nNext >= 0 && nNext < nCount ? nNext : nIndex], true);
}

int ISensorController::getSensorZoomFocusParam(SensorZoomFocusParam& p_objParam) {
    ControllerLock objGuard(m_objMutex, m_pState->m_objPassGate, __FILE__, __LINE__);
    p_objParam = m_objZoomFocusParam;
    return 0;
}

int ISensorController::setSensorZoomFocusParam(SensorZoomFocusParam& p_objParam) {
    ControllerLock objGuard(m_objMutex, m_pState->m_objPassGate, __FILE__, __LINE__);
    m_objZoomFocusParam = p_objParam;
    m_pState->m_bLensLocked.store(p_objParam.getLockZoomFocusEnable(), std::memory_order_relaxed);
    return 0;
}
