// Coalesced stores: a slider sends many sets a second, and each store
// rewrites a scheme file in flash. A change asks for a store; the store
// runs once the channel has been quiet for a while (and no later than a
// bound after its first change), and at shutdown.
#ifndef CALVETTA_ONVIF_STORE_COALESCER_H
#define CALVETTA_ONVIF_STORE_COALESCER_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace calvetta {
namespace onvif {

class StoreCoalescer {
public:
    using Clock = std::chrono::steady_clock;
    // p_fnStore(channel) writes one channel's store (0-based).
    StoreCoalescer(size_t p_nChannels, std::chrono::milliseconds p_nQuiet, std::chrono::milliseconds p_nLatest,
                   std::function<void(size_t)> p_fnStore);
    ~StoreCoalescer();  // flushAll, then the thread ends
    StoreCoalescer(const StoreCoalescer&) = delete;
    StoreCoalescer& operator=(const StoreCoalescer&) = delete;

    void request(size_t p_nChannel);
    // Writes every store still waiting, now.
    void flushAll();
    uint64_t written() const { return m_nWritten.load(); }

private:
    struct Pending {
        bool waiting = false;
        Clock::time_point first;
        Clock::time_point last;
    };
    void run();
    Clock::time_point dueOf(const Pending& p_stPending) const;
    void store(size_t p_nChannel);

    const std::chrono::milliseconds m_nQuiet;
    const std::chrono::milliseconds m_nLatest;
    std::function<void(size_t)> m_fnStore;
    std::mutex m_objMutex;
    std::condition_variable m_objWake;
    std::vector<Pending> m_vecPending;
    bool m_bStopping = false;
    std::atomic<uint64_t> m_nWritten{0};
    // One store at a time: the timer's and flushAll's never overlap.
    std::mutex m_objStoreMutex;
    std::thread m_objThread;
};

}  // namespace onvif
}  // namespace calvetta

#endif
