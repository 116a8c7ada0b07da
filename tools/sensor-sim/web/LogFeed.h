// The IA call log and the video notifications for any number of pages: taken
// from the stand-ins as they come, numbered, and kept for a while, so that
// each reader asks for what came after the last number it saw.
#ifndef SENSOR_SIM_WEB_LOG_FEED_H
#define SENSOR_SIM_WEB_LOG_FEED_H

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/IaSim.h"
#include "platform/RecordingVideoModule.h"

namespace sensorsim {
namespace web {

class LogFeed {
public:
    // The newest entries kept of each log; older ones are dropped.
    static constexpr size_t kKept = 5000;

    template <typename T>
    struct Entry {
        uint64_t seq;  // 1, 2, ... in the order they were taken
        T item;
    };
    template <typename T>
    struct Page {
        std::vector<Entry<T>> entries;  // after the number asked for, oldest first
        uint64_t latest = 0;            // the newest number there is
        uint64_t dropped = 0;           // entries after that number no longer kept
    };

    explicit LogFeed(RecordingVideoModule& p_objVideo) : m_objVideo(p_objVideo) {}

    // At most p_nLimit entries numbered above p_nSince.
    Page<iasim::Call> callsSince(uint64_t p_nSince, size_t p_nLimit);
    Page<RecordingVideoModule::Notification> notificationsSince(uint64_t p_nSince, size_t p_nLimit);

private:
    template <typename T>
    struct Log {
        std::deque<Entry<T>> entries;
        uint64_t latest = 0;
        void add(T p_item);
        Page<T> since(uint64_t p_nSince, size_t p_nLimit) const;
    };

    // Takes what the stand-ins logged since the last take; callers hold m_mutex.
    void collect();

    RecordingVideoModule& m_objVideo;
    std::mutex m_mutex;  // held while taking and copying, never across a library call
    Log<iasim::Call> m_objCalls;
    Log<RecordingVideoModule::Notification> m_objNotes;
};

}  // namespace web
}  // namespace sensorsim

#endif
