// The style query's build of the dynamic style, given again while nothing it
// was built from changed: the style text, the features, the channel and every
// answer of the IA library, which is asked each time as the build asks it.
#include "StyleMemo.h"

#include <cstdio>
#include <cstring>

#include "IaRecords.h"
#include "SensorDiag.h"
#include "StyleFeatures.h"
#include "StyleQuery.h"

namespace {

thread_local DnaRun* t_pRun = nullptr;

bool sameAnswers(const std::vector<DnaAnswer>& p_vecA, const std::vector<DnaAnswer>& p_vecB) {
    return p_vecA.size() == p_vecB.size() &&
           (p_vecA.empty() || memcmp(p_vecA.data(), p_vecB.data(), p_vecA.size() * sizeof(DnaAnswer)) == 0);
}

bool sameFeatures(const bool (&p_abKept)[4], const StyleFeatures& p_stFeatures) {
    return p_abKept[0] == p_stFeatures.bWdr && p_abKept[1] == p_stFeatures.bLdc &&
           p_abKept[2] == p_stFeatures.bCorridor && p_abKept[3] == p_stFeatures.bFisheyeRotate;
}

// The run is the thread's for the build, and no longer after it however it ends.
class DnaRunScope {
public:
    explicit DnaRunScope(DnaRun& p_objRun) { t_pRun = &p_objRun; }
    ~DnaRunScope() { t_pRun = nullptr; }
    DnaRunScope(const DnaRunScope&) = delete;
    DnaRunScope& operator=(const DnaRunScope&) = delete;
};

}  // namespace

int dnaIaCall(int p_nChannel, ia_cmd_e p_eCmd, int p_nOpt, void* p_pData) {
    DnaRun* pRun = t_pRun;
    if (pRun == nullptr || pRun->nNextAnswer >= pRun->vecAnswers.size() ||
        pRun->vecAnswers[pRun->nNextAnswer].nCmd != static_cast<int>(p_eCmd))
        return ia_ioctrl_v2(p_nChannel, p_eCmd, p_nOpt, p_pData);
    const DnaAnswer& stAnswer = pRun->vecAnswers[pRun->nNextAnswer++];
    if (p_eCmd == IA_CMD_DYNAMIC_PARAMS_CMDS_GET)
        memcpy(p_pData, &stAnswer.stCmds, sizeof(stAnswer.stCmds));
    else
        memcpy(p_pData, &stAnswer.stRange, sizeof(stAnswer.stRange));
    return stAnswer.nRet;
}

int dnaPrintf(const char* p_szFmt, ...) {
    va_list args;
    va_start(args, p_szFmt);
    char szLine[256];
    const int nLen = vsnprintf(szLine, sizeof(szLine), p_szFmt, args);
    va_end(args);
    // A line too long to note is printed as it is, and the run not repeated.
    if (nLen < 0 || static_cast<size_t>(nLen) >= sizeof(szLine)) {
        if (t_pRun != nullptr) t_pRun->bQuiet = false;
        va_start(args, p_szFmt);
        const int nRet = vprintf(p_szFmt, args);
        va_end(args);
        return nRet;
    }
    if (t_pRun != nullptr) t_pRun->strPrinted.append(szLine, static_cast<size_t>(nLen));
    return fputs(szLine, stdout) < 0 ? -1 : nLen;
}

bool dnaChecked(bool p_bOk) {
    if (!p_bOk && t_pRun != nullptr) t_pRun->bQuiet = false;
    return p_bOk;
}

bool dnaTraceTest() {
    const bool bPrints = sensordiag::traceEnabled(sensordiag::kTraceDebug);
    if (t_pRun != nullptr) {
        ++t_pRun->nTraceTests;
        if (bPrints) t_pRun->bQuiet = false;
    }
    return bPrints;
}

std::string queryDnaStyle(StyleQueryMemo& p_stMemo, int p_nChannelID, const char* p_szStyle,
                          const StyleFeatures& p_stFeatures) {
    const int nChannel = iaChannelIndex(p_nChannelID);
    DnaRun objRun;
    // The IA library asked as the build asks it: the list, then every listed
    // command's range, each record cleared first.
    DnaAnswer stList;
    memset(&stList, 0, sizeof(stList));
    stList.nCmd = IA_CMD_DYNAMIC_PARAMS_CMDS_GET;
    stList.nRet = ia_ioctrl_v2(nChannel, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, &stList.stCmds);
    const int nCmdCnt = iaCmdCount(stList.stCmds);
    objRun.vecAnswers.reserve(static_cast<size_t>(nCmdCnt) + 1);
    objRun.vecAnswers.push_back(stList);
    for (int i = 0; i < nCmdCnt; ++i) {
        DnaAnswer stRange;
        memset(&stRange, 0, sizeof(stRange));
        stRange.nCmd = stList.stCmds.cmd_list[i];
        stRange.nRet = ia_ioctrl_v2(nChannel, static_cast<ia_cmd_e>(stRange.nCmd), IA_CMD_OPT_GET_PARAM_RNAGE,
                                    &stRange.stRange);
        objRun.vecAnswers.push_back(stRange);
    }

    if (p_stMemo.bValid && p_szStyle != nullptr && p_stMemo.nChannel == nChannel &&
        sameFeatures(p_stMemo.abFeatures, p_stFeatures) && p_stMemo.strStyle == p_szStyle &&
        sameAnswers(p_stMemo.vecAnswers, objRun.vecAnswers)) {
        // The build's trace tests, made again: a trace that would print now
        // needs the build itself.
        bool bQuiet = true;
        for (int i = 0; i < p_stMemo.nTraceTests && bQuiet; ++i)
            bQuiet = !sensordiag::traceEnabled(sensordiag::kTraceDebug);
        if (bQuiet) {
            fputs(p_stMemo.strPrinted.c_str(), stdout);
            return p_stMemo.strResult;
        }
    }

    p_stMemo.bValid = false;
    std::string strResult;
    {
        DnaRunScope objScope(objRun);
        buildDnaStyle(p_nChannelID, p_szStyle, strResult, p_stFeatures);
    }
    // Only a build that printed nothing but its notes, and took every answer.
    if (objRun.bQuiet && p_szStyle != nullptr && objRun.nNextAnswer == objRun.vecAnswers.size()) {
        p_stMemo.strStyle = p_szStyle;
        p_stMemo.nChannel = nChannel;
        p_stMemo.abFeatures[0] = p_stFeatures.bWdr;
        p_stMemo.abFeatures[1] = p_stFeatures.bLdc;
        p_stMemo.abFeatures[2] = p_stFeatures.bCorridor;
        p_stMemo.abFeatures[3] = p_stFeatures.bFisheyeRotate;
        p_stMemo.vecAnswers.swap(objRun.vecAnswers);
        p_stMemo.strPrinted.swap(objRun.strPrinted);
        p_stMemo.nTraceTests = objRun.nTraceTests;
        p_stMemo.strResult = strResult;
        p_stMemo.bValid = true;
    }
    return strResult;
}
