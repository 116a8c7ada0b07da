// The key-command map: its order, its IA commands, its handlers and names, the
// copy init makes of it, the lookup, and the small key tables beside it.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ControllerPeer.h"
#include "ISensorController.h"
#include "KeyCmdMap.h"
#include "../bench/MapKeys.h"
#include "TestRoot.h"
#include "TestUtil.h"

namespace {

// Keys in map order: the order lookups search them in.
const u32 kExpectedOrder[] = {
    8240, 34, 2337, 2353, 2321, 96, 16, 49, 50, 51, 52, 55, 56, 57, 65, 66, 80, 81, 82, 83, 17, 18, 768, 770,
    771, 144, 147, 160, 161, 162, 163, 164, 165, 166, 167, 155, 170, 171, 172, 173, 174, 2304, 2305, 2306,
    2307, 2308, 2309, 2312, 2313, 2368, 2369, 112, 113, 128, 129, 130, 2416, 2417, 2400, 2401, 176, 190, 191,
    192, 193, 2384, 2385, 2386, 145, 146, 154, 149, 150, 151, 152, 1536, 1537, 1538, 1539, 1616, 1570, 1569,
    1553, 1554, 1584, 1571, 8104, 8100, 8101, 8102, 8103, 8105, 8000, 8001, 8002, 8003, 8004, 10, 11, 13,
    1552, 1568, 2432, 2433, 2434, 2435, 2436, 2437, 2438, 2439, 2497, 2512, 2528, 2560, 8201, 8202, 8203,
    8209, 8204, 8205, 8206, 8207, 8208, 8211, 8212, 8217, 8231, 9000, 9001, 9002, 9003, 9004, 9005, 9101,
    9102, 9103, 9104, 9105, 9106, 9201, 9202, 9203, 9204, 9205, 9206, 9301, 9302, 9303, 9304, 9305, 9306,
    9401, 9402, 9403, 9404, 9405, 9406, 168, 175, 200, 203, 224, 2048, 2064, 772, 773,
};
// The first table test indexes this array with the row number up to KEY_CMD_MAP_SIZE, so a key
// added to the map needs its place here and the 166 raised with it. Row 165, key 773, is the last
// one.
static_assert(sizeof(kExpectedOrder) / sizeof(kExpectedOrder[0]) == 166, "expected order lists 166 keys");

// Keys applied through an IA command other than their own number.
const std::map<u32, u32> kIaCmdExceptions = {
    {83, 85}, {17, 83}, {18, 84}, {170, 168}, {171, 169}, {172, 170}, {173, 171}, {174, 172}, {2497, 2464},
};

// Rows for these twelve keys are expected to hold a null handler, the handler name "NULL" and IA
// command 0. specialHandlers and the IA command test both read this set, so a key that gains a
// handler is taken out here once.
const std::set<u32> kWithoutHandler = {8000, 8001, 8002, 8003, 8004, 10, 11, 13, 168, 175, 200, 203};

// Ties the routine name used in the expectations to the real member pointer. A table row holds
// both as separate fields, so a row could print one routine and call another; comparing both
// against this map catches that.
const std::map<std::string, keycmd_handler> kHandlers = {
    {"doIaCmd", &ISensorController::doIaCmd},
    {"doIaCmd_User", &ISensorController::doIaCmd_User},
    {"doIaCmdShutter", &ISensorController::doIaCmdShutter},
    {"doIoCrtl", &ISensorController::doIoCrtl},
    {"doHwdr", &ISensorController::doHwdr},
    {"doDIS", &ISensorController::doDIS},
    {"doMirror", &ISensorController::doMirror},
    {"doBeaway", &ISensorController::doBeaway},
    {"doFisheyeRotate", &ISensorController::doFisheyeRotate},
    {"doDNThr", &ISensorController::doDNThr},
    {"doDNTime", &ISensorController::doDNTime},
    {"doImageAdjust", &ISensorController::doImageAdjust},
    {"doIaCmd_PanoTuning", &ISensorController::doIaCmd_PanoTuning},
    {"test_debugParam", &ISensorController::test_debugParam},
};

// Every key routed to a handler other than the plain gateway.
std::map<u32, std::string> specialHandlers() {
    // Keys that are absent from the result are expected to use doIaCmd, and an empty string means
    // the row has no handler at all.
    std::map<u32, std::string> mapOut;
    for (u32 nKey : {17u, 18u, 1539u, 1616u, 1570u, 1569u, 1553u, 1554u, 2497u, 8212u, 8231u})
        mapOut[nKey] = "doIaCmd_User";
    for (u32 nKey : {145u, 146u, 154u}) mapOut[nKey] = "doDNThr";
    for (u32 nKey : {149u, 150u, 151u, 152u}) mapOut[nKey] = "doDNTime";
    for (u32 nKey : {2432u, 2436u, 2439u}) mapOut[nKey] = "doImageAdjust";
    for (u32 nKey : {190u, 191u, 192u, 193u}) mapOut[nKey] = "test_debugParam";
    for (u32 nKey : {8100u, 8101u, 8102u, 8103u, 8105u, 9000u, 9001u, 9002u, 9003u, 9004u, 9005u})
        mapOut[nKey] = "doIaCmd_PanoTuning";
    // Builds the 24 keys 9101 to 9106, 9201 to 9206, 9301 to 9306 and 9401 to 9406. For example,
    // lens 2 and item 3 give 9000 + 200 + 3 = 9203.
    for (u32 nLens = 1; nLens <= 4; ++nLens)
        for (u32 nItem = 1; nItem <= 6; ++nItem) mapOut[9000 + 100 * nLens + nItem] = "doIaCmd_PanoTuning";
    mapOut[2368] = "doHwdr";
    mapOut[2384] = "doMirror";
    mapOut[2385] = "doBeaway";
    mapOut[2386] = "doFisheyeRotate";
    mapOut[2416] = "doDIS";
    mapOut[8104] = "doIoCrtl";
    mapOut[8211] = "doIaCmdShutter";
    for (u32 nKey : kWithoutHandler) mapOut[nKey] = "";
    return mapOut;
}

// Walks the table row by row and returns a pointer into it, or null for an unknown key. It does
// not go through keyCmdPosition, so the expectations built on it do not depend on the lookup under
// test. Callers check for null before they read the row.
const keycmd* tableEntry(u32 p_nKey) {
    for (const keycmd& stEntry : g_astKeyCmdTable)
        if (stEntry.key == p_nKey) return &stEntry;
    return nullptr;
}

}  // namespace

// The position is part of the contract, not just the content: findFromKeyCmdMap returns the row
// number, and the tests further down expect 20 for key 17 and 165 for key 773.
TEST(KeyCmdTable, KeysInMapOrderAndUnique) {
    std::set<u32> setKeys;
    for (u32 i = 0; i < KEY_CMD_MAP_SIZE; ++i) {
        EXPECT_EQ(kExpectedOrder[i], g_astKeyCmdTable[i].key) << "row " << i;
        // insert reports false in second when the key is already in the set, so a repeated key is
        // named at its second row. With a repeat, a search from the start would never reach the
        // later row.
        EXPECT_TRUE(setKeys.insert(g_astKeyCmdTable[i].key).second) << "key " << g_astKeyCmdTable[i].key << " twice";
    }
}

// The benchmark cannot reach the table through libcalvetta.so and keeps a copy
// of its keys for the text that sets every key of the map.
TEST(KeyCmdTable, TheBenchmarksCopyOfTheKeysIsTheTablesInOrder) {
    ASSERT_EQ(KEY_CMD_MAP_SIZE, sizeof(kBenchMapKeys) / sizeof(kBenchMapKeys[0]));
    for (u32 i = 0; i < KEY_CMD_MAP_SIZE; ++i) EXPECT_EQ(g_astKeyCmdTable[i].key, kBenchMapKeys[i]) << "row " << i;
}

// Three rules apply: key 34 sends 34, key 8000 has no handler and holds 0, and key 17 sends 83.
// The set and the exception map share no key, so the order of the two overrides does not matter.
// Keys and IA commands are separate number ranges: 83 is also a key of its own, and that one sends
// 85.
TEST(KeyCmdTable, IaCommandIsTheKeyExceptForTheListedRows) {
    for (const keycmd& stEntry : g_astKeyCmdTable) {
        u32 nExpected = stEntry.key;
        if (kWithoutHandler.count(stEntry.key)) nExpected = 0;
        auto it = kIaCmdExceptions.find(stEntry.key);
        if (it != kIaCmdExceptions.end()) nExpected = it->second;
        EXPECT_EQ(nExpected, stEntry.ia_cmd) << "key " << stEntry.key;
    }
}

TEST(KeyCmdTable, EachEntryNamesItsHandlerAndThePointerMatches) {
    const std::map<u32, std::string> mapSpecial = specialHandlers();
    u32 nWithout = 0;
    for (const keycmd& stEntry : g_astKeyCmdTable) {
        auto it = mapSpecial.find(stEntry.key);
        // A key without an entry in the special list falls back to the plain gateway, so a newly
        // added row is held to doIaCmd until it is listed in specialHandlers.
        const std::string strExpected = it != mapSpecial.end() ? it->second : "doIaCmd";
        if (strExpected.empty()) {
            ++nWithout;
            EXPECT_EQ(nullptr, stEntry.handler) << "key " << stEntry.key;
            EXPECT_STREQ("NULL", stEntry.handler_name) << "key " << stEntry.key;
            continue;
        }
        // The name field holds the full spelling with the ampersand and the class, for example
        // "&ISensorController::doHwdr" for key 2368.
        EXPECT_EQ("&ISensorController::" + strExpected, std::string(stEntry.handler_name)) << "key " << stEntry.key;
        ASSERT_NE(nullptr, stEntry.handler) << "key " << stEntry.key;
        // at throws for a name that kHandlers lacks, so a new routine has to be entered there as
        // well as in specialHandlers.
        EXPECT_TRUE(stEntry.handler == kHandlers.at(strExpected)) << "key " << stEntry.key << " calls another routine";
    }
    // The loop sees just the rows that exist, so a missing row without a handler would pass
    // unnoticed. The count of twelve closes that gap.
    EXPECT_EQ(12u, nWithout);
}

TEST(KeyCmdTable, NamesAreTerminatedUniqueAndAsTheTracesPrintThem) {
    std::set<std::string> setNames;
    for (const keycmd& stEntry : g_astKeyCmdTable) {
        // These two checks are fatal because the string functions below read up to a terminator.
        // Without one inside the field they would run on into the next field or row.
        ASSERT_NE(nullptr, memchr(stEntry.name, '\0', sizeof(stEntry.name))) << "key " << stEntry.key;
        ASSERT_NE(nullptr, memchr(stEntry.handler_name, '\0', sizeof(stEntry.handler_name))) << "key " << stEntry.key;
        EXPECT_TRUE(strncmp(stEntry.name, "KEY_", 4) == 0 || strcmp(stEntry.name, "IA_CMD_UI_SHUTTER_RESET") == 0)
            << stEntry.name;
        // Long names are cut to fit the field, so two names that differ only near their end could
        // become equal. This check works on the names as stored, after the cut.
        EXPECT_TRUE(setNames.insert(stEntry.name).second) << stEntry.name << " twice";
    }
    // A sample of names from across the table. The one for 8101 is exactly 31 characters long and
    // so still fits whole.
    const std::map<u32, std::string> mapNames = {
        {8240, "KEY__DDE_MANUAL_STRG"}, {34, "KEY_BRIGHTNESS"},       {83, "KEY_IRIS_SIZE"},
        {2497, "KEY_SENSOR_FPS"},       {8231, "IA_CMD_UI_SHUTTER_RESET"}, {203, "KEY_WHITE_MANUAL_STRG_INTELL"},
        {773, "KEY_WB_BG"},             {8101, "KEY_MIXSTREAM_DISTANCE_Y_OFFSET"},
    };
    for (const auto& stName : mapNames) {
        const keycmd* pstEntry = tableEntry(stName.first);
        ASSERT_NE(nullptr, pstEntry);
        EXPECT_STREQ(stName.second.c_str(), pstEntry->name);
    }
    // Names longer than the field keep their first 31 characters.
    const std::map<u32, std::string> mapLong = {
        {8104, "KEY_MIXSTREAM_THERMAL_TO_VISION_SYNC_FOV"},
        {8102, "KEY_MIXSTREAM_DISTANCE_WIDTH_OFFSET"},
        {8103, "KEY_MIXSTREAM_DISTANCE_HEIGHT_OFFSET"},
    };
    for (const auto& stName : mapLong) {
        const keycmd* pstEntry = tableEntry(stName.first);
        ASSERT_NE(nullptr, pstEntry);
        // For key 8104 the stored name ends as "KEY_MIXSTREAM_THERMAL_TO_VISION". The cut-off tail
        // is what keeps these names out of the plain comparison above.
        EXPECT_EQ(stName.second.substr(0, 31), std::string(pstEntry->name));
    }
}

TEST(KeyCmdTable, BuildZeroFillsTheRoomAndCopiesTheTableInOrder) {
    std::vector<keycmd> vecMap(KEY_CMD_MAP_CAPACITY);
    // Filling the room with a non-zero pattern first proves that buildKeyCmdMap writes the zeros
    // itself. A fresh vector is already zeroed and would hide a tail that was never cleared.
    memset(static_cast<void*>(vecMap.data()), 0xA5, vecMap.size() * sizeof(keycmd));
    buildKeyCmdMap(vecMap.data());
    for (u32 i = 0; i < KEY_CMD_MAP_SIZE; ++i) {
        EXPECT_EQ(g_astKeyCmdTable[i].key, vecMap[i].key) << "row " << i;
        EXPECT_EQ(g_astKeyCmdTable[i].ia_cmd, vecMap[i].ia_cmd) << "row " << i;
        EXPECT_TRUE(g_astKeyCmdTable[i].handler == vecMap[i].handler) << "row " << i;
        EXPECT_STREQ(g_astKeyCmdTable[i].name, vecMap[i].name) << "row " << i;
        EXPECT_STREQ(g_astKeyCmdTable[i].handler_name, vecMap[i].handler_name) << "row " << i;
    }
    // The rows behind the last entry must come out as key 0, command 0, null handler and empty
    // names, so that nothing left in the memory can look like an entry.
    for (u32 i = KEY_CMD_MAP_SIZE; i < KEY_CMD_MAP_CAPACITY; ++i) {
        EXPECT_EQ(0u, vecMap[i].key);
        EXPECT_EQ(0u, vecMap[i].ia_cmd);
        EXPECT_EQ(nullptr, vecMap[i].handler);
        EXPECT_STREQ("", vecMap[i].name);
        EXPECT_STREQ("", vecMap[i].handler_name);
    }
}

TEST(KeyCmdTable, SmallTablesAgreeWithTheMap) {
    for (const LightTypePair& stPair : g_astLightTypePairs) {
        const keycmd* pstPlain = tableEntry(stPair.nPlainKey);
        ASSERT_NE(nullptr, pstPlain) << stPair.nPlainKey;
        EXPECT_NE(nullptr, pstPlain->handler) << "plain key " << stPair.nPlainKey << " must be dispatchable";
        // The intelligent keys are never dispatched under their own number.
        const keycmd* pstIntell = tableEntry(stPair.nIntelligentKey);
        // An intelligent key may be missing from the table or present without a handler, and both
        // are accepted. What must not happen is a row for it that can be dispatched.
        if (pstIntell != nullptr) {
            EXPECT_EQ(nullptr, pstIntell->handler) << stPair.nIntelligentKey;
        }
        // Comparing addresses shows that either key of a pair leads to the same row of the small
        // table, and that the result points into that table instead of at a copy.
        EXPECT_EQ(&stPair, findLightTypePair(stPair.nPlainKey));
        EXPECT_EQ(&stPair, findLightTypePair(stPair.nIntelligentKey));
    }
    for (u32 nKey : {201u, 202u, 204u, 205u}) EXPECT_EQ(nullptr, tableEntry(nKey)) << nKey;
    // 224 can be dispatched through the map but belongs to no pair, so the pair search has to
    // answer null for it.
    EXPECT_EQ(nullptr, findLightTypePair(224));

    // A store-only key still needs its row in the map; it is the null handler that marks it as not
    // dispatchable.
    for (u32 nKey : g_anStoreOnlyKeys) {
        const keycmd* pstEntry = tableEntry(nKey);
        ASSERT_NE(nullptr, pstEntry) << nKey;
        EXPECT_EQ(nullptr, pstEntry->handler) << nKey;
        EXPECT_TRUE(isStoreOnlyKey(nKey));
    }
    EXPECT_FALSE(isStoreOnlyKey(KEY_SCHEME_MODE));
    EXPECT_FALSE(isStoreOnlyKey(KEY_BRIGHTNESS));

    const std::set<u32> setDayNight(g_anDayNightKeys, g_anDayNightKeys + DAY_NIGHT_KEY_COUNT);
    // Comparing as sets ignores the order of the array. Keys 147 and 154 lie close to these
    // numbers but are not members.
    EXPECT_EQ((std::set<u32>{144, 145, 146, 149, 150, 151, 152}), setDayNight);
    EXPECT_FALSE(isDayNightKey(KEY_DN_SENSITIVITY));
    EXPECT_TRUE(isDayNightKey(KEY_NTD_M));

    std::set<u32> setThermal;
    for (const ThermalChannelKey& stKey : g_astThermalChannelKeys) {
        setThermal.insert(stKey.nKey);
        EXPECT_EQ(&stKey, findThermalChannelKey(stKey.nKey));
    }
    // The loop above only proves that the listed keys are found. This comparison fixes which keys
    // are listed, so an added or dropped one shows up.
    EXPECT_EQ((std::set<u32>{2384, 2416, 8201, 8217}), setThermal);
    EXPECT_EQ(kThermalMirror, findThermalChannelKey(2384)->eRoute);
    EXPECT_EQ(kThermalDIS, findThermalChannelKey(2416)->eRoute);
    EXPECT_EQ(kThermalNotify, findThermalChannelKey(8201)->eRoute);
    EXPECT_EQ(nullptr, findThermalChannelKey(2385));
}

TEST(FindFromKeyCmdMap, HitCopiesTheEntryMissLeavesTheOutputAndTraces) {
    TestRoot objRoot;
    ISensorController objCtrl;
    ISensorControllerPeer::layOut(objCtrl, 2, {{8000, 0}, {8001, 0}, {8002, 0}, {8003, 24}, {8004, 0}});
    keycmd* pMap = ISensorControllerPeer::keyCmdMap(objCtrl);

    keycmd stOut{};
    // The return value is the row number, not a status: key 17 stands in row 20, counted from 0. A
    // caller therefore has to treat 0 as a hit and test for -1.
    EXPECT_EQ(20, objCtrl.findFromKeyCmdMap(pMap, KEY_IRIS_UP, stOut));
    EXPECT_EQ(17u, stOut.key);
    EXPECT_EQ(83u, stOut.ia_cmd);
    EXPECT_TRUE(stOut.handler == &ISensorController::doIaCmd_User);
    EXPECT_STREQ("KEY_IRIS_UP", stOut.name);
    EXPECT_STREQ("&ISensorController::doIaCmd_User", stOut.handler_name);
    EXPECT_EQ(165, objCtrl.findFromKeyCmdMap(pMap, KEY_WB_BG, stOut));

    objRoot.setDebugFile({"6"});
    // Taken after the hit on the last row, so stOut holds real content that a miss could damage.
    const keycmd stBefore = stOut;
    testing::internal::CaptureStdout();
    EXPECT_EQ(-1, objCtrl.findFromKeyCmdMap(pMap, 201, stOut));
    const std::string strOut = flushedStdout();
    // The whole output is compared, escape sequences included, so an additional trace or a changed
    // spelling fails here.
    EXPECT_EQ("\x1b[0m\x1b[0mcand not find key-cmd while key=201\n\x1b[0m", strOut);
    EXPECT_EQ(stBefore.key, stOut.key);
    EXPECT_STREQ(stBefore.name, stOut.name);

    // The zero-filled room behind the 166 entries is not searched.
    EXPECT_EQ(-1, objCtrl.findFromKeyCmdMap(pMap, 0, stOut));
}

// The map every controller reads is looked up through a hash; every key of
// the map, unknown keys and the zero-filled room must give the entry a search
// from the start gives, for every count of entries searched.
TEST(FindFromKeyCmdMap, LookupFindsWhatASearchOfTheMapFinds) {
    // The expected positions come from a copy built separately, so a damaged shared map cannot
    // confirm itself.
    std::vector<keycmd> vecCopy(KEY_CMD_MAP_CAPACITY);
    buildKeyCmdMap(vecCopy.data());
    // Key 0 matches the zeroed room, so it is found at 166 when the whole capacity is searched and
    // not found for smaller counts. 0x10000 equals 0 in its low 16 bits, which would expose a
    // lookup that shortens the key.
    std::vector<u32> vecKeys = {0, 1, 201, 202, 7777, 9999, 0xFFFF, 0x10000, 0xFFFFFFFFu};
    for (const keycmd& stEntry : g_astKeyCmdTable) vecKeys.push_back(stEntry.key);
    // The counts cut the map at telling places: 0 searches nothing, 1 sees just key 8240, 20 ends
    // right before key 17 in row 20, and 165 leaves out the last key, 773.
    for (u32 nSum : {0u, 1u, 20u, 100u, 165u, KEY_CMD_MAP_SIZE, KEY_CMD_MAP_CAPACITY}) {
        for (u32 nKey : vecKeys) {
            // The inner loop stops at the first match, which sets the rule for repeated keys such
            // as the zeros at the end: the lowest position wins.
            int nExpected = -1;
            for (u32 i = 0; i < nSum && nExpected < 0; ++i)
                if (vecCopy[i].key == nKey) nExpected = static_cast<int>(i);
            EXPECT_EQ(nExpected, keyCmdPosition(sharedKeyCmdMap(), nSum, nKey)) << "sum " << nSum << " key " << nKey;
            // The same answer is required for a map at another address, so a caller may pass its
            // own copy instead of the shared one.
            EXPECT_EQ(nExpected, keyCmdPosition(vecCopy.data(), nSum, nKey)) << "sum " << nSum << " key " << nKey;
        }
    }
    EXPECT_EQ(-1, keyCmdPosition(nullptr, KEY_CMD_MAP_SIZE, KEY_BRIGHTNESS));
}

// Every controller reads the one shared map; it is the table, unchanged by use.
TEST(FindFromKeyCmdMap, ControllersShareTheMap) {
    TestRoot objRoot;
    ISensorController objFirst;
    ISensorController objSecond;
    const std::vector<KeyVal> vecSet = {{8000, 0}, {8001, 0}, {8002, 0}, {8003, 24}, {8004, 0}, {34, 50}};
    ISensorControllerPeer::layOut(objFirst, 1, vecSet);
    ISensorControllerPeer::layOut(objSecond, 2, vecSet);
    EXPECT_EQ(sharedKeyCmdMap(), ISensorControllerPeer::keyCmdMap(objFirst));
    EXPECT_EQ(sharedKeyCmdMap(), ISensorControllerPeer::keyCmdMap(objSecond));
    EXPECT_EQ(KEY_CMD_MAP_SIZE, ISensorControllerPeer::keyCmdSum(objFirst));
    // Tearing one controller down clears its own pointer to the map and must leave the map itself
    // alone, because the lookup through the second controller follows right after.
    ISensorControllerPeer::tearDown(objFirst);
    EXPECT_EQ(nullptr, ISensorControllerPeer::keyCmdMap(objFirst));
    keycmd stOut{};
    EXPECT_EQ(1, objSecond.findFromKeyCmdMap(ISensorControllerPeer::keyCmdMap(objSecond), KEY_BRIGHTNESS, stOut));
    std::vector<keycmd> vecCopy(KEY_CMD_MAP_CAPACITY);
    buildKeyCmdMap(vecCopy.data());
    // Compares raw bytes over the whole capacity, zeroed tail included, so a write to the shared
    // map during the layouts, the teardown or the lookup would show.
    EXPECT_EQ(0, memcmp(vecCopy.data(), sharedKeyCmdMap(), KEY_CMD_MAP_CAPACITY * sizeof(keycmd)));
}
