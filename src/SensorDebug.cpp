#include "SensorDiag.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/NorvFile.h"
#include "platform/NorvLogger.h"
#include "SensorHostNeeds.h"
#include "SensorStorage.h"

// The C library's assertion routine; <assert.h> declares it only without NDEBUG,
// and a failed check must be able to abort in every build.
extern "C" void __assert_fail(const char* p_szAssertion, const char* p_szFile, unsigned int p_nLine,
                              const char* p_szFunction) noexcept __attribute__((noreturn));

CALVETTA_API std::atomic<int> g_nDebugLevel(1);
CALVETTA_API std::atomic<bool> g_bEnAssert(false);

namespace {

const int kLogMaxSize = 10240;
const int kLogMaxFiles = 3;

const char* const kTagAssert = "[sensor assert]";
const char* const kTagWarn = "[sensor warn]";

// Room for a resolved camera path; lives on the stack so a trace below its
// level allocates nothing.
const size_t kPathSize = 4096;

int level() { return g_nDebugLevel.load(std::memory_order_relaxed); }

// ReadOneLine drops the line end already; a stray one left over is no content.
bool isEmptyLine(const std::string& p_strLine) {
    return p_strLine.empty() || p_strLine == "\r" || p_strLine == "\n" || p_strLine == "\r\n";
}

int threshold(sensordiag::TraceKind p_eKind) { return p_eKind == sensordiag::kTraceInfo ? 6 : 5; }

const char* tagOf(sensordiag::TraceKind p_eKind) {
    switch (p_eKind) {
    case sensordiag::kTraceError: return "[sensor err]";
    case sensordiag::kTraceDebug: return "[sensor dbg]";
    case sensordiag::kTraceInfo: return "[sensor info]";
    default: return nullptr;
    }
}

void colourOn(int p_nColour) { printf("\033[%dm\033[%dm", 0, p_nColour); }
void colourOff() { printf("\033[0m"); }

void printHeader(const char* p_szTag, const char* p_szFile, const char* p_szFunc, int p_nLine) {
    printf("%s file:%s fun:%s line:%d\n", p_szTag, p_szFile, p_szFunc, p_nLine);
}

// One logging block: its own logger on the error log, closed at the end of the scope.
class ErrorLog {
public:
    ErrorLog() : m_bReady(false) {
        char szPath[kPathSize];
        // A root too long for the buffer would name another file; log nothing then.
        m_bReady = hostneeds::resolve(storage::kErrorLogFile, szPath, sizeof(szPath));
        if (m_bReady) m_objLogger.init(szPath, kLogMaxSize, kLogMaxFiles);
    }
    ErrorLog(const ErrorLog&) = delete;
    ErrorLog& operator=(const ErrorLog&) = delete;

    void header(const char* p_szTag, const char* p_szFile, const char* p_szFunc, int p_nLine) {
        char szText[sensordiag::kComposeSize];
        snprintf(szText, sizeof(szText), "file:%s fun:%s line:%d\n", p_szFile, p_szFunc, p_nLine);
        write(p_szTag, szText);
    }
    void formatted(const char* p_szTag, const char* p_szFmt, va_list p_args) {
        char szText[sensordiag::kComposeSize];
        // vsnprintf cuts what does not fit and always terminates.
        vsnprintf(szText, sizeof(szText), p_szFmt, p_args);
        write(p_szTag, szText);
    }
    void write(const char* p_szTag, const char* p_szText) {
        if (m_bReady) m_objLogger.writeLog(p_szTag, p_szText);
    }

private:
    NorvLogger m_objLogger;
    bool m_bReady;
};

// Warning and message report: console block, then the two log entries.
void report(int p_nAbove, const char* p_szTag, const char* p_szFile, const char* p_szFunc, int p_nLine,
            const char* p_szFmt, va_list p_args) {
    updateDebugLevel();
    if (level() <= p_nAbove) return;
    va_list argsLog;
    va_copy(argsLog, p_args);
    colourOn(sensordiag::kColourDefault);
    printHeader(p_szTag, p_szFile, p_szFunc, p_nLine);
    vprintf(p_szFmt, p_args);
    colourOff();
    {
        ErrorLog objLog;
        objLog.header(p_szTag, p_szFile, p_szFunc, p_nLine);
        objLog.formatted(p_szTag, p_szFmt, argsLog);
    }
    va_end(argsLog);
}

}  // namespace

CALVETTA_API void updateDebugLevel() {
    char szPath[kPathSize];
    // A cut path is not the control file; keep the levels as they are.
    if (!hostneeds::resolve(storage::kDebugControlFile, szPath, sizeof(szPath))) return;
    if (access(szPath, F_OK) != 0) {
        g_nDebugLevel.store(1, std::memory_order_relaxed);
        g_bEnAssert.store(false, std::memory_order_relaxed);
        return;
    }
    NorvFile objFile;
    if (!objFile.open(szPath, NorvFile::modeRead)) return;
    const std::string strLevel = NorvFile::ReadOneLine(objFile.getFileHandle());
    g_nDebugLevel.store(isEmptyLine(strLevel) ? 1 : atoi(strLevel.c_str()), std::memory_order_relaxed);
    const std::string strAssert = NorvFile::ReadOneLine(objFile.getFileHandle());
    g_bEnAssert.store(!isEmptyLine(strAssert) && atoi(strAssert.c_str()) != 0, std::memory_order_relaxed);
    objFile.close();
}

namespace sensordiag {

bool traceEnabled(TraceKind p_eKind) {
    updateDebugLevel();
    return level() > threshold(p_eKind);
}

void trace(TraceKind p_eKind, int p_nColour, const char* p_szFile, const char* p_szFunc, int p_nLine,
           const char* p_szFmt, ...) {
    if (!traceEnabled(p_eKind)) return;
    colourOn(p_nColour);
    const char* szTag = tagOf(p_eKind);
    if (szTag != nullptr) printHeader(szTag, p_szFile, p_szFunc, p_nLine);
    va_list args;
    va_start(args, p_szFmt);
    vprintf(p_szFmt, args);
    va_end(args);
    colourOff();
}

void warning(const char* p_szFile, const char* p_szFunc, int p_nLine, const char* p_szFmt, ...) {
    va_list args;
    va_start(args, p_szFmt);
    report(3, kTagWarn, p_szFile, p_szFunc, p_nLine, p_szFmt, args);
    va_end(args);
}

void message(const char* p_szFile, const char* p_szFunc, int p_nLine, const char* p_szFmt, ...) {
    va_list args;
    va_start(args, p_szFmt);
    report(-1, kTagAssert, p_szFile, p_szFunc, p_nLine, p_szFmt, args);
    va_end(args);
}

void assertReport(const char* p_szExpr, const char* p_szFile, const char* p_szFunc, const char* p_szSignature,
                  int p_nLine, const char* p_szFmt, ...) {
    updateDebugLevel();
    if (level() >= 0) {
        colourOn(kColourRed);
        printHeader(kTagAssert, p_szFile, p_szFunc, p_nLine);
        printf("%s   ~~~Assertion failed.\n", p_szExpr);
        colourOff();
        ErrorLog objLog;
        objLog.header(kTagAssert, p_szFile, p_szFunc, p_nLine);
        char szText[kComposeSize];
        snprintf(szText, sizeof(szText), "%s   ~~~Assertion failed.\n", p_szExpr);
        objLog.write(kTagAssert, szText);
    }

    updateDebugLevel();
    if (level() >= 0) {
        va_list args;
        va_start(args, p_szFmt);
        va_list argsLog;
        va_copy(argsLog, args);
        colourOn(kColourRed);
        vprintf(p_szFmt, args);
        colourOff();
        {
            ErrorLog objLog;
            objLog.formatted(kTagAssert, p_szFmt, argsLog);
        }
        va_end(argsLog);
        va_end(args);
    }

    if (g_bEnAssert.load(std::memory_order_relaxed)) {
        // The report is still in stdio's buffer when stdout is not a terminal;
        // the abort would drop it.
        fflush(stdout);
        __assert_fail("bRet", p_szFile, static_cast<unsigned int>(p_nLine), p_szSignature);
    }
}

}  // namespace sensordiag
