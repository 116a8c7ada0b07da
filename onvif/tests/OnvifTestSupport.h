// A channel that records what the service asks of it, and requests as a
// client writes them, signed with a UsernameToken.
#ifndef ONVIF_TEST_SUPPORT_H
#define ONVIF_TEST_SUPPORT_H

#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "Security.h"
#include "calvetta/onvif/OnvifService.h"

namespace onviftest {

// A file that can't be opened gives an empty string, not an error, so a wrong fixture path shows
// up later as a style without content.
inline std::string readFixture(const std::string& p_strName) {
    std::ifstream objIn(std::string(ONVIF_TEST_FIXTURES) + "/" + p_strName);
    std::stringstream objText;
    objText << objIn.rdbuf();
    return objText.str();
}

class FakeChannel : public calvetta::onvif::ImagingOperations {
    // A call the fake always grants: p_nTo takes p_nFrom.
    static bool answer(int& p_nTo, int p_nFrom) {
        p_nTo = p_nFrom;
        return true;
    }

public:
    // The tests build on these starting values: 34 (brightness) and 2353 (contrast) at 50, and 51
    // at option 5, which the service reports as an exposure time of 20000.
    FakeChannel() : style(readFixture("style_small.xml")) {
        values = {{34, 50},  {2353, 50}, {2321, 50}, {144, 0}, {2368, 0}, {2369, 50},
                  {128, 0},  {130, 50},  {1536, 0},  {16, 0},  {51, 5},   {1537, 1}};
    }

    bool getParameter(int p_nKey, int& p_nValue) override {
        const std::lock_guard<std::mutex> objLock(mutex);
        const auto it = values.find(p_nKey);
        // An unknown key leaves p_nValue as it was, so a caller can preset a marker value.
        if (it == values.end()) return false;
        p_nValue = it->second;
        return true;
    }
    int setParameters(const std::vector<std::pair<int, int>>& p_vecPairs) override {
        const std::lock_guard<std::mutex> objLock(mutex);
        // Counts calls, not pairs, and a refused call counts too; tests use it to show that
        // several fields went out in one call, or that none did.
        ++setCalls;
        // As the library does: the pairs before a refused key stay applied.
        for (const std::pair<int, int>& stPair : p_vecPairs) {
            // With refusedKey 2353, the pairs (34, 70) and (2353, 60) leave 34 at 70 and return
            // -2353, so undoing the first pair is up to the service.
            if (stPair.first == refusedKey) return -stPair.first;
            values[stPair.first] = stPair.second;
        }
        return 0;
    }
    bool parameterRange(int p_nKey, std::vector<int>& p_vecValues) override {
        // False means that the library has no list for the key. The map is read without the mutex,
        // so tests fill it between requests, not during them.
        const auto it = lists.find(p_nKey);
        if (it == lists.end()) return false;
        p_vecValues = it->second;
        return true;
    }
    std::string mergedStyle() override { return style; }
    int schemeCount() override { return 3; }
    bool currentScheme(int& p_nScheme) override { return answer(p_nScheme, scheme); }
    // Takes any index, even one past schemeCount(), so refusing a scheme that doesn't exist is
    // left to the service.
    bool switchScheme(int p_nScheme) override { return answer(scheme, p_nScheme); }
    bool hasLens() override { return lens; }
    bool focusPosition(int& p_nPosition) override { return answer(p_nPosition, focus); }
    bool moveFocusTo(int p_nPosition) override { return answer(focus, p_nPosition); }
    bool stepFocus(int p_nDirection) override {
        focus += p_nDirection;
        return true;
    }
    bool stopFocus() override { return true; }
    int store() override {
        ++stores;
        return 0;
    }

    // Guards values and setCalls, because the concurrency test reaches them from several threads.
    std::mutex mutex;
    std::map<int, int> values;
    std::map<int, std::vector<int>> lists;  // what the IA library lists for a key
    std::string style;
    int refusedKey = 0;
    int setCalls = 0;
    int scheme = 0;
    bool lens = true;
    int focus = 0;
    // Atomic because the store thread increments it while the test thread polls it.
    std::atomic<int> stores{0};
};

// The tests' service clock stands still at this instant, the same one as kCreated, so a default
// token has an age of zero.
constexpr std::time_t kNow = 1767268800;  // 2026-01-01T12:00:00Z
const char* const kCreated = "2026-01-01T12:00:00Z";

// The defaults make a token the service accepts, and a test spoils one field. The nonce is a
// constant too: a second request to the same service needs another one.
struct Token {
    std::string user = "admin";
    std::string password = "secret";
    std::string nonce = "0123456789abcdef";
    std::string created = kCreated;
    std::string type = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordDigest";
};

// The digest takes the raw nonce, while the element carries it in Base64. It is computed from the
// fields as they are now, so a changed user or time still comes with a matching digest. The s:
// prefix is bound by the envelope that request() puts around it.
inline std::string securityHeader(const Token& p_stToken) {
    return "<s:Header><Security s:mustUnderstand=\"1\" "
           "xmlns=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd\">"
           "<UsernameToken><Username>" + p_stToken.user + "</Username><Password Type=\"" + p_stToken.type + "\">" +
           calvetta::onvif::passwordDigest(p_stToken.nonce, p_stToken.created, p_stToken.password) +
           "</Password><Nonce>" + calvetta::onvif::encodeBase64(p_stToken.nonce) +
           "</Nonce><Created xmlns=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd\">" +
           p_stToken.created + "</Created></UsernameToken></Security></s:Header>";
}

// A SOAP 1.2 request: the operation element (with its namespace) in a Body.
inline std::string request(const std::string& p_strOperation, const std::string& p_strHeader = std::string()) {
    return "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\">" + p_strHeader + "<s:Body>" +
           p_strOperation + "</s:Body></s:Envelope>";
}

const char* const kImagingNs = "http://www.onvif.org/ver20/imaging/wsdl";
const char* const kSoap12Type = "application/soap+xml; charset=utf-8";

}  // namespace onviftest

#endif
