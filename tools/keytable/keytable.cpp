// Prints the key tables of docs/API.md from the library's own tables (the
// key-command map and the small rule tables of the dispatch), so the
// reference cannot drift from the code: check.sh compares the two.
#include <cstdio>
#include <cstring>
#include <string>

#include "KeyCmdMap.h"

namespace {

// The key's name in the map as a table cell; keys the map does not hold have
// none.
std::string nameOf(u32 p_nKey) {
    for (const keycmd& stEntry : g_astKeyCmdTable)
        if (stEntry.key == p_nKey) return std::string("`") + stEntry.name + "`";
    return "(not in the map)";
}

// "&ISensorController::doIaCmd" -> "doIaCmd"; "NULL" -> "none (stored only)".
const char* handlerOf(const keycmd& p_stEntry) {
    if (p_stEntry.handler == nullptr) return "none (stored only)";
    const char* szColons = strrchr(p_stEntry.handler_name, ':');
    return szColons != nullptr ? szColons + 1 : p_stEntry.handler_name;
}

void printKeyList(const char* p_szTitle, const u32* p_pnKeys, u32 p_nCount) {
    printf("\n%s\n\n| Key | Name |\n| ---: | --- |\n", p_szTitle);
    for (u32 i = 0; i < p_nCount; ++i) printf("| %u | %s |\n", p_pnKeys[i], nameOf(p_pnKeys[i]).c_str());
}

const char* thermalRouteOf(ThermalRoute p_eRoute) {
    switch (p_eRoute) {
    case kThermalMirror: return "doMirror";
    case kThermalDIS: return "doDIS";
    case kThermalNotify: return "video module only";
    }
    return "";
}

}  // namespace

int main() {
    printf("Every key of the key-command map, in the map's search order: the key (the number in parameter "
           "strings), its name as the map and the traces hold it (at most 31 characters), the IA command that "
           "applies it and the handler that sends it.\n\n");
    printf("| # | Key | Name | IA command | Handler |\n| ---: | ---: | --- | ---: | --- |\n");
    for (u32 i = 0; i < KEY_CMD_MAP_SIZE; ++i) {
        const keycmd& stEntry = g_astKeyCmdTable[i];
        printf("| %u | %u | `%s` | %u | %s |\n", i, stEntry.key, stEntry.name, stEntry.ia_cmd, handlerOf(stEntry));
    }

    printKeyList("Keys that are only stored, never sent to the IA library:", g_anStoreOnlyKeys, STORE_ONLY_KEY_COUNT);
    printKeyList("Day/night keys, owned by scheme 0 while the schemes follow day and night:", g_anDayNightKeys,
                 DAY_NIGHT_KEY_COUNT);

    printf("\nLight-type pairs: while the current scheme's `KEY_LIGHT_TYPE` is 2 only the intelligent key takes "
           "effect, otherwise only the plain one.\n\n| Plain key | Name | Intelligent key | Name |\n"
           "| ---: | --- | ---: | --- |\n");
    for (const LightTypePair& stPair : g_astLightTypePairs)
        printf("| %u | %s | %u | %s |\n", stPair.nPlainKey, nameOf(stPair.nPlainKey).c_str(), stPair.nIntelligentKey,
               nameOf(stPair.nIntelligentKey).c_str());

    printf("\nKeys the thermal channel applies past the map:\n\n| Key | Name | Applied by |\n| ---: | --- | --- |\n");
    for (const ThermalChannelKey& stKey : g_astThermalChannelKeys)
        printf("| %u | %s | %s |\n", stKey.nKey, nameOf(stKey.nKey).c_str(), thermalRouteOf(stKey.eRoute));
    return 0;
}
