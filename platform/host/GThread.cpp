// Host thread object.
#include "platform/GThread.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/NorvHostSim.h"

namespace {

// What a sleeping body needs to wake early when its thread is asked to stop.
struct StopState {
    std::mutex wakeMutex;
    std::condition_variable wakeCond;
    std::atomic<bool> bStopRequested{false};
};

// The stop state of the GThread whose loop runs on this thread; null on every
// other thread.
thread_local StopState* t_pCurrent = nullptr;

}  // namespace

struct GThread::Impl {
    Impl(const function<int>& p_fnBody, const std::string& p_strName, const function<int>& p_fnOnStart,
         const function<int>& p_fnOnStop)
        : fnBody(p_fnBody), fnOnStart(p_fnOnStart), fnOnStop(p_fnOnStop), strName(p_strName) {}

    void run();

    function<int> fnBody;
    function<int> fnOnStart;
    function<int> fnOnStop;
    std::string strName;
    std::thread thread;
    std::mutex mutex;  // guards start/stop against each other
    StopState stStop;
};

int GThread::emptyFun() { return 0; }

GThread::GThread(const function<int>& p_fnBody, const std::string& p_strName, const function<int>& p_fnOnStart,
                 const function<int>& p_fnOnStop)
    : m_pImpl(new Impl(p_fnBody, p_strName, p_fnOnStart, p_fnOnStop)) {}

GThread::~GThread() {
    stop();
    delete m_pImpl;
}

bool GThread::start() {
    Impl& stImpl = *m_pImpl;
    std::lock_guard<std::mutex> objLock(stImpl.mutex);
    if (stImpl.thread.joinable()) return false;
    stImpl.stStop.bStopRequested.store(false);
    try {
        stImpl.thread = std::thread(&Impl::run, &stImpl);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

bool GThread::stop() {
    Impl& stImpl = *m_pImpl;
    std::lock_guard<std::mutex> objLock(stImpl.mutex);
    if (!stImpl.thread.joinable()) return true;
    {
        // Set under the wake mutex, so a sleeper between its test and its wait
        // cannot miss the notification.
        std::lock_guard<std::mutex> objWake(stImpl.stStop.wakeMutex);
        stImpl.stStop.bStopRequested.store(true);
    }
    stImpl.stStop.wakeCond.notify_all();
    // The loop's own thread cannot wait for itself: the request stands and the
    // loop ends after this pass, but only another thread's stop() (or the
    // destructor) can join it.
    if (std::this_thread::get_id() == stImpl.thread.get_id()) return false;
    stImpl.thread.join();
    stImpl.stStop.bStopRequested.store(false);
    return true;
}

bool GThreadSim::currentThreadStopping() { return t_pCurrent != nullptr && t_pCurrent->bStopRequested.load(); }

void GThreadSim::sleepInterruptible(long long p_nMicros) {
    if (p_nMicros <= 0) return;
    const std::chrono::microseconds objSpan(p_nMicros);
    StopState* pSelf = t_pCurrent;
    if (pSelf == nullptr) {
        std::this_thread::sleep_for(objSpan);
        return;
    }
    std::unique_lock<std::mutex> objLock(pSelf->wakeMutex);
    pSelf->wakeCond.wait_for(objLock, objSpan, [pSelf] { return pSelf->bStopRequested.load(); });
}

void GThread::Impl::run() {
    t_pCurrent = &stStop;
    // The kernel keeps 15 characters of a thread name.
    char szName[16];
    strncpy(szName, strName.c_str(), sizeof(szName) - 1);
    szName[sizeof(szName) - 1] = '\0';
    pthread_setname_np(pthread_self(), szName);

    fnOnStart();
    while (!stStop.bStopRequested.load()) fnBody();
    fnOnStop();
    t_pCurrent = nullptr;
}
