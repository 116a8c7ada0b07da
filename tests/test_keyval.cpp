// Parameter strings: the reader and writer of "(key,value)" pairs, and the
// correction of a parameter set by the IA library.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "SensorDefs.h"
#include "SensorKeyVal.h"
#include "TestRoot.h"
#include "TextRepeat.h"
#include "TestUtil.h"
#include "platform/IaSim.h"
#include "platform/ia_ioctrl.h"

namespace {

// Checks the text form of parameter sets in both directions, and the correction of a set against
// the simulated IA library. Two tables of cases drive the reader and the writer, and the writer's
// test feeds its output back through the reader. The correction tests plant commands, offered
// items and failures in iasim first, then run keyval_correct under captureOutput and compare the
// return code, the array, the recorded calls and the printed text. This constant fills slots that
// must stay unwritten, so a stray write shows as a changed key or value.
const KeyVal kUntouched = {0xDEADBEEFu, 0xFEEDFACEu};

struct Str2StCase {
    const char* name;
    std::string text;
    // Goes in through the count argument. With 0 the reader gets no bound, so such a case may
    // expect at most the four spare slots the test allocates.
    u32 capacity;
    std::vector<KeyVal> expected;
};

// gtest prints a parameter through this operator. It writes the name alone because some of the
// texts run to a million characters.
std::ostream& operator<<(std::ostream& p_objOut, const Str2StCase& p_stCase) { return p_objOut << p_stCase.name; }

// Numbers are signed 32-bit decimals kept as their bit pattern: -1 becomes 0xFFFFFFFF and -7
// becomes 0xFFFFFFF9, while 2147483648 and 4294967295 drop their pair. White space may follow the
// parenthesis or the comma but not precede the comma. A dropped pair ends neither the scan nor a
// slot: with room for two, "(x,1)(1,1)(2,2)(3,3)" still yields {1,1} and {2,2}.
std::vector<Str2StCase> str2stCases() {
    return {
        {"TwoPairs", "(34,50)(2337,128)", 8, {{34, 50}, {2337, 128}}},
        {"TextAroundPairsIgnored", "x (34,50), junk (1,2)", 8, {{34, 50}, {1, 2}}},
        {"Empty", "", 8, {}},
        {"NoOpeningParenthesis", "34,50", 8, {}},
        {"UnclosedPairAtEnd", "(1,2)(34,50", 8, {{1, 2}}},
        {"LoneOpeningParenthesisAtEnd", "(1,2)(", 8, {{1, 2}}},
        {"ClosingBeforeOpening", ")(1,2)", 8, {{1, 2}}},
        {"MinusOneIsAllBits", "(1,-1)", 8, {{1, 0xFFFFFFFFu}}},
        {"PlusSignAndMinusZero", "(+5,-0)", 8, {{5, 0}}},
        {"Int32Limits", "(2147483647,-2147483648)", 8, {{0x7FFFFFFFu, 0x80000000u}}},
        {"LeadingZeros", "(00000000000000000000034,0000050)", 8, {{34, 50}}},
        {"BlanksAfterOpeningAndComma", "( 34, 50)", 8, {{34, 50}}},
        {"WhiteSpaceOfAnyKind", "(\t\n 34,\r\v\f50)", 8, {{34, 50}}},
        {"BlankBeforeCommaDoesNotScan", "(34 ,50)(1,2)", 8, {{1, 2}}},
        {"TextAfterValueInsidePair", "(1,2 x)(3,4)", 8, {{1, 2}, {3, 4}}},
        {"ValueNotNumberSkipped", "(1,2)(12,x)(3,4)", 8, {{1, 2}, {3, 4}}},
        {"BothNotNumbersSkipped", "(a,b)(5,6)", 8, {{5, 6}}},
        {"FirstPairNotNumber", "(12,x)", 8, {}},
        {"MissingValue", "(1,)(1)()(7,8)", 8, {{7, 8}}},
        {"SignWithoutDigits", "(-,1)(1,+)(9,9)", 8, {{9, 9}}},
        {"KeyAboveInt32Skipped", "(2147483648,1)(2,2)", 8, {{2, 2}}},
        {"ValueBelowInt32Skipped", "(1,-2147483649)(2,2)", 8, {{2, 2}}},
        {"UnsignedPatternTextSkipped", "(4294967295,1)", 8, {}},
        {"HugeNumberSkipped", "(1," + std::string(5000, '9') + ")(3,3)", 8, {{3, 3}}},
        {"NestedOpeningSkipsThatPair", "((1,2)(3,4)", 8, {{3, 4}}},
        {"CapacityBound", "(1,1)(2,2)(3,3)", 2, {{1, 1}, {2, 2}}},
        {"ZeroOnEntryMeansRoomForEveryPair", "(1,1)(2,2)(3,3)", 0, {{1, 1}, {2, 2}, {3, 3}}},
        {"SkippedPairTakesNoSlot", "(x,1)(1,1)(2,2)(3,3)", 2, {{1, 1}, {2, 2}}},
        {"HugeTextFillsCapacityOnly", repeated("(7,-7)", 200000), 170, std::vector<KeyVal>(170, {7, 0xFFFFFFF9u})},
        {"HugeTextOfOpenings", std::string(1000000, '('), 8, {}},
        {"HugeBlanksInsidePair", "(" + std::string(1000000, ' ') + "7," + std::string(1000000, ' ') + "8)", 8, {{7, 8}}},
        {"HugeJunkBetweenPairs", "(1,2)" + repeated("junk,;)", 100000) + "(3,4)", 8, {{1, 2}, {3, 4}}},
    };
}

class KeyvalStr2St : public testing::TestWithParam<Str2StCase> {};

TEST_P(KeyvalStr2St, ReadsPairsWithinCapacity) {
    const Str2StCase& stCase = GetParam();
    // Slots past the capacity show any write beyond the array.
    std::vector<KeyVal> vecArray(stCase.capacity + 4, kUntouched);
    // In and out: the room on entry, the number of records stored on return.
    u32 nSum = stCase.capacity;
    keyval_str2st(stCase.text, vecArray.data(), &nSum);
    // Fatal on a mismatch, because the loop below indexes the expected records up to nSum and
    // would run past their end.
    ASSERT_EQ(stCase.expected.size(), nSum);
    for (u32 i = 0; i < nSum; ++i) {
        EXPECT_EQ(stCase.expected[i].key, vecArray[i].key) << "record " << i;
        EXPECT_EQ(stCase.expected[i].value, vecArray[i].value) << "record " << i;
    }
    // Starts at nSum, not at the capacity, so slots inside the capacity that received no record
    // must be untouched as well.
    for (size_t i = nSum; i < vecArray.size(); ++i) {
        EXPECT_EQ(kUntouched.key, vecArray[i].key) << "slot " << i << " written";
        EXPECT_EQ(kUntouched.value, vecArray[i].value) << "slot " << i << " written";
    }
}

// The case name becomes part of the test name, so it has to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, KeyvalStr2St, testing::ValuesIn(str2stCases()),
                         [](const testing::TestParamInfo<Str2StCase>& p_stInfo) { return p_stInfo.param.name; });

struct St2StrCase {
    const char* name;
    // Text already in the string when the writer is called. It must survive in front of the new
    // pairs.
    std::string before;
    std::vector<KeyVal> records;
    std::string after;
};

std::ostream& operator<<(std::ostream& p_objOut, const St2StrCase& p_stCase) { return p_objOut << p_stCase.name; }

class KeyvalSt2Str : public testing::TestWithParam<St2StrCase> {};

TEST_P(KeyvalSt2Str, AppendsSignedPairs) {
    const St2StrCase& stCase = GetParam();
    std::string strText = stCase.before;
    std::vector<KeyVal> vecRecords = stCase.records;
    keyval_st2str(strText, vecRecords.data(), static_cast<u32>(vecRecords.size()));
    EXPECT_EQ(stCase.after, strText);

    // Whatever the writer appends reads back as the same records.
    std::vector<KeyVal> vecBack(vecRecords.size() + 1, kUntouched);
    // One more than the records written: a surplus pair would be counted, and an empty set still
    // passes 1 instead of 0, which would lift the bound.
    u32 nSum = static_cast<u32>(vecBack.size());
    // Cuts off the earlier text, which may hold pairs itself: "(5,6)(1,2)" is read back from
    // "(1,2)".
    keyval_str2st(strText.substr(stCase.before.size()), vecBack.data(), &nSum);
    ASSERT_EQ(vecRecords.size(), nSum);
    for (u32 i = 0; i < nSum; ++i) {
        EXPECT_EQ(vecRecords[i].key, vecBack[i].key);
        EXPECT_EQ(vecRecords[i].value, vecBack[i].value);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyvalSt2Str,
    testing::Values(St2StrCase{"TwoPairs", "", {{34, 50}, {2337, 128}}, "(34,50)(2337,128)"},
                    St2StrCase{"AllBitsIsMinusOne", "", {{1, 0xFFFFFFFFu}}, "(1,-1)"},
                    St2StrCase{"Int32Limits", "", {{0x80000000u, 0x7FFFFFFFu}}, "(-2147483648,2147483647)"},
                    St2StrCase{"AppendsToExistingText", "(5,6)", {{1, 2}}, "(5,6)(1,2)"},
                    St2StrCase{"NoRecordsLeavesText", "(5,6)", {}, "(5,6)"}),
    [](const testing::TestParamInfo<St2StrCase>& p_stInfo) { return p_stInfo.param.name; });

// ---- keyval_correct ----

std::vector<iasim::Call> correctCalls(int p_nChannel) { return iasim::callsFor(p_nChannel, IA_CMD_OPT_CORRECT_PARAM); }

class KeyvalCorrect : public testing::Test {
protected:
    // gtest builds a new fixture for each test, so the root exists before the test body runs and
    // is not shared between tests.
    TestRoot m_objRoot;
};

// With a count of 0, both listed commands are missing from the set. Each is reported with its
// index and number, yet the call succeeds, asks for no correction and leaves the guard entry's
// value alone.
TEST_F(KeyvalCorrect, EmptySetReportsEachListedCommand) {
    iasim::addDynamicParam(0, KEY_BRIGHTNESS, 50, {10, 20, 30});
    iasim::addDynamicParam(0, KEY_SATURATION, 50, {40, 60});
    KeyVal stGuard = kUntouched;
    // Starts at a value the test does not expect, so the result has to come from the call.
    int nRet = -2;
    const std::string strOut = captureOutput([&] { nRet = keyval_correct(0, &stGuard, 0); });
    EXPECT_EQ(SNS_SUCCESS, nRet);
    EXPECT_EQ(1u, countOf(strOut, "cmd_list[0]=34\n"));
    EXPECT_EQ(1u, countOf(strOut, "cmd_list[1]=2337\n"));
    EXPECT_EQ(2u, countOf(strOut, "[sensor assert]"));
    EXPECT_EQ(0u, countOf(strOut, "~~~Assertion failed."));
    EXPECT_TRUE(correctCalls(0).empty());
    EXPECT_EQ(kUntouched.value, stGuard.value);
}

// A command the IA library keeps as a record corrects the whole record where
// the value is: the records after the value stay as they were.
TEST_F(KeyvalCorrect, RecordCommandCorrectsInABufferOfItsOwn) {
    iasim::addDynamicParam(0, KEY_BRIGHTNESS, 50, {10, 20, 30});
    // The record is 276 bytes while the three entries take 24. Correcting in place at the first
    // value would overwrite the two entries behind it.
    iasim::setRecordSize(KEY_BRIGHTNESS, sizeof(ia_dynamic_params_attr_st));
    KeyVal astSet[] = {{KEY_BRIGHTNESS, 500}, {KEY_SATURATION, 999}, {KEY_CONTRAST, 77}};
    EXPECT_EQ(SNS_SUCCESS, keyval_correct(0, astSet, 3));
    EXPECT_EQ(30u, astSet[0].value);
    EXPECT_EQ(KEY_SATURATION, astSet[1].key);
    EXPECT_EQ(999u, astSet[1].value);
    EXPECT_EQ(KEY_CONTRAST, astSet[2].key);
    EXPECT_EQ(77u, astSet[2].value);
    const std::vector<iasim::Call> vecCalls = correctCalls(0);
    ASSERT_EQ(1u, vecCalls.size());
    EXPECT_EQ(500, vecCalls[0].value());
    // Word 0 carries the 500 to be corrected. The rest of the record must go out as zeros, not as
    // leftover memory or neighbouring entries.
    for (size_t i = 1; i < vecCalls[0].data.size() / 4; ++i) EXPECT_EQ(0, vecCalls[0].word(i)) << "word " << i;
}

TEST_F(KeyvalCorrect, CorrectsFirstOccurrenceOnlyAndLeavesUnlistedKeys) {
    iasim::addDynamicParam(1, KEY_BRIGHTNESS, 50, {10, 20, 30});
    KeyVal astSet[] = {{KEY_SATURATION, 999}, {KEY_BRIGHTNESS, 500}, {KEY_BRIGHTNESS, 500}};
    m_objRoot.setDebugFile({"6"});
    int nRet = -2;
    const std::string strOut = captureOutput([&] { nRet = keyval_correct(1, astSet, 3); });
    EXPECT_EQ(SNS_SUCCESS, nRet);
    EXPECT_EQ(999u, astSet[0].value);
    EXPECT_EQ(30u, astSet[1].value);
    EXPECT_EQ(500u, astSet[2].value);
    const std::vector<iasim::Call> vecCalls = correctCalls(1);
    // The key stands in the set twice but is corrected once: the first 500 becomes 30, the largest
    // offered item, and the second stays 500. Key 2337 is not listed on this channel and keeps
    // 999.
    ASSERT_EQ(1u, vecCalls.size());
    EXPECT_EQ(KEY_BRIGHTNESS, static_cast<u32>(vecCalls[0].cmd));
    EXPECT_EQ(500, vecCalls[0].value());
    // The command list must be fetched from the channel passed in, here 1, so channel 0 sees no
    // read.
    EXPECT_TRUE(iasim::callsFor(0, IA_CMD_OPT_GET).empty()) << "wrong channel asked";
    EXPECT_NE(std::string::npos, strOut.find("before correct: (34,500)\n"));
    EXPECT_NE(std::string::npos, strOut.find("after correct: (34,30)\n"));
    EXPECT_EQ(0u, countOf(strOut, "[sensor assert]"));
}

// A null array fails with -1 even though the count says 5. The check comes before the command list
// is read, so the IA library gets no call at all.
TEST_F(KeyvalCorrect, NullArrayReportsAndFails) {
    iasim::addDynamicParam(0, KEY_BRIGHTNESS, 50, {10, 20, 30});
    int nRet = 0;
    const std::string strOut = captureOutput([&] { nRet = keyval_correct(0, nullptr, 5); });
    EXPECT_EQ(-1, nRet);
    EXPECT_EQ(1u, countOf(strOut, "NULL != p_pKeyval   ~~~Assertion failed.\n"));
    EXPECT_TRUE(iasim::calls().empty());
}

// One refused command does not stop the loop or change the result. Brightness keeps 500,
// saturation still goes from 500 to 60, and both attempts are recorded, the refused one included.
TEST_F(KeyvalCorrect, FailedCorrectionIsReportedAndTheRestCorrected) {
    iasim::addDynamicParam(0, KEY_BRIGHTNESS, 50, {10, 20, 30});
    iasim::addDynamicParam(0, KEY_SATURATION, 50, {40, 60});
    iasim::failOn(0, KEY_BRIGHTNESS, IA_CMD_OPT_CORRECT_PARAM);
    KeyVal astSet[] = {{KEY_BRIGHTNESS, 500}, {KEY_SATURATION, 500}};
    int nRet = -2;
    const std::string strOut = captureOutput([&] { nRet = keyval_correct(0, astSet, 2); });
    EXPECT_EQ(SNS_SUCCESS, nRet);
    EXPECT_EQ(500u, astSet[0].value);
    EXPECT_EQ(60u, astSet[1].value);
    EXPECT_EQ(1u, countOf(strOut, "~~~Assertion failed."));
    EXPECT_EQ(2u, correctCalls(0).size());
}

// Without the command list there is nothing to look up, so the value stays 500 and no correction
// is sent. The failure is printed once, but the return value is still success.
TEST_F(KeyvalCorrect, FailedCommandListIsReportedAndCorrectsNothing) {
    iasim::addDynamicParam(0, KEY_BRIGHTNESS, 50, {10, 20, 30});
    iasim::failOn(0, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET);
    KeyVal astSet[] = {{KEY_BRIGHTNESS, 500}};
    int nRet = -2;
    const std::string strOut = captureOutput([&] { nRet = keyval_correct(0, astSet, 1); });
    EXPECT_EQ(SNS_SUCCESS, nRet);
    EXPECT_EQ(500u, astSet[0].value);
    EXPECT_EQ(1u, countOf(strOut, "~~~Assertion failed."));
    EXPECT_TRUE(correctCalls(0).empty());
}

TEST_F(KeyvalCorrect, CommandCountBeyondTheListIsBounded) {
    ia_dynamic_params_cmds_st stList;
    memset(&stList, 0, sizeof(stList));
    // The list has room for 16 commands, so the count of 1000 must be cut to 16. None of 7000 to
    // 7015 matches the entry's key 1, so each one read gives one report: 16 reports, the last for
    // index 15.
    stList.cmd_cnt = 1000;
    for (int i = 0; i < 16; ++i) stList.cmd_list[i] = 7000 + i;
    iasim::setRecord(0, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, &stList, sizeof(stList));
    KeyVal stEntry = {1, 1};
    const std::string strOut = captureOutput([&] { EXPECT_EQ(SNS_SUCCESS, keyval_correct(0, &stEntry, 1)); });
    EXPECT_EQ(16u, countOf(strOut, "[sensor assert]"));
    EXPECT_NE(std::string::npos, strOut.find("cmd_list[15]=7015\n"));
    EXPECT_EQ(std::string::npos, strOut.find("cmd_list[16]"));
}

}  // namespace
