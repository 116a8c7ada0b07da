// What the web server reads from requests before it calls anything: the
// address given to --serve and parameter pairs in their two syntaxes.
#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "HttpHead.h"
#include "WebInput.h"

using namespace sensorsim::web;

namespace {

// One --serve text and what parsing it must give. When ok is false the test returns early, so
// host, port and url are placeholders that are never compared.
struct AddressCase {
    const char* text;
    bool ok;
    const char* host;
    int port;
    const char* url;  // for port 8080 bound
};

// Found by gtest through argument-dependent lookup, so a failing case is reported with its quoted
// text; without it gtest would dump the struct's bytes.
void PrintTo(const AddressCase& p_stCase, std::ostream* p_pOut) { *p_pOut << "'" << p_stCase.text << "'"; }

class ServeAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(ServeAddressTest, ParsesOrRefuses) {
    const AddressCase& stCase = GetParam();
    ServeAddress stAddress;
    std::string strProblem;
    // ASSERT rather than EXPECT: after a wrong verdict the fields below would hold nothing worth
    // comparing.
    ASSERT_EQ(parseServeAddress(stCase.text, stAddress, strProblem), stCase.ok) << strProblem;
    if (!stCase.ok) {
        // A refusal has to come with a reason the user can be shown.
        EXPECT_FALSE(strProblem.empty());
        return;
    }
    EXPECT_EQ(stAddress.host, stCase.host);
    EXPECT_EQ(stAddress.port, stCase.port);
    EXPECT_EQ(stAddress.url(8080), stCase.url);
}

// A bare number keeps the loopback host. 65535 is the highest port and 65536 the first one
// refused. A host with colons needs brackets, since "::1:8080" does not show where the address
// ends and the port begins.
INSTANTIATE_TEST_SUITE_P(
    Addresses, ServeAddressTest,
    ::testing::Values(AddressCase{"8080", true, "127.0.0.1", 8080, "http://127.0.0.1:8080/"},
                      AddressCase{"0", true, "127.0.0.1", 0, "http://127.0.0.1:8080/"},
                      AddressCase{"0.0.0.0:65535", true, "0.0.0.0", 65535, "http://0.0.0.0:8080/"},
                      AddressCase{"camera-7.local:80", true, "camera-7.local", 80, "http://camera-7.local:8080/"},
                      AddressCase{"[::1]:8080", true, "::1", 8080, "http://[::1]:8080/"},
                      AddressCase{"65536", false, "", 0, ""}, AddressCase{"-1", false, "", 0, ""},
                      AddressCase{"+80", false, "", 0, ""}, AddressCase{"80x", false, "", 0, ""},
                      AddressCase{"", false, "", 0, ""}, AddressCase{"127.0.0.1:", false, "", 0, ""},
                      AddressCase{":8080", false, "", 0, ""}, AddressCase{"::1:8080", false, "", 0, ""},
                      AddressCase{"[127.0.0.1]x:80", false, "", 0, ""},
                      AddressCase{"host name:80", false, "", 0, ""}, AddressCase{"[]:80", false, "", 0, ""}));

// A body in either syntax, "(key,value)" groups or a JSON array of arrays, with the pairs it must
// give.
struct PairsCase {
    const char* body;
    std::vector<std::pair<int, int>> pairs;  // empty: refused
};

// The body with its line breaks written out, for readable test names.
void PrintTo(const PairsCase& p_stCase, std::ostream* p_pOut) {
    *p_pOut << "'";
    // The last branch is a std::string, which makes the whole conditional one; a plain char there
    // would not compile beside the string literals.
    for (const char* p = p_stCase.body; *p != '\0'; ++p)
        *p_pOut << (*p == '\n' ? "\\n" : *p == '\r' ? "\\r" : std::string(1, *p));
    *p_pOut << "'";
}

class PairsBodyTest : public ::testing::TestWithParam<PairsCase> {};

TEST_P(PairsBodyTest, ParsesWholeOrNothing) {
    const PairsCase& stCase = GetParam();
    // Starts with a pair no body contains, so the comparison fails if the parser appends to old
    // content or leaves it in place on a refusal.
    std::vector<std::pair<int, int>> vecPairs = {{1, 1}};
    std::string strProblem;
    const bool bOk = parsePairsBody(stCase.body, vecPairs, strProblem);
    // An empty expected list doubles as the refusal mark, so this table cannot describe a body
    // that is accepted with no pairs.
    EXPECT_EQ(bOk, !stCase.pairs.empty()) << strProblem;
    if (bOk)
        EXPECT_EQ(vecPairs, stCase.pairs);
    else
        EXPECT_TRUE(vecPairs.empty()) << "a refused body must leave no pairs to apply";
}

// Both syntaxes are held to the int range: 2147483647 passes and 2147483648 is refused.
// 18446744073709551615 would turn into -1 if it were narrowed to int unchecked. 1e2 is a whole
// number in value but a floating-point one in JSON, so it is refused. One bad pair refuses the
// body even when the pairs before it are good.
INSTANTIATE_TEST_SUITE_P(
    Bodies, PairsBodyTest,
    ::testing::Values(PairsCase{"(34,50)(2337,128)", {{34, 50}, {2337, 128}}},
                      PairsCase{" \n( 34 , -5 ) (2337,128)\r\n", {{34, -5}, {2337, 128}}},
                      PairsCase{"[[34,50],[2337,128]]", {{34, 50}, {2337, 128}}},
                      PairsCase{"  [[34, -2147483648], [2337, 2147483647]]  ", {{34, INT_MIN}, {2337, INT_MAX}}},
                      PairsCase{"(34,2147483648)", {}}, PairsCase{"[[34,2147483648]]", {}},
                      PairsCase{"[[34,-2147483649]]", {}}, PairsCase{"[[34,18446744073709551615]]", {}},
                      PairsCase{"[[34,50],[2337,1e2]]", {}}, PairsCase{"[[34,50],[2337,null]]", {}},
                      PairsCase{"[[34,50,1]]", {}}, PairsCase{"[[34,50]] x", {}}, PairsCase{"[34,50]", {}},
                      PairsCase{"(34,50)(2337,128", {}}, PairsCase{"(34,50),(2337,128)", {}},
                      PairsCase{"34,50", {}}, PairsCase{"", {}}, PairsCase{"   ", {}}));

// The two steps of reading a JSON body: parseObjectBody checks the shape and the field names, then
// intField checks the type and range of one value.
TEST(ObjectBody, OnlyTheNamedFieldsAndIntegersInRange) {
    nlohmann::json objBody;
    std::string strProblem;
    // A blank body counts as an empty object, so a request whose fields are all optional may send
    // nothing.
    ASSERT_TRUE(parseObjectBody(" ", {"scheme"}, objBody, strProblem));
    EXPECT_TRUE(objBody.is_object() && objBody.empty());
    // A field outside the list refuses the body, and the message must quote its name.
    EXPECT_FALSE(parseObjectBody("{\"scheme\": 1, \"mode\": 0}", {"scheme"}, objBody, strProblem));
    EXPECT_NE(strProblem.find("\"mode\""), std::string::npos) << strProblem;
    EXPECT_FALSE(parseObjectBody("[1]", {"scheme"}, objBody, strProblem));

    ASSERT_TRUE(parseObjectBody("{\"scheme\": 4}", {"scheme"}, objBody, strProblem));
    // Lies outside the range asked for, so reading 4 afterwards proves that intField wrote it.
    int nValue = -7;
    EXPECT_EQ(intField(objBody, "scheme", 0, 4, nValue, strProblem), Field::Ok);
    EXPECT_EQ(nValue, 4);
    // The upper bound is inclusive: 4 is accepted for 0 to 4 and refused for 0 to 3.
    EXPECT_EQ(intField(objBody, "scheme", 0, 3, nValue, strProblem), Field::Bad);
    // An absent field is told apart from a bad one, so a caller can treat it as optional.
    EXPECT_EQ(intField(objBody, "mode", 0, 1, nValue, strProblem), Field::Missing);
    // Each of these is valid JSON that a loose conversion would read as 1, inside the range. The
    // body therefore parses, and it is intField that must refuse the type.
    for (const char* szBad : {"{\"scheme\": true}", "{\"scheme\": 1.0}", "{\"scheme\": \"1\"}"}) {
        ASSERT_TRUE(parseObjectBody(szBad, {"scheme"}, objBody, strProblem));
        EXPECT_EQ(intField(objBody, "scheme", 0, 4, nValue, strProblem), Field::Bad) << szBad;
    }
}

}  // namespace

// ---- request heads ----

struct HeadCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    // A std::string rather than a C string, so that a head can contain a NUL byte.
    std::string head;
    HeadCheck::Verdict verdict;
    // The HTTP status of a refusal; 0 for the other two verdicts.
    int status;
};

class HeadCheckCase : public ::testing::TestWithParam<HeadCase> {};

TEST_P(HeadCheckCase, VerdictAndStatus) {
    const HeadCase& stCase = GetParam();
    const HeadCheck stCheck = checkHead(stCase.head.data(), stCase.head.size(), kMaxBodyBytes);
    EXPECT_EQ(stCheck.verdict, stCase.verdict) << stCheck.message;
    EXPECT_EQ(stCheck.status, stCase.status) << stCheck.message;
    if (stCheck.verdict == HeadCheck::Verdict::Complete) {
        // The length runs through the blank line and leaves the body out: in "whole" it is 69 of
        // the 71 bytes, without the "{}".
        EXPECT_EQ(stCheck.length, stCase.head.find("\r\n\r\n") + 4);
    }
}

// A valid request line and Host header, so that the verdict of a case built on it depends on what
// the case adds.
const std::string kLine = "POST /api/clock HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n";
// 8000 and 8200 letters fall on either side of the 8192-byte line bound, with no line end needed
// for the refusal. The status tells which line was too long: 414 for the request line, 431 for a
// header. The "nul" text passes its size, 10, because the string would otherwise stop at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Heads, HeadCheckCase,
    ::testing::Values(
        HeadCase{"whole", kLine + "Content-Length: 2\r\n\r\n{}", HeadCheck::Verdict::Complete, 0},
        HeadCase{"same_lengths", kLine + "Content-Length: 2\r\nContent-Length: 2\r\n\r\n",
                 HeadCheck::Verdict::Complete, 0},
        HeadCase{"chunked", kLine + "Transfer-Encoding: Chunked\r\n\r\n", HeadCheck::Verdict::Complete, 0},
        HeadCase{"half", kLine + "Content-Le", HeadCheck::Verdict::Incomplete, 0},
        HeadCase{"long_line_so_far", "GET /" + std::string(8000, 'a'), HeadCheck::Verdict::Incomplete, 0},
        HeadCase{"long_line", "GET /" + std::string(8200, 'a'), HeadCheck::Verdict::Refused, 414},
        HeadCase{"long_header", kLine + "X: " + std::string(8200, 'b'), HeadCheck::Verdict::Refused, 431},
        HeadCase{"gzip", kLine + "Transfer-Encoding: gzip\r\n\r\n", HeadCheck::Verdict::Refused, 501},
        HeadCase{"both", kLine + "Transfer-Encoding: chunked\r\nContent-Length: 2\r\n\r\n",
                 HeadCheck::Verdict::Refused, 400},
        HeadCase{"differing", kLine + "Content-Length: 2\r\nContent-Length: 3\r\n\r\n", HeadCheck::Verdict::Refused,
                 400},
        HeadCase{"negative", kLine + "Content-Length: -1\r\n\r\n", HeadCheck::Verdict::Refused, 400},
        HeadCase{"above_64_bits", kLine + "Content-Length: 18446744073709551616\r\n\r\n",
                 HeadCheck::Verdict::Refused, 400},
        HeadCase{"above_the_body_bound", kLine + "Content-Length: 65537\r\n\r\n", HeadCheck::Verdict::Refused, 413},
        HeadCase{"no_colon", kLine + "NoColon\r\n\r\n", HeadCheck::Verdict::Refused, 400},
        HeadCase{"folded", kLine + "X: a\r\n b\r\n\r\n", HeadCheck::Verdict::Refused, 400},
        HeadCase{"nul", kLine + std::string("X: a\0b\r\n\r\n", 10), HeadCheck::Verdict::Refused, 400},
        HeadCase{"bare_lf", kLine + "X: a\n\r\n", HeadCheck::Verdict::Refused, 400},
        HeadCase{"no_host", "GET / HTTP/1.1\r\n\r\n", HeadCheck::Verdict::Refused, 400},
        HeadCase{"version", "GET / HTTP/2.0\r\nHost: a\r\n\r\n", HeadCheck::Verdict::Refused, 400}),
    [](const ::testing::TestParamInfo<HeadCase>& p_stInfo) { return std::string(p_stInfo.param.name); });
