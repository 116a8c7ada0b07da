/*
 * Sets mark their channel as waiting under a mutex and wake one worker thread, which sleeps until
 * the earliest due time and then runs the store callback for each channel that is due. flushAll
 * claims the same marks from a caller's thread, so whichever side clears a mark first does that
 * store. The callback runs under a second mutex, which a thread takes only after it has let the
 * first one go.
 */
#include "StoreCoalescer.h"

#include <algorithm>

namespace calvetta {
namespace onvif {

// The upper bound is raised to at least the quiet time, so a smaller one can't cut the quiet time
// short. The thread starts in the body because run() uses every member set up before it.
StoreCoalescer::StoreCoalescer(size_t p_nChannels, std::chrono::milliseconds p_nQuiet,
                               std::chrono::milliseconds p_nLatest, std::function<void(size_t)> p_fnStore)
    : m_nQuiet(p_nQuiet), m_nLatest(std::max(p_nLatest, p_nQuiet)), m_fnStore(std::move(p_fnStore)),
      m_vecPending(p_nChannels) {
    m_objThread = std::thread([this] { run(); });
}

StoreCoalescer::~StoreCoalescer() {
    {
        const std::lock_guard<std::mutex> objLock(m_objMutex);
        m_bStopping = true;
    }
    m_objWake.notify_all();
    // The thread is joined before the flush, so a store it had begun is finished and what still
    // waits is written here.
    m_objThread.join();
    flushAll();
}

void StoreCoalescer::request(size_t p_nChannel) {
    if (p_nChannel >= m_vecPending.size()) return;
    const Clock::time_point tNow = Clock::now();
    {
        const std::lock_guard<std::mutex> objLock(m_objMutex);
        Pending& stPending = m_vecPending[p_nChannel];
        // Only the first change of a burst sets this. With 20 ms quiet and 100 ms latest, changes
        // every 15 ms keep moving last, yet the store is due at 100 ms.
        if (!stPending.waiting) stPending.first = tNow;
        stPending.waiting = true;
        stPending.last = tNow;
    }
    m_objWake.notify_all();
}

StoreCoalescer::Clock::time_point StoreCoalescer::dueOf(const Pending& p_stPending) const {
    return std::min(p_stPending.last + m_nQuiet, p_stPending.first + m_nLatest);
}

void StoreCoalescer::store(size_t p_nChannel) {
    const std::lock_guard<std::mutex> objLock(m_objStoreMutex);
    m_fnStore(p_nChannel);
    ++m_nWritten;
}

void StoreCoalescer::flushAll() {
    for (size_t i = 0; i < m_vecPending.size(); ++i) {
        bool bWaiting = false;
        {
            const std::lock_guard<std::mutex> objLock(m_objMutex);
            bWaiting = m_vecPending[i].waiting;
            m_vecPending[i].waiting = false;
        }
        if (bWaiting) store(i);
    }
}

void StoreCoalescer::run() {
    std::unique_lock<std::mutex> objLock(m_objMutex);
    while (!m_bStopping) {
        Clock::time_point tDue = Clock::time_point::max();
        for (const Pending& stPending : m_vecPending)
            if (stPending.waiting) tDue = std::min(tDue, dueOf(stPending));
        if (tDue == Clock::time_point::max()) {
            m_objWake.wait(objLock);
            continue;
        }
        if (Clock::now() < tDue) {
            m_objWake.wait_until(objLock, tDue);
            continue;
        }
        const Clock::time_point tNow = Clock::now();
        for (size_t i = 0; i < m_vecPending.size(); ++i) {
            Pending& stPending = m_vecPending[i];
            if (!stPending.waiting || dueOf(stPending) > tNow) continue;
            // Cleared before the store, so a request that arrives during it marks the channel
            // again instead of being lost.
            stPending.waiting = false;
            // The store runs without the lock: sets go on meanwhile, and a
            // change during it asks for the next one.
            objLock.unlock();
            store(i);
            objLock.lock();
        }
    }
}

}  // namespace onvif
}  // namespace calvetta
