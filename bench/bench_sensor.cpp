// Hot paths of the sensor library measured next to their floors in the same run.
//
// Floors: the existence test of the debug control file that every trace costs
// (resolve + access), one raw ia_ioctrl_v2 call of the stand-in, one power-safe
// write of the same bytes, and TinyXML parse + print of the merged style. The
// table at the end divides each path by its floor. The library's console
// output goes to a file during the run (bench_stdout.txt in the working dir).
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "ISensorController.h"
#include "SensorFile.h"
#include "SensorHostNeeds.h"
#include "SensorKeyVal.h"
#include "platform/GThread.h"
#include "platform/NorvTime.h"
#include "platform/IaSim.h"
#include "platform/NorvFile.h"
#include "platform/NorvFileRoot.h"
#include "platform/NorvTime.h"
#include "platform/RecordingVideoModule.h"
#include "platform/NorvHostSim.h"

// ---- counting the existence tests of the debug control file ----
// The executable defines access, open, open64 and unlink, so the library's
// calls reach these first; each forwards to the C library's function. While a
// count runs they count the calls on "/tmp/Debug.sign" (under any root), the
// other existence tests and the removals.
namespace probe {

std::atomic<bool> g_bCounting(false);
std::atomic<int> g_nSignTests(0);
std::atomic<int> g_nOtherTests(0);
std::atomic<int> g_nUnlinks(0);

bool isSignFile(const char* p_szPath) {
    static const char kSign[] = "/tmp/Debug.sign";
    const size_t nLen = strlen(p_szPath);
    return nLen >= sizeof(kSign) - 1 && strcmp(p_szPath + nLen - (sizeof(kSign) - 1), kSign) == 0;
}

void note(const char* p_szPath) {
    if (!g_bCounting.load(std::memory_order_relaxed) || p_szPath == nullptr) return;
    if (isSignFile(p_szPath)) ++g_nSignTests;
}

void noteTest(const char* p_szPath) {
    if (!g_bCounting.load(std::memory_order_relaxed) || p_szPath == nullptr) return;
    ++(isSignFile(p_szPath) ? g_nSignTests : g_nOtherTests);
}

template <class Fn>
Fn real(const char* p_szName) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, p_szName));
}

template <class Fn>
int forwardOpen(Fn p_fnReal, const char* p_szPath, int p_nFlags, va_list p_args) {
    note(p_szPath);
    if ((p_nFlags & (O_CREAT | O_TMPFILE)) == 0) return p_fnReal(p_szPath, p_nFlags);
    return p_fnReal(p_szPath, p_nFlags, static_cast<mode_t>(va_arg(p_args, int)));
}

}  // namespace probe

extern "C" {

int access(const char* p_szPath, int p_nMode) {
    static const auto fnReal = probe::real<int (*)(const char*, int)>("access");
    probe::noteTest(p_szPath);
    return fnReal(p_szPath, p_nMode);
}

int unlink(const char* p_szPath) {
    static const auto fnReal = probe::real<int (*)(const char*)>("unlink");
    if (probe::g_bCounting.load(std::memory_order_relaxed)) ++probe::g_nUnlinks;
    return fnReal(p_szPath);
}

int open(const char* p_szPath, int p_nFlags, ...) {
    static const auto fnReal = probe::real<int (*)(const char*, int, ...)>("open");
    va_list args;
    va_start(args, p_nFlags);
    const int nFd = probe::forwardOpen(fnReal, p_szPath, p_nFlags, args);
    va_end(args);
    return nFd;
}

int open64(const char* p_szPath, int p_nFlags, ...) {
    static const auto fnReal = probe::real<int (*)(const char*, int, ...)>("open64");
    va_list args;
    va_start(args, p_nFlags);
    const int nFd = probe::forwardOpen(fnReal, p_szPath, p_nFlags, args);
    va_end(args);
    return nFd;
}

}  // extern "C"

namespace {

std::string g_strRoot;
ISensorController* g_pCtrl = nullptr;
RecordingVideoModule g_objVideo;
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

void makeRoot() {
    char szTemplate[] = "/tmp/calvetta-bench-XXXXXX";
    const char* szDir = mkdtemp(szTemplate);
    if (szDir == nullptr) abort();
    g_strRoot = szDir;
    const char* const aszDirs[] = {"/tmp", "/mnt", "/mnt/mtd", "/mnt/mtd/code", "/mnt/mtd/code/config_file",
                                   "/mnt/mtd/code/factory_setting", "/mnt/mtd/log", "/hd1", "/hd1/moduleConfig",
                                   "/hd1/moduleConfig/sensorConfig", "/hd1/moduleConfig/sensorConfig/style",
                                   "/hd1/moduleConfig/sensorConfig/styleDiversity"};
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

char g_szDebugSign[512];

// ---- floors ----

void BM_floor_existence_test(benchmark::State& p_state) {
    if (!hostneeds::resolve("/tmp/Debug.sign", g_szDebugSign, sizeof(g_szDebugSign))) abort();
    for (auto _ : p_state) benchmark::DoNotOptimize(access(g_szDebugSign, F_OK));
}
BENCHMARK(BM_floor_existence_test);

void BM_floor_raw_ia_call(benchmark::State& p_state) {
    u32 nVal = 0;
    for (auto _ : p_state) {
        nVal ^= 1;
        benchmark::DoNotOptimize(ia_ioctrl_v2(0, static_cast<ia_cmd_e>(34), IA_CMD_OPT_SET, &nVal));
    }
}
BENCHMARK(BM_floor_raw_ia_call);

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

// The IA calls the dynamic style makes: the command list, then one range record per command.
void BM_floor_dna_ia_calls(benchmark::State& p_state) {
    for (auto _ : p_state) {
        ia_dynamic_params_cmds_st stCmds;
        memset(&stCmds, 0, sizeof(stCmds));
        ia_ioctrl_v2(0, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, &stCmds);
        ia_dynamic_params_attr_st stAttr;
        for (int i = 0; i < stCmds.cmd_cnt && i < 16; ++i) {
            memset(&stAttr, 0, sizeof(stAttr));
            ia_ioctrl_v2(0, static_cast<ia_cmd_e>(stCmds.cmd_list[i]), IA_CMD_OPT_GET_PARAM_RNAGE, &stAttr);
        }
        benchmark::DoNotOptimize(stAttr);
    }
}
BENCHMARK(BM_floor_dna_ia_calls);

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

// The files init + uinit opens for reading (counted in main), each read once
// whole per open.
std::vector<std::string> g_vecInitReads;

void BM_floor_init_file_reads(benchmark::State& p_state) {
    for (auto _ : p_state)
        for (const std::string& strPath : g_vecInitReads) benchmark::DoNotOptimize(readWhole(strPath.c_str()).size());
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

void BM_floor_thread_start_stop(benchmark::State& p_state) {
    NorvTimeSim::setWaitDivisor(0);
    for (auto _ : p_state) {
        GThread objThread(function<int>(&floorThreadBody), "FloorThread", function<int>(&GThread::emptyFun),
                          function<int>(&GThread::emptyFun));
        objThread.start();
        objThread.stop();
    }
    NorvTimeSim::setWaitDivisor(1);
}
BENCHMARK(BM_floor_thread_start_stop)->Unit(benchmark::kMicrosecond);

// ---- hot paths ----

void BM_setParameter_changed(benchmark::State& p_state) {
    int nVal = 10;
    for (auto _ : p_state) {
        nVal = nVal == 10 ? 11 : 10;
        benchmark::DoNotOptimize(ctrl().setParameter(KEY_BRIGHTNESS, nVal, true));
    }
}
BENCHMARK(BM_setParameter_changed);

void BM_setParameter_unchanged(benchmark::State& p_state) {
    ctrl().setParameter(KEY_BRIGHTNESS, 12, true);
    for (auto _ : p_state) benchmark::DoNotOptimize(ctrl().setParameter(KEY_BRIGHTNESS, 12, true));
}
BENCHMARK(BM_setParameter_unchanged);

// Twenty plain keys of the sample style, each changed on every call.
const u32 kTwentyKeys[20] = {34, 2337, 2353, 2321, 96, 52, 57, 65, 66, 81, 770, 771, 147, 2369, 113, 130, 2401, 2306, 2307, 2312};

void BM_setParameters_20_pairs(benchmark::State& p_state) {
    std::string astrText[2];
    for (int n = 0; n < 2; ++n)
        for (u32 nKey : kTwentyKeys) astrText[n] += "(" + std::to_string(nKey) + "," + std::to_string(20 + n) + ")";
    int nPick = 0;
    for (auto _ : p_state) {
        nPick ^= 1;
        benchmark::DoNotOptimize(ctrl().setParameters(astrText[nPick], true));
    }
}
BENCHMARK(BM_setParameters_20_pairs);

void BM_getParameter_cached(benchmark::State& p_state) {
    int nVal = 0;
    for (auto _ : p_state) benchmark::DoNotOptimize(ctrl().getParameter(KEY_BRIGHTNESS, nVal));
}
BENCHMARK(BM_getParameter_cached);


void BM_switch_to_full(benchmark::State& p_state) {
    int nScheme = 0;
    for (auto _ : p_state) {
        nScheme ^= 1;
        benchmark::DoNotOptimize(ctrl().switch_to(nScheme, false));
    }
}
BENCHMARK(BM_switch_to_full);

void BM_flush(benchmark::State& p_state) {
    for (auto _ : p_state) benchmark::DoNotOptimize(ctrl().flush());
}
BENCHMARK(BM_flush);

void BM_getUIStyleFile(benchmark::State& p_state) {
    for (auto _ : p_state) benchmark::DoNotOptimize(ctrl().getUIStyleFile());
}
BENCHMARK(BM_getUIStyleFile);

void BM_getAllParameters(benchmark::State& p_state) {
    for (auto _ : p_state) {
        std::string strAll;
        benchmark::DoNotOptimize(ctrl().getAllParameters(strAll));
    }
}
BENCHMARK(BM_getAllParameters);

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

// Collects each benchmark's real time per iteration for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& p_vecRuns) override {
        // The median of the repetitions where there are several, else the one run.
        for (const Run& objRun : p_vecRuns) {
            const double dNs = objRun.GetAdjustedRealTime() * unitToNs(objRun.time_unit);
            if (objRun.run_type == Run::RT_Iteration)
                m_mapNs[objRun.run_name.function_name] = dNs;
            else if (objRun.aggregate_name == "median")
                m_mapNs[objRun.run_name.function_name] = dNs;
        }
        ConsoleReporter::ReportRuns(p_vecRuns);
    }
    double ns(const std::string& p_strName) const {
        auto it = m_mapNs.find(p_strName);
        return it == m_mapNs.end() ? 0.0 : it->second;
    }

private:
    static double unitToNs(benchmark::TimeUnit p_eUnit) {
        switch (p_eUnit) {
            case benchmark::kMicrosecond: return 1e3;
            case benchmark::kMillisecond: return 1e6;
            case benchmark::kSecond: return 1e9;
            default: return 1.0;
        }
    }
    std::map<std::string, double> m_mapNs;
};

// What one call of a path costs at its floor: the traces it makes (each one
// existence test of the debug control file) and the IA calls it makes.
struct PathCost {
    int nTraces = 0;
    int nIaCalls = 0;
};

// Runs the path once with every trace switched on and counts what it printed
// (each trace is wrapped in three escape sequences) and what reached the IA
// stand-in. The library's output goes back to the benchmark file afterwards.
template <class Fn>
PathCost measureCost(Fn p_fnPath) {
    writeFile("/tmp/Debug.sign", "6\n");
    const std::string strCapture = g_strRoot + "/tmp/calibration.txt";
    fflush(stdout);
    if (freopen(strCapture.c_str(), "w", stdout) == nullptr) abort();
    iasim::clearCalls();
    p_fnPath();
    fflush(stdout);
    PathCost stCost;
    stCost.nIaCalls = static_cast<int>(iasim::calls().size());
    unlink((g_strRoot + "/tmp/Debug.sign").c_str());
    redirectLibraryOutput();
    const std::string strOut = readFile(strCapture);
    int nEscapes = 0;
    for (size_t nPos = strOut.find("\x1b["); nPos != std::string::npos; nPos = strOut.find("\x1b[", nPos + 1)) ++nEscapes;
    stCost.nTraces = nEscapes / 3;
    return stCost;
}

PathCost g_stChanged, g_stUnchanged, g_stTwenty, g_stCached, g_stSwitch;

// Schemes 0 and 1 differ in every record that a plain IA call applies, so a
// switch between them applies each of those records.
void setUpSchemes() {
    ctrl().setParamScheme(1);
    std::string strAll;
    ctrl().getAllParameters(strAll);
    KeyVal astSet[SNS_FCT_KEYVAL_MAX];
    u32 nSum = SNS_FCT_KEYVAL_MAX;
    keyval_str2st(strAll, astSet, &nSum);
    std::string strChanged;
    for (u32 i = 0; i < nSum; ++i) {
        if (astSet[i].key >= 8000 && astSet[i].key <= 8004) continue;
        strChanged += "(" + std::to_string(astSet[i].key) + "," + std::to_string(static_cast<int>(astSet[i].value) + 1) + ")";
    }
    ctrl().setParameters(strChanged, true);
    ctrl().setParamScheme(0);
    ctrl().setParamMode(0);
    g_stSwitch = measureCost([] { ctrl().switch_to(1, false); });
    ctrl().switch_to(0, false);
    ctrl().setParameter(KEY_BRIGHTNESS, 10, true);
    g_stChanged = measureCost([] { ctrl().setParameter(KEY_BRIGHTNESS, 11, true); });
    g_stUnchanged = measureCost([] { ctrl().setParameter(KEY_BRIGHTNESS, 11, true); });
    g_stCached = measureCost([] {
        int nVal = 0;
        ctrl().getParameter(KEY_BRIGHTNESS, nVal);
    });
    std::string strTwenty;
    for (u32 nKey : kTwentyKeys) strTwenty += "(" + std::to_string(nKey) + ",77)";
    g_stTwenty = measureCost([&strTwenty] { ctrl().setParameters(strTwenty, true); });
}

// What one call of a path did: the existence tests of the debug control file
// (the probe), its IA calls (the stand-in's log) and the files of the root it
// read and wrote (inotify: a file closed unchanged was read, one closed after
// writing was written; the shared stand-ins open files beyond the probe's reach).
struct WorkCount {
    int nSignTests = 0;
    int nOtherTests = 0;  // existence tests of other files
    int nUnlinks = 0;     // removals (of leftovers that are mostly not there)
    int nIaCalls = 0;
    std::vector<std::string> vecReads;
    std::vector<std::string> vecWrites;
};

void watchTree(int p_nNotify, const std::string& p_strDir, std::map<int, std::string>& p_mapWatches) {
    const int nWatch = inotify_add_watch(p_nNotify, p_strDir.c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE);
    if (nWatch >= 0) p_mapWatches[nWatch] = p_strDir;
    DIR* pDir = opendir(p_strDir.c_str());
    if (pDir == nullptr) return;
    for (dirent* pEntry = readdir(pDir); pEntry != nullptr; pEntry = readdir(pDir)) {
        const std::string strName = pEntry->d_name;
        if (pEntry->d_type == DT_DIR && strName != "." && strName != "..")
            watchTree(p_nNotify, p_strDir + "/" + strName, p_mapWatches);
    }
    closedir(pDir);
}

void collectFiles(int p_nNotify, const std::map<int, std::string>& p_mapWatches, WorkCount& p_stCount) {
    alignas(inotify_event) char aBuffer[65536];
    for (ssize_t nLen = read(p_nNotify, aBuffer, sizeof(aBuffer)); nLen > 0;
         nLen = read(p_nNotify, aBuffer, sizeof(aBuffer))) {
        for (ssize_t nAt = 0; nAt < nLen;) {
            const inotify_event* pEvent = reinterpret_cast<const inotify_event*>(aBuffer + nAt);
            nAt += static_cast<ssize_t>(sizeof(inotify_event) + pEvent->len);
            if ((pEvent->mask & IN_ISDIR) != 0 || pEvent->len == 0) continue;
            auto it = p_mapWatches.find(pEvent->wd);
            if (it == p_mapWatches.end()) continue;
            const std::string strPath = it->second + "/" + pEvent->name;
            (pEvent->mask & IN_CLOSE_WRITE ? p_stCount.vecWrites : p_stCount.vecReads).push_back(strPath);
        }
    }
}

template <class Fn>
WorkCount countWork(Fn p_fnPath) {
    WorkCount stCount;
    const int nNotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    std::map<int, std::string> mapWatches;
    watchTree(nNotify, g_strRoot, mapWatches);
    iasim::clearCalls();
    probe::g_nSignTests = 0;
    probe::g_nOtherTests = 0;
    probe::g_nUnlinks = 0;
    probe::g_bCounting = true;
    p_fnPath();
    probe::g_bCounting = false;
    stCount.nSignTests = probe::g_nSignTests;
    stCount.nOtherTests = probe::g_nOtherTests;
    stCount.nUnlinks = probe::g_nUnlinks;
    stCount.nIaCalls = static_cast<int>(iasim::calls().size());
    collectFiles(nNotify, mapWatches, stCount);
    close(nNotify);
    return stCount;
}

WorkCount g_stUIStyle, g_stAllParams, g_stInitUinit;

void countStylePaths() {
    g_stUIStyle = countWork([] { benchmark::DoNotOptimize(ctrl().getUIStyleFile()); });
    std::string strAll;
    g_stAllParams = countWork([&strAll] { ctrl().getAllParameters(strAll); });
    g_nAllSet = SNS_FCT_KEYVAL_MAX;
    keyval_str2st(strAll, g_astAllSet, &g_nAllSet);
    // The second controller as BM_init_uinit_used_root runs it: its first
    // init makes the channel's files, the counted one finds them.
    ISensorController objCtrl;
    objCtrl.setChannelID(2);
    NorvTimeSim::setWaitDivisor(0);
    objCtrl.init(g_objModule);
    objCtrl.uinit();
    g_stInitUinit = countWork([&objCtrl] {
        objCtrl.init(g_objModule);
        objCtrl.uinit();
    });
    NorvTimeSim::setWaitDivisor(1);
    g_vecInitReads = g_stInitUinit.vecReads;
}

void printRow(const char* p_szPath, double p_dPathNs, double p_dFloorNs, double p_dTarget) {
    const double dRatio = p_dFloorNs > 0 ? p_dPathNs / p_dFloorNs : 0;
    fprintf(stderr, "| %-34s | %12.0f | %12.0f | %6.2fx | %5.2fx | %s |\n", p_szPath, p_dPathNs, p_dFloorNs, dRatio,
            p_dTarget, dRatio <= p_dTarget ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
    makeRoot();
    redirectLibraryOutput();
    const size_t nHeapBefore = mallinfo2().uordblks;
    g_pCtrl = new ISensorController();
    g_pCtrl->setChannelID(1);
    g_pCtrl->setVideoStreamModule(&g_objVideo);
    g_pCtrl->init(g_objModule);
    const size_t nHeapAfter = mallinfo2().uordblks;
    setUpSchemes();
    countStylePaths();
    iasim::setCallLogging(false);

    benchmark::Initialize(&argc, argv);
    RatioReporter objReporter;
    objReporter.SetOutputStream(&std::cerr);
    objReporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&objReporter);

    const double dExist = objReporter.ns("BM_floor_existence_test");
    const double dIa = objReporter.ns("BM_floor_raw_ia_call");
    const double dParse = objReporter.ns("BM_floor_style_parse_print");
    // Each path's floor: the traces it makes (one existence test each) and the
    // raw IA calls it makes, as counted by measureCost.
    auto floorOf = [&](const PathCost& p_stCost) { return p_stCost.nTraces * dExist + p_stCost.nIaCalls * dIa; };
    fprintf(stderr, "\n| path | path ns | floor ns | ratio | target | |\n|---|---|---|---|---|---|\n");
    printRow("setParameter, changed", objReporter.ns("BM_setParameter_changed"), floorOf(g_stChanged), 1.25);
    printRow("setParameter, unchanged", objReporter.ns("BM_setParameter_unchanged"), floorOf(g_stUnchanged), 1.25);
    printRow("setParameters, 20 pairs", objReporter.ns("BM_setParameters_20_pairs"), 20 * floorOf(g_stChanged), 1.25);
    printRow("getParameter, cached", objReporter.ns("BM_getParameter_cached"), floorOf(g_stCached), 1.25);
    printRow("switch_to, full schemes", objReporter.ns("BM_switch_to_full"), floorOf(g_stSwitch), 1.25);
    printRow("flush", objReporter.ns("BM_flush"), objReporter.ns("BM_floor_power_safe_write_scheme"), 1.1);
    printRow("getUIStyleFile", objReporter.ns("BM_getUIStyleFile"),
             dParse + objReporter.ns("BM_floor_dna_ia_calls") + g_stUIStyle.nSignTests * dExist, 1.15);
    printRow("getAllParameters", objReporter.ns("BM_getAllParameters"),
             objReporter.ns("BM_floor_all_parameters") + g_stAllParams.nSignTests * dExist +
                 g_stAllParams.nIaCalls * dIa,
             1.15);
    printRow("init + uinit, used root", objReporter.ns("BM_init_uinit_used_root"),
             (g_stInitUinit.nSignTests + g_stInitUinit.nOtherTests) * dExist +
                 g_stInitUinit.nUnlinks * objReporter.ns("BM_floor_unlink_missing") +
                 objReporter.ns("BM_floor_init_file_reads") +
                 objReporter.ns("BM_floor_init_parses") + objReporter.ns("BM_floor_merged_save") +
                 objReporter.ns("BM_floor_power_safe_write_stamp") + objReporter.ns("BM_floor_thread_start_stop") +
                 g_stInitUinit.nIaCalls * dIa,
             1.25);
    fprintf(stderr, "\ntraces / IA calls per call: setParameter changed %d/%d, unchanged %d/%d, 20 pairs %d/%d, "
                    "getParameter %d/%d, switch_to %d/%d\n",
            g_stChanged.nTraces, g_stChanged.nIaCalls, g_stUnchanged.nTraces, g_stUnchanged.nIaCalls, g_stTwenty.nTraces,
            g_stTwenty.nIaCalls, g_stCached.nTraces, g_stCached.nIaCalls, g_stSwitch.nTraces, g_stSwitch.nIaCalls);
    fprintf(stderr, "init + uinit: %d other existence tests, %d removals\n", g_stInitUinit.nOtherTests,
            g_stInitUinit.nUnlinks);
    fprintf(stderr, "control-file tests / IA calls / files read / files written per call: getUIStyleFile %d/%d/%zu/%zu, "
                    "getAllParameters %d/%d/%zu/%zu, init + uinit %d/%d/%zu/%zu\n",
            g_stUIStyle.nSignTests, g_stUIStyle.nIaCalls, g_stUIStyle.vecReads.size(), g_stUIStyle.vecWrites.size(),
            g_stAllParams.nSignTests, g_stAllParams.nIaCalls, g_stAllParams.vecReads.size(),
            g_stAllParams.vecWrites.size(), g_stInitUinit.nSignTests, g_stInitUinit.nIaCalls,
            g_stInitUinit.vecReads.size(), g_stInitUinit.vecWrites.size());
    if (getenv("BENCH_LIST_FILES") != nullptr) {
        for (const std::string& strPath : g_stInitUinit.vecReads) fprintf(stderr, "  init reads %s\n", strPath.c_str());
        for (const std::string& strPath : g_stInitUinit.vecWrites) fprintf(stderr, "  init writes %s\n", strPath.c_str());
    }
    fprintf(stderr, "heap in use per initialised controller: %zu bytes\n", nHeapAfter - nHeapBefore);

    g_pCtrl->uinit();
    delete g_pCtrl;
    return 0;
}
