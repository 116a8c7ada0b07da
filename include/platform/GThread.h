// Host thread object: runs its body again and again on its own thread.
#ifndef NORV_GTHREAD_H
#define NORV_GTHREAD_H

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/NorvFunction.h"

class GThread {
public:
    // No-op callable for the hooks a caller does not need.
    static int emptyFun();

    // p_fnBody runs over and over between start() and stop(); p_fnOnStart runs
    // once on the new thread before the first pass, p_fnOnStop once after the last.
    GThread(const function<int>& p_fnBody, const std::string& p_strName,
            const function<int>& p_fnOnStart, const function<int>& p_fnOnStop);
    virtual ~GThread();  // stops the thread

    // Starts the thread; false when it already runs or cannot be created.
    bool start();
    // Asks the loop to end and returns only after the body's last pass has
    // returned and the thread has been joined. True also when it was not running.
    // While a stop is pending, NorvTime::wait on this thread returns early.
    bool stop();
    bool isRunning() const { return m_bRunning.load(); }
    const std::string& getName() const { return m_strName; }

    // True when called from this object's own thread while a stop is pending;
    // NorvTime::wait uses it to cut its sleep short.
    static bool currentThreadStopping();
    // Blocks the calling thread up to p_nMicros, returning early when the
    // calling thread is a GThread asked to stop. Used by NorvTime::wait.
    static void sleepInterruptible(long long p_nMicros);

private:
    void run();

    function<int> m_fnBody;
    function<int> m_fnOnStart;
    function<int> m_fnOnStop;
    std::string m_strName;
    std::thread m_thread;
    std::mutex m_mutex;               // guards start/stop against each other
    std::mutex m_wakeMutex;
    std::condition_variable m_wakeCond;
    std::atomic<bool> m_bRunning;
    std::atomic<bool> m_bStopRequested;
};

#endif
