// A second host base library, written only from the contract headers of
// include/platform: the least a firmware's host library must provide for
// libcalvetta.so. No test controls, no file root, no power-safe steps: the
// library's own defaults cover those.
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>

#include "platform/GThread.h"
#include "platform/MachineInfo.h"
#include "platform/ModuleConfigure.h"
#include "platform/NorvFile.h"
#include "platform/NorvLogger.h"
#include "platform/NorvMutex.h"
#include "platform/NorvTime.h"
#include "platform/StringHandler.h"
#include "platform/sy_system.h"

// ---- NorvFile ----

NorvFile::NorvFile() : m_pFile(nullptr) {}
NorvFile::~NorvFile() { close(); }

// An earlier file is closed first, so one object can be opened repeatedly. With both mode bits
// set, write wins over read; with neither, the result is false and the object stays closed.
bool NorvFile::open(const char* p_szPath, int p_nMode) {
    close();
    if (p_szPath == nullptr) return false;
    const char* szMode = nullptr;
    if (p_nMode & modeWrite) {
        struct stat stInfo;
        const bool bExists = 0 == ::stat(p_szPath, &stInfo);
        // "r+b" keeps the old content and starts at offset 0, so writing 10 bytes into a 100-byte
        // file leaves the other 90 in place. That mode fails on a missing file, which is why a new
        // file gets "wb".
        szMode = (p_nMode & modeTruncate) || !bExists ? "wb" : "r+b";
    } else if (p_nMode & modeRead) {
        szMode = "rb";
    }
    if (szMode == nullptr) return false;
    m_pFile = fopen(p_szPath, szMode);
    return m_pFile != nullptr;
}

// The element size is 1, so the result is a byte count. It is short at the end of the file and 0
// when nothing is open.
u32 NorvFile::read(void* p_pBuf, u32 p_nCount) {
    return m_pFile != nullptr ? static_cast<u32>(fread(p_pBuf, 1, p_nCount, m_pFile)) : 0;
}

u32 NorvFile::write(const void* p_pBuf, u32 p_nCount) {
    return m_pFile != nullptr ? static_cast<u32>(fwrite(p_pBuf, 1, p_nCount, m_pFile)) : 0;
}

INT64 NorvFile::getLength() {
    if (m_pFile == nullptr) return 0;
    // Bytes still in the stdio buffer are unknown to fstat, so they are flushed before the size is
    // taken.
    fflush(m_pFile);
    struct stat stInfo;
    return 0 == fstat(fileno(m_pFile), &stInfo) ? static_cast<INT64>(stInfo.st_size) : 0;
}

void NorvFile::close() {
    if (m_pFile != nullptr) fclose(m_pFile);
    // Clearing the pointer lets open() and the destructor call close() again without a second
    // fclose.
    m_pFile = nullptr;
}

// Reads up to the newline and drops it, along with one '\r' before it. A blank line and the end of
// the file both give an empty string; callers tell them apart with feof.
std::string NorvFile::ReadOneLine(FILE* p_pFile) {
    std::string strLine;
    if (p_pFile == nullptr) return strLine;
    // An int, so that EOF stays distinct from a 0xFF byte.
    int c;
    while ((c = getc(p_pFile)) != EOF && c != '\n') strLine += static_cast<char>(c);
    if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
    return strLine;
}

// Starts from the beginning whatever the current position, and appends to the vector without
// clearing it.
bool NorvFile::ReadLines(std::vector<std::string>& p_vecLines) {
    if (m_pFile == nullptr) return false;
    rewind(m_pFile);
    while (!feof(m_pFile)) {
        const std::string strLine = ReadOneLine(m_pFile);
        // Only an empty string at the end of the file is dropped: "a\n\nb\n" gives "a", "" and
        // "b", while the empty read after the last newline is left out.
        if (!strLine.empty() || !feof(m_pFile)) p_vecLines.push_back(strLine);
    }
    return true;
}

// ---- NorvLogger: one line per entry, appended ----

struct NorvLogger::Impl {
    std::string strPath;
};

NorvLogger::NorvLogger() : m_pImpl(new Impl) {}
NorvLogger::~NorvLogger() { delete m_pImpl; }

// Only stores the path; the file is first opened by writeLog(). A null or empty path gives false
// and later entries are dropped.
bool NorvLogger::init(const char* p_szPath, int, int) {
    m_pImpl->strPath = p_szPath != nullptr ? p_szPath : "";
    return !m_pImpl->strPath.empty();
}

// The file is opened and closed for each entry, so the text has left the stdio buffer when the
// call returns.
void NorvLogger::writeLog(const char* p_szTag, const char* p_szText) {
    FILE* pFile = m_pImpl->strPath.empty() ? nullptr : fopen(m_pImpl->strPath.c_str(), "a");
    if (pFile == nullptr) return;
    fprintf(pFile, "%s %s\n", p_szTag != nullptr ? p_szTag : "", p_szText != nullptr ? p_szText : "");
    fclose(pFile);
}

// ---- NorvMutex ----

struct NorvMutex::Impl {
    std::mutex mutex;
};

NorvMutex::NorvMutex() : m_pImpl(new Impl) {}
NorvMutex::~NorvMutex() { delete m_pImpl; }
// std::mutex is not recursive: a thread that holds the lock must not take it again.
void NorvMutex::Lock(const char*, int) { m_pImpl->mutex.lock(); }
void NorvMutex::Unlock(const char*, int) { m_pImpl->mutex.unlock(); }

NorvMutexManager::NorvMutexManager(NorvMutex& p_objMutex, const char* p_szFile, int p_nLine)
    : m_objMutex(p_objMutex), m_szFile(p_szFile), m_nLine(p_nLine) {
    m_objMutex.Lock(m_szFile, m_nLine);
}
NorvMutexManager::~NorvMutexManager() { m_objMutex.Unlock(m_szFile, m_nLine); }

// ---- GThread ----

struct GThread::Impl {
    Impl(const function<int>& p_fnBody, const function<int>& p_fnOnStart, const function<int>& p_fnOnStop)
        : fnBody(p_fnBody), fnOnStart(p_fnOnStart), fnOnStop(p_fnOnStop) {}
    function<int> fnBody;
    function<int> fnOnStart;
    function<int> fnOnStop;
    // Its joinable state doubles as the running flag that start() and stop() test.
    std::thread thread;
    // Atomic because the thread calling stop() writes it while the worker reads it.
    std::atomic<bool> bStop{false};
};

int GThread::emptyFun() { return 0; }

GThread::GThread(const function<int>& p_fnBody, const std::string&, const function<int>& p_fnOnStart,
                 const function<int>& p_fnOnStop)
    : m_pImpl(new Impl(p_fnBody, p_fnOnStart, p_fnOnStop)) {}

// The worker uses the Impl through a raw pointer, so it must be joined before the delete.
// Destroying a joinable std::thread would also end the process.
GThread::~GThread() {
    stop();
    delete m_pImpl;
}

bool GThread::start() {
    // False until stop() has joined the earlier thread; after that the object can be started
    // again.
    if (m_pImpl->thread.joinable()) return false;
    // Cleared before the thread exists; otherwise a restart would find the flag left by stop() and
    // never run the body.
    m_pImpl->bStop = false;
    Impl* pImpl = m_pImpl;
    m_pImpl->thread = std::thread([pImpl] {
        // Both hooks run on the worker thread, and their results are ignored. The flag is tested
        // between body calls, so a stop right after the start may skip the body but still runs
        // both hooks.
        pImpl->fnOnStart();
        while (!pImpl->bStop) pImpl->fnBody();
        pImpl->fnOnStop();
    });
    return true;
}

// Blocks until the current body call and the stop hook have finished, so it must be called from
// another thread. Without a running thread it returns true at once.
bool GThread::stop() {
    if (!m_pImpl->thread.joinable()) return true;
    m_pImpl->bStop = true;
    m_pImpl->thread.join();
    return true;
}

// ---- time ----

void NorvTime::wait(const NorvTime& p_objSpan) {
    // The two parts add up: 1 second and 500000 microseconds sleep for 1.5 seconds.
    std::this_thread::sleep_for(std::chrono::seconds(p_objSpan.m_nSec) + std::chrono::microseconds(p_objSpan.m_nUsec));
}

NorvDateTime NorvDeviceTime::getCurrentTime() {
    const time_t nNow = time(nullptr);
    struct tm stLocal = {};
    localtime_r(&nNow, &stLocal);
    // tm_year counts from 1900 and tm_mon from 0, so 100 becomes 2000 and 0 becomes month 1.
    return NorvDateTime{static_cast<u16>(stLocal.tm_year + 1900), static_cast<u16>(stLocal.tm_mon + 1),
                        static_cast<u16>(stLocal.tm_mday),        static_cast<u16>(stLocal.tm_hour),
                        static_cast<u16>(stLocal.tm_min),         static_cast<u16>(stLocal.tm_sec)};
}

// ---- machine information and module configuration ----

bool SystemInfoParser::parseMachineInfo(const char* p_szPath, MachineInfo& p_objInfo) {
    FILE* pFile = p_szPath != nullptr ? fopen(p_szPath, "r") : nullptr;
    if (pFile == nullptr) return false;
    bool bType = false;
    // The loop ends on an empty read at the end of the file, so a last line without a newline is
    // still parsed.
    for (std::string strLine = NorvFile::ReadOneLine(pFile); !feof(pFile) || !strLine.empty();
         strLine = NorvFile::ReadOneLine(pFile)) {
        const size_t nEq = strLine.find('=');
        if (std::string::npos == nEq) continue;
        // The split is at the first '=', so "a=b=c" gives the value "b=c". Spaces are not trimmed
        // and would make the key differ.
        const std::string strKey = strLine.substr(0, nEq);
        const std::string strValue = strLine.substr(nEq + 1);
        if ("deviceType" == strKey) {
            p_objInfo.setDeviceType(atoi(strValue.c_str()));
            bType = true;
        } else if ("hardwareModel" == strKey) {
            p_objInfo.setHardwareModel(strValue);
        } else if ("hardwareCode" == strKey) {
            p_objInfo.setHardwareCode(strValue);
        }
    }
    fclose(pFile);
    // Only deviceType is required. On false, p_objInfo may already hold a model or code from the
    // lines read.
    return bType;
}

// This host keeps no module configuration file; its host passes the
// configuration to init directly.
bool ModuleConfigureParser::parse(const char*, const std::string&, const std::string&, std::vector<ModuleConfigure>&) {
    return false;
}

// ---- strings and shell ----

void StringHandler::split(const std::string& p_strText, std::vector<std::string>& p_vecPieces,
                          const std::string& p_strSep) {
    size_t nStart = 0;
    // An empty separator would match at every nStart without advancing, so it is ruled out before
    // find().
    for (size_t nAt; !p_strSep.empty() && (nAt = p_strText.find(p_strSep, nStart)) != std::string::npos;
         nStart = nAt + p_strSep.size())
        p_vecPieces.push_back(p_strText.substr(nStart, nAt - nStart));
    // The rest is added even when empty: "a,,b" gives "a", "" and "b", "a," gives "a" and "", and
    // an empty text gives one empty piece.
    p_vecPieces.push_back(p_strText.substr(nStart));
}

int sy_system(const char* p_szCommand, int) {
    const int nStatus = std::system(p_szCommand);
    // system() returns a wait status, not the exit code: a command ending with exit 3 gives 3
    // here. A failed launch or a command killed by a signal gives -1.
    return nStatus != -1 && WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}
