// Whole-file helpers, the scheme files and the version stamp.
//
// Files are replaced, never rewritten in place: the data goes to
// "<target>.tmp", which is flushed to storage and renamed over the target, and
// then the directory is flushed. A power cut at any point leaves the target with
// either its old or its new content in full. File names passed in are real paths.
#include "SensorFile.h"

#include <unistd.h>

#include <climits>
#include <cstdio>

#include "SensorDefs.h"
#include "platform/NorvFile.h"
#include "platform/NorvMutex.h"
#include "SensorDiag.h"
#include "SensorHostNeeds.h"

namespace {

constexpr bool kLittleEndianHost = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

const char* const kVersionFile = "/mnt/mtd/code/config_file/snsversion.cfg";

// Bytes read by the last keyValFromFile of this thread.
thread_local int t_nLastReadBytes = 0;
// Whether the last saveToFile of this thread put its data in place.
thread_local bool t_bLastSaveReplaced = false;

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

// Opens "<target>.tmp" afresh for writing, its name in p_szTemp. The caller
// reports a failure, so that the report names the caller.
bool openTemp(NorvFile& p_objFile, const char* p_szTarget, char (&p_szTemp)[PATH_MAX]) {
    return tempNameOf(p_szTarget, p_szTemp, sizeof(p_szTemp)) &&
           p_objFile.open(p_szTemp, NorvFile::modeWrite | NorvFile::modeTruncate);
}

// Puts the written temporary file in place of the target, or removes it when
// the write was incomplete or a step fails; the target then keeps its old content.
// True when the target was replaced. Every failed step is an assertion report,
// so it reaches the error log whatever the debug level (an incomplete write
// has been reported by the caller's length check).
bool finishReplace(NorvFile& p_objFile, const char* p_szTemp, const char* p_szTarget, bool p_bComplete) {
    const bool bSynced = p_bComplete && SNS_ASSERT_TEXT(hostneeds::syncFile(p_objFile), "file.sync()", "file_name(%s)\n", p_szTarget);
    p_objFile.close();
    const bool bPlaced = bSynced && SNS_ASSERT_TEXT(hostneeds::renameFile(p_szTemp, p_szTarget),
                                                    "NorvFile::renameFile(szTemp, file_name)", "file_name(%s)\n",
                                                    p_szTarget);
    if (!bPlaced) {
        ::unlink(p_szTemp);
        return false;
    }
    // The new content is in place; without the directory flush a power cut may
    // still bring back the old file, which is as consistent.
    SNS_ASSERT_TEXT(hostneeds::syncDirectoryOf(p_szTarget), "NorvFile::syncDirectoryOf(file_name)", "file_name(%s)\n",
                    p_szTarget);
    return true;
}

void putLe32(unsigned char* p_pOut, u32 p_nValue) {
    p_pOut[0] = static_cast<unsigned char>(p_nValue);
    p_pOut[1] = static_cast<unsigned char>(p_nValue >> 8);
    p_pOut[2] = static_cast<unsigned char>(p_nValue >> 16);
    p_pOut[3] = static_cast<unsigned char>(p_nValue >> 24);
}

u32 getLe32(const unsigned char* p_pIn) {
    return static_cast<u32>(p_pIn[0]) | static_cast<u32>(p_pIn[1]) << 8 | static_cast<u32>(p_pIn[2]) << 16 |
           static_cast<u32>(p_pIn[3]) << 24;
}

// Records per chunk of the byte-order conversion on big-endian hosts.
constexpr u32 kChunkRecords = 64;

// Reads up to p_nBytes of little-endian records into p_pKeyval on a big-endian
// host. Byte i of the file lands where a straight copy puts it on the target,
// so a file that ends inside a field replaces only that field's low bytes.
u32 readRecordsConverted(NorvFile& p_objFile, KeyVal* p_pKeyval, u32 p_nBytes) {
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

// Writes p_nCount records as little-endian on a big-endian host.
u32 writeRecordsConverted(NorvFile& p_objFile, const KeyVal* p_pKeyval, u32 p_nCount) {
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

}  // namespace

int keyValLastReadBytes() { return t_nLastReadBytes; }

INT64 getFileLen(const char* file_name) {
    NorvFile file;
    SNS_ASSERT(file.open(file_name), "file_name(%s)", file_name);
    return file.getLength();
}

int loadFromFile(const char* file_name, char* data, INT64 p_nLen) {
    SNS_TRACE_DBG_C(sensordiag::kColourWhite, "open file:%s\n", file_name);
    // A negative count would become a read of up to 4 GiB into the buffer.
    if (p_nLen < 0) return -1;
    NorvFile file;
    if (!file.open(file_name, NorvFile::modeRead)) return -1;
    const u32 nRead = file.read(data, static_cast<u32>(p_nLen));
    if (static_cast<INT64>(nRead) != p_nLen) return -1;
    file.close();
    return static_cast<int>(nRead);
}

int saveToFile(char* file_name, char* data, INT64 p_nLen) {
    t_bLastSaveReplaced = false;
    NorvMutexManager objLock(replaceMutex(), __FILE__, __LINE__);
    char szTemp[PATH_MAX];
    NorvFile file;
    const bool bOpen = openTemp(file, file_name, szTemp);
    SNS_ASSERT_TEXT(bOpen, "file.open(file_name, NorvFile::modeWrite | NorvFile::modeTruncate)", "file_name(%s)\n",
                    file_name);
    // A negative count writes nothing (it would read far past the data), and
    // is then reported as a short write.
    const u32 nSize = file.write(data, p_nLen < 0 ? 0u : static_cast<u32>(p_nLen));
    const bool bComplete = SNS_ASSERT_TEXT(static_cast<INT64>(nSize) == p_nLen,
                                           "file_len == (nSize=file.write(data, file_len))", "file_len(%d)\n",
                                           static_cast<int>(p_nLen));
    t_bLastSaveReplaced = bOpen && finishReplace(file, szTemp, file_name, bComplete);
    return static_cast<int>(nSize);
}

int keyValFromFile(char* file_name, KeyVal* p_pKeyval, u32 p_nKeyValNum) {
    t_nLastReadBytes = 0;
    NorvFile file;
    SNS_ASSERT(file.open(file_name), "file_name(%s)\n", file_name);
    const u32 nWant = static_cast<u32>(sizeof(KeyVal)) * p_nKeyValNum;
    u32 nSize = 0;
    if (kLittleEndianHost) {
        nSize = file.read(p_pKeyval, nWant);
    } else {
        nSize = readRecordsConverted(file, p_pKeyval, nWant);
    }
    t_nLastReadBytes = static_cast<int>(nSize);
    SNS_ASSERT_TEXT(nSize == nWant, "nSize == sizeof(KeyVal)*p_nKeyValNum",
                    "file_name(%s) nSize(%d) sizeof(KeyVal) = %d, p_nKeyValNum(%d)\n", file_name,
                    static_cast<int>(nSize), static_cast<int>(sizeof(KeyVal)), static_cast<int>(p_nKeyValNum));
    file.close();
    return SNS_SUCCESS;
}

int keyValToFile(char* file_name, KeyVal* p_pKeyval, u32 p_nKeyValSum) {
    NorvMutexManager objLock(replaceMutex(), __FILE__, __LINE__);
    char szTemp[PATH_MAX];
    NorvFile file;
    const bool bOpen = openTemp(file, file_name, szTemp);
    SNS_ASSERT_TEXT(bOpen, "file.open(file_name, NorvFile::modeWrite | NorvFile::modeTruncate)", "file_name(%s)\n",
                    file_name);
    const u32 nWant = static_cast<u32>(sizeof(KeyVal)) * p_nKeyValSum;
    u32 nSize = 0;
    if (kLittleEndianHost) {
        nSize = file.write(p_pKeyval, nWant);
    } else {
        nSize = writeRecordsConverted(file, p_pKeyval, p_nKeyValSum);
    }
    const bool bComplete = SNS_ASSERT_TEXT(nSize == nWant, "nSize == sizeof(KeyVal)*p_nKeyValSum",
                                           "nSize(%d) sizeof(KeyVal) = %d, p_nKeyValNum(%d)\n",
                                           static_cast<int>(nSize), static_cast<int>(sizeof(KeyVal)),
                                           static_cast<int>(p_nKeyValSum));
    const bool bStored = bOpen && finishReplace(file, szTemp, file_name, bComplete);
    return bStored ? SNS_SUCCESS : SNS_ERR_NOT_STORED;
}

void removeReplaceLeftover(const char* p_szTarget) {
    NorvMutexManager objLock(replaceMutex(), __FILE__, __LINE__);
    char szTemp[PATH_MAX];
    if (tempNameOf(p_szTarget, szTemp, sizeof(szTemp))) ::unlink(szTemp);
}


// The stamp's real path; a path that does not fit is reported and the stamp
// then counts as unreadable and unwritable, as after a failed open.
bool versionFile(char (&p_szPath)[PATH_MAX]) {
    return SNS_ASSERT(hostneeds::resolve(kVersionFile, p_szPath, sizeof(p_szPath)), "camera path(%s)\n", kVersionFile);
}

void removeVersionLeftover() {
    char szPath[PATH_MAX];
    if (versionFile(szPath)) removeReplaceLeftover(szPath);
}

int getVersion(u32* p_pnVersion) {
    char szPath[PATH_MAX];
    if (!versionFile(szPath)) return -1;
    unsigned char aStamp[4];
    if (loadFromFile(szPath, reinterpret_cast<char*>(aStamp), sizeof(aStamp)) <= 0) return -1;
    *p_pnVersion = getLe32(aStamp);
    return 0;
}

int setVersion(u32 p_nVersion) {
    char szPath[PATH_MAX];
    if (!versionFile(szPath)) return -1;
    unsigned char aStamp[4];
    putLe32(aStamp, p_nVersion);
    // The write count alone would call a stamp that was never put in place
    // (short write, failed sync or rename) stored.
    const int nSize = saveToFile(szPath, reinterpret_cast<char*>(aStamp), sizeof(aStamp));
    return nSize > 0 && t_bLastSaveReplaced ? 0 : -1;
}
