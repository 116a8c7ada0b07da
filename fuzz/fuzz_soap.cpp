// The ONVIF service's entry on fuzzed requests: the first byte picks the
// content type, the path and whether the bytes after it come as a whole body
// or as the operation inside a signed envelope (so the handlers past the
// UsernameToken check are reached too). Any answer is a SOAP envelope.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "OnvifTestSupport.h"

namespace {

calvetta::onvif::OnvifService& service() {
    static onviftest::FakeChannel s_objChannel;
    static calvetta::onvif::OnvifService* s_pService = [] {
        calvetta::onvif::ServiceOptions stOptions;
        stOptions.user = "admin";
        stOptions.password = "secret";
        stOptions.clock = [] { return onviftest::kNow; };
        stOptions.storeQuiet = std::chrono::hours(1);
        stOptions.storeLatest = std::chrono::hours(1);
        return new calvetta::onvif::OnvifService({&s_objChannel}, stOptions);
    }();
    return *s_pService;
}

const char* const kPaths[] = {"/onvif/device_service", "/onvif/media_service", "/onvif/imaging_service", "/other"};
const char* const kTypes[] = {"application/soap+xml; charset=utf-8", "text/xml", "application/json", ""};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_pData, size_t p_nSize) {
    if (p_nSize == 0) return 0;
    const uint8_t nPick = p_pData[0];
    std::string strBody(reinterpret_cast<const char*>(p_pData + 1), p_nSize - 1);
    if ((nPick & 0x10) != 0) {
        static unsigned long s_nNonce = 0;
        onviftest::Token stToken;
        stToken.nonce = "fuzz-" + std::to_string(++s_nNonce);
        strBody = onviftest::request(strBody, onviftest::securityHeader(stToken));
    }
    const calvetta::onvif::SoapReply stReply =
        service().handle({kPaths[nPick & 3], kTypes[(nPick >> 2) & 3], "127.0.0.1", strBody});
    if (stReply.body.find(":Envelope") == std::string::npos || stReply.status < 200 || stReply.status > 599) abort();
    return 0;
}
