// The optional features a dynamic style shows (internal, not exported).
#ifndef STYLE_FEATURES_H
#define STYLE_FEATURES_H

#include <string>
#include <vector>

#include "platform/ia_ioctrl.h"

class TiXmlDocument;
class XmlIdIndex;

#include "SensorKeyVal.h"
#include "StyleMemo.h"

struct StyleFeatures {
    bool bWdr;             // KEY_WDR_MODE, KEY_WDR_STRG
    bool bLdc;             // KEY_LDC_SWITCH, KEY_LDC_STRG
    bool bCorridor;        // g_bShoWBeawayFalg: KEY_EMPTY2 goes while it is set
    bool bFisheyeRotate;   // KEY_FISHEYE_ROTATE
};

// Every feature as a boot shows it. The factory set, and with it the layout of
// every scheme file, is built with these whatever the features are now: a
// re-init inside a reset that dropped or kept a record by a feature's current
// state would rewrite the files one record off, and the next boot would read
// them out of position.
constexpr StyleFeatures kBootFeatures = {true, true, true, true};

// getDnaStyle and getFctData with the features given instead of read.
int buildDnaStyle(int p_nChannelID, const char* p_szStyle, std::string& p_strDnaStyle,
                  const StyleFeatures& p_stFeatures);
// doDnaStyle over the elements of an index, which follows the removals.
int annotateElements(XmlIdIndex& p_objIndex, int p_nCmd, const ia_dynamic_params_attr_st* p_pstParam);

// The keys buildDnaStyle looks up: the IA library's dynamic commands, then the
// keys of the features a channel may not offer.
std::vector<int> dnaLookedUpIds(const ia_dynamic_params_cmds_st& p_stCmds);

// The dynamic style as a document: p_objDoc (empty) receives the parse of
// p_szStyle, annotated and pruned.
int buildDnaStyle(int p_nChannelID, const char* p_szStyle, TiXmlDocument& p_objDoc,
                  const StyleFeatures& p_stFeatures);
int buildFctData(int p_nChannelID, char* p_szStyle, KeyVal* p_pKeyval, u32* p_pnKeyValNum,
                 const StyleFeatures& p_stFeatures);

#endif
