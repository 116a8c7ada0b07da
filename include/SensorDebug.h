// Debug level of the sensor library. Before every trace and report the library
// re-reads the debug control file "/tmp/Debug.sign": line 1 the level (default
// 1; above 3 warnings print, above 5 error, debug and plain traces, above 6 info
// traces, below 0 nothing at all), line 2 non-zero makes a failed check abort
// the process after its report. Failed checks and warnings also go to the
// rotating error log "/mnt/mtd/log/SensorError.log".
#ifndef SENSOR_DEBUG_H
#define SENSOR_DEBUG_H

#include <atomic>

#include "CalvettaApi.h"

// Current debug level (initially 1) and abort switch (initially false). Written
// only by updateDebugLevel(); relaxed atomics, a stale read changes one line.
CALVETTA_API extern std::atomic<int> g_nDebugLevel;
CALVETTA_API extern std::atomic<bool> g_bEnAssert;

// Refreshes both globals from the debug control file.
CALVETTA_API void updateDebugLevel();

#endif
