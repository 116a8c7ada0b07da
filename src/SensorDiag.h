// The library's diagnostic facility: traces gated by the debug level that is
// re-read from "/tmp/Debug.sign" (under the host file root) before every
// output, warnings and message reports that also go to the error log
// "/mnt/mtd/log/SensorError.log", and the assertion report of every failed check.
#ifndef SENSOR_DIAG_H
#define SENSOR_DIAG_H

#include <unistd.h>

#include "SensorDebug.h"
#include "platform/NorvRuntimeError.h"

namespace sensordiag {

enum TraceKind {
    kTraceError,  // "[sensor err]", level > 5
    kTraceDebug,  // "[sensor dbg]", level > 5
    kTraceInfo,   // "[sensor info]", level > 6
    kTracePlain,  // no tag, level > 5
};

// Colour codes of the console output.
enum Colour { kColourDefault = 0, kColourRed = 31, kColourGreen = 32, kColourMagenta = 35, kColourWhite = 37 };

// Size of the buffer each log entry is composed in; longer text is cut.
constexpr int kComposeSize = 500;

// The console block of a trace that traceEnabled let through.
void print(TraceKind p_eKind, int p_nColour, const char* p_szFile, const char* p_szFunc, int p_nLine,
           const char* p_szFmt, ...) __attribute__((format(printf, 6, 7)));
void warning(const char* p_szFile, const char* p_szFunc, int p_nLine, const char* p_szFmt, ...)
    __attribute__((format(printf, 4, 5)));
void message(const char* p_szFile, const char* p_szFunc, int p_nLine, const char* p_szFmt, ...)
    __attribute__((format(printf, 4, 5)));
// Made only by the macros below when the checked condition is false.
void assertReport(const char* p_szExpr, const char* p_szFile, const char* p_szFunc, const char* p_szSignature,
                  int p_nLine, const char* p_szFmt, ...) __attribute__((format(printf, 6, 7)));

// The control file's real path as this thread remembers it for the current
// host root, or null (a root too long to remember, or no path at all).
const char* rememberedControlFile();
// Takes the levels from an existence test of the control file at p_szPath:
// the defaults when it is not there, else what the file holds.
void takeControlFile(const char* p_szPath, bool p_bPresent);

// True when a trace of this kind would print now: one existence test of the
// control file, as every trace makes. The test is made in the caller's own
// frame, and the trace macros print only after it: on return from a system
// call the processor has lost its predictions of the returns still to come,
// so every frame left open across the test costs a mispredicted return.
inline bool traceEnabled(TraceKind p_eKind) {
    const char* szPath = rememberedControlFile();
    if (szPath == nullptr)
        updateDebugLevel();
    else
        takeControlFile(szPath, 0 == access(szPath, F_OK));
    return g_nDebugLevel.load(std::memory_order_relaxed) > (kTraceInfo == p_eKind ? 6 : 5);
}

}  // namespace sensordiag

// Source file name of a call site, without its directories.
#ifdef __FILE_NAME__
#define SNS_FILE __FILE_NAME__
#else
#define SNS_FILE __FILE__
#endif

// Arguments are evaluated only for a trace that prints. SNS_PRINT_KIND prints
// for a caller that asked traceEnabled itself.
#define SNS_PRINT_KIND(kind, colour, fmt, ...) \
    sensordiag::print(kind, colour, SNS_FILE, __func__, __LINE__, fmt, ##__VA_ARGS__)
#define SNS_TRACE_KIND(kind, colour, fmt, ...)                              \
    do {                                                                    \
        if (sensordiag::traceEnabled(kind)) SNS_PRINT_KIND(kind, colour, fmt, ##__VA_ARGS__); \
    } while (0)
#define SNS_TRACE_ERR(fmt, ...) SNS_TRACE_KIND(sensordiag::kTraceError, 0, fmt, ##__VA_ARGS__)
#define SNS_TRACE_DBG(fmt, ...) SNS_TRACE_KIND(sensordiag::kTraceDebug, 0, fmt, ##__VA_ARGS__)
#define SNS_TRACE_DBG_C(colour, fmt, ...) SNS_TRACE_KIND(sensordiag::kTraceDebug, colour, fmt, ##__VA_ARGS__)
#define SNS_TRACE_INFO(fmt, ...) \
    SNS_TRACE_KIND(sensordiag::kTraceInfo, sensordiag::kColourMagenta, fmt, ##__VA_ARGS__)
#define SNS_TRACE(colour, fmt, ...) SNS_TRACE_KIND(sensordiag::kTracePlain, colour, fmt, ##__VA_ARGS__)
#define SNS_WARN(fmt, ...) sensordiag::warning(SNS_FILE, __func__, __LINE__, fmt, ##__VA_ARGS__)
#define SNS_MESSAGE(fmt, ...) sensordiag::message(SNS_FILE, __func__, __LINE__, fmt, ##__VA_ARGS__)

// Checks cond; when false makes the assertion report with the stringised
// condition as the expression text. Evaluates to cond.
#define SNS_ASSERT(cond, fmt, ...) SNS_ASSERT_TEXT(cond, #cond, fmt, ##__VA_ARGS__)
// The same with an explicit expression text, for sites whose reported
// expression differs from the code that checks it.
#define SNS_ASSERT_TEXT(cond, text, fmt, ...)                                                          \
    (__extension__({                                                                                  \
        const bool bRet_ = static_cast<bool>(cond);                                                   \
        if (!bRet_)                                                                                   \
            sensordiag::assertReport(text, SNS_FILE, __func__, __PRETTY_FUNCTION__, __LINE__, fmt, ##__VA_ARGS__); \
        bRet_;                                                                                        \
    }))

#endif
