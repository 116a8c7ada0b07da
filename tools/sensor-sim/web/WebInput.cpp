/*
 * Turns request text and the listening address into plain values, or refuses them with a sentence
 * that says what was wrong. JSON bodies of both kinds pass through parseJson, which measures the
 * nesting on the raw text before the parser builds anything; their integers then pass through
 * jsonInteger, the one place that decides what counts as an integer. The parameter-string syntax
 * is left to parseParameterPairs. No state is kept between calls, so several server threads can
 * run these functions at once on their own arguments.
 */
#include "WebInput.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "CommandParser.h"

namespace sensorsim {
namespace web {

using nlohmann::json;

namespace {

// Gives size() for an empty or all-blank text, which the two body parsers use as their test for an
// empty body. The cast matters: isspace is undefined for a negative char, and bytes above 127 can
// be negative.
size_t firstNonBlank(const std::string& p_strText) {
    size_t nPos = 0;
    while (nPos < p_strText.size() && isspace(static_cast<unsigned char>(p_strText[nPos]))) ++nPos;
    return nPos;
}

// Refuses the empty text and also signs and blanks, so "+80", "-1" and " 80" fail here before a
// number parser could accept them.
bool allDigits(const std::string& p_strText) {
    if (p_strText.empty()) return false;
    for (char c : p_strText)
        if (!isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// A host name or an IPv4 address: letters, digits, '.', '-'.
bool plainHost(const std::string& p_strHost) {
    if (p_strHost.empty()) return false;
    for (char c : p_strHost)
        if (!isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return false;
    return true;
}

// Checks only the characters, not the form of the address: "1:2" passes here, and a malformed
// address is then found when the server tries to resolve and bind it.
bool ipv6Host(const std::string& p_strHost) {
    if (p_strHost.empty()) return false;
    for (char c : p_strHost)
        if (!isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
    return true;
}

// A JSON number that is an integer within [p_nMin, p_nMax]; booleans and
// numbers with a fraction or an exponent are not.
bool jsonInteger(const json& p_objValue, long long p_nMin, long long p_nMax, long long& p_nValue) {
    if (!p_objValue.is_number_integer()) return false;
    // The JSON library keeps non-negative literals as unsigned 64-bit and negative ones as signed.
    // An unsigned value above LLONG_MAX would change its value in the conversion, so it is refused
    // first: 9223372036854775808 fails here whatever the range asked for.
    if (p_objValue.is_number_unsigned()) {
        const uint64_t nValue = p_objValue.get<uint64_t>();
        if (nValue > static_cast<uint64_t>(LLONG_MAX)) return false;
        p_nValue = static_cast<long long>(nValue);
    } else {
        p_nValue = p_objValue.get<long long>();
    }
    return p_nValue >= p_nMin && p_nValue <= p_nMax;
}

// The deepest nesting of lists and objects in a JSON text, strings skipped;
// stops counting above p_nBound.
size_t jsonDepth(const std::string& p_strText, size_t p_nBound) {
    size_t nDepth = 0;
    size_t nDeepest = 0;
    bool bInString = false;
    // The loop ends as soon as the bound is passed. With a bound of 8 the ninth open bracket makes
    // nDeepest 9 and the rest of the text is not scanned.
    for (size_t i = 0; i < p_strText.size() && nDeepest <= p_nBound; ++i) {
        const char c = p_strText[i];
        if (bInString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and brackets inside strings are not counted.
            if (c == '\\') ++i;
            else if (c == '"') bInString = false;
            continue;
        }
        if (c == '"') bInString = true;
        else if (c == '[' || c == '{') nDeepest = std::max(nDeepest, ++nDepth);
        else if ((c == ']' || c == '}') && nDepth > 0) --nDepth;
    }
    return nDeepest;
}

// The raw text of the p_nIndex-th item (from 0) of the list the text is, as
// the client wrote it, blanks around it left out.
std::string rawItem(const std::string& p_strList, size_t p_nIndex) {
    const auto fnTrimmed = [](std::string p_strText) {
        // For a text of blanks alone find_last_not_of gives npos, and npos + 1 is 0, so the whole
        // text is erased.
        p_strText.erase(p_strText.find_last_not_of(" \t\r\n") + 1);
        return p_strText;
    };
    size_t nDepth = 0;
    size_t nItem = 0;
    size_t nStart = std::string::npos;
    bool bInString = false;
    for (size_t i = 0; i < p_strList.size(); ++i) {
        const char c = p_strList[i];
        if (bInString) {
            if (c == '\\') ++i;
            else if (c == '"') bInString = false;
            continue;
        }
        // Only separators at depth 1 divide the items. For index 1 of [[34,50], [1,2.5]] the comma
        // between the pairs moves nItem to 1, the next non-blank sets nStart, the comma within
        // [1,2.5] is at depth 2 and ignored, and the final bracket ends the item: "[1,2.5]". This
        // test must stay ahead of the one that sets nStart, or a comma could be taken as an item's
        // start.
        if (nDepth == 1 && (c == ',' || c == ']')) {
            if (nItem == p_nIndex && nStart != std::string::npos) return fnTrimmed(p_strList.substr(nStart, i - nStart));
            if (c == ',') {
                ++nItem;
                continue;
            }
        }
        if (nDepth == 1 && nItem == p_nIndex && nStart == std::string::npos && !isspace(static_cast<unsigned char>(c)))
            nStart = i;
        if (c == '"') bInString = true;
        else if (c == '[' || c == '{') ++nDepth;
        else if ((c == ']' || c == '}') && nDepth > 0) --nDepth;
    }
    return nStart == std::string::npos ? std::string() : fnTrimmed(p_strList.substr(nStart));
}

bool parseJson(const std::string& p_strBody, json& p_objValue, std::string& p_strProblem) {
    if (jsonDepth(p_strBody, kMaxJsonDepth) > kMaxJsonDepth) {
        p_strProblem = "JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        return false;
    }
    try {
        p_objValue = json::parse(p_strBody);
    } catch (const json::exception& objError) {
        // "[json.exception.parse_error.101] parse error at line 1, column 6: ...",
        // "[json.exception.out_of_range.406] number overflow parsing '1e999'"
        std::string strWhat = objError.what();
        // The library's bracketed error tag is cut off and the rest, made printable and at most
        // 200 characters long, goes to the client.
        const size_t nStart = strWhat.find("] ");
        p_strProblem = "malformed JSON: " +
                       printable(nStart == std::string::npos ? strWhat : strWhat.substr(nStart + 2)).substr(0, 200);
        return false;
    }
    return true;
}

bool jsonPairs(const std::string& p_strBody, std::vector<std::pair<int, int>>& p_vecPairs,
               std::string& p_strProblem) {
    json objList;
    if (!parseJson(p_strBody, objList, p_strProblem)) return false;
    if (!objList.is_array() || objList.empty()) {
        p_strProblem = "expected a non-empty JSON list of [key, value] pairs";
        return false;
    }
    p_vecPairs.clear();
    for (size_t i = 0; i < objList.size(); ++i) {
        // The checks below run from left to right: list, then size, then elements, because
        // indexing a const list past its end is undefined. Messages count pairs from 1, while
        // rawItem counts from 0.
        const json& objPair = objList[i];
        long long nKey = 0;
        long long nValue = 0;
        if (!objPair.is_array() || objPair.size() != 2 || !jsonInteger(objPair[0], INT_MIN, INT_MAX, nKey) ||
            !jsonInteger(objPair[1], INT_MIN, INT_MAX, nValue)) {
            // The item is quoted from the body rather than from the parsed value, so that the
            // client sees its own spelling of the number. Pairs read before this one are still in
            // p_vecPairs; parsePairsBody clears them.
            p_strProblem = "pair " + std::to_string(i + 1) + " of the JSON list is not [key, value] with two " +
                           "integers that fit 32 bits: " + printable(rawItem(p_strBody, i)).substr(0, 60);
            return false;
        }
        p_vecPairs.emplace_back(static_cast<int>(nKey), static_cast<int>(nValue));
    }
    return true;
}

}  // namespace

std::string ServeAddress::url(int p_nBoundPort) const {
    const bool bV6 = host.find(':') != std::string::npos;
    return "http://" + (bV6 ? "[" + host + "]" : host) + ":" + std::to_string(p_nBoundPort) + "/";
}

bool parseServeAddress(const std::string& p_strText, ServeAddress& p_stAddress, std::string& p_strProblem) {
    std::string strHost = "127.0.0.1";
    std::string strPort = p_strText;
    // The last colon separates the port, since an IPv6 address has colons of its own: "[::1]:8080"
    // splits into "[::1]" and "8080". A bare "::1" leaves ":" as the host, which plainHost
    // refuses, and so does it the empty host of ":8080".
    const size_t nColon = p_strText.rfind(':');
    if (nColon != std::string::npos) {
        strHost = p_strText.substr(0, nColon);
        strPort = p_strText.substr(nColon + 1);
        const bool bBracketed = strHost.size() >= 2 && strHost.front() == '[' && strHost.back() == ']';
        if (bBracketed) strHost = strHost.substr(1, strHost.size() - 2);
        if (bBracketed ? !ipv6Host(strHost) : !plainHost(strHost)) {
            p_strProblem = "\"" + printable(p_strText) + "\": expected [ADDR:]PORT, an IPv6 address in brackets";
            return false;
        }
    }
    int nPort = -1;
    if (!allDigits(strPort) || !parseInt(strPort, nPort) || nPort > 65535) {
        p_strProblem = "\"" + printable(p_strText) + "\": the port must be a number from 0 to 65535";
        return false;
    }
    // The result is written only here, after both parts passed, so a refused text leaves
    // p_stAddress as it was.
    p_stAddress.host = strHost;
    p_stAddress.port = nPort;
    return true;
}

bool parsePairsBody(const std::string& p_strBody, std::vector<std::pair<int, int>>& p_vecPairs,
                    std::string& p_strProblem) {
    const size_t nStart = firstNonBlank(p_strBody);
    if (nStart == p_strBody.size()) {
        p_vecPairs.clear();
        p_strProblem = "empty body: expected a parameter string (34,50)(2337,128) or a JSON list [[34,50],[2337,128]]";
        return false;
    }
    bool bOk = false;
    if (p_strBody[nStart] == '[')
        bOk = jsonPairs(p_strBody, p_vecPairs, p_strProblem);
    else if (p_strBody[nStart] == '(')
        bOk = parseParameterPairs(p_strBody, p_vecPairs, p_strProblem);
    else
        p_strProblem = "expected a parameter string (34,50)(2337,128) or a JSON list [[34,50],[2337,128]]";
    // Nothing of a refused body is left to apply.
    if (!bOk) p_vecPairs.clear();
    return bOk;
}

bool parseObjectBody(const std::string& p_strBody, const std::vector<std::string>& p_vecFields, json& p_objBody,
                     std::string& p_strProblem) {
    if (firstNonBlank(p_strBody) == p_strBody.size()) {
        p_objBody = json::object();
        return true;
    }
    if (!parseJson(p_strBody, p_objBody, p_strProblem)) return false;
    if (!p_objBody.is_object()) {
        p_strProblem = "expected a JSON object";
        return false;
    }
    // One unknown name refuses the whole body, so a misspelt field is reported instead of being
    // silently passed over. The message lists the names the call does take.
    for (const auto& objItem : p_objBody.items()) {
        bool bKnown = false;
        for (const std::string& strField : p_vecFields) bKnown = bKnown || objItem.key() == strField;
        if (bKnown) continue;
        std::string strFields;
        for (const std::string& strField : p_vecFields) strFields += (strFields.empty() ? "" : ", ") + strField;
        p_strProblem = "unknown field \"" + printable(objItem.key()).substr(0, 40) + "\"" +
                       (strFields.empty() ? " (this call takes none)" : " (fields: " + strFields + ")");
        return false;
    }
    return true;
}

Field intField(const json& p_objBody, const char* p_szName, long long p_nMin, long long p_nMax, int& p_nValue,
               std::string& p_strProblem) {
    const auto itField = p_objBody.find(p_szName);
    if (itField == p_objBody.end()) return Field::Missing;
    long long nValue = 0;
    if (!jsonInteger(*itField, p_nMin, p_nMax, nValue)) {
        p_strProblem = std::string("\"") + p_szName + "\" must be an integer from " + std::to_string(p_nMin) +
                       " to " + std::to_string(p_nMax);
        return Field::Bad;
    }
    // The caller's bounds must themselves fit an int, or this cast would change the value. On
    // Missing and Bad p_nValue keeps what the caller put in it, and Missing sets no problem text.
    p_nValue = static_cast<int>(nValue);
    return Field::Ok;
}

Field textField(const json& p_objBody, const char* p_szName, std::string& p_strValue, std::string& p_strProblem) {
    const auto itField = p_objBody.find(p_szName);
    if (itField == p_objBody.end()) return Field::Missing;
    if (!itField->is_string()) {
        p_strProblem = std::string("\"") + p_szName + "\" must be a string";
        return Field::Bad;
    }
    p_strValue = itField->get<std::string>();
    return Field::Ok;
}

bool parseCount(const std::string& p_strText, uint64_t p_nMax, uint64_t& p_nValue) {
    // Nineteen digits are at most 9999999999999999999, which fits 64 bits unsigned, so the sum
    // below cannot overflow. The length counts leading zeros too.
    if (!allDigits(p_strText) || p_strText.size() > 19) return false;
    uint64_t nValue = 0;
    for (char c : p_strText) nValue = nValue * 10 + static_cast<uint64_t>(c - '0');
    if (nValue > p_nMax) return false;
    p_nValue = nValue;
    return true;
}

std::string jsonText(const json& p_objValue) {
    // Compact output on one line, with characters beyond ASCII written as UTF-8 rather than
    // escaped.
    return p_objValue.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace web
}  // namespace sensorsim
