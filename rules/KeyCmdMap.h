// The key-command map and, beside it, every key list that the dispatch and
// the other rules consult (internal, not exported).
#ifndef KEY_CMD_MAP_H
#define KEY_CMD_MAP_H

#include <cstddef>

#include "ISensorController.h"
#include "SchemeRule.h"
#include "platform/norv_types.h"

// Entries of the map, and the room init() gives it.
constexpr u32 KEY_CMD_MAP_SIZE = 166;
constexpr u32 KEY_CMD_MAP_CAPACITY = 170;

// The 166 entries, in map order.
extern const keycmd g_astKeyCmdTable[KEY_CMD_MAP_SIZE];

// Zero-fills KEY_CMD_MAP_CAPACITY entries at p_pMap and copies the table into
// the first KEY_CMD_MAP_SIZE of them, in order.
void buildKeyCmdMap(keycmd* p_pMap);

// The map all controllers of the process read: KEY_CMD_MAP_CAPACITY entries
// as buildKeyCmdMap leaves them, made once and never written.
keycmd* sharedKeyCmdMap();

// The position of the first entry with p_nKey among the first p_nSum entries
// of p_pMap, or -1 (also for a null map). The shared map is looked up in its
// index, any other map searched in order.
int keyCmdPosition(const keycmd* p_pMap, u32 p_nSum, u32 p_nKey);

// A plain key and the key that replaces it while KEY_LIGHT_TYPE is 2.
struct LightTypePair {
    u32 nPlainKey;
    u32 nIntelligentKey;
};
constexpr u32 LIGHT_TYPE_PAIR_COUNT = 8;
extern const LightTypePair g_astLightTypePairs[LIGHT_TYPE_PAIR_COUNT];
// The pair that holds p_nKey on either side, or nullptr.
const LightTypePair* findLightTypePair(u32 p_nKey);
// The light type whose intelligent keys replace the plain ones.
constexpr u32 kLightTypeIntelligent = 2;

// Keys that are only stored, never sent to a handler.
constexpr u32 STORE_ONLY_KEY_COUNT = 7;
extern const u32 g_anStoreOnlyKeys[STORE_ONLY_KEY_COUNT];
bool isStoreOnlyKey(u32 p_nKey);

// Keys that the thermal channel applies past the map, and how: through
// doMirror, through doDIS, or told to the video module only (notifyToVideo).
enum ThermalRoute { kThermalMirror, kThermalDIS, kThermalNotify };
struct ThermalChannelKey { u32 nKey; ThermalRoute eRoute; };
constexpr u32 THERMAL_CHANNEL_KEY_COUNT = 4;
extern const ThermalChannelKey g_astThermalChannelKeys[THERMAL_CHANNEL_KEY_COUNT];
const ThermalChannelKey* findThermalChannelKey(u32 p_nKey);  // the entry of p_nKey, or nullptr
// How the tools name a route: the key tables' handler column ("doMirror") and
// the linter's words for how the key reaches it ("through doMirror").
struct ThermalRouteWords {
    const char* szHandler;
    const char* szHow;
};
inline const ThermalRouteWords& thermalRouteWords(ThermalRoute p_eRoute) {
    static const ThermalRouteWords s_astWords[] = {{"doMirror", "through doMirror"},
                                                   {"doDIS", "through doDIS"},
                                                   {"video module only", "by telling the video module"}};
    return s_astWords[p_eRoute];
}

// Day/night keys: owned by scheme 0 while the scheme follows day and night.
constexpr u32 DAY_NIGHT_KEY_COUNT = 7;
extern const u32 g_anDayNightKeys[DAY_NIGHT_KEY_COUNT];
bool isDayNightKey(u32 p_nKey);

// Keys whose allowed values the IA library lists as a range
// (getSensorParamRange); all but KEY_IRIS_POSITION also take their default
// from the style's "value" (isStyleOverrideKey; StyleRules.h says how).
bool isRangeKey(u32 p_nKey);
bool isStyleOverrideKey(u32 p_nKey);

// Infrared keys a set may lack on purpose: getParameter never reads them from
// the IA library and answers -1.
bool isUncachedIrKey(u32 p_nKey);

// Two infrared strengths that share one power budget while the module's
// infrared power is limited, and the budget.
constexpr u32 kIrBudgetNearKey = KEY_IR_MANUAL_STRG_NEAR;
constexpr u32 kIrBudgetFarKey = KEY_IR_MANUAL_STRG_FAR;
constexpr u32 kIrPowerBudget = 100;

// Night values of an LPR device's scheme 1, written when its file is created.
constexpr size_t LPR_NIGHT_VALUE_COUNT = 6;
extern const KeyVal g_astLprNightValues[LPR_NIGHT_VALUE_COUNT];

// The style's compensation switches that exclude each other: the dynamic
// style names the other one in the "enable_list" of each. 0 for any other key.
u32 exclusiveCompensationKey(u32 p_nKey);

#endif
