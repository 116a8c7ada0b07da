// Host thread object: runs its body again and again on its own thread.
#ifndef NORV_GTHREAD_H
#define NORV_GTHREAD_H

#include <string>

#include "platform/NorvFunction.h"

class GThread {
public:
    // No-op callable for the hooks a caller does not need.
    static int emptyFun();

    // p_fnBody runs over and over between start() and stop(); p_fnOnStart runs
    // once on the new thread before the first pass, p_fnOnStop once after the last.
    // The thread does not run until start().
    GThread(const function<int>& p_fnBody, const std::string& p_strName, const function<int>& p_fnOnStart,
            const function<int>& p_fnOnStop);
    virtual ~GThread();  // stops the thread
    GThread(const GThread&) = delete;
    GThread& operator=(const GThread&) = delete;

    // Starts the thread; true on success.
    bool start();
    // Ends the loop; returns only after the body's last pass has returned, and
    // true on success (also when the thread was not running).
    bool stop();

private:
    // The host's own state, defined by each implementation.
    struct Impl;
    Impl* m_pImpl;
};

#endif
