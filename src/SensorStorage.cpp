#include "SensorStorage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "SensorDiag.h"
#include "SensorHostNeeds.h"
#include "platform/MachineInfo.h"
#include "platform/NorvFile.h"
#include "platform/NorvMutex.h"

namespace storage {

// ---- camera paths ----

// The two buffers are written before they are read: snprintf terminates the
// camera path, and the resolution leaves the real path empty when it fails.
CameraPath::CameraPath(const char* p_szCameraPath) : m_bOk(false) {
    snprintf(m_szCamera, sizeof(m_szCamera), "%s", p_szCameraPath);
    resolveReported();
}

CameraPath::CameraPath(const char* p_szPattern, int p_nFirst) : m_bOk(false) {
    snprintf(m_szCamera, sizeof(m_szCamera), p_szPattern, p_nFirst);
    resolveReported();
}

CameraPath::CameraPath(const char* p_szPattern, int p_nFirst, int p_nSecond) : m_bOk(false) {
    snprintf(m_szCamera, sizeof(m_szCamera), p_szPattern, p_nFirst, p_nSecond);
    resolveReported();
}

void CameraPath::resolveReported() {
    m_bOk = SNS_ASSERT(hostneeds::resolve(m_szCamera, m_szReal, sizeof(m_szReal)), "camera path(%s)\n", m_szCamera);
}

bool resolveReported(const char* p_szCameraPath, std::string& p_strReal) {
    return SNS_ASSERT(hostneeds::resolve(p_szCameraPath, p_strReal), "camera path(%s)\n", p_szCameraPath);
}

bool makeDirectoryOf(const char* p_szCameraPath) {
    // The merged style's name is a pattern; its directory is not.
    const CameraPath objPath(p_szCameraPath, 1);
    if (!objPath.ok()) return false;
    char szDir[CameraPath::kCapacity];
    snprintf(szDir, sizeof(szDir), "%s", objPath.real());
    char* pLast = strrchr(szDir, '/');
    if (pLast == nullptr || pLast == szDir) return true;
    *pLast = '\0';
    // Each component from the top; those already there stay as they are.
    for (char* p = szDir + 1;; ++p) {
        const bool bEnd = '\0' == *p;
        if (!bEnd && '/' != *p) continue;
        *p = '\0';
        if (0 == mkdir(szDir, 0755)) hostneeds::syncDirectoryOf(szDir);
        if (bEnd) break;
        *p = '/';
    }
    struct stat stInfo;
    return 0 == stat(szDir, &stInfo) && S_ISDIR(stInfo.st_mode);
}

void loadMachineInfo(MachineInfo& p_objInfo) {
    const CameraPath objPath(kMachineInfoFile);
    // A file that is not there to read (a FIFO would block the parser) leaves
    // the information as a missing file does.
    if (objPath.ok() && isRegularFile(objPath.real())) SystemInfoParser::parseMachineInfo(objPath.real(), p_objInfo);
}

// ---- reading ----

namespace {

// A descriptor of p_szFile opened without blocking, or -1 when it is not a
// regular file that opens for reading.
int openRegular(const char* p_szFile) {
    if (p_szFile == nullptr) return -1;
    const int nFd = ::open(p_szFile, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (nFd < 0) return -1;
    struct stat stInfo;
    if (0 != fstat(nFd, &stInfo) || !S_ISREG(stInfo.st_mode)) {
        ::close(nFd);
        return -1;
    }
    return nFd;
}

bool sameFile(int p_nFdA, int p_nFdB) {
    struct stat stA;
    struct stat stB;
    return 0 == fstat(p_nFdA, &stA) && 0 == fstat(p_nFdB, &stB) && stA.st_dev == stB.st_dev &&
           stA.st_ino == stB.st_ino;
}

}  // namespace

bool isRegularFile(const char* p_szFile) {
    const int nFd = openRegular(p_szFile);
    if (nFd < 0) return false;
    ::close(nFd);
    return true;
}

bool openForReading(NorvFile& p_objFile, const char* p_szFile) {
    p_objFile.close();
    const int nFd = openRegular(p_szFile);
    if (nFd < 0) return false;
    // The file looked at is the one the file class reads.
    bool bOpen = p_objFile.open(p_szFile, NorvFile::modeRead);
    FILE* pFile = p_objFile.getFileHandle();
    if (bOpen && (pFile == nullptr || !sameFile(nFd, fileno(pFile)))) {
        p_objFile.close();
        bOpen = false;
    }
    ::close(nFd);
    return bOpen;
}

// ---- scheme records ----

namespace {

constexpr bool kLittleEndianHost = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// Records per chunk of the byte-order conversion on big-endian hosts.
constexpr u32 kChunkRecords = 64;

void putLe32(unsigned char* p_pOut, u32 p_nValue) {
    p_pOut[0] = static_cast<unsigned char>(p_nValue);
    p_pOut[1] = static_cast<unsigned char>(p_nValue >> 8);
    p_pOut[2] = static_cast<unsigned char>(p_nValue >> 16);
    p_pOut[3] = static_cast<unsigned char>(p_nValue >> 24);
}

}  // namespace

u32 readRecordsLittleEndian(NorvFile& p_objFile, KeyVal* p_pKeyval, u32 p_nBytes) {
    unsigned char aBuf[kChunkRecords * sizeof(KeyVal)];
    u32 nDone = 0;
    while (nDone < p_nBytes) {
        const u32 nWant = p_nBytes - nDone < sizeof(aBuf) ? p_nBytes - nDone : static_cast<u32>(sizeof(aBuf));
        const u32 nGot = p_objFile.read(aBuf, nWant);
        for (u32 i = 0; i < nGot; ++i) {
            const u32 nOffset = nDone + i;
            KeyVal& stRecord = p_pKeyval[nOffset / sizeof(KeyVal)];
            u32& nField = (nOffset % sizeof(KeyVal)) < 4 ? stRecord.key : stRecord.value;
            const u32 nShift = 8 * (nOffset % 4);
            nField = (nField & ~(0xFFu << nShift)) | static_cast<u32>(aBuf[i]) << nShift;
        }
        nDone += nGot;
        if (nGot < nWant) break;
    }
    return nDone;
}

u32 writeRecordsLittleEndian(NorvFile& p_objFile, const KeyVal* p_pKeyval, u32 p_nCount) {
    unsigned char aBuf[kChunkRecords * sizeof(KeyVal)];
    u32 nDone = 0;
    for (u32 nFirst = 0; nFirst < p_nCount; nFirst += kChunkRecords) {
        const u32 nRecords = p_nCount - nFirst < kChunkRecords ? p_nCount - nFirst : kChunkRecords;
        for (u32 i = 0; i < nRecords; ++i) {
            putLe32(aBuf + i * sizeof(KeyVal), p_pKeyval[nFirst + i].key);
            putLe32(aBuf + i * sizeof(KeyVal) + 4, p_pKeyval[nFirst + i].value);
        }
        const u32 nWant = nRecords * static_cast<u32>(sizeof(KeyVal));
        const u32 nGot = p_objFile.write(aBuf, nWant);
        nDone += nGot;
        if (nGot < nWant) break;
    }
    return nDone;
}

u32 readRecords(const char* p_szFile, KeyVal* p_pRecords, u32 p_nCount) {
    const char* file_name = p_szFile;
    NorvFile file;
    SNS_ASSERT_TEXT(openForReading(file, file_name), "file.open(file_name)", "file_name(%s)\n", file_name);
    const u32 nWant = static_cast<u32>(sizeof(KeyVal)) * p_nCount;
    const u32 nSize = kLittleEndianHost ? file.read(p_pRecords, nWant) : readRecordsLittleEndian(file, p_pRecords, nWant);
    SNS_ASSERT_TEXT(nSize == nWant, "nSize == sizeof(KeyVal)*p_nKeyValNum",
                    "file_name(%s) nSize(%d) sizeof(KeyVal) = %d, p_nKeyValNum(%d)\n", file_name,
                    static_cast<int>(nSize), static_cast<int>(sizeof(KeyVal)), static_cast<int>(p_nCount));
    return nSize;
}

RecordStream::RecordStream(const char* p_szFile) { openForReading(m_objFile, p_szFile); }

u32 RecordStream::next(KeyVal* p_pOut, u32 p_nMax) {
    const u32 nWant = static_cast<u32>(sizeof(KeyVal)) * p_nMax;
    const u32 nGot = kLittleEndianHost ? m_objFile.read(p_pOut, nWant) : readRecordsLittleEndian(m_objFile, p_pOut, nWant);
    return nGot / static_cast<u32>(sizeof(KeyVal));
}

// ---- power-safe replacement ----

namespace {

// All replacements share one lock: the temporary name is fixed per target, and
// the version stamp is written by every channel's init.
NorvMutex& replaceMutex() {
    static NorvMutex s_objMutex;
    return s_objMutex;
}

// False when "<target>.tmp" does not fit; the replacement then counts as a
// failed open and the target is not touched.
bool tempNameOf(const char* p_szTarget, char* p_szOut, size_t p_nSize) {
    const int nLen = snprintf(p_szOut, p_nSize, "%s.tmp", p_szTarget);
    return nLen > 0 && static_cast<size_t>(nLen) < p_nSize;
}

// The temporary file of one replacement, opened afresh for writing.
struct TempFile {
    NorvFile objFile;
    char szName[PATH_MAX];
    bool bOpen;
};

// The temporary file is the library's own: whatever stands at its name (a
// leftover of a cut, a link to another file) is removed, never written
// through, and the file is created anew, not following a link. The host's
// file class then opens the file that was created, and only that one.
bool createTemp(TempFile& p_stTemp) {
    ::unlink(p_stTemp.szName);
    const int nFd = ::open(p_stTemp.szName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (nFd < 0) return false;
    bool bOpen = p_stTemp.objFile.open(p_stTemp.szName, NorvFile::modeWrite | NorvFile::modeTruncate);
    FILE* pFile = p_stTemp.objFile.getFileHandle();
    if (bOpen && (pFile == nullptr || !sameFile(nFd, fileno(pFile)))) {
        p_stTemp.objFile.close();
        bOpen = false;
    }
    ::close(nFd);
    return bOpen;
}

bool openTemp(TempFile& p_stTemp, const char* file_name) {
    p_stTemp.bOpen = tempNameOf(file_name, p_stTemp.szName, sizeof(p_stTemp.szName)) && createTemp(p_stTemp);
    return SNS_ASSERT_TEXT(p_stTemp.bOpen, "file.open(file_name, NorvFile::modeWrite | NorvFile::modeTruncate)",
                           "file_name(%s)\n", file_name);
}

// Flushes the written temporary file, puts it in place of the target and
// flushes the directory, and closes the file on the way. Every failed step is
// an assertion report, so it reaches the error log whatever the debug level
// (an incomplete write has been reported by the caller's length check).
ReplaceResult::Outcome placeTemp(TempFile& p_stTemp, const char* file_name, bool p_bComplete) {
    if (!p_bComplete) {
        p_stTemp.objFile.close();
        return ReplaceResult::kIncomplete;
    }
    const bool bSynced =
        SNS_ASSERT_TEXT(hostneeds::syncFile(p_stTemp.objFile), "file.sync()", "file_name(%s)\n", file_name);
    p_stTemp.objFile.close();
    if (!bSynced) return ReplaceResult::kNotSynced;
    if (!SNS_ASSERT_TEXT(hostneeds::renameFile(p_stTemp.szName, file_name), "NorvFile::renameFile(szTemp, file_name)",
                         "file_name(%s)\n", file_name))
        return ReplaceResult::kNotRenamed;
    // Without the directory flush a power cut may still bring back the old
    // file: the new content is in place but not stored.
    if (!SNS_ASSERT_TEXT(hostneeds::syncDirectoryOf(file_name), "NorvFile::syncDirectoryOf(file_name)",
                         "file_name(%s)\n", file_name))
        return ReplaceResult::kNotDirSynced;
    return ReplaceResult::kReplaced;
}

// The target keeps its old content unless the temporary file was put in
// place; a temporary file that was not is removed.
ReplaceResult finishReplace(TempFile& p_stTemp, const char* file_name, u32 p_nWritten, bool p_bComplete) {
    ReplaceResult stResult = {ReplaceResult::kNotOpened, p_nWritten};
    if (!p_stTemp.bOpen) return stResult;
    stResult.eOutcome = placeTemp(p_stTemp, file_name, p_bComplete);
    if (ReplaceResult::kIncomplete == stResult.eOutcome || ReplaceResult::kNotSynced == stResult.eOutcome ||
        ReplaceResult::kNotRenamed == stResult.eOutcome)
        ::unlink(p_stTemp.szName);
    return stResult;
}

}  // namespace

ReplaceResult replaceWithBytes(const char* p_szTarget, const void* p_pData, INT64 p_nLen) {
    const char* file_name = p_szTarget;
    const INT64 file_len = p_nLen;
    NorvMutexManager objLock(replaceMutex(), __FILE__, __LINE__);
    TempFile stTemp;
    openTemp(stTemp, file_name);
    // A negative count writes nothing (it would read far past the data), and
    // is then reported as a short write.
    const u32 nSize = stTemp.objFile.write(p_pData, file_len < 0 ? 0u : static_cast<u32>(file_len));
    const bool bComplete = SNS_ASSERT_TEXT(static_cast<INT64>(nSize) == file_len,
                                           "file_len == (nSize=file.write(data, file_len))", "file_len(%d)\n",
                                           static_cast<int>(file_len));
    return finishReplace(stTemp, file_name, nSize, bComplete);
}

ReplaceResult replaceWithRecords(const char* p_szTarget, const KeyVal* p_pRecords, u32 p_nCount) {
    const char* file_name = p_szTarget;
    NorvMutexManager objLock(replaceMutex(), __FILE__, __LINE__);
    TempFile stTemp;
    openTemp(stTemp, file_name);
    const u32 nWant = static_cast<u32>(sizeof(KeyVal)) * p_nCount;
    const u32 nSize = kLittleEndianHost ? stTemp.objFile.write(p_pRecords, nWant)
                                        : writeRecordsLittleEndian(stTemp.objFile, p_pRecords, p_nCount);
    const bool bComplete = SNS_ASSERT_TEXT(nSize == nWant, "nSize == sizeof(KeyVal)*p_nKeyValSum",
                                           "nSize(%d) sizeof(KeyVal) = %d, p_nKeyValNum(%d)\n",
                                           static_cast<int>(nSize), static_cast<int>(sizeof(KeyVal)),
                                           static_cast<int>(p_nCount));
    return finishReplace(stTemp, file_name, nSize, bComplete);
}

void removeReplaceLeftover(const char* p_szTarget) {
    NorvMutexManager objLock(replaceMutex(), __FILE__, __LINE__);
    char szTemp[PATH_MAX];
    if (tempNameOf(p_szTarget, szTemp, sizeof(szTemp))) ::unlink(szTemp);
}

}  // namespace storage
