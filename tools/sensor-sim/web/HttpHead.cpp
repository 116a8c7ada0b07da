/*
 * Decides from the bytes received so far whether an HTTP request head is complete, still
 * incomplete or to be refused with a status. checkHead walks the head line by line, checking sizes
 * and characters before it interprets a line, and collects the headers that decide where the body
 * ends. Only when the blank line is reached does checkFraming judge those headers together. No
 * state is kept between calls, so each call needs the head from its first byte.
 */
#include "HttpHead.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace sensorsim {
namespace web {

namespace {

// The test for 0 is needed because strchr also finds the terminating NUL, which would make a NUL
// byte pass as a token character.
bool tokenChar(unsigned char c) {
    return isalnum(c) != 0 || (c != 0 && strchr("!#$%&'*+-.^_`|~", c) != nullptr);
}

// A control character other than a tab, or DEL: never in a head.
bool controlChar(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7f; }

// The cast to unsigned char matters: tolower is undefined for the negative values a plain char can
// have.
std::string lower(std::string p_strText) {
    for (char& c : p_strText) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return p_strText;
}

// Strips blanks and tabs at both ends; a value of nothing else becomes empty, which parseLength
// then refuses.
std::string trimmed(const std::string& p_strText) {
    const size_t nStart = p_strText.find_first_not_of(" \t");
    if (nStart == std::string::npos) return std::string();
    return p_strText.substr(nStart, p_strText.find_last_not_of(" \t") - nStart + 1);
}

// Works on a copy, so the result keeps what was already parsed, such as the method, next to the
// refusal.
HeadCheck refused(HeadCheck p_stCheck, int p_nStatus, const std::string& p_strMessage) {
    p_stCheck.verdict = HeadCheck::Verdict::Refused;
    p_stCheck.status = p_nStatus;
    p_stCheck.message = p_strMessage;
    return p_stCheck;
}

// Splits at the first two spaces. A doubled space leaves an empty target and fails; a third space
// ends up in the version, so "GET /a b HTTP/1.1" fails as version "b HTTP/1.1". p_stCheck may
// already be filled in when the last check returns false.
bool parseRequestLine(const std::string& p_strLine, HeadCheck& p_stCheck) {
    const size_t nFirst = p_strLine.find(' ');
    const size_t nSecond = nFirst == std::string::npos ? std::string::npos : p_strLine.find(' ', nFirst + 1);
    if (nSecond == std::string::npos || nFirst == 0 || nSecond == nFirst + 1) return false;
    const std::string strMethod = p_strLine.substr(0, nFirst);
    const std::string strVersion = p_strLine.substr(nSecond + 1);
    for (char c : strMethod)
        if (!tokenChar(static_cast<unsigned char>(c))) return false;
    if (strVersion != "HTTP/1.1" && strVersion != "HTTP/1.0") return false;
    p_stCheck.method = strMethod;
    p_stCheck.http11 = strVersion == "HTTP/1.1";
    p_stCheck.target = p_strLine.substr(nFirst + 1, nSecond - nFirst - 1);
    // The split rules out a space, but a tab gets past controlChar and has to be caught here.
    return p_stCheck.target.find_first_of(" \t") == std::string::npos;
}

// Content-Length: decimal digits that fit 64 bits.
bool parseLength(const std::string& p_strText, uint64_t& p_nValue) {
    // Nineteen digits are at most 9999999999999999999, below 2^64, so the loop cannot overflow.
    // Leading zeros count as digits too.
    if (p_strText.empty() || p_strText.size() > 19) return false;
    uint64_t nValue = 0;
    for (char c : p_strText) {
        if (!isdigit(static_cast<unsigned char>(c))) return false;
        nValue = nValue * 10 + static_cast<uint64_t>(c - '0');
    }
    p_nValue = nValue;
    return true;
}

// The framing of the body, once the head is whole.
HeadCheck checkFraming(HeadCheck p_stCheck, const std::vector<std::string>& p_vecLengths,
                       const std::vector<std::string>& p_vecEncodings, size_t p_nHosts, uint64_t p_nMaxBody) {
    if (p_nHosts > 1) return refused(p_stCheck, 400, "more than one Host header");
    // HTTP/1.0 requests may leave Host out.
    if (p_nHosts == 0 && p_stCheck.http11) return refused(p_stCheck, 400, "an HTTP/1.1 request needs a Host header");
    if (!p_vecEncodings.empty()) {
        // Tested before Content-Length is looked at, so gzip together with a length gives 501, not
        // 400.
        if (p_vecEncodings.size() != 1 || lower(p_vecEncodings[0]) != "chunked")
            return refused(p_stCheck, 501,
                           "Transfer-Encoding \"" + p_vecEncodings[0].substr(0, 40) +
                               "\" is not supported: only chunked");
        if (!p_vecLengths.empty()) return refused(p_stCheck, 400, "both Transfer-Encoding and Content-Length");
        return p_stCheck;
    }
    uint64_t nLength = 0;
    for (const std::string& strLength : p_vecLengths) {
        uint64_t nEach = 0;
        if (!parseLength(strLength, nEach))
            return refused(p_stCheck, 400, "malformed Content-Length \"" + strLength.substr(0, 40) + "\"");
        // The address comparison recognises the first element, which has nothing to be compared
        // with. It works only while strLength is a reference into the vector. Lengths 2 and 2
        // pass, 2 and 3 are refused.
        if (&strLength != &p_vecLengths.front() && nEach != nLength)
            return refused(p_stCheck, 400, "Content-Length headers that differ");
        nLength = nEach;
    }
    // Without a Content-Length header nLength is still 0 and passes.
    if (nLength > p_nMaxBody)
        return refused(p_stCheck, 413, "request body above " + std::to_string(p_nMaxBody) + " bytes refused");
    return p_stCheck;
}

}  // namespace

HeadCheck checkHead(const char* p_pData, size_t p_nSize, uint64_t p_nMaxBody) {
    HeadCheck stCheck;
    std::vector<std::string> vecLengths;
    std::vector<std::string> vecEncodings;
    size_t nHosts = 0;
    size_t nPos = 0;
    for (size_t nLine = 0;; ++nLine) {
        const int nTooLong = nLine == 0 ? 414 : 431;
        const char* const szTooLong = nLine == 0 ? "request line above 8192 bytes" : "header line above 8192 bytes";
        if (nLine > kMaxHeaderLines) return refused(stCheck, 431, "more than 100 header lines");
        // The search covers one line of the longest allowed size plus its CR LF, and never runs
        // past the received bytes.
        const size_t nLook = std::min(p_nSize - nPos, kMaxHeadLine + 2);
        const void* pEnd = memchr(p_pData + nPos, '\n', nLook);
        if (pEnd == nullptr) {
            // A full window without a line feed is already too long, so the refusal need not wait
            // for the line's end. A shorter one only means that more bytes must arrive, unless the
            // whole head is over its bound.
            if (nLook == kMaxHeadLine + 2) return refused(stCheck, nTooLong, szTooLong);
            if (p_nSize >= kMaxHeadBytes) return refused(stCheck, 431, "request head above 32768 bytes");
            return stCheck;
        }
        const size_t nEnd = static_cast<size_t>(static_cast<const char*>(pEnd) - p_pData);
        // The first test also protects the second: with the line feed at nPos, nEnd - 1 would lie
        // before this line, or before the buffer on the first one.
        if (nEnd == nPos || p_pData[nEnd - 1] != '\r') return refused(stCheck, 400, "a head line must end in CR LF");
        const std::string strLine(p_pData + nPos, nEnd - 1 - nPos);
        if (strLine.size() > kMaxHeadLine) return refused(stCheck, nTooLong, szTooLong);
        if (nEnd + 1 > kMaxHeadBytes) return refused(stCheck, 431, "request head above 32768 bytes");
        nPos = nEnd + 1;
        // Only the CR before the line feed was cut off, so a CR elsewhere in the line is caught
        // here, as is a NUL.
        for (char c : strLine)
            if (controlChar(static_cast<unsigned char>(c)))
                return refused(stCheck, 400, "a control character in the request head");
        if (nLine == 0) {
            if (!parseRequestLine(strLine, stCheck)) return refused(stCheck, 400, "malformed request line");
            continue;
        }
        // The request line never gets here, so an empty first line is malformed rather than the
        // end of the head.
        if (strLine.empty()) break;
        if (strLine[0] == ' ' || strLine[0] == '\t') return refused(stCheck, 400, "a folded header line");
        const size_t nColon = strLine.find(':');
        if (nColon == std::string::npos) return refused(stCheck, 400, "a header line without a colon");
        const std::string strName = strLine.substr(0, nColon);
        // A blank is not a token character, so "Host : a" is refused instead of being read as
        // Host.
        for (char c : strName)
            if (!tokenChar(static_cast<unsigned char>(c)))
                return refused(stCheck, 400, "a malformed header name");
        if (strName.empty()) return refused(stCheck, 400, "a malformed header name");
        const std::string strKey = lower(strName);
        const std::string strValue = trimmed(strLine.substr(nColon + 1));
        // Repeated headers are all kept, because checkFraming has to see duplicates to compare or
        // refuse them.
        if (strKey == "content-length") vecLengths.push_back(strValue);
        if (strKey == "transfer-encoding") vecEncodings.push_back(strValue);
        if (strKey == "host") ++nHosts;
    }
    stCheck.verdict = HeadCheck::Verdict::Complete;
    // nPos is now just past the blank line's line feed, which is where the body starts.
    stCheck.length = nPos;
    return checkFraming(stCheck, vecLengths, vecEncodings, nHosts, p_nMaxBody);
}

}  // namespace web
}  // namespace sensorsim
