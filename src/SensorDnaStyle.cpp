// Dynamic style: the merged style annotated and pruned with what the IA
// library reports as supported, minus the features switched off for the channel.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ISensorController.h"
#include "IaRecords.h"
#include "KeyCmdMap.h"
#include "SensorDefs.h"
#include "SensorFile.h"
#include "StyleRules.h"
#include "StyleFeatures.h"
#include "XmlUtil.h"
#include "SensorDiag.h"

namespace {

// The features a channel may not offer, in the order their elements are
// removed: a key's elements go when its rule says the feature is hidden. The
// dynamic style's index looks these keys up too (dnaLookedUpIds).
struct HiddenFeature {
    int nKey;
    bool (*pfnHidden)(const StyleFeatures&);
};

const HiddenFeature kHiddenFeatures[] = {
    {KEY_EMPTY1, [](const StyleFeatures&) { return true; }},
    {KEY_WDR_MODE, [](const StyleFeatures& p_stFeatures) { return !p_stFeatures.bWdr; }},
    {KEY_WDR_STRG, [](const StyleFeatures& p_stFeatures) { return !p_stFeatures.bWdr; }},
    {KEY_LDC_SWITCH, [](const StyleFeatures& p_stFeatures) { return !p_stFeatures.bLdc; }},
    {KEY_LDC_STRG, [](const StyleFeatures& p_stFeatures) { return !p_stFeatures.bLdc; }},
    {KEY_EMPTY2, [](const StyleFeatures& p_stFeatures) { return p_stFeatures.bCorridor; }},
    {KEY_FISHEYE_ROTATE, [](const StyleFeatures& p_stFeatures) { return !p_stFeatures.bFisheyeRotate; }},
};

bool hasCmdId(const TiXmlElement* p_pElement, int p_nCmd) {
    const char* szId = p_pElement->Attribute("id");
    return szId != nullptr && atoi(szId) == p_nCmd;
}

// Every element of the key, in document order; matched elements are handled
// and their descendants not searched.
template <class Handler>
void forEachCmdElement(TiXmlElement* p_pRoot, int p_nCmd, Handler p_handle) {
    walkXmlElements(p_pRoot, true, [&](TiXmlElement* p_pElement) {
        if (!hasCmdId(p_pElement, p_nCmd)) return kXmlDescend;
        return p_handle(p_pElement) ? kXmlSkipChildren : kXmlStop;
    });
}

void removeByCmdId(XmlIdIndex& p_objIndex, int p_nCmd) {
    TiXmlElement* pNode = nullptr;
    p_objIndex.forEach(p_nCmd, [&pNode](TiXmlElement* p_pMatch) { pNode = p_pMatch; return true; });
    p_objIndex.deleteNode(pNode);
}

}  // namespace

// A key whose style value may override the IA default is isStyleOverrideKey (KeyCmdMap.h).

int getDnaStyle(int p_nChannelID, const char* p_szStyle, std::string& p_strDnaStyle, bool p_bShowWDR,
                bool p_bShowLDC) {
    return buildDnaStyle(p_nChannelID, p_szStyle, p_strDnaStyle,
                         StyleFeatures{p_bShowWDR, p_bShowLDC, g_bShoWBeawayFalg, g_bShoWFisheyeRotateFlag});
}

namespace {

// A style "value" of an override key picks the default among the IA
// library's items; from kCustomShutterBase up on KEY_MAX_SHUTTER it selects
// the style's own option list instead, with the value's offset as default.
void applyStyleOverride(XmlIdIndex& p_objIndex, int p_nCmd, int i, ia_dynamic_params_attr_st& dnaParamList) {
    const int nCmd = p_nCmd;
    // As getDnaValbyCmdId: the value of the last element of the key that has one.
    const int nVal = p_objIndex.lastValueOf(nCmd, "value", 0);
    if (nVal == kStyleValueKeepsDefault) return;
    dnaPrintf("dnaCmdList.cmd_list[%d] = dnaParamList.items_cnt(%d)\n", i, dnaParamList.items_cnt);
    for (int j = 0; j < dnaParamList.items_cnt; ++j) {
        dnaPrintf(" dnaParamList.item[%d] = %d nVal = %d \n", j, dnaParamList.item[j], nVal);
        if (dnaParamList.item[j] == nVal) {
            dnaParamList.default_val = nVal;
            break;
        }
    }
    if (nVal >= kCustomShutterBase && nCmd == KEY_MAX_SHUTTER) {
        doCustomizeStyle(p_objIndex.start(), nCmd, &dnaParamList);
        dnaParamList.default_val = nVal - kCustomShutterBase;
    }
}

// The elements of one dynamic command (entry i of the list) annotated and
// pruned with its range.
void annotateCommand(XmlIdIndex& p_objIndex, int p_nChannel, int i, int p_nCmd) {
    const int nCmd = p_nCmd;
    DNA_TRACE_DBG("dnaCmdList.cmd_list[%d] = cmd(%d)\n", i, nCmd);
    // Cleared for every command, and a command whose record the IA library
    // did not fill is skipped: no element is annotated from a stale record.
    ia_dynamic_params_attr_st dnaParamList;
    memset(&dnaParamList, 0, sizeof(dnaParamList));
    int nRet = dnaIaCall(p_nChannel, static_cast<ia_cmd_e>(nCmd), IA_CMD_OPT_GET_PARAM_RNAGE, &dnaParamList);
    if (!dnaChecked(SNS_ASSERT(SNS_SUCCESS == nRet, "cmd(%d) nRet(%d)\n", nCmd, nRet))) return;
    dnaParamList.items_cnt = iaItemCount(dnaParamList);
    if (isStyleOverrideKey(static_cast<u32>(nCmd))) applyStyleOverride(p_objIndex, nCmd, i, dnaParamList);
    nRet = annotateElements(p_objIndex, nCmd, &dnaParamList);
    dnaChecked(SNS_ASSERT(0 == nRet, "cmd(%d)\n", nCmd));
}

// What the channel does not offer leaves the style.
void removeHiddenFeatures(XmlIdIndex& p_objIndex, const StyleFeatures& p_stFeatures) {
    for (const HiddenFeature& stFeature : kHiddenFeatures)
        if (stFeature.pfnHidden(p_stFeatures)) removeByCmdId(p_objIndex, stFeature.nKey);
}

}  // namespace

int buildDnaStyle(int p_nChannelID, const char* p_szStyle, TiXmlDocument& p_objDoc,
                  const StyleFeatures& p_stFeatures) {
    const int nChannel = iaChannelIndex(p_nChannelID);
    ia_dynamic_params_cmds_st dnaCmdList;
    memset(&dnaCmdList, 0, sizeof(dnaCmdList));
    const int nRet = dnaIaCall(nChannel, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, &dnaCmdList);
    dnaChecked(SNS_ASSERT(SNS_SUCCESS == nRet, "nRet(%d)\n", nRet));

    TiXmlDocument& objDoc = untracked(p_objDoc);
    dnaChecked(SNS_ASSERT(parseXmlText(objDoc, p_szStyle, TIXML_ENCODING_UTF8), "%s\n", objDoc.ErrorDesc()));
    XmlIdIndex objIndex(objDoc.RootElement(), dnaLookedUpIds(dnaCmdList));

    DNA_TRACE_DBG("dnaCmdList.cmd_cnt(%d)\n", dnaCmdList.cmd_cnt);
    const int nCmdCnt = iaCmdCount(dnaCmdList);
    for (int i = 0; i < nCmdCnt; ++i) annotateCommand(objIndex, nChannel, i, dnaCmdList.cmd_list[i]);
    removeHiddenFeatures(objIndex, p_stFeatures);

    // The caller prints the document or reads it as it is.
    return SNS_SUCCESS;
}

int annotateElements(XmlIdIndex& p_objIndex, int p_nCmd, const ia_dynamic_params_attr_st* p_pstParam) {
    if (p_pstParam == nullptr) return -1;
    const int nItemCnt = iaItemCount(*p_pstParam);
    int nRet = 0;
    p_objIndex.forEach(p_nCmd, [&](TiXmlElement* p_pNode) {
        DNA_TRACE_DBG("_________________cmd(%d) default(%d)__________________\n", p_nCmd, p_pstParam->default_val);
        p_pNode->SetAttribute("value", p_pstParam->default_val);
        TiXmlElement* pNext = nullptr;
        for (TiXmlElement* pItem = p_pNode->FirstChildElement(); pItem != nullptr; pItem = pNext) {
            pNext = pItem->NextSiblingElement();
            const char* szIndex = pItem->Attribute("index");
            if (szIndex == nullptr) {
                nRet = -1;
                return false;
            }
            const int nIndex = atoi(szIndex);
            bool bListed = false;
            for (int j = 0; j < nItemCnt && !bListed; ++j) bListed = (p_pstParam->item[j] == nIndex);
            if (!bListed) {
                DNA_TRACE_DBG("_________________delete comboitem(%s)__________________\n", szIndex);
                p_objIndex.removeChild(p_pNode, pItem);
            }
        }
        return true;
    });
    return nRet;
}

int doCustomizeStyle(TiXmlElement* p_pRoot, int p_nCmd, ia_dynamic_params_attr_st* p_pstParam) {
    if (p_pstParam == nullptr) return SNS_SUCCESS;
    forEachCmdElement(p_pRoot, p_nCmd, [&](TiXmlElement* p_pNode) {
        int nCount = 0;
        for (const TiXmlElement* pItem = p_pNode->FirstChildElement(); pItem != nullptr;
             pItem = pItem->NextSiblingElement()) {
            const char* szIndex = pItem->Attribute("index");
            if (szIndex == nullptr) continue;
            // The record holds 64 items; further options are left out of the list.
            if (!dnaChecked(SNS_ASSERT(nCount < IA_ITEM_MAX, "cmd(%d) items beyond %d dropped\n", p_nCmd, IA_ITEM_MAX))) break;
            p_pstParam->item[nCount++] = atoi(szIndex);
        }
        p_pstParam->items_cnt = nCount;
        if (nCount > 0) {
            p_pstParam->min_val = p_pstParam->item[0];
            p_pstParam->max_val = p_pstParam->item[nCount - 1];
        }
        return true;
    });
    return SNS_SUCCESS;
}

int getNodebyCmdId(TiXmlElement* p_pRoot, int p_nCmd, TiXmlElement*& p_pNode) {
    forEachCmdElement(p_pRoot, p_nCmd, [&](TiXmlElement* p_pMatch) {
        p_pNode = p_pMatch;
        return true;
    });
    return SNS_SUCCESS;
}

int getDnaValbyCmdId(TiXmlElement* p_pRoot, int p_nCmd, int& p_nVal) {
    forEachCmdElement(p_pRoot, p_nCmd, [&](TiXmlElement* p_pMatch) {
        const char* szValue = p_pMatch->Attribute("value");
        if (szValue != nullptr) p_nVal = atoi(szValue);
        return true;
    });
    return SNS_SUCCESS;
}

int DeleteNode(TiXmlElement* p_pRoot, TiXmlElement* p_pNode) {
    if (p_pRoot == nullptr || p_pNode == nullptr) return -1;
    TiXmlNode* pParent = p_pNode->Parent();
    // A top-level element belongs to the document and stays.
    if (pParent != nullptr && pParent->ToElement() != nullptr) pParent->RemoveChild(p_pNode);
    return 0;
}

int ModifyNodebyCmdId(TiXmlElement* p_pRoot, int p_nCmd) {
    const u32 nOther = exclusiveCompensationKey(static_cast<u32>(p_nCmd));
    if (0 == nOther) return SNS_SUCCESS;
    forEachCmdElement(p_pRoot, p_nCmd, [&](TiXmlElement* p_pMatch) {
        p_pMatch->SetAttribute("enable_list", static_cast<int>(nOther));
        return true;
    });
    return SNS_SUCCESS;
}

int buildDnaStyle(int p_nChannelID, const char* p_szStyle, std::string& p_strDnaStyle,
                  const StyleFeatures& p_stFeatures) {
    TiXmlDocument objDoc;
    buildDnaStyle(p_nChannelID, p_szStyle, objDoc, p_stFeatures);
    printXmlDoc(objDoc, p_strDnaStyle);
    return SNS_SUCCESS;
}

int doDnaStyle(TiXmlElement* p_pRoot, int p_nCmd, const ia_dynamic_params_attr_st* p_pstParam) {
    XmlIdIndex objIndex(p_pRoot, {p_nCmd});
    return annotateElements(objIndex, p_nCmd, p_pstParam);
}

std::vector<int> dnaLookedUpIds(const ia_dynamic_params_cmds_st& p_stCmds) {
    const size_t nCmds = static_cast<size_t>(iaCmdCount(p_stCmds));
    std::vector<int> vecIds(nCmds + sizeof(kHiddenFeatures) / sizeof(kHiddenFeatures[0]));
    for (size_t i = 0; i < vecIds.size(); ++i)
        vecIds[i] = i < nCmds ? p_stCmds.cmd_list[i] : kHiddenFeatures[i - nCmds].nKey;
    return vecIds;
}
