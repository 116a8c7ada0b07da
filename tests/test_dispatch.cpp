// The dispatch setParameters(KeyVal*, u32, bool): each case gives the state of
// the controller, the records, and what must come out of it: the IA SET calls
// in order, every value that changes in any set (nothing else may change), and
// the result.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ControllerPeer.h"
#include "ISensorController.h"
#include "TestRoot.h"
#include "TestUtil.h"
#include "platform/IaSim.h"
#include "platform/RecordingVideoModule.h"
#include "platform/ia_ioctrl.h"

namespace {

using Peer = ISensorControllerPeer;

// Number of user schemes, indexes 0 to 3. The index equal to this count, 4 here, is the factory
// set, so loops over the sets run up to and including it.
constexpr u32 kSchemes = 4;

// The cases rely on these numbers. Key 34 holds 50, so a record {34, 50} counts as unchanged, and
// 163 and 167 hold 50 and 30 for the sums of the infrared cases. Keys 1, 83 and 2497 are absent,
// which makes a record with one of them impossible to store. A changed value here shifts expected
// results in several suites.
const std::vector<KeyVal> kSet = {
    {8000, 0},  {8001, 0},   {8002, 0},   {8003, 24},  {8004, 0},  {34, 50},   {2337, 128}, {2353, 50},
    {2321, 50}, {96, 0},     {144, 0},    {145, 20},   {146, 60},  {149, 18},  {150, 0},    {151, 6},
    {152, 0},   {154, 1},    {160, 1},    {161, 0},    {163, 50},  {165, 50},  {167, 30},   {168, 0},
    {171, 0},   {175, 0},    {200, 0},    {201, 0},    {202, 0},   {224, 0},   {2384, 0},   {2416, 0},
    {8201, 0},  {8217, 0},   {1569, 0},   {10, 0},
};

// One expected change, laid over the snapshot taken before the call. A value that stays as it was
// needs no entry.
struct Stored {
    u32 scheme;
    u32 key;
    u32 value;
};

struct DispatchCase {
    // Also becomes the last part of the gtest test name, so it has to be unique within its suite
    // and made of letters, digits or underscores.
    const char* name;
    // Runs after SetUp and before the snapshot, so what it writes belongs to the starting state
    // and is not listed in stored. nullptr leaves the fixture's state as it is.
    std::function<void(ISensorController&)> arrange;
    std::vector<KeyVal> records;
    bool save;
    // Pairs of IA command and value in call order. The command can differ from the record's key
    // (175 goes out as 169), and a set that the library refuses is listed too.
    Applied iaSets;
    std::vector<Stored> stored;
    // 0 when the list runs to its end, otherwise the negated key of the record that stopped it,
    // not the IA library's own result.
    int result;
    std::vector<KeyVal> set = kSet;  // the factory set every scheme starts from
};
// gtest finds this by argument-dependent lookup and prints the case name in failure messages,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const DispatchCase& p_stCase, std::ostream* p_pOs) { *p_pOs << p_stCase.name; }

// Writes the key in the first record that holds it.
void put(std::vector<std::vector<KeyVal>>& p_vecSets, u32 p_nScheme, u32 p_nKey, u32 p_nVal) {
    for (KeyVal& stKv : p_vecSets[p_nScheme]) {
        if (stKv.key == p_nKey) {
            stKv.value = p_nVal;
            return;
        }
    }
    // Reached only when no record matched. It catches a case whose stored list names a key its set
    // does not hold; otherwise the expected change would silently vanish.
    ADD_FAILURE() << "scheme " << p_nScheme << " has no key " << p_nKey;
}

// Copies every set, the factory set included, with the scheme number as index, so that a write to
// the wrong scheme shows up as a difference.
std::vector<std::vector<KeyVal>> allSets(ISensorController& p_objCtrl) {
    std::vector<std::vector<KeyVal>> vecSets;
    for (u32 s = 0; s <= kSchemes; ++s) vecSets.push_back(Peer::setCopy(p_objCtrl, s));
    return vecSets;
}

// Builds an arrange function. The number is captured by value because the lambda is called long
// after inScheme has returned.
auto inScheme(int p_nScheme) {
    return [p_nScheme](ISensorController& c) { Peer::curScheme(c) = p_nScheme; };
}

class Dispatch : public testing::TestWithParam<DispatchCase> {
protected:
    void SetUp() override {
        // The set comes from the case, not straight from kSet, because the infrared cases replace
        // it through withSet.
        Peer::layOut(m_objCtrl, kSchemes, GetParam().set);
        Peer::curScheme(m_objCtrl) = 0;
        m_objCtrl.setVideoStreamModule(&m_objVideo);
    }
    // Declared before the controller, so it is constructed first and destroyed last.
    TestRoot m_objRoot;
    RecordingVideoModule m_objVideo;
    ISensorController m_objCtrl;
};

}  // namespace

// The expected state is the snapshot plus the listed changes, and the full sets are compared
// afterwards. A case therefore also fails when the call changes something it does not list.
TEST_P(Dispatch, Rule) {
    const DispatchCase& stCase = GetParam();
    // An empty std::function throws when called, hence the test for nullptr cases.
    if (stCase.arrange) stCase.arrange(m_objCtrl);
    // Has to follow arrange. SwitchComparesWithThePreviousScheme, for example, puts 60 and 1 into
    // scheme 1 itself and expects no stored change.
    std::vector<std::vector<KeyVal>> vecExpected = allSets(m_objCtrl);
    for (const Stored& stStored : stCase.stored) put(vecExpected, stStored.scheme, stStored.key, stStored.value);
    // Drops the calls made while the state was being set up, so that iaApplied() below sees those
    // of setParameters alone. Failures planted by arrange with failOn must outlive this, as
    // ThirdOfFiveFails needs them.
    iasim::clearCalls();

    // A copy, since the parameter is const and setParameters takes a writable pointer: a handler
    // may change the value in the record.
    std::vector<KeyVal> vecRecords = stCase.records;
    // gtest allows one stdout capture at a time, so each capture has to be closed by
    // flushedStdout() before the next one starts.
    testing::internal::CaptureStdout();
    const int nRet = m_objCtrl.setParameters(vecRecords.data(), static_cast<u32>(vecRecords.size()), stCase.save);
    const std::string strOut = flushedStdout();

    EXPECT_EQ(stCase.result, nRet);
    EXPECT_EQ(stCase.iaSets, iaApplied());
    const std::vector<std::vector<KeyVal>> vecAfter = allSets(m_objCtrl);
    // Compares by position: both sides are copies of the same sets, and the call is expected to
    // change values, not the order of keys.
    for (u32 s = 0; s <= kSchemes; ++s)
        for (size_t i = 0; i < vecAfter[s].size(); ++i)
            EXPECT_EQ(vecExpected[s][i].value, vecAfter[s][i].value)
                << "scheme " << s << " key " << vecAfter[s][i].key;
    // A list that runs to its end closes with a line feed.
    if (0 == nRet) {
        // back() on an empty string is undefined, so empty output is compared as a NUL character
        // and fails cleanly.
        EXPECT_EQ('\n', strOut.empty() ? '\0' : strOut.back());
    }
}

namespace {

// Sets the flag directly, without sending key 8000, so the stored scheme mode stays 0 in every
// set.
const auto kDnScheme = [](ISensorController& c) { Peer::dnScheme(c) = true; };
// Changes scheme 0 only, which is the current scheme in the cases that use it.
const auto kLightIntelligent = [](ISensorController& c) { Peer::put(c, 0, KEY_LIGHT_TYPE, 2); };
// With the near strength at 60, a far strength of 40 just fits the limit of 100 and 41 is refused.
const auto kLimitedIr = [](ISensorController& c) {
    Peer::limitedIrPower(c) = true;
    Peer::put(c, 0, KEY_IR_MANUAL_STRG_NEAR, 60);
};
const auto kThermal = [](ISensorController& c) { Peer::thermalChannel(c) = true; };

// The set without KEY_IR_MANUAL_STRG_NEAR: the partner must come from the IA library.
std::vector<KeyVal> setWithoutNear() {
    std::vector<KeyVal> vecSet;
    for (const KeyVal& stKv : kSet)
        if (stKv.key != KEY_IR_MANUAL_STRG_NEAR) vecSet.push_back(stKv);
    return vecSet;
}

// Takes the case by value and returns the changed copy, so that a case can be written with the
// short initializer and still get its own set.
DispatchCase withSet(DispatchCase p_stCase, std::vector<KeyVal> p_vecSet) {
    p_stCase.set = std::move(p_vecSet);
    return p_stCase;
}

}  // namespace

// A record whose value equals the one in force is skipped, but only when saving: {34, 50} sends
// nothing with save and is sent without it. Saving writes to the current scheme alone, so scheme 2
// gets the new 2337 while the others keep 128.
INSTANTIATE_TEST_SUITE_P(
    Unchanged, Dispatch,
    testing::Values(
        DispatchCase{"SameValueSkipped", nullptr, {{34, 50}}, true, {}, {}, 0},
        DispatchCase{"SameValueSentWithoutSave", nullptr, {{34, 50}}, false, {{34, 50}}, {}, 0},
        DispatchCase{"NewValueAppliedAndStored", nullptr, {{34, 60}}, true, {{34, 60}}, {{0, 34, 60}}, 0},
        DispatchCase{"WithoutSaveNothingStored", nullptr, {{34, 60}}, false, {{34, 60}}, {}, 0},
        DispatchCase{"StoredInTheCurrentSchemeOnly", inScheme(2), {{2337, 1}}, true, {{2337, 1}}, {{2, 2337, 1}}, 0},
        // During a switch to scheme 1 the comparison is with scheme 0, in force.
        DispatchCase{"SwitchComparesWithThePreviousScheme",
                     [](ISensorController& c) {
                         // Scheme 1 is given values that would lead to the opposite outcome if it
                         // were the one compared. {34, 60} equals scheme 1 but differs from the 50
                         // of scheme 0, so it is sent; {2337, 128} differs from scheme 1 but
                         // equals scheme 0, so it is skipped and scheme 1 keeps its 1.
                         Peer::put(c, 1, 34, 60);
                         Peer::put(c, 1, 2337, 1);
                         Peer::curScheme(c) = 1;
                         Peer::lastScheme(c) = 0;
                         // The comparison with lastScheme depends on this status; the scheme
                         // numbers alone do not describe a switch.
                         Peer::setStatus(c, SNS_STATUS_SWITCHING);
                     },
                     {{34, 60}, {2337, 128}},
                     true,
                     {{34, 60}},
                     {},
                     0}),
    [](const testing::TestParamInfo<DispatchCase>& p_info) { return std::string(p_info.param.name); });

// Key 8000 is never sent to the IA library. Set in scheme 0, the values 1 and 2 are copied to
// schemes 1 to 3 and 5 resets those to 0, while the factory set stays untouched. The followers are
// written even without save, when scheme 0 itself keeps its old value. Set in scheme 1, the key
// changes that scheme only.
INSTANTIATE_TEST_SUITE_P(
    SchemeMode, Dispatch,
    testing::Values(
        DispatchCase{"DayNightRuleFromScheme0",
                     nullptr,
                     {{8000, 2}},
                     true,
                     {},
                     {{0, 8000, 2}, {1, 8000, 2}, {2, 8000, 2}, {3, 8000, 2}},
                     0},
        DispatchCase{"OtherRuleClearsTheFollowers",
                     [](ISensorController& c) {
                         // All user schemes start at 2, so that the reset of schemes 1 to 3 to 0
                         // is a visible change.
                         for (u32 s = 0; s < kSchemes; ++s) Peer::put(c, s, 8000, 2);
                         Peer::dnScheme(c) = true;
                     },
                     {{8000, 5}},
                     true,
                     {},
                     {{0, 8000, 5}, {1, 8000, 0}, {2, 8000, 0}, {3, 8000, 0}},
                     0},
        DispatchCase{"TimedRuleWithoutSaveOnlyFollowers", nullptr, {{8000, 1}}, false, {}, {{1, 8000, 1}, {2, 8000, 1}, {3, 8000, 1}}, 0},
        DispatchCase{"InScheme1OnlyStored", inScheme(1), {{8000, 2}}, true, {}, {{1, 8000, 2}}, 0},
        DispatchCase{"StoreOnlyKeysNeverSent", nullptr, {{8001, 7}, {8004, 30}, {10, 1}}, true, {}, {{0, 8001, 7}, {0, 8004, 30}, {0, 10, 1}}, 0}),
    [](const testing::TestParamInfo<DispatchCase>& p_info) { return std::string(p_info.param.name); });

// With the flag on, scheme 0 owns the day/night keys: its 145 is applied and copied to scheme 1,
// while schemes 2 and 3 keep 20. In scheme 1 such a key is stored and not sent. With the flag off,
// scheme 1 applies its own value and scheme 0 is left alone.
INSTANTIATE_TEST_SUITE_P(
    DayNightOwnership, Dispatch,
    testing::Values(
        DispatchCase{"Scheme0AppliesAndKeepsScheme1InStep", kDnScheme, {{145, 40}}, true, {{145, 40}}, {{0, 145, 40}, {1, 145, 40}}, 0},
        DispatchCase{"Scheme1StoresWithoutApplying",
                     [](ISensorController& c) {
                         // Flag and scheme are both needed: either one alone would let the records
                         // reach the IA library.
                         Peer::dnScheme(c) = true;
                         Peer::curScheme(c) = 1;
                     },
                     {{145, 40}, {144, 2}},
                     true,
                     {},
                     {{1, 145, 40}, {1, 144, 2}},
                     0},
        DispatchCase{"SensitivityIsNotADayNightKey",
                     [](ISensorController& c) {
                         // Same state as in the case before, so the key is the only reason why
                         // this record is sent.
                         Peer::dnScheme(c) = true;
                         Peer::curScheme(c) = 1;
                     },
                     {{154, 3}},
                     true,
                     {{154, 0}},  // the threshold record's first word; the sensitivity is the third
                     {{1, 154, 3}},
                     0},
        DispatchCase{"WithoutTheRuleEverySchemeApplies", inScheme(1), {{145, 40}}, true, {{145, 40}}, {{1, 145, 40}}, 0}),
    [](const testing::TestParamInfo<DispatchCase>& p_info) { return std::string(p_info.param.name); });

// The light type decides which key of a pair counts. The other one is dropped without a call or a
// stored value, and the result is still 0. The key that counts also writes its partner,
// independently of the save flag and of the handler's result: {165, 9} without save leaves 165 at
// 50 but sets 201 to 9, and a refused 161 still leaves 168 at 1.
INSTANTIATE_TEST_SUITE_P(
    LightTypePairs, Dispatch,
    testing::Values(
        DispatchCase{"IntelligentTypeDropsThePlainKey", kLightIntelligent, {{161, 1}}, true, {}, {}, 0},
        DispatchCase{"IntelligentKeyAppliedThroughThePlainEntry", kLightIntelligent, {{168, 1}}, true, {{161, 1}}, {{0, 161, 1}, {0, 168, 1}}, 0},
        DispatchCase{"PlainTypeDropsTheIntelligentKey", nullptr, {{168, 1}}, true, {}, {}, 0},
        DispatchCase{"PlainKeyKeptUnderItsPartner", nullptr, {{161, 1}}, true, {{161, 1}}, {{0, 161, 1}, {0, 168, 1}}, 0},
        // White mode's IA command is 169.
        DispatchCase{"WhiteModeIntelligent", kLightIntelligent, {{175, 2}}, true, {{169, 2}}, {{0, 171, 2}, {0, 175, 2}}, 0},
        DispatchCase{"PartnerStoredEvenWithoutSave", nullptr, {{165, 9}}, false, {{165, 9}}, {{0, 201, 9}}, 0},
        DispatchCase{"PartnerKeptWhenTheHandlerFails",
                     [](ISensorController&) { iasim::failOn(0, 161, IA_CMD_OPT_SET, -1); },
                     {{161, 1}},
                     true,
                     {{161, 1}},
                     {{0, 168, 1}},
                     -161}),
    [](const testing::TestParamInfo<DispatchCase>& p_info) { return std::string(p_info.param.name); });

// The limit applies to the sum of near and far strength and is checked before the IA call. 60 + 40
// = 100 passes, 60 + 41 = 101 is refused with -167, and near 71 with the stored far 30 gives 101
// and -163. A refusal ends the list, so {34, 1} behind it is not reached. Without the limit flag
// even 60 + 90 goes through.
INSTANTIATE_TEST_SUITE_P(
    InfraredPowerLimit, Dispatch,
    testing::Values(
        DispatchCase{"SumAbove100Refused", kLimitedIr, {{167, 50}, {34, 1}}, true, {}, {}, -167},
        DispatchCase{"SumOf100AppliedThenOneMoreRefused", kLimitedIr, {{167, 40}, {167, 41}}, true, {{167, 40}}, {{0, 167, 40}, {0, 202, 40}}, -167},
        DispatchCase{"BelowTheBudget", kLimitedIr, {{167, 39}}, true, {{167, 39}}, {{0, 167, 39}, {0, 202, 39}}, 0},
        DispatchCase{"NearChecksTheFarStrength", kLimitedIr, {{163, 71}}, true, {}, {}, -163},
        DispatchCase{"WithoutLimitNoCheck", [](ISensorController& c) { Peer::put(c, 0, 163, 60); }, {{167, 90}}, true, {{167, 90}}, {{0, 167, 90}, {0, 202, 90}}, 0},
        withSet(DispatchCase{"PartnerReadFromIa",
                             [](ISensorController& c) {
                                 // Key 163 is missing from this set, so its 70 has to come from
                                 // the IA library: 70 + 31 = 101 is refused.
                                 Peer::limitedIrPower(c) = true;
                                 iasim::setValue(0, 163, 70);
                             },
                             {{167, 31}},
                             true,
                             {},
                             {},
                             -167},
                setWithoutNear()),
        withSet(DispatchCase{"PartnerUnreadableSkipsTheCheck",
                             [](ISensorController& c) {
                                 // Only the read of 163 fails, not the set of 167. Without a
                                 // partner value there is no sum to check, and even 99 is applied.
                                 Peer::limitedIrPower(c) = true;
                                 iasim::failOn(0, 163, IA_CMD_OPT_GET, -1);
                             },
                             {{167, 99}},
                             true,
                             {{167, 99}},
                             {{0, 167, 99}, {0, 202, 99}},
                             0},
                setWithoutNear())),
    [](const testing::TestParamInfo<DispatchCase>& p_info) { return std::string(p_info.param.name); });

// Each bypass is shown by a planted IA failure. On a thermal channel the refused 2384 still gives
// 0 and is stored; elsewhere the same refusal gives -2384 and nothing is stored. The colour mode
// keys are stored on a thermal channel without any IA set, while elsewhere 8201 is sent.
INSTANTIATE_TEST_SUITE_P(
    ThermalChannel, Dispatch,
    testing::Values(
        // The bypass does not look at the handler's result: a refused mirror is stored.
        DispatchCase{"MirrorBypassesTheMap",
                     [](ISensorController& c) {
                         Peer::thermalChannel(c) = true;
                         // Without this failure the bypass and the normal route would give the
                         // same result and the case would prove nothing.
                         iasim::failOn(0, 2384, IA_CMD_OPT_SET, -1);
                     },
                     {{2384, 1}},
                     true,
                     {{2384, 1}},
                     {{0, 2384, 1}},
                     0},
        DispatchCase{"MirrorThroughTheMapElsewhere",
                     [](ISensorController&) { iasim::failOn(0, 2384, IA_CMD_OPT_SET, -1); },
                     {{2384, 1}},
                     true,
                     {{2384, 1}},
                     {},
                     -2384},
        DispatchCase{"StabilisationBypass",
                     [](ISensorController& c) {
                         Peer::thermalChannel(c) = true;
                         iasim::failOn(0, 2416, IA_CMD_OPT_SET, -1);
                     },
                     {{2416, 1}},
                     true,
                     {{2416, 1}},
                     {{0, 2416, 1}},
                     0},
        DispatchCase{"ColourModeOnlyNotified", kThermal, {{8201, 1}, {8217, 1}}, true, {}, {{0, 8201, 1}, {0, 8217, 1}}, 0},
        DispatchCase{"ColourModeSentElsewhere", nullptr, {{8201, 1}}, true, {{8201, 1}}, {{0, 8201, 1}}, 0}),
    [](const testing::TestParamInfo<DispatchCase>& p_info) { return std::string(p_info.param.name); });

// Key 1 is sent as command 1 but not stored, since no set holds it. Mapped keys go out under their
// entry's command: 83 as 85, 2497 as 2464. When the third of five records fails, the first two
// stay applied and stored, the refused call is still recorded, and the last two are not tried.
INSTANTIATE_TEST_SUITE_P(
    MapAndFailures, Dispatch,
    testing::Values(
        DispatchCase{"UnknownKeySentAsItsOwnCommand", nullptr, {{1, 5}}, true, {{1, 5}}, {}, 0},
        DispatchCase{"IaCommandOfTheEntry", nullptr, {{83, 3}, {2497, 25}}, false, {{85, 3}, {2464, 25}}, {}, 0},
        DispatchCase{"ThirdOfFiveFails",
                     [](ISensorController&) { iasim::failOn(0, 2353, IA_CMD_OPT_SET, -2); },
                     {{34, 1}, {2337, 2}, {2353, 3}, {2321, 4}, {96, 5}},
                     true,
                     {{34, 1}, {2337, 2}, {2353, 3}},
                     {{0, 34, 1}, {0, 2337, 2}},
                     -2353},
        DispatchCase{"DroppedUserActionCountsAsApplied",
                     [](ISensorController& c) { Peer::setStatus(c, SNS_STATUS_RESETTING); },
                     {{1569, 1}, {34, 2}},
                     true,
                     {{34, 2}},
                     {{0, 1569, 1}, {0, 34, 2}},
                     0},
        DispatchCase{"FactorySetCurrentIsNotStored", inScheme(kSchemes), {{34, 60}}, true, {{34, 60}}, {}, 0},
        DispatchCase{"NoSchemeYetNothingStored", inScheme(-1), {{34, 50}}, true, {{34, 50}}, {}, 0},
        DispatchCase{"EmptyList", nullptr, {}, true, {}, {}, 0}),
    [](const testing::TestParamInfo<DispatchCase>& p_info) { return std::string(p_info.param.name); });

// ---- traces ----

class DispatchTraces : public testing::Test {
protected:
    // Unlike Dispatch, no video module is attached here.
    void SetUp() override {
        Peer::layOut(m_objCtrl, kSchemes, kSet);
        Peer::curScheme(m_objCtrl) = 0;
    }
    // Takes the records by value because a handler may write to them. The result goes to
    // m_nResult, as the return value is the captured text. A debug level has to be set up before
    // this is called.
    std::string run(std::vector<KeyVal> p_vecRecords, bool p_bSave = true) {
        testing::internal::CaptureStdout();
        m_nResult = m_objCtrl.setParameters(p_vecRecords.data(), static_cast<u32>(p_vecRecords.size()), p_bSave);
        return flushedStdout();
    }
    TestRoot m_objRoot;
    ISensorController m_objCtrl;
    // Starts at 0, so checking it for success means something only after run().
    int m_nResult = 0;
};

// The whole console output of a list that runs to its end.
struct TraceOutputCase {
    const char* name;
    const char* level;  // first line of the debug control file; nullptr: no file
    std::vector<KeyVal> records;
    // Compared with a std::string by EXPECT_EQ, so the text counts and not the pointer.
    const char* output;
};
void PrintTo(const TraceOutputCase& p_stCase, std::ostream* p_pOs) { *p_pOs << p_stCase.name; }

// Adds a parameter to the plain fixture, so that TEST_F and TEST_P tests share one SetUp and
// run().
class DispatchTraceOutput : public DispatchTraces, public testing::WithParamInterface<TraceOutputCase> {};

TEST_P(DispatchTraceOutput, Exactly) {
    const TraceOutputCase& stCase = GetParam();
    if (stCase.level != nullptr) m_objRoot.setDebugFile({stCase.level});
    EXPECT_EQ(stCase.output, run(stCase.records));
    EXPECT_EQ(0, m_nResult);
}

// The closing line feed comes after the colour reset, which is why the traced case ends in
// "\x1b[0m\n". That case also shows key 171 going out as command 169. Without a debug file the
// applied records leave no trace of their own.
INSTANTIATE_TEST_SUITE_P(
    Levels, DispatchTraceOutput,
    testing::Values(TraceOutputCase{"EmptyListPrintsOnlyALineFeed", "7", {}, "\n"},
                    TraceOutputCase{"AtLevelOneOnlyTheLineFeed", nullptr, {{34, 60}, {2337, 1}}, "\n"},
                    TraceOutputCase{"AppliedRecordTraceInRed", "6", {{171, 3}},
                                    "\x1b[0m\x1b[31m====================== set KEY_WHITE_MODE (171,3) "
                                    "func:&ISensorController::doIaCmd ia_cmd:169 =====================\n\x1b[0m\n"}),
    [](const testing::TestParamInfo<TraceOutputCase>& p_info) { return std::string(p_info.param.name); });

// The unknown key is the second record on purpose: the index [1] in the messages then proves that
// the position in the list is reported. The pieces are looked up one by one, so their order is not
// checked.
TEST_F(DispatchTraces, UnknownKeyIsReportedAndSentThroughTheSubstitute) {
    m_objRoot.setDebugFile({"6"});
    const std::string strOut = run({{34, 60}, {1, 5}});
    // An unknown key is reported but does not stop the list or change the result.
    EXPECT_EQ(0, m_nResult);
    EXPECT_NE(std::string::npos, strOut.find("\x1b[0m\x1b[0mcand not find key-cmd while key=1\n\x1b[0m"));
    EXPECT_NE(std::string::npos,
              strOut.find("-1 != findFromKeyCmdMap(m_pKeyCmdMap, nKey, stKeyCmdTmp)   ~~~Assertion failed.\n"));
    EXPECT_NE(std::string::npos, strOut.find("\x1b[0m\x1b[31mp_pKeyval[1].key(1)\x1b[0m"));
    EXPECT_NE(std::string::npos, strOut.find("\x1b[0m\x1b[32mnot find (1) \n\x1b[0m"));
    EXPECT_NE(std::string::npos,
              strOut.find("\x1b[0m\x1b[31m====================== set unknow key (1,5) func:ISensorController::doIaCmd "
                          "ia_cmd:1 =====================\n\x1b[0m"));
    // The key is not in the set: the store says so.
    EXPECT_NE(std::string::npos,
              strOut.find("SET_KEY_VAL FAILED, m_nCurScheme(0), p_pKeyval[1].key(1), p_pKeyval[1].value(5),  maybe "
                          "jixin\n"));
}

// No debug file is written here. The assertion text must still appear, while the "not find" detail
// belongs to a higher level.
TEST_F(DispatchTraces, AssertionOfAnUnknownKeyAppearsAtLevelOne) {
    const std::string strOut = run({{1, 5}});
    EXPECT_NE(std::string::npos,
              strOut.find("-1 != findFromKeyCmdMap(m_pKeyCmdMap, nKey, stKeyCmdTmp)   ~~~Assertion failed.\n"));
    EXPECT_EQ(std::string::npos, strOut.find("not find (1)"));
}

// Any nonzero IA result listed below makes the set fail, even the positive 1. The cases differ
// only in whether the failure is traced.
struct FailureTraceCase {
    int iaResult;
    bool traced;
};
void PrintTo(const FailureTraceCase& p_stCase, std::ostream* p_pOs) { *p_pOs << "ia result " << p_stCase.iaResult; }

class DispatchFailureTrace : public DispatchTraces, public testing::WithParamInterface<FailureTraceCase> {};

TEST_P(DispatchFailureTrace, OnlyMinusOneFourAndFiveAreTraced) {
    m_objRoot.setDebugFile({"6"});
    // The planted result must not reach the caller: setParameters answers -2337 whatever the
    // library returned.
    iasim::failOn(0, 2337, IA_CMD_OPT_SET, GetParam().iaResult);
    const std::string strOut = run({{2337, 9}});
    EXPECT_EQ(-2337, m_nResult);
    const std::string strLine = "set KEY_SATURATION (2337,9) func:&ISensorController::doIaCmd ia_cmd:2337 ~~~failed "
                                "ia_ret=" + std::to_string(GetParam().iaResult) + "\n";
    // Comparing two booleans covers both directions: the text has to be present in the traced
    // cases and absent in the others.
    EXPECT_EQ(GetParam().traced, std::string::npos != strOut.find("[sensor err]"));
    EXPECT_EQ(GetParam().traced, std::string::npos != strOut.find(strLine));
    // A stopped list does not close with the line feed.
    EXPECT_NE('\n', strOut.empty() ? '\0' : strOut.back());
}

INSTANTIATE_TEST_SUITE_P(Results, DispatchFailureTrace,
                         testing::Values(FailureTraceCase{-1, true}, FailureTraceCase{-4, true},
                                         FailureTraceCase{-5, true}, FailureTraceCase{-2, false},
                                         FailureTraceCase{1, false}));

TEST_F(DispatchTraces, PartnerReadReportsArePrintedAtEveryLevel) {
    // A controller of its own, because the fixture's set holds the far strength and the library
    // would then not be asked for it.
    ISensorController objCtrl;
    std::vector<KeyVal> vecSet;
    for (const KeyVal& stKv : kSet)
        if (stKv.key != KEY_IR_MANUAL_STRG_FAR) vecSet.push_back(stKv);
    Peer::layOut(objCtrl, kSchemes, vecSet);
    Peer::curScheme(objCtrl) = 0;
    Peer::limitedIrPower(objCtrl) = true;

    // 10 + 70 stays below 100, so the record is applied. The expected output is the report line
    // and its line feed, followed by the one that closes the list.
    iasim::setValue(0, KEY_IR_MANUAL_STRG_FAR, 10);
    KeyVal stRecord = {KEY_IR_MANUAL_STRG_NEAR, 70};
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, objCtrl.setParameters(&stRecord, 1, true));
    EXPECT_EQ("### KEY_IR_MANUAL_STRG_FAR doIaCmd sucess\n\n", flushedStdout());

    iasim::failOn(0, KEY_IR_MANUAL_STRG_FAR, IA_CMD_OPT_GET, -1);
    // The first call stored 70, and an unchanged value would be skipped when saving, so the second
    // call needs another one.
    stRecord = {KEY_IR_MANUAL_STRG_NEAR, 80};
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, objCtrl.setParameters(&stRecord, 1, true));
    const std::string strOut = flushedStdout();
    const size_t nDetail = strOut.find("\x1b[0m\x1b[31mget key(167) val from 2a err\x1b[0m");
    const size_t nLine = strOut.find("### KEY_IR_MANUAL_STRG_FAR doIaCmd error\n");
    EXPECT_NE(std::string::npos, nDetail);
    EXPECT_NE(std::string::npos, nLine);
    // The detail of the failed read has to come before the summary line.
    EXPECT_LT(nDetail, nLine);
    EXPECT_EQ(80u, Peer::value(objCtrl, 0, KEY_IR_MANUAL_STRG_NEAR));
}

TEST(DispatchWithoutInit, FailsWithTheFirstKeyAndTouchesNothing) {
    TestRoot objRoot;
    // Deliberately not laid out: the controller has neither sets nor a current scheme from the
    // test.
    ISensorController objCtrl;
    KeyVal astRecords[] = {{34, 60}, {2337, 1}};
    EXPECT_EQ(-34, objCtrl.setParameters(astRecords, 2, true));
    // Key 0 cannot be reported as its own negative, because -0 would read as success. The result
    // is -1 instead.
    KeyVal stZero = {0, 1};
    EXPECT_EQ(-1, objCtrl.setParameters(&stZero, 1, false));
    testing::internal::CaptureStdout();
    // With no record there is nothing to fail on, so an empty list succeeds even in this state and
    // prints its line feed.
    EXPECT_EQ(0, objCtrl.setParameters(astRecords, 0, true));
    EXPECT_EQ("\n", flushedStdout());
    EXPECT_TRUE(iasim::calls().empty());

    Peer::layOut(objCtrl, kSchemes, kSet);
    // After tearDown the controller has to answer as if it had never been set up.
    Peer::tearDown(objCtrl);
    EXPECT_EQ(-34, objCtrl.setParameters(astRecords, 2, false));
    EXPECT_TRUE(iasim::calls().empty());
}

TEST(DispatchHandlerValue, WhatTheHandlerLeavesIsStored) {
    TestRoot objRoot;
    ISensorController objCtrl;
    std::vector<KeyVal> vecSet = kSet;
    // 3 differs from both the requested 2 and the resulting 0. The record is therefore not skipped
    // as unchanged, and the stored 0 must come from the call.
    vecSet.push_back({KEY_WDR_MODE, 3});
    Peer::layOut(objCtrl, kSchemes, vecSet);
    Peer::curScheme(objCtrl) = 0;
    // With WDR not offered the handler turns the request into 0.
    objCtrl.setShowWDRFalg(false);
    KeyVal stRecord = {KEY_WDR_MODE, 2};
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, objCtrl.setParameters(&stRecord, 1, true));
    flushedStdout();
    // The handler works on the caller's record, so the changed value is visible here as well as in
    // the store.
    EXPECT_EQ(0u, stRecord.value);
    EXPECT_EQ(0u, Peer::value(objCtrl, 0, KEY_WDR_MODE));
}

struct SchemeModeCase {
    int scheme;
    u32 value;
    // Flags before the call; the line below holds those expected after it. The starting values are
    // chosen so that a missing or unwanted change shows.
    bool timedBefore, dnBefore;
    bool timed, dn;
};
void PrintTo(const SchemeModeCase& p_stCase, std::ostream* p_pOs) {
    *p_pOs << "scheme " << p_stCase.scheme << " mode " << p_stCase.value;
}

class SchemeModeFlags : public DispatchTraces, public testing::WithParamInterface<SchemeModeCase> {};

TEST_P(SchemeModeFlags, OnlyScheme0SetsTheRule) {
    const SchemeModeCase& stCase = GetParam();
    Peer::curScheme(m_objCtrl) = stCase.scheme;
    Peer::timedScheme(m_objCtrl) = stCase.timedBefore;
    Peer::dnScheme(m_objCtrl) = stCase.dnBefore;
    run({{KEY_SCHEME_MODE, stCase.value}});
    EXPECT_EQ(0, m_nResult);
    EXPECT_EQ(stCase.timed, Peer::timedScheme(m_objCtrl));
    EXPECT_EQ(stCase.dn, Peer::dnScheme(m_objCtrl));
}

// In scheme 0, mode 1 turns the timed flag on, mode 2 turns the other one on and the timed one
// off, and 5 and 3 clear both. In scheme 1 the flags stay as they were, whatever the mode.
INSTANTIATE_TEST_SUITE_P(Values, SchemeModeFlags,
                         testing::Values(SchemeModeCase{0, 1, false, false, true, false},
                                         SchemeModeCase{0, 2, true, false, false, true},
                                         SchemeModeCase{0, 5, true, true, false, false},
                                         SchemeModeCase{0, 3, false, true, false, false},
                                         SchemeModeCase{1, 2, true, false, true, false},
                                         SchemeModeCase{1, 1, false, true, false, true}));

TEST(DispatchDayNightOwnership, WithOneUserSchemeTheFactorySetIsNotWritten) {
    // Scheme 1 is then the factory set: keeping it "in step" would overwrite
    // the defaults.
    TestRoot objRoot;
    ISensorController objCtrl;
    // One user scheme means sets 0 and 1 only. With four schemes the same call would also write 40
    // to set 1.
    Peer::layOut(objCtrl, 1, kSet);
    Peer::curScheme(objCtrl) = 0;
    Peer::dnScheme(objCtrl) = true;
    KeyVal stRecord = {KEY_DTN_THR, 40};
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, objCtrl.setParameters(&stRecord, 1, true));
    flushedStdout();
    EXPECT_EQ(40u, Peer::value(objCtrl, 0, KEY_DTN_THR));
    // Still the 20 from kSet.
    EXPECT_EQ(20u, Peer::value(objCtrl, 1, KEY_DTN_THR));
}

// A key without a map entry reaches the IA library under its own number, and
// for record commands the library reads (or writes) a whole record there: the
// value travels in a record of the library's largest size, the value in its
// first word and nothing of the caller's memory behind it.
struct RecordKeyCase {
    int cmd;
    int result;  // of a set with the stand-in as it is
};
void PrintTo(const RecordKeyCase& p_stCase, std::ostream* p_pOs) { *p_pOs << "command " << p_stCase.cmd; }

// Has no SetUp: the test lays out its own controller.
class UnknownRecordKey : public testing::TestWithParam<RecordKeyCase> {};

TEST_P(UnknownRecordKey, ReachesTheIaLibraryInAWholeZeroedRecord) {
    TestRoot objRoot;
    ISensorController objCtrl;
    Peer::layOut(objCtrl, kSchemes, kSet);
    Peer::curScheme(objCtrl) = 0;
    const int nCmd = GetParam().cmd;
    captureOutput([&] {
        // Covers both ways in, the single key and the string. The values 7 and 8 tell the two
        // calls apart below.
        EXPECT_EQ(GetParam().result, objCtrl.setParameter(nCmd, 7, true));
        // In the string setter the next pair's record follows in the scratch array.
        EXPECT_EQ(GetParam().result, objCtrl.setParameters("(" + std::to_string(nCmd) + ",8)(34,51)", false));
    });
    // Picks out the sets of this command, so the pair (34,51) does not count. Two are expected
    // even for 4112, where both are refused after reaching the library.
    const std::vector<iasim::Call> vecCalls = iaSets(0, nCmd);
    // ASSERT rather than EXPECT, because the checks below mean nothing with a wrong number of
    // calls.
    ASSERT_EQ(2u, vecCalls.size());
    for (size_t i = 0; i < vecCalls.size(); ++i) {
        EXPECT_EQ(static_cast<int>(7 + i), vecCalls[i].value());
        // More than the four bytes of the value must have arrived; otherwise the loop below would
        // have no word to check.
        ASSERT_GT(vecCalls[i].data.size(), 4u);
        // Starts at word 1, as word 0 is the value. A 34 or 51 found here would come from the
        // neighbouring pair.
        for (size_t w = 1; 4 * w < vecCalls[i].data.size(); ++w) EXPECT_EQ(0, vecCalls[i].word(w)) << "word " << w;
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, UnknownRecordKey,
                         testing::Values(RecordKeyCase{178, 0}, RecordKeyCase{2496, 0}, RecordKeyCase{2816, 0},
                                         RecordKeyCase{4112, -4112}));
