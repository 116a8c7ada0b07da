// Hot paths of the sensor library measured next to their floors in the same run.
//
// A path's floor is the work it must do and nothing else, counted by this
// benchmark on one call of the path (countPath) and then priced with the floor
// benchmarks of the same run:
//  - each existence test of the debug control file that its traces make (one
//    access(2) of the missing file), or with the file present each read of it
//    (open, read into a stack buffer, close);
//  - its IA calls, replayed with the same commands, options and records on
//    the IA stand-in;
//  - its notifications of the video module (one virtual call each);
//  - what it prints (the same bytes written to the same stream);
//  - for a parameter text, one scan of its numbers;
//  - for the style paths, their parse and print of the merged style;
//  - for init + uinit, the whole call's work in one pass, in its order
//    (BM_floor_init_pass), its file opens and parses included;
//  - for flush, one power-safe write of the same bytes.
// The table at the end divides each path by its floor and prints MISSED beside
// a row over its target. The library's console output goes to a file during
// the run (bench_stdout.txt in the working directory).
//
// Allocations are counted too: the executable defines malloc, calloc and
// realloc (the library is linked in statically), so each timed loop reports
// the allocations its thread made per call.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <ftw.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "ISensorController.h"
#include "SensorFile.h"
#include "CameraPaths.h"
#include "IaRecords.h"
#include "KeyCmdMap.h"
#include "SensorHostNeeds.h"
#include "SensorKeyVal.h"
#include "platform/GThread.h"
#include "platform/IaSim.h"
#include "platform/NorvCallSequence.h"
#include "platform/NorvFile.h"
#include "platform/NorvFileRoot.h"
#include "platform/NorvHostSim.h"
#include "platform/NorvTime.h"
#include "platform/VideoStreamModule.h"

// ---- what the benchmark counts ----
// The library's calls of malloc, access and open reach these definitions
// first; each forwards to the C library.
namespace probe {

// Allocations of the current thread: the sensor thread's passes do not count
// against the measured calls.
thread_local long t_nAllocs = 0;

// Existence tests (access) and opens of the debug control file, IA calls,
// video notifications, other existence tests, removals and opens of other
// files of the measured thread, in the order they happen, while counting.
enum EventKind { kControlTest, kControlOpen, kIaCall, kNotification, kOtherTest, kUnlink, kFileRead, kFileWrite };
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
    static const char* const kControlFile = camerapaths::kDebugControlFile;
    if (p_szPath == nullptr) return false;
    const size_t nLen = strlen(p_szPath);
    const size_t nTail = sizeof(kControlFile) - 1;
    return nLen >= nTail && 0 == strcmp(p_szPath + nLen - nTail, kControlFile);
}

void noteAccess(const char* p_szPath) {
    if (recording()) noteEvent(isControlFile(p_szPath) ? kControlTest : kOtherTest);
}

void noteUnlink() { noteEvent(kUnlink); }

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

extern "C" {

// Left out for runs under valgrind, which brings its own allocator.
#ifndef CALVETTA_BENCH_NO_ALLOCATION_COUNT
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);

void* malloc(size_t p_nSize) {
    ++probe::t_nAllocs;
    return __libc_malloc(p_nSize);
}
void* calloc(size_t p_nCount, size_t p_nSize) {
    ++probe::t_nAllocs;
    return __libc_calloc(p_nCount, p_nSize);
}
void* realloc(void* p_pOld, size_t p_nSize) {
    ++probe::t_nAllocs;
    return __libc_realloc(p_pOld, p_nSize);
}
void free(void* p_pBlock) { __libc_free(p_pBlock); }
#endif

int access(const char* p_szPath, int p_nMode) {
    static const auto s_fnReal = probe::real<int (*)(const char*, int)>("access");
    probe::noteAccess(p_szPath);
    return s_fnReal(p_szPath, p_nMode);
}

__attribute__((visibility("default"))) int open(const char* p_szPath, int p_nFlags, ...) {
    va_list args;
    va_start(args, p_nFlags);
    const int nFd = probe::forwardOpen(false, p_szPath, p_nFlags, args);
    va_end(args);
    return nFd;
}

int unlink(const char* p_szPath) {
    static const auto s_fnReal = probe::real<int (*)(const char*)>("unlink");
    probe::noteUnlink();
    return s_fnReal(p_szPath);
}

int ia_ioctrl_v2(int p_nChannel, ia_cmd_e p_eCmd, int p_nOpt, void* p_pData) {
    static const auto s_fnReal = probe::real<int (*)(int, ia_cmd_e, int, void*)>("ia_ioctrl_v2");
    if (!probe::recording()) return s_fnReal(p_nChannel, p_eCmd, p_nOpt, p_pData);
    probe::Event stEvent = {probe::kIaCall, static_cast<int>(p_eCmd), p_nOpt, NorvCallSequence::next(), 0};
    const int nRet = s_fnReal(p_nChannel, p_eCmd, p_nOpt, p_pData);
    stEvent.nAfter = NorvCallSequence::next();
    probe::t_pEvents->push_back(stEvent);
    return nRet;
}

// TinyXML saves through stdio, whose fopen opens beyond the probe of open.
__attribute__((visibility("default"))) FILE* fopen(const char* p_szPath, const char* p_szMode) {
    static const auto s_fnReal = probe::real<FILE* (*)(const char*, const char*)>("fopen");
    probe::noteOpen(p_szPath, p_szMode != nullptr && (strchr(p_szMode, 'w') != nullptr || strchr(p_szMode, 'a') != nullptr ||
                                                       strchr(p_szMode, '+') != nullptr));
    return s_fnReal(p_szPath, p_szMode);
}

__attribute__((visibility("default"))) int open64(const char* p_szPath, int p_nFlags, ...) {
    va_list args;
    va_start(args, p_nFlags);
    const int nFd = probe::forwardOpen(true, p_szPath, p_nFlags, args);
    va_end(args);
    return nFd;
}

}  // extern "C"

namespace {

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

void makeRoot() {
    g_strRoot = NorvFileRoot::makePrivateDir("calvetta-bench");
    if (g_strRoot.empty()) abort();
    const auto& aszDirs = camerapaths::kCameraDirs;
    for (const char* szSub : aszDirs) mkdir((g_strRoot + szSub).c_str(), 0755);
    NorvFileRoot::set(g_strRoot);
    const std::string strData = std::string(CALVETTA_SOURCE_DIR) + "/data/";
    writeFile("/hd1/moduleConfig/sensorConfig/style/Style.xml", readFile(strData + "style/Style.xml"));
    writeFile("/hd1/moduleConfig/sensorConfig/styleDiversity/StyleDiversity.xml",
              readFile(strData + "styleDiversity/StyleDiversity.xml"));
    writeFile("/mnt/mtd/code/factory_setting/machineinfo.ini", "deviceType=1\nhardwareModel=Hi3516EV300\nhardwareCode=B1\n");
    iasim::reset();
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

std::string controlFilePath() {
    char szPath[512];
    if (!hostneeds::resolve(kControlFile, szPath, sizeof(szPath))) abort();
    return szPath;
}

// Reports the allocations the loop's thread made per call.
class AllocationCount {
public:
    explicit AllocationCount(benchmark::State& p_state) : m_state(p_state), m_nStart(probe::t_nAllocs) {}
    ~AllocationCount() {
        m_state.counters["allocs"] =
            benchmark::Counter(static_cast<double>(probe::t_nAllocs - m_nStart), benchmark::Counter::kAvgIterations);
    }
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;

private:
    benchmark::State& m_state;
    long m_nStart;
};

// ---- what one call of a path must do, counted ----

struct PathCost {
    // What the measured thread did, in order: tests and reads of the control
    // file, IA calls, notifications, other existence tests, removals.
    std::vector<probe::Event> vecEvents;
    std::vector<std::string> vecFiles;  // the path of each file open, by the event's index
    std::vector<iasim::Call> vecIa;  // the stand-in's logged call of each IA event, in order
    std::string strPrinted;          // its console output

    long count(probe::EventKind p_eKind) const {
        return std::count_if(vecEvents.begin(), vecEvents.end(),
                             [p_eKind](const probe::Event& p_stEvent) { return p_stEvent.eKind == p_eKind; });
    }
    long controlTests() const { return count(probe::kControlTest); }
    long controlReads() const { return count(probe::kControlOpen); }  // one open, read and close each
    long notifications() const { return count(probe::kNotification); }
};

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
    redirectLibraryOutput();
    stCost.strPrinted = readFile(strCapture);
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

// ---- the rows ----

// A row of the table: the path's benchmark, what its calls must do, and the
// floor benchmarks of the same run that price it.
struct Row {
    std::string strTitle;
    std::string strPath;       // benchmark of the path
    AlternatingCost stCost;    // its two alternating calls
    bool bControlFilePresent;  // priced by its reads of the control file alone
    std::string strScanFloor;  // benchmark of its text scan, or empty
    double dTarget;
    // Further floor benchmarks of work beyond the sequence (parses, prints,
    // file reads and writes, a thread), with what they hold.
    std::vector<std::string> vecMoreFloors;
    std::string strMoreFloors;
    // Or one benchmark that does the whole call's work in one pass, in the
    // path's order (the sequence and the further work together).
    std::string strPassFloor;
};

std::vector<Row> g_vecRows;

// Keys and values of the parameter texts.
struct ParameterText {
    std::string astText[2];
};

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
    for (const keycmd& stEntry : g_astKeyCmdTable) {
        KeyVal stPair = {stEntry.key, 0};
        for (const KeyVal& stRecord : vecSet)
            if (stRecord.key == stEntry.key) stPair.value = stRecord.value;
        vecMap.push_back(stPair);
    }
    g_stMapPairs = textOf(oneUp(vecMap), vecMap);
    g_stOnePair = textOf({{KEY_BRIGHTNESS, 20}}, {{KEY_BRIGHTNESS, 21}});
    std::vector<KeyVal> vecTwenty[2];
    for (int n = 0; n < 2; ++n)
        for (u32 nKey : kTwentyKeys) vecTwenty[n].push_back({nKey, static_cast<u32>(20 + n)});
    g_stTwentyPairs = textOf(vecTwenty[0], vecTwenty[1]);
}

// ---- floors ----

void BM_floor_existence_test(benchmark::State& p_state) {
    const std::string strPath = controlFilePath();
    for (auto _ : p_state) benchmark::DoNotOptimize(access(strPath.c_str(), F_OK));
}
BENCHMARK(BM_floor_existence_test);

// The control file present: one open, read into a stack buffer and close.
void BM_floor_control_file_read(benchmark::State& p_state) {
    const std::string strPath = controlFilePath();
    writeFile(kControlFile, "1\n");
    for (auto _ : p_state) {
        char szText[64];
        const int nFd = open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
        benchmark::DoNotOptimize(read(nFd, szText, sizeof(szText)));
        close(nFd);
    }
    unlink(strPath.c_str());
}
BENCHMARK(BM_floor_control_file_read);

void BM_floor_video_notification(benchmark::State& p_state) {
    const VideoStreamModule* pVideo = &g_objVideo;
    benchmark::DoNotOptimize(pVideo);
    for (auto _ : p_state) benchmark::DoNotOptimize(pVideo->notifySensorParam(1, KEY_MIRROR, 0));
}
BENCHMARK(BM_floor_video_notification);

// The work a path's call must do, in the order the path does it: each
// existence test of the control file (access), each read of it (open, read
// into a stack buffer, close; with the file present the trace is priced by its
// reads alone), each IA call replayed with its command, option and record in a
// zeroed buffer of the largest record, each notification of the video module.
// One iteration is one call of the path; the two alternating calls take turns.
struct SequenceFloor {
    const AlternatingCost* pCost;
    bool bReadsOnly;
};

// One IA call with its command, option and record, in a zeroed buffer of the
// largest record.
void replayIaCall(const iasim::Call& p_stCall) {
    IaValueBuffer objBuffer(0);
    memcpy(objBuffer.data(), p_stCall.data.data(), std::min(p_stCall.data.size(), sizeof(IaValueBuffer)));
    benchmark::DoNotOptimize(
        ia_ioctrl_v2(p_stCall.channel, static_cast<ia_cmd_e>(p_stCall.cmd), p_stCall.opt, objBuffer.data()));
}

void replaySequence(benchmark::State& p_state, SequenceFloor p_stFloor) {
    const std::string strPath = controlFilePath();
    if (p_stFloor.bReadsOnly) writeFile(kControlFile, "1\n");
    const VideoStreamModule* pVideo = &g_objVideo;
    int nPick = 0;
    for (auto _ : p_state) {
        const PathCost& stCost = p_stFloor.pCost->astCost[nPick];
        size_t nCall = 0;
        for (const probe::Event& stEvent : stCost.vecEvents) {
            switch (stEvent.eKind) {
                case probe::kControlTest:
                    if (!p_stFloor.bReadsOnly) benchmark::DoNotOptimize(access(strPath.c_str(), F_OK));
                    break;
                case probe::kControlOpen: {
                    char szText[257];
                    const int nFd = open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
                    benchmark::DoNotOptimize(read(nFd, szText, sizeof(szText) - 1));
                    close(nFd);
                    break;
                }
                case probe::kIaCall: replayIaCall(stCost.vecIa[nCall++]); break;
                case probe::kNotification: benchmark::DoNotOptimize(pVideo->notifySensorParam(1, KEY_MIRROR, 0)); break;
            // Priced apart (floorOf): their paths are not kept.
            case probe::kOtherTest:
            case probe::kUnlink:
            case probe::kFileRead:
            case probe::kFileWrite: break;
            }
        }
        nPick ^= 1;
    }
    if (p_stFloor.bReadsOnly) unlink(strPath.c_str());
}

// Writes what the path's two alternating calls printed to the library's stream.
void printOutput(benchmark::State& p_state, const AlternatingCost* p_pCost) {
    int nPick = 0;
    for (auto _ : p_state) {
        const std::string& strOut = p_pCost->astCost[nPick].strPrinted;
        if (!strOut.empty()) fwrite(strOut.data(), 1, strOut.size(), stdout);
        nPick ^= 1;
    }
}

// One scan of the numbers of a parameter text: the text's two alternating forms.
void scanText(benchmark::State& p_state, const ParameterText* p_pText) {
    KeyVal astPairs[SNS_FCT_KEYVAL_MAX];
    int nPick = 0;
    for (auto _ : p_state) {
        const char* p = p_pText->astText[nPick].c_str();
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
        nPick ^= 1;
    }
}

std::string schemeFile(int p_nScheme) {
    char szName[128];
    snprintf(szName, sizeof(szName), "/mnt/mtd/code/config_file/sensor1_%d.cfg", p_nScheme);
    return NorvFileRoot::path(szName);
}

// One power-safe write: temporary file, write, fsync, rename, directory fsync.
void powerSafeWrite(const std::string& p_strPath, const void* p_pData, u32 p_nSize) {
    const std::string strTmp = p_strPath + ".bench";
    NorvFile objFile;
    if (!objFile.open(strTmp.c_str(), NorvFile::modeWrite | NorvFile::modeTruncate)) abort();
    objFile.write(p_pData, p_nSize);
    hostneeds::syncFile(objFile);
    objFile.close();
    hostneeds::renameFile(strTmp.c_str(), p_strPath.c_str());
    hostneeds::syncDirectoryOf(p_strPath.c_str());
}

void BM_floor_power_safe_write_scheme(benchmark::State& p_state) {
    const std::string strData = readFile(schemeFile(0));
    const std::string strPath = g_strRoot + "/mnt/mtd/code/config_file/floor.cfg";
    for (auto _ : p_state) powerSafeWrite(strPath, strData.data(), static_cast<u32>(strData.size()));
}
BENCHMARK(BM_floor_power_safe_write_scheme);

void BM_floor_power_safe_write_stamp(benchmark::State& p_state) {
    const u32 nVersion = 8;
    const std::string strPath = g_strRoot + "/mnt/mtd/code/config_file/floor.stamp";
    for (auto _ : p_state) powerSafeWrite(strPath, &nVersion, sizeof(nVersion));
}
BENCHMARK(BM_floor_power_safe_write_stamp);

// The library parses without row and column tracking (tab size 0): it reads
// only a failed parse's text, never a position.
void BM_floor_style_parse_print(benchmark::State& p_state) {
    const std::string strStyle = readFile(g_strRoot + "/tmp/merge_style_ch1.xml");
    for (auto _ : p_state) {
        TiXmlDocument objDoc;
        objDoc.SetTabSize(0);
        objDoc.Parse(strStyle.c_str(), nullptr, TIXML_ENCODING_UTF8);
        TiXmlPrinter objPrinter;
        objDoc.Accept(&objPrinter);
        benchmark::DoNotOptimize(objPrinter.CStr());
    }
}
BENCHMARK(BM_floor_style_parse_print);


// What getAllParameters must do besides its traces and IA calls: read the
// merged style file, parse it, find the KEY_MAX_SHUTTER value (every element
// of the key in document order, a matched element's descendants not
// searched) and print the set's pairs.
KeyVal g_astAllSet[SNS_FCT_KEYVAL_MAX];
u32 g_nAllSet = 0;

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

void BM_floor_all_parameters(benchmark::State& p_state) {
    const std::string strPath = g_strRoot + "/tmp/merge_style_ch1.xml";
    for (auto _ : p_state) {
        const std::string strText = readWhole(strPath.c_str());
        TiXmlDocument objDoc;
        objDoc.SetTabSize(0);
        objDoc.Parse(strText.c_str(), nullptr, TIXML_ENCODING_UTF8);
        benchmark::DoNotOptimize(valueOfKey(objDoc.RootElement(), "49"));
        std::string strOut;
        char szPair[32];
        for (u32 i = 0; i < g_nAllSet; ++i) {
            const int nLen = snprintf(szPair, sizeof(szPair), "(%d,%d)", static_cast<int>(g_astAllSet[i].key),
                                      static_cast<int>(g_astAllSet[i].value));
            if (nLen > 0) strOut.append(szPair, static_cast<size_t>(nLen));
        }
        benchmark::DoNotOptimize(strOut.data());
    }
}
BENCHMARK(BM_floor_all_parameters);

// init's parses: the style, its diversity file and the merged style.
void BM_floor_init_parses(benchmark::State& p_state) {
    const std::string astrTexts[] = {readFile(g_strRoot + "/hd1/moduleConfig/sensorConfig/style/Style.xml"),
                                     readFile(g_strRoot + "/hd1/moduleConfig/sensorConfig/styleDiversity/StyleDiversity.xml"),
                                     readFile(g_strRoot + "/tmp/merge_style_ch1.xml")};
    for (auto _ : p_state) {
        for (const std::string& strText : astrTexts) {
            TiXmlDocument objDoc;
            objDoc.SetTabSize(0);
            objDoc.Parse(strText.c_str(), nullptr, TIXML_ENCODING_UTF8);
            benchmark::DoNotOptimize(objDoc.RootElement());
        }
    }
}
BENCHMARK(BM_floor_init_parses);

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

// init + uinit's reads, in its order (counted in main).
std::vector<FileOpen> g_vecInitReads;

void BM_floor_init_file_reads(benchmark::State& p_state) {
    for (auto _ : p_state)
        for (const FileOpen& stOpen : g_vecInitReads) openAsThePathDoes(stOpen);
}
BENCHMARK(BM_floor_init_file_reads);

// The merge saves its document with TinyXML (print to the file).
void BM_floor_merged_save(benchmark::State& p_state) {
    TiXmlDocument objDoc;
    objDoc.Parse(readFile(g_strRoot + "/tmp/merge_style_ch1.xml").c_str(), nullptr, TIXML_ENCODING_UTF8);
    const std::string strPath = g_strRoot + "/tmp/floor_merge.xml";
    for (auto _ : p_state) benchmark::DoNotOptimize(objDoc.SaveFile(strPath.c_str()));
}
BENCHMARK(BM_floor_merged_save);

// The removal of a file that is not there (a replace's leftover).
void BM_floor_unlink_missing(benchmark::State& p_state) {
    const std::string strPath = g_strRoot + "/mnt/mtd/code/config_file/floor.missing";
    for (auto _ : p_state) benchmark::DoNotOptimize(unlink(strPath.c_str()));
}
BENCHMARK(BM_floor_unlink_missing);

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

void BM_floor_thread_start_stop(benchmark::State& p_state) {
    NorvTimeSim::setWaitDivisor(0);
    for (auto _ : p_state) startAndStopThread();
    NorvTimeSim::setWaitDivisor(1);
}
BENCHMARK(BM_floor_thread_start_stop)->Unit(benchmark::kMicrosecond);

void BM_getAllParameters(benchmark::State& p_state) {
    AllocationCount objCount(p_state);
    for (auto _ : p_state) {
        std::string strAll;
        benchmark::DoNotOptimize(ctrl().getAllParameters(strAll));
    }
}
BENCHMARK(BM_getAllParameters);

PathCost g_stUIStyle, g_stAllParams, g_stInitUinit;

void countStylePaths() {
    g_stUIStyle = countPath([] { benchmark::DoNotOptimize(ctrl().getUIStyleFile()); });
    std::string strAll;
    g_stAllParams = countPath([&strAll] { ctrl().getAllParameters(strAll); });
    g_nAllSet = SNS_FCT_KEYVAL_MAX;
    keyval_str2st(strAll, g_astAllSet, &g_nAllSet);
    // The second controller as BM_init_uinit_used_root runs it: its first
    // init makes the channel's files, the counted one finds them.
    ISensorController objCtrl;
    objCtrl.setChannelID(2);
    NorvTimeSim::setWaitDivisor(0);
    objCtrl.init(g_objModule);
    objCtrl.uinit();
    g_stInitUinit = countPath([&objCtrl] {
        objCtrl.init(g_objModule);
        objCtrl.uinit();
    });
    NorvTimeSim::setWaitDivisor(1);
    const std::vector<FileOpen> vecOpens = fileOpensOf(g_stInitUinit);
    for (const probe::Event& stEvent : g_stInitUinit.vecEvents)
        if (stEvent.eKind == probe::kFileRead) g_vecInitReads.push_back(vecOpens[static_cast<size_t>(stEvent.nCmd)]);
}

// init + uinit's work in one pass, in the order the path does it: its
// existence tests, IA calls, removals and file opens replayed as counted, each
// open as openAsThePathDoes makes it; the style and its
// diversity file parsed after the diversity file's load, the merged style
// saved (TinyXML) where the path saves it and parsed after its read-back's
// load; the stamp's power-safe write where the path writes it; the thread
// started and stopped at the end. Its pieces measured each in a loop of its
// own are the floor benchmarks above.
bool endsWith(const std::string& p_strText, const std::string& p_strTail) {
    return p_strText.size() >= p_strTail.size() &&
           0 == p_strText.compare(p_strText.size() - p_strTail.size(), p_strTail.size(), p_strTail);
}

struct InitPass {
    std::string strStyle, strDiversity, strMerged;  // the three texts parsed
    std::string strMergedPath;                      // where the path saves the merged style
    std::vector<FileOpen> vecOpens;                 // its file opens, by event index
};

InitPass initPassOf(const PathCost& p_stCost) {
    InitPass stPass;
    stPass.strStyle = readFile(g_strRoot + "/hd1/moduleConfig/sensorConfig/style/Style.xml");
    stPass.strDiversity = readFile(g_strRoot + "/hd1/moduleConfig/sensorConfig/styleDiversity/StyleDiversity.xml");
    for (const std::string& strPath : p_stCost.vecFiles)
        if (strPath.find("/tmp/merge_style_ch") != std::string::npos) stPass.strMergedPath = strPath;
    stPass.strMerged = readFile(stPass.strMergedPath);
    stPass.vecOpens = fileOpensOf(p_stCost);
    return stPass;
}

void parseText(TiXmlDocument& p_objDoc, const std::string& p_strText) {
    p_objDoc.SetTabSize(0);
    p_objDoc.Parse(p_strText.c_str(), nullptr, TIXML_ENCODING_UTF8);
    benchmark::DoNotOptimize(p_objDoc.RootElement());
}

void BM_floor_init_pass(benchmark::State& p_state) {
    const PathCost& stCost = g_stInitUinit;
    const InitPass stPass = initPassOf(stCost);
    TiXmlDocument objMergedDoc;
    parseText(objMergedDoc, stPass.strMerged);
    const std::string strControl = controlFilePath();
    const std::string strSave = g_strRoot + "/tmp/floor_merge.xml";
    const std::string strStamp = g_strRoot + "/mnt/mtd/code/config_file/floor.stamp";
    const std::string strMissing = g_strRoot + "/mnt/mtd/code/config_file/floor.missing";
    const VideoStreamModule* pVideo = &g_objVideo;
    NorvTimeSim::setWaitDivisor(0);
    for (auto _ : p_state) {
        size_t nCall = 0;
        int nDiversityOpens = 0;
        int nMergedOpens = 0;
        // The style and its diversity file, parsed until the merged style is saved.
        std::unique_ptr<TiXmlDocument> apDocs[2];
        for (const probe::Event& stEvent : stCost.vecEvents) {
            switch (stEvent.eKind) {
                case probe::kControlTest:
                case probe::kOtherTest: benchmark::DoNotOptimize(access(strControl.c_str(), F_OK)); break;
                case probe::kControlOpen: break;  // the control file is not there
                case probe::kIaCall: replayIaCall(stCost.vecIa[nCall++]); break;
                case probe::kNotification: benchmark::DoNotOptimize(pVideo->notifySensorParam(1, KEY_MIRROR, 0)); break;
                case probe::kUnlink: benchmark::DoNotOptimize(unlink(strMissing.c_str())); break;
                case probe::kFileRead: {
                    const std::string& strPath = stCost.vecFiles[static_cast<size_t>(stEvent.nCmd)];
                    openAsThePathDoes(stPass.vecOpens[static_cast<size_t>(stEvent.nCmd)]);
                    if (endsWith(strPath, "/StyleDiversity.xml") && 2 == ++nDiversityOpens) {
                        for (std::unique_ptr<TiXmlDocument>& pDoc : apDocs) pDoc.reset(new TiXmlDocument());
                        parseText(*apDocs[0], stPass.strStyle);
                        parseText(*apDocs[1], stPass.strDiversity);
                    }
                    if (strPath == stPass.strMergedPath && 2 == ++nMergedOpens) {
                        TiXmlDocument objDoc;
                        parseText(objDoc, stPass.strMerged);
                    }
                    break;
                }
                case probe::kFileWrite: {
                    const std::string& strPath = stCost.vecFiles[static_cast<size_t>(stEvent.nCmd)];
                    if (strPath == stPass.strMergedPath) {
                        benchmark::DoNotOptimize(objMergedDoc.SaveFile(strSave.c_str()));
                        for (std::unique_ptr<TiXmlDocument>& pDoc : apDocs) pDoc.reset();
                    } else if (endsWith(strPath, "/snsversion.cfg.tmp")) {
                        const u32 nVersion = 8;
                        powerSafeWrite(strStamp, &nVersion, sizeof(nVersion));
                    } else {
                        abort();  // a write this floor does not know
                    }
                    break;
                }
            }
        }
        startAndStopThread();
    }
    NorvTimeSim::setWaitDivisor(1);
}
BENCHMARK(BM_floor_init_pass)->Unit(benchmark::kMicrosecond);

// ---- hot paths ----
// Each alternates between two calls, as counted by countAlternating.

void setBrightness(int p_nPick) { ctrl().setParameter(KEY_BRIGHTNESS, 10 + p_nPick, true); }
void setBrightnessUnchanged(int) { ctrl().setParameter(KEY_BRIGHTNESS, 12, true); }
void getBrightness(int) {
    int nVal = 0;
    ctrl().getParameter(KEY_BRIGHTNESS, nVal);
}
void switchScheme(int p_nPick) { ctrl().switch_to(1 - p_nPick, false); }

void noPreparation() {}

// Scheme 1 one up from scheme 0 in every record a plain IA call applies, scheme
// 0 current: a switch between them applies each of those records.
void prepareSchemes() {
    ctrl().setParamScheme(1);
    ctrl().setParameters(g_stSchemeValues.astText[1], true);
    ctrl().setParamScheme(0);
    ctrl().setParameters(g_stSchemeValues.astText[0], true);
}

template <void (*Call)(int), void (*Prepare)() = noPreparation>
void runAlternating(benchmark::State& p_state) {
    Prepare();
    AllocationCount objCount(p_state);
    int nPick = 0;
    for (auto _ : p_state) {
        Call(nPick);
        nPick ^= 1;
    }
}

void BM_setParameter_changed(benchmark::State& p_state) { runAlternating<setBrightness>(p_state); }
BENCHMARK(BM_setParameter_changed);

void BM_setParameter_unchanged(benchmark::State& p_state) {
    setBrightnessUnchanged(0);
    runAlternating<setBrightnessUnchanged>(p_state);
}
BENCHMARK(BM_setParameter_unchanged);

void BM_getParameter_cached(benchmark::State& p_state) { runAlternating<getBrightness>(p_state); }
BENCHMARK(BM_getParameter_cached);

void BM_getParameter_control_file_present(benchmark::State& p_state) {
    writeFile(kControlFile, "1\n");
    runAlternating<getBrightness>(p_state);
    unlink(controlFilePath().c_str());
}
BENCHMARK(BM_getParameter_control_file_present);

void BM_setParameter_control_file_present(benchmark::State& p_state) {
    writeFile(kControlFile, "1\n");
    runAlternating<setBrightness>(p_state);
    unlink(controlFilePath().c_str());
}
BENCHMARK(BM_setParameter_control_file_present);

void setTextOf(const ParameterText& p_stText, int p_nPick) { ctrl().setParameters(p_stText.astText[p_nPick], true); }
void setOnePair(int p_nPick) { setTextOf(g_stOnePair, p_nPick); }
void setTwentyPairs(int p_nPick) { setTextOf(g_stTwentyPairs, p_nPick); }
void setAllPairs(int p_nPick) { setTextOf(g_stAllPairs, p_nPick); }
void setMapPairs(int p_nPick) { setTextOf(g_stMapPairs, p_nPick); }

void BM_setParameters_1_pair(benchmark::State& p_state) { runAlternating<setOnePair>(p_state); }
BENCHMARK(BM_setParameters_1_pair);

void BM_setParameters_20_pairs(benchmark::State& p_state) { runAlternating<setTwentyPairs>(p_state); }
BENCHMARK(BM_setParameters_20_pairs);

void BM_setParameters_all_pairs(benchmark::State& p_state) { runAlternating<setAllPairs>(p_state); }
BENCHMARK(BM_setParameters_all_pairs);

void BM_setParameters_166_pairs(benchmark::State& p_state) { runAlternating<setMapPairs>(p_state); }
BENCHMARK(BM_setParameters_166_pairs);

void BM_switch_to_full(benchmark::State& p_state) { runAlternating<switchScheme, prepareSchemes>(p_state); }
BENCHMARK(BM_switch_to_full);

void BM_flush(benchmark::State& p_state) {
    for (auto _ : p_state) benchmark::DoNotOptimize(ctrl().flush());
}
BENCHMARK(BM_flush);

void BM_getUIStyleFile(benchmark::State& p_state) {
    AllocationCount objCount(p_state);
    for (auto _ : p_state) benchmark::DoNotOptimize(ctrl().getUIStyleFile());
}
BENCHMARK(BM_getUIStyleFile);

void BM_init_uinit_used_root(benchmark::State& p_state) {
    ISensorController objCtrl;
    objCtrl.setChannelID(2);
    // init's direct sensor pass begins with a one-second sleep: a wait, not
    // work, so it is skipped here.
    NorvTimeSim::setWaitDivisor(0);
    for (auto _ : p_state) {
        objCtrl.init(g_objModule);
        objCtrl.uinit();
    }
    NorvTimeSim::setWaitDivisor(1);
}
BENCHMARK(BM_init_uinit_used_root)->Unit(benchmark::kMicrosecond);

// Collects each benchmark's real time per iteration and its allocation count.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& p_vecRuns) override {
        // The median of the repetitions where there are several, else the one run.
        for (const Run& objRun : p_vecRuns) {
            if (objRun.run_type == Run::RT_Aggregate && objRun.aggregate_name != "median") continue;
            const std::string& strName = objRun.run_name.function_name;
            m_mapNs[strName] = objRun.GetAdjustedRealTime() * unitToNs(objRun.time_unit);
            const auto it = objRun.counters.find("allocs");
            if (it != objRun.counters.end()) m_mapAllocs[strName] = it->second.value;
        }
        ConsoleReporter::ReportRuns(p_vecRuns);
    }
    double ns(const std::string& p_strName) const { return valueOf(m_mapNs, p_strName); }
    double allocs(const std::string& p_strName) const { return valueOf(m_mapAllocs, p_strName); }
    bool hasAllocs(const std::string& p_strName) const { return m_mapAllocs.count(p_strName) != 0; }

private:
    static double valueOf(const std::map<std::string, double>& p_map, const std::string& p_strName) {
        const auto it = p_map.find(p_strName);
        return it == p_map.end() ? 0.0 : it->second;
    }
    static double unitToNs(benchmark::TimeUnit p_eUnit) {
        switch (p_eUnit) {
            case benchmark::kMicrosecond: return 1e3;
            case benchmark::kMillisecond: return 1e6;
            case benchmark::kSecond: return 1e9;
            default: return 1.0;
        }
    }
    std::map<std::string, double> m_mapNs;
    std::map<std::string, double> m_mapAllocs;
};

// Registers the floor benchmarks of a row: its IA replay and its output.
void registerRowFloors(const Row& p_stRow) {
    benchmark::RegisterBenchmark(("BM_floor_sequence/" + p_stRow.strPath).c_str(), replaySequence,
                                 SequenceFloor{&p_stRow.stCost, p_stRow.bControlFilePresent});
    benchmark::RegisterBenchmark(("BM_floor_print/" + p_stRow.strPath).c_str(), printOutput, &p_stRow.stCost);
}

void addRow(const std::string& p_strTitle, const std::string& p_strPath, void (*p_fnCall)(int), double p_dTarget,
            bool p_bControlFilePresent = false, const ParameterText* p_pText = nullptr,
            void (*p_fnPrepare)() = noPreparation) {
    p_fnPrepare();
    Row stRow;
    stRow.strTitle = p_strTitle;
    stRow.strPath = p_strPath;
    stRow.bControlFilePresent = p_bControlFilePresent;
    stRow.dTarget = p_dTarget;
    if (p_bControlFilePresent) writeFile(kControlFile, "1\n");
    // The benchmark's own first call sets the value the rest alternate on.
    p_fnCall(1);
    stRow.stCost = countAlternating(p_fnCall);
    if (p_bControlFilePresent) unlink(controlFilePath().c_str());
    if (p_pText != nullptr) {
        stRow.strScanFloor = "BM_floor_scan/" + p_strPath;
        benchmark::RegisterBenchmark(stRow.strScanFloor.c_str(), scanText, p_pText);
    }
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

// A row counted with its files: both alternating calls are the same call.
Row& addCountedRow(const std::string& p_strTitle, const std::string& p_strPath, const PathCost& p_stCost,
                   double p_dTarget, const std::vector<std::string>& p_vecMoreFloors, const std::string& p_strMore) {
    Row stRow;
    stRow.strTitle = p_strTitle;
    stRow.strPath = p_strPath;
    stRow.stCost.astCost[0] = p_stCost;
    stRow.stCost.astCost[1] = p_stCost;
    stRow.bControlFilePresent = false;
    stRow.dTarget = p_dTarget;
    stRow.vecMoreFloors = p_vecMoreFloors;
    stRow.strMoreFloors = p_strMore;
    g_vecRows.push_back(stRow);
    return g_vecRows.back();
}

// init + uinit's further work besides its sequence, each piece measured in a
// loop of its own; printed beside the table next to the one-pass floor.
const char* const kInitPieces[] = {"BM_floor_init_file_reads", "BM_floor_init_parses", "BM_floor_merged_save",
                                   "BM_floor_power_safe_write_stamp", "BM_floor_thread_start_stop"};

void addStyleRows() {
    countStylePaths();
    addCountedRow("`getUIStyleFile`", "BM_getUIStyleFile", g_stUIStyle, 1.15,
                  {"BM_floor_style_parse_print"}, "parse + print of the merged style");
    addCountedRow("`getAllParameters`", "BM_getAllParameters", g_stAllParams, 1.15, {"BM_floor_all_parameters"},
                  "read + parse of the merged style, its KEY_MAX_SHUTTER value, the pairs printed");
    const long nSized = std::count_if(g_vecInitReads.begin(), g_vecInitReads.end(),
                                      [](const FileOpen& p_stOpen) { return p_stOpen.bSizeOnly; });
    const long nDirectories = std::count_if(g_vecInitReads.begin(), g_vecInitReads.end(),
                                            [](const FileOpen& p_stOpen) { return p_stOpen.bDirectory; });
    char szWork[384];
    snprintf(szWork, sizeof(szWork),
             "all in one pass, in the path's order: %ld file opens through the host's file class (%ld sized, %ld read "
             "whole), 3 parses, the merged style saved, the stamp's power-safe write, %ld other existence tests, "
             "%ld removals, the thread started and stopped",
             static_cast<long>(g_vecInitReads.size()) - nDirectories, nSized,
             static_cast<long>(g_vecInitReads.size()) - nDirectories - nSized, g_stInitUinit.count(probe::kOtherTest),
             g_stInitUinit.count(probe::kUnlink));
    Row& stInit = addCountedRow("`init` + `uinit` on a used root", "BM_init_uinit_used_root", g_stInitUinit, 1.25,
                                std::vector<std::string>(std::begin(kInitPieces), std::end(kInitPieces)), szWork);
    stInit.strPassFloor = "BM_floor_init_pass";
}

void addRows() {
    // Rows are registered in g_vecRows before their floors point into it.
    g_vecRows.reserve(16);
    addRow("`setParameter`, value changed", "BM_setParameter_changed", setBrightness, 1.10);
    addRow("`setParameter`, value unchanged", "BM_setParameter_unchanged", setBrightnessUnchanged, 1.10);
    addRow("`getParameter`, cached key", "BM_getParameter_cached", getBrightness, 1.10);
    addRow("`setParameters`, 1 pair", "BM_setParameters_1_pair", setOnePair, 1.10, false, &g_stOnePair);
    addRow("`setParameters`, 20 pairs", "BM_setParameters_20_pairs", setTwentyPairs, 1.10, false, &g_stTwentyPairs);
    addRow("`setParameters`, " + std::to_string(g_nAllPairs) + " pairs (every record of the set)",
           "BM_setParameters_all_pairs", setAllPairs, 1.10, false, &g_stAllPairs);
    addRow("`setParameters`, 166 pairs (every key of the map)", "BM_setParameters_166_pairs", setMapPairs, 1.10, false,
           &g_stMapPairs);
    addRow("`switch_to` between two full schemes", "BM_switch_to_full", switchScheme, 1.10, false, nullptr,
           prepareSchemes);
    addRow("trace with the control file present (`getParameter`)", "BM_getParameter_control_file_present",
           getBrightness, 1.50, true);
    addRow("`setParameter` with the control file present", "BM_setParameter_control_file_present", setBrightness, 1.50,
           true);
    prepareSchemes();
    addStyleRows();
    for (const Row& stRow : g_vecRows) registerRowFloors(stRow);
}

// The row's floor per call: its ordered sequence, its output, its text scan,
// its other existence tests and removals, its further work.
double piecesFloorOf(const Row& p_stRow, const RatioReporter& p_objReporter);

double floorOf(const Row& p_stRow, const RatioReporter& p_objReporter) {
    if (!p_stRow.strPassFloor.empty())
        return p_objReporter.ns(p_stRow.strPassFloor) + p_objReporter.ns("BM_floor_print/" + p_stRow.strPath);
    return piecesFloorOf(p_stRow, p_objReporter);
}

// The floor as the sum of its parts, each measured in a loop of its own.
double piecesFloorOf(const Row& p_stRow, const RatioReporter& p_objReporter) {
    double dFloor = p_objReporter.ns("BM_floor_sequence/" + p_stRow.strPath) +
                    p_objReporter.ns("BM_floor_print/" + p_stRow.strPath);
    if (!p_stRow.strScanFloor.empty()) dFloor += p_objReporter.ns(p_stRow.strScanFloor);
    for (const PathCost& stCost : p_stRow.stCost.astCost)
        dFloor += (stCost.count(probe::kOtherTest) * p_objReporter.ns("BM_floor_existence_test") +
                   stCost.count(probe::kUnlink) * p_objReporter.ns("BM_floor_unlink_missing")) / 2.0;
    for (const std::string& strFloor : p_stRow.vecMoreFloors) dFloor += p_objReporter.ns(strFloor);
    return dFloor;
}

std::string floorText(const Row& p_stRow) {
    const PathCost& stFirst = p_stRow.stCost.astCost[0];
    const PathCost& stSecond = p_stRow.stCost.astCost[1];
    char szText[256];
    char szControl[64];
    if (p_stRow.bControlFilePresent)
        snprintf(szControl, sizeof(szControl), "control-file reads %ld/%ld", stFirst.controlReads(),
                 stSecond.controlReads());
    else
        snprintf(szControl, sizeof(szControl), "existence tests %ld/%ld", stFirst.controlTests(),
                 stSecond.controlTests());
    snprintf(szText, sizeof(szText), "%s, IA calls %zu/%zu, notifications %ld/%ld, printed %zu/%zu B%s", szControl,
             stFirst.vecIa.size(), stSecond.vecIa.size(), stFirst.notifications(),
             stSecond.notifications(), stFirst.strPrinted.size(), stSecond.strPrinted.size(),
             p_stRow.strScanFloor.empty() ? "" : ", one scan of the text");
    if (!p_stRow.strMoreFloors.empty()) return std::string(szText) + ", " + p_stRow.strMoreFloors;
    return szText;
}

void printRow(const std::string& p_strTitle, const std::string& p_strFloor, double p_dPathNs, double p_dFloorNs,
              double p_dTarget, const std::string& p_strAllocs) {
    const double dRatio = p_dFloorNs > 0 ? p_dPathNs / p_dFloorNs : 0;
    // A row whose benchmarks a filter left out has no figures to judge.
    const char* szVerdict = p_dPathNs <= 0 || p_dFloorNs <= 0 ? "not run" : dRatio <= p_dTarget ? "met" : "MISSED";
    fprintf(stderr, "| %s | %s | %.0f | %.0f | %.2fx | %.2fx | %s | %s |\n", p_strTitle.c_str(), p_strFloor.c_str(),
            p_dPathNs, p_dFloorNs, dRatio, p_dTarget, p_strAllocs.c_str(), szVerdict);
}

std::string allocsText(const RatioReporter& p_objReporter, const std::string& p_strPath) {
    if (!p_objReporter.hasAllocs(p_strPath)) return "";
    char szText[32];
    snprintf(szText, sizeof(szText), "%.2f", p_objReporter.allocs(p_strPath));
    return szText;
}

void printTable(const RatioReporter& p_objReporter) {
    fprintf(stderr, "\n| path | floor: what one call must do | path ns | floor ns | ratio | target | allocs/call | |\n"
                    "|---|---|---:|---:|---:|---:|---:|---|\n");
    for (const Row& stRow : g_vecRows)
        printRow(stRow.strTitle, floorText(stRow), p_objReporter.ns(stRow.strPath),
                 floorOf(stRow, p_objReporter), stRow.dTarget, allocsText(p_objReporter, stRow.strPath));
    printRow("`flush`", "one power-safe write of the same bytes", p_objReporter.ns("BM_flush"),
             p_objReporter.ns("BM_floor_power_safe_write_scheme"), 1.05, "");
    fprintf(stderr, "\nunit prices: existence test %.0f ns, read of the control file %.0f ns, notification %.1f ns\n",
            p_objReporter.ns("BM_floor_existence_test"), p_objReporter.ns("BM_floor_control_file_read"),
            p_objReporter.ns("BM_floor_video_notification"));
    // A row measured in one pass, against the same work's pieces each in a
    // loop of its own (warm caches, no piece evicting another's).
    for (const Row& stRow : g_vecRows) {
        if (stRow.strPassFloor.empty()) continue;
        const double dPieces = piecesFloorOf(stRow, p_objReporter);
        const double dPath = p_objReporter.ns(stRow.strPath);
        if (dPieces <= 0 || dPath <= 0) continue;  // left out by a filter
        fprintf(stderr, "%s against its floor's pieces, each in a loop of its own: %.0f ns, %.2fx\n",
                stRow.strTitle.c_str(), dPieces, dPath / dPieces);
    }
}

int removeEntry(const char* p_szPath, const struct stat*, int, struct FTW*) { return remove(p_szPath); }

void removeRoot() { nftw(g_strRoot.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS); }

size_t heapInUse() { return mallinfo2().uordblks; }

// The heap a controller holds: a second initialised controller in the same
// process, so that what the first one brought into use for the whole process
// (stdout's buffer, the stand-ins' tables, the shared key-command map) is not
// charged to it.
size_t heapOfSecondController() {
    const size_t nBefore = heapInUse();
    ISensorController* pSecond = new ISensorController();
    pSecond->setChannelID(2);
    pSecond->setVideoStreamModule(&g_objVideo);
    NorvTimeSim::setWaitDivisor(0);
    pSecond->init(g_objModule);
    NorvTimeSim::setWaitDivisor(1);
    const size_t nAfter = heapInUse();
    pSecond->uinit();
    delete pSecond;
    return nAfter - nBefore;
}

}  // namespace

int main(int argc, char** argv) {
    makeRoot();
    redirectLibraryOutput();
    const size_t nHeapBefore = heapInUse();
    g_pCtrl = new ISensorController();
    g_pCtrl->setChannelID(1);
    g_pCtrl->setVideoStreamModule(&g_objVideo);
    g_pCtrl->init(g_objModule);
    const size_t nHeapFirst = heapInUse() - nHeapBefore;
    const size_t nHeapSecond = heapOfSecondController();
    setUpSchemes();
    addRows();
    iasim::setCallLogging(false);

    benchmark::Initialize(&argc, argv);
    RatioReporter objReporter;
    objReporter.SetOutputStream(&std::cerr);
    objReporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&objReporter);

    printTable(objReporter);
    fprintf(stderr, "\nheap per initialised controller (a second one in the process): %zu bytes; the first one: %zu bytes\n",
            nHeapSecond, nHeapFirst);

    g_pCtrl->uinit();
    delete g_pCtrl;
    removeRoot();
    return 0;
}
