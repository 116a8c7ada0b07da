// Parameter strings "(key,value)(key,value)..." and the correction of stored
// values by the IA library.
#include "SensorKeyVal.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "IaRecords.h"
#include "ParamText.h"
#include "SensorDefs.h"
#include "SensorDiag.h"
#include "platform/ia_ioctrl.h"

namespace {

// The blanks scanf skips: space, \t, \n, \v, \f and \r.
bool isScanBlank(char p_cChar) { return p_cChar == ' ' || (p_cChar >= '\t' && p_cChar <= '\r'); }

// Reads one number at p_nPos the way scanf's %d does (blanks, optional sign,
// at least one digit), never past p_nEnd. A number outside the signed 32-bit
// range fails: scanf leaves that case undefined and such a pair must not turn
// into some other value.
bool scanInt(const std::string& p_strText, size_t& p_nPos, size_t p_nEnd, u32& p_nValue) {
    const char* const pBegin = p_strText.data();
    const char* p = pBegin + p_nPos;
    const char* const pEnd = pBegin + p_nEnd;
    while (p < pEnd && isScanBlank(*p)) ++p;
    bool bNegative = false;
    if (p < pEnd && (*p == '+' || *p == '-')) {
        bNegative = *p == '-';
        ++p;
    }
    const INT64 nLimit = bNegative ? 2147483648LL : 2147483647LL;
    INT64 nMagnitude = 0;
    bool bOverflow = false;
    const char* const pDigits = p;
    for (; p < pEnd && static_cast<unsigned char>(*p - '0') <= 9; ++p) {
        // Keep consuming digits after an overflow so the magnitude never wraps.
        if (!bOverflow) {
            nMagnitude = nMagnitude * 10 + (*p - '0');
            bOverflow = nMagnitude > nLimit;
        }
    }
    p_nPos = static_cast<size_t>(p - pBegin);
    if (p == pDigits || bOverflow) return false;
    const INT64 nSigned = bNegative ? -nMagnitude : nMagnitude;
    p_nValue = static_cast<u32>(static_cast<int32_t>(nSigned));
    return true;
}

// The scan "(%d,%d)" over the text from the "(" at p_nOpen to the ")" at p_nClose;
// as with scanf, whatever follows the value inside the pair is not looked at.
bool scanPair(const std::string& p_strText, size_t p_nOpen, size_t p_nClose, KeyVal& p_stOut) {
    size_t nPos = p_nOpen + 1;
    KeyVal stPair;
    if (!scanInt(p_strText, nPos, p_nClose, stPair.key)) return false;
    if (nPos >= p_nClose || p_strText[nPos] != ',') return false;
    ++nPos;
    if (!scanInt(p_strText, nPos, p_nClose, stPair.value)) return false;
    p_stOut = stPair;
    return true;
}

}  // namespace

size_t keyvalParseFrom(const std::string& p_strParams, size_t p_nPos, KeyVal* p_pKeyval, u32 p_nRoom,
                       u32& p_nCount) {
    p_nCount = 0;
    size_t nPos = p_nPos;
    const size_t nLen = p_strParams.size();
    while (nPos < nLen && p_nCount < p_nRoom) {
        const size_t nOpen = p_strParams.find('(', nPos);
        if (nOpen == std::string::npos || nOpen == nLen - 1) return nLen;
        const size_t nClose = p_strParams.find(')', nOpen);
        if (nClose == std::string::npos) return nLen;
        // A pair that does not scan yields no record rather than one made of
        // leftovers of the previous pair.
        if (scanPair(p_strParams, nOpen, nClose, p_pKeyval[p_nCount])) ++p_nCount;
        nPos = nClose + 1;
    }
    return nPos;
}

void keyval_str2st(const std::string& p_strParams, KeyVal* p_pKeyval, u32* p_pnSum) {
    if (p_pnSum == nullptr) return;
    // The count is the array's room when the caller gives one; 0 means the
    // array has room for every pair of the text.
    u32 nRoom = 0;
    if (p_pKeyval != nullptr) nRoom = 0 != *p_pnSum ? *p_pnSum : UINT32_MAX;
    u32 nCount = 0;
    keyvalParseFrom(p_strParams, 0, p_pKeyval, nRoom, nCount);
    *p_pnSum = nCount;
}

void keyval_st2str(std::string& p_strParams, KeyVal* p_pKeyval, u32 p_nSum) {
    if (p_pKeyval == nullptr) return;
    char szPair[32];  // "(-2147483648,-2147483648)" is 25 characters
    for (u32 i = 0; i < p_nSum; ++i) {
        const int nLen = snprintf(szPair, sizeof(szPair), "(%d,%d)", static_cast<int>(p_pKeyval[i].key),
                                  static_cast<int>(p_pKeyval[i].value));
        if (nLen > 0) p_strParams.append(szPair, static_cast<size_t>(nLen));
    }
}

int keyval_correct(int p_nChannel, KeyVal* p_pKeyval, u32 p_nSum) {
    if (!SNS_ASSERT(NULL != p_pKeyval, "")) return -1;

    ia_dynamic_params_cmds_st stCmds;
    memset(&stCmds, 0, sizeof(stCmds));
    const int nRet = ia_ioctrl_v2(p_nChannel, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, &stCmds);
    SNS_ASSERT(SNS_SUCCESS == nRet, "cmd(%d) ret(%d)\n", static_cast<int>(IA_CMD_DYNAMIC_PARAMS_CMDS_GET), nRet);

    const int nCmdCnt = iaCmdCount(stCmds);
    for (int i = 0; i < nCmdCnt; ++i) {
        const int nCmd = stCmds.cmd_list[i];
        KeyVal* pEntry = nullptr;
        for (u32 j = 0; j < p_nSum; ++j) {
            if (p_pKeyval[j].key == static_cast<u32>(nCmd)) {
                pEntry = &p_pKeyval[j];
                break;
            }
        }
        if (pEntry == nullptr) {
            SNS_MESSAGE("cmd_list[%d]=%d\n", i, nCmd);
            continue;
        }
        SNS_TRACE_DBG("before correct: (%d,%d)\n", static_cast<int>(pEntry->key), static_cast<int>(pEntry->value));
        // A record command corrects its whole record where the value is.
        IaValueBuffer objValue(pEntry->value);
        const int nCorrect =
            ia_ioctrl_v2(p_nChannel, static_cast<ia_cmd_e>(nCmd), IA_CMD_OPT_CORRECT_PARAM, objValue.data());
        pEntry->value = objValue.value();
        SNS_ASSERT(SNS_SUCCESS == nCorrect, "cmd(%d) ret(%d)\n", nCmd, nCorrect);
        SNS_TRACE_DBG("after correct: (%d,%d)\n", static_cast<int>(pEntry->key), static_cast<int>(pEntry->value));
    }
    return SNS_SUCCESS;
}
