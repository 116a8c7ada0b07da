/*
 * Checks WS-Security logins and supplies the Base64, SHA-1 and timestamp helpers they need.
 * UsernameTokenCheck::check() reads the token out of the parsed header, decodes the nonce, parses
 * the created time and recomputes the digest from the configured password. Only after that digest
 * matches does it hand the nonce to firstUse(), which refuses repeats. The remembered nonces are
 * the only state that changes between calls, and a mutex guards them; user, password and window
 * are set once in the constructor.
 */
#include "Security.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Soap.h"

namespace calvetta {
namespace onvif {

namespace {

// check() compares the Type attribute with this whole string, so a plain-text password type or a
// missing Type is refused.
const char* const kDigestType =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordDigest";

// Nonces longer than this are no nonces: clients send 16 bytes.
constexpr size_t kNonceMaxBytes = 64;

// Reads exactly p_nCount decimal digits, with no sign or blank allowed. The range is tested first,
// so callers may pass a position past the end of the text. After a false return p_nValue may hold
// a partial number.
bool digits(const std::string& p_strText, size_t p_nPos, size_t p_nCount, int& p_nValue) {
    if (p_nPos + p_nCount > p_strText.size()) return false;
    p_nValue = 0;
    for (size_t i = p_nPos; i < p_nPos + p_nCount; ++i) {
        if (p_strText[i] < '0' || p_strText[i] > '9') return false;
        p_nValue = p_nValue * 10 + (p_strText[i] - '0');
    }
    return true;
}

}  // namespace

bool decodeBase64(const std::string& p_strText, std::string& p_strBytes) {
    std::string strText;
    // XML text may be wrapped over lines, so blanks are dropped before the length test; otherwise
    // they would upset the multiple of four.
    for (char c : p_strText)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') strText += c;
    if (strText.empty() || strText.size() % 4 != 0) return false;
    // Four characters give three bytes, so 24 characters need 18, plus one spare.
    std::vector<unsigned char> vecOut(strText.size() / 4 * 3 + 1);
    const int nLen = EVP_DecodeBlock(vecOut.data(), reinterpret_cast<const unsigned char*>(strText.data()),
                                     static_cast<int>(strText.size()));
    if (nLen < 0) return false;
    // EVP_DecodeBlock counts the padding as zero bytes.
    size_t nBytes = static_cast<size_t>(nLen);
    // One byte goes for each trailing '='. "TQ==" decodes to three bytes, and two are taken off to
    // leave the single byte "M". The test on nBytes keeps the unsigned count from wrapping below
    // zero.
    for (size_t i = strText.size(); i > 0 && strText[i - 1] == '=' && nBytes > 0; --i) --nBytes;
    p_strBytes.assign(reinterpret_cast<const char*>(vecOut.data()), nBytes);
    return true;
}

std::string encodeBase64(const std::string& p_strBytes) {
    // Every started group of three bytes becomes four characters, and EVP_EncodeBlock adds a NUL.
    // A 20-byte SHA-1 needs 22 / 3 * 4 + 1 = 29 bytes, of which nLen reports 28.
    std::vector<unsigned char> vecOut((p_strBytes.size() + 2) / 3 * 4 + 1);
    const int nLen = EVP_EncodeBlock(vecOut.data(), reinterpret_cast<const unsigned char*>(p_strBytes.data()),
                                     static_cast<int>(p_strBytes.size()));
    return std::string(reinterpret_cast<const char*>(vecOut.data()), static_cast<size_t>(nLen));
}

// Returns the raw digest bytes, not hex text, because passwordDigest() encodes them as Base64
// itself.
std::string sha1(const std::string& p_strBytes) {
    unsigned char aDigest[EVP_MAX_MD_SIZE];
    unsigned int nLen = 0;
    if (EVP_Digest(p_strBytes.data(), p_strBytes.size(), aDigest, &nLen, EVP_sha1(), nullptr) != 1)
        return std::string();
    return std::string(reinterpret_cast<const char*>(aDigest), nLen);
}

std::string passwordDigest(const std::string& p_strNonce, const std::string& p_strCreated,
                           const std::string& p_strPassword) {
    // The nonce goes in decoded, but the created time goes in as the text the client sent.
    // Formatting the parsed time anew could change its spelling and so the digest.
    return encodeBase64(sha1(p_strNonce + p_strCreated + p_strPassword));
}

bool parseUtcTime(const std::string& p_strText, std::time_t& p_nTime) {
    int nYear = 0, nMonth = 0, nDay = 0, nHour = 0, nMinute = 0, nSecond = 0;
    // The length test stands before the first direct index. Twenty characters are the 19 of date
    // and time plus at least one for the zone, which also makes index 19 readable below.
    if (!digits(p_strText, 0, 4, nYear) || p_strText.size() < 20 || p_strText[4] != '-' ||
        !digits(p_strText, 5, 2, nMonth) || p_strText[7] != '-' || !digits(p_strText, 8, 2, nDay) ||
        p_strText[10] != 'T' || !digits(p_strText, 11, 2, nHour) || p_strText[13] != ':' ||
        !digits(p_strText, 14, 2, nMinute) || p_strText[16] != ':' || !digits(p_strText, 17, 2, nSecond))
        return false;
    size_t nPos = 19;
    // A fraction needs at least one digit and is then dropped: ".123Z" moves nPos from 19 to 23,
    // and the result stays in whole seconds.
    if (p_strText[nPos] == '.') {
        ++nPos;
        const size_t nStart = nPos;
        while (nPos < p_strText.size() && p_strText[nPos] >= '0' && p_strText[nPos] <= '9') ++nPos;
        if (nPos == nStart) return false;
    }
    long nOffset = 0;
    if (nPos < p_strText.size() && p_strText[nPos] == 'Z') {
        ++nPos;
    } else if (nPos < p_strText.size() && (p_strText[nPos] == '+' || p_strText[nPos] == '-')) {
        int nOffHour = 0, nOffMinute = 0;
        if (!digits(p_strText, nPos + 1, 2, nOffHour) || nPos + 3 >= p_strText.size() || p_strText[nPos + 3] != ':' ||
            !digits(p_strText, nPos + 4, 2, nOffMinute) || nOffHour > 23 || nOffMinute > 59)
            return false;
        // Local time runs ahead of UTC for '+', so the offset is subtracted at the end:
        // 12:00:00+01:00 gives 3600 and becomes 11:00:00 UTC.
        nOffset = (p_strText[nPos] == '+' ? 1 : -1) * (nOffHour * 3600L + nOffMinute * 60L);
        // Steps over the sign and "hh:mm", six characters in all.
        nPos += 6;
    } else {
        return false;  // a time without a zone is no point in time
    }
    // Text left over after the zone is refused. Second 60 is let through for leap seconds.
    if (nPos != p_strText.size() || nMonth < 1 || nMonth > 12 || nDay < 1 || nDay > 31 || nHour > 23 ||
        nMinute > 59 || nSecond > 60)
        return false;
    struct tm stTime;
    memset(&stTime, 0, sizeof(stTime));
    // struct tm counts years from 1900 and months from 0, so March 2026 is stored as 126 and 2.
    stTime.tm_year = nYear - 1900;
    stTime.tm_mon = nMonth - 1;
    stTime.tm_mday = nDay;
    stTime.tm_hour = nHour;
    stTime.tm_min = nMinute;
    stTime.tm_sec = nSecond;
    // timegm reads the fields as UTC; mktime would apply the time zone of the host.
    p_nTime = timegm(&stTime) - nOffset;
    return true;
}

UsernameTokenCheck::UsernameTokenCheck(std::string p_strUser, std::string p_strPassword, long p_nWindowSeconds)
    : m_strUser(std::move(p_strUser)), m_strPassword(std::move(p_strPassword)), m_nWindow(p_nWindowSeconds) {}

std::string UsernameTokenCheck::check(const TiXmlElement* p_pHeader, std::time_t p_nNow) {
    // No built-in login: a service started without one lets nobody in.
    if (m_strUser.empty() || m_strPassword.empty()) return "no user and password were given to the service";
    // childElement() passes null through, so a missing Header or Security block ends up as a null
    // token here.
    const TiXmlElement* pToken = childElement(childElement(p_pHeader, ns::kWsse, "Security"), ns::kWsse, "UsernameToken");
    if (pToken == nullptr) return "no UsernameToken";
    const TiXmlElement* pPassword = childElement(pToken, ns::kWsse, "Password");
    const TiXmlElement* pNonce = childElement(pToken, ns::kWsse, "Nonce");
    const TiXmlElement* pCreated = childElement(pToken, ns::kWsu, "Created");
    if (pPassword == nullptr || pNonce == nullptr || pCreated == nullptr)
        return "the token lacks its password, nonce or created time";
    const char* szType = pPassword->Attribute("Type");
    if (szType == nullptr || strcmp(szType, kDigestType) != 0) return "the password is not a digest";
    // A missing Username reads as empty text, which cannot equal m_strUser because that was found
    // non-empty above.
    if (elementText(childElement(pToken, ns::kWsse, "Username")) != m_strUser) return "unknown user";
    std::string strNonce;
    if (!decodeBase64(elementText(pNonce), strNonce) || strNonce.empty() || strNonce.size() > kNonceMaxBytes)
        return "the nonce is not Base64 of 1 to 64 bytes";
    const std::string strCreated = elementText(pCreated);
    std::time_t nCreated = 0;
    if (!parseUtcTime(strCreated, nCreated)) return "the created time is no UTC time";
    // The window reaches both ways and includes its ends: with 300 seconds and a clock at 1000,
    // created times from 700 to 1300 pass.
    if (nCreated > p_nNow + m_nWindow || nCreated < p_nNow - m_nWindow) return "the created time is outside the window";
    const std::string strExpected = passwordDigest(strNonce, strCreated, m_strPassword);
    const std::string strGiven = elementText(pPassword);
    // CRYPTO_memcmp reads the same number of bytes from both sides, so the lengths must agree
    // first. Its running time does not depend on where the bytes differ.
    if (strGiven.size() != strExpected.size() ||
        CRYPTO_memcmp(strGiven.data(), strExpected.data(), strExpected.size()) != 0)
        return "wrong password digest";
    // Only a token that proved the password takes a place among the nonces.
    if (!firstUse(strNonce, p_nNow)) return "the nonce was used before";
    return std::string();
}

bool UsernameTokenCheck::firstUse(const std::string& p_strNonce, std::time_t p_nNow) {
    // Held for the whole function, so that looking up and remembering a nonce are one step and two
    // threads cannot both be first with it.
    const std::lock_guard<std::mutex> objLock(m_objMutex);
    // A nonce older than twice the window cannot come with a created time
    // inside it any more.
    while (!m_queNonces.empty() &&
           (m_queNonces.front().first < p_nNow - 2 * m_nWindow || m_queNonces.size() >= kNoncesKept)) {
        // The set entry goes first because its key is read from the queue's front. With a window
        // of 5, a token created at 100 and accepted at 95 stays valid until 105, and its nonce is
        // dropped by age only after 105.
        m_setNonces.erase(m_queNonces.front().second);
        m_queNonces.pop_front();
    }
    // A repeated nonce keeps its first entry and time. Queueing it again would break the
    // one-to-one match between set and queue.
    if (!m_setNonces.insert(p_strNonce).second) return false;
    m_queNonces.emplace_back(p_nNow, p_strNonce);
    return true;
}

}  // namespace onvif
}  // namespace calvetta
