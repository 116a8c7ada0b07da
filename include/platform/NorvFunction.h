// Host callable type function<R>: a copyable callable that shares its target
// through a reference-counted SafePointer. Failures raise NorvRuntimeError
// (printed first with "SafePointer Report: <type> <reason>" where the host
// says so); no code of the sensor library catches it.
#ifndef NORV_FUNCTION_H
#define NORV_FUNCTION_H

#include <atomic>
#include <cstdio>
#include <string>
#include <typeinfo>

#include "platform/NorvRuntimeError.h"

// Reference-count record shared by all SafePointers of one target.
struct ref_count {
    const void* pointer;      // the target this record counts
    std::atomic<int> count;   // number of SafePointers sharing it
};

class RefCountManager {
public:
    static ref_count* create(const void* p_pTarget) {
        ref_count* pRc = new ref_count;
        pRc->pointer = p_pTarget;
        pRc->count.store(1);
        return pRc;
    }
    static void inc_reference(ref_count* p_pRc, const void* p_pTarget) {
        if (p_pRc == nullptr || p_pRc->pointer != p_pTarget)
            throw NorvRuntimeError(s_szIncInvalid);
        p_pRc->count.fetch_add(1);
    }
    // True when the caller held the last reference and must destroy the target.
    static bool dec_reference(ref_count* p_pRc, const void* p_pTarget) {
        if (p_pRc == nullptr || p_pRc->pointer != p_pTarget)
            throw NorvRuntimeError(s_szDecInvalid);
        if (p_pRc->count.fetch_sub(1) == 1) {
            p_pRc->pointer = nullptr;
            delete p_pRc;
            return true;
        }
        return false;
    }

private:
    static constexpr const char* s_szIncInvalid = "not valid pointer in inc_reference ";
    static constexpr const char* s_szDecInvalid = "not valid pointer in dec_reference";
};

template <class T>
class SafePointer {
public:
    explicit SafePointer(T* p_pTarget) : m_pTarget(p_pTarget), m_pRc(nullptr) {
        if (p_pTarget == nullptr) report("Construct from NULL original pointer");
        m_pRc = RefCountManager::create(p_pTarget);
    }
    SafePointer(const SafePointer& p_other) : m_pTarget(p_other.m_pTarget), m_pRc(p_other.m_pRc) {
        if (m_pTarget == nullptr) report("Construct from NULL <T>pointer");
        RefCountManager::inc_reference(m_pRc, m_pTarget);
    }
    SafePointer& operator=(const SafePointer& p_other) {
        if (this == &p_other) return *this;
        if (p_other.m_pTarget == nullptr) report("Already destructed 3");
        RefCountManager::inc_reference(p_other.m_pRc, p_other.m_pTarget);
        release();
        m_pTarget = p_other.m_pTarget;
        m_pRc = p_other.m_pRc;
        return *this;
    }
    ~SafePointer() noexcept(false) { release(); }

    T* operator->() const {
        if (m_pTarget == nullptr) report("Already destructed 1");
        return m_pTarget;
    }
    T& operator*() const {
        if (m_pTarget == nullptr) report("Already destructed 2");
        return *m_pTarget;
    }

private:
    void release() {
        if (m_pTarget == nullptr) return;
        T* pTarget = m_pTarget;
        ref_count* pRc = m_pRc;
        m_pTarget = nullptr;
        m_pRc = nullptr;
        if (RefCountManager::dec_reference(pRc, pTarget)) delete pTarget;
    }
    [[noreturn]] static void report(const char* p_szReason) {
        std::string strText = std::string("SafePointer Report:") + typeid(T).name() + " " + p_szReason;
        printf("%s\n", strText.c_str());
        const char* szText = strText.c_str();
        throw NorvRuntimeError(szText);
    }

    T* m_pTarget;
    ref_count* m_pRc;
};

namespace norv_detail {
template <class R>
struct callable {
    virtual ~callable() {}
    virtual R call() = 0;
};
template <class R>
struct free_callable : callable<R> {
    explicit free_callable(R (*p_fn)()) : fn(p_fn) {}
    R call() override { return fn(); }
    R (*fn)();
};
template <class R, class C>
struct member_callable : callable<R> {
    member_callable(C* p_obj, R (C::*p_fn)()) : obj(p_obj), fn(p_fn) {}
    R call() override { return (obj->*fn)(); }
    C* obj;
    R (C::*fn)();
};
}  // namespace norv_detail

template <class R>
class function {
public:
    // A free function (for example GThread::emptyFun).
    function(R (*p_fn)()) : m_target(p_fn ? new norv_detail::free_callable<R>(p_fn) : nullptr) {}
    // A member function bound to an object; a null object or a null member
    // pointer is refused like a null free function.
    template <class C>
    function(C* p_pObj, R (C::*p_fn)())
        : m_target(p_pObj && p_fn ? new norv_detail::member_callable<R, C>(p_pObj, p_fn) : nullptr) {}

    R operator()() const { return m_target->call(); }

private:
    SafePointer<norv_detail::callable<R>> m_target;
};

#endif
