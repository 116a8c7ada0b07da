// The simulator's operations: every action on the library's controllers, the
// IA stand-in's simulated sensor and the device clock, and every reading of
// them. The front doors (the command rows of the terminal and the scripts,
// the web API, the demonstration) call these and never the library or the
// stand-ins themselves; each front door words the answer its own way.
//
// Channels are 1-based and must be up (Simulator::controller is not null).
// Safe from any thread: the controllers lock themselves and the stand-ins
// guard their state.
#ifndef SENSOR_SIM_OPERATIONS_H
#define SENSOR_SIM_OPERATIONS_H

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "platform/NorvTime.h"

class ISensorController;

namespace sensorsim {

class Simulator;
class StyleKeys;

// A channel as the channel lists show it.
struct ChannelState {
    bool up = false;
    int scheme = -1;
    int mode = -1;
    bool ruleKnown = false;  // KEY_SCHEME_MODE could be read
    int rule = -1;
    bool night = false;      // what the simulated sensor reports
    bool stored = true;      // the channel's schemes reach their files
};

// The lens, iris and shutter actions.
enum class LensAction {
    ZoomIn, ZoomOut, ZoomSet,
    FocusFar, FocusNear, FocusSet, FocusMode,
    IrisUp, IrisDown, IrisSet,
    ShutterUp, ShutterDown, ShutterSet,
};

class Operations {
public:
    explicit Operations(Simulator& p_objSim);

    // ---- parameters ----
    // What the library will do with values the sensor page would never send:
    // it takes them all the same, so a front door says so before set().
    std::vector<std::string> setWarnings(int p_nChannel, const StyleKeys& p_objStyle,
                                         const std::vector<std::pair<int, int>>& p_vecPairs, bool p_bNosave);
    // setParameters of a canonical parameter string.
    int set(int p_nChannel, const std::string& p_strPairs, bool p_bSave);
    bool get(int p_nChannel, const std::string& p_strIds, std::string& p_strOut);
    bool getOne(int p_nChannel, int p_nKey, int& p_nValue);
    bool getAll(int p_nChannel, std::string& p_strOut);
    bool range(int p_nChannel, int p_nKey, int& p_nDefault, std::string& p_strValues);
    std::string style(int p_nChannel);
    int restore(int p_nChannel, int p_nKey);
    bool mirror(int p_nChannel, int p_nCode);

    // ---- schemes ----
    int scheme(int p_nChannel);  // -1 before the first switch
    bool setScheme(int p_nChannel, int p_nScheme);
    int mode(int p_nChannel);
    bool setMode(int p_nChannel, int p_nMode);
    int flush(int p_nChannel);
    bool revert(int p_nChannel);
    bool reset(int p_nChannel);
    ChannelState state(int p_nChannel);

    // ---- lens, iris, shutter ----
    bool lens(int p_nChannel, LensAction p_eAction, int p_nValue);
    bool zoom(int p_nChannel, int& p_nPosition, int& p_nRatio);
    bool focus(int p_nChannel, int& p_nPosition);
    bool focusMode(int p_nChannel, int& p_nMode);
    bool iris(int p_nChannel, int& p_nPosition);
    // The option index, and the maximum shutter it stands for.
    bool shutter(int p_nChannel, int& p_nIndex, int& p_nMaximum);

    // ---- the simulated sensor ----
    void setDayNight(int p_nChannel, bool p_bNight);
    bool night(int p_nChannel);
    // The IA library answers p_nResult to p_nCmd (with option p_nOption, or
    // any) on the channel; returns what it now does, as one clause.
    std::string failOn(int p_nChannel, int p_nCmd, int p_nOption, int p_nResult);
    // Ends every injected failure; returns what it did.
    std::string clearFailures();

    // ---- the device clock: fixed at a time of day, or the system clock ----
    void fixClock(int p_nHour, int p_nMinute);
    void useSystemClock();
    bool clockFixed() const { return m_bClockFixed.load(); }
    NorvDateTime now() const;

private:
    ISensorController& ctrl(int p_nChannel);

    Simulator& m_objSim;
    std::atomic<bool> m_bClockFixed;
};

}  // namespace sensorsim

#endif
