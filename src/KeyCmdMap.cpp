// The key-command map: for every key the IA command that applies it, the
// handler that sends it and the two names the traces print. Rows in map order;
// a key's position is its search order. Most keys are their own IA command;
// the exceptions are the iris size and buttons, the white-light keys and the
// sensor frame rate. Entries without a handler are the store-only keys, the
// scheme mode and the intelligent light-type keys, which the dispatch settles
// before it looks at the map.
#include "KeyCmdMap.h"

#include <algorithm>

#define KEYCMD(key, name, cmd, fn) \
    { key, cmd, &ISensorController::fn, name, "&ISensorController::" #fn }
#define KEYCMD_NONE(key, name) \
    { key, 0, nullptr, name, "NULL" }

// A name holds at most 31 characters; the three longer key names are cut
// there (the full name follows the row).
const keycmd g_astKeyCmdTable[KEY_CMD_MAP_SIZE] = {
    KEYCMD(8240, "KEY__DDE_MANUAL_STRG", 8240, doIaCmd),  // 0
    KEYCMD(34, "KEY_BRIGHTNESS", 34, doIaCmd),
    KEYCMD(2337, "KEY_SATURATION", 2337, doIaCmd),
    KEYCMD(2353, "KEY_CONTRAST", 2353, doIaCmd),
    KEYCMD(2321, "KEY_SHARPNESS", 2321, doIaCmd),
    KEYCMD(96, "KEY_METER_AREA", 96, doIaCmd),
    KEYCMD(16, "KEY_EXPOSE_MODE", 16, doIaCmd),
    KEYCMD(49, "KEY_MAX_SHUTTER", 49, doIaCmd),
    KEYCMD(50, "KEY_FIX_SHUTTER", 50, doIaCmd),
    KEYCMD(51, "KEY_MIN_SHUTTER", 51, doIaCmd),
    KEYCMD(52, "KEY_TRAFFIC_LEVEL", 52, doIaCmd),  // 10
    KEYCMD(55, "KEY_MIN_SHUTTER_NIGHT", 55, doIaCmd),
    KEYCMD(56, "KEY_MAX_SHUTTER_NIGHT", 56, doIaCmd),
    KEYCMD(57, "KEY_MAX_GAIN_NIGHT", 57, doIaCmd),
    KEYCMD(65, "KEY_MAX_GAIN", 65, doIaCmd),
    KEYCMD(66, "KEY_FIX_GAIN", 66, doIaCmd),
    KEYCMD(80, "KEY_IRIS_SWITCH", 80, doIaCmd),
    KEYCMD(81, "KEY_IRIS_SPEED", 81, doIaCmd),
    KEYCMD(82, "KEY_IRIS_POSITION", 82, doIaCmd),
    KEYCMD(83, "KEY_IRIS_SIZE", 85, doIaCmd),
    KEYCMD(17, "KEY_IRIS_UP", 83, doIaCmd_User),  // 20
    KEYCMD(18, "KEY_IRIS_DOWN", 84, doIaCmd_User),
    KEYCMD(768, "KEY_WB_MODE", 768, doIaCmd),
    KEYCMD(770, "KEY_R_GAIN", 770, doIaCmd),
    KEYCMD(771, "KEY_B_GAIN", 771, doIaCmd),
    KEYCMD(144, "KEY_DN_MODE", 144, doIaCmd),
    KEYCMD(147, "KEY_DELAY", 147, doIaCmd),
    KEYCMD(160, "KEY_IR_SWITCH", 160, doIaCmd),
    KEYCMD(161, "KEY_IR_MODE", 161, doIaCmd),
    KEYCMD(162, "KEY_IR_AUTO_STRG_NEAR", 162, doIaCmd),
    KEYCMD(163, "KEY_IR_MANUAL_STRG_NEAR", 163, doIaCmd),  // 30
    KEYCMD(164, "KEY_IR_AUTO_STRG_MEDIUM", 164, doIaCmd),
    KEYCMD(165, "KEY_IR_MANUAL_STRG_MEDIUM", 165, doIaCmd),
    KEYCMD(166, "KEY_IR_AUTO_STRG_FAR", 166, doIaCmd),
    KEYCMD(167, "KEY_IR_MANUAL_STRG_FAR", 167, doIaCmd),
    KEYCMD(155, "KEY_IR_ANTI_OVEREXP", 155, doIaCmd),
    KEYCMD(170, "KEY_WHITE_SWITCH", 168, doIaCmd),
    KEYCMD(171, "KEY_WHITE_MODE", 169, doIaCmd),
    KEYCMD(172, "KEY_WHITE_MANUAL_STRG", 170, doIaCmd),
    KEYCMD(173, "KEY_WHITE_MANUAL_STRG_MEDIUM", 171, doIaCmd),
    KEYCMD(174, "KEY_WHITE_MANUAL_STRG_FAR", 172, doIaCmd),  // 40
    KEYCMD(2304, "KEY_2D_NR_SWITCH", 2304, doIaCmd),
    KEYCMD(2305, "KEY_2D_NR_MODE", 2305, doIaCmd),
    KEYCMD(2306, "KEY_2D_NR_STRG_A", 2306, doIaCmd),
    KEYCMD(2307, "KEY_2D_NR_STRG_M", 2307, doIaCmd),
    KEYCMD(2308, "KEY_3D_NR_SWITCH", 2308, doIaCmd),
    KEYCMD(2309, "KEY_3D_NR_MODE", 2309, doIaCmd),
    KEYCMD(2312, "KEY_3D_NR_STRG_A", 2312, doIaCmd),
    KEYCMD(2313, "KEY_3D_NR_STRG_M", 2313, doIaCmd),
    KEYCMD(2368, "KEY_WDR_MODE", 2368, doHwdr),
    KEYCMD(2369, "KEY_WDR_STRG", 2369, doIaCmd),  // 50
    KEYCMD(112, "KEY_HLC_SWITCH", 112, doIaCmd),
    KEYCMD(113, "KEY_HLC_STRG", 113, doIaCmd),
    KEYCMD(128, "KEY_BLC_SWITCH", 128, doIaCmd),
    KEYCMD(129, "KEY_BLC_MODE", 129, doIaCmd),
    KEYCMD(130, "KEY_BLC_STRG", 130, doIaCmd),
    KEYCMD(2416, "KEY_ANTI_SHAKE_SWITCH", 2416, doDIS),
    KEYCMD(2417, "KEY_ANTI_SHAKE_STRG", 2417, doIaCmd),
    KEYCMD(2400, "KEY_DEFLG_SWITCH", 2400, doIaCmd),
    KEYCMD(2401, "KEY_DEFLG_STRG", 2401, doIaCmd),
    KEYCMD(176, "KEY_IN_OUT_SIDE", 176, doIaCmd),  // 60
    KEYCMD(190, "KEY_TEST_PARAM1", 190, test_debugParam),
    KEYCMD(191, "KEY_TEST_PARAM2", 191, test_debugParam),
    KEYCMD(192, "KEY_TEST_PARAM3", 192, test_debugParam),
    KEYCMD(193, "KEY_TEST_PARAM4", 193, test_debugParam),
    KEYCMD(2384, "KEY_MIRROR", 2384, doMirror),
    KEYCMD(2385, "KEY_BEAWAY", 2385, doBeaway),
    KEYCMD(2386, "KEY_FISHEYE_ROTATE", 2386, doFisheyeRotate),
    KEYCMD(145, "KEY_DTN_THR", 145, doDNThr),
    KEYCMD(146, "KEY_NTD_THR", 146, doDNThr),
    KEYCMD(154, "KEY_DN_SENSITIVITY", 154, doDNThr),  // 70
    KEYCMD(149, "KEY_DTN_H", 149, doDNTime),
    KEYCMD(150, "KEY_DTN_M", 150, doDNTime),
    KEYCMD(151, "KEY_NTD_H", 151, doDNTime),
    KEYCMD(152, "KEY_NTD_M", 152, doDNTime),
    KEYCMD(1536, "KEY_AUTO_FOCUS_MODE", 1536, doIaCmd),
    KEYCMD(1537, "KEY_AUTO_FOCUS_NEAR_LIMIT", 1537, doIaCmd),
    KEYCMD(1538, "KEY_AUTO_FOCUS_SENSITIVITY", 1538, doIaCmd),
    KEYCMD(1539, "KEY_AUTO_FOCUS_ONCE", 1539, doIaCmd_User),
    KEYCMD(1616, "KEY_LENS_RESET", 1616, doIaCmd_User),
    KEYCMD(1570, "KEY_ZOOM_OUT", 1570, doIaCmd_User),  // 80
    KEYCMD(1569, "KEY_ZOOM_IN", 1569, doIaCmd_User),
    KEYCMD(1553, "KEY_FOCUS_NEAR", 1553, doIaCmd_User),
    KEYCMD(1554, "KEY_FOCUS_FAR", 1554, doIaCmd_User),
    KEYCMD(1584, "KEY_DIGITAL_ZOOM", 1584, doIaCmd),
    KEYCMD(1571, "KEY_MZOOM_SPEED", 1571, doIaCmd),
    KEYCMD(8104, "KEY_MIXSTREAM_THERMAL_TO_VISION", 8104, doIoCrtl),  // KEY_MIXSTREAM_THERMAL_TO_VISION_SYNC_FOV
    KEYCMD(8100, "KEY_MIXSTREAM_DISTANCE", 8100, doIaCmd_PanoTuning),
    KEYCMD(8101, "KEY_MIXSTREAM_DISTANCE_Y_OFFSET", 8101, doIaCmd_PanoTuning),
    KEYCMD(8102, "KEY_MIXSTREAM_DISTANCE_WIDTH_OF", 8102, doIaCmd_PanoTuning),  // KEY_MIXSTREAM_DISTANCE_WIDTH_OFFSET
    KEYCMD(8103, "KEY_MIXSTREAM_DISTANCE_HEIGHT_O", 8103, doIaCmd_PanoTuning),  // KEY_MIXSTREAM_DISTANCE_HEIGHT_OFFSET
    KEYCMD(8105, "KEY_MIXSTREAM_TYPE", 8105, doIaCmd_PanoTuning),
    KEYCMD_NONE(8000, "KEY_SCHEME_MODE"),
    KEYCMD_NONE(8001, "KEY_SCHEME_START_HOUR"),
    KEYCMD_NONE(8002, "KEY_SCHEME_START_MIN"),
    KEYCMD_NONE(8003, "KEY_SCHEME_END_HOUR"),
    KEYCMD_NONE(8004, "KEY_SCHEME_END_MIN"),
    KEYCMD_NONE(10, "KEY_EMPTY1"),
    KEYCMD_NONE(11, "KEY_EMPTY2"),
    KEYCMD_NONE(13, "KEY_EMPTY3"),
    KEYCMD(1552, "KEY_MF_POSITION", 1552, doIaCmd),  // 100
    KEYCMD(1568, "KEY_MZ_POSITION", 1568, doIaCmd),
    KEYCMD(2432, "KEY_CAP_OFF_ADJ_DIRECTION", 2432, doImageAdjust),
    KEYCMD(2433, "KEY_CAP_OFF_ADJ_STEP", 2433, doIaCmd),
    KEYCMD(2434, "KEY_CAP_OFF_ADJ_H_MIN", 2434, doIaCmd),
    KEYCMD(2435, "KEY_CAP_OFF_ADJ_H_MAX", 2435, doIaCmd),
    KEYCMD(2436, "KEY_CAP_OFF_ADJ_H_CUR", 2436, doImageAdjust),
    KEYCMD(2437, "KEY_CAP_OFF_ADJ_V_MIN", 2437, doIaCmd),
    KEYCMD(2438, "KEY_CAP_OFF_ADJ_V_MAX", 2438, doIaCmd),
    KEYCMD(2439, "KEY_CAP_OFF_ADJ_V_CUR", 2439, doImageAdjust),
    KEYCMD(2497, "KEY_SENSOR_FPS", 2464, doIaCmd_User),  // 110
    KEYCMD(2512, "KEY_FREEZE", 2512, doIaCmd),
    KEYCMD(2528, "KEY_GAMMA", 2528, doIaCmd),
    KEYCMD(2560, "KEY_DN_AF_MODE", 2560, doIaCmd),
    KEYCMD(8201, "KEY_NONE_COLOR_MODE", 8201, doIaCmd),
    KEYCMD(8202, "KEY_DVE_MODE", 8202, doIaCmd),
    KEYCMD(8203, "KEY_AUTO_TIME", 8203, doIaCmd),
    KEYCMD(8209, "KEY_AUTO_TEMPR", 8209, doIaCmd),
    KEYCMD(8204, "KEY_CONTROL_FFC_MODE", 8204, doIaCmd),
    KEYCMD(8205, "KEY_IMAGES_ADJUST", 8205, doIaCmd),
    KEYCMD(8206, "KEY_IMAGES_REGULATE", 8206, doIaCmd),  // 120
    KEYCMD(8207, "KEY_FOCUS_SPEED_LEVEL", 8207, doIaCmd),
    KEYCMD(8208, "KEY_DVE_TYPE", 8208, doIaCmd),
    KEYCMD(8211, "KEY_SHUTTER_ADJUST", 8211, doIaCmdShutter),
    KEYCMD(8212, "KEY_BACKGROUND_ADJUST", 8212, doIaCmd_User),
    KEYCMD(8217, "KEY_TEMPERATURE_STRIP_SWITCH", 8217, doIaCmd),
    KEYCMD(8231, "IA_CMD_UI_SHUTTER_RESET", 8231, doIaCmd_User),
    KEYCMD(9000, "KEY_PANO_STITCH_DIST", 9000, doIaCmd_PanoTuning),
    KEYCMD(9001, "KEY_PANO_SAVE", 9001, doIaCmd_PanoTuning),
    KEYCMD(9002, "KEY_PANO_RESET", 9002, doIaCmd_PanoTuning),
    KEYCMD(9003, "KEY_PANO_PREVIEW", 9003, doIaCmd_PanoTuning),  // 130
    KEYCMD(9004, "KEY_PANO_ADJUST_EN", 9004, doIaCmd_PanoTuning),
    KEYCMD(9005, "KEY_PANO_ID", 9005, doIaCmd_PanoTuning),
    KEYCMD(9101, "KEY_PANO_ADJUST_EN_1", 9101, doIaCmd_PanoTuning),
    KEYCMD(9102, "KEY_PANO_YAW_1", 9102, doIaCmd_PanoTuning),
    KEYCMD(9103, "KEY_PANO_PITCH_1", 9103, doIaCmd_PanoTuning),
    KEYCMD(9104, "KEY_PANO_ROLL_1", 9104, doIaCmd_PanoTuning),
    KEYCMD(9105, "KEY_PANO_OFFSETX_1", 9105, doIaCmd_PanoTuning),
    KEYCMD(9106, "KEY_PANO_OFFSETY_1", 9106, doIaCmd_PanoTuning),
    KEYCMD(9201, "KEY_PANO_ADJUST_EN_2", 9201, doIaCmd_PanoTuning),
    KEYCMD(9202, "KEY_PANO_YAW_2", 9202, doIaCmd_PanoTuning),  // 140
    KEYCMD(9203, "KEY_PANO_PITCH_2", 9203, doIaCmd_PanoTuning),
    KEYCMD(9204, "KEY_PANO_ROLL_2", 9204, doIaCmd_PanoTuning),
    KEYCMD(9205, "KEY_PANO_OFFSETX_2", 9205, doIaCmd_PanoTuning),
    KEYCMD(9206, "KEY_PANO_OFFSETY_2", 9206, doIaCmd_PanoTuning),
    KEYCMD(9301, "KEY_PANO_ADJUST_EN_3", 9301, doIaCmd_PanoTuning),
    KEYCMD(9302, "KEY_PANO_YAW_3", 9302, doIaCmd_PanoTuning),
    KEYCMD(9303, "KEY_PANO_PITCH_3", 9303, doIaCmd_PanoTuning),
    KEYCMD(9304, "KEY_PANO_ROLL_3", 9304, doIaCmd_PanoTuning),
    KEYCMD(9305, "KEY_PANO_OFFSETX_3", 9305, doIaCmd_PanoTuning),
    KEYCMD(9306, "KEY_PANO_OFFSETY_3", 9306, doIaCmd_PanoTuning),  // 150
    KEYCMD(9401, "KEY_PANO_ADJUST_EN_4", 9401, doIaCmd_PanoTuning),
    KEYCMD(9402, "KEY_PANO_YAW_4", 9402, doIaCmd_PanoTuning),
    KEYCMD(9403, "KEY_PANO_PITCH_4", 9403, doIaCmd_PanoTuning),
    KEYCMD(9404, "KEY_PANO_ROLL_4", 9404, doIaCmd_PanoTuning),
    KEYCMD(9405, "KEY_PANO_OFFSETX_4", 9405, doIaCmd_PanoTuning),
    KEYCMD(9406, "KEY_PANO_OFFSETY_4", 9406, doIaCmd_PanoTuning),
    KEYCMD_NONE(168, "KEY_IR_MODE_INTELL"),
    KEYCMD_NONE(175, "KEY_WHITE_MODE_INTELL"),
    KEYCMD_NONE(200, "KEY_IR_MANUAL_STRG_NEAR_INTELL"),
    KEYCMD_NONE(203, "KEY_WHITE_MANUAL_STRG_INTELL"),  // 160
    KEYCMD(224, "KEY_LIGHT_TYPE", 224, doIaCmd),
    KEYCMD(2048, "KEY_LDC_SWITCH", 2048, doIaCmd),
    KEYCMD(2064, "KEY_LDC_STRG", 2064, doIaCmd),
    KEYCMD(772, "KEY_WB_RG", 772, doIaCmd),
    KEYCMD(773, "KEY_WB_BG", 773, doIaCmd),
};

#undef KEYCMD
#undef KEYCMD_NONE

static_assert(sizeof(g_astKeyCmdTable) / sizeof(g_astKeyCmdTable[0]) == KEY_CMD_MAP_SIZE,
              "the key-command map has 166 entries");
// buildKeyCmdMap copies the whole table into that room, so a larger table would be written past
// its end. At 166 of 170 entries, four more rows fit before the capacity has to grow.
static_assert(KEY_CMD_MAP_SIZE <= KEY_CMD_MAP_CAPACITY, "the map fits the room init gives it");

// Writes all KEY_CMD_MAP_CAPACITY entries, not just those of the table, so the caller must own
// room for 170 of them whatever number it means to search.
void buildKeyCmdMap(keycmd* p_pMap) {
    // Fill first, then copy: the other way round would wipe the rows. Positions 166 to 169 keep
    // key 0, command 0 and a null handler.
    std::fill(p_pMap, p_pMap + KEY_CMD_MAP_CAPACITY, keycmd{});
    std::copy(g_astKeyCmdTable, g_astKeyCmdTable + KEY_CMD_MAP_SIZE, p_pMap);
}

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

const LightTypePair* findLightTypePair(u32 p_nKey) {
    for (const LightTypePair& stPair : g_astLightTypePairs)
        if (stPair.nPlainKey == p_nKey || stPair.nIntelligentKey == p_nKey) return &stPair;
    return nullptr;
}

// Each of these has a KEYCMD_NONE row in the map, but the reverse does not hold: KEY_SCHEME_MODE
// and the intelligent keys lack a handler too and are not listed here. A null handler therefore
// does not mean store-only.
const u32 g_anStoreOnlyKeys[STORE_ONLY_KEY_COUNT] = {
    KEY_EMPTY1,           KEY_EMPTY2,          KEY_EMPTY3,         KEY_SCHEME_START_HOUR,
    KEY_SCHEME_START_MIN, KEY_SCHEME_END_HOUR, KEY_SCHEME_END_MIN,
};

bool isStoreOnlyKey(u32 p_nKey) {
    return std::find(g_anStoreOnlyKeys, g_anStoreOnlyKeys + STORE_ONLY_KEY_COUNT, p_nKey) !=
           g_anStoreOnlyKeys + STORE_ONLY_KEY_COUNT;
}

// All four also have ordinary map rows. For the first two the route matches the row's handler;
// KEY_NONE_COLOR_MODE and KEY_TEMPERATURE_STRIP_SWITCH have doIaCmd there but are only notified
// here.
const ThermalChannelKey g_astThermalChannelKeys[THERMAL_CHANNEL_KEY_COUNT] = {
    {KEY_MIRROR, kThermalMirror},
    {KEY_ANTI_SHAKE_SWITCH, kThermalDIS},
    {KEY_NONE_COLOR_MODE, kThermalNotify},
    {KEY_TEMPERATURE_STRIP_SWITCH, kThermalNotify},
};

const ThermalChannelKey* findThermalChannelKey(u32 p_nKey) {
    for (const ThermalChannelKey& stKey : g_astThermalChannelKeys)
        if (stKey.nKey == p_nKey) return &stKey;
    return nullptr;
}

// KEY_DN_SENSITIVITY is not among them: every scheme applies its own.
const u32 g_anDayNightKeys[DAY_NIGHT_KEY_COUNT] = {
    KEY_DN_MODE, KEY_DTN_THR, KEY_NTD_THR, KEY_DTN_H, KEY_DTN_M, KEY_NTD_H, KEY_NTD_M,
};

bool isDayNightKey(u32 p_nKey) {
    return std::find(g_anDayNightKeys, g_anDayNightKeys + DAY_NIGHT_KEY_COUNT, p_nKey) !=
           g_anDayNightKeys + DAY_NIGHT_KEY_COUNT;
}
