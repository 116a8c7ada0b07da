// Whole-set query and the style queries of the sensor page.
#include "ControllerState.h"

#include <tinyxml.h>

#include <cstdio>
#include <string>

#include "DeviceTraits.h"
#include "SensorFile.h"
#include "StyleFeatures.h"
#include "StyleQuery.h"
#include "StyleRules.h"
#include "XmlUtil.h"
#include "platform/MachineInfo.h"
#include "platform/NorvMutex.h"
#include "platform/NorvTime.h"
#include "ControllerLock.h"
#include "SensorDiag.h"
#include "SensorStorage.h"

namespace {

constexpr int kVideoBusyQueries = 30;
const NorvTime kVideoBusyPoll(0, 50000);

}  // namespace

bool ISensorController::getAllParameters(std::string& p_strParameters) {
    ControllerLock objGuard(m_objMutex, m_pState->m_objPassGate, __FILE__, __LINE__);

    // No sets before init and after uinit.
    if (m_ppUserKeyVal == nullptr || m_pstKeyValTmp == nullptr) return false;

    int nMaxShutter = kCustomShutterBase;
    // A merged style whose path does not fit is not read, as one that cannot be
    // loaded.
    const storage::CameraPath objMerged(storage::kMergedStyleFile, m_nCameraID);
    // The merged style as the merge left it: its file, or the text in memory
    // when the merge could not save the file (what is there then is an older
    // merge's).
    std::string strFileText;
    const char* szStyle = m_stSysConf.szUIStyle;
    bool bRead = szStyle != nullptr;
    if (m_pState->m_bMergedStyleSaved) {
        bRead = objMerged.ok() && readXmlFile(objMerged.real(), strFileText);
        szStyle = strFileText.c_str();
    }
    // The same text parses to the same value: the parse is kept while the
    // text is, and a text that did not parse is parsed (and reported) again.
    MaxShutterMemo& stMemo = m_pState->m_stMaxShutterMemo;
    if (bRead && stMemo.bValid && stMemo.strText == szStyle) {
        nMaxShutter = stMemo.nMaxShutter;
    } else {
        stMemo.bValid = false;
        TiXmlDocument objStyleXmlDoc;
        const bool bParsed =
            SNS_ASSERT_TEXT(bRead && parseXmlText(untracked(objStyleXmlDoc), szStyle, TIXML_ENCODING_UTF8),
                            "objStyleXmlDoc.LoadFile(filename, TIXML_ENCODING_UTF8)", "");
        if (objStyleXmlDoc.RootElement() != nullptr)
            getDnaValbyCmdId(objStyleXmlDoc.RootElement(), KEY_MAX_SHUTTER, nMaxShutter);
        if (bParsed) {
            stMemo.strText = szStyle;
            stMemo.nMaxShutter = nMaxShutter;
            stMemo.bValid = true;
        }
    }

    // A customised shutter list: only the stored file holds its values as the
    // user chose them.
    if (nMaxShutter >= kCustomShutterBase) {
        if (!m_pState->isUserScheme(static_cast<u32>(m_nCurScheme))) return true;
        // Only the whole records the stored copy supplied.
        const u32 nSupplied =
            m_pState->m_objSchemes.load(static_cast<u32>(m_nCurScheme), m_pState->sets(), m_pstKeyValTmp);
        keyval_st2str(p_strParameters, m_pstKeyValTmp, nSupplied);
    } else {
        if (!m_pState->isValidScheme(static_cast<u32>(m_nCurScheme))) return true;
        // The corrections stay in the cache, so the next flush stores them.
        SNS_ASSERT_TEXT(SNS_SUCCESS == keyval_correct(m_nCameraID - 1, m_ppUserKeyVal[m_nCurScheme], m_nKeyValSum),
                        "SNS_SUCCESS == keyval_correct(m_nCameraID - 1, m_ppUserKeyVal[m_nCurScheme], m_nKeyValSum)",
                        "m_nCurScheme(%d) m_nKeyValSum(%d)\n", m_nCurScheme, m_nKeyValSum);
        keyval_st2str(p_strParameters, m_ppUserKeyVal[m_nCurScheme], m_nKeyValSum);
    }
    return true;
}

std::string ISensorController::getUIStyleFile() {
    std::string strStyle;

    if (m_pVideoStreamModule != nullptr) {
        for (int i = 0; i < kVideoBusyQueries; ++i) {
            if (0 == m_pVideoStreamModule->isVideoBusy()) break;
            NorvTime::wait(kVideoBusyPoll);
        }
    }
    if (deviceTraits(m_objMachineInfo.getDeviceType()).bFisheye && m_pVideoStreamModule != nullptr) {
        int nFisheye = 100;
        m_pVideoStreamModule->getFisheyeRotateState(m_nCameraID, &nFisheye);
        setshowFisheyeRotateFlag(0 == nFisheye);
    }

    ControllerLock objGuard(m_objMutex, m_pState->m_objPassGate, __FILE__, __LINE__);
    // The style text exists only between init and uinit.
    if (!m_pState->hasStatus(SNS_STATUS_INITED) || m_stSysConf.szUIStyle == nullptr) return strStyle;
    strStyle = queryDnaStyle(m_pState->m_stStyleMemo, m_nCameraID, m_stSysConf.szUIStyle,
                             StyleFeatures{m_bShowWDRFalg, m_bShowLDCFlag, g_bShoWBeawayFalg, g_bShoWFisheyeRotateFlag});
    return strStyle;
}

namespace {

// The entry whose id equals p_nId, else entry 0; null for an empty table.
const UIFileConf* findUIFile(const SysConfig& p_stSysConf, int p_nId) {
    if (p_stSysConf.pstUIFile == nullptr || 0 == p_stSysConf.nUIFileSum) return nullptr;
    for (u32 i = 0; i < p_stSysConf.nUIFileSum; ++i) {
        if (p_stSysConf.pstUIFile[i].nId == static_cast<u32>(p_nId)) return &p_stSysConf.pstUIFile[i];
    }
    return &p_stSysConf.pstUIFile[0];
}

}  // namespace

std::string ISensorController::getUICommonFile(int p_nId) { return m_pState->uiFileText(p_nId, &UIFileConf::pszCommonFile); }

std::string ISensorController::getUILanguageFile(int p_nId) { return m_pState->uiFileText(p_nId, &UIFileConf::pszLanguageFile); }

// An empty table (this library never fills it) and an entry without the text
// both answer an empty text.
std::string ControllerState::uiFileText(int p_nId, char* UIFileConf::*p_pText) {
    ControllerLock objGuard(m_objMutex, m_objPassGate, __FILE__, __LINE__);
    if (!hasStatus(SNS_STATUS_INITED)) return std::string();
    const UIFileConf* pstEntry = findUIFile(m_stSysConf, p_nId);
    if (pstEntry == nullptr || pstEntry->*p_pText == nullptr) return std::string();
    return std::string(pstEntry->*p_pText);
}
