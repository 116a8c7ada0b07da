// The dispatch: every parameter that reaches the image pipeline goes through
// setParameters(KeyVal*, u32, bool), which decides per record whether and how
// to apply it, routes it through the key-command map and stores the applied
// value in the current scheme's set.
#include "ControllerState.h"

#include <cstdio>
#include <cstring>

#include "HotPath.h"
#include "IaCommands.h"
#include "IaRecords.h"
#include "KeyCmdMap.h"
#include "ParameterSets.h"
#include "SensorDiag.h"
#include "platform/ia_ioctrl.h"

namespace {

constexpr u32 kNoValue = 0xFFFFFFFFu;

// Every list the dispatch takes ends its console line. One character: the
// checked printf of the hardened build would parse a format for it.
void endTheList() { putchar('\n'); }

// The entries a lookup searches: the map never has more room than init gives
// it, whatever m_nKeyCmdSum says.
u32 searchedEntries(u32 p_nKeyCmdSum) {
    return p_nKeyCmdSum < KEY_CMD_MAP_CAPACITY ? p_nKeyCmdSum : KEY_CMD_MAP_CAPACITY;
}

}  // namespace

int ISensorController::findFromKeyCmdMap(keycmd* p_pKeyCmdMap, u32 p_nKey, keycmd& p_stKeyCmd) {
    const int nPos = keyCmdPosition(p_pKeyCmdMap, searchedEntries(m_nKeyCmdSum), p_nKey);
    if (nPos >= 0) {
        p_stKeyCmd = p_pKeyCmdMap[nPos];
        return nPos;
    }
    SNS_TRACE(0, "cand not find key-cmd while key=%d\n", p_nKey);
    return -1;
}

int ISensorController::setParameters(KeyVal* p_pKeyval, u32 p_nSum, bool p_bSave) {
    return m_pState->applyRecords(p_pKeyval, p_nSum, p_bSave, false);
}

int ControllerState::applySet(KeyVal* p_pKeyval, u32 p_nSum, bool p_bSave) {
    return applyRecords(p_pKeyval, p_nSum, p_bSave, true);
}

// A host's list ends at its first refused record; a whole stored set goes on
// past it, because the entries after it belong to the set just as well and
// would otherwise be claimed without ever reaching the IA library.
CALVETTA_INLINE_STEP int ControllerState::applyRecords(KeyVal* p_pKeyval, u32 p_nSum, bool p_bSave, bool p_bWholeSet) {
    if (0 == p_nSum) {
        endTheList();
        return SNS_SUCCESS;
    }
    if (nullptr == p_pKeyval) return -1;
    // Before init and after uinit there is no map and no set: nothing is
    // applied, and the list fails with its first key (-1 for key 0, which
    // would otherwise read as success).
    if (nullptr == m_pKeyCmdMap || nullptr == m_ppUserKeyVal)
        return 0 != p_pKeyval[0].key ? -static_cast<int>(p_pKeyval[0].key) : -1;

    // Record i of a list is looked for first at position i, where a whole set
    // and a list in the set's order hold it; a single record says nothing of
    // its position.
    const bool bOrdered = p_nSum > 1;
    int nFirstRefusal = SNS_SUCCESS;
    for (u32 i = 0; i < p_nSum; ++i) {
        const int nRet = applyRecord(p_pKeyval[i], i, bOrdered ? i : kNoPositionHint, p_bSave);
        if (SNS_SUCCESS == nRet) continue;
        if (!p_bWholeSet) return nRet;
        if (SNS_SUCCESS == nFirstRefusal) nFirstRefusal = nRet;
    }
    endTheList();
    return nFirstRefusal;
}

CALVETTA_INLINE_STEP int ControllerState::applyRecord(KeyVal& stRecord, u32 i, u32 p_nHint, bool p_bSave) {
    // What is in force already is not sent again; the store looks first where
    // the check found the key.
    u32 nPosition = p_nHint;
    if (p_bSave && isInForceAlready(stRecord, p_nHint, &nPosition)) return SNS_SUCCESS;
    const u32 nGiven = stRecord.value;
    int nRefusal = SNS_SUCCESS;
    switch (applyByTheRules(stRecord, i, nRefusal)) {
        case RecordFate::kDrop: return SNS_SUCCESS;
        case RecordFate::kRefuse: return nRefusal;
        case RecordFate::kStore: break;
    }
    if (p_bSave) storeRecord(stRecord, i, nPosition, nGiven);
    return SNS_SUCCESS;
}

CALVETTA_INLINE_STEP ControllerState::RecordFate ControllerState::applyByTheRules(KeyVal& stRecord, u32 i, int& p_nRefusal) {
    if (settledBeforeTheMap(stRecord)) return RecordFate::kStore;
    const bool bApply = appliesDayNightKey(stRecord);
    // Only the keys of a light-type pair read the light type; a current
    // scheme that is not there is reported here all the same, as the lookup
    // reports it.
    const LightTypePair* pstPair = findLightTypePair(stRecord.key);
    const bool bNeedsLightType = nullptr != pstPair || !isValidScheme(static_cast<u32>(m_nCurScheme));
    const u32 nLightType = bNeedsLightType ? currentLightType() : 0;
    if (!withinIrPowerBudget(stRecord.key, stRecord.value)) {
        p_nRefusal = -static_cast<int>(stRecord.key);
        return RecordFate::kRefuse;
    }
    RecordRoute stRoute = {stRecord.key, 0};
    if (!takeLightTypePair(stRecord, pstPair, nLightType, stRoute)) return RecordFate::kDrop;
    if (!bApply) return RecordFate::kStore;
    p_nRefusal = applyThroughTheMap(stRecord, i, stRoute);
    return SNS_SUCCESS == p_nRefusal ? RecordFate::kStore : RecordFate::kRefuse;
}

bool ControllerState::settledBeforeTheMap(KeyVal& stRecord) {
    return isStoreOnlyKey(stRecord.key) || applySchemeMode(stRecord) || applyThermalRoute(stRecord);
}

bool ControllerState::applySchemeMode(const KeyVal& stRecord) {
    if (KEY_SCHEME_MODE != stRecord.key) return false;
    // Scheme 0 owns the rule; the other user schemes only follow it.
    if (0 != m_nCurScheme) return true;
    const SchemeRule eRule = selectSchemeRule(stRecord.value, m_bTimedScheme, m_bDNScheme);
    const u32 nFollow = schemeModeValue(eRule);
    for (u32 s = 1; s < m_stSysConf.nSchemeSum; ++s) m_objCtrl.setKeyValToCache(s, KEY_SCHEME_MODE, nFollow, true);
    return true;
}

bool ControllerState::applyThermalRoute(KeyVal& stRecord) {
    const ThermalChannelKey* pstThermal = m_bThermalChannel ? findThermalChannelKey(stRecord.key) : nullptr;
    if (nullptr == pstThermal) return false;
    const u32 nKey = stRecord.key;
    IaValueBuffer objValue(stRecord.value);
    switch (pstThermal->eRoute) {
        case kThermalMirror:
            m_objCtrl.doMirror(nKey, IA_CMD_OPT_SET, objValue.data());
            break;
        case kThermalDIS:
            m_objCtrl.doDIS(nKey, IA_CMD_OPT_SET, objValue.data());
            break;
        case kThermalNotify:
            m_objCtrl.notifyToVideo(static_cast<int>(nKey), static_cast<int>(stRecord.value));
            break;
    }
    stRecord.value = objValue.value();
    return true;
}

bool ControllerState::appliesDayNightKey(const KeyVal& stRecord) {
    // While day and night choose the scheme, scheme 0 owns the day/night keys
    // and keeps scheme 1 in step; another scheme only stores them. Scheme 1 is
    // written only when it is a user scheme, never the factory set that sits
    // there with a single user scheme.
    if (!m_bDNScheme || !isDayNightKey(stRecord.key)) return true;
    if (0 != m_nCurScheme) return false;
    if (isUserScheme(1)) m_objCtrl.setKeyValToCache(1, stRecord.key, stRecord.value, true);
    return true;
}

u32 ControllerState::currentLightType() {
    u32 nLightType = 0;
    m_objCtrl.getKeyValFromCache(static_cast<u32>(m_nCurScheme), KEY_LIGHT_TYPE, nLightType);
    return nLightType;
}

bool ControllerState::withinIrPowerBudget(u32 p_nKey, u32 p_nVal) {
    // Limited infrared power: near and far strength share one budget.
    if (!m_bisLimitedIrPower || (kIrBudgetNearKey != p_nKey && kIrBudgetFarKey != p_nKey)) return true;
    const bool bNear = kIrBudgetNearKey == p_nKey;
    const u32 nPartnerKey = bNear ? kIrBudgetFarKey : kIrBudgetNearKey;
    u32 nPartnerVal = kNoValue;
    if (m_objCtrl.getKeyValFromCache(static_cast<u32>(m_nCurScheme), nPartnerKey, nPartnerVal) < 0) {
        if (SNS_ASSERT_TEXT(SNS_SUCCESS == iaValueCmd(m_objCtrl, nPartnerKey, IA_CMD_OPT_GET, nPartnerVal),
                            "SNS_SUCCESS == doIaCmd(nPartnerKey, IA_CMD_OPT_GET, &nPartnerVal)",
                            "get key(%d) val from 2a err", nPartnerKey)) {
            printf(bNear ? "### KEY_IR_MANUAL_STRG_FAR doIaCmd sucess\n" : "### KEY_IR_MANUAL_STRG_NEAR doIaCmd sucess\n");
        } else {
            // A failed read leaves no partner value to check against.
            nPartnerVal = kNoValue;
            printf(bNear ? "### KEY_IR_MANUAL_STRG_FAR doIaCmd error\n" : "### KEY_IR_MANUAL_STRG_NEAR doIaCmd error\n");
        }
    }
    return kNoValue == nPartnerVal || nPartnerVal + p_nVal <= kIrPowerBudget;
}

bool ControllerState::takeLightTypePair(const KeyVal& stRecord, const LightTypePair* pstPair, u32 p_nLightType,
                                          RecordRoute& p_stRoute) {
    // Only one side of a pair is in effect; an applied value is kept under its
    // partner at once.
    if (nullptr == pstPair) return true;
    const bool bIntelligentInEffect = kLightTypeIntelligent == p_nLightType;
    const bool bPlain = pstPair->nPlainKey == stRecord.key;
    if (bPlain == bIntelligentInEffect) return false;
    p_stRoute.nPartnerKey = bPlain ? pstPair->nIntelligentKey : pstPair->nPlainKey;
    p_stRoute.nDispatchKey = pstPair->nPlainKey;
    m_objCtrl.setKeyValToCache(static_cast<u32>(m_nCurScheme), p_stRoute.nPartnerKey, stRecord.value, true);
    return true;
}

CALVETTA_INLINE_STEP int ControllerState::applyThroughTheMap(KeyVal& stRecord, u32 i, const RecordRoute& p_stRoute) {
    const u32 nKey = stRecord.key;
    const int nRet = dispatchThroughTheMap(stRecord, i, p_stRoute.nDispatchKey);
    // A refused value is not in force, wherever the set holds it, so the next
    // set of it is sent again even when it is unchanged.
    const bool bInForce = SNS_SUCCESS == nRet;
    markInForce(nKey, bInForce);
    if (0 != p_stRoute.nPartnerKey) markInForce(p_stRoute.nPartnerKey, bInForce);
    return nRet;
}

CALVETTA_INLINE_STEP int ControllerState::dispatchThroughTheMap(KeyVal& stRecord, u32 i, u32 p_nDispatchKey) {
    const u32 nVal = stRecord.value;
    // The map's entry is read where it is; only an unknown key gets an entry
    // of its own, on the stack, so nothing is allocated.
    const int nPos = keyCmdPosition(m_pKeyCmdMap, searchedEntries(m_nKeyCmdSum), p_nDispatchKey);
    keycmd stUnknown;
    if (nPos < 0 && !SNS_ASSERT_TEXT(-1 != m_objCtrl.findFromKeyCmdMap(m_pKeyCmdMap, p_nDispatchKey, stUnknown),
                                     "-1 != findFromKeyCmdMap(m_pKeyCmdMap, nKey, stKeyCmdTmp)",
                                     "p_pKeyval[%u].key(%u)", i, p_nDispatchKey)) {
        SNS_TRACE(sensordiag::kColourGreen, "not find (%d) \n", p_nDispatchKey);
        // An unknown key goes to the IA library as its own command.
        stUnknown.key = p_nDispatchKey;
        stUnknown.ia_cmd = p_nDispatchKey;
        stUnknown.handler = &ISensorController::doIaCmd;
        snprintf(stUnknown.name, sizeof(stUnknown.name), "%s", "unknow key");
        snprintf(stUnknown.handler_name, sizeof(stUnknown.handler_name), "%s", "ISensorController::doIaCmd");
    }
    const keycmd& stKeyCmdTmp = nPos >= 0 ? m_pKeyCmdMap[nPos] : stUnknown;
    SNS_TRACE(sensordiag::kColourRed,
              "====================== set %s (%d,%d) func:%s ia_cmd:%d =====================\n", stKeyCmdTmp.name,
              stKeyCmdTmp.key, nVal, stKeyCmdTmp.handler_name, stKeyCmdTmp.ia_cmd);
    // Entries without a handler are settled before the map and never get
    // here; should one, it is stored, not called.
    if (nullptr == stKeyCmdTmp.handler) return SNS_SUCCESS;

    IaValueBuffer objValue(nVal);
    const int nRet = (m_objCtrl.*stKeyCmdTmp.handler)(stKeyCmdTmp.ia_cmd, IA_CMD_OPT_SET, objValue.data());
    stRecord.value = objValue.value();
    if (SNS_SUCCESS == nRet) return SNS_SUCCESS;
    if (isTracedIaFailure(nRet))
        SNS_TRACE_ERR("set %s (%d,%d) func:%s ia_cmd:%d ~~~failed ia_ret=%d\n", stKeyCmdTmp.name, stKeyCmdTmp.key, nVal,
                      stKeyCmdTmp.handler_name, stKeyCmdTmp.ia_cmd, nRet);
    return -static_cast<int>(stKeyCmdTmp.key);
}

void ControllerState::markInForce(u32 p_nKey, bool p_bInForce) {
    if (nullptr != m_pFctKeyVal) m_objRecords.markInForce(sets(), p_nKey, p_bInForce);
}

CALVETTA_INLINE_STEP bool ControllerState::isInForceAlready(const KeyVal& p_stKeyVal, u32 p_nHint, u32* p_pnFound) {
    // During a switch the new scheme is current already; what is in force is
    // still the previous one.
    const u32 nScheme = static_cast<u32>(hasStatus(SNS_STATUS_SWITCHING) ? m_nLastScheme : m_nCurScheme);
    const ParameterSets objSets = sets();
    if (!objSets.isValid(nScheme)) {
        // The cache routine reports a scheme that is not there.
        u32 nVal = 0;
        valueFromCache(nScheme, p_stKeyVal.key, p_nHint, nVal);
        return false;
    }
    const int nPos = objSets.find(nScheme, p_stKeyVal.key, p_nHint);
    if (nPos < 0) return false;
    if (p_pnFound != nullptr) *p_pnFound = static_cast<u32>(nPos);
    // A value the IA library refused is held, not in force.
    if (m_objRecords.heldNotInForce(static_cast<u32>(nPos))) return false;
    return p_stKeyVal.value == objSets.set(nScheme)[nPos].value;
}

bool ISensorController::isKeyValSame(const KeyVal& p_stKeyVal) { return m_pState->isInForceAlready(p_stKeyVal, ControllerState::kNoPositionHint); }

void ControllerState::storeRecord(const KeyVal& stRecord, u32 i, u32 p_nHint, u32 p_nGiven) {
    // What the handler left in the record is stored.
    if (-1 != valueToCache(static_cast<u32>(m_nCurScheme), stRecord.key, stRecord.value, false, p_nHint)) return;
    SNS_TRACE_DBG(
        "SET_KEY_VAL FAILED, m_nCurScheme(%d), p_pKeyval[%d].key(%d), p_pKeyval[%d].value(%d),  maybe jixin\n",
        m_nCurScheme, i, stRecord.key, i, p_nGiven);
}
