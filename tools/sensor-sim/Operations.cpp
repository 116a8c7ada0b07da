/*
 * Carries out the simulator's operations on a channel given by number. Most methods look up the
 * channel's controller and pass the call on, returning the library's answer unchanged. The
 * day/night state and forced failures go to the simulated IA library instead, addressed by the
 * channel's IA index, and the clock methods take no channel at all. setWarnings only examines a
 * planned set and state gathers several reads into one structure.
 */
#include "Operations.h"

#include <climits>

#include "CommandParser.h"
#include "ISensorController.h"
#include "KeyCatalog.h"
#include "Simulator.h"
#include "platform/IaSim.h"
#include "platform/NorvHostSim.h"

namespace sensorsim {

Operations::Operations(Simulator& p_objSim) : m_objSim(p_objSim), m_bClockFixed(false) {}

// The channel must have a controller, as the pointer is dereferenced untested. It is looked up on
// each call because a restart replaces the controllers, so the reference must not be kept across
// one.
ISensorController& Operations::ctrl(int p_nChannel) { return *m_objSim.controller(p_nChannel); }

// Only collects texts and sets nothing, so a warning does not prevent the set. One pair can
// produce several warnings, and a key given twice is examined twice.
std::vector<std::string> Operations::setWarnings(int p_nChannel, const StyleKeys& p_objStyle,
                                                 const std::vector<std::pair<int, int>>& p_vecPairs, bool p_bNosave) {
    std::vector<std::string> vecWarnings;
    // The number of schemes is also the number of the factory set: with a sum of 2, schemes 0 and
    // 1 are the ordinary ones and 2 is the factory set.
    const int nSum = m_objSim.schemeSum(p_nChannel);
    const bool bFactory = scheme(p_nChannel) == nSum;
    if (bFactory && !p_bNosave)
        vecWarnings.push_back("the factory set is current (scheme " + std::to_string(nSum) +
                              "): the values are applied but not kept, and flush writes nothing");
    for (const std::pair<int, int>& stPair : p_vecPairs) {
        const int nKey = stPair.first;
        const std::string strKey = "key " + describeKey(nKey, &p_objStyle);
        // Warns only when both sources lack the key; an entry in either one is enough.
        if (findMapKey(nKey) == nullptr && p_objStyle.find(nKey) == nullptr)
            vecWarnings.push_back(strKey + ": no map entry and the style does not hold it; the library sends it to "
                                           "the IA library as command " + std::to_string(nKey));
        const std::string strProblem = p_objStyle.valueProblem(nKey, stPair.second);
        if (!strProblem.empty())
            vecWarnings.push_back(strKey + ": " + std::to_string(stPair.second) + " is " + strProblem +
                                  "; the page never sends it, the library takes it as it is");
        // Every set of a channel holds the same keys; the factory set is the
        // one no thread writes while this one reads.
        u32 nStored = 0;
        // Only the return code matters: a negative one means the set does not hold the key. The
        // value read into nStored is not used.
        const bool bStored =
            ctrl(p_nChannel).getKeyValFromCache(static_cast<u32>(nSum), static_cast<u32>(nKey), nStored) >= 0;
        // Left out when the factory set is current, as the first warning already says that nothing
        // is kept, and when the caller asked not to save.
        if (!bStored && !bFactory && !p_bNosave)
            vecWarnings.push_back(strKey + ": the current scheme does not store it; the value is applied but not kept");
    }
    return vecWarnings;
}

// Returns the library's code as it is; judging it is left to the caller.
int Operations::set(int p_nChannel, const std::string& p_strPairs, bool p_bSave) {
    return ctrl(p_nChannel).setParameters(p_strPairs, p_bSave);
}

bool Operations::get(int p_nChannel, const std::string& p_strIds, std::string& p_strOut) {
    return ctrl(p_nChannel).getParameters(p_strIds, p_strOut);
}

bool Operations::getOne(int p_nChannel, int p_nKey, int& p_nValue) {
    return ctrl(p_nChannel).getParameter(p_nKey, p_nValue);
}

bool Operations::getAll(int p_nChannel, std::string& p_strOut) { return ctrl(p_nChannel).getAllParameters(p_strOut); }

bool Operations::range(int p_nChannel, int p_nKey, int& p_nDefault, std::string& p_strValues) {
    return ctrl(p_nChannel).getSensorParamRange(p_nKey, p_nDefault, p_strValues);
}

std::string Operations::style(int p_nChannel) { return ctrl(p_nChannel).getUIStyleFile(); }

int Operations::restore(int p_nChannel, int p_nKey) { return ctrl(p_nChannel).restore(p_nKey); }

bool Operations::mirror(int p_nChannel, int p_nCode) { return ctrl(p_nChannel).setMirrorMode(p_nCode); }

// Tests for a missing controller, unlike the methods that go through ctrl, and then gives -1.
// Callers can therefore poll it without a test of their own.
int Operations::scheme(int p_nChannel) {
    int nScheme = -1;
    if (ISensorController* pCtrl = m_objSim.controller(p_nChannel)) pCtrl->getParamScheme(nScheme);
    return nScheme;
}

bool Operations::setScheme(int p_nChannel, int p_nScheme) { return ctrl(p_nChannel).setParamScheme(p_nScheme); }

int Operations::mode(int p_nChannel) {
    // Starts at -1, which the caller gets if the library writes no mode, as the call's own result
    // is not looked at.
    int nMode = -1;
    ctrl(p_nChannel).getParamMode(nMode);
    return nMode;
}

bool Operations::setMode(int p_nChannel, int p_nMode) { return ctrl(p_nChannel).setParamMode(p_nMode); }

int Operations::flush(int p_nChannel) { return ctrl(p_nChannel).flush(); }

bool Operations::revert(int p_nChannel) { return ctrl(p_nChannel).resetToLastParameters(); }

bool Operations::reset(int p_nChannel) { return ctrl(p_nChannel).resetParameters(); }

// The fields come from separate calls, not from one snapshot, so the sensor thread may switch
// schemes between two of them.
ChannelState Operations::state(int p_nChannel) {
    ChannelState stState;
    stState.scheme = scheme(p_nChannel);
    stState.mode = mode(p_nChannel);
    // ruleKnown records whether the read worked, so rule has a meaning only when it is true.
    stState.ruleKnown = ctrl(p_nChannel).getParameter(KEY_SCHEME_MODE, stState.rule);
    stState.night = night(p_nChannel);
    stState.up = ctrl(p_nChannel).getSensorStatus();
    stState.stored = ctrl(p_nChannel).hasStoredSchemes();
    return stState;
}

// p_nValue matters only to the Set actions and FocusMode; the single-step actions ignore it.
bool Operations::lens(int p_nChannel, LensAction p_eAction, int p_nValue) {
    ISensorController& objCtrl = ctrl(p_nChannel);
    // There is no default case, so a compiler that checks switches over enums can point out a
    // newly added action. The return after the switch is for values outside the list.
    switch (p_eAction) {
    case LensAction::ZoomIn: return objCtrl.zoomIn();
    case LensAction::ZoomOut: return objCtrl.zoomOut();
    case LensAction::ZoomSet: return objCtrl.setZoomValue(p_nValue);
    case LensAction::FocusFar: return objCtrl.focusFar();
    case LensAction::FocusNear: return objCtrl.focusNear();
    case LensAction::FocusSet: return objCtrl.setFocusValue(p_nValue);
    case LensAction::FocusMode: return objCtrl.setFocusMode(p_nValue);
    case LensAction::IrisUp: return objCtrl.irisUp();
    case LensAction::IrisDown: return objCtrl.irisDown();
    case LensAction::IrisSet: return objCtrl.setIrisValue(p_nValue);
    case LensAction::ShutterUp: return objCtrl.shutterUp();
    case LensAction::ShutterDown: return objCtrl.shutterDown();
    case LensAction::ShutterSet: return objCtrl.setShutterValue(p_nValue);
    }
    return false;
}

bool Operations::zoom(int p_nChannel, int& p_nPosition, int& p_nRatio) {
    return ctrl(p_nChannel).getZoomValue(p_nPosition, p_nRatio);
}

bool Operations::focus(int p_nChannel, int& p_nPosition) { return ctrl(p_nChannel).getFocusValue(p_nPosition); }

bool Operations::focusMode(int p_nChannel, int& p_nMode) { return ctrl(p_nChannel).getFocusMode(p_nMode); }

bool Operations::iris(int p_nChannel, int& p_nPosition) { return ctrl(p_nChannel).getIrisValue(p_nPosition); }

// The returned flag speaks for the shutter index alone. Whether the maximum could be read is not
// reported.
bool Operations::shutter(int p_nChannel, int& p_nIndex, int& p_nMaximum) {
    const bool bOk = ctrl(p_nChannel).getShutterValue(p_nIndex);
    ctrl(p_nChannel).getParameter(KEY_MAX_SHUTTER, p_nMaximum);
    return bOk;
}

void Operations::setDayNight(int p_nChannel, bool p_bNight) {
    // Changes only the simulated sensor state, 1 for night and 0 for day. No scheme is switched
    // here; under the day/night rule the sensor thread does that at a later look.
    iasim::setDayNightState(m_objSim.iaIndex(p_nChannel), p_bNight ? 1 : 0);
}

// Reads the state from the simulated IA library and not through the controller, so it shows what
// the sensor reports whichever scheme is current.
bool Operations::night(int p_nChannel) { return iasim::value(m_objSim.iaIndex(p_nChannel), IA_CMD_DN_STATE) != 0; }

// p_nCmd is an IA command number, and the channel is translated to its IA index first. The
// returned sentence is meant for display.
std::string Operations::failOn(int p_nChannel, int p_nCmd, int p_nOption, int p_nResult) {
    iasim::failOn(m_objSim.iaIndex(p_nChannel), p_nCmd, p_nOption, p_nResult);
    return "the IA library now answers " + std::to_string(p_nResult) + " to command " + std::to_string(p_nCmd);
}

// Takes no channel, because the failures are cleared for all of them together.
std::string Operations::clearFailures() {
    iasim::clearFailures();
    return "IA failures cleared on every channel";
}

void Operations::fixClock(int p_nHour, int p_nMinute) {
    NorvTimeSim::setFixedTime(p_nHour, p_nMinute);
    // The flag is set after the clock has been fixed, so a thread that sees it true finds the
    // fixed time already in place.
    m_bClockFixed.store(true);
}

void Operations::useSystemClock() {
    NorvTimeSim::useSystemClock();
    // Cleared last for the same reason: once the flag reads false, the system clock is back in
    // use.
    m_bClockFixed.store(false);
}

// Asks NorvDeviceTime and not the host's clock directly, so the time shown is the device's.
NorvDateTime Operations::now() const { return NorvDeviceTime::getCurrentTime(); }

}  // namespace sensorsim
