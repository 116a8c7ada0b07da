// Exception raised by the host's reference-counted function wrapper only.
#ifndef NORV_RUNTIME_ERROR_H
#define NORV_RUNTIME_ERROR_H

#include <exception>
#include <string>

// Carries its own copy of the message, so what() stays readable after the thrower's local text is
// destroyed.
class NorvRuntimeError : public std::exception {
public:
    explicit NorvRuntimeError(const char* const& p_szMsg) : m_strMsg() {
        // A null message leaves the text empty, as append() must not get a null pointer.
        if (p_szMsg != nullptr) m_strMsg.append(p_szMsg);
    }
    virtual ~NorvRuntimeError() noexcept {}
    virtual const char* what() const noexcept { return m_strMsg.c_str(); }

private:
    std::string m_strMsg;
};

#endif
