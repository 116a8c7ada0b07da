// Factory parameter set: every id/value element of the dynamic style, in
// document order.
#include <cstdlib>
#include <string>

#include "ISensorController.h"
#include "SensorDefs.h"
#include "SensorFile.h"
#include "StyleFeatures.h"
#include "XmlUtil.h"
#include "SensorDiag.h"

// The dynamic style is built as an XML document, and its elements are then walked to fill the
// caller's array of key/value records. getFctData packs its two switches and two global flags into
// StyleFeatures for buildFctData, which picks the document to walk and hands its root to
// style2KeyVal. That walk appends at the current count, so the count must be set beforehand.
int style2KeyVal(TiXmlElement* p_pElement, KeyVal* p_pKeyval, u32* p_pnCount) {
    if (p_pKeyval == nullptr || p_pnCount == nullptr) return 0;
    // The caller's array holds SNS_FCT_KEYVAL_MAX entries; the walk stops there.
    walkXmlElements(p_pElement, false, [&](TiXmlElement* p_pNode) {
        const char* szId = p_pNode->Attribute("id");
        const char* szValue = p_pNode->Attribute("value");
        // An element lacking either attribute yields no record, but its children are still
        // visited.
        if (szId == nullptr || szValue == nullptr) return kXmlDescend;
        if (!SNS_ASSERT(*p_pnCount < SNS_FCT_KEYVAL_MAX, "p_pnKeyValNum(%u) id(%s) dropped\n", *p_pnCount, szId))
            return kXmlStop;
        p_pKeyval[*p_pnCount].key = static_cast<u32>(atoi(szId));
        // A negative value wraps when made unsigned: "-1" is stored as 0xFFFFFFFF.
        p_pKeyval[*p_pnCount].value = static_cast<u32>(atoi(szValue));
        ++*p_pnCount;
        return kXmlDescend;
    });
    return 0;
}

int getFctData(int p_nChannelID, char* p_szStyle, KeyVal* p_pKeyval, u32* p_pnKeyValNum, bool p_bShowWDR,
               bool p_bShowLDC) {
    return buildFctData(p_nChannelID, p_szStyle, p_pKeyval, p_pnKeyValNum,
                        StyleFeatures{p_bShowWDR, p_bShowLDC, g_bShoWBeawayFalg, g_bShoWFisheyeRotateFlag});
}

int buildFctData(int p_nChannelID, char* p_szStyle, KeyVal* p_pKeyval, u32* p_pnKeyValNum,
                 const StyleFeatures& p_stFeatures) {
    TiXmlDocument objDnaDoc;
    SNS_ASSERT_TEXT(SNS_SUCCESS == buildDnaStyle(p_nChannelID, p_szStyle, objDnaDoc, p_stFeatures),
                    "SNS_SUCCESS == getDnaStyle(p_nChannelID, p_szStyle, strDnaStyle, p_bShowWDR, p_bShowLDC)", "");
    const bool bAsParsed = printsAsParsed(objDnaDoc, p_szStyle);
    TiXmlDocument objDoc;
    // The short circuit leaves objDoc empty when bAsParsed is true, so the walk below must choose
    // its document by the same flag.
    SNS_ASSERT_TEXT(bAsParsed || reparsePrinted(objDnaDoc, objDoc),
                    "parseXmlText(objDoc, strDnaStyle.c_str(), TIXML_ENCODING_UTF8)", "%s\n", objDoc.ErrorDesc());
    if (p_pnKeyValNum == nullptr) return SNS_SUCCESS;
    *p_pnKeyValNum = 0;
    SNS_ASSERT(0 == style2KeyVal((bAsParsed ? objDnaDoc : objDoc).RootElement(), p_pKeyval, p_pnKeyValNum),
               "p_pnKeyValNum(%u)\n", *p_pnKeyValNum);
    return SNS_SUCCESS;
}
