// Test controls of the host stand-in (libnorvhost): a fixed device clock,
// shortened waits, the stop state of its threads and the shell commands it ran.
// Tests and the simulator use them; a production build never sees them.
#ifndef NORV_HOST_SIM_H
#define NORV_HOST_SIM_H

#include <string>
#include <vector>

class NorvTimeSim {
public:
    // Divisor 1 (default) sleeps real time in NorvTime::wait, N sleeps 1/N of
    // the span, 0 does not sleep at all. waitCount() counts every wait() call.
    static void setWaitDivisor(unsigned p_nDivisor);
    static unsigned long waitCount();
    static void resetWaitCount();

    // NorvDeviceTime::getCurrentTime answers hour:minute (out-of-range values
    // wrap into a time of day) until useSystemClock().
    static void setFixedTime(int p_nHour, int p_nMinute);
    static void useSystemClock();

    // The device clock runs from a start of its own: "YYYY-MM-DD HH:MM:SS"
    // local time becomes "now", and the clock goes on from there at the
    // system clock's pace ("" or an unreadable text: the system clock). The
    // environment variable NORV_DEVICE_CLOCK sets it when the stand-in is
    // loaded, so a whole suite can run at another date (past 2038, say) where
    // a preloaded fake clock cannot reach the program. False for a bad text.
    static bool startDeviceClockAt(const std::string& p_strLocalTime);
};

class GThreadSim {
public:
    // True when called from a GThread's own thread while a stop is pending.
    static bool currentThreadStopping();
    // Blocks the calling thread up to p_nMicros, returning early when the
    // calling thread is a GThread asked to stop. NorvTime::wait sleeps with it,
    // so stop() never waits out a whole sleep of the body.
    static void sleepInterruptible(long long p_nMicros);
};

// Every command line given to sy_system, in order (run with /bin/sh in a
// process group of its own, killed with the group at the timeout).
std::vector<std::string> sy_system_history();
void sy_system_clear_history();

#endif
