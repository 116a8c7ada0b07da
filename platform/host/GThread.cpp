// Host thread object.
#include "platform/GThread.h"

#include <pthread.h>

#include <chrono>
#include <cstring>
#include <system_error>

namespace {

// The GThread whose loop runs on this thread; null on every other thread.
thread_local GThread* t_pCurrent = nullptr;

}  // namespace

int GThread::emptyFun() { return 0; }

GThread::GThread(const function<int>& p_fnBody, const std::string& p_strName, const function<int>& p_fnOnStart,
                 const function<int>& p_fnOnStop)
    : m_fnBody(p_fnBody),
      m_fnOnStart(p_fnOnStart),
      m_fnOnStop(p_fnOnStop),
      m_strName(p_strName),
      m_thread(),
      m_mutex(),
      m_wakeMutex(),
      m_wakeCond(),
      m_bRunning(false),
      m_bStopRequested(false) {}

GThread::~GThread() { stop(); }

bool GThread::start() {
    std::lock_guard<std::mutex> objLock(m_mutex);
    if (m_thread.joinable()) return false;
    m_bStopRequested.store(false);
    m_bRunning.store(true);
    try {
        m_thread = std::thread(&GThread::run, this);
    } catch (const std::system_error&) {
        m_bRunning.store(false);
        return false;
    }
    return true;
}

bool GThread::stop() {
    std::lock_guard<std::mutex> objLock(m_mutex);
    if (!m_thread.joinable()) return true;
    {
        // Set under the wake mutex, so a sleeper between its test and its wait
        // cannot miss the notification.
        std::lock_guard<std::mutex> objWake(m_wakeMutex);
        m_bStopRequested.store(true);
    }
    m_wakeCond.notify_all();
    // The loop's own thread cannot wait for itself: the request stands and the
    // loop ends after this pass, but only another thread's stop() (or the
    // destructor) can join it.
    if (std::this_thread::get_id() == m_thread.get_id()) return false;
    m_thread.join();
    m_bRunning.store(false);
    m_bStopRequested.store(false);
    return true;
}

bool GThread::currentThreadStopping() { return t_pCurrent != nullptr && t_pCurrent->m_bStopRequested.load(); }

void GThread::sleepInterruptible(long long p_nMicros) {
    if (p_nMicros <= 0) return;
    const std::chrono::microseconds objSpan(p_nMicros);
    GThread* pSelf = t_pCurrent;
    if (pSelf == nullptr) {
        std::this_thread::sleep_for(objSpan);
        return;
    }
    std::unique_lock<std::mutex> objLock(pSelf->m_wakeMutex);
    pSelf->m_wakeCond.wait_for(objLock, objSpan, [pSelf] { return pSelf->m_bStopRequested.load(); });
}

void GThread::run() {
    t_pCurrent = this;
    // The kernel keeps 15 characters of a thread name.
    char szName[16];
    strncpy(szName, m_strName.c_str(), sizeof(szName) - 1);
    szName[sizeof(szName) - 1] = '\0';
    pthread_setname_np(pthread_self(), szName);

    m_fnOnStart();
    while (!m_bStopRequested.load()) m_fnBody();
    m_fnOnStop();
    t_pCurrent = nullptr;
}
