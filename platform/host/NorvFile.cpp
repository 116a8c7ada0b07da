// Host file class and the power-loss simulation behind its writes.
#include "platform/NorvFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "HostNeeds.h"
#include "PowerLoss.h"
#include "platform/NorvFileFaults.h"

namespace {

// Fault state; a mutex because the sensor thread may write while a test arms
// or resets a cut.
struct FaultState {
    std::mutex mutex;
    bool bCut = false;
    // Kept apart from nBytesLeft because 0 bytes left is a spent budget, while no budget lets
    // writes through in full.
    bool bByteBudget = false;
    INT64 nBytesLeft = 0;
    NorvFileFaults::Step eStep = NorvFileFaults::stepNone;
    int nStepCallsLeft = 0;
    // A step that fails alone, not a cut.
    NorvFileFaults::Step eFailStep = NorvFileFaults::stepNone;
    int nFailCallsLeft = 0;
};

// Built on first use and shared by the whole process. The reference comes back unlocked, so
// callers take its mutex before they touch the other members.
FaultState& faults() {
    static FaultState s_stFaults;
    return s_stFaults;
}

// Counts one call of p_eStep; true when the power goes at this call.
bool cutsAtThisStep(FaultState& p_stState, NorvFileFaults::Step p_eStep) {
    if (NorvFileFaults::stepNone == p_stState.eStep || p_eStep != p_stState.eStep) return false;
    // Armed with 3, the count goes 2, 1, 0 and the third matching call cuts. The caller holds the
    // state's mutex, so the countdown and the flag change together.
    if (--p_stState.nStepCallsLeft > 0) return false;
    p_stState.bCut = true;
    return true;
}

// Counts one call of p_eStep; true when this call fails alone.
bool failsAtThisStep(FaultState& p_stState, NorvFileFaults::Step p_eStep) {
    if (NorvFileFaults::stepNone == p_stState.eFailStep || p_eStep != p_stState.eFailStep) return false;
    if (--p_stState.nFailCallsLeft > 0) return false;
    // Disarmed after one failure, so a retry of the same step goes through. A cut instead stays in
    // bCut and stops everything after it.
    p_stState.eFailStep = NorvFileFaults::stepNone;
    return true;
}

// One line into p_strLine without its "\n" or "\r\n"; false at the end of the
// stream when nothing was read.
bool readLine(FILE* p_pFile, std::string& p_strLine) {
    p_strLine.clear();
    if (p_pFile == nullptr) return false;
    bool bAny = false;
    // An int, because a char could not tell the byte 0xFF from EOF.
    int c;
    while ((c = getc(p_pFile)) != EOF) {
        bAny = true;
        if ('\n' == c) {
            if (!p_strLine.empty() && '\r' == p_strLine.back()) p_strLine.pop_back();
            return true;
        }
        p_strLine += static_cast<char>(c);
    }
    // A last line without a newline still counts as a line. "a\nb" gives "a", "b", then false;
    // "a\n" gives "a", then false.
    return bAny;
}

}  // namespace

NorvFile::NorvFile() : m_pFile(nullptr) {}

NorvFile::~NorvFile() { close(); }

bool NorvFile::open(const char* p_szPath, int p_nMode) {
    // Drops any file still held, so an object can be reopened; after a failed open it holds none.
    close();
    if (p_szPath == nullptr || '\0' == p_szPath[0]) return false;
    int nFlags;
    const char* szStdioMode;
    if (p_nMode & modeWrite) {
        if (p_nMode & modeTruncate) {
            nFlags = O_WRONLY | O_CREAT | O_TRUNC;
            szStdioMode = "wb";
        } else {
            // Without modeTruncate the old content stays and writing starts at offset 0, over the
            // existing bytes. The descriptor is read-write because fdopen with "r+b" needs both
            // directions.
            nFlags = O_RDWR | O_CREAT;
            szStdioMode = "r+b";
        }
    } else if (p_nMode & modeRead) {
        nFlags = O_RDONLY;
        szStdioMode = "rb";
    } else {
        return false;
    }
    // Must come before ::open, since O_TRUNC empties an existing file during that call. It also
    // runs when the open then fails.
    if (p_nMode & modeWrite) norvhost::powerloss::beforeOpenForWrite(p_szPath);
    // Close-on-exec, so the shell commands of sy_system inherit no open file.
    const int nFd = ::open(p_szPath, nFlags | O_CLOEXEC, 0644);
    if (nFd < 0) return false;
    // A directory opens for reading on Linux; it is no file to read or size.
    struct stat stInfo;
    if (fstat(nFd, &stInfo) != 0 || S_ISDIR(stInfo.st_mode)) {
        ::close(nFd);
        return false;
    }
    m_pFile = fdopen(nFd, szStdioMode);
    if (m_pFile == nullptr) {
        ::close(nFd);
        return false;
    }
    if (p_nMode & modeWrite) norvhost::powerloss::openedForWrite(nFd);
    return true;
}

u32 NorvFile::read(void* p_pBuf, u32 p_nCount) {
    if (m_pFile == nullptr || p_pBuf == nullptr) return 0;
    return static_cast<u32>(fread(p_pBuf, 1, p_nCount, m_pFile));
}

// May write less than asked: with 10 bytes left in the fault budget, a 16-byte write stores 10 and
// returns 10. The budget is charged when bytes enter the stdio buffer, so bytes accepted before a
// cut can still reach the file when the stream is flushed or closed.
u32 NorvFile::write(const void* p_pBuf, u32 p_nCount) {
    if (m_pFile == nullptr || p_pBuf == nullptr) return 0;
    const u32 nAllowed = NorvFileFaults::allowWrite(p_nCount);
    if (0 == nAllowed) return 0;
    return static_cast<u32>(fwrite(p_pBuf, 1, nAllowed, m_pFile));
}

INT64 NorvFile::getLength() {
    if (m_pFile == nullptr) return 0;
    // Bytes still in the stdio buffer are missing from st_size until they are flushed.
    fflush(m_pFile);
    struct stat stInfo;
    if (fstat(fileno(m_pFile), &stInfo) != 0) return 0;
    return static_cast<INT64>(stInfo.st_size);
}

void NorvFile::close() {
    if (m_pFile == nullptr) return;
    fclose(m_pFile);
    m_pFile = nullptr;
}

// Returns an empty string for a blank line and at the end of the stream alike, so the result alone
// does not tell them apart.
std::string NorvFile::ReadOneLine(FILE* p_pFile) {
    std::string strLine;
    readLine(p_pFile, strLine);
    return strLine;
}

bool NorvFile::ReadLines(std::vector<std::string>& p_vecLines) {
    if (m_pFile == nullptr) return false;
    // Reads from the start wherever the position was, and leaves it at the end. Lines are appended
    // to what p_vecLines already holds.
    rewind(m_pFile);
    std::string strLine;
    while (readLine(m_pFile, strLine)) p_vecLines.push_back(strLine);
    return true;
}

int norvhost::syncFile(FILE* p_pFile) {
    if (p_pFile == nullptr) return -1;
    if (!NorvFileFaults::allowStep(NorvFileFaults::stepSync)) return -1;
    // fsync covers only what the kernel has, so the stdio buffer must go down first. The
    // power-loss record is told only after both succeed.
    if (fflush(p_pFile) != 0) return -1;
    if (fsync(fileno(p_pFile)) != 0) return -1;
    norvhost::powerloss::fileSynced(fileno(p_pFile));
    return 0;
}

int norvhost::renameFile(const char* p_szFrom, const char* p_szTo) {
    if (p_szFrom == nullptr || p_szTo == nullptr) return -1;
    if (!NorvFileFaults::allowStep(NorvFileFaults::stepRename)) return -1;
    norvhost::powerloss::beforeRename(p_szFrom, p_szTo);
    return ::rename(p_szFrom, p_szTo);
}

// Takes the path of an entry and syncs the directory that holds it: "/a/b" syncs "/a", "/b" syncs
// "/", and "b" syncs ".".
int norvhost::syncDirectory(const char* p_szPath) {
    if (p_szPath == nullptr) return -1;
    if (!NorvFileFaults::allowStep(NorvFileFaults::stepDirSync)) return -1;
    char szDir[4096];
    const char* pSlash = strrchr(p_szPath, '/');
    if (pSlash == nullptr) {
        strcpy(szDir, ".");
    } else if (pSlash == p_szPath) {
        strcpy(szDir, "/");
    } else {
        const size_t nLen = static_cast<size_t>(pSlash - p_szPath);
        // Leaves room for the terminator: the longest directory part that fits is 4095 characters.
        if (nLen >= sizeof(szDir)) return -1;
        memcpy(szDir, p_szPath, nLen);
        szDir[nLen] = '\0';
    }
    const int nFd = ::open(szDir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (nFd < 0) return -1;
    const int nResult = fsync(nFd);
    ::close(nFd);
    if (0 == nResult) norvhost::powerloss::directorySynced(szDir);
    return nResult;
}

// Replaces an armed step cut, so a byte budget and a step cut are never active together. A failure
// armed with failAtStep stays armed.
void NorvFileFaults::cutAfterBytes(INT64 p_nBytes) {
    FaultState& stState = faults();
    std::lock_guard<std::mutex> objLock(stState.mutex);
    stState.eStep = stepNone;
    stState.bByteBudget = true;
    stState.nBytesLeft = p_nBytes;
    // "After 0 more bytes" is now.
    stState.bCut = p_nBytes <= 0;
}

void NorvFileFaults::cutAtStep(Step p_eStep, int p_nOccurrence) {
    FaultState& stState = faults();
    std::lock_guard<std::mutex> objLock(stState.mutex);
    stState.bByteBudget = false;
    // Arming a new step also brings back the power if an earlier cut had taken it.
    stState.bCut = false;
    stState.eStep = p_eStep;
    // An occurrence below 1 means the next call.
    stState.nStepCallsLeft = p_nOccurrence < 1 ? 1 : p_nOccurrence;
}

// Independent of the cuts: it changes neither a budget nor a cut already in force, and while the
// power is cut its count does not move.
void NorvFileFaults::failAtStep(Step p_eStep, int p_nOccurrence) {
    FaultState& stState = faults();
    std::lock_guard<std::mutex> objLock(stState.mutex);
    stState.eFailStep = p_eStep;
    stState.nFailCallsLeft = p_nOccurrence < 1 ? 1 : p_nOccurrence;
}

void NorvFileFaults::reset() {
    FaultState& stState = faults();
    std::lock_guard<std::mutex> objLock(stState.mutex);
    stState.bCut = false;
    stState.bByteBudget = false;
    stState.nBytesLeft = 0;
    stState.eStep = stepNone;
    stState.nStepCallsLeft = 0;
    stState.eFailStep = stepNone;
    stState.nFailCallsLeft = 0;
    // Puts the fault-injecting steps back in the host needs table, in case a test had removed
    // them.
    leaveStepsToLibrary(false);
}

bool NorvFileFaults::powerIsCut() {
    FaultState& stState = faults();
    std::lock_guard<std::mutex> objLock(stState.mutex);
    return stState.bCut;
}

u32 NorvFileFaults::allowWrite(u32 p_nWanted) {
    FaultState& stState = faults();
    std::lock_guard<std::mutex> objLock(stState.mutex);
    if (stState.bCut) return 0;
    if (cutsAtThisStep(stState, stepWrite)) return 0;
    // A write that fails alone takes nothing from the byte budget. errno is set here but not on a
    // cut.
    if (failsAtThisStep(stState, stepWrite)) {
        errno = EIO;
        return 0;
    }
    if (!stState.bByteBudget) return p_nWanted;
    // With 10 bytes left, a write of 6 passes whole and leaves 4; the next write of 6 gets 4 and
    // cuts the power. nBytesLeft is above 0 here, since a budget of 0 or less has already set
    // bCut.
    const u32 nAllowed =
        stState.nBytesLeft < static_cast<INT64>(p_nWanted) ? static_cast<u32>(stState.nBytesLeft) : p_nWanted;
    stState.nBytesLeft -= nAllowed;
    // The power goes as soon as the budget is used up: what follows (the rest
    // of this write, a sync, a rename) never happens.
    if (0 == stState.nBytesLeft) stState.bCut = true;
    return nAllowed;
}

// The cut is tested before the single failure, so a call at which the power goes does not use up
// an armed failure.
bool NorvFileFaults::allowStep(Step p_eStep) {
    FaultState& stState = faults();
    std::lock_guard<std::mutex> objLock(stState.mutex);
    if (stState.bCut) return false;
    if (cutsAtThisStep(stState, p_eStep)) return false;
    if (failsAtThisStep(stState, p_eStep)) {
        errno = EIO;
        return false;
    }
    return true;
}
