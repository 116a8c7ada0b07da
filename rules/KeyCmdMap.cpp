// The key-command map: for every key the IA command that applies it, the
// handler that sends it and the two names the traces print. Rows in map order;
// a key's position is its search order. Each row is made from the key's
// enumerator, so its number and its traced name are one. Most keys are their
// own IA command; the exceptions (the iris size and buttons, the white-light
// keys and the sensor frame rate) name theirs (IaCommands.h). Entries without
// a handler are the store-only keys, the scheme mode and the intelligent
// light-type keys, which the dispatch settles before it looks at the map.
//
// The key lists that the dispatch and the other rules consult follow the map.
#include "KeyCmdMap.h"

#include <algorithm>

#include "IaCommands.h"
#include "KeySlots.h"

namespace {

// A name field holds 31 characters and its terminator; longer names are cut
// there (three keys: KEY_MIXSTREAM_THERMAL_TO_VISION_SYNC_FOV and
// KEY_MIXSTREAM_DISTANCE_WIDTH_OFFSET / _HEIGHT_OFFSET).
template <size_t N>
constexpr void copyName(char (&p_szField)[N], const char* p_szName) {
    size_t i = 0;
    for (; i + 1 < N && p_szName[i] != '\0'; ++i) p_szField[i] = p_szName[i];
    for (; i < N; ++i) p_szField[i] = '\0';
}

constexpr keycmd keyCmdRow(u32 p_nKey, const char* p_szName, u32 p_nIaCmd, keycmd_handler p_pHandler,
                           const char* p_szHandlerName) {
    keycmd stRow{};
    stRow.key = p_nKey;
    stRow.ia_cmd = p_nIaCmd;
    stRow.handler = p_pHandler;
    copyName(stRow.name, p_szName);
    copyName(stRow.handler_name, p_szHandlerName);
    return stRow;
}

}  // namespace

// KEYCMD: the key is its own IA command; KEYCMD_VIA: the IA command is cmd;
// KEYCMD_NONE: stored only.
#define KEYCMD_VIA(key, cmd, fn) keyCmdRow(key, #key, cmd, &ISensorController::fn, "&ISensorController::" #fn)
#define KEYCMD(key, fn) KEYCMD_VIA(key, key, fn)
#define KEYCMD_NONE(key) keyCmdRow(key, #key, 0, nullptr, "NULL")

const keycmd g_astKeyCmdTable[KEY_CMD_MAP_SIZE] = {
    KEYCMD(KEY__DDE_MANUAL_STRG, doIaCmd),  // 0
    KEYCMD(KEY_BRIGHTNESS, doIaCmd),
    KEYCMD(KEY_SATURATION, doIaCmd),
    KEYCMD(KEY_CONTRAST, doIaCmd),
    KEYCMD(KEY_SHARPNESS, doIaCmd),
    KEYCMD(KEY_METER_AREA, doIaCmd),
    KEYCMD(KEY_EXPOSE_MODE, doIaCmd),
    KEYCMD(KEY_MAX_SHUTTER, doIaCmd),
    KEYCMD(KEY_FIX_SHUTTER, doIaCmd),
    KEYCMD(KEY_MIN_SHUTTER, doIaCmd),
    KEYCMD(KEY_TRAFFIC_LEVEL, doIaCmd),  // 10
    KEYCMD(KEY_MIN_SHUTTER_NIGHT, doIaCmd),
    KEYCMD(KEY_MAX_SHUTTER_NIGHT, doIaCmd),
    KEYCMD(KEY_MAX_GAIN_NIGHT, doIaCmd),
    KEYCMD(KEY_MAX_GAIN, doIaCmd),
    KEYCMD(KEY_FIX_GAIN, doIaCmd),
    KEYCMD(KEY_IRIS_SWITCH, doIaCmd),
    KEYCMD(KEY_IRIS_SPEED, doIaCmd),
    KEYCMD(KEY_IRIS_POSITION, doIaCmd),
    KEYCMD_VIA(KEY_IRIS_SIZE, IA_CMD_IRIS_SIZE, doIaCmd),
    KEYCMD_VIA(KEY_IRIS_UP, IA_CMD_IRIS_UP, doIaCmd_User),  // 20
    KEYCMD_VIA(KEY_IRIS_DOWN, IA_CMD_IRIS_DOWN, doIaCmd_User),
    KEYCMD(KEY_WB_MODE, doIaCmd),
    KEYCMD(KEY_R_GAIN, doIaCmd),
    KEYCMD(KEY_B_GAIN, doIaCmd),
    KEYCMD(KEY_DN_MODE, doIaCmd),
    KEYCMD(KEY_DELAY, doIaCmd),
    KEYCMD(KEY_IR_SWITCH, doIaCmd),
    KEYCMD(KEY_IR_MODE, doIaCmd),
    KEYCMD(KEY_IR_AUTO_STRG_NEAR, doIaCmd),
    KEYCMD(KEY_IR_MANUAL_STRG_NEAR, doIaCmd),  // 30
    KEYCMD(KEY_IR_AUTO_STRG_MEDIUM, doIaCmd),
    KEYCMD(KEY_IR_MANUAL_STRG_MEDIUM, doIaCmd),
    KEYCMD(KEY_IR_AUTO_STRG_FAR, doIaCmd),
    KEYCMD(KEY_IR_MANUAL_STRG_FAR, doIaCmd),
    KEYCMD(KEY_IR_ANTI_OVEREXP, doIaCmd),
    KEYCMD_VIA(KEY_WHITE_SWITCH, IA_CMD_WHITE_SWITCH, doIaCmd),
    KEYCMD_VIA(KEY_WHITE_MODE, IA_CMD_WHITE_MODE, doIaCmd),
    KEYCMD_VIA(KEY_WHITE_MANUAL_STRG, IA_CMD_WHITE_MANUAL_STRG, doIaCmd),
    KEYCMD_VIA(KEY_WHITE_MANUAL_STRG_MEDIUM, IA_CMD_WHITE_MANUAL_STRG_MEDIUM, doIaCmd),
    KEYCMD_VIA(KEY_WHITE_MANUAL_STRG_FAR, IA_CMD_WHITE_MANUAL_STRG_FAR, doIaCmd),  // 40
    KEYCMD(KEY_2D_NR_SWITCH, doIaCmd),
    KEYCMD(KEY_2D_NR_MODE, doIaCmd),
    KEYCMD(KEY_2D_NR_STRG_A, doIaCmd),
    KEYCMD(KEY_2D_NR_STRG_M, doIaCmd),
    KEYCMD(KEY_3D_NR_SWITCH, doIaCmd),
    KEYCMD(KEY_3D_NR_MODE, doIaCmd),
    KEYCMD(KEY_3D_NR_STRG_A, doIaCmd),
    KEYCMD(KEY_3D_NR_STRG_M, doIaCmd),
    KEYCMD(KEY_WDR_MODE, doHwdr),
    KEYCMD(KEY_WDR_STRG, doIaCmd),  // 50
    KEYCMD(KEY_HLC_SWITCH, doIaCmd),
    KEYCMD(KEY_HLC_STRG, doIaCmd),
    KEYCMD(KEY_BLC_SWITCH, doIaCmd),
    KEYCMD(KEY_BLC_MODE, doIaCmd),
    KEYCMD(KEY_BLC_STRG, doIaCmd),
    KEYCMD(KEY_ANTI_SHAKE_SWITCH, doDIS),
    KEYCMD(KEY_ANTI_SHAKE_STRG, doIaCmd),
    KEYCMD(KEY_DEFLG_SWITCH, doIaCmd),
    KEYCMD(KEY_DEFLG_STRG, doIaCmd),
    KEYCMD(KEY_IN_OUT_SIDE, doIaCmd),  // 60
    KEYCMD(KEY_TEST_PARAM1, test_debugParam),
    KEYCMD(KEY_TEST_PARAM2, test_debugParam),
    KEYCMD(KEY_TEST_PARAM3, test_debugParam),
    KEYCMD(KEY_TEST_PARAM4, test_debugParam),
    KEYCMD(KEY_MIRROR, doMirror),
    KEYCMD(KEY_BEAWAY, doBeaway),
    KEYCMD(KEY_FISHEYE_ROTATE, doFisheyeRotate),
    KEYCMD(KEY_DTN_THR, doDNThr),
    KEYCMD(KEY_NTD_THR, doDNThr),
    KEYCMD(KEY_DN_SENSITIVITY, doDNThr),  // 70
    KEYCMD(KEY_DTN_H, doDNTime),
    KEYCMD(KEY_DTN_M, doDNTime),
    KEYCMD(KEY_NTD_H, doDNTime),
    KEYCMD(KEY_NTD_M, doDNTime),
    KEYCMD(KEY_AUTO_FOCUS_MODE, doIaCmd),
    KEYCMD(KEY_AUTO_FOCUS_NEAR_LIMIT, doIaCmd),
    KEYCMD(KEY_AUTO_FOCUS_SENSITIVITY, doIaCmd),
    KEYCMD(KEY_AUTO_FOCUS_ONCE, doIaCmd_User),
    KEYCMD(KEY_LENS_RESET, doIaCmd_User),
    KEYCMD(KEY_ZOOM_OUT, doIaCmd_User),  // 80
    KEYCMD(KEY_ZOOM_IN, doIaCmd_User),
    KEYCMD(KEY_FOCUS_NEAR, doIaCmd_User),
    KEYCMD(KEY_FOCUS_FAR, doIaCmd_User),
    KEYCMD(KEY_DIGITAL_ZOOM, doIaCmd),
    KEYCMD(KEY_MZOOM_SPEED, doIaCmd),
    KEYCMD(KEY_MIXSTREAM_THERMAL_TO_VISION_SYNC_FOV, doIoCrtl),
    KEYCMD(KEY_MIXSTREAM_DISTANCE, doIaCmd_PanoTuning),
    KEYCMD(KEY_MIXSTREAM_DISTANCE_Y_OFFSET, doIaCmd_PanoTuning),
    KEYCMD(KEY_MIXSTREAM_DISTANCE_WIDTH_OFFSET, doIaCmd_PanoTuning),
    KEYCMD(KEY_MIXSTREAM_DISTANCE_HEIGHT_OFFSET, doIaCmd_PanoTuning),
    KEYCMD(KEY_MIXSTREAM_TYPE, doIaCmd_PanoTuning),
    KEYCMD_NONE(KEY_SCHEME_MODE),
    KEYCMD_NONE(KEY_SCHEME_START_HOUR),
    KEYCMD_NONE(KEY_SCHEME_START_MIN),
    KEYCMD_NONE(KEY_SCHEME_END_HOUR),
    KEYCMD_NONE(KEY_SCHEME_END_MIN),
    KEYCMD_NONE(KEY_EMPTY1),
    KEYCMD_NONE(KEY_EMPTY2),
    KEYCMD_NONE(KEY_EMPTY3),
    KEYCMD(KEY_MF_POSITION, doIaCmd),  // 100
    KEYCMD(KEY_MZ_POSITION, doIaCmd),
    KEYCMD(KEY_CAP_OFF_ADJ_DIRECTION, doImageAdjust),
    KEYCMD(KEY_CAP_OFF_ADJ_STEP, doIaCmd),
    KEYCMD(KEY_CAP_OFF_ADJ_H_MIN, doIaCmd),
    KEYCMD(KEY_CAP_OFF_ADJ_H_MAX, doIaCmd),
    KEYCMD(KEY_CAP_OFF_ADJ_H_CUR, doImageAdjust),
    KEYCMD(KEY_CAP_OFF_ADJ_V_MIN, doIaCmd),
    KEYCMD(KEY_CAP_OFF_ADJ_V_MAX, doIaCmd),
    KEYCMD(KEY_CAP_OFF_ADJ_V_CUR, doImageAdjust),
    KEYCMD_VIA(KEY_SENSOR_FPS, IA_CMD_SENSOR_FPS, doIaCmd_User),  // 110
    KEYCMD(KEY_FREEZE, doIaCmd),
    KEYCMD(KEY_GAMMA, doIaCmd),
    KEYCMD(KEY_DN_AF_MODE, doIaCmd),
    KEYCMD(KEY_NONE_COLOR_MODE, doIaCmd),
    KEYCMD(KEY_DVE_MODE, doIaCmd),
    KEYCMD(KEY_AUTO_TIME, doIaCmd),
    KEYCMD(KEY_AUTO_TEMPR, doIaCmd),
    KEYCMD(KEY_CONTROL_FFC_MODE, doIaCmd),
    KEYCMD(KEY_IMAGES_ADJUST, doIaCmd),
    KEYCMD(KEY_IMAGES_REGULATE, doIaCmd),  // 120
    KEYCMD(KEY_FOCUS_SPEED_LEVEL, doIaCmd),
    KEYCMD(KEY_DVE_TYPE, doIaCmd),
    KEYCMD(KEY_SHUTTER_ADJUST, doIaCmdShutter),
    KEYCMD(KEY_BACKGROUND_ADJUST, doIaCmd_User),
    KEYCMD(KEY_TEMPERATURE_STRIP_SWITCH, doIaCmd),
    KEYCMD(IA_CMD_UI_SHUTTER_RESET, doIaCmd_User),
    KEYCMD(KEY_PANO_STITCH_DIST, doIaCmd_PanoTuning),
    KEYCMD(KEY_PANO_SAVE, doIaCmd_PanoTuning),
    KEYCMD(KEY_PANO_RESET, doIaCmd_PanoTuning),
    KEYCMD(KEY_PANO_PREVIEW, doIaCmd_PanoTuning),  // 130
    KEYCMD(KEY_PANO_ADJUST_EN, doIaCmd_PanoTuning),
    KEYCMD(KEY_PANO_ID, doIaCmd_PanoTuning),
    KEYCMD(KEY_PANO_ADJUST_EN_1, doIaCmd_PanoTuning),
    KEYCMD(KEY_PANO_YAW_1, doIaCmd_PanoTuning),
    KEYCMD(KEY_PANO_PITCH_1, doIaCmd_PanoTuning),
    KEYCMD(KEY_PANO_ROLL_1, doIaCmd_PanoTuning),
    KEYCMD(KEY_PANO_OFFSETX_1, doIaCmd_PanoTuning),
    KEYCMD(KEY_PANO_OFFSETY_1, doIaCmd_PanoTuning),
    KEYCMD(KEY_PANO_ADJUST_EN_2, doIaCmd_PanoTuning),
    KEYCMD(KEY_PANO_YAW_2, doIaCmd_PanoTuning),  // 140
    KEYCMD(KEY_PANO_PITCH_2, doIaCmd_PanoTuning),
    KEYCMD(KEY_PANO_ROLL_2, doIaCmd_PanoTuning),
    KEYCMD(KEY_PANO_OFFSETX_2, doIaCmd_PanoTuning),
    KEYCMD(KEY_PANO_OFFSETY_2, doIaCmd_PanoTuning),
    KEYCMD(KEY_PANO_ADJUST_EN_3, doIaCmd_PanoTuning),
    KEYCMD(KEY_PANO_YAW_3, doIaCmd_PanoTuning),
    KEYCMD(KEY_PANO_PITCH_3, doIaCmd_PanoTuning),
    KEYCMD(KEY_PANO_ROLL_3, doIaCmd_PanoTuning),
    KEYCMD(KEY_PANO_OFFSETX_3, doIaCmd_PanoTuning),
    KEYCMD(KEY_PANO_OFFSETY_3, doIaCmd_PanoTuning),  // 150
    KEYCMD(KEY_PANO_ADJUST_EN_4, doIaCmd_PanoTuning),
    KEYCMD(KEY_PANO_YAW_4, doIaCmd_PanoTuning),
    KEYCMD(KEY_PANO_PITCH_4, doIaCmd_PanoTuning),
    KEYCMD(KEY_PANO_ROLL_4, doIaCmd_PanoTuning),
    KEYCMD(KEY_PANO_OFFSETX_4, doIaCmd_PanoTuning),
    KEYCMD(KEY_PANO_OFFSETY_4, doIaCmd_PanoTuning),
    KEYCMD_NONE(KEY_IR_MODE_INTELL),
    KEYCMD_NONE(KEY_WHITE_MODE_INTELL),
    KEYCMD_NONE(KEY_IR_MANUAL_STRG_NEAR_INTELL),
    KEYCMD_NONE(KEY_WHITE_MANUAL_STRG_INTELL),  // 160
    KEYCMD(KEY_LIGHT_TYPE, doIaCmd),
    KEYCMD(KEY_LDC_SWITCH, doIaCmd),
    KEYCMD(KEY_LDC_STRG, doIaCmd),
    KEYCMD(KEY_WB_RG, doIaCmd),
    KEYCMD(KEY_WB_BG, doIaCmd),
};

#undef KEYCMD
#undef KEYCMD_VIA
#undef KEYCMD_NONE

static_assert(sizeof(g_astKeyCmdTable) / sizeof(g_astKeyCmdTable[0]) == KEY_CMD_MAP_SIZE,
              "the key-command map has 166 entries");
static_assert(KEY_CMD_MAP_SIZE <= KEY_CMD_MAP_CAPACITY, "the map fits the room init gives it");

void buildKeyCmdMap(keycmd* p_pMap) {
    std::fill(p_pMap, p_pMap + KEY_CMD_MAP_CAPACITY, keycmd{});
    std::copy(g_astKeyCmdTable, g_astKeyCmdTable + KEY_CMD_MAP_SIZE, p_pMap);
}

namespace {

// The shared map and a hash of each key to its first entry, built together on
// first use, by whichever thread comes first.
struct SharedKeyCmdMap {
    keycmd astMap[KEY_CMD_MAP_CAPACITY];
    u16 anSlots[kKeySlotCount];

    SharedKeyCmdMap() : astMap(), anSlots() {
        static_assert(KEY_CMD_MAP_CAPACITY <= kKeySlotMaxEntries, "the hash holds every entry of the map");
        buildKeyCmdMap(astMap);
        clearKeySlots(anSlots);
        for (u32 i = 0; i < KEY_CMD_MAP_CAPACITY; ++i) enterKeySlot(anSlots, astMap[i].key, static_cast<u16>(i), keyAt());
    }

    int position(u32 p_nSum, u32 p_nKey) const {
        const int nPos = findKeySlot(anSlots, p_nKey, keyAt());
        return nPos >= 0 && static_cast<u32>(nPos) < p_nSum ? nPos : -1;
    }

private:
    // The hash compares against the map itself.
    struct KeyAt {
        const keycmd* pstMap;
        u32 operator()(u16 p_nEntry) const { return pstMap[p_nEntry].key; }
    };
    KeyAt keyAt() const { return KeyAt{astMap}; }
};

SharedKeyCmdMap& sharedMap() {
    static SharedKeyCmdMap s_objMap;
    return s_objMap;
}

}  // namespace

keycmd* sharedKeyCmdMap() { return sharedMap().astMap; }

int keyCmdPosition(const keycmd* p_pMap, u32 p_nSum, u32 p_nKey) {
    if (nullptr == p_pMap) return -1;
    const SharedKeyCmdMap& objShared = sharedMap();
    // Entries beyond the room are never searched.
    if (p_pMap == objShared.astMap && p_nSum <= KEY_CMD_MAP_CAPACITY) return objShared.position(p_nSum, p_nKey);
    for (u32 i = 0; i < p_nSum; ++i)
        if (p_pMap[i].key == p_nKey) return static_cast<int>(i);
    return -1;
}

namespace {

template <size_t N>
bool listHolds(const u32 (&p_anKeys)[N], u32 p_nKey) {
    return std::find(p_anKeys, p_anKeys + N, p_nKey) != p_anKeys + N;
}

template <class Entry, size_t N, class Match>
const Entry* firstEntry(const Entry (&p_astTable)[N], Match p_fnMatch) {
    const Entry* pstEnd = p_astTable + N;
    const Entry* pstFound = std::find_if(p_astTable, pstEnd, p_fnMatch);
    return pstFound != pstEnd ? pstFound : nullptr;
}

}  // namespace

// While the current scheme's KEY_LIGHT_TYPE is 2 only the intelligent keys
// take effect, otherwise only the plain ones.
const LightTypePair g_astLightTypePairs[LIGHT_TYPE_PAIR_COUNT] = {
    {KEY_IR_MODE, KEY_IR_MODE_INTELL},
    {KEY_WHITE_MODE, KEY_WHITE_MODE_INTELL},
    {KEY_IR_MANUAL_STRG_NEAR, KEY_IR_MANUAL_STRG_NEAR_INTELL},
    {KEY_IR_MANUAL_STRG_MEDIUM, KEY_IR_MANUAL_STRG_MEDIUM_INTELL},
    {KEY_IR_MANUAL_STRG_FAR, KEY_IR_MANUAL_STRG_FAR_INTELL},
    {KEY_WHITE_MANUAL_STRG, KEY_WHITE_MANUAL_STRG_INTELL},
    {KEY_WHITE_MANUAL_STRG_MEDIUM, KEY_WHITE_MANUAL_STRG_MEDIUM_INTELL},
    {KEY_WHITE_MANUAL_STRG_FAR, KEY_WHITE_MANUAL_STRG_FAR_INTELL},
};

namespace {

// The smallest and largest key of the pairs: every other key is no pair's,
// without a look at the table (the dispatch asks for every record).
struct KeyBounds {
    u32 nLowest;
    u32 nHighest;
};

KeyBounds lightTypePairBounds() {
    KeyBounds stBounds = {g_astLightTypePairs[0].nPlainKey, g_astLightTypePairs[0].nPlainKey};
    for (const LightTypePair& stPair : g_astLightTypePairs) {
        for (u32 nKey : {stPair.nPlainKey, stPair.nIntelligentKey}) {
            stBounds.nLowest = std::min(stBounds.nLowest, nKey);
            stBounds.nHighest = std::max(stBounds.nHighest, nKey);
        }
    }
    return stBounds;
}

const KeyBounds g_stLightTypePairBounds = lightTypePairBounds();

}  // namespace

const LightTypePair* findLightTypePair(u32 p_nKey) {
    if (p_nKey < g_stLightTypePairBounds.nLowest || p_nKey > g_stLightTypePairBounds.nHighest) return nullptr;
    return firstEntry(g_astLightTypePairs, [p_nKey](const LightTypePair& p_stPair) {
        return p_stPair.nPlainKey == p_nKey || p_stPair.nIntelligentKey == p_nKey;
    });
}

const u32 g_anStoreOnlyKeys[STORE_ONLY_KEY_COUNT] = {
    KEY_EMPTY1,           KEY_EMPTY2,          KEY_EMPTY3,         KEY_SCHEME_START_HOUR,
    KEY_SCHEME_START_MIN, KEY_SCHEME_END_HOUR, KEY_SCHEME_END_MIN,
};

bool isStoreOnlyKey(u32 p_nKey) { return listHolds(g_anStoreOnlyKeys, p_nKey); }

const ThermalChannelKey g_astThermalChannelKeys[THERMAL_CHANNEL_KEY_COUNT] = {
    {KEY_MIRROR, kThermalMirror},
    {KEY_ANTI_SHAKE_SWITCH, kThermalDIS},
    {KEY_NONE_COLOR_MODE, kThermalNotify},
    {KEY_TEMPERATURE_STRIP_SWITCH, kThermalNotify},
};

const ThermalChannelKey* findThermalChannelKey(u32 p_nKey) {
    return firstEntry(g_astThermalChannelKeys,
                      [p_nKey](const ThermalChannelKey& p_stKey) { return p_stKey.nKey == p_nKey; });
}

// KEY_DN_SENSITIVITY is not among them: every scheme applies its own.
const u32 g_anDayNightKeys[DAY_NIGHT_KEY_COUNT] = {
    KEY_DN_MODE, KEY_DTN_THR, KEY_NTD_THR, KEY_DTN_H, KEY_DTN_M, KEY_NTD_H, KEY_NTD_M,
};

bool isDayNightKey(u32 p_nKey) { return listHolds(g_anDayNightKeys, p_nKey); }

namespace {

const u32 kStyleOverrideKeys[] = {KEY_MAX_SHUTTER,       KEY_FIX_SHUTTER,       KEY_MIN_SHUTTER,
                                  KEY_MIN_SHUTTER_NIGHT, KEY_MAX_SHUTTER_NIGHT, KEY_AUTO_FOCUS_NEAR_LIMIT};

const u32 kUncachedIrKeys[] = {KEY_IR_SWITCH, KEY_IR_MODE, KEY_IR_MANUAL_STRG_NEAR, KEY_IR_MANUAL_STRG_MEDIUM,
                               KEY_IR_MANUAL_STRG_FAR};

}  // namespace

bool isStyleOverrideKey(u32 p_nKey) { return listHolds(kStyleOverrideKeys, p_nKey); }

bool isRangeKey(u32 p_nKey) { return KEY_IRIS_POSITION == p_nKey || isStyleOverrideKey(p_nKey); }

bool isUncachedIrKey(u32 p_nKey) { return listHolds(kUncachedIrKeys, p_nKey); }

const KeyVal g_astLprNightValues[LPR_NIGHT_VALUE_COUNT] = {
    {KEY_DN_MODE, 0}, {KEY_MAX_SHUTTER, 18}, {KEY_MIN_SHUTTER, 20},
    {KEY_METER_AREA, 1}, {KEY_IR_MODE, 2}, {KEY_IR_MANUAL_STRG_NEAR, 40},
};

u32 exclusiveCompensationKey(u32 p_nKey) {
    if (KEY_HLC_SWITCH == p_nKey) return KEY_BLC_SWITCH;
    if (KEY_BLC_SWITCH == p_nKey) return KEY_HLC_SWITCH;
    return 0;
}
