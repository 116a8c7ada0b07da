// Host mutex and its scoped guard.
#include "platform/NorvMutex.h"

#include <atomic>
#include <mutex>

struct NorvMutex::Impl {
    std::mutex mutex;
    // Where the holder locked it (null / 0 when free), for a debugger's eye.
    std::atomic<const char*> szOwnerFile{nullptr};
    std::atomic<int> nOwnerLine{0};
};

NorvMutex::NorvMutex() : m_pImpl(new Impl) {}

NorvMutex::~NorvMutex() { delete m_pImpl; }

void NorvMutex::Lock(const char* p_szFile, int p_nLine) {
    m_pImpl->mutex.lock();
    m_pImpl->szOwnerFile.store(p_szFile, std::memory_order_relaxed);
    m_pImpl->nOwnerLine.store(p_nLine, std::memory_order_relaxed);
}

void NorvMutex::Unlock(const char* p_szFile, int p_nLine) {
    // The unlocking site is not kept: only the holder is of interest.
    (void)p_szFile;
    (void)p_nLine;
    m_pImpl->szOwnerFile.store(nullptr, std::memory_order_relaxed);
    m_pImpl->nOwnerLine.store(0, std::memory_order_relaxed);
    m_pImpl->mutex.unlock();
}

NorvMutexManager::NorvMutexManager(NorvMutex& p_objMutex, const char* p_szFile, int p_nLine)
    : m_objMutex(p_objMutex), m_szFile(p_szFile), m_nLine(p_nLine) {
    m_objMutex.Lock(m_szFile, m_nLine);
}

NorvMutexManager::~NorvMutexManager() { m_objMutex.Unlock(m_szFile, m_nLine); }
