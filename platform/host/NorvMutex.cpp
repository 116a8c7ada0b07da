// Host mutex and its scoped guards.
#include "platform/NorvMutex.h"

NorvMutex::NorvMutex() : m_mutex(), m_pszOwnerFile(nullptr), m_nOwnerLine(0) {}

NorvMutex::~NorvMutex() {}

void NorvMutex::Lock(const char* p_szFile, int p_nLine) {
    m_mutex.lock();
    m_pszOwnerFile.store(p_szFile, std::memory_order_relaxed);
    m_nOwnerLine.store(p_nLine, std::memory_order_relaxed);
}

void NorvMutex::Unlock(const char* p_szFile, int p_nLine) {
    // The unlocking site is not kept: only the holder is of interest.
    (void)p_szFile;
    (void)p_nLine;
    m_pszOwnerFile.store(nullptr, std::memory_order_relaxed);
    m_nOwnerLine.store(0, std::memory_order_relaxed);
    m_mutex.unlock();
}

bool NorvMutex::TryLock(const char* p_szFile, int p_nLine) {
    if (!m_mutex.try_lock()) return false;
    m_pszOwnerFile.store(p_szFile, std::memory_order_relaxed);
    m_nOwnerLine.store(p_nLine, std::memory_order_relaxed);
    return true;
}

NorvMutexManager::NorvMutexManager(NorvMutex& p_objMutex, const char* p_szFile, int p_nLine)
    : m_objMutex(p_objMutex), m_szFile(p_szFile), m_nLine(p_nLine) {
    m_objMutex.Lock(m_szFile, m_nLine);
}

NorvMutexManager::~NorvMutexManager() { m_objMutex.Unlock(m_szFile, m_nLine); }

NorvMutexTryManager::NorvMutexTryManager(NorvMutex& p_objMutex, const char* p_szFile, int p_nLine)
    : m_objMutex(p_objMutex), m_szFile(p_szFile), m_nLine(p_nLine), m_bLocked(p_objMutex.TryLock(p_szFile, p_nLine)) {}

NorvMutexTryManager::~NorvMutexTryManager() {
    if (m_bLocked) m_objMutex.Unlock(m_szFile, m_nLine);
}
