// Prints the key tables of docs/API.md from the library's own tables (the
// key-command map and the small rule tables of the dispatch), or with
// "devices" its device table (the device traits and the style files each
// channel loads), so the reference cannot drift from the code: check.sh
// compares the two.
#include <cstdio>
#include <cstring>
#include <string>

#include "DeviceTraits.h"
#include "KeyCmdMap.h"
#include "StyleRules.h"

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

// The enumerator names of the accepted types, in the table's order, from the
// text the report of a rejected type prints ("DeviceType::IPCAMERA == ...").
std::string deviceTypeName(unsigned p_nRow) {
    const std::string strText = g_szAcceptedDeviceTypesText;
    size_t nAt = 0;
    for (unsigned i = 0; i <= p_nRow; ++i) {
        nAt = strText.find("DeviceType::", nAt);
        if (std::string::npos == nAt) return "?";
        nAt += strlen("DeviceType::");
    }
    return strText.substr(nAt, strText.find(' ', nAt) - nAt);
}

// "/hd1/moduleConfig/sensorConfig/style/Style_dome.xml" -> "`Style_dome.xml`".
std::string fileName(const char* p_szPath) {
    const char* szSlash = strrchr(p_szPath, '/');
    return std::string("`") + (szSlash != nullptr ? szSlash + 1 : p_szPath) + "`";
}

// The style and diversity files a controller loads when the host gives it
// the channel.
std::string styleOf(int p_nDeviceType, int p_nChannel) {
    const char* szStyle = nullptr;
    const char* szDiversity = nullptr;
    sysConfStyleFiles(p_nDeviceType, controllerChannelId(p_nDeviceType, p_nChannel), &szStyle, &szDiversity);
    return fileName(szStyle) + ", " + fileName(szDiversity);
}

const char* yes(bool p_bOn) { return p_bOn ? "yes" : ""; }

void printDeviceRow(const std::string& p_strType, const std::string& p_strName, int p_nType,
                    const DeviceTraits& p_stTraits) {
    printf("| %s | %s | %s | %s | %s | %s | %s | %s |\n", p_strType.c_str(), p_strName.c_str(),
           styleOf(p_nType, 1).c_str(), styleOf(p_nType, 2).c_str(), yes(p_stTraits.bThermal),
           yes(p_stTraits.bTwoSensor), yes(p_stTraits.bLpr), yes(p_stTraits.bFisheye));
}

int printDeviceTable() {
    printf("Every device type the library accepts (`deviceType` of machineinfo.ini; the names are those of "
           "`DeviceType` in `platform/MachineInfo.h`), in the order a rejected type's report names them: the "
           "style and style-diversity files a controller loads when the host gives it channel 1 and channel 2 "
           "(channels 3 and up load channel 1's), and its traits.\n\n");
    printf("| Type | Name | Channel 1 | Channel 2 | Thermal | Two sensors | LPR | Fisheye |\n"
           "| ---: | --- | --- | --- | --- | --- | --- | --- |\n");
    unsigned nCount = 0;
    const DeviceTraits* pRows = deviceTraitsTable(nCount);
    for (unsigned i = 0; i < nCount; ++i)
        if (styleOf(pRows[i].nDeviceType, 3) != styleOf(pRows[i].nDeviceType, 1)) {
            fprintf(stderr, "device type %d: channel 3 loads other files than channel 1\n", pRows[i].nDeviceType);
            return 1;
        }
    for (unsigned i = 0; i < nCount; ++i)
        printDeviceRow(std::to_string(pRows[i].nDeviceType), "`" + deviceTypeName(i) + "`", pRows[i].nDeviceType,
                       pRows[i]);
    // Any type outside the table, 0 (no readable machineinfo.ini) among them.
    int nUnknown = 0;
    while (findDeviceTraits(nUnknown) != nullptr) ++nUnknown;
    printDeviceRow("any other", "(rejected: an assertion report at init)", nUnknown, deviceTraits(nUnknown));
    return 0;
}

}  // namespace

int main(int p_nArgc, char** p_ppArgv) {
    if (p_nArgc > 1 && 0 == strcmp(p_ppArgv[1], "devices")) return printDeviceTable();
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
        printf("| %u | %s | %s |\n", stKey.nKey, nameOf(stKey.nKey).c_str(),
               thermalRouteWords(stKey.eRoute).szHandler);
    return 0;
}
