// File helpers, parameter files with their version stamp, detail-text readers,
// and the style work: diversity merge, dynamic style and factory set.
#ifndef SENSOR_FILE_H
#define SENSOR_FILE_H

#include <string>

#include "CalvettaApi.h"
#include "SensorKeyVal.h"
#include "platform/ia_ioctrl.h"
#include "platform/norv_types.h"

class TiXmlDocument;
class TiXmlElement;
struct ModuleConfig;

// ---- whole files (real paths) ----
// Length in bytes; a file that cannot be opened is reported and gives 0.
CALVETTA_API INT64 getFileLen(const char* file_name);
// Reads p_nLen bytes; the count on success, -1 when the file cannot be opened
// or is shorter.
CALVETTA_API int loadFromFile(const char* file_name, char* data, INT64 p_nLen);
// Replaces the file with p_nLen bytes (power-safe: temporary file, sync,
// rename, directory sync). Returns the bytes the write reported.
CALVETTA_API int saveToFile(char* file_name, char* data, INT64 p_nLen);

// ---- scheme files ----
// Reads up to p_nKeyValNum records; entries the file did not supply keep their
// content. SNS_SUCCESS in every case (failures are reported).
CALVETTA_API int keyValFromFile(char* file_name, KeyVal* p_pKeyval, u32 p_nKeyValNum);
// Replaces the file with p_nKeyValSum records, power-safe. SNS_SUCCESS when the
// file now holds them and its directory was synced; SNS_ERR_NOT_STORED
// (reported) otherwise: it keeps its old content, or after a failed directory
// sync shows the new one until a power cut may bring the old one back.
CALVETTA_API int keyValToFile(char* file_name, KeyVal* p_pKeyval, u32 p_nKeyValSum);
// Version stamp "/mnt/mtd/code/config_file/snsversion.cfg": 0 on success, -1 on
// failure (for setVersion: the stamp is not stored, its directory sync included).
CALVETTA_API int getVersion(u32* p_pnVersion);
CALVETTA_API int setVersion(u32 p_nVersion);

// ---- detail text "(name=value)(name=value)..." ----
CALVETTA_API int getDetailFieldTou32(const char* p_szDetail, const char* p_szName, u32* p_pnVal);
// Copies at most 9 value characters into p_szVal (a zeroed 10-byte buffer).
CALVETTA_API int getDetailFieldToStr(const char* p_szDetail, const char* p_szName, char* p_szVal);

// ---- style diversity merge ----
CALVETTA_API int mergeStyle(int p_nChannelID, ModuleConfig* p_pstModuleConfig, char** ui_style, char* ui_styleDiversity);
CALVETTA_API int updateStyleTab(TiXmlDocument* doc_style, const char* p_szAction, const char* p_szTabKey,
                                const TiXmlElement* p_pTab);

// ---- dynamic style ----
CALVETTA_API int getDnaStyle(int p_nChannelID, const char* p_szStyle, std::string& p_strDnaStyle, bool p_bShowWDR,
                             bool p_bShowLDC);
CALVETTA_API int doDnaStyle(TiXmlElement* p_pRoot, int p_nCmd, const ia_dynamic_params_attr_st* p_pstParam);
CALVETTA_API int doCustomizeStyle(TiXmlElement* p_pRoot, int p_nCmd, ia_dynamic_params_attr_st* p_pstParam);
CALVETTA_API int getNodebyCmdId(TiXmlElement* p_pRoot, int p_nCmd, TiXmlElement*& p_pNode);
CALVETTA_API int getDnaValbyCmdId(TiXmlElement* p_pRoot, int p_nCmd, int& p_nVal);
CALVETTA_API int DeleteNode(TiXmlElement* p_pRoot, TiXmlElement* p_pNode);
CALVETTA_API int ModifyNodebyCmdId(TiXmlElement* p_pRoot, int p_nCmd);

// ---- factory set ----
// Capacity of the factory set array callers pass.
constexpr u32 SNS_FCT_KEYVAL_MAX = 170;
CALVETTA_API int style2KeyVal(TiXmlElement* p_pElement, KeyVal* p_pKeyval, u32* p_pnCount);
CALVETTA_API int getFctData(int p_nChannelID, char* p_szStyle, KeyVal* p_pKeyval, u32* p_pnKeyValNum, bool p_bShowWDR,
                            bool p_bShowLDC);

#endif
