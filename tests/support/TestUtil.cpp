/*
 * Shared test helpers that observe the process and the simulated camera from outside. Thread and
 * process checks parse /proc, and eventually() turns such a momentary reading into a wait. The IA
 * helpers filter the simulator's call log down to set calls, or prepare the records it answers
 * with. The controller helpers go through either the public interface or ISensorControllerPeer,
 * which reaches the cached sets directly. Several helpers use gtest assertions, so they report
 * failures themselves and must run inside a test.
 */
#include "TestUtil.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "CameraPaths.h"
#include "ControllerPeer.h"
#include "TestRoot.h"

std::string flushedStdout() {
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

std::string captureOutput(const std::function<void()>& p_fnCall) {
    fflush(stdout);
    testing::internal::CaptureStdout();
    p_fnCall();
    return flushedStdout();
}

namespace {

// The state letter of a /proc/.../stat line: the field after the command,
// which is in parentheses and may itself hold blanks and parentheses.
char statState(const std::string& p_strStatFile) {
    std::ifstream objIn(p_strStatFile);
    std::string strLine;
    if (!std::getline(objIn, strLine)) return '?';
    // Searching from the end copes with a command such as "a) b": in "12 (a) b) S 1" the last
    // parenthesis is the real end, and the letter sits two places after it, past the blank.
    const size_t nClose = strLine.rfind(')');
    return std::string::npos != nClose && nClose + 2 < strLine.size() ? strLine[nClose + 2] : '?';
}

}  // namespace

int processThreadCount() {
    std::ifstream objStatus("/proc/self/status");
    std::string strLine;
    // The label is eight characters long, and atoi skips the blanks between it and the number.
    while (std::getline(objStatus, strLine))
        if (0 == strLine.compare(0, 8, "Threads:")) return atoi(strLine.c_str() + 8);
    return -1;
}

// The kernel's id, not the pthread_t, is what names the directory under /proc/self/task.
pid_t currentThreadId() { return static_cast<pid_t>(syscall(SYS_gettid)); }

char threadStateOf(pid_t p_nTid) { return statState("/proc/self/task/" + std::to_string(p_nTid) + "/stat"); }

bool processGone(pid_t p_nPid) {
    // Signal 0 delivers nothing and only tests whether the id exists. An error other than ESRCH,
    // such as EPERM, means that the process is still there.
    if (0 != kill(p_nPid, 0)) return ESRCH == errno;
    // A zombie still accepts signal 0, so its state has to be read. If it is reaped in between,
    // the state is '?' and the answer is false; a polling caller sees ESRCH the next time.
    return 'Z' == statState("/proc/" + std::to_string(p_nPid) + "/stat");
}

bool eventually(const std::function<bool()>& p_fnCond, std::chrono::milliseconds p_objBound) {
    const auto objEnd = std::chrono::steady_clock::now() + p_objBound;
    while (!p_fnCond()) {
        // One last check after the deadline, since the condition may have come true while this
        // thread was asleep or not scheduled.
        if (std::chrono::steady_clock::now() > objEnd) return p_fnCond();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool contains(const std::string& p_strText, const std::string& p_strPart) {
    return p_strText.find(p_strPart) != std::string::npos;
}

size_t countOf(const std::string& p_strText, const std::string& p_strPart) {
    size_t nCount = 0;
    // Moves on by one character, not by the length of the part, so "aa" is found twice in "aaa".
    // An empty part matches at every position including the end, giving 4 for "abc".
    for (size_t nPos = p_strText.find(p_strPart); nPos != std::string::npos; nPos = p_strText.find(p_strPart, nPos + 1))
        ++nCount;
    return nCount;
}

Applied iaApplied(int p_nChannel) {
    Applied vecOut;
    for (const iasim::Call& stCall : iasim::callsFor(p_nChannel, IA_CMD_OPT_SET))
        vecOut.emplace_back(stCall.cmd, stCall.value());
    return vecOut;
}

// Taking the log also discards what the filter skips, so calls on other channels must be looked at
// beforehand.
Applied takeApplied(int p_nChannel) {
    Applied vecOut;
    for (const iasim::Call& stCall : iasim::takeCalls())
        if (IA_CMD_OPT_SET == stCall.opt && p_nChannel == stCall.channel)
            vecOut.emplace_back(stCall.cmd, stCall.value());
    return vecOut;
}

std::vector<iasim::Call> iaSets(int p_nChannel, int p_nCmd) {
    std::vector<iasim::Call> vecOut;
    for (const iasim::Call& stCall : iasim::callsFor(p_nChannel, IA_CMD_OPT_SET))
        if (stCall.cmd == p_nCmd) vecOut.push_back(stCall);
    return vecOut;
}

void answerWithLargestRecords(const std::vector<int>& p_vecCmds, int32_t p_nFirstWord) {
    constexpr size_t kRecord = sizeof(ia_dynamic_params_attr_st);
    // The non-zero fill makes leftovers visible: if answered words were carried into a later set
    // call, expectZeroedLargestRecord() would find them.
    std::vector<int32_t> vecAnswer(kRecord / 4, 0x5A5A5A5A);
    vecAnswer[0] = p_nFirstWord;
    for (int nCmd : p_vecCmds) {
        iasim::setRecordSize(nCmd, kRecord);
        iasim::setRecord(0, nCmd, vecAnswer.data(), kRecord);
    }
}

void expectZeroedLargestRecord(const iasim::Call& p_stCall) {
    constexpr size_t kRecord = sizeof(ia_dynamic_params_attr_st);
    // The size is asserted first, so the loop reads no word beyond the data. A failed assertion
    // leaves only this helper; the calling test goes on.
    ASSERT_EQ(kRecord, p_stCall.data.size()) << p_stCall.cmd;
    for (size_t i = 1; i < kRecord / 4; ++i) ASSERT_EQ(0, p_stCall.word(i)) << p_stCall.cmd << " word " << i;
}

ino_t inodeOf(const TestRoot& p_objRoot, const std::string& p_strCameraPath) {
    struct stat stInfo {};
    if (0 != stat(p_objRoot.path(p_strCameraPath).c_str(), &stInfo)) return 0;
    return stInfo.st_ino;
}

const char* const kStyleFiles[3] = {
    camerapaths::kPlainStyleFile,
    camerapaths::kDomeStyleFile,
    camerapaths::kThermalStyleFile,
};
const char* const kDiversityFiles[3] = {
    camerapaths::kPlainDiversityFile,
    camerapaths::kDomeDiversityFile,
    camerapaths::kThermalDiversityFile,
};

int cachedValue(ISensorController& p_objCtrl, int p_nKey) {
    int nValue = -12345;
    EXPECT_TRUE(p_objCtrl.getParameter(p_nKey, nValue)) << p_nKey;
    return nValue;
}

void setWindow(ISensorController& p_objCtrl, u32 p_nScheme, u32 p_nStartH, u32 p_nStartM, u32 p_nEndH,
               u32 p_nEndM) {
    // Each assertion returns at the first key the set lacks, leaving the earlier ones written.
    // Values go straight into the set without passing through setParameter; a window from 22:30 to
    // 6:00 is given as 22, 30, 6, 0.
    ASSERT_TRUE(ISensorControllerPeer::put(p_objCtrl, p_nScheme, KEY_SCHEME_START_HOUR, p_nStartH));
    ASSERT_TRUE(ISensorControllerPeer::put(p_objCtrl, p_nScheme, KEY_SCHEME_START_MIN, p_nStartM));
    ASSERT_TRUE(ISensorControllerPeer::put(p_objCtrl, p_nScheme, KEY_SCHEME_END_HOUR, p_nEndH));
    ASSERT_TRUE(ISensorControllerPeer::put(p_objCtrl, p_nScheme, KEY_SCHEME_END_MIN, p_nEndM));
}

void lockLens(ISensorController& p_objCtrl, bool p_bLock) {
    // The setter receives a whole parameter object, so everything but the lock goes in with its
    // default-constructed value.
    SensorZoomFocusParam objParam;
    objParam.setLockZoomFocusEnable(p_bLock);
    p_objCtrl.setSensorZoomFocusParam(objParam);
}
