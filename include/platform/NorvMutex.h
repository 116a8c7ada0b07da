// Host mutex and its scoped guard; both record the caller's file and line.
#ifndef NORV_MUTEX_H
#define NORV_MUTEX_H

#include <atomic>
#include <mutex>

class NorvMutex {
public:
    NorvMutex();
    ~NorvMutex();
    NorvMutex(const NorvMutex&) = delete;
    NorvMutex& operator=(const NorvMutex&) = delete;

    // Not recursive: a thread must never lock it twice.
    void Lock(const char* p_szFile, int p_nLine);
    void Unlock(const char* p_szFile, int p_nLine);
    // Locks only when free; true when this call took the lock.
    bool TryLock(const char* p_szFile, int p_nLine);

    // Where the current holder locked it (nullptr / 0 when free); for debugging.
    const char* ownerFile() const { return m_pszOwnerFile.load(std::memory_order_relaxed); }
    int ownerLine() const { return m_nOwnerLine.load(std::memory_order_relaxed); }

private:
    std::mutex m_mutex;
    std::atomic<const char*> m_pszOwnerFile;
    std::atomic<int> m_nOwnerLine;
};

// Locks in the constructor with the caller's file and line, unlocks when destroyed.
class NorvMutexManager {
public:
    NorvMutexManager(NorvMutex& p_objMutex, const char* p_szFile, int p_nLine);
    ~NorvMutexManager();
    NorvMutexManager(const NorvMutexManager&) = delete;
    NorvMutexManager& operator=(const NorvMutexManager&) = delete;

private:
    NorvMutex& m_objMutex;
    const char* m_szFile;
    int m_nLine;
};

// Tries the lock in the constructor; unlocks when destroyed if it got it.
class NorvMutexTryManager {
public:
    NorvMutexTryManager(NorvMutex& p_objMutex, const char* p_szFile, int p_nLine);
    ~NorvMutexTryManager();
    NorvMutexTryManager(const NorvMutexTryManager&) = delete;
    NorvMutexTryManager& operator=(const NorvMutexTryManager&) = delete;
    bool locked() const { return m_bLocked; }

private:
    NorvMutex& m_objMutex;
    const char* m_szFile;
    int m_nLine;
    bool m_bLocked;
};


#endif
