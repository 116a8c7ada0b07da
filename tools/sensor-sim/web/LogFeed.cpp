#include "LogFeed.h"

#include <algorithm>

namespace sensorsim {
namespace web {

template <typename T>
void LogFeed::Log<T>::add(T p_item) {
    entries.push_back(Entry<T>{++latest, std::move(p_item)});
    if (entries.size() > kKept) entries.pop_front();
}

template <typename T>
LogFeed::Page<T> LogFeed::Log<T>::since(uint64_t p_nSince, size_t p_nLimit) const {
    Page<T> stPage;
    stPage.latest = latest;
    // Returning here for a reader that is up to date also keeps p_nSince + 1 below from wrapping.
    if (entries.empty() || p_nSince >= latest) return stPage;
    const uint64_t nOldest = entries.front().seq;
    // With 2001 to 7000 kept, asking after 1500 reports 500 dropped and starts at index 0; asking
    // after 3000 reports none and starts at index 1000.
    if (p_nSince + 1 < nOldest) stPage.dropped = nOldest - p_nSince - 1;
    const size_t nFirst = static_cast<size_t>(std::max(p_nSince + 1, nOldest) - nOldest);
    for (size_t i = nFirst; i < entries.size() && stPage.entries.size() < p_nLimit; ++i)
        stPage.entries.push_back(entries[i]);
    return stPage;
}

void LogFeed::collect() {
    for (iasim::Call& stCall : iasim::takeCalls()) m_objCalls.add(std::move(stCall));
    for (RecordingVideoModule::Notification& stNote : m_objVideo.takeNotifications()) m_objNotes.add(stNote);
}

LogFeed::Page<iasim::Call> LogFeed::callsSince(uint64_t p_nSince, size_t p_nLimit) {
    std::lock_guard<std::mutex> objLock(m_mutex);
    collect();
    return m_objCalls.since(p_nSince, p_nLimit);
}

LogFeed::Page<RecordingVideoModule::Notification> LogFeed::notificationsSince(uint64_t p_nSince, size_t p_nLimit) {
    std::lock_guard<std::mutex> objLock(m_mutex);
    collect();
    return m_objNotes.since(p_nSince, p_nLimit);
}

}  // namespace web
}  // namespace sensorsim
