// The host's get and set calls for single keys, parameter strings and id
// lists. The setters hand their records to the dispatch; the getters answer
// from the current scheme's set and ask the IA library for what it lacks.
#include "ControllerState.h"

#include <cstdio>
#include <cstdlib>

#include "IaRecords.h"
#include "KeyCmdMap.h"
#include "ParamText.h"
#include "platform/NorvMutex.h"
#include "ControllerLock.h"
#include "SensorDiag.h"
#include "platform/StringHandler.h"
#include "platform/ia_ioctrl.h"

int ISensorController::setParameter(int p_nKey, int p_nVal, bool p_bSave) {
    ControllerLock objLock(m_objMutex, m_pState->m_objPassGate, __FILE__, __LINE__);
    SNS_TRACE_DBG("p_Parameters22222222222(%d, %d)\n", p_nKey, p_nVal);
    KeyVal stKeyVal = {static_cast<u32>(p_nKey), static_cast<u32>(p_nVal)};
    return setParameters(&stKeyVal, 1, p_bSave);
}

int ISensorController::setParameters(const std::string& p_strParameters, bool p_bSave) {
    ControllerLock objLock(m_objMutex, m_pState->m_objPassGate, __FILE__, __LINE__);
    SNS_TRACE_DBG("p_Parameters1111111111(%s)\n", p_strParameters.c_str());
    // Without the scratch array (before init, after uinit) nothing can be parsed.
    if (nullptr == m_pstKeyValTmp) return -1;
    // A text with more pairs than the scratch array holds goes through it in
    // chunks, in order, until the text ends or a record is refused.
    const u32 nRoom = m_pState->scratchRecords();
    size_t nPos = 0;
    bool bAnyRecord = false;
    for (;;) {
        u32 nCount = 0;
        nPos = keyvalParseFrom(p_strParameters, nPos, m_pstKeyValTmp, nRoom, nCount);
        if (0 == nCount) break;
        bAnyRecord = true;
        const int nRet = setParameters(m_pstKeyValTmp, nCount, p_bSave);
        if (SNS_SUCCESS != nRet) return nRet;
    }
    if (bAnyRecord) return SNS_SUCCESS;
    // Some text, but not one well-formed pair in it: nothing was applied.
    if (!p_strParameters.empty()) return -1;
    return setParameters(m_pstKeyValTmp, 0, p_bSave);
}

bool ISensorController::getParameter(int p_nKey, int& p_nVal) {
    ControllerLock objLock(m_objMutex, m_pState->m_objPassGate, __FILE__, __LINE__);
    SNS_TRACE_DBG("p_nKey(%d)\n", p_nKey);
    // Before init and after uinit no key has a value, not even the IA one.
    if (nullptr == m_ppUserKeyVal) return false;

    u32 nVal = 0xFFFFFFFFu;
    if (getKeyValFromCache(static_cast<u32>(m_nCurScheme), static_cast<u32>(p_nKey), nVal) >= 0) {
        p_nVal = static_cast<int>(nVal);
        return true;
    }
    if (isUncachedIrKey(static_cast<u32>(p_nKey))) {
        p_nVal = -1;
        return true;
    }
    // Some keys share their number with a record-valued IA command (key 17,
    // KEY_IRIS_UP, is also the auto-exposure record), whose GET writes more
    // than one int. The IA library therefore answers into a buffer as large as
    // its largest record; the caller gets the first word, and a dropped read
    // (zoom/focus lock) leaves the caller's value as it was.
    IaValueBuffer objAnswer(static_cast<u32>(p_nVal));
    const int nRet = doIaCmd(static_cast<u32>(p_nKey), IA_CMD_OPT_GET, objAnswer.data());
    p_nVal = static_cast<int>(objAnswer.value());
    return SNS_ASSERT_TEXT(SNS_SUCCESS == nRet, "SNS_SUCCESS == doIaCmd(p_nKey, IA_CMD_OPT_GET, &p_nVal)",
                           "get key(%d) val from 2a err", p_nKey);
}

bool ISensorController::getParameters(const std::string& p_strIds, std::string& p_strParameters) {
    std::vector<std::string> vecIds;
    if (!parseSensorParameter(p_strIds, vecIds)) {
        printf("%s%d getParameters fail p_strIds = %s \n", SNS_FILE, __LINE__, p_strIds.c_str());
        return false;
    }

    p_strParameters.clear();
    // A key that cannot be read is left out and leaves v as it was.
    int v = 0;
    for (const std::string& strId : vecIds) {
        const int nKey = atoi(strId.c_str());
        if (getParameter(nKey, v)) {
            char szPair[32];
            snprintf(szPair, sizeof(szPair), "(%d,%d)", nKey, v);
            p_strParameters += szPair;
        }
    }
    printf("@@ out_Parameters = %s @@\n", p_strParameters.c_str());
    return true;
}

bool ISensorController::parseSensorParameter(const std::string& p_strIds, std::vector<std::string>& p_vecIds) {
    if (p_strIds.empty()) return false;
    if (0 != p_strIds.find('(')) return false;
    const size_t nClose = p_strIds.find(')');
    if (std::string::npos == nClose) return false;
    if (nClose <= 1 || nClose != p_strIds.size() - 1) return false;
    StringHandler::split(p_strIds.substr(1, nClose - 1), p_vecIds, ",");
    return !p_vecIds.empty();
}
