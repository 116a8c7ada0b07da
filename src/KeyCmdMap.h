// The key-command map and the small key tables the dispatch consults before it.
#ifndef KEY_CMD_MAP_H
#define KEY_CMD_MAP_H

#include "ISensorController.h"
#include "platform/norv_types.h"

// Entries of the map, and the room init() gives it.
constexpr u32 KEY_CMD_MAP_SIZE = 166;
constexpr u32 KEY_CMD_MAP_CAPACITY = 170;

// The 166 entries, in map order.
extern const keycmd g_astKeyCmdTable[KEY_CMD_MAP_SIZE];

// Zero-fills KEY_CMD_MAP_CAPACITY entries at p_pMap and copies the table into
// the first KEY_CMD_MAP_SIZE of them, in order.
void buildKeyCmdMap(keycmd* p_pMap);

// A plain key and the key that replaces it while KEY_LIGHT_TYPE is 2.
struct LightTypePair {
    u32 nPlainKey;
    u32 nIntelligentKey;
};
constexpr u32 LIGHT_TYPE_PAIR_COUNT = 8;
extern const LightTypePair g_astLightTypePairs[LIGHT_TYPE_PAIR_COUNT];
// The pair that holds p_nKey on either side, or nullptr.
const LightTypePair* findLightTypePair(u32 p_nKey);

// Keys that are only stored, never sent to a handler.
constexpr u32 STORE_ONLY_KEY_COUNT = 7;
extern const u32 g_anStoreOnlyKeys[STORE_ONLY_KEY_COUNT];
bool isStoreOnlyKey(u32 p_nKey);

// Keys that the thermal channel applies past the map, and how.
enum ThermalRoute {
    kThermalMirror,  // doMirror
    kThermalDIS,     // doDIS
    kThermalNotify,  // notifyToVideo only
};
struct ThermalChannelKey {
    u32 nKey;
    ThermalRoute eRoute;
};
constexpr u32 THERMAL_CHANNEL_KEY_COUNT = 4;
extern const ThermalChannelKey g_astThermalChannelKeys[THERMAL_CHANNEL_KEY_COUNT];
// The entry of p_nKey, or nullptr.
const ThermalChannelKey* findThermalChannelKey(u32 p_nKey);

// Day/night keys: owned by scheme 0 while the scheme follows day and night.
constexpr u32 DAY_NIGHT_KEY_COUNT = 7;
extern const u32 g_anDayNightKeys[DAY_NIGHT_KEY_COUNT];
bool isDayNightKey(u32 p_nKey);

#endif
