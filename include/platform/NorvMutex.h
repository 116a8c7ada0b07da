// Host mutex and its scoped guard; both take the caller's file and line.
#ifndef NORV_MUTEX_H
#define NORV_MUTEX_H

class NorvMutex {
public:
    NorvMutex();
    ~NorvMutex();
    NorvMutex(const NorvMutex&) = delete;
    NorvMutex& operator=(const NorvMutex&) = delete;

    // Not recursive: a thread never locks it twice.
    void Lock(const char* p_szFile, int p_nLine);
    void Unlock(const char* p_szFile, int p_nLine);

private:
    // The host's own state, defined by each implementation.
    struct Impl;
    Impl* m_pImpl;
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

#endif
