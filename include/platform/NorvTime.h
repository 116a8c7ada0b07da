// Host time span with sleep, and the device clock.
#ifndef NORV_TIME_H
#define NORV_TIME_H

#include "platform/norv_types.h"

class NorvTime {
public:
    NorvTime(long p_nSec, long p_nUsec) : m_nSec(p_nSec), m_nUsec(p_nUsec) {}

    // Blocks the calling thread for the span.
    static void wait(const NorvTime& p_objSpan);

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
    // The device's local time.
    static NorvDateTime getCurrentTime();
};

#endif
