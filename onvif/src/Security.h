// WS-Security UsernameToken with a password digest: Base64(SHA-1(nonce +
// created + password)), the created time within a window of the clock, and
// no nonce accepted twice within it.
#ifndef CALVETTA_ONVIF_SECURITY_H
#define CALVETTA_ONVIF_SECURITY_H

#include <tinyxml.h>

#include <ctime>
#include <deque>
#include <mutex>
#include <set>
#include <string>

namespace calvetta {
namespace onvif {

// Base64 through OpenSSL; false when p_strText is not Base64.
bool decodeBase64(const std::string& p_strText, std::string& p_strBytes);
std::string encodeBase64(const std::string& p_strBytes);
std::string sha1(const std::string& p_strBytes);
// The digest a client sends for this nonce (raw bytes), created time and password.
std::string passwordDigest(const std::string& p_strNonce, const std::string& p_strCreated,
                           const std::string& p_strPassword);
// "2026-03-01T12:00:00Z", "…:00.123Z" or "…:00+01:00" as UTC seconds; false when it is none.
bool parseUtcTime(const std::string& p_strText, std::time_t& p_nTime);

class UsernameTokenCheck {
public:
    UsernameTokenCheck(std::string p_strUser, std::string p_strPassword, long p_nWindowSeconds);

    // Checks the Security header block of a request's Header (null when it
    // has none) at UTC time p_nNow: empty when the token is good, else why
    // it is not (for the log; the client hears only "not authorized").
    std::string check(const TiXmlElement* p_pHeader, std::time_t p_nNow);

    // Nonces remembered at most: past it the oldest are forgotten.
    static constexpr size_t kNoncesKept = 4096;

private:
    // True when the nonce was not seen within the window; remembers it.
    bool firstUse(const std::string& p_strNonce, std::time_t p_nNow);

    std::string m_strUser;
    std::string m_strPassword;
    long m_nWindow;
    std::mutex m_objMutex;
    std::set<std::string> m_setNonces;
    std::deque<std::pair<std::time_t, std::string>> m_queNonces;  // by time remembered
};

}  // namespace onvif
}  // namespace calvetta

#endif
