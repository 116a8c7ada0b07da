// Host time span with sleep, and the device clock; both can be driven by tests
// (platform/NorvHostSim.h).
#include "platform/NorvTime.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/NorvHostSim.h"

namespace {

std::atomic<unsigned> s_nWaitDivisor(1);
std::atomic<unsigned long> s_nWaitCount(0);

// Fixed clock as minutes since midnight; -1 follows the system clock. One
// word, so a reader never sees the hour of one setting with the minute of another.
std::atomic<int> s_nFixedMinutes(-1);

// Seconds the device clock runs ahead of (or behind) the system clock.
std::atomic<long long> s_nClockOffset(0);

bool parseLocalTime(const std::string& p_strText, time_t& p_nTime) {
    struct tm stLocal = {};
    char cEnd = 0;
    if (sscanf(p_strText.c_str(), "%d-%d-%d %d:%d:%d%c", &stLocal.tm_year, &stLocal.tm_mon, &stLocal.tm_mday,
               &stLocal.tm_hour, &stLocal.tm_min, &stLocal.tm_sec, &cEnd) != 6)
        return false;
    stLocal.tm_year -= 1900;
    stLocal.tm_mon -= 1;
    stLocal.tm_isdst = -1;
    p_nTime = mktime(&stLocal);
    return p_nTime != static_cast<time_t>(-1);
}

// NORV_DEVICE_CLOCK, read once when the stand-in is loaded.
const bool s_bClockFromEnvironment = [] {
    const char* szStart = getenv("NORV_DEVICE_CLOCK");
    return szStart != nullptr && NorvTimeSim::startDeviceClockAt(szStart);
}();

}  // namespace

void NorvTime::wait(const NorvTime& p_objSpan) {
    s_nWaitCount.fetch_add(1);
    const unsigned nDivisor = s_nWaitDivisor.load();
    if (0 == nDivisor) return;
    const long long nMicros =
        static_cast<long long>(p_objSpan.m_nSec) * 1000000LL + static_cast<long long>(p_objSpan.m_nUsec);
    GThreadSim::sleepInterruptible(nMicros / static_cast<long long>(nDivisor));
}

void NorvTimeSim::setWaitDivisor(unsigned p_nDivisor) { s_nWaitDivisor.store(p_nDivisor); }

unsigned long NorvTimeSim::waitCount() { return s_nWaitCount.load(); }

void NorvTimeSim::resetWaitCount() { s_nWaitCount.store(0); }

NorvDateTime NorvDeviceTime::getCurrentTime() {
    const time_t nNow = time(nullptr) + static_cast<time_t>(s_nClockOffset.load());
    struct tm stLocal;
    NorvDateTime stOut = {1970, 1, 1, 0, 0, 0};
    if (localtime_r(&nNow, &stLocal) != nullptr) {
        stOut.year = static_cast<u16>(stLocal.tm_year + 1900);
        stOut.month = static_cast<u16>(stLocal.tm_mon + 1);
        stOut.day = static_cast<u16>(stLocal.tm_mday);
        stOut.hour = static_cast<u16>(stLocal.tm_hour);
        stOut.minute = static_cast<u16>(stLocal.tm_min);
        stOut.second = static_cast<u16>(stLocal.tm_sec);
    }
    const int nFixed = s_nFixedMinutes.load();
    if (nFixed >= 0) {
        stOut.hour = static_cast<u16>(nFixed / 60);
        stOut.minute = static_cast<u16>(nFixed % 60);
        stOut.second = 0;
    }
    return stOut;
}

void NorvTimeSim::setFixedTime(int p_nHour, int p_nMinute) {
    // Out-of-range values wrap into a valid time of day rather than reaching
    // callers as an hour 25 or a negative minute.
    long long nMinutes = (static_cast<long long>(p_nHour) * 60 + p_nMinute) % (24 * 60);
    if (nMinutes < 0) nMinutes += 24 * 60;
    s_nFixedMinutes.store(static_cast<int>(nMinutes));
}

void NorvTimeSim::useSystemClock() { s_nFixedMinutes.store(-1); }

bool NorvTimeSim::startDeviceClockAt(const std::string& p_strLocalTime) {
    time_t nStart = 0;
    if (!parseLocalTime(p_strLocalTime, nStart)) {
        s_nClockOffset.store(0);
        return p_strLocalTime.empty();
    }
    s_nClockOffset.store(static_cast<long long>(nStart) - static_cast<long long>(time(nullptr)));
    return true;
}
