// System configuration of one channel.
#ifndef SENSOR_H
#define SENSOR_H

#include "CalvettaApi.h"
#include "platform/norv_types.h"

class ModuleConfigure;

struct ModuleConfig {
    u32 nModuleId;
    char szPlaceholderA[32];
    char szPlaceholderB[10];
    char szParameters[256];  // longer parameter texts are cut to 255 characters
    char szDetail[512];      // longer detail texts are cut to 511 characters
};

struct UIFileConf {
    u32 nId;
    char szAux[32];
    char* pszLanguageFile;
    char* pszCommonFile;
};

struct SysConfig {
    ModuleConfig moduleConfig;
    u32 nSchemeSum;
    u32 nUIFileSum;
    UIFileConf* pstUIFile;
    char* szUIStyle;  // owned (malloc/realloc), NUL-terminated
    u32 nDeviceType;
};

CALVETTA_API int initSysConf(int p_nChannelID, const ModuleConfigure& p_objModuleConfigure, SysConfig* p_stSysConf);
CALVETTA_API void uinitSysConf(SysConfig* p_stSysConf);

#endif
