// The IA stand-in: what ia_ioctrl_v2 answers, how much of the caller's data it
// touches, the failures it injects, its call log and its profile files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "IaRecords.h"
#include "TestRoot.h"
#include "platform/IaSim.h"
#include "platform/NorvCallSequence.h"
#include "platform/ia_ioctrl.h"

namespace {

// untouchedFrom() tells a written byte from an unwritten one by this value alone, so a case whose
// last written byte is itself 0xAB would be measured too short.
const uint8_t kFill = 0xAB;

// Takes command and option as plain numbers, so the case tables can hold commands as ints and the
// cast to ia_cmd_e stays in one place.
int ioctl(int p_nChannel, int p_nCmd, int p_nOpt, void* p_pData) {
    return ia_ioctrl_v2(p_nChannel, static_cast<ia_cmd_e>(p_nCmd), p_nOpt, p_pData);
}

// The start value is neither zero nor a value these tests store, so a call that returns 0 without
// writing shows up as 0x5A5A5A5A instead of passing for an empty answer. EXPECT is used because
// ASSERT cannot stand in a function that returns a value.
int32_t getWord(int p_nChannel, int p_nCmd) {
    int32_t nVal = 0x5A5A5A5A;
    EXPECT_EQ(0, ioctl(p_nChannel, p_nCmd, IA_CMD_OPT_GET, &nVal));
    return nVal;
}

// Copies the words in the machine's own byte order, 4 bytes per word, so {40, 60, 3} becomes 12
// bytes. The empty check keeps memcpy away from the null pointer that an empty vector may give.
std::vector<uint8_t> wordsToBytes(const std::vector<int32_t>& p_vecWords) {
    std::vector<uint8_t> vec(p_vecWords.size() * 4);
    if (!vec.empty()) memcpy(vec.data(), p_vecWords.data(), vec.size());
    return vec;
}

// A buffer larger than any record, filled with a marker, so a test sees exactly
// which bytes an answer wrote.
struct Probe {
    // The largest record measured here is 276 bytes, which leaves 44 marker bytes behind it to
    // show an overrun. A larger record needs a larger array.
    uint8_t bytes[320];
    Probe() { memset(bytes, kFill, sizeof(bytes)); }
    // Places the caller's words at the front and leaves the marker behind them. There is no bounds
    // check: 80 words fill the buffer. These bytes count as touched in untouchedFrom(), even if
    // the call then writes nothing.
    void put(const std::vector<int32_t>& p_vecWords) {
        if (!p_vecWords.empty()) memcpy(bytes, p_vecWords.data(), p_vecWords.size() * 4);
    }
    // Copies the bytes out, since reading a byte array through an int32_t pointer would break the
    // aliasing rules. Valid indexes are 0 to 79.
    int32_t word(size_t p_nIndex) const {
        int32_t n = 0;
        memcpy(&n, bytes + p_nIndex * 4, 4);
        return n;
    }
    // Walks back from the end over marker bytes and returns the offset just after the last byte
    // that differs. A fresh probe gives 0; one zero word at the front gives 4. Marker bytes in the
    // middle of an answer do not shorten the result.
    size_t untouchedFrom() const {
        size_t n = sizeof(bytes);
        while (n > 0 && bytes[n - 1] == kFill) --n;
        return n;
    }
};

// gtest builds a new fixture, and with it a new TestRoot, for each test. The tests count on
// starting with no stored values, no failure rules and an empty call log.
class IaSim : public testing::Test {
protected:
    TestRoot m_objRoot;
};

// Both channels are written before either is read, so storage shared between channels would show
// up as 70 on channel 0.
TEST_F(IaSim, SetAndGetArePerChannelWithDefaults) {
    int32_t nVal = 50;
    ASSERT_EQ(0, ioctl(0, 34, IA_CMD_OPT_SET, &nVal));
    nVal = 70;
    ASSERT_EQ(0, ioctl(1, 34, IA_CMD_OPT_SET, &nVal));
    EXPECT_EQ(50, getWord(0, 34));
    EXPECT_EQ(70, getWord(1, 34));
    EXPECT_EQ(0, getWord(2, 34)) << "nothing stored on channel 2";
    EXPECT_TRUE(iasim::hasValue(0, 34));
    EXPECT_FALSE(iasim::hasValue(2, 34));
    EXPECT_EQ(70, iasim::value(1, 34));

    iasim::setDefault(0, 40, 9);
    EXPECT_EQ(9, getWord(0, 40));
    EXPECT_EQ(0, getWord(1, 40)) << "a default belongs to one channel";
    nVal = 3;
    ASSERT_EQ(0, ioctl(0, 40, IA_CMD_OPT_SET, &nVal));
    EXPECT_EQ(3, getWord(0, 40)) << "a SET replaces the default";

    iasim::setValue(1, 41, -5);
    EXPECT_EQ(-5, getWord(1, 41));
    // The two checks after this cover both ways in: command 41 was put there by setValue, command
    // 34 by a SET call.
    iasim::reset();
    EXPECT_EQ(0, getWord(1, 41));
    EXPECT_FALSE(iasim::hasValue(0, 34));
}

// What one call writes into the caller's data, and how many bytes it touches.
struct AnswerCase {
    const char* name;
    // Runs before the measured call; null means nothing to prepare. Being a plain function
    // pointer, it takes lambdas without captures only, so a setup cannot refer to test variables.
    void (*setup)();
    int cmd;
    int opt;
    // Put at the front of the probe. It must not be longer than `written`, or its own bytes would
    // raise the measured size.
    std::vector<int32_t> in;        // data as the caller passes it
    // May cover fewer words than the call writes, or none: the words given here are compared,
    // while `written` checks the full length.
    std::vector<int32_t> out;       // expected words afterwards
    // Also the expected size of the data in the call log, which for a GET is the size of the
    // record the answer fills.
    size_t written;                 // bytes the call may touch
    // Left empty to skip the check of the stored record.
    std::vector<uint8_t> storedAfter;  // record(0, cmd) afterwards (SET only)
};

// gtest prints a parameter through this operator, so a failing case shows its name rather than a
// dump of the struct's bytes.
std::ostream& operator<<(std::ostream& p_objOut, const AnswerCase& p_stCase) { return p_objOut << p_stCase.name; }

class IaAnswer : public IaSim, public testing::WithParamInterface<AnswerCase> {};

TEST_P(IaAnswer, WritesTheRecordAndNothingBeyond) {
    const AnswerCase& stCase = GetParam();
    // A setup that issues calls of its own has to clear the log again, because exactly one logged
    // call is expected below.
    if (stCase.setup != nullptr) stCase.setup();
    Probe objProbe;
    objProbe.put(stCase.in);
    ASSERT_EQ(0, ioctl(0, stCase.cmd, stCase.opt, objProbe.bytes));
    for (size_t i = 0; i < stCase.out.size(); ++i) EXPECT_EQ(stCase.out[i], objProbe.word(i)) << "word " << i;
    EXPECT_EQ(stCase.written, objProbe.untouchedFrom()) << "the whole record and nothing beyond";
    if (!stCase.storedAfter.empty()) {
        EXPECT_EQ(stCase.storedAfter, iasim::record(0, stCase.cmd));
    }
    const std::vector<iasim::Call> vecCalls = iasim::calls();
    ASSERT_EQ(1u, vecCalls.size());
    EXPECT_EQ(stCase.written, vecCalls[0].data.size());
}

// The record has room for the 50 characters but not for the terminating zero, so whoever reads it
// as text must add the terminator.
const char kVersion[] = "V5.2.1 build 240101 sensor imx327 board ipc-a-0001";  // 50 characters
static_assert(sizeof(kVersion) == IA_CAMERA_VERSION_RECORD_SIZE + 1, "version text fills the 50-byte record");

// Inputs such as 77 or 7 where 0 is expected prove that the zero is really written. "V1" is the
// bytes 0x56 0x31, which read as a little-endian word give 0x3156, with the padding as its upper
// half. The command list is 17 words, a count and 16 slots, hence 68 bytes. The range record is 69
// words, five fields and 64 items, hence 276 bytes; its expected words start with type 0, default
// 2, limits 0 and 0, and count 3, followed by the items.
std::vector<AnswerCase> answerCases() {
    return {
        {"PlainGetOfNothingIsZero", nullptr, 34, IA_CMD_OPT_GET, {77}, {0}, 4, {}},
        {"ThresholdSetTakesTwelveBytes", nullptr, 145, IA_CMD_OPT_SET, {40, 60, 3}, {40, 60, 3},
         IA_DN_THRESHOLD_RECORD_SIZE,
         wordsToBytes({40, 60, 3})},
        {"TimeSetTakesSixteenBytes", nullptr, 150, IA_CMD_OPT_SET, {18, 30, 6, 0}, {18, 30, 6, 0}, IA_DN_TIME_RECORD_SIZE,
         wordsToBytes({18, 30, 6, 0})},
        {"ThresholdGetAnswersItsOwnField",
         [] {
             // Three different values, so the answer 60 proves that a GET of command 146 picks the
             // second word of the stored record; 40 or 3 would mean the wrong field.
             int32_t an[3] = {40, 60, 3};
             ioctl(0, 146, IA_CMD_OPT_SET, an);
             // Drops the SET from the log, so that the measured GET is the one call the test finds
             // there.
             iasim::clearCalls();
         },
         146, IA_CMD_OPT_GET, {0}, {60}, 4, {}},
        {"TimeGetAnswersItsOwnField",
         [] {
             // A GET of command 152 has to answer the fourth word, 45, and no more than its 4
             // bytes, although the SET stored 16.
             int32_t an[4] = {18, 30, 6, 45};
             ioctl(0, 152, IA_CMD_OPT_SET, an);
             iasim::clearCalls();
         },
         152, IA_CMD_OPT_GET, {0}, {45}, 4, {}},
        {"AutoExposureInfoIsThreeWords",
         [] {
             // This array is gone once the lambda returns, while the GET comes later, so the case
             // depends on the simulator holding its own copy of the record.
             const int32_t an[3] = {10, 20, 30};
             iasim::setRecord(0, 17, an, sizeof(an));
         },
         17, IA_CMD_OPT_GET, {}, {10, 20, 30}, IA_AE_INFO_RECORD_SIZE, {}},
        {"VersionTextFillsFiftyBytes", [] { iasim::setRecord(0, 2496, kVersion, IA_CAMERA_VERSION_RECORD_SIZE); }, 2496,
         IA_CMD_OPT_GET, {}, {}, IA_CAMERA_VERSION_RECORD_SIZE, {}},
        {"ShortVersionIsZeroPadded", [] { iasim::setRecord(0, 2496, "V1", 2); }, 2496, IA_CMD_OPT_GET, {}, {0x3156},
         IA_CAMERA_VERSION_RECORD_SIZE, {}},
        {"SensorCheckSetStoresTheRequest", nullptr, IA_CMD_SENSOR_CHECK, IA_CMD_OPT_SET, {5, 1, 7, 0}, {5, 1, 7, 0},
         IA_SENSOR_CHECK_RECORD_SIZE, wordsToBytes({5, 1, 7, 0})},
        {"SensorCheckGetFillsOnlyTheResult", [] { iasim::setSensorCheckResult(0, 99); }, IA_CMD_SENSOR_CHECK,
         IA_CMD_OPT_GET, {5, 2, 7, 0}, {5, 2, 7, 99}, IA_SENSOR_CHECK_RECORD_SIZE, {}},
        {"IrLedInfoIsSixteenBytes", nullptr, 178, IA_CMD_OPT_SET, {1, 2, 3, 4}, {1, 2, 3, 4}, IA_IR_LED_INFO_RECORD_SIZE,
         wordsToBytes({1, 2, 3, 4})},
        {"HeaterState", [] { iasim::setValue(0, 1606, 1); }, 1606, IA_CMD_OPT_GET, {}, {1}, 4, {}},
        {"Temperature", [] { iasim::setDefault(0, 1607, -12); }, 1607, IA_CMD_OPT_GET, {}, {-12}, 4, {}},
        {"FocusStatistic", [] { iasim::setValue(0, 1648, 123456); }, 1648, IA_CMD_OPT_GET, {}, {123456}, 4, {}},
        {"DayNightState", [] { iasim::setDayNightState(0, 1); }, 153, IA_CMD_OPT_GET, {}, {1}, 4, {}},
        {"ExecStatusConfigured", [] { iasim::setExecStatus(0, 1539, 2); }, 1539, IA_CMD_OPT_GET_EXEC_STATUS, {7},
         {2}, 4, {}},
        {"ExecStatusDefaultsToZero", [] { iasim::setExecStatus(0, 1539, 2); }, 1540, IA_CMD_OPT_GET_EXEC_STATUS,
         {7}, {0}, 4, {}},
        {"CommandListIsSixtyEightBytes", [] { iasim::addDynamicParam(0, 34, 50, {10, 20}); },
         IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, {}, {1, 34}, 68, {}},
        {"RangeRecordIsFullSize", [] { iasim::addDynamicParam(0, 49, 2, {1, 2, 3}); }, 49,
         IA_CMD_OPT_GET_PARAM_RNAGE, {}, {0, 2, 0, 0, 3, 1, 2, 3}, 276, {}},
    };
}

// The case name becomes part of the test's name, so names must be unique within the table and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Records, IaAnswer, testing::ValuesIn(answerCases()),
                         [](const testing::TestParamInfo<AnswerCase>& p_stInfo) { return p_stInfo.param.name; });

// Adds the text comparison that the VersionTextFillsFiftyBytes case leaves out, as that one checks
// the length alone.
TEST_F(IaSim, VersionTextComesBackWhole) {
    iasim::setRecord(0, 2496, kVersion, 50);
    // One byte more than the record; zeroed beforehand, that last byte ends the string.
    char szBuf[51];
    memset(szBuf, 0, sizeof(szBuf));
    ASSERT_EQ(0, ioctl(0, 2496, IA_CMD_OPT_GET, szBuf));
    EXPECT_EQ(std::string(kVersion), std::string(szBuf));
}

// Checks that command 153 has a single store behind both routes: a SET is visible through value(),
// and setDayNightState changes what a GET answers.
TEST_F(IaSim, DayNightSetIsSeenByValue) {
    int32_t nState = 1;
    ASSERT_EQ(0, ioctl(2, 153, IA_CMD_OPT_SET, &nState));
    EXPECT_EQ(1, iasim::value(2, 153));
    iasim::setDayNightState(2, 0);
    EXPECT_EQ(0, getWord(2, 153));
}

TEST_F(IaSim, CommandListHoldsSixteenInOrderOfAdding) {
    // Commands 1000 to 1019 are added, and the list has 16 slots, so 1000 to 1015 appear in it and
    // the last four are left out.
    for (int i = 0; i < 20; ++i) iasim::addDynamicParam(1, 1000 + i, 0, {1});
    iasim::addDynamicParam(1, 1003, 5, {5});  // again: replaces the record, keeps the place
    ia_dynamic_params_cmds_st stList;
    memset(&stList, 0, sizeof(stList));
    ASSERT_EQ(0, ioctl(1, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, &stList));
    ASSERT_EQ(16, stList.cmd_cnt);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(1000 + i, stList.cmd_list[i]);

    ia_dynamic_params_attr_st stAttr;
    ASSERT_EQ(0, ioctl(1, 1003, IA_CMD_OPT_GET_PARAM_RNAGE, &stAttr));
    EXPECT_EQ(5, stAttr.default_val);
    ASSERT_EQ(0, ioctl(1, 1019, IA_CMD_OPT_GET_PARAM_RNAGE, &stAttr)) << "beyond the list, still has its record";

    memset(&stList, 0, sizeof(stList));
    ASSERT_EQ(0, ioctl(0, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, &stList));
    EXPECT_EQ(0, stList.cmd_cnt) << "channel 0 has no dynamic parameters";

    // Removes the range records together with the list, which is why the range query for 1003 now
    // gives -1.
    iasim::clearDynamicParams(1);
    ASSERT_EQ(0, ioctl(1, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, &stList));
    EXPECT_EQ(0, stList.cmd_cnt);
    EXPECT_EQ(-1, ioctl(1, 1003, IA_CMD_OPT_GET_PARAM_RNAGE, &stAttr));
}

TEST_F(IaSim, RangeRecordsCarryWhatWasAdded) {
    std::vector<int> vecItems;
    // 70 items against room for 64: items 0 to 63 are kept, so the last one is 63 * 10 = 630.
    for (int i = 0; i < 70; ++i) vecItems.push_back(i * 10);
    iasim::addDynamicParam(0, 49, 30, vecItems);
    // The arguments after the empty item list are the parameter type, the minimum and the maximum.
    // Type 1 describes a range and needs no items.
    iasim::addDynamicParam(0, 82, 300, {}, 1, 256, 25600);
    iasim::listDynamicCommandOnly(0, 1537);

    ia_dynamic_params_attr_st stAttr;
    memset(&stAttr, 0, sizeof(stAttr));
    ASSERT_EQ(0, ioctl(0, 49, IA_CMD_OPT_GET_PARAM_RNAGE, &stAttr));
    EXPECT_EQ(0, stAttr.param_type);
    EXPECT_EQ(30, stAttr.default_val);
    EXPECT_EQ(64, stAttr.items_cnt) << "the record holds 64 items";
    EXPECT_EQ(630, stAttr.item[63]);

    // stAttr still holds the answer for command 49, so an item count of 0 proves that the old 64
    // was overwritten.
    ASSERT_EQ(0, ioctl(0, 82, IA_CMD_OPT_GET_PARAM_RNAGE, &stAttr));
    EXPECT_EQ(1, stAttr.param_type);
    EXPECT_EQ(300, stAttr.default_val);
    EXPECT_EQ(256, stAttr.min_val);
    EXPECT_EQ(25600, stAttr.max_val);
    EXPECT_EQ(0, stAttr.items_cnt);

    ia_dynamic_params_cmds_st stList;
    memset(&stList, 0, sizeof(stList));
    ASSERT_EQ(0, ioctl(0, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, &stList));
    ASSERT_EQ(3, stList.cmd_cnt);
    EXPECT_EQ(1537, stList.cmd_list[2]);

    // One probe serves both failing calls, since neither may write to it. Command 1537 is listed
    // but has no range record; command 34 is neither listed nor recorded.
    Probe objProbe;
    EXPECT_EQ(-1, ioctl(0, 1537, IA_CMD_OPT_GET_PARAM_RNAGE, objProbe.bytes)) << "listed without a record";
    EXPECT_EQ(0u, objProbe.untouchedFrom());
    EXPECT_EQ(-1, ioctl(0, 34, IA_CMD_OPT_GET_PARAM_RNAGE, objProbe.bytes));
    EXPECT_EQ(0u, objProbe.untouchedFrom());
}

TEST_F(IaSim, OwnCommandListRecordOverridesTheDynamicOne) {
    // Without this entry there would be nothing to override: the built list would be a count of 1
    // and command 34, the stored one is a count of 2 with 7 and 8.
    iasim::addDynamicParam(0, 34, 50, {10});
    ia_dynamic_params_cmds_st stOwn;
    memset(&stOwn, 0, sizeof(stOwn));
    stOwn.cmd_cnt = 2;
    stOwn.cmd_list[0] = 7;
    stOwn.cmd_list[1] = 8;
    iasim::setRecord(0, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, &stOwn, sizeof(stOwn));
    ia_dynamic_params_cmds_st stList;
    memset(&stList, 0, sizeof(stList));
    ASSERT_EQ(0, ioctl(0, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, &stList));
    // Comparing all the bytes works because both structs were zeroed first, so the unused slots
    // match too.
    EXPECT_EQ(0, memcmp(&stOwn, &stList, sizeof(stList)));
}

struct CorrectCase {
    const char* name;
    // With type 0 the value moves to the nearest item, or is clamped to the limits if there are no
    // items; with type 1 it is clamped.
    int paramType;
    std::vector<int> items;
    int minVal;
    int maxVal;
    int32_t in;
    int32_t expected;
};

std::ostream& operator<<(std::ostream& p_objOut, const CorrectCase& p_stCase) { return p_objOut << p_stCase.name; }

class IaCorrect : public IaSim, public testing::WithParamInterface<CorrectCase> {};

TEST_P(IaCorrect, ReplacesTheValueInPlace) {
    const CorrectCase& stCase = GetParam();
    iasim::addDynamicParam(3, 34, 0, stCase.items, stCase.paramType, stCase.minVal, stCase.maxVal);
    // The second word is a guard: a correction of a plain command may write 4 bytes and no more.
    int32_t anData[2] = {stCase.in, 0x5A5A5A5A};
    ASSERT_EQ(0, ioctl(3, 34, IA_CMD_OPT_CORRECT_PARAM, anData));
    EXPECT_EQ(stCase.expected, anData[0]);
    EXPECT_EQ(0x5A5A5A5A, anData[1]);
    // The log entry must hold the value before correction, so the copy has to be taken before the
    // answer is written over the caller's data.
    const std::vector<iasim::Call> vecCalls = iasim::callsFor(3, IA_CMD_OPT_CORRECT_PARAM);
    ASSERT_EQ(1u, vecCalls.size());
    EXPECT_EQ(stCase.in, vecCalls[0].value()) << "the log keeps the value as sent";
}

// For 24 the distances are 4 to 20 and 6 to 30, so 20 wins. For 25 both 30 and 20 are 5 away and
// 30 wins by standing first in the list, not by its size. In the limits case the distance from 1
// to INT32_MIN is 2147483649, which does not fit 32 bits; computed in a wider type it loses to
// 2147483646, the distance to INT32_MAX.
INSTANTIATE_TEST_SUITE_P(
    Correction, IaCorrect,
    testing::ValuesIn(std::vector<CorrectCase>{
        {"ExactItemKept", 0, {10, 20, 30}, 0, 0, 20, 20},
        {"NearestBelow", 0, {10, 20, 30}, 0, 0, 24, 20},
        {"NearestAbove", 0, {10, 20, 30}, 0, 0, 26, 30},
        {"TieTakesTheItemListedFirst", 0, {30, 10, 20}, 0, 0, 25, 30},
        {"FarAboveGoesToLargest", 0, {10, 20, 30}, 0, 0, 500, 30},
        {"NegativeValue", 0, {-5, 5}, 0, 0, -100, -5},
        {"NoOverflowAtTheLimits", 0, {INT32_MIN, INT32_MAX}, 0, 0, 1, INT32_MAX},
        {"ClampLow", 1, {}, 10, 90, 3, 10},
        {"ClampHigh", 1, {}, 10, 90, 91, 90},
        {"InRangeKept", 1, {}, 10, 90, 50, 50},
        {"TypeZeroWithoutItemsClamps", 0, {}, 10, 90, 95, 90},
    }),
    [](const testing::TestParamInfo<CorrectCase>& p_stInfo) { return p_stInfo.param.name; });

// A command made a record command reads and writes its whole record with
// SET, GET and a correction; other options keep their sizes.
TEST_F(IaSim, RecordSizeMakesAnyCommandARecordCommand) {
    constexpr size_t kSize = 20;
    // From here command 34 covers five words rather than the single word of a plain command.
    iasim::setRecordSize(34, kSize);
    int32_t anSent[5] = {9, 1, 2, 3, 4};
    ASSERT_EQ(0, ia_ioctrl_v2(0, static_cast<ia_cmd_e>(34), IA_CMD_OPT_SET, anSent));
    EXPECT_EQ(kSize, iasim::record(0, 34).size());
    // The sixth word lies just past the 20-byte record and must keep its -7.
    int32_t anGot[6] = {0, 0, 0, 0, 0, -7};
    ASSERT_EQ(0, ia_ioctrl_v2(0, static_cast<ia_cmd_e>(34), IA_CMD_OPT_GET, anGot));
    EXPECT_EQ(0, memcmp(anSent, anGot, kSize));
    EXPECT_EQ(-7, anGot[5]) << "nothing beyond the record";

    iasim::addDynamicParam(0, 34, 50, {10, 20});
    // 18 is 8 away from 10 and 2 away from 20, so it becomes 20. The correction answers with a
    // whole record, so the words 1 to 4 come back as zeros, while the guard after them stays.
    int32_t anCorrect[6] = {18, 1, 2, 3, 4, -7};
    ASSERT_EQ(0, ia_ioctrl_v2(0, static_cast<ia_cmd_e>(34), IA_CMD_OPT_CORRECT_PARAM, anCorrect));
    const int32_t anExpected[6] = {20, 0, 0, 0, 0, -7};
    EXPECT_EQ(0, memcmp(anExpected, anCorrect, sizeof(anCorrect)));

    iasim::reset();
    int32_t anPlain[2] = {0, -7};
    ASSERT_EQ(0, ia_ioctrl_v2(0, static_cast<ia_cmd_e>(34), IA_CMD_OPT_GET, anPlain));
    EXPECT_EQ(-7, anPlain[1]) << "reset makes it a plain command again";
}

// A missing range record is no error for a correction: it returns 0 and leaves the value alone,
// whereas the range query for such a command returns -1.
TEST_F(IaSim, CorrectionWithoutRecordLeavesTheValue) {
    int32_t nVal = 1234;
    EXPECT_EQ(0, ioctl(0, 34, IA_CMD_OPT_CORRECT_PARAM, &nVal));
    EXPECT_EQ(1234, nVal);
}

struct FailCase {
    const char* name;
    // In the rule, -1 as channel or option matches whatever the call uses; the probe fields hold
    // the real channel and option of the call.
    int failChannel;
    int failOpt;
    int probeChannel;
    int probeOpt;
    bool fails;
};

std::ostream& operator<<(std::ostream& p_objOut, const FailCase& p_stCase) { return p_objOut << p_stCase.name; }

class IaFailure : public IaSim, public testing::WithParamInterface<FailCase> {};

// Command 34 set up with a value and a range record; the probe call either
// fails with the injected result and touches nothing, or works as usual.
TEST_P(IaFailure, InjectedResultTouchesNoData) {
    const FailCase& stCase = GetParam();
    // Both channels get the same state, so a probe on either one differs only in whether the rule
    // matches it.
    for (int nCh = 0; nCh < 2; ++nCh) {
        iasim::setValue(nCh, 34, 50);
        iasim::addDynamicParam(nCh, 34, 50, {10, 20});
    }
    iasim::failOn(stCase.failChannel, 34, stCase.failOpt, -7);
    // Added last on purpose: later rules take precedence, so this one would decide the probe's
    // result if the command were not compared.
    iasim::failOn(-1, 35, -1, -9);  // another command: never matches the probe

    Probe objProbe;
    // 999 differs from the stored 50, so a completed SET, a completed GET and a call that did
    // nothing can be told apart.
    objProbe.put({999});
    const int nRet = ioctl(stCase.probeChannel, 34, stCase.probeOpt, objProbe.bytes);
    const std::vector<iasim::Call> vecCalls = iasim::calls();
    ASSERT_EQ(1u, vecCalls.size()) << "a failed call is logged too";
    EXPECT_EQ(nRet, vecCalls[0].result);
    if (stCase.fails) {
        EXPECT_EQ(-7, nRet);
        EXPECT_EQ(999, objProbe.word(0));
        // The 4 bytes are the 999 placed by the test itself; a larger number would mean that the
        // failed call wrote an answer.
        EXPECT_EQ(4u, objProbe.untouchedFrom());
        EXPECT_EQ(50, iasim::value(stCase.probeChannel, 34)) << "a failed SET stores nothing";
    } else {
        EXPECT_EQ(0, nRet);
        if (stCase.probeOpt == IA_CMD_OPT_SET) {
            EXPECT_EQ(999, iasim::value(stCase.probeChannel, 34));
        } else {
            // Holds for a plain GET, the one other option among the cases that succeed. A
            // succeeding range query would have its type in word 0 and need its own check.
            EXPECT_EQ(50, objProbe.word(0));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Failures, IaFailure,
                         testing::ValuesIn(std::vector<FailCase>{
                             {"ExactMatchSet", 1, IA_CMD_OPT_SET, 1, IA_CMD_OPT_SET, true},
                             {"OtherChannelWorks", 1, IA_CMD_OPT_SET, 0, IA_CMD_OPT_SET, false},
                             {"OtherOptionWorks", 1, IA_CMD_OPT_SET, 1, IA_CMD_OPT_GET, false},
                             {"AnyChannel", -1, IA_CMD_OPT_GET, 0, IA_CMD_OPT_GET, true},
                             {"AnyOptionGet", 0, -1, 0, IA_CMD_OPT_GET, true},
                             {"AnyOptionRange", 0, -1, 0, IA_CMD_OPT_GET_PARAM_RNAGE, true},
                             {"AnyOptionCorrect", 0, -1, 0, IA_CMD_OPT_CORRECT_PARAM, true},
                             {"AnyOptionExecStatus", 0, -1, 0, IA_CMD_OPT_GET_EXEC_STATUS, true},
                         }),
                         [](const testing::TestParamInfo<FailCase>& p_stInfo) { return p_stInfo.param.name; });

// The SET matches both rules and gets -5 from the later one. The GET does not match that rule, so
// the search goes on to the earlier any-option rule and gives -3.
TEST_F(IaSim, LatestFailureRuleWinsAndClearingEndsThem) {
    iasim::failOn(0, 34, -1, -3);
    iasim::failOn(0, 34, IA_CMD_OPT_SET, -5);
    int32_t nVal = 1;
    EXPECT_EQ(-5, ioctl(0, 34, IA_CMD_OPT_SET, &nVal));
    EXPECT_EQ(-3, ioctl(0, 34, IA_CMD_OPT_GET, &nVal));
    EXPECT_EQ(1, nVal);
    iasim::clearFailures();
    EXPECT_EQ(0, ioctl(0, 34, IA_CMD_OPT_SET, &nVal));
}

// Even this call is logged. With no data to copy, its entry is empty and value() reads as 0.
TEST_F(IaSim, NullDataFailsWithoutTouchingAnything) {
    EXPECT_EQ(-1, ioctl(0, 34, IA_CMD_OPT_SET, nullptr));
    EXPECT_FALSE(iasim::hasValue(0, 34));
    const std::vector<iasim::Call> vecCalls = iasim::calls();
    ASSERT_EQ(1u, vecCalls.size());
    EXPECT_TRUE(vecCalls[0].data.empty());
    EXPECT_EQ(0, vecCalls[0].value());
}

TEST_F(IaSim, CallLogCopiesTheDataAsSentInSequenceOrder) {
    iasim::setValue(0, 34, 50);
    int32_t nVal = 77;
    ASSERT_EQ(0, ioctl(0, 34, IA_CMD_OPT_GET, &nVal));
    EXPECT_EQ(50, nVal);
    // Takes a number from the shared call counter between the two calls. The comparisons below
    // then prove that the log draws on the same counter, so its entries can be ordered against
    // other users of it.
    const uint64_t nBetween = NorvCallSequence::next();
    int32_t anThr[3] = {40, 60, 0};
    ASSERT_EQ(0, ioctl(1, 145, IA_CMD_OPT_SET, anThr));
    anThr[0] = 1;  // later changes of the caller's record do not reach the log

    std::vector<iasim::Call> vecCalls = iasim::calls();
    ASSERT_EQ(2u, vecCalls.size());
    EXPECT_EQ(0, vecCalls[0].channel);
    EXPECT_EQ(34, vecCalls[0].cmd);
    EXPECT_EQ(IA_CMD_OPT_GET, vecCalls[0].opt);
    EXPECT_EQ(77, vecCalls[0].value()) << "copied before the answer was written";
    EXPECT_EQ(1, vecCalls[1].channel);
    EXPECT_EQ(40, vecCalls[1].word(0));
    EXPECT_EQ(60, vecCalls[1].word(1));
    EXPECT_EQ(0, vecCalls[1].word(2));
    // A 12-byte record has words 0 to 2; reading past the copied data gives 0 instead of going out
    // of bounds.
    EXPECT_EQ(0, vecCalls[1].word(3)) << "beyond the record";
    EXPECT_LT(vecCalls[0].sequence, nBetween);
    EXPECT_GT(vecCalls[1].sequence, nBetween);

    EXPECT_EQ(1u, iasim::callsFor(1, IA_CMD_OPT_SET).size());
    EXPECT_TRUE(iasim::callsFor(1, IA_CMD_OPT_GET).empty());
    // takeCalls hands over the log and empties it in one step, so a new call is needed below
    // before clearCalls has anything to remove.
    EXPECT_EQ(2u, iasim::takeCalls().size());
    EXPECT_TRUE(iasim::calls().empty());
    ASSERT_EQ(0, ioctl(0, 34, IA_CMD_OPT_GET, &nVal));
    iasim::clearCalls();
    EXPECT_TRUE(iasim::calls().empty());
}

TEST_F(IaSim, ConcurrentCallersGetOneOrderedLog) {
    const int kThreads = 4;
    const int kCalls = 200;
    std::vector<std::thread> vecThreads;
    for (int t = 0; t < kThreads; ++t) {
        // The channel number is captured by value, as the loop variable moves on while the thread
        // runs. Each thread has a channel of its own, which makes its final value predictable.
        vecThreads.emplace_back([t] {
            for (int i = 0; i < kCalls; ++i) {
                int32_t nVal = i;
                ioctl(t, 34, IA_CMD_OPT_SET, &nVal);
            }
        });
    }
    // All writers must be finished before the log is counted: 4 threads with 200 calls each give
    // 800 entries.
    for (std::thread& objThread : vecThreads) objThread.join();
    const std::vector<iasim::Call> vecCalls = iasim::calls();
    ASSERT_EQ(static_cast<size_t>(kThreads * kCalls), vecCalls.size());
    // Strictly rising numbers need the number to be taken and the entry appended as one step;
    // otherwise a thread could be overtaken between the two and land out of order.
    for (size_t i = 1; i < vecCalls.size(); ++i) ASSERT_LT(vecCalls[i - 1].sequence, vecCalls[i].sequence);
    for (int t = 0; t < kThreads; ++t) {
        // Calls of one thread keep their order, so the last value stored on its channel is 199.
        EXPECT_EQ(kCalls - 1, iasim::value(t, 34));
        const std::vector<iasim::Call> vecOwn = iasim::callsFor(t, IA_CMD_OPT_SET);
        ASSERT_EQ(static_cast<size_t>(kCalls), vecOwn.size());
        for (int i = 0; i < kCalls; ++i) ASSERT_EQ(i, vecOwn[i].value());
    }
}

TEST_F(IaSim, ProfileSetsUpEveryDirective) {
    // Lines apply to channel 0 until a channel line changes that, so the default, range, daynight
    // and fail lines here belong to channel 1. Comments, blank lines and indentation are accepted.
    // A dynamic line gives command, default and items; a range line gives command, default,
    // minimum and maximum.
    m_objRoot.write("/ia.profile",
                    "# sensor of the test\n"
                    "value 34 50   # brightness\n"
                    "dynamic 49 2 1 2 4 8\n"
                    "\n"
                    "channel 1\n"
                    "  default 35 -3\n"
                    "range 82 300 256 25600\n"
                    "daynight 1\n"
                    "fail 145 0 -4\n");
    std::string strError;
    ASSERT_TRUE(iasim::loadProfile(m_objRoot.path("/ia.profile"), strError)) << strError;
    EXPECT_EQ(50, getWord(0, 34));
    EXPECT_EQ(-3, getWord(1, 35));
    EXPECT_EQ(0, getWord(0, 35));
    EXPECT_EQ(1, iasim::value(1, 153));

    ia_dynamic_params_attr_st stAttr;
    ASSERT_EQ(0, ioctl(0, 49, IA_CMD_OPT_GET_PARAM_RNAGE, &stAttr));
    EXPECT_EQ(0, stAttr.param_type);
    EXPECT_EQ(2, stAttr.default_val);
    ASSERT_EQ(4, stAttr.items_cnt);
    EXPECT_EQ(8, stAttr.item[3]);
    ASSERT_EQ(0, ioctl(1, 82, IA_CMD_OPT_GET_PARAM_RNAGE, &stAttr));
    EXPECT_EQ(1, stAttr.param_type);
    EXPECT_EQ(256, stAttr.min_val);
    EXPECT_EQ(25600, stAttr.max_val);

    int32_t anThr[3] = {1, 2, 3};
    EXPECT_EQ(-4, ioctl(1, 145, IA_CMD_OPT_SET, anThr));
    EXPECT_EQ(0, ioctl(0, 145, IA_CMD_OPT_SET, anThr)) << "the failure belongs to channel 1";
}

struct BadProfileCase {
    const char* name;
    const char* text;
    const char* lineTag;
};

TEST_F(IaSim, ProfileStopsAtTheFirstBadLine) {
    const BadProfileCase astCases[] = {
        {"UnknownDirective", "value 34 50\nbrightness 34 50\nvalue 35 1\n", "line 2:"},
        {"NotANumber", "value 34 50\nvalue 35 x\nvalue 36 1\n", "line 2:"},
        {"TooFewArguments", "value 34 50\n\nrange 82 1 2\nvalue 36 1\n", "line 3:"},
        {"TooManyArguments", "value 34 50\nfail 1 2 3 4\nvalue 36 1\n", "line 2:"},
        {"NegativeChannel", "value 34 50\nchannel -1\nvalue 36 1\n", "line 2:"},
    };
    for (const BadProfileCase& stCase : astCases) {
        SCOPED_TRACE(stCase.name);
        // The case before left 50 stored for command 34; without the reset, the check that earlier
        // lines apply would pass even if nothing was loaded.
        iasim::reset();
        m_objRoot.write("/bad.profile", stCase.text);
        std::string strError;
        EXPECT_FALSE(iasim::loadProfile(m_objRoot.path("/bad.profile"), strError));
        EXPECT_EQ(0u, strError.find(stCase.lineTag)) << strError;
        EXPECT_EQ(50, iasim::value(0, 34)) << "lines before the bad one apply";
        EXPECT_FALSE(iasim::hasValue(0, 36)) << "lines after it do not";
    }
    // A file that cannot be found must also fail with a message, though no line number is expected
    // in it.
    std::string strError;
    EXPECT_FALSE(iasim::loadProfile(m_objRoot.path("/missing.profile"), strError));
    EXPECT_FALSE(strError.empty());
}

}  // namespace

// Fuzzed answers: result byte per call, then the command's whole record.
TEST(IaSimFuzzedAnswers, EachCallTakesItsResultAndItsWholeRecord) {
    // There is no fixture here, so the test clears the simulator itself, both before and after.
    iasim::reset();
    // A result byte 0x00 means success, and the GET then takes the bytes 1, 2, 3, 4 as its word,
    // 0x04030201 in little-endian order. 0xE0 makes the next call return -1 and takes no record
    // bytes. The last 0x00 lets the range query succeed with the 276 bytes added below.
    std::vector<uint8_t> vecBytes = {0x00, 1, 2, 3, 4, 0xE0, 0x00};
    for (int i = 0; i < 276; ++i) vecBytes.push_back(static_cast<uint8_t>(i));
    vecBytes.push_back(0x00);  // the SET succeeds and is stored
    iasim::answerFromBytes(vecBytes);

    int32_t nValue = -7;
    EXPECT_EQ(0, ia_ioctrl_v2(0, static_cast<ia_cmd_e>(34), IA_CMD_OPT_GET, &nValue));
    EXPECT_EQ(0x04030201, nValue);
    EXPECT_EQ(-1, ia_ioctrl_v2(0, static_cast<ia_cmd_e>(34), IA_CMD_OPT_GET, &nValue));
    EXPECT_EQ(0x04030201, nValue);
    ia_dynamic_params_attr_st stAttr;
    EXPECT_EQ(0, ia_ioctrl_v2(0, static_cast<ia_cmd_e>(49), IA_CMD_OPT_GET_PARAM_RNAGE, &stAttr));
    // The last byte was cut to 8 bits when it was added: 275 - 256 = 19. Finding it at offset 275
    // proves that the whole record was taken from the bytes.
    EXPECT_EQ(static_cast<uint8_t>(275), reinterpret_cast<const uint8_t*>(&stAttr)[275]);
    nValue = 9;
    // A SET uses up its result byte and nothing more, since it has no answer to fill, and it
    // stores the caller's 9.
    EXPECT_EQ(0, ia_ioctrl_v2(0, static_cast<ia_cmd_e>(34), IA_CMD_OPT_SET, &nValue));
    EXPECT_EQ(9, iasim::value(0, 34));
    // Past the bytes the simulator answers as usual.
    EXPECT_EQ(0, ia_ioctrl_v2(0, static_cast<ia_cmd_e>(34), IA_CMD_OPT_GET, &nValue));
    EXPECT_EQ(9, nValue);
    // Leaves no stored value or fuzzed answers behind for a test that runs later in the same
    // process.
    iasim::reset();
}
