// System configuration of one channel: module configuration copy, scheme
// count, device type, and the merged style text.
#include "sensor.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "DeviceTraits.h"
#include "SensorDefs.h"
#include "SensorFile.h"
#include "StyleRules.h"
#include "XmlUtil.h"
#include "platform/MachineInfo.h"
#include "platform/ModuleConfigure.h"
#include "SensorDiag.h"
#include "SensorStorage.h"
#include "StyleMerge.h"

namespace {

// The enumerators index kStyleFiles, so their order and the order of its rows must change
// together.
enum StyleSet { kStylePlain, kStyleDome, kStyleThermal };

struct StyleFiles {
    const char* szStyle;
    const char* szDiversity;
};

const StyleFiles kStyleFiles[] = {
    {storage::kPlainStyleFile, storage::kPlainDiversityFile},
    {storage::kDomeStyleFile, storage::kDomeDiversityFile},
    {storage::kThermalStyleFile, storage::kThermalDiversityFile},
};

// Copies at most p_nSize - 1 characters, always terminated: the fixed fields of
// ModuleConfig keep the head of an overlong host text.
void copyCut(char* p_szDst, size_t p_nSize, const std::string& p_strSrc) {
    // p_nSize must be at least 1, since p_nSize - 1 would wrap around for 0. With a 10-byte field,
    // a 12-character text keeps its first 9 characters and the NUL goes to index 9.
    const size_t nLen = p_strSrc.size() < p_nSize - 1 ? p_strSrc.size() : p_nSize - 1;
    memcpy(p_szDst, p_strSrc.data(), nLen);
    p_szDst[nLen] = '\0';
}

// Reads a whole text file (camera path) into a new zeroed buffer of length + 1
// bytes. The buffer stays empty when the file cannot be read; null only when
// even one byte cannot be allocated.
char* loadStyleText(const char* p_szCameraPath) {
    std::string strPath;
    // A camera path the root refuses reads as an empty file.
    if (!storage::resolveReported(p_szCameraPath, strPath)) return static_cast<char*>(calloc(1, 1));
    // The length stays signed so that a negative result is caught here, before the cast to size_t
    // would turn it into a huge allocation.
    INT64 file_len = getFileLen(strPath.c_str());
    const bool bLenOk = SNS_ASSERT(file_len >= 0 && file_len <= kStyleFileMax, "file_name(%s) file_len(%lld)\n",
                                   strPath.c_str(), static_cast<long long>(file_len));
    // A refused length goes on as 0: the buffer is then one zero byte, and the load below is
    // skipped.
    if (!bLenOk) file_len = 0;
    char* szText = static_cast<char*>(calloc(static_cast<size_t>(file_len) + 1, 1));
    if (!SNS_ASSERT(NULL != szText, "file_len(%lld)\n", static_cast<long long>(file_len))) return nullptr;
    // A failed load may already have written part of the text; clearing the buffer makes it read
    // as empty. The caller frees the result.
    if (bLenOk && !SNS_ASSERT(loadFromFile(strPath.c_str(), szText, file_len) > 0, "file_name(%s)\n", strPath.c_str()))
        memset(szText, 0, static_cast<size_t>(file_len) + 1);
    return szText;
}

}  // namespace

bool sysConfStyleFiles(int p_nDeviceType, int p_nChannelID, const char** p_pszStyle, const char** p_pszDiversity) {
    // A rejected device type still gets a style: the dome files.
    const DeviceTraits& stTraits = deviceTraits(p_nDeviceType);
    StyleSet eSet = kStyleFamilyDome == stTraits.eFamily ? kStyleDome : kStylePlain;
    // Channel 2 of a thermal device overrides the family: a thermal dome device gets the dome
    // files on channel 1 and the thermal files on channel 2.
    if (stTraits.bThermal && 2 == p_nChannelID) eSet = kStyleThermal;
    if (p_pszStyle != nullptr) *p_pszStyle = kStyleFiles[eSet].szStyle;
    if (p_pszDiversity != nullptr) *p_pszDiversity = kStyleFiles[eSet].szDiversity;
    return findDeviceTraits(p_nDeviceType) != nullptr;
}

// Returns SNS_SUCCESS whatever happens, even for a null p_stSysConf; a caller that needs the
// merge's outcome uses buildSysConf.
int initSysConf(int p_nChannelID, const ModuleConfigure& p_objModuleConfigure, SysConfig* p_stSysConf) {
    buildSysConf(p_nChannelID, p_objModuleConfigure, p_stSysConf);
    return SNS_SUCCESS;
}

bool buildSysConf(int p_nChannelID, const ModuleConfigure& p_objModuleConfigure, SysConfig* p_stSysConf) {
    if (!SNS_ASSERT(NULL != p_stSysConf, "")) return false;

    memset(p_stSysConf, 0, sizeof(*p_stSysConf));
    strcpy(p_stSysConf->moduleConfig.szPlaceholderA, "xxx");
    strcpy(p_stSysConf->moduleConfig.szPlaceholderB, "xxx");
    p_stSysConf->moduleConfig.nModuleId = p_objModuleConfigure.getModuleId();
    copyCut(p_stSysConf->moduleConfig.szDetail, sizeof(p_stSysConf->moduleConfig.szDetail),
            p_objModuleConfigure.getDetail());
    copyCut(p_stSysConf->moduleConfig.szParameters, sizeof(p_stSysConf->moduleConfig.szParameters),
            p_objModuleConfigure.getParameters());

    if (getDetailFieldTou32(p_stSysConf->moduleConfig.szDetail, "max_scheme", &p_stSysConf->nSchemeSum) != 0)
        p_stSysConf->nSchemeSum = 4;

    MachineInfo objMachineInfo;
    std::string strMachineInfo;
    if (storage::resolveReported(storage::kMachineInfoFile, strMachineInfo))
        SNS_ASSERT_TEXT(storage::isRegularFile(strMachineInfo.c_str()) &&
                            SystemInfoParser::parseMachineInfo(strMachineInfo.c_str(), objMachineInfo),
                        "SystemInfoParser::parseMachineInfo(strMachineInfo.c_str(), objMachineInfo)", "file_name(%s)\n",
                        strMachineInfo.c_str());

    const int nDeviceType = objMachineInfo.getDeviceType();
    p_stSysConf->nDeviceType = static_cast<u32>(nDeviceType);
    const char* szStyleFile = nullptr;
    const char* szDiversityFile = nullptr;
    const bool bAccepted = sysConfStyleFiles(nDeviceType, p_nChannelID, &szStyleFile, &szDiversityFile);
    SNS_ASSERT_TEXT(bAccepted, g_szAcceptedDeviceTypesText,
                    "machineinfo, devicetype(%d) error, must be 1 or 4 or 8 or 9 or 13\n", nDeviceType);

    p_stSysConf->szUIStyle = loadStyleText(szStyleFile);
    char* szDiversity = loadStyleText(szDiversityFile);

    const bool bMergeSaved =
        mergeStyleSaving(p_nChannelID, &p_stSysConf->moduleConfig, &p_stSysConf->szUIStyle, szDiversity);
    free(szDiversity);
    return bMergeSaved;
}

// Each freed pointer is set to null, so a repeated call passes null to free, which does nothing.
void uinitSysConf(SysConfig* p_stSysConf) {
    if (p_stSysConf == nullptr) return;
    if (p_stSysConf->pstUIFile != nullptr) {
        // nUIFileSum must not exceed the entries pstUIFile points to; after buildSysConf's memset
        // both are zero and the loop is not reached.
        for (u32 i = 0; i < p_stSysConf->nUIFileSum; ++i) {
            free(p_stSysConf->pstUIFile[i].pszCommonFile);
            p_stSysConf->pstUIFile[i].pszCommonFile = nullptr;
            free(p_stSysConf->pstUIFile[i].pszLanguageFile);
            p_stSysConf->pstUIFile[i].pszLanguageFile = nullptr;
        }
    }
    free(p_stSysConf->szUIStyle);
    p_stSysConf->szUIStyle = nullptr;
}
