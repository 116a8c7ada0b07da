// Hot paths of the shipped libcalvetta.so measured next to their floors.
//
// The program links libcalvetta.so and the stand-ins as shared libraries, as a
// host does, and reaches the library only through its interface. A path's
// floor is the work it must do and nothing else, counted by this benchmark on
// one call of the path in steady state (countPath) and replayed as one call:
//  - each existence test of the debug control file that its traces make (one
//    access(2)), and with the file present each read of it after its test
//    (open, read into a stack buffer, close);
//  - its IA calls, replayed with the same commands, options and records on
//    the IA stand-in;
//  - its notifications of the video module (one virtual call each);
//  - what it prints (the same bytes written to the same stream);
//  - for a parameter text, one scan of its numbers;
//  - for getUIStyleFile, the text handed out; for getAllParameters, the load
//    of the merged style's bytes (opened as the path opens it) and the pairs
//    printed. Rows against the former floors, which charged a parse and print
//    of the merged style at every call, stand beside them;
//  - for init + uinit, the whole call's work in one pass, in its order, its
//    file opens and parses included;
//  - for flush, one power-safe write of the same bytes.
//
// Each row is measured in rounds: a short batch of path calls, then a batch of
// floor calls, the order swapped every round, so a change of the machine's
// load meets both alike. A figure is the least of the medians of groups of
// consecutive rounds (a burst of other work slows a group, never speeds one);
// the median and spread of the rounds' own ratios stand beside it as its
// noise. MISSED marks a row over its target. The library's console output
// goes to a file during the run (bench_stdout.txt in the working directory).
//
// Allocations are counted too: the executable defines malloc, calloc and
// realloc, which the library reaches first, so each row reports the
// allocations its thread made per call of the path.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <ftw.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "ISensorController.h"
#include "CameraPaths.h"
#include "MapKeys.h"
#include "SensorKeyVal.h"
#include "platform/GThread.h"
#include "platform/IaSim.h"
#include "platform/NorvCallSequence.h"
#include "platform/NorvFile.h"
#include "platform/NorvFileRoot.h"
#include "platform/NorvHostSim.h"
#include "platform/NorvTime.h"
#include "platform/SensorHostNeeds.h"
#include "platform/VideoStreamModule.h"
#include "platform/ia_ioctrl.h"

// ---- what the benchmark counts ----
// The library's calls of malloc, access, open, unlink and ia_ioctrl_v2 reach
// these definitions first (the executable exports them); each forwards to the
// C library or the IA stand-in.
namespace probe {

// Allocations of the current thread: the sensor thread's passes do not count
// against the measured calls.
thread_local long t_nAllocs = 0;

// Existence tests (access) and opens of the debug control file, IA calls,
// video notifications, other existence tests, removals and opens of other
// files, and locks of a host mutex through the host's guard, of the measured
// thread, in the order they happen, while counting.
enum EventKind { kControlTest, kControlOpen, kIaCall, kNotification, kOtherTest, kUnlink, kFileRead, kFileWrite, kHostLock };
struct Event {
    EventKind eKind;
    // An IA call: its command and option, and the call-sequence numbers taken
    // right before and after it, between which the stand-in logged it. An
    // open of a file: nCmd indexes its path in t_pFiles.
    int nCmd;
    int nOpt;
    uint64_t nBefore;
    uint64_t nAfter;
};
std::atomic<bool> g_bCounting(false);
thread_local std::vector<Event>* t_pEvents = nullptr;
thread_local std::vector<std::string>* t_pFiles = nullptr;

bool recording() { return t_pEvents != nullptr && g_bCounting.load(std::memory_order_relaxed); }

void noteEvent(EventKind p_eKind) {
    if (recording()) t_pEvents->push_back(Event{p_eKind, 0, 0, 0, 0});
}

bool isControlFile(const char* p_szPath) {
    const char* const szControlFile = camerapaths::kDebugControlFile;
    if (p_szPath == nullptr) return false;
    const size_t nLen = strlen(p_szPath);
    const size_t nTail = strlen(szControlFile);
    return nLen >= nTail && 0 == strcmp(p_szPath + nLen - nTail, szControlFile);
}

void noteAccess(const char* p_szPath) {
    if (recording()) noteEvent(isControlFile(p_szPath) ? kControlTest : kOtherTest);
}

void noteUnlink() { noteEvent(kUnlink); }
void noteHostLock() { noteEvent(kHostLock); }

void noteOpen(const char* p_szPath, bool p_bWrite) {
    if (!recording() || p_szPath == nullptr) return;
    if (isControlFile(p_szPath)) {
        noteEvent(kControlOpen);
        return;
    }
    t_pEvents->push_back(Event{p_bWrite ? kFileWrite : kFileRead, static_cast<int>(t_pFiles->size()), 0, 0, 0});
    t_pFiles->push_back(p_szPath);
}

bool writesTo(int p_nFlags) { return 0 != (p_nFlags & (O_WRONLY | O_RDWR)); }

template <class Fn>
Fn real(const char* p_szName) {
    void* pSymbol = dlsym(RTLD_NEXT, p_szName);
    if (pSymbol == nullptr) abort();
    Fn pfn;
    memcpy(&pfn, &pSymbol, sizeof(pfn));
    return pfn;
}

using OpenFn = int (*)(const char*, int, ...);

// open and open64 of the C library.
int forwardOpen(bool p_bLarge, const char* p_szPath, int p_nFlags, va_list p_args) {
    static const OpenFn s_fnOpen = real<OpenFn>("open");
    static const OpenFn s_fnOpen64 = real<OpenFn>("open64");
    const OpenFn fnReal = p_bLarge ? s_fnOpen64 : s_fnOpen;
    noteOpen(p_szPath, writesTo(p_nFlags));
    if (0 == (p_nFlags & (O_CREAT | O_TMPFILE))) return fnReal(p_szPath, p_nFlags);
    return fnReal(p_szPath, p_nFlags, static_cast<mode_t>(va_arg(p_args, int)));
}

}  // namespace probe

// The probes are the process's definitions of these names, seen by every
// shared library (the build hides symbols by default).
#define CALVETTA_PROBE __attribute__((visibility("default")))

extern "C" {

// Left out for runs under valgrind, which brings its own allocator.
#ifndef CALVETTA_BENCH_NO_ALLOCATION_COUNT
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);

CALVETTA_PROBE void* malloc(size_t p_nSize) {
    ++probe::t_nAllocs;
    return __libc_malloc(p_nSize);
}
CALVETTA_PROBE void* calloc(size_t p_nCount, size_t p_nSize) {
    ++probe::t_nAllocs;
    return __libc_calloc(p_nCount, p_nSize);
}
CALVETTA_PROBE void* realloc(void* p_pOld, size_t p_nSize) {
    ++probe::t_nAllocs;
    return __libc_realloc(p_pOld, p_nSize);
}
CALVETTA_PROBE void free(void* p_pBlock) { __libc_free(p_pBlock); }
#endif

CALVETTA_PROBE int access(const char* p_szPath, int p_nMode) {
    static const auto s_fnReal = probe::real<int (*)(const char*, int)>("access");
    probe::noteAccess(p_szPath);
    return s_fnReal(p_szPath, p_nMode);
}

CALVETTA_PROBE int open(const char* p_szPath, int p_nFlags, ...) {
    va_list args;
    va_start(args, p_nFlags);
    const int nFd = probe::forwardOpen(false, p_szPath, p_nFlags, args);
    va_end(args);
    return nFd;
}

CALVETTA_PROBE int unlink(const char* p_szPath) {
    static const auto s_fnReal = probe::real<int (*)(const char*)>("unlink");
    probe::noteUnlink();
    return s_fnReal(p_szPath);
}

CALVETTA_PROBE int ia_ioctrl_v2(int p_nChannel, ia_cmd_e p_eCmd, int p_nOpt, void* p_pData) {
    static const auto s_fnReal = probe::real<int (*)(int, ia_cmd_e, int, void*)>("ia_ioctrl_v2");
    if (!probe::recording()) return s_fnReal(p_nChannel, p_eCmd, p_nOpt, p_pData);
    probe::Event stEvent = {probe::kIaCall, static_cast<int>(p_eCmd), p_nOpt, NorvCallSequence::next(), 0};
    const int nRet = s_fnReal(p_nChannel, p_eCmd, p_nOpt, p_pData);
    stEvent.nAfter = NorvCallSequence::next();
    probe::t_pEvents->push_back(stEvent);
    return nRet;
}

// TinyXML saves through stdio, whose fopen opens beyond the probe of open.
CALVETTA_PROBE FILE* fopen(const char* p_szPath, const char* p_szMode) {
    static const auto s_fnReal = probe::real<FILE* (*)(const char*, const char*)>("fopen");
    probe::noteOpen(p_szPath, p_szMode != nullptr && (strchr(p_szMode, 'w') != nullptr || strchr(p_szMode, 'a') != nullptr ||
                                                       strchr(p_szMode, '+') != nullptr));
    return s_fnReal(p_szPath, p_szMode);
}

CALVETTA_PROBE int open64(const char* p_szPath, int p_nFlags, ...) {
    va_list args;
    va_start(args, p_nFlags);
    const int nFd = probe::forwardOpen(true, p_szPath, p_nFlags, args);
    va_end(args);
    return nFd;
}

}  // extern "C"

// A host call locks the controller's mutex through the host's guard, as the
// interface has every host call do: the guard of the host's library, counted.
// Its body is the host's (the stand-in's NorvMutex.cpp): lock with the
// caller's file and line.
CALVETTA_PROBE NorvMutexManager::NorvMutexManager(NorvMutex& p_objMutex, const char* p_szFile, int p_nLine)
    : m_objMutex(p_objMutex), m_szFile(p_szFile), m_nLine(p_nLine) {
    probe::noteHostLock();
    m_objMutex.Lock(m_szFile, m_nLine);
}

namespace {

// ---- measuring ----
namespace measure {

// Runs that many calls of a path or a floor.
using Batch = std::function<void(long)>;

struct Options {
    std::string strRows = ".";  // rows whose benchmark name matches are measured
    int nRounds = 100;
    int nGroups = 10;
    double dBatchNs = 5e6;
};
Options g_stOptions;

double nowNs() {
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double nsPerCall(const Batch& p_fnBatch, long p_nCalls) {
    const double dStart = nowNs();
    p_fnBatch(p_nCalls);
    return (nowNs() - dStart) / static_cast<double>(p_nCalls);
}

// Calls in a batch of about the batch time; even, so alternating calls come in
// equal numbers.
long callsPerBatch(const Batch& p_fnBatch) {
    p_fnBatch(2);
    const double dOne = std::max(1.0, nsPerCall(p_fnBatch, 2));
    const long nCalls = static_cast<long>(g_stOptions.dBatchNs / dOne) & ~1L;
    return std::min(std::max(2L, nCalls), 1L << 22);
}

double median(std::vector<double> p_vecValues) {
    if (p_vecValues.empty()) return 0;
    const size_t nMid = p_vecValues.size() / 2;
    std::nth_element(p_vecValues.begin(), p_vecValues.begin() + static_cast<std::ptrdiff_t>(nMid), p_vecValues.end());
    const double dUpper = p_vecValues[nMid];
    if (p_vecValues.size() % 2 != 0) return dUpper;
    return (dUpper + *std::max_element(p_vecValues.begin(), p_vecValues.begin() + static_cast<std::ptrdiff_t>(nMid))) / 2;
}

// The medians of the groups of consecutive rounds.
std::vector<double> groupMedians(const std::vector<double>& p_vecRounds) {
    const size_t nGroups = std::max<size_t>(1, std::min<size_t>(static_cast<size_t>(g_stOptions.nGroups), p_vecRounds.size()));
    const size_t nPer = p_vecRounds.size() / nGroups;
    std::vector<double> vecMedians;
    for (size_t g = 0; g < nGroups; ++g) {
        const auto itBegin = p_vecRounds.begin() + static_cast<std::ptrdiff_t>(g * nPer);
        const auto itEnd = g + 1 == nGroups ? p_vecRounds.end() : itBegin + static_cast<std::ptrdiff_t>(nPer);
        vecMedians.push_back(median(std::vector<double>(itBegin, itEnd)));
    }
    return vecMedians;
}

double minOfMedians(const std::vector<double>& p_vecRounds) {
    const std::vector<double> vecMedians = groupMedians(p_vecRounds);
    return vecMedians.empty() ? 0 : *std::min_element(vecMedians.begin(), vecMedians.end());
}

// Spread of the values about their median, relative: the median absolute
// deviation scaled to a standard deviation's size.
double relativeSpread(const std::vector<double>& p_vecValues) {
    const double dMedian = median(p_vecValues);
    std::vector<double> vecDeviations;
    for (double dValue : p_vecValues) vecDeviations.push_back(std::fabs(dValue - dMedian));
    return dMedian > 0 ? 1.4826 * median(vecDeviations) / dMedian : 0;
}

struct Figures {
    bool bRun = false;
    double dPath = 0;        // ns per call: least of the groups' medians
    double dFloor = 0;
    double dRoundRatio = 0;  // median of the rounds' own path/floor ratios
    double dNoise = 0;       // their relative spread
    double dAllocs = 0;      // allocations of the path's thread per call
};

// The path and its floor in alternating batches, the order swapped every round.
Figures paired(const Batch& p_fnPath, const Batch& p_fnFloor) {
    const long nPathCalls = callsPerBatch(p_fnPath);
    const long nFloorCalls = callsPerBatch(p_fnFloor);
    const size_t nRounds = static_cast<size_t>(std::max(1, g_stOptions.nRounds));
    std::vector<double> vecPath, vecFloor, vecRatio;
    vecPath.reserve(nRounds);
    vecFloor.reserve(nRounds);
    vecRatio.reserve(nRounds);
    long nAllocs = 0;
    for (size_t nRound = 0; nRound < nRounds; ++nRound) {
        double dFloor = 0;
        if (nRound % 2 != 0) dFloor = nsPerCall(p_fnFloor, nFloorCalls);
        const long nAllocsBefore = probe::t_nAllocs;
        const double dPath = nsPerCall(p_fnPath, nPathCalls);
        nAllocs += probe::t_nAllocs - nAllocsBefore;
        if (nRound % 2 == 0) dFloor = nsPerCall(p_fnFloor, nFloorCalls);
        vecPath.push_back(dPath);
        vecFloor.push_back(dFloor);
        vecRatio.push_back(dPath / dFloor);
    }
    Figures stOut;
    stOut.bRun = true;
    stOut.dPath = minOfMedians(vecPath);
    stOut.dFloor = minOfMedians(vecFloor);
    stOut.dRoundRatio = median(vecRatio);
    stOut.dNoise = relativeSpread(vecRatio);
    stOut.dAllocs = static_cast<double>(nAllocs) / static_cast<double>(nPathCalls * static_cast<long>(nRounds));
    return stOut;
}

// One piece of work measured on its own, in rounds as above.
double alone(const Batch& p_fnBatch) {
    const long nCalls = callsPerBatch(p_fnBatch);
    std::vector<double> vecRounds;
    for (int n = 0; n < std::max(1, g_stOptions.nRounds); ++n) vecRounds.push_back(nsPerCall(p_fnBatch, nCalls));
    return minOfMedians(vecRounds);
}

bool selected(const std::string& p_strName) {
    return std::regex_search(p_strName, std::regex(g_stOptions.strRows, std::regex::ECMAScript));
}

}  // namespace measure

// ---- the process the paths run in ----

// A video module that does nothing but note its notifications while a count
// runs: the floor of a notification is one call.
class CountingVideoModule : public VideoStreamModule {
public:
    int getAVStreamParams(std::vector<AVStreamParam>&) const override { return 0; }
    int notifySensorParam(int, int, int) const override {
        probe::noteEvent(probe::kNotification);
        return 0;
    }
    int getLimitedFramesWDRModeParam(int, LimitedFramesWDRModeParam&) const override { return 0; }
    int isVideoBusy() const override { return 0; }
    int getFisheyeRotateState(int, int*) const override { return 0; }
};

std::string g_strRoot;
ISensorController* g_pCtrl = nullptr;
CountingVideoModule g_objVideo;
ModuleConfigure g_objModule;
// The control file's real path, and a file that is never there.
std::string g_strControl;
std::string g_strMissing;

std::string readFile(const std::string& p_strPath) {
    std::ifstream objIn(p_strPath, std::ios::binary);
    std::ostringstream objOut;
    objOut << objIn.rdbuf();
    return objOut.str();
}

void writeFile(const std::string& p_strCameraPath, const std::string& p_strText) {
    std::ofstream objOut(g_strRoot + p_strCameraPath, std::ios::binary | std::ios::trunc);
    objOut << p_strText;
}

const char* const kControlFile = camerapaths::kDebugControlFile;

void writeControlFile() { writeFile(kControlFile, "1\n"); }
void removeControlFile() { unlink(g_strControl.c_str()); }

void makeRoot() {
    g_strRoot = NorvFileRoot::makePrivateDir("calvetta-bench");
    if (g_strRoot.empty()) abort();
    const auto& aszDirs = camerapaths::kCameraDirs;
    for (const char* szSub : aszDirs) mkdir((g_strRoot + szSub).c_str(), 0755);
    NorvFileRoot::set(g_strRoot);
    g_strControl = NorvFileRoot::path(kControlFile);
    g_strMissing = g_strRoot + "/mnt/mtd/code/config_file/floor.missing";
    const std::string strData = std::string(CALVETTA_SOURCE_DIR) + "/data/";
    writeFile("/hd1/moduleConfig/sensorConfig/style/Style.xml", readFile(strData + "style/Style.xml"));
    writeFile("/hd1/moduleConfig/sensorConfig/styleDiversity/StyleDiversity.xml",
              readFile(strData + "styleDiversity/StyleDiversity.xml"));
    writeFile("/mnt/mtd/code/factory_setting/machineinfo.ini", "deviceType=1\nhardwareModel=Hi3516EV300\nhardwareCode=B1\n");
    iasim::reset();
    // The call log grows with every call: on only while a path is counted.
    iasim::setCallLogging(false);
    iasim::addDynamicParam(0, 49, 4, {1, 2, 4, 8, 16, 33});
    iasim::addDynamicParam(0, 51, 16, {1, 2, 4, 8, 16});
    iasim::addDynamicParam(0, 16, 0, {0, 1, 2, 3});
    // The sensor thread sleeps a real second between passes, as on the camera,
    // so it does not compete with the measured paths.
    NorvTimeSim::setWaitDivisor(1);
    g_objModule.setModuleId(3);
    g_objModule.setDetail("(max_scheme=4)(lensId=1)(sensorType=imx385)");
}

// The library prints; keep the terminal for the results.
void redirectLibraryOutput() {
    fflush(stdout);
    if (freopen("bench_stdout.txt", "w", stdout) == nullptr) abort();
}

ISensorController& ctrl() { return *g_pCtrl; }

// ---- the host's power-safe replacement, as the library makes it ----

// The host's entries (platform/SensorHostNeeds.h), looked up as the library
// looks them up; null for the POSIX default.
template <class Entry>
Entry hostEntry(Entry SensorHostNeeds::*p_pEntry) {
    static const SensorHostNeeds* const s_pNeeds = [] {
        void* pSymbol = dlsym(RTLD_DEFAULT, "calvetta_host_needs");
        if (pSymbol == nullptr) return static_cast<const SensorHostNeeds*>(nullptr);
        SensorHostNeedsFunction pfnNeeds;
        memcpy(&pfnNeeds, &pSymbol, sizeof(pfnNeeds));
        return pfnNeeds();
    }();
    if (s_pNeeds == nullptr) return nullptr;
    // An entry beyond the size the host was built with is no entry.
    const size_t nEnd = reinterpret_cast<size_t>(&(static_cast<const SensorHostNeeds*>(nullptr)->*p_pEntry)) + sizeof(Entry);
    return nEnd <= s_pNeeds->size ? s_pNeeds->*p_pEntry : nullptr;
}

bool syncFile(NorvFile& p_objFile) {
    FILE* pFile = p_objFile.getFileHandle();
    if (pFile == nullptr) return false;
    if (const auto pfnSync = hostEntry(&SensorHostNeeds::syncFile)) return 0 == pfnSync(pFile);
    return 0 == fflush(pFile) && 0 == fsync(fileno(pFile));
}

bool renameFile(const char* p_szFrom, const char* p_szTo) {
    if (const auto pfnRename = hostEntry(&SensorHostNeeds::renameFile)) return 0 == pfnRename(p_szFrom, p_szTo);
    return 0 == rename(p_szFrom, p_szTo);
}

bool syncDirectoryOf(const char* p_szPath) {
    if (const auto pfnSync = hostEntry(&SensorHostNeeds::syncDirectory)) return 0 == pfnSync(p_szPath);
    const std::string strPath(p_szPath);
    const size_t nSlash = strPath.rfind('/');
    const std::string strDir = nSlash == std::string::npos ? "." : nSlash == 0 ? "/" : strPath.substr(0, nSlash);
    const int nFd = ::open(strDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (nFd < 0) return false;
    const bool bSynced = 0 == fsync(nFd);
    ::close(nFd);
    return bSynced;
}

// One power-safe write as every write of the library must be: a temporary file
// of its own (whatever stood at its name removed, the file created
// exclusively), written through the host's file class, synced, renamed, the
// directory synced.
void powerSafeWrite(const std::string& p_strPath, const void* p_pData, u32 p_nSize) {
    const std::string strTmp = p_strPath + ".bench";
    unlink(strTmp.c_str());
    const int nFd = ::open(strTmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (nFd < 0) abort();
    ::close(nFd);
    NorvFile objFile;
    if (!objFile.open(strTmp.c_str(), NorvFile::modeWrite | NorvFile::modeTruncate)) abort();
    objFile.write(p_pData, p_nSize);
    syncFile(objFile);
    objFile.close();
    renameFile(strTmp.c_str(), p_strPath.c_str());
    syncDirectoryOf(p_strPath.c_str());
}

// ---- what one call of a path must do, counted ----

// A file a path opens for reading, as counted. The library reads its files
// through the host's file class (a NorvFile per open), so the floor does too:
// a file opened twice in a row is sized by the first open (its length asked
// for, as getFileLen does) and read whole by the second; any other open reads
// the whole file. A directory is opened only to sync it, which the power-safe
// write it belongs to charges.
struct FileOpen {
    std::string strPath;
    bool bSizeOnly;
    bool bDirectory;
};

struct PathCost {
    // What the measured thread did, in order: tests and reads of the control
    // file, IA calls, notifications, other existence tests, removals, opens.
    std::vector<probe::Event> vecEvents;
    std::vector<std::string> vecFiles;  // the path of each file open, by the event's index
    std::vector<FileOpen> vecOpens;     // how each is opened, by the same index
    std::vector<iasim::Call> vecIa;     // the stand-in's logged call of each IA event, in order
    std::string strPrinted;             // its console output

    long count(probe::EventKind p_eKind) const {
        return std::count_if(vecEvents.begin(), vecEvents.end(),
                             [p_eKind](const probe::Event& p_stEvent) { return p_stEvent.eKind == p_eKind; });
    }
    long controlTests() const { return count(probe::kControlTest); }
    long controlReads() const { return count(probe::kControlOpen); }  // one open, read and close each
    long notifications() const { return count(probe::kNotification); }
    long fileReads() const { return count(probe::kFileRead); }
    long hostLocks() const { return count(probe::kHostLock); }
    // The same work: the same kinds of events in the same order, the same IA
    // commands and options, the same output.
    bool sameWork(const PathCost& p_stOther) const {
        if (vecEvents.size() != p_stOther.vecEvents.size() || strPrinted != p_stOther.strPrinted) return false;
        for (size_t n = 0; n < vecEvents.size(); ++n) {
            const probe::Event& stThis = vecEvents[n];
            const probe::Event& stThat = p_stOther.vecEvents[n];
            if (stThis.eKind != stThat.eKind || stThis.nCmd != stThat.nCmd || stThis.nOpt != stThat.nOpt) return false;
        }
        return true;
    }
};

bool isDirectory(const std::string& p_strPath) {
    struct stat stInfo;
    return 0 == stat(p_strPath.c_str(), &stInfo) && S_ISDIR(stInfo.st_mode);
}

// The opens of a counted call, by the index of their events.
std::vector<FileOpen> fileOpensOf(const PathCost& p_stCost) {
    std::vector<FileOpen> vecOpens;
    std::vector<const probe::Event*> vecFileEvents;
    for (const probe::Event& stEvent : p_stCost.vecEvents)
        if (stEvent.eKind == probe::kFileRead || stEvent.eKind == probe::kFileWrite) vecFileEvents.push_back(&stEvent);
    for (const std::string& strPath : p_stCost.vecFiles) vecOpens.push_back(FileOpen{strPath, false, isDirectory(strPath)});
    for (size_t n = 0; n + 1 < vecFileEvents.size(); ++n) {
        const probe::Event& stThis = *vecFileEvents[n];
        const probe::Event& stNext = *vecFileEvents[n + 1];
        if (stThis.eKind == probe::kFileRead && stNext.eKind == probe::kFileRead &&
            p_stCost.vecFiles[static_cast<size_t>(stThis.nCmd)] == p_stCost.vecFiles[static_cast<size_t>(stNext.nCmd)])
            vecOpens[static_cast<size_t>(stThis.nCmd)].bSizeOnly = true;
    }
    return vecOpens;
}

// The stand-in's logged call of each IA event of the measured thread (a pass
// of the sensor thread may log calls in between).
std::vector<iasim::Call> callsOfEvents(const std::vector<probe::Event>& p_vecEvents,
                                       const std::vector<iasim::Call>& p_vecLog) {
    std::vector<iasim::Call> vecOut;
    for (const probe::Event& stEvent : p_vecEvents) {
        if (stEvent.eKind != probe::kIaCall) continue;
        const auto it = std::find_if(p_vecLog.begin(), p_vecLog.end(), [&](const iasim::Call& p_stCall) {
            return p_stCall.sequence > stEvent.nBefore && p_stCall.sequence < stEvent.nAfter &&
                   p_stCall.cmd == stEvent.nCmd && p_stCall.opt == stEvent.nOpt;
        });
        if (it == p_vecLog.end()) abort();
        vecOut.push_back(*it);
    }
    return vecOut;
}

// Runs the path once as the benchmark runs it and counts what it did.
template <class Fn>
PathCost countPath(Fn p_fnPath) {
    const std::string strCapture = "bench_count.txt";
    fflush(stdout);
    if (freopen(strCapture.c_str(), "w", stdout) == nullptr) abort();
    iasim::setCallLogging(true);
    iasim::clearCalls();
    PathCost stCost;
    probe::t_pEvents = &stCost.vecEvents;
    probe::t_pFiles = &stCost.vecFiles;
    probe::g_bCounting = true;
    p_fnPath();
    probe::g_bCounting = false;
    probe::t_pEvents = nullptr;
    probe::t_pFiles = nullptr;
    fflush(stdout);
    // What the measured thread called, without a sensor pass's calls.
    stCost.vecIa = callsOfEvents(stCost.vecEvents, iasim::calls());
    iasim::setCallLogging(false);
    iasim::clearCalls();
    redirectLibraryOutput();
    stCost.strPrinted = readFile(strCapture);
    stCost.vecOpens = fileOpensOf(stCost);
    return stCost;
}

// One call of a benchmark that alternates between two calls (a value and
// back, scheme 0 to 1 and back): both are counted, each floor charges half.
struct AlternatingCost {
    PathCost astCost[2];
};

template <class Fn>
AlternatingCost countAlternating(Fn p_fnCall) {
    AlternatingCost stCost;
    for (int n = 0; n < 2; ++n) stCost.astCost[n] = countPath([&] { p_fnCall(n); });
    return stCost;
}

// The steady state: what a call makes once the calls before it were the
// benchmark's own. The first calls of a row may still do work its state left
// (a key not yet in the set, a mode not yet switched); they are made first,
// and the count is taken until two in a row agree.
template <class Fn>
AlternatingCost countSteady(const std::string& p_strRow, Fn p_fnCall) {
    for (int n = 0; n < 2; ++n) {
        p_fnCall(0);
        p_fnCall(1);
    }
    AlternatingCost stLast = countAlternating(p_fnCall);
    for (int nTry = 0; nTry < 4; ++nTry) {
        AlternatingCost stNext = countAlternating(p_fnCall);
        const bool bSame = stNext.astCost[0].sameWork(stLast.astCost[0]) && stNext.astCost[1].sameWork(stLast.astCost[1]);
        stLast = stNext;
        if (bSame) return stLast;
    }
    fprintf(stderr, "note: %s does not settle into the same work per call; its last count is used\n", p_strRow.c_str());
    return stLast;
}

// ---- floors ----

// A zeroed buffer of the largest IA record (the parameter range's), as the
// library passes every value.
struct IaRecordBuffer {
    u32 anWords[sizeof(ia_dynamic_params_attr_st) / sizeof(u32)];
};

// One IA call with its command, option and record.
void replayIaCall(const iasim::Call& p_stCall) {
    // Each byte of the buffer written once: the call's record, zeros after it.
    IaRecordBuffer stBuffer;
    unsigned char* pBytes = reinterpret_cast<unsigned char*>(stBuffer.anWords);
    const size_t nRecord = std::min(p_stCall.data.size(), sizeof(stBuffer.anWords));
    memcpy(pBytes, p_stCall.data.data(), nRecord);
    memset(pBytes + nRecord, 0, sizeof(stBuffer.anWords) - nRecord);
    benchmark::DoNotOptimize(
        ia_ioctrl_v2(p_stCall.channel, static_cast<ia_cmd_e>(p_stCall.cmd), p_stCall.opt, stBuffer.anWords));
}

// The control file present: one open that cannot block, the check that it is
// a regular file (a FIFO or device in its place holds no levels), a read into
// a stack buffer and the close.
void readControlFile() {
    char szText[257];
    const int nFd = ::open(g_strControl.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat stInfo;
    if (fstat(nFd, &stInfo) == 0 && S_ISREG(stInfo.st_mode))
        benchmark::DoNotOptimize(read(nFd, szText, sizeof(szText) - 1));
    ::close(nFd);
}

void openAsThePathDoes(const FileOpen& p_stOpen) {
    static char s_aBuffer[1 << 16];
    if (p_stOpen.bDirectory) return;
    NorvFile objFile;
    if (!objFile.open(p_stOpen.strPath.c_str(), NorvFile::modeRead)) return;
    if (p_stOpen.bSizeOnly)
        benchmark::DoNotOptimize(objFile.getLength());
    else
        benchmark::DoNotOptimize(objFile.read(s_aBuffer, sizeof(s_aBuffer)));
    objFile.close();
}

// A counted call's events, in its order: each existence test of the control
// file (access, whether the file is there or not) and each read of it, each IA
// call, each notification, each other existence test (of a missing file) and
// removal (of a missing file); with p_bFiles each file it read, opened as the
// path opens it. Its writes are the power-safe writes the rows that make them
// charge.
// The floor's lock of a host mutex, through the host's guard.
NorvMutex g_objFloorMutex;
void lockFloorMutex() { NorvMutexManager objGuard(g_objFloorMutex, __FILE__, __LINE__); }

void replayEvents(const PathCost& p_stCost, bool p_bFiles) {
    const VideoStreamModule* pVideo = &g_objVideo;
    size_t nCall = 0;
    for (const probe::Event& stEvent : p_stCost.vecEvents) {
        switch (stEvent.eKind) {
            case probe::kControlTest: benchmark::DoNotOptimize(access(g_strControl.c_str(), F_OK)); break;
            case probe::kControlOpen: readControlFile(); break;
            case probe::kIaCall: replayIaCall(p_stCost.vecIa[nCall++]); break;
            case probe::kNotification: benchmark::DoNotOptimize(pVideo->notifySensorParam(1, KEY_MIRROR, 0)); break;
            case probe::kOtherTest: benchmark::DoNotOptimize(access(g_strMissing.c_str(), F_OK)); break;
            case probe::kUnlink: benchmark::DoNotOptimize(unlink(g_strMissing.c_str())); break;
            case probe::kFileRead:
                if (p_bFiles) openAsThePathDoes(p_stCost.vecOpens[static_cast<size_t>(stEvent.nCmd)]);
                break;
            case probe::kFileWrite: break;
            case probe::kHostLock: lockFloorMutex(); break;
        }
    }
}

// What the call printed, to the library's stream.
void printOutput(const PathCost& p_stCost) {
    if (!p_stCost.strPrinted.empty()) fwrite(p_stCost.strPrinted.data(), 1, p_stCost.strPrinted.size(), stdout);
}

// Keys and values of the parameter texts.
struct ParameterText {
    std::string astText[2];
};

// One scan of the numbers of a parameter text.
void scanText(const std::string& p_strText) {
    KeyVal astPairs[SNS_FCT_KEYVAL_MAX];
    const char* p = p_strText.c_str();
    u32 nCount = 0;
    while (nCount < SNS_FCT_KEYVAL_MAX && (p = strchr(p, '(')) != nullptr) {
        char* pEnd = nullptr;
        astPairs[nCount].key = static_cast<u32>(strtol(p + 1, &pEnd, 10));
        astPairs[nCount].value = static_cast<u32>(strtol(pEnd + 1, &pEnd, 10));
        ++nCount;
        p = pEnd;
    }
    benchmark::DoNotOptimize(astPairs);
    benchmark::DoNotOptimize(nCount);
}

std::string schemeFile(int p_nScheme) {
    char szName[128];
    snprintf(szName, sizeof(szName), "/mnt/mtd/code/config_file/sensor1_%d.cfg", p_nScheme);
    return NorvFileRoot::path(szName);
}

// The library parses without row and column tracking (tab size 0): it reads
// only a failed parse's text, never a position.
void parseText(TiXmlDocument& p_objDoc, const std::string& p_strText) {
    p_objDoc.SetTabSize(0);
    p_objDoc.Parse(p_strText.c_str(), nullptr, TIXML_ENCODING_UTF8);
    benchmark::DoNotOptimize(p_objDoc.RootElement());
}

std::string readWhole(const char* p_szPath) {
    std::string strText;
    const int nFd = ::open(p_szPath, O_RDONLY | O_CLOEXEC);
    if (nFd < 0) return strText;
    struct stat stInfo;
    if (fstat(nFd, &stInfo) == 0 && stInfo.st_size > 0) {
        strText.resize(static_cast<size_t>(stInfo.st_size));
        const ssize_t nRead = read(nFd, &strText[0], strText.size());
        strText.resize(nRead > 0 ? static_cast<size_t>(nRead) : 0);
    }
    ::close(nFd);
    return strText;
}

// The KEY_MAX_SHUTTER value as the library finds it: every element of the key
// in document order, a matched element's descendants not searched.
int valueOfKey(TiXmlElement* p_pRoot, const char* p_szId) {
    int nVal = 0;
    TiXmlElement* pCur = p_pRoot;
    while (pCur != nullptr) {
        const char* szId = pCur->Attribute("id");
        const bool bMatch = szId != nullptr && strcmp(szId, p_szId) == 0;
        if (bMatch && pCur->Attribute("value") != nullptr) nVal = atoi(pCur->Attribute("value"));
        TiXmlElement* pNext = bMatch ? nullptr : pCur->FirstChildElement();
        for (TiXmlNode* pNode = pCur; pNext == nullptr && pNode != nullptr && pNode != p_pRoot->Parent();
             pNode = pNode->Parent())
            pNext = pNode->NextSiblingElement();
        pCur = pNext;
    }
    return nVal;
}

// The style paths' results as counted: the text getUIStyleFile hands out, the
// set getAllParameters prints.
std::string g_strUIStyleText;
KeyVal g_astAllSet[SNS_FCT_KEYVAL_MAX];
u32 g_nAllSet = 0;

void printAllSet() {
    std::string strOut;
    char szPair[32];
    for (u32 i = 0; i < g_nAllSet; ++i) {
        const int nLen = snprintf(szPair, sizeof(szPair), "(%d,%d)", static_cast<int>(g_astAllSet[i].key),
                                  static_cast<int>(g_astAllSet[i].value));
        if (nLen > 0) strOut.append(szPair, static_cast<size_t>(nLen));
    }
    benchmark::DoNotOptimize(strOut.data());
}

std::string mergedStylePath() { return g_strRoot + "/tmp/merge_style_ch1.xml"; }

// The former floors' further work of the style paths: a parse and print of the
// merged style at every call; a read, parse and KEY_MAX_SHUTTER lookup of it
// and the pairs printed.
void formerUIStyleWork(const std::string& p_strMerged) {
    TiXmlDocument objDoc;
    parseText(objDoc, p_strMerged);
    TiXmlPrinter objPrinter;
    objDoc.Accept(&objPrinter);
    benchmark::DoNotOptimize(objPrinter.CStr());
}

void formerAllParametersWork(const std::string& p_strPath) {
    const std::string strText = readWhole(p_strPath.c_str());
    TiXmlDocument objDoc;
    parseText(objDoc, strText);
    benchmark::DoNotOptimize(valueOfKey(objDoc.RootElement(), "49"));
    printAllSet();
}

// The sensor thread started and stopped, its body the pass interval's wait.
int floorThreadBody() {
    NorvTime::wait(NorvTime(1, 0));
    return 0;
}

void startAndStopThread() {
    GThread objThread(function<int>(&floorThreadBody), "FloorThread", function<int>(&GThread::emptyFun),
                      function<int>(&GThread::emptyFun));
    objThread.start();
    objThread.stop();
}

bool endsWith(const std::string& p_strText, const std::string& p_strTail) {
    return p_strText.size() >= p_strTail.size() &&
           0 == p_strText.compare(p_strText.size() - p_strTail.size(), p_strTail.size(), p_strTail);
}

// init + uinit's work in one pass, in the order the path does it: its
// existence tests, IA calls, removals and file opens replayed as counted, each
// open as openAsThePathDoes makes it; the style and its diversity file parsed
// after the diversity file's load, the merged style printed (TinyXML) and
// stored by a power-safe replacement where the path saves it and parsed after its read-back's load; the stamp's power-safe
// write where the path writes it; the thread started and stopped at the end.
class InitPass {
public:
    explicit InitPass(const PathCost& p_stCost) : m_stCost(p_stCost) {
        m_strStyle = readFile(g_strRoot + "/hd1/moduleConfig/sensorConfig/style/Style.xml");
        m_strDiversity = readFile(g_strRoot + "/hd1/moduleConfig/sensorConfig/styleDiversity/StyleDiversity.xml");
        for (const std::string& strPath : p_stCost.vecFiles)
            if (strPath.find("/tmp/merge_style_ch") != std::string::npos) m_strMergedPath = strPath;
        m_strMerged = readFile(m_strMergedPath);
        parseText(m_objMergedDoc, m_strMerged);
        m_strSave = g_strRoot + "/tmp/floor_merge.xml";
        m_strStamp = g_strRoot + "/mnt/mtd/code/config_file/floor.stamp";
    }

    void once() {
        size_t nCall = 0;
        int nDiversityOpens = 0;
        int nMergedOpens = 0;
        const VideoStreamModule* pVideo = &g_objVideo;
        // The style and its diversity file, parsed until the merged style is saved.
        std::unique_ptr<TiXmlDocument> apDocs[2];
        std::string strLastWrite;
        for (const probe::Event& stEvent : m_stCost.vecEvents) {
            switch (stEvent.eKind) {
                case probe::kControlTest: benchmark::DoNotOptimize(access(g_strControl.c_str(), F_OK)); break;
                case probe::kOtherTest: benchmark::DoNotOptimize(access(g_strMissing.c_str(), F_OK)); break;
                case probe::kControlOpen: break;  // the control file is not there
                case probe::kIaCall: replayIaCall(m_stCost.vecIa[nCall++]); break;
                case probe::kNotification: benchmark::DoNotOptimize(pVideo->notifySensorParam(1, KEY_MIRROR, 0)); break;
                case probe::kUnlink: benchmark::DoNotOptimize(unlink(g_strMissing.c_str())); break;
                case probe::kFileRead: {
                    const std::string& strPath = m_stCost.vecFiles[static_cast<size_t>(stEvent.nCmd)];
                    openAsThePathDoes(m_stCost.vecOpens[static_cast<size_t>(stEvent.nCmd)]);
                    if (endsWith(strPath, "/StyleDiversity.xml") && 2 == ++nDiversityOpens) {
                        for (std::unique_ptr<TiXmlDocument>& pDoc : apDocs) pDoc.reset(new TiXmlDocument());
                        parseText(*apDocs[0], m_strStyle);
                        parseText(*apDocs[1], m_strDiversity);
                    }
                    if (strPath == m_strMergedPath && 2 == ++nMergedOpens) {
                        TiXmlDocument objDoc;
                        parseText(objDoc, m_strMerged);
                    }
                    break;
                }
                case probe::kFileWrite: {
                    const std::string& strPath = m_stCost.vecFiles[static_cast<size_t>(stEvent.nCmd)];
                    // A replacement creates its temporary file, then opens it
                    // through the host's file class: one write.
                    if (strPath == strLastWrite) break;
                    strLastWrite = strPath;
                    if (strPath == m_strMergedPath + ".tmp") {
                        mergedSave();
                        for (std::unique_ptr<TiXmlDocument>& pDoc : apDocs) pDoc.reset();
                    } else if (endsWith(strPath, "/snsversion.cfg.tmp")) {
                        writeStamp();
                    } else {
                        fprintf(stderr, "init + uinit wrote %s, which its floor does not know\n", strPath.c_str());
                        abort();
                    }
                    break;
                }
                case probe::kHostLock: lockFloorMutex(); break;
            }
        }
        startAndStopThread();
        printOutput(m_stCost);
    }

    // The same work in pieces, each to be measured in a loop of its own.
    void sequence() const {
        replayEvents(m_stCost, false);
        printOutput(m_stCost);
    }
    void fileReads() const {
        for (const probe::Event& stEvent : m_stCost.vecEvents)
            if (stEvent.eKind == probe::kFileRead) openAsThePathDoes(m_stCost.vecOpens[static_cast<size_t>(stEvent.nCmd)]);
    }
    void parses() const {
        for (const std::string* pText : {&m_strStyle, &m_strDiversity, &m_strMerged}) {
            TiXmlDocument objDoc;
            parseText(objDoc, *pText);
        }
    }
    // The merged style printed by TinyXML and stored by a power-safe replacement.
    void mergedSave() {
        char* pText = nullptr;
        size_t nLen = 0;
        FILE* pStream = open_memstream(&pText, &nLen);
        if (pStream == nullptr) abort();
        m_objMergedDoc.SaveFile(pStream);
        fclose(pStream);
        powerSafeWrite(m_strSave, pText, static_cast<u32>(nLen));
        free(pText);
    }
    void writeStamp() const {
        const u32 nVersion = 8;
        powerSafeWrite(m_strStamp, &nVersion, sizeof(nVersion));
    }

private:
    const PathCost& m_stCost;
    std::string m_strStyle, m_strDiversity, m_strMerged;  // the three texts parsed
    std::string m_strMergedPath;                          // where the path saves the merged style
    TiXmlDocument m_objMergedDoc;
    std::string m_strSave, m_strStamp;
};

// ---- the rows ----

// A row of the table: its path, the floor of what its calls must do, and what
// surrounds its measurement.
struct Row {
    std::string strTitle;
    std::string strName;   // what --rows selects
    std::string strFloor;  // what the floor holds, as counted
    double dTarget = 0;
    bool bAllocs = true;   // allocations per call reported
    measure::Batch fnPath;
    measure::Batch fnFloor;
    std::function<void()> fnBefore = [] {};
    std::function<void()> fnAfter = [] {};
    measure::Figures stFigures;
};

std::vector<Row> g_vecRows;

// What the rows' floors replay, kept for the whole run.
std::vector<std::unique_ptr<AlternatingCost>> g_vecCosts;
std::vector<std::unique_ptr<ParameterText>> g_vecTexts;

ParameterText g_stOnePair, g_stTwentyPairs, g_stAllPairs, g_stMapPairs;
u32 g_nAllPairs = 0;
// Scheme 0's values as init left them, and scheme 1's, one up in every record
// a plain IA call applies.
ParameterText g_stSchemeValues;

// Twenty plain keys of the sample style.
const u32 kTwentyKeys[20] = {34, 2337, 2353, 2321, 96, 52, 57, 65, 66, 81, 770, 771, 147, 2369, 113, 130, 2401, 2306, 2307, 2312};

ParameterText textOf(const std::vector<KeyVal>& p_vecFirst, const std::vector<KeyVal>& p_vecSecond) {
    ParameterText stText;
    for (const KeyVal& stPair : p_vecFirst)
        stText.astText[0] += "(" + std::to_string(stPair.key) + "," + std::to_string(static_cast<int>(stPair.value)) + ")";
    for (const KeyVal& stPair : p_vecSecond)
        stText.astText[1] += "(" + std::to_string(stPair.key) + "," + std::to_string(static_cast<int>(stPair.value)) + ")";
    return stText;
}

std::vector<KeyVal> currentSet() {
    std::string strAll;
    ctrl().getAllParameters(strAll);
    std::vector<KeyVal> vecSet(SNS_FCT_KEYVAL_MAX);
    u32 nSum = SNS_FCT_KEYVAL_MAX;
    keyval_str2st(strAll, vecSet.data(), &nSum);
    vecSet.resize(nSum);
    return vecSet;
}

bool isSchemeKey(u32 p_nKey) { return p_nKey >= KEY_SCHEME_MODE && p_nKey <= KEY_SCHEME_END_MIN; }

std::vector<KeyVal> oneUp(std::vector<KeyVal> p_vecPairs) {
    for (KeyVal& stPair : p_vecPairs)
        if (!isSchemeKey(stPair.key)) stPair.value += 1;
    return p_vecPairs;
}

// Every record of the current set, each value other than the scheme's own
// keys one up in the first text and as it is in the second; every key of the
// key-command map the same way (0 for a key the set lacks).
void makeParameterTexts() {
    const std::vector<KeyVal> vecSet = currentSet();
    g_stAllPairs = textOf(oneUp(vecSet), vecSet);
    g_nAllPairs = static_cast<u32>(vecSet.size());
    std::vector<KeyVal> vecMap;
    for (u32 nKey : kBenchMapKeys) {
        KeyVal stPair = {nKey, 0};
        for (const KeyVal& stRecord : vecSet)
            if (stRecord.key == nKey) stPair.value = stRecord.value;
        vecMap.push_back(stPair);
    }
    g_stMapPairs = textOf(oneUp(vecMap), vecMap);
    g_stOnePair = textOf({{KEY_BRIGHTNESS, 20}}, {{KEY_BRIGHTNESS, 21}});
    std::vector<KeyVal> vecTwenty[2];
    for (int n = 0; n < 2; ++n)
        for (u32 nKey : kTwentyKeys) vecTwenty[n].push_back({nKey, static_cast<u32>(20 + n)});
    g_stTwentyPairs = textOf(vecTwenty[0], vecTwenty[1]);
}

// ---- hot paths ----
// Each alternates between two calls, as counted by countAlternating.

void setBrightness(int p_nPick) { ctrl().setParameter(KEY_BRIGHTNESS, 10 + p_nPick, true); }
void setBrightnessUnchanged(int) { ctrl().setParameter(KEY_BRIGHTNESS, 12, true); }
void getBrightness(int) {
    int nVal = 0;
    ctrl().getParameter(KEY_BRIGHTNESS, nVal);
}
void switchScheme(int p_nPick) { ctrl().switch_to(1 - p_nPick, false); }
void setTextOf(const ParameterText& p_stText, int p_nPick) { ctrl().setParameters(p_stText.astText[p_nPick], true); }
void setOnePair(int p_nPick) { setTextOf(g_stOnePair, p_nPick); }
void setTwentyPairs(int p_nPick) { setTextOf(g_stTwentyPairs, p_nPick); }
void setAllPairs(int p_nPick) { setTextOf(g_stAllPairs, p_nPick); }
void setMapPairs(int p_nPick) { setTextOf(g_stMapPairs, p_nPick); }

void noPreparation() {}

// Scheme 1 one up from scheme 0 in every record a plain IA call applies, scheme
// 0 current: a switch between them applies each of those records.
void prepareSchemes() {
    ctrl().setParamScheme(1);
    ctrl().setParameters(g_stSchemeValues.astText[1], true);
    ctrl().setParamScheme(0);
    ctrl().setParameters(g_stSchemeValues.astText[0], true);
}

template <void (*Call)(int)>
void alternate(long p_nCalls) {
    for (long n = 0; n < p_nCalls; ++n) Call(static_cast<int>(n & 1));
}

std::string floorText(const AlternatingCost& p_stCost, bool p_bControlFilePresent, bool p_bScan) {
    const PathCost& stFirst = p_stCost.astCost[0];
    const PathCost& stSecond = p_stCost.astCost[1];
    char szText[400];
    char szControl[160];
    if (p_bControlFilePresent)
        snprintf(szControl, sizeof(szControl), "existence tests %ld/%ld, control-file reads %ld/%ld",
                 stFirst.controlTests(), stSecond.controlTests(), stFirst.controlReads(), stSecond.controlReads());
    else
        snprintf(szControl, sizeof(szControl), "existence tests %ld/%ld", stFirst.controlTests(), stSecond.controlTests());
    snprintf(szText, sizeof(szText), "%s, IA calls %zu/%zu, notifications %ld/%ld, printed %zu/%zu B, host mutex locks %ld/%ld%s",
             szControl, stFirst.vecIa.size(), stSecond.vecIa.size(), stFirst.notifications(), stSecond.notifications(),
             stFirst.strPrinted.size(), stSecond.strPrinted.size(), stFirst.hostLocks(), stSecond.hostLocks(),
             p_bScan ? ", one scan of the text" : "");
    return szText;
}

// A row that alternates two calls; its floor replays each call's counted
// work, prints its output and, for a parameter text, scans it.
template <void (*Call)(int)>
void addRow(const std::string& p_strTitle, const std::string& p_strName, double p_dTarget,
            bool p_bControlFilePresent = false, const ParameterText* p_pText = nullptr,
            void (*p_fnPrepare)() = noPreparation) {
    p_fnPrepare();
    if (p_bControlFilePresent) writeControlFile();
    g_vecCosts.emplace_back(new AlternatingCost(countSteady(p_strTitle, Call)));
    if (p_bControlFilePresent) removeControlFile();
    const AlternatingCost* pCost = g_vecCosts.back().get();
    Row stRow;
    stRow.strTitle = p_strTitle;
    stRow.strName = p_strName;
    stRow.strFloor = floorText(*pCost, p_bControlFilePresent, p_pText != nullptr);
    stRow.dTarget = p_dTarget;
    stRow.fnPath = alternate<Call>;
    stRow.fnFloor = [pCost, p_pText](long p_nCalls) {
        for (long n = 0; n < p_nCalls; ++n) {
            const PathCost& stCost = pCost->astCost[n & 1];
            replayEvents(stCost, false);
            printOutput(stCost);
            if (p_pText != nullptr) scanText(p_pText->astText[n & 1]);
        }
    };
    stRow.fnBefore = [p_bControlFilePresent, p_fnPrepare] {
        p_fnPrepare();
        if (p_bControlFilePresent) writeControlFile();
    };
    stRow.fnAfter = [p_bControlFilePresent] {
        if (p_bControlFilePresent) removeControlFile();
    };
    g_vecRows.push_back(stRow);
}

// The sensor thread leaves the schemes alone (mode 0); the texts are made
// from the sets init left.
void setUpSchemes() {
    ctrl().setParamMode(0);
    const std::vector<KeyVal> vecSet = currentSet();
    g_stSchemeValues = textOf(vecSet, oneUp(vecSet));
    makeParameterTexts();
    prepareSchemes();
}

std::string countedText(const PathCost& p_stCost) {
    char szText[192];
    snprintf(szText, sizeof(szText), "existence tests %ld, IA calls %zu, notifications %ld, printed %zu B, host mutex locks %ld",
             p_stCost.controlTests(), p_stCost.vecIa.size(), p_stCost.notifications(), p_stCost.strPrinted.size(),
             p_stCost.hostLocks());
    return szText;
}

PathCost g_stUIStyle, g_stAllParams, g_stInitUinit;
std::unique_ptr<InitPass> g_pInitPass;
// The controller init + uinit runs on: its first init made the channel's files.
std::unique_ptr<ISensorController> g_pInitCtrl;

void countStylePaths() {
    g_stUIStyle = countPath([] { g_strUIStyleText = ctrl().getUIStyleFile(); });
    std::string strAll;
    g_stAllParams = countPath([&strAll] { ctrl().getAllParameters(strAll); });
    g_nAllSet = SNS_FCT_KEYVAL_MAX;
    keyval_str2st(strAll, g_astAllSet, &g_nAllSet);
    g_pInitCtrl.reset(new ISensorController());
    g_pInitCtrl->setChannelID(2);
    // init's direct sensor pass begins with a one-second sleep: a wait, not
    // work, so it is skipped here and in the measurement.
    NorvTimeSim::setWaitDivisor(0);
    g_pInitCtrl->init(g_objModule);
    g_stInitUinit = countPath([] {
        g_pInitCtrl->init(g_objModule);
        g_pInitCtrl->uinit();
    });
    NorvTimeSim::setWaitDivisor(1);
    g_pInitPass.reset(new InitPass(g_stInitUinit));
}

Row countedRow(const std::string& p_strTitle, const std::string& p_strName, const std::string& p_strFloor,
               double p_dTarget, measure::Batch p_fnPath, measure::Batch p_fnFloor) {
    Row stRow;
    stRow.strTitle = p_strTitle;
    stRow.strName = p_strName;
    stRow.strFloor = p_strFloor;
    stRow.dTarget = p_dTarget;
    stRow.fnPath = std::move(p_fnPath);
    stRow.fnFloor = std::move(p_fnFloor);
    return stRow;
}

void uiStyleFiles(long p_nCalls) {
    for (long n = 0; n < p_nCalls; ++n) benchmark::DoNotOptimize(ctrl().getUIStyleFile());
}

void allParameters(long p_nCalls) {
    for (long n = 0; n < p_nCalls; ++n) {
        std::string strAll;
        benchmark::DoNotOptimize(ctrl().getAllParameters(strAll));
    }
}

void addStyleRows() {
    countStylePaths();
    char szReads[160];
    // getUIStyleFile: its tests and IA calls, the text handed out.
    g_vecRows.push_back(countedRow(
        "`getUIStyleFile`", "BM_getUIStyleFile",
        countedText(g_stUIStyle) + ", the text handed out (" + std::to_string(g_strUIStyleText.size()) + " B)", 1.5,
        uiStyleFiles, [](long p_nCalls) {
            for (long n = 0; n < p_nCalls; ++n) {
                replayEvents(g_stUIStyle, true);
                std::string strOut(g_strUIStyleText);
                benchmark::DoNotOptimize(strOut.data());
                printOutput(g_stUIStyle);
            }
        }));
    // getAllParameters: its tests and IA calls, the merged style's bytes loaded
    // as the path loads them, the pairs printed.
    snprintf(szReads, sizeof(szReads), ", the merged style's bytes loaded (%ld opens through the host's file class), %u pairs printed",
             g_stAllParams.fileReads(), g_nAllSet);
    g_vecRows.push_back(countedRow("`getAllParameters`", "BM_getAllParameters", countedText(g_stAllParams) + szReads,
                                   1.5, allParameters, [](long p_nCalls) {
                                       for (long n = 0; n < p_nCalls; ++n) {
                                           replayEvents(g_stAllParams, true);
                                           printAllSet();
                                           printOutput(g_stAllParams);
                                       }
                                   }));
    // The former floors, for comparison.
    static const std::string s_strMerged = readFile(mergedStylePath());
    static const std::string s_strMergedPath = mergedStylePath();
    g_vecRows.push_back(countedRow("`getUIStyleFile` against the former floor", "BM_getUIStyleFile_former_floor",
                                   countedText(g_stUIStyle) + ", parse + print of the merged style", 1.15, uiStyleFiles,
                                   [](long p_nCalls) {
                                       for (long n = 0; n < p_nCalls; ++n) {
                                           replayEvents(g_stUIStyle, false);
                                           formerUIStyleWork(s_strMerged);
                                           printOutput(g_stUIStyle);
                                       }
                                   }));
    g_vecRows.push_back(countedRow(
        "`getAllParameters` against the former floor", "BM_getAllParameters_former_floor",
        countedText(g_stAllParams) + ", read + parse of the merged style, its KEY_MAX_SHUTTER value, the pairs printed",
        1.15, allParameters, [](long p_nCalls) {
            for (long n = 0; n < p_nCalls; ++n) {
                replayEvents(g_stAllParams, false);
                formerAllParametersWork(s_strMergedPath);
                printOutput(g_stAllParams);
            }
        }));

    const long nSized = std::count_if(g_stInitUinit.vecOpens.begin(), g_stInitUinit.vecOpens.end(),
                                      [](const FileOpen& p_stOpen) { return p_stOpen.bSizeOnly; });
    long nReads = 0;
    for (const probe::Event& stEvent : g_stInitUinit.vecEvents)
        if (stEvent.eKind == probe::kFileRead && !g_stInitUinit.vecOpens[static_cast<size_t>(stEvent.nCmd)].bDirectory) ++nReads;
    char szWork[384];
    snprintf(szWork, sizeof(szWork),
             ", all in one pass, in the path's order: %ld file opens through the host's file class (%ld sized, %ld read "
             "whole), 3 parses, the merged style printed and its power-safe write, the stamp's power-safe write, %ld other existence tests, "
             "%ld removals, the thread started and stopped",
             nReads, nSized, nReads - nSized, g_stInitUinit.count(probe::kOtherTest), g_stInitUinit.count(probe::kUnlink));
    Row stInit = countedRow("`init` + `uinit` on a used root", "BM_init_uinit_used_root",
                            countedText(g_stInitUinit) + szWork, 1.25,
                            [](long p_nCalls) {
                                for (long n = 0; n < p_nCalls; ++n) {
                                    g_pInitCtrl->init(g_objModule);
                                    g_pInitCtrl->uinit();
                                }
                            },
                            [](long p_nCalls) {
                                for (long n = 0; n < p_nCalls; ++n) g_pInitPass->once();
                            });
    stInit.bAllocs = false;
    stInit.fnBefore = [] { NorvTimeSim::setWaitDivisor(0); };
    stInit.fnAfter = [] { NorvTimeSim::setWaitDivisor(1); };
    g_vecRows.push_back(stInit);
}

void addFlushRow() {
    static const std::string s_strData = readFile(schemeFile(0));
    static const std::string s_strPath = g_strRoot + "/mnt/mtd/code/config_file/floor.cfg";
    Row stRow = countedRow("`flush`", "BM_flush", "one power-safe write of the same bytes", 1.05,
                           [](long p_nCalls) {
                               for (long n = 0; n < p_nCalls; ++n) benchmark::DoNotOptimize(ctrl().flush());
                           },
                           [](long p_nCalls) {
                               for (long n = 0; n < p_nCalls; ++n)
                                   powerSafeWrite(s_strPath, s_strData.data(), static_cast<u32>(s_strData.size()));
                           });
    stRow.bAllocs = false;
    g_vecRows.push_back(stRow);
}

void addRows() {
    addRow<setBrightness>("`setParameter`, value changed", "BM_setParameter_changed", 1.10);
    addRow<setBrightnessUnchanged>("`setParameter`, value unchanged", "BM_setParameter_unchanged", 1.10);
    addRow<getBrightness>("`getParameter`, cached key", "BM_getParameter_cached", 1.10);
    addRow<setOnePair>("`setParameters`, 1 pair", "BM_setParameters_1_pair", 1.10, false, &g_stOnePair);
    addRow<setTwentyPairs>("`setParameters`, 20 pairs", "BM_setParameters_20_pairs", 1.10, false, &g_stTwentyPairs);
    addRow<setAllPairs>("`setParameters`, " + std::to_string(g_nAllPairs) + " pairs (every record of the set)",
                        "BM_setParameters_all_pairs", 1.10, false, &g_stAllPairs);
    addRow<setMapPairs>("`setParameters`, " + std::to_string(sizeof(kBenchMapKeys) / sizeof(kBenchMapKeys[0])) +
                            " pairs (every key of the map)",
                        "BM_setParameters_166_pairs", 1.10, false, &g_stMapPairs);
    addRow<switchScheme>("`switch_to` between two full schemes", "BM_switch_to_full", 1.10, false, nullptr,
                         prepareSchemes);
    addRow<getBrightness>("trace with the control file present (`getParameter`)", "BM_getParameter_control_file_present",
                          1.15, true);
    addRow<setBrightness>("`setParameter` with the control file present", "BM_setParameter_control_file_present",
                          1.15, true);
    prepareSchemes();
    addStyleRows();
    addFlushRow();
}

// ---- the table ----

void printRow(const Row& p_stRow) {
    const measure::Figures& stFig = p_stRow.stFigures;
    const double dRatio = stFig.dFloor > 0 ? stFig.dPath / stFig.dFloor : 0;
    const char* szVerdict = !stFig.bRun ? "not run" : dRatio <= p_stRow.dTarget ? "met" : "MISSED";
    char szAllocs[32] = "–";
    if (p_stRow.bAllocs && stFig.bRun) snprintf(szAllocs, sizeof(szAllocs), "%.2f", stFig.dAllocs);
    if (!stFig.bRun) {
        fprintf(stderr, "| %s | %s | | | | | %.2fx | | %s |\n", p_stRow.strTitle.c_str(), p_stRow.strFloor.c_str(),
                p_stRow.dTarget, szVerdict);
        return;
    }
    fprintf(stderr, "| %s | %s | %.0f | %.0f | %.2fx | %.2fx ± %.1f %% | %.2fx | %s | %s |\n", p_stRow.strTitle.c_str(),
            p_stRow.strFloor.c_str(), stFig.dPath, stFig.dFloor, dRatio, stFig.dRoundRatio, 100 * stFig.dNoise,
            p_stRow.dTarget, szAllocs, szVerdict);
}

void printTable() {
    fprintf(stderr,
            "\n| path | floor: what one call must do, counted by the benchmark | path ns | floor ns | ratio | rounds' "
            "ratio ± noise | target | allocs/call | |\n"
            "|---|---|---:|---:|---:|---:|---:|---:|---|\n");
    for (const Row& stRow : g_vecRows) printRow(stRow);
}

// Unit prices, and init + uinit against its floor's pieces each measured in a
// loop of its own (warm caches, no piece evicting another's).
void printPieces() {
    if (measure::selected("BM_unit_prices")) {
        const double dTest = measure::alone([](long p_nCalls) {
            for (long n = 0; n < p_nCalls; ++n) benchmark::DoNotOptimize(access(g_strControl.c_str(), F_OK));
        });
        writeControlFile();
        const double dRead = measure::alone([](long p_nCalls) {
            for (long n = 0; n < p_nCalls; ++n) readControlFile();
        });
        // The read's part that guards against a FIFO or device in place of
        // the file: the check that the open file is a regular file.
        const int nFd = ::open(g_strControl.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const double dStat = measure::alone([nFd](long p_nCalls) {
            struct stat stInfo;
            for (long n = 0; n < p_nCalls; ++n) benchmark::DoNotOptimize(fstat(nFd, &stInfo));
        });
        ::close(nFd);
        removeControlFile();
        const double dNotify = measure::alone([](long p_nCalls) {
            const VideoStreamModule* pVideo = &g_objVideo;
            for (long n = 0; n < p_nCalls; ++n) benchmark::DoNotOptimize(pVideo->notifySensorParam(1, KEY_MIRROR, 0));
        });
        fprintf(stderr,
                "\nunit prices: existence test %.0f ns, read of the control file %.0f ns (of which its regular-file "
                "check %.0f ns), notification %.1f ns\n",
                dTest, dRead, dStat, dNotify);
    }
    const Row* pInit = nullptr;
    for (const Row& stRow : g_vecRows)
        if (stRow.strName == "BM_init_uinit_used_root" && stRow.stFigures.bRun) pInit = &stRow;
    if (pInit == nullptr) return;
    NorvTimeSim::setWaitDivisor(0);
    InitPass& objPass = *g_pInitPass;
    double dPieces = measure::alone([&objPass](long p_nCalls) {
        for (long n = 0; n < p_nCalls; ++n) objPass.sequence();
    });
    dPieces += measure::alone([&objPass](long p_nCalls) {
        for (long n = 0; n < p_nCalls; ++n) objPass.fileReads();
    });
    dPieces += measure::alone([&objPass](long p_nCalls) {
        for (long n = 0; n < p_nCalls; ++n) objPass.parses();
    });
    dPieces += measure::alone([&objPass](long p_nCalls) {
        for (long n = 0; n < p_nCalls; ++n) objPass.mergedSave();
    });
    dPieces += measure::alone([&objPass](long p_nCalls) {
        for (long n = 0; n < p_nCalls; ++n) objPass.writeStamp();
    });
    dPieces += measure::alone([](long p_nCalls) {
        for (long n = 0; n < p_nCalls; ++n) startAndStopThread();
    });
    NorvTimeSim::setWaitDivisor(1);
    fprintf(stderr, "%s against its floor's pieces, each in a loop of its own: %.0f ns, %.2fx\n", pInit->strTitle.c_str(),
            dPieces, pInit->stFigures.dPath / dPieces);
}

int removeEntry(const char* p_szPath, const struct stat*, int, struct FTW*) { return remove(p_szPath); }

void removeRoot() { nftw(g_strRoot.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS); }

size_t heapInUse() { return mallinfo2().uordblks; }

// The heap a controller holds: a further initialised controller in the same
// process, so that what the first one brought into use for the whole process
// (stdout's buffer, the shared key-command map) is not charged to it. The
// stand-ins keep no call log meanwhile, and a controller on the same channel
// went before, so their tables for the channel are in use already: the figure
// is the library's own.
size_t heapOfFurtherController() {
    iasim::setCallLogging(false);
    NorvTimeSim::setWaitDivisor(0);
    size_t nHeld = 0;
    for (int nRun = 0; nRun < 2; ++nRun) {
        const size_t nBefore = heapInUse();
        std::unique_ptr<ISensorController> pCtrl(new ISensorController());
        pCtrl->setChannelID(2);
        pCtrl->setVideoStreamModule(&g_objVideo);
        pCtrl->init(g_objModule);
        nHeld = heapInUse() - nBefore;
        pCtrl->uinit();
    }
    NorvTimeSim::setWaitDivisor(1);
    return nHeld;
}

bool takeOption(const char* p_szArg, const char* p_szName, std::string& p_strValue) {
    const size_t nLen = strlen(p_szName);
    if (0 != strncmp(p_szArg, p_szName, nLen) || p_szArg[nLen] != '=') return false;
    p_strValue = p_szArg + nLen + 1;
    return true;
}

bool parseOptions(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string strValue;
        if (takeOption(argv[i], "--rows", strValue))
            measure::g_stOptions.strRows = strValue;
        else if (takeOption(argv[i], "--rounds", strValue))
            measure::g_stOptions.nRounds = std::max(1, atoi(strValue.c_str()));
        else if (takeOption(argv[i], "--groups", strValue))
            measure::g_stOptions.nGroups = std::max(1, atoi(strValue.c_str()));
        else if (takeOption(argv[i], "--batch_ms", strValue))
            measure::g_stOptions.dBatchNs = std::max(0.01, atof(strValue.c_str())) * 1e6;
        else {
            fprintf(stderr,
                    "usage: %s [--rows=REGEX] [--rounds=N] [--groups=N] [--batch_ms=MS]\n"
                    "  --rows      rows whose benchmark name matches are measured (default all; BM_unit_prices: the unit prices)\n"
                    "  --rounds    batches of path and floor, alternating (default 100)\n"
                    "  --groups    groups of consecutive rounds whose medians' least is a figure (default 10)\n"
                    "  --batch_ms  length of one batch (default 5)\n",
                    argv[0]);
            return false;
        }
    }
    try {
        measure::selected("");
    } catch (const std::regex_error&) {
        fprintf(stderr, "--rows: not a regular expression: %s\n", measure::g_stOptions.strRows.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!parseOptions(argc, argv)) return 2;
    makeRoot();
    redirectLibraryOutput();
    const size_t nHeapBefore = heapInUse();
    g_pCtrl = new ISensorController();
    g_pCtrl->setChannelID(1);
    g_pCtrl->setVideoStreamModule(&g_objVideo);
    g_pCtrl->init(g_objModule);
    const size_t nHeapFirst = heapInUse() - nHeapBefore;
    const size_t nHeapFurther = heapOfFurtherController();
    setUpSchemes();
    addRows();

    fprintf(stderr, "libcalvetta.so and the stand-ins linked as shared libraries; %d rounds of %.1f ms batches per row, "
                    "figures the least of %d groups' medians\n",
            measure::g_stOptions.nRounds, measure::g_stOptions.dBatchNs / 1e6, measure::g_stOptions.nGroups);
    for (Row& stRow : g_vecRows) {
        if (!measure::selected(stRow.strName)) continue;
        stRow.fnBefore();
        stRow.stFigures = measure::paired(stRow.fnPath, stRow.fnFloor);
        stRow.fnAfter();
    }

    printTable();
    printPieces();
    fprintf(stderr,
            "\nheap per initialised controller (a further one in the process, the stand-ins' logs off): %zu bytes; the "
            "first one: %zu bytes\n",
            nHeapFurther, nHeapFirst);

    g_pInitCtrl.reset();
    g_pCtrl->uinit();
    delete g_pCtrl;
    removeRoot();
    return 0;
}
