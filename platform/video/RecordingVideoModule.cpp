/*
 * Test code sets the answers through the setters, the code under test asks for them through the
 * VideoStreamModule overrides, and the test then reads back the counters and the notification
 * list. The overrides are const, so the counters, the list and the busy countdown they change are
 * mutable. Each method after the constructor works under the one non-recursive mutex, so a method
 * must not call another locking one while holding it.
 */
#include "platform/RecordingVideoModule.h"

#include "platform/NorvCallSequence.h"

RecordingVideoModule::RecordingVideoModule()
    : m_vecStreams(),
      m_objWdr(),
      m_nBusyLeft(0),
      m_bHasFisheyeState(false),
      m_nFisheyeState(0),
      m_nNotifyResult(0),
      m_mapNotifyResult(),
      m_vecNotifications(),
      m_nBusyQueries(0),
      m_nFisheyeQueries(0),
      m_nWdrQueries(0),
      m_nStreamQueries(0) {}

int RecordingVideoModule::getAVStreamParams(std::vector<AVStreamParam>& p_vecParams) const {
    std::lock_guard<std::mutex> objGuard(m_mutex);
    ++m_nStreamQueries;
    // Assignment replaces whatever the caller's vector held; nothing is appended.
    p_vecParams = m_vecStreams;
    return 0;
}

int RecordingVideoModule::notifySensorParam(int p_nChannel, int p_nKey, int p_nValue) const {
    std::lock_guard<std::mutex> objGuard(m_mutex);
    // Numbered under the lock so the list stays in sequence order.
    m_vecNotifications.push_back(Notification{p_nChannel, p_nKey, p_nValue, NorvCallSequence::next()});
    // A result set for the key wins over the general one, whichever was set last: with general 0
    // and key 5 set to -1, key 5 answers -1 and key 6 answers 0.
    auto it = m_mapNotifyResult.find(p_nKey);
    return it != m_mapNotifyResult.end() ? it->second : m_nNotifyResult;
}

int RecordingVideoModule::getLimitedFramesWDRModeParam(int, LimitedFramesWDRModeParam& p_objParam) const {
    std::lock_guard<std::mutex> objGuard(m_mutex);
    ++m_nWdrQueries;
    p_objParam = m_objWdr;
    return 0;
}

int RecordingVideoModule::isVideoBusy() const {
    std::lock_guard<std::mutex> objGuard(m_mutex);
    ++m_nBusyQueries;
    // The query is counted before this test, so idle answers count too. A zero or negative count
    // means idle at once.
    if (m_nBusyLeft <= 0) return 0;
    --m_nBusyLeft;
    return 1;
}

int RecordingVideoModule::getFisheyeRotateState(int, int* p_pnState) const {
    std::lock_guard<std::mutex> objGuard(m_mutex);
    ++m_nFisheyeQueries;
    // A null pointer still counts as a query.
    if (p_pnState == nullptr) return -1;
    // Without a configured state the call still succeeds, and the caller keeps its own initial
    // value.
    if (m_bHasFisheyeState) *p_pnState = m_nFisheyeState;
    return 0;
}

void RecordingVideoModule::setStreams(const std::vector<AVStreamParam>& p_vecStreams) {
    std::lock_guard<std::mutex> objGuard(m_mutex);
    m_vecStreams = p_vecStreams;
}

void RecordingVideoModule::setWdrParam(const LimitedFramesWDRModeParam& p_objParam) {
    std::lock_guard<std::mutex> objGuard(m_mutex);
    m_objWdr = p_objParam;
}

void RecordingVideoModule::setBusyAnswers(int p_nCount) {
    std::lock_guard<std::mutex> objGuard(m_mutex);
    m_nBusyLeft = p_nCount;
}

void RecordingVideoModule::setFisheyeState(int p_nState) {
    std::lock_guard<std::mutex> objGuard(m_mutex);
    // The flag is separate because 0 is a valid state to report.
    m_bHasFisheyeState = true;
    m_nFisheyeState = p_nState;
}

void RecordingVideoModule::setNotifyResult(int p_nResult) {
    std::lock_guard<std::mutex> objGuard(m_mutex);
    m_nNotifyResult = p_nResult;
}

void RecordingVideoModule::setNotifyResultFor(int p_nKey, int p_nResult) {
    std::lock_guard<std::mutex> objGuard(m_mutex);
    m_mapNotifyResult[p_nKey] = p_nResult;
}

std::vector<RecordingVideoModule::Notification> RecordingVideoModule::notifications() const {
    std::lock_guard<std::mutex> objGuard(m_mutex);
    return m_vecNotifications;
}

std::vector<RecordingVideoModule::Notification> RecordingVideoModule::takeNotifications() {
    std::lock_guard<std::mutex> objGuard(m_mutex);
    std::vector<Notification> vecTaken;
    // Swapping under the lock means a notification arriving meanwhile lands either in this batch
    // or the next, never lost.
    vecTaken.swap(m_vecNotifications);
    return vecTaken;
}

void RecordingVideoModule::clearNotifications() {
    std::lock_guard<std::mutex> objGuard(m_mutex);
    m_vecNotifications.clear();
}

// The counter comes by reference so that it is read only once the lock is held; by value, the
// caller would read it unlocked.
int RecordingVideoModule::counted(const int& p_nCounter) const {
    std::lock_guard<std::mutex> objGuard(m_mutex);
    return p_nCounter;
}

int RecordingVideoModule::busyQueries() const { return counted(m_nBusyQueries); }

int RecordingVideoModule::fisheyeQueries() const { return counted(m_nFisheyeQueries); }

int RecordingVideoModule::wdrQueries() const { return counted(m_nWdrQueries); }

int RecordingVideoModule::streamQueries() const { return counted(m_nStreamQueries); }
