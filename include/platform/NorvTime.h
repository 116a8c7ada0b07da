// Host time span with sleep, and the device clock. Both can be driven by tests.
#ifndef NORV_TIME_H
#define NORV_TIME_H

#include "platform/norv_types.h"

class NorvTime {
public:
    NorvTime(long p_nSec, long p_nUsec) : m_nSec(p_nSec), m_nUsec(p_nUsec) {}
    long getSec() const { return m_nSec; }
    long getUsec() const { return m_nUsec; }

    // Blocks the calling thread for the span (divided by the wait divisor).
    // On a GThread that is being stopped it returns early.
    static void wait(const NorvTime& p_objSpan);

    // Test controls. Divisor 1 (default) sleeps real time, N sleeps 1/N of
    // the span, 0 does not sleep at all. waitCount() counts every wait() call.
    static void setWaitDivisor(unsigned p_nDivisor);
    static unsigned long waitCount();
    static void resetWaitCount();

private:
    long m_nSec;
    long m_nUsec;
};

// Local time record of the device clock.
struct NorvDateTime {
    u16 year;
    u16 month;
    u16 day;
    u16 hour;
    u16 minute;
    u16 second;
};

class NorvDeviceTime {
public:
    // The device's local time, or the time a test fixed.
    static NorvDateTime getCurrentTime();

    // Test controls: fix the clock at hour:minute, or go back to the system clock.
    static void setFixedTime(int p_nHour, int p_nMinute);
    static void useSystemClock();
};

#endif
