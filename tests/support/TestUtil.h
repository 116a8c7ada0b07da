// Small helpers that many test files use: console capture, waiting for a
// condition, text search, the IA stand-in's call log, file identity, scheme
// windows and the process-wide style flags.
#ifndef TEST_UTIL_H
#define TEST_UTIL_H

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ISensorController.h"
#include "platform/IaSim.h"

class TestRoot;

inline bool operator==(const KeyVal& p_stA, const KeyVal& p_stB) {
    return p_stA.key == p_stB.key && p_stA.value == p_stB.value;
}

// ---- console ----
// Ends a capture begun with testing::internal::CaptureStdout(); the library
// prints with printf, so its buffer is flushed into the capture first.
std::string flushedStdout();
// What p_fnCall prints; output still buffered from before is flushed out of
// the capture first.
std::string captureOutput(const std::function<void()>& p_fnCall);

// ---- waiting ----
// Polls p_fnCond every millisecond until it holds; false when it still does not
// after p_objBound. The bound only ends a test that would otherwise hang: it is
// far beyond what any condition needs on a loaded machine under a sanitizer.
constexpr std::chrono::seconds kEventuallyBound(30);
bool eventually(const std::function<bool()>& p_fnCond,
                std::chrono::milliseconds p_objBound = kEventuallyBound);

// ---- threads and processes (read from /proc) ----
// Threads of this process.
int processThreadCount();
// The calling thread's id, for threadStateOf.
pid_t currentThreadId();
// The kernel's state letter of a thread of this process: 'S' while it sleeps
// (in a timed or condition wait, say), 'R' while it runs; '?' when it is gone.
char threadStateOf(pid_t p_nTid);
// True when no process has the id any more, or only its unreaped remains.
bool processGone(pid_t p_nPid);

// ---- text ----
bool contains(const std::string& p_strText, const std::string& p_strPart);
// Occurrences of p_strPart in p_strText, overlapping ones included.
size_t countOf(const std::string& p_strText, const std::string& p_strPart);

// ---- IA call log ----
// (command, value) of IA set calls, in order.
using Applied = std::vector<std::pair<int, int>>;
// The set calls of a 0-based channel; the log is kept.
Applied iaApplied(int p_nChannel = 0);
// The same, and the whole log is cleared.
Applied takeApplied(int p_nChannel = 0);
// Set calls of one IA command on a 0-based channel, in order.
std::vector<iasim::Call> iaSets(int p_nChannel, int p_nCmd);
// Makes each command of channel 0 a record of the largest IA size that
// answers p_nFirstWord in its first word and a fill pattern after it.
void answerWithLargestRecords(const std::vector<int>& p_vecCmds, int32_t p_nFirstWord);
// Fails unless the call carried a record of the largest IA size, zero past its
// first word: how every single value must travel.
void expectZeroedLargestRecord(const iasim::Call& p_stCall);

// ---- files ----
// Inode of a camera path below the root, 0 when it does not exist.
ino_t inodeOf(const TestRoot& p_objRoot, const std::string& p_strCameraPath);
// Style and style diversity files, in the order plain, dome, thermal.
extern const char* const kStyleFiles[3];
extern const char* const kDiversityFiles[3];

// ---- controller ----
// The cached value of p_nKey in the current scheme (-12345 when the read fails,
// which is also reported as a failure).
int cachedValue(ISensorController& p_objCtrl, int p_nKey);
// Sets the zoom/focus lock through the controller's own setter.
void lockLens(ISensorController& p_objCtrl, bool p_bLock);
// Stores a scheme's time window in the cache.
void setWindow(ISensorController& p_objCtrl, u32 p_nScheme, u32 p_nStartH, u32 p_nStartM, u32 p_nEndH,
               u32 p_nEndM);

#endif
