// The host's get and set calls: single keys, parameter strings, id lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControllerPeer.h"
#include "ISensorController.h"
#include "TestRoot.h"
#include "TestUtil.h"
#include "platform/IaSim.h"
#include "platform/ia_ioctrl.h"

namespace {

using Peer = ISensorControllerPeer;

// Schemes 0 to 3 are the ordinary ones. The layout also fills a set at index kSchemes itself,
// which the factory set test selects as current.
constexpr u32 kSchemes = 4;

// Record order matters, because the refusal test compares the whole set with this vector. Keys
// left out on purpose, such as 161 and KEY_FREEZE, exercise the paths for uncached keys.
const std::vector<KeyVal> kSet = {
    {8000, 0}, {8001, 0}, {8002, 0}, {8003, 24}, {8004, 0}, {34, 50},  {2337, 128},
    {2353, 50}, {168, 0}, {171, 0},  {175, 0},   {224, 0},  {1552, 3},
};

// Each test drives the controller through its host calls, then checks two sides: what reached the
// simulated IA library, and what the scheme's stored set holds afterwards. Calls run inside
// captureOutput so that printed text can be compared or kept out of the test log.
class HostCalls : public testing::Test {
protected:
    void SetUp() override { layOut(kSet); }
    // A test may call this again to replace the set. Scheme 0 is selected explicitly because with
    // a current scheme of -1 reads bypass the set and go to the IA library.
    void layOut(const std::vector<KeyVal>& p_vecSet) {
        Peer::layOut(m_objCtrl, kSchemes, p_vecSet);
        Peer::curScheme(m_objCtrl) = 0;
    }
    // Reads the named scheme directly, whereas getParameter looks only at the current one and may
    // turn to the IA library.
    u32 cached(u32 p_nScheme, u32 p_nKey) { return Peer::value(m_objCtrl, p_nScheme, p_nKey); }

    // Must be declared before the controller: members are constructed in this order, and the
    // controller's constructor reads files below this root.
    TestRoot m_objRoot;
    ISensorController m_objCtrl;
};

}  // namespace

TEST_F(HostCalls, SetParameterSkipsWhatIsStoredAlready) {
    // With the flag true, a value equal to the stored 50 returns success without any IA call.
    captureOutput([&] { EXPECT_EQ(0, m_objCtrl.setParameter(34, 50, true)); });
    EXPECT_TRUE(iasim::calls().empty());

    // With the flag false the same value is sent anyway. The next call shows that such a value is
    // not stored either: 61 is applied while the set keeps 50.
    captureOutput([&] { EXPECT_EQ(0, m_objCtrl.setParameter(34, 50, false)); });
    EXPECT_EQ((Applied{{34, 50}}), iaApplied());

    captureOutput([&] { EXPECT_EQ(0, m_objCtrl.setParameter(34, 61, false)); });
    EXPECT_EQ(50u, cached(0, 34));
    // 62 is compared with the stored 50, not with the 61 applied last, so it is both sent and
    // stored. The applied list accumulates over the whole test.
    captureOutput([&] { EXPECT_EQ(0, m_objCtrl.setParameter(34, 62, true)); });
    EXPECT_EQ(62u, cached(0, 34));
    EXPECT_EQ((Applied{{34, 50}, {34, 61}, {34, 62}}), iaApplied());
}

TEST_F(HostCalls, SetParameterCarriesNegativeValuesAsTheirBitPattern) {
    // The set holds u32 values, so -1 is stored as 0xFFFFFFFF while the IA library still receives
    // the signed -1.
    captureOutput([&] { EXPECT_EQ(0, m_objCtrl.setParameter(2337, -1, true)); });
    EXPECT_EQ(0xFFFFFFFFu, cached(0, 2337));
    EXPECT_EQ((Applied{{2337, -1}}), iaApplied());
}

TEST_F(HostCalls, SetParameterReturnsTheDispatchFailure) {
    iasim::failOn(0, 2353, IA_CMD_OPT_SET, -1);
    // The result is the negated key, not the -1 the IA call gave. The stored 50 must survive, so a
    // later attempt with the same value is not skipped as already applied.
    captureOutput([&] { EXPECT_EQ(-2353, m_objCtrl.setParameter(2353, 1, true)); });
    EXPECT_EQ(50u, cached(0, 2353));
}

TEST_F(HostCalls, SetParameterTrace) {
    m_objRoot.setDebugFile({"6"});
    // 34 already holds 50, so nothing is applied here; the trace has to appear even for a skipped
    // set.
    const std::string strOut = captureOutput([&] { m_objCtrl.setParameter(34, 50, true); });
    EXPECT_NE(std::string::npos, strOut.find("[sensor dbg] file:"));
    EXPECT_NE(std::string::npos, strOut.find("p_Parameters22222222222(34, 50)\n"));
}

TEST_F(HostCalls, SetParametersStringAppliesThePairsInOrder) {
    m_objRoot.setDebugFile({"6"});
    const std::string strOut = captureOutput([&] { EXPECT_EQ(0, m_objCtrl.setParameters("(34,60)(2337,100)", true)); });
    EXPECT_NE(std::string::npos, strOut.find("p_Parameters1111111111((34,60)(2337,100))\n"));
    EXPECT_EQ((Applied{{34, 60}, {2337, 100}}), iaApplied());
    EXPECT_EQ(60u, cached(0, 34));
    EXPECT_EQ(100u, cached(0, 2337));
}

TEST_F(HostCalls, SetParametersEmptyStringAppliesNothing) {
    // Empty text counts as success with nothing to do, unlike the malformed texts below, which
    // give -1.
    captureOutput([&] { EXPECT_EQ(0, m_objCtrl.setParameters("", true)); });
    EXPECT_TRUE(iasim::calls().empty());
}

// A text that is not empty but holds no well-formed pair is refused, not
// answered as applied.
class SetParametersNoRecord : public HostCalls, public testing::WithParamInterface<const char*> {};

TEST_P(SetParametersNoRecord, IsRefused) {
    captureOutput([&] { EXPECT_EQ(-1, m_objCtrl.setParameters(GetParam(), true)); });
    EXPECT_TRUE(iasim::calls().empty());
    EXPECT_EQ(kSet, Peer::setCopy(m_objCtrl, 0));
}

// 2147483648 is one above the largest 32-bit int. The last text names the value already stored, so
// only the missing bracket can be the reason for its refusal.
INSTANTIATE_TEST_SUITE_P(Texts, SetParametersNoRecord,
                         testing::Values("(34)", "(34,2147483648)", "(34;15)", "no pairs here", "(34,50"));

TEST_F(HostCalls, SetParametersStringAppliesPairsBeyondTheScratchArrayInOrder) {
    // Seven records: the scratch array holds seven pairs, the text has nine.
    layOut({{8000, 0}, {8001, 0}, {8002, 0}, {8003, 24}, {8004, 0}, {34, 50}, {2337, 128}});
    captureOutput([&] {
        // The first chunk ends at (49,7), and (50,8)(51,9) need a second pass. Keys the short set
        // lacks, such as 2353, are still applied.
        EXPECT_EQ(0, m_objCtrl.setParameters("(34,1)(2337,2)(2353,3)(2321,4)(96,5)(16,6)(49,7)(50,8)(51,9)", false));
    });
    EXPECT_EQ((Applied{{34, 1}, {2337, 2}, {2353, 3}, {2321, 4}, {96, 5}, {16, 6}, {49, 7}, {50, 8}, {51, 9}}),
              iaApplied());
}

TEST_F(HostCalls, SetParametersStringStopsAtTheFirstRefusalAcrossChunks) {
    layOut({{8000, 0}, {8001, 0}, {8002, 0}, {8003, 24}, {8004, 0}, {34, 50}, {2337, 128}});
    // Key 50 is the eighth pair, so the refusal falls on the first pair of the second chunk. The
    // attempt itself is recorded, hence (50,8) in the expected list, but (51,9) is never tried.
    iasim::failOn(0, 50, IA_CMD_OPT_SET, -1);
    captureOutput([&] {
        EXPECT_EQ(-50, m_objCtrl.setParameters("(34,1)(2337,2)(2353,3)(2321,4)(96,5)(16,6)(49,7)(50,8)(51,9)", true));
    });
    EXPECT_EQ((Applied{{34, 1}, {2337, 2}, {2353, 3}, {2321, 4}, {96, 5}, {16, 6}, {49, 7}, {50, 8}}), iaApplied());
}

TEST_F(HostCalls, FactorySetCurrentRefusesTheStoreButWritesPartners) {
    // Makes the set past the ordinary schemes current. Its own keys then refuse the store although
    // both calls return 0: 34 stays 50 and 175 stays 0. Setting 175 to 3 reaches the IA library as
    // key 169, and the partner record 171 does take the 3.
    Peer::curScheme(m_objCtrl) = kSchemes;
    Peer::put(m_objCtrl, kSchemes, KEY_LIGHT_TYPE, 2);
    m_objRoot.setDebugFile({"6"});
    const std::string strOut = captureOutput([&] {
        EXPECT_EQ(0, m_objCtrl.setParameter(34, 60, true));
        EXPECT_EQ(0, m_objCtrl.setParameter(175, 3, true));
    });
    EXPECT_EQ((Applied{{34, 60}, {169, 3}}), iaApplied());
    EXPECT_EQ(50u, cached(kSchemes, 34));
    EXPECT_EQ(3u, cached(kSchemes, 171));
    EXPECT_EQ(0u, cached(kSchemes, 175));
    // A refused scheme is not a missing key.
    EXPECT_EQ(std::string::npos, strOut.find("SET_KEY_VAL FAILED"));
    // The refused value must not end up in an ordinary scheme instead.
    for (u32 s = 0; s < kSchemes; ++s) EXPECT_EQ(50u, cached(s, 34));
}

TEST_F(HostCalls, GetParameterAnswersFromTheCurrentSet) {
    Peer::curScheme(m_objCtrl) = 2;
    // Only scheme 2 gets this value; the others keep 128, so reading the wrong scheme would show.
    // 0xFFFFFFFE comes back as the int -2.
    Peer::put(m_objCtrl, 2, 2337, 0xFFFFFFFEu);
    int nVal = 0;
    captureOutput([&] { EXPECT_TRUE(m_objCtrl.getParameter(2337, nVal)); });
    EXPECT_EQ(-2, nVal);
    EXPECT_TRUE(iasim::calls().empty());
}

TEST_F(HostCalls, GetParameterOfAnUncachedInfraredKeyIsMinusOne) {
    for (int nKey : {160, 161, 163, 165, 167}) {
        // Starts at 5 so that the -1 must have been written by the call. These keys are answered
        // without asking the IA library, unlike other uncached keys.
        int nVal = 5;
        captureOutput([&] { EXPECT_TRUE(m_objCtrl.getParameter(nKey, nVal)); });
        EXPECT_EQ(-1, nVal) << nKey;
    }
    EXPECT_TRUE(iasim::calls().empty());
}

TEST_F(HostCalls, GetParameterReadsWhatTheSetLacksFromTheIaLibrary) {
    iasim::setValue(0, KEY_FREEZE, 77);
    int nVal = 0;
    captureOutput([&] { EXPECT_TRUE(m_objCtrl.getParameter(KEY_FREEZE, nVal)); });
    EXPECT_EQ(77, nVal);
    const std::vector<iasim::Call> vecCalls = iasim::calls();
    ASSERT_EQ(1u, vecCalls.size());
    EXPECT_EQ(KEY_FREEZE, vecCalls[0].cmd);
    EXPECT_EQ(IA_CMD_OPT_GET, vecCalls[0].opt);

    // Before the first switch every key goes to the IA library.
    Peer::curScheme(m_objCtrl) = -1;
    iasim::setValue(0, 34, 12);
    captureOutput([&] { EXPECT_TRUE(m_objCtrl.getParameter(34, nVal)); });
    EXPECT_EQ(12, nVal);
}

TEST_F(HostCalls, GetParameterReportsAnIaFailure) {
    iasim::failOn(0, KEY_FREEZE, IA_CMD_OPT_GET, -1);
    int nVal = 4;
    const std::string strOut = captureOutput([&] { EXPECT_FALSE(m_objCtrl.getParameter(KEY_FREEZE, nVal)); });
    EXPECT_NE(std::string::npos,
              strOut.find("SNS_SUCCESS == doIaCmd(p_nKey, IA_CMD_OPT_GET, &p_nVal)   ~~~Assertion failed.\n"));
    EXPECT_NE(std::string::npos, strOut.find("\x1b[0m\x1b[31mget key(2512) val from 2a err\x1b[0m"));
    // A failed read returns false and leaves the caller's variable as it was.
    EXPECT_EQ(4, nVal);
}

TEST_F(HostCalls, GetParameterOfALockedLensCommandLeavesTheValue) {
    lockLens(m_objCtrl, true);
    // The 9 would be returned if the locked command reached the IA library. Instead the call
    // reports success and nVal keeps its 4, so true does not prove that a value was read.
    iasim::setValue(0, KEY_ZOOM_IN, 9);
    int nVal = 4;
    captureOutput([&] { EXPECT_TRUE(m_objCtrl.getParameter(KEY_ZOOM_IN, nVal)); });
    EXPECT_EQ(4, nVal);
    // A cached lens key is still answered from the set.
    captureOutput([&] { EXPECT_TRUE(m_objCtrl.getParameter(KEY_MF_POSITION, nVal)); });
    EXPECT_EQ(3, nVal);
    EXPECT_TRUE(iasim::calls().empty());
}

TEST_F(HostCalls, GetParametersListsThePairsInOrder) {
    // On success the old content is replaced, not appended to.
    std::string strOut = "stale";
    const std::string strPrinted = captureOutput([&] { EXPECT_TRUE(m_objCtrl.getParameters("(34,2337)", strOut)); });
    EXPECT_EQ("(34,50)(2337,128)", strOut);
    EXPECT_EQ("@@ out_Parameters = (34,50)(2337,128) @@\n", strPrinted);
}

TEST_F(HostCalls, GetParametersLeavesOutAKeyThatCannotBeRead) {
    // KEY_FREEZE is the 2512 in the list. Its failed read drops that pair alone; the call still
    // succeeds, and 161 is listed with its -1.
    iasim::failOn(0, KEY_FREEZE, IA_CMD_OPT_GET, -1);
    std::string strOut;
    captureOutput([&] { EXPECT_TRUE(m_objCtrl.getParameters("(34,2512,161)", strOut)); });
    EXPECT_EQ("(34,50)(161,-1)", strOut);
}

TEST_F(HostCalls, GetParametersCarriesTheLastValueOverALockedRead) {
    // A locked lens read leaves v as the previous key set it.
    lockLens(m_objCtrl, true);
    std::string strOut;
    // 2337 reads 128 first, and the locked 1569 then repeats it, so the result depends on the
    // order of the ids.
    captureOutput([&] { EXPECT_TRUE(m_objCtrl.getParameters("(2337,1569)", strOut)); });
    EXPECT_EQ("(2337,128)(1569,128)", strOut);
}

class GetParametersMalformed : public HostCalls, public testing::WithParamInterface<const char*> {};

TEST_P(GetParametersMalformed, FailsAndLeavesTheOutput) {
    std::string strOut = "untouched";
    const std::string strPrinted = captureOutput([&] { EXPECT_FALSE(m_objCtrl.getParameters(GetParam(), strOut)); });
    EXPECT_EQ("untouched", strOut);
    const std::string strTail = std::string(" getParameters fail p_strIds = ") + GetParam() + " \n";
    // Stops the test before the subtraction below could wrap around and make substr throw.
    ASSERT_GE(strPrinted.size(), strTail.size());
    EXPECT_EQ(strTail, strPrinted.substr(strPrinted.size() - strTail.size()));
    EXPECT_EQ(0u, strPrinted.find("SensorHostCalls.cpp"));
    EXPECT_TRUE(iasim::calls().empty());
}

// The empty text is an error here, although setParameters accepts it. The brackets must be the
// first and last characters, with at least one character between them.
INSTANTIATE_TEST_SUITE_P(Lists, GetParametersMalformed,
                         testing::Values("34,2337", "()", " (34)", "(34))", "", "(34", "(34)x"));

// For a refused text the items are not compared, so what the vector holds after a failure is left
// open.
struct ParseCase {
    std::string text;
    bool ok;
    std::vector<std::string> items;
};
// googletest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// ParseCase. The square brackets make leading blanks and empty texts visible.
void PrintTo(const ParseCase& p_stCase, std::ostream* p_pOs) { *p_pOs << "text [" << p_stCase.text << "]"; }

class ParseSensorParameter : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseSensorParameter, IdList) {
    const ParseCase& stCase = GetParam();
    TestRoot objRoot;  // the constructor reads the machine information
    ISensorController objCtrl;
    std::vector<std::string> vecItems;
    EXPECT_EQ(stCase.ok, objCtrl.parseSensorParameter(stCase.text, vecItems)) << stCase.text;
    if (stCase.ok) {
        EXPECT_EQ(stCase.items, vecItems) << stCase.text;
    }
}

// The parser splits at commas without checking for numbers: "(x)" passes, and "(1,,2)" yields an
// empty middle item.
INSTANTIATE_TEST_SUITE_P(Texts, ParseSensorParameter,
                         testing::Values(ParseCase{"(34,2337,2353)", true, {"34", "2337", "2353"}},
                                         ParseCase{"(34)", true, {"34"}}, ParseCase{"(1,,2)", true, {"1", "", "2"}},
                                         ParseCase{"(x)", true, {"x"}}, ParseCase{"()", false, {}},
                                         ParseCase{"34,2337", false, {}}, ParseCase{" (34)", false, {}},
                                         ParseCase{"(34))", false, {}}, ParseCase{"", false, {}},
                                         ParseCase{"(", false, {}}, ParseCase{"(34", false, {}},
                                         ParseCase{")34(", false, {}}));

TEST(ParseSensorParameterAppend, ItemsAreAppended) {
    TestRoot objRoot;
    ISensorController objCtrl;
    // The old entry must survive, so a caller that wants only the new ids has to pass an empty
    // vector.
    std::vector<std::string> vecItems = {"old"};
    EXPECT_TRUE(objCtrl.parseSensorParameter("(1,2)", vecItems));
    EXPECT_EQ((std::vector<std::string>{"old", "1", "2"}), vecItems);
}

TEST(HostCallsWithoutInit, EveryCallFailsWithoutTouchingTables) {
    TestRoot objRoot;
    ISensorController objCtrl;
    int nVal = 3;
    testing::internal::CaptureStdout();
    // Without any set laid out, a single set fails with the negated key, while the string form
    // below gives -1.
    EXPECT_EQ(-34, objCtrl.setParameter(34, 1, true));
    EXPECT_EQ(-1, objCtrl.setParameters("(34,1)", true));
    EXPECT_FALSE(objCtrl.getParameter(34, nVal));
    EXPECT_FALSE(objCtrl.getParameter(KEY_IR_MODE, nVal));
    std::string strOut;
    // The list call still succeeds, since an unreadable key is merely left out; here that leaves
    // an empty result.
    EXPECT_TRUE(objCtrl.getParameters("(34)", strOut));
    EXPECT_EQ("", strOut);

    // A controller that was set up and torn down again must fail just like one never set up.
    Peer::layOut(objCtrl, kSchemes, kSet);
    Peer::tearDown(objCtrl);
    EXPECT_EQ(-34, objCtrl.setParameter(34, 1, true));
    EXPECT_EQ(-1, objCtrl.setParameters("(34,1)", true));
    EXPECT_FALSE(objCtrl.getParameter(34, nVal));
    flushedStdout();
    // None of the failed reads, before the layout or after the teardown, may have written to nVal.
    EXPECT_EQ(3, nVal);
    EXPECT_TRUE(iasim::calls().empty());
}
