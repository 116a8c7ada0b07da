// UsernameToken digests and hostile SOAP: each case is a request the service
// would serve but for the check under test.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "OnvifTestSupport.h"
#include "Soap.h"

using namespace onviftest;
using calvetta::onvif::OnvifService;
using calvetta::onvif::ServiceOptions;
using calvetta::onvif::SoapReply;

namespace {

// An operation that needs a login, used wherever the token is under test.
const char* const kPresets =
    "<GetPresets xmlns=\"http://www.onvif.org/ver20/imaging/wsdl\"><VideoSourceToken>VideoSource_1</VideoSourceToken></GetPresets>";
// An operation served without a login, so the SOAP checks can be tested without a token.
const char* const kDateAndTime = "<GetSystemDateAndTime xmlns=\"http://www.onvif.org/ver10/device/wsdl\"/>";

// GoogleTest builds a new fixture for each test, so nonces used in one test are unknown to the
// service of the next. The clock is fixed at kNow, which makes the time limits exact.
class OnvifSecurityTest : public ::testing::Test {
protected:
    OnvifSecurityTest() {
        ServiceOptions stOptions;
        stOptions.user = "admin";
        stOptions.password = "secret";
        stOptions.clock = [] { return kNow; };
        m_pService.reset(new OnvifService({&m_objChannel}, stOptions));
    }
    // The device path serves the imaging request in kPresets as well, because the service
    // dispatches by the namespace of the body.
    SoapReply post(const std::string& p_strBody, const char* p_szType = kSoap12Type) {
        return m_pService->handle({"/onvif/device_service", p_szType, "127.0.0.1", p_strBody});
    }

    // Declared before the service, which holds a pointer to it, so it is destroyed after the
    // service.
    FakeChannel m_objChannel;
    std::unique_ptr<OnvifService> m_pService;
};

// Both parts must hold: a 400 also comes with other faults, and the subcode is what tells a
// refused login apart.
bool notAuthorized(const SoapReply& p_stReply) {
    return p_stReply.status == 400 && p_stReply.body.find("ter:NotAuthorized") != std::string::npos;
}

// The baseline for the BadToken cases: the same request with an unspoiled token passes, so a
// refusal there comes from the field that was changed.
TEST_F(OnvifSecurityTest, GoodTokenIsServed) {
    const SoapReply stReply = post(request(kPresets, securityHeader(Token())));
    EXPECT_EQ(200, stReply.status) << stReply.body;
}

TEST_F(OnvifSecurityTest, DateAndTimeNeedsNoToken) {
    const SoapReply stReply = post(request(kDateAndTime));
    EXPECT_EQ(200, stReply.status) << stReply.body;
    // Noon is the fixed clock's time of day, so this also shows that the answer follows the
    // configured clock and not the machine's.
    EXPECT_NE(std::string::npos, stReply.body.find("<tt:Hour>12</tt:Hour><tt:Minute>0</tt:Minute>"));
}

struct TokenCase {
    const char* name;
    // Changes one field of a token that is otherwise good.
    std::function<void(Token&)> spoil;
};

// Cases print as their names.
void PrintTo(const TokenCase& p_stCase, std::ostream* p_pOut) { *p_pOut << p_stCase.name; }


class BadToken : public OnvifSecurityTest, public ::testing::WithParamInterface<TokenCase> {};

// The token is spoiled before securityHeader computes the digest. In the time and user cases the
// digest therefore matches the fields sent, and only the check on that field can refuse the
// request.
TEST_P(BadToken, IsNotAuthorized) {
    Token stToken;
    GetParam().spoil(stToken);
    const SoapReply stReply = post(request(kPresets, securityHeader(stToken)));
    EXPECT_TRUE(notAuthorized(stReply)) << stReply.status << stReply.body;
}

// The two times lie 301 seconds before and after the fixed clock, just outside the accepted
// window. The time without a zone names the right moment but must be refused for lacking the zone.
// In plainPassword only the Type attribute changes; the element still holds the digest.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadToken,
    ::testing::Values(TokenCase{"wrongPassword", [](Token& p_st1) { p_st1.password = "secreT"; }},
                      TokenCase{"unknownUser", [](Token& p_st2) { p_st2.user = "root"; }},
                      TokenCase{"createdTooEarly", [](Token& p_st3) { p_st3.created = "2026-01-01T11:54:59Z"; }},
                      TokenCase{"createdTooLate", [](Token& p_st4) { p_st4.created = "2026-01-01T12:05:01Z"; }},
                      TokenCase{"createdWithoutZone", [](Token& p_st5) { p_st5.created = "2026-01-01T12:00:00"; }},
                      TokenCase{"plainPassword", [](Token& p_st6) {
                                    p_st6.type = "http://docs.oasis-open.org/wss/2004/01/"
                                             "oasis-200401-wss-username-token-profile-1.0#PasswordText";
                                }}),
    [](const ::testing::TestParamInfo<TokenCase>& p_stInfo) { return std::string(p_stInfo.param.name); });

TEST_F(OnvifSecurityTest, CreatedInAnotherZoneWithinTheWindowIsServed) {
    Token stToken;
    // 13:04 at +01:00 is 12:04 UTC, 240 seconds ahead of the clock. Were the offset ignored, it
    // would be 64 minutes ahead and refused.
    stToken.created = "2026-01-01T13:04:00+01:00";
    EXPECT_EQ(200, post(request(kPresets, securityHeader(stToken))).status);
}

// A service set up with a user but no password must refuse everyone and not treat the missing
// password as one that can be matched. The user name and the time in the token are good.
TEST(OnvifLogin, AServiceWithoutALoginLetsNobodyIn) {
    FakeChannel objChannel;
    ServiceOptions stOptions;
    stOptions.user = "admin";  // and no password
    stOptions.clock = [] { return kNow; };
    OnvifService objService({&objChannel}, stOptions);
    Token stToken;
    stToken.password = "";
    EXPECT_TRUE(notAuthorized(objService.handle({"/onvif/device_service", kSoap12Type, "h", request(kPresets, securityHeader(stToken))})));
}

TEST_F(OnvifSecurityTest, NoTokenIsNotAuthorized) { EXPECT_TRUE(notAuthorized(post(request(kPresets)))); }

TEST_F(OnvifSecurityTest, NonceIsNotTakenTwice) {
    // Built once and posted twice, so the requests are identical and the second can fail only
    // because its nonce was used.
    const std::string strBody = request(kPresets, securityHeader(Token()));
    EXPECT_EQ(200, post(strBody).status);
    EXPECT_TRUE(notAuthorized(post(strBody)));
    // A wrong digest with a fresh nonce takes no place among the nonces:
    // the same nonce with the right password is still good.
    Token stToken;
    stToken.nonce = "fresh-nonce";
    stToken.password = "wrong";
    EXPECT_TRUE(notAuthorized(post(request(kPresets, securityHeader(stToken)))));
    stToken.password = "secret";
    EXPECT_EQ(200, post(request(kPresets, securityHeader(stToken))).status);
}

TEST(OnvifDigest, MatchesTheProfilesExample) {
    // Base64(SHA-1(nonce + created + password)) with OpenSSL, checked against
    // a digest computed apart: printf 'abc2026-01-01T12:00:00Zsecret' | sha1sum | xxd -r -p | base64
    EXPECT_EQ("aoMqTr+bQXXyftnq8j9d0R4IJ6l=", calvetta::onvif::passwordDigest("abc", "2026-01-01T12:00:00Z", "secret"));
    std::string strBytes;
    // Four bytes need two padding characters, so this covers the padded end of the text.
    EXPECT_TRUE(calvetta::onvif::decodeBase64("YWJjZA==", strBytes));
    EXPECT_EQ("abcd", strBytes);
    // A character outside the alphabet fails the whole text instead of being skipped.
    EXPECT_FALSE(calvetta::onvif::decodeBase64("YWJj*A==", strBytes));
}

// ---- hostile SOAP ----

struct HostileCase {
    const char* name;
    // A function, so each body is built only when its case runs. It returns a std::string because
    // one body contains a NUL, at which a C string would end.
    std::function<std::string()> body;
    // Text the fault must contain. It proves that the intended check refused the body and not
    // another one on the way.
    const char* reason;
};

// Cases print as their names.
void PrintTo(const HostileCase& p_stCase, std::ostream* p_pOut) { *p_pOut << p_stCase.name; }


// Puts the content inside an operation that needs no token. The wrapper itself adds three elements
// and three levels: Envelope, Body and the operation.
std::string wrapped(const std::string& p_strInside) {
    return request("<GetSystemDateAndTime xmlns=\"http://www.onvif.org/ver10/device/wsdl\">" + p_strInside +
                   "</GetSystemDateAndTime>");
}

class HostileSoap : public OnvifSecurityTest, public ::testing::WithParamInterface<HostileCase> {};

// Besides the fault and its reason, the hour must be absent: the operation may not have run and
// answered as well.
TEST_P(HostileSoap, AnswersAFault) {
    const SoapReply stReply = post(GetParam().body());
    EXPECT_GE(stReply.status, 400);
    EXPECT_NE(std::string::npos, stReply.body.find("<env:Fault>")) << stReply.body;
    EXPECT_NE(std::string::npos, stReply.body.find(GetParam().reason)) << stReply.body;
    EXPECT_EQ(std::string::npos, stReply.body.find("<tt:Hour>"));
}

// Opens all levels before closing them, giving one chain of elements; zero gives an empty string.
std::string nested(int p_nDepth) {
    std::string strText;
    for (int i = 0; i < p_nDepth; ++i) strText += "<a>";
    for (int i = 0; i < p_nDepth; ++i) strText += "</a>";
    return strText;
}

// The counts in the reasons include the wrapper: 40 nested elements make 43 levels against a limit
// of 24, and 600 siblings make 603 elements against 512. The wrong operation namespace ends in
// NotAuthorized because the exemption from the login goes by namespace as well as name, so an
// unknown operation without a token is refused first.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileSoap,
    ::testing::Values(
        HostileCase{"entityDeclaration",
                    [] { return "<!DOCTYPE s:Envelope [<!ENTITY big \"x\">]>" + wrapped("&big;"); },
                    "document type or entity declaration"},
        HostileCase{"documentType", [] { return "<!DOCTYPE s:Envelope SYSTEM \"file:///etc/passwd\">" + wrapped(""); },
                    "document type or entity declaration"},
        HostileCase{"deepNesting", [] { return wrapped(nested(40)); }, "nested 43 deep"},
        HostileCase{"wideElement",
                    [] {
                        std::string strAttrs;
                        // The names run from a0 to a39, because a repeated attribute name would
                        // break XML's own rules and blur which check refused the element.
                        for (int i = 0; i < 40; ++i) strAttrs += " a" + std::to_string(i) + "=\"1\"";
                        return wrapped("<a" + strAttrs + "/>");
                    },
                    "an element with 40 attributes"},
        HostileCase{"manyElements",
                    [] {
                        std::string strMany;
                        for (int i = 0; i < 600; ++i) strMany += "<a/>";
                        return wrapped(strMany);
                    },
                    "603 elements"},
        HostileCase{"hugeBody", [] { return wrapped(std::string(40000, ' ')); }, "request body above 32768 bytes"},
        HostileCase{"nulByte", [] { return wrapped("") + std::string(1, '\0') + "<x/>"; }, "a NUL byte"},
        HostileCase{"wrongEnvelopeNamespace",
                    [] {
                        // The operation inside is a good one; only the namespace of the envelope
                        // is foreign.
                        return std::string("<s:Envelope xmlns:s=\"http://example.invalid/soap\"><s:Body>") + kDateAndTime +
                               "</s:Body></s:Envelope>";
                    },
                    "env:VersionMismatch"},
        HostileCase{"wrongOperationNamespace",
                    [] { return request("<GetSystemDateAndTime xmlns=\"http://example.invalid/device\"/>"); },
                    "ter:NotAuthorized"},
        HostileCase{"notXml", [] { return std::string("<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body>"); },
                    "not well-formed"},
        HostileCase{"mustUnderstandUnknown",
                    [] {
                        // The block is well-formed but unknown to the service. SOAP requires a
                        // fault for such a block when it is marked mustUnderstand; without the
                        // mark it could be ignored.
                        return request(kDateAndTime,
                                       "<s:Header><x:Tx xmlns:x=\"urn:x\" s:mustUnderstand=\"true\"/></s:Header>");
                    },
                    "env:MustUnderstand"}),
    [](const ::testing::TestParamInfo<HostileCase>& p_stInfo) { return std::string(p_stInfo.param.name); });

TEST_F(OnvifSecurityTest, TheHostileCasesAreOtherwiseServed) {
    // Without the hostile part each request above is a good one.
    EXPECT_EQ(200, post(wrapped("")).status);
    // 20 nested elements and the three of the wrapper make 23 levels, one below the limit. The
    // others stay inside as well: 30000 blanks plus the wrapper are under 32768 bytes, and 12
    // attributes are under 16.
    EXPECT_EQ(200, post(wrapped(nested(20))).status);
    EXPECT_EQ(200, post(wrapped(std::string(30000, ' '))).status);
    std::string strAttrs;
    for (int i = 0; i < 12; ++i) strAttrs += " a" + std::to_string(i) + "=\"1\"";
    EXPECT_EQ(200, post(wrapped("<a" + strAttrs + "/>")).status);
}

TEST_F(OnvifSecurityTest, TooLargeAndRefusedAreFaultsInTheRequestsVersion) {
    // These two answers are made without a request body, so the SOAP version comes from the
    // content type alone: text/xml must give the SOAP 1.1 namespace.
    const SoapReply stLarge = m_pService->tooLarge("text/xml");
    EXPECT_EQ(413, stLarge.status);
    EXPECT_NE(std::string::npos, stLarge.body.find("http://schemas.xmlsoap.org/soap/envelope/"));
    const SoapReply stRefused = m_pService->refused(kSoap12Type, "another site");
    EXPECT_EQ(403, stRefused.status);
    EXPECT_NE(std::string::npos, stRefused.body.find("ter:NotAuthorized"));
}

}  // namespace
