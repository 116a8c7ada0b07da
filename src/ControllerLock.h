// The lock of a host call on a controller.
//
// A sensor pass must never wait for the controller mutex (resetParameters holds
// it while it stops the thread), and the host's mutex offers no try operation.
// So a host call takes the controller mutex through the host's guard and then,
// inside it, the controller's pass gate; a pass only tries the gate and, when a
// host call has it, ends without switching. A host call waits at the gate at
// most for the switch of the pass in progress.
#ifndef CONTROLLER_LOCK_H
#define CONTROLLER_LOCK_H

#include <mutex>

#include "platform/NorvMutex.h"

class ControllerLock {
public:
    ControllerLock(NorvMutex& p_objMutex, std::mutex& p_objPassGate, const char* p_szFile, int p_nLine)
        : m_objGuard(p_objMutex, p_szFile, p_nLine), m_objGate(p_objPassGate) {}
    ControllerLock(const ControllerLock&) = delete;
    ControllerLock& operator=(const ControllerLock&) = delete;

private:
    NorvMutexManager m_objGuard;
    std::lock_guard<std::mutex> m_objGate;
};

#endif
