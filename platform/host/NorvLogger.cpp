// Host rotating logger. Each entry opens, appends and closes the file, so any
// number of short-lived logger objects can share one log. An entry is
// "<YYYY-MM-DD HH:MM:SS> <tag> <text>" ending in one line feed (a line feed
// that ends the text is not doubled); p_nMaxSize is the size a file may reach
// and p_nMaxFiles the files kept in all (path, path.1, ..., path.(n-1)): when an
// entry would take the file past the limit, path.(n-2) -> path.(n-1), ...,
// path -> path.1 first.
#include "platform/NorvLogger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/NorvTime.h"

namespace {

// One lock for every logger of the process: two objects logging to the same
// file must not both rotate it for one overflow.
std::mutex& logMutex() {
    static std::mutex s_objMutex;
    return s_objMutex;
}

std::string rotatedName(const std::string& p_strPath, int p_nIndex) {
    return p_strPath + "." + std::to_string(p_nIndex);
}

// path.(n-2) -> path.(n-1), ..., path -> path.1; with one file in all the log
// just starts again.
void rotate(const std::string& p_strPath, int p_nMaxFiles) {
    if (p_nMaxFiles <= 1) {
        ::unlink(p_strPath.c_str());
        return;
    }
    for (int i = p_nMaxFiles - 1; i >= 2; --i)
        ::rename(rotatedName(p_strPath, i - 1).c_str(), rotatedName(p_strPath, i).c_str());
    ::rename(p_strPath.c_str(), rotatedName(p_strPath, 1).c_str());
}

}  // namespace

struct NorvLogger::Impl {
    std::string strPath;
    int nMaxSize = 0;
    int nMaxFiles = 0;
};

NorvLogger::NorvLogger() : m_pImpl(new Impl) {}

NorvLogger::~NorvLogger() { delete m_pImpl; }

bool NorvLogger::init(const char* p_szPath, int p_nMaxSize, int p_nMaxFiles) {
    if (p_szPath == nullptr || '\0' == p_szPath[0] || p_nMaxSize <= 0 || p_nMaxFiles <= 0) {
        m_pImpl->strPath.clear();
        return false;
    }
    m_pImpl->strPath = p_szPath;
    m_pImpl->nMaxSize = p_nMaxSize;
    m_pImpl->nMaxFiles = p_nMaxFiles;
    return true;
}

void NorvLogger::writeLog(const char* p_szTag, const char* p_szText) {
    const std::string& strPath = m_pImpl->strPath;
    if (strPath.empty()) return;
    if (p_szTag == nullptr) p_szTag = "";
    if (p_szText == nullptr) p_szText = "";

    const NorvDateTime stNow = NorvDeviceTime::getCurrentTime();
    char szStamp[40];  // six u16 fields at most 36 bytes
    snprintf(szStamp, sizeof(szStamp), "%04u-%02u-%02u %02u:%02u:%02u", static_cast<unsigned>(stNow.year),
             static_cast<unsigned>(stNow.month), static_cast<unsigned>(stNow.day), static_cast<unsigned>(stNow.hour),
             static_cast<unsigned>(stNow.minute), static_cast<unsigned>(stNow.second));
    std::string strEntry = szStamp;
    strEntry += ' ';
    strEntry += p_szTag;
    strEntry += ' ';
    strEntry += p_szText;
    if (strEntry.back() != '\n') strEntry += '\n';

    std::lock_guard<std::mutex> objLock(logMutex());
    struct stat stInfo;
    const INT64 nSize = 0 == ::stat(strPath.c_str(), &stInfo) ? static_cast<INT64>(stInfo.st_size) : 0;
    // An entry larger than the limit still goes into a fresh file; rotating
    // an empty file for it would only push out older logs.
    if (nSize > 0 && nSize + static_cast<INT64>(strEntry.size()) > m_pImpl->nMaxSize) rotate(strPath, m_pImpl->nMaxFiles);

    // Not through NorvFile: the power-loss simulation is for the files a test
    // writes on purpose, and a report logged on the way must not use it up.
    const int nFd = ::open(strPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (nFd < 0) return;
    const char* p = strEntry.data();
    size_t nLeft = strEntry.size();
    while (nLeft > 0) {
        const ssize_t nDone = ::write(nFd, p, nLeft);
        if (nDone <= 0) break;
        p += nDone;
        nLeft -= static_cast<size_t>(nDone);
    }
    ::close(nFd);
}
