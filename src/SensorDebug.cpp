#include "SensorDiag.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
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

namespace {

// The control file's real path, resolved again only when the host root
// changes: every trace asks for it. The paths are kept process-wide, one entry
// per root seen, each written once before it is published and never changed
// after, so a trace reads them without a lock and without thread-local
// storage (which a shared library reaches only through a call of the dynamic
// loader). Only a root not seen before takes the lock; plain data, so nothing
// is constructed or allocated.
class ControlFilePath {
public:
    // Constant-initialised: traces made while other globals are constructed find it ready.
    constexpr ControlFilePath() = default;
    // The real path, or null when it cannot be resolved or the root is not
    // remembered (too long, or more roots than entries).
    const char* remembered() { return lookup().szPath; }
    // The real path, or null when it cannot be resolved; p_szLong (kPathSize
    // bytes) holds it for a root not remembered, resolved at every trace.
    const char* get(char* p_szLong) {
        const Lookup stFound = lookup();
        if (stFound.szPath != nullptr || stFound.bRemembered) return stFound.szPath;
        return hostneeds::resolve(storage::kDebugControlFile, p_szLong, kPathSize) ? p_szLong : nullptr;
    }

private:
    // Roots are short; a longer one is simply not remembered.
    static constexpr size_t kRootCacheSize = 240;
    static constexpr size_t kPathCacheSize = kRootCacheSize + sizeof(storage::kDebugControlFile) + 1;
    // A process meets one root, a test or the simulator a few.
    static constexpr size_t kEntryCount = 8;

    struct Entry {
        bool bResolved;
        char szRoot[kRootCacheSize];
        char szPath[kPathCacheSize];
    };
    struct Lookup {
        const char* szPath;
        bool bRemembered;
    };

    static Lookup answer(const Entry* p_pEntry) { return Lookup{p_pEntry->bResolved ? p_pEntry->szPath : nullptr, true}; }
    // Equal up to and with the entry's terminator: the same root.
    static bool holds(const Entry* p_pEntry, const char* p_szRoot) {
        return p_pEntry != nullptr && 0 == strncmp(p_szRoot, p_pEntry->szRoot, kRootCacheSize);
    }

    Lookup lookup() {
        const char* szRoot = hostneeds::fileRootText();
        const Entry* pCurrent = m_pCurrent.load(std::memory_order_acquire);
        if (holds(pCurrent, szRoot)) return answer(pCurrent);
        return remember(szRoot);
    }

    // A root other than the current one's: its entry, made if need be.
    Lookup remember(const char* p_szRoot) {
        std::lock_guard<std::mutex> objLock(m_objMutex);
        for (size_t i = 0; i < m_nEntries; ++i) {
            if (!holds(&m_aEntries[i], p_szRoot)) continue;
            m_pCurrent.store(&m_aEntries[i], std::memory_order_release);
            return answer(&m_aEntries[i]);
        }
        const size_t nRootLen = strlen(p_szRoot);
        if (nRootLen >= kRootCacheSize || m_nEntries == kEntryCount) return Lookup{nullptr, false};
        Entry& stEntry = m_aEntries[m_nEntries++];
        memcpy(stEntry.szRoot, p_szRoot, nRootLen + 1);
        stEntry.bResolved = hostneeds::resolve(storage::kDebugControlFile, stEntry.szPath, sizeof(stEntry.szPath));
        m_pCurrent.store(&stEntry, std::memory_order_release);
        return answer(&stEntry);
    }

    std::atomic<const Entry*> m_pCurrent{nullptr};
    std::mutex m_objMutex;
    size_t m_nEntries = 0;  // guarded by m_objMutex; entries below it are never written again
    Entry m_aEntries[kEntryCount] = {};
};

ControlFilePath g_objControlFile;

// What a look at the control file found.
enum class ControlFile { kUnreadable, kRead, kTooLong };

// The control file holds two short lines; a file that fills this buffer is
// read line by line instead.
constexpr size_t kControlFileRead = 256;

// A control file that is there: one open, one read and one close, the whole
// file into p_szText (NUL-terminated, p_nLen bytes).
ControlFile readPresentControlFile(const char* p_szPath, char (&p_szText)[kControlFileRead + 1], size_t& p_nLen) {
    // A file that is there but cannot be opened keeps the levels.
    const int nFd = ::open(p_szPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (nFd < 0) return ControlFile::kUnreadable;
    // Only a regular file holds levels: a FIFO would block every trace.
    struct stat stInfo;
    if (0 != fstat(nFd, &stInfo) || !S_ISREG(stInfo.st_mode)) {
        ::close(nFd);
        return ControlFile::kUnreadable;
    }
    p_nLen = 0;
    bool bFailed = false;
    while (p_nLen < kControlFileRead) {
        const size_t nWant = kControlFileRead - p_nLen;
        const ssize_t nGot = ::read(nFd, p_szText + p_nLen, nWant);
        if (nGot < 0 && EINTR == errno) continue;
        // A directory at the path reads as an error: no file to take levels from.
        if (nGot < 0) bFailed = true;
        if (nGot <= 0) break;
        p_nLen += static_cast<size_t>(nGot);
        // A regular file reads short only at its end.
        if (static_cast<size_t>(nGot) < nWant) break;
    }
    ::close(nFd);
    p_szText[p_nLen] = '\0';
    if (bFailed) return ControlFile::kUnreadable;
    return p_nLen < kControlFileRead ? ControlFile::kRead : ControlFile::kTooLong;
}

// A line of the text from p_nBegin: up to the next "\n" or the end, without
// its "\n" or "\r\n". p_nNext is where the next line begins.
struct TextLine {
    size_t nBegin;
    size_t nLen;
    size_t nNext;
};

TextLine lineAt(const char* p_szText, size_t p_nLen, size_t p_nBegin) {
    const char* pBegin = p_szText + p_nBegin;
    const void* pEnd = memchr(pBegin, '\n', p_nLen - p_nBegin);
    if (pEnd == nullptr) return TextLine{p_nBegin, p_nLen - p_nBegin, p_nLen};
    size_t nLineLen = static_cast<size_t>(static_cast<const char*>(pEnd) - pBegin);
    const size_t nNext = p_nBegin + nLineLen + 1;
    if (nLineLen > 0 && '\r' == pBegin[nLineLen - 1]) --nLineLen;
    return TextLine{p_nBegin, nLineLen, nNext};
}

bool isEmptyLine(const TextLine& p_stLine, const char* p_szText) {
    return 0 == p_stLine.nLen || (1 == p_stLine.nLen && '\r' == p_szText[p_stLine.nBegin]);
}

void takeLevels(bool p_bLevelEmpty, int p_nLevel, bool p_bAssertEmpty, int p_nAssert) {
    g_nDebugLevel.store(p_bLevelEmpty ? 1 : p_nLevel, std::memory_order_relaxed);
    g_bEnAssert.store(!p_bAssertEmpty && p_nAssert != 0, std::memory_order_relaxed);
}

// The levels from the file's first two lines, as atoi reads them.
void takeLevelsFrom(char* p_szText, size_t p_nLen) {
    const TextLine stLevel = lineAt(p_szText, p_nLen, 0);
    const TextLine stAssert = lineAt(p_szText, p_nLen, stLevel.nNext);
    const bool bLevelEmpty = isEmptyLine(stLevel, p_szText);
    const bool bAssertEmpty = isEmptyLine(stAssert, p_szText);
    // Ends the lines in place; the second begins after the first's "\n".
    p_szText[stLevel.nBegin + stLevel.nLen] = '\0';
    p_szText[stAssert.nBegin + stAssert.nLen] = '\0';
    takeLevels(bLevelEmpty, atoi(p_szText + stLevel.nBegin), bAssertEmpty, atoi(p_szText + stAssert.nBegin));
}

// A control file longer than the buffer: its lines, however long.
void takeLevelsFromLongFile(const char* p_szPath) {
    NorvFile objFile;
    if (!storage::openForReading(objFile, p_szPath)) return;
    const std::string strLevel = NorvFile::ReadOneLine(objFile.getFileHandle());
    const std::string strAssert = NorvFile::ReadOneLine(objFile.getFileHandle());
    takeLevels(isEmptyLine(strLevel), atoi(strLevel.c_str()), isEmptyLine(strAssert), atoi(strAssert.c_str()));
    objFile.close();
}

}  // namespace

CALVETTA_API void updateDebugLevel() {
    // A cut path is not the control file; keep the levels as they are.
    char szLongPath[kPathSize];
    const char* szPath = g_objControlFile.get(szLongPath);
    if (szPath == nullptr) return;
    sensordiag::takeControlFile(szPath, 0 == access(szPath, F_OK));
}

namespace sensordiag {

const char* rememberedControlFile() { return g_objControlFile.remembered(); }

void takeControlFile(const char* p_szPath, bool p_bPresent) {
    if (!p_bPresent) {
        takeLevels(true, 1, true, 0);
        return;
    }
    char szText[kControlFileRead + 1];
    size_t nLen = 0;
    switch (readPresentControlFile(p_szPath, szText, nLen)) {
        case ControlFile::kUnreadable: return;
        case ControlFile::kRead: takeLevelsFrom(szText, nLen); return;
        case ControlFile::kTooLong: takeLevelsFromLongFile(p_szPath); return;
    }
}

void print(TraceKind p_eKind, int p_nColour, const char* p_szFile, const char* p_szFunc, int p_nLine,
           const char* p_szFmt, ...) {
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
