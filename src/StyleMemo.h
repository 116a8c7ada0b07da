// The style queries' memory of their last result (internal, not exported):
// a result is given again only while everything it was computed from is the
// same, and the IA library is still asked every time.
#ifndef STYLE_MEMO_H
#define STYLE_MEMO_H

#include <cstdarg>
#include <string>
#include <vector>

#include "platform/ia_ioctrl.h"

// One answer of the IA library to a dynamic style's question.
struct DnaAnswer {
    int nCmd;  // the command asked; IA_CMD_DYNAMIC_PARAMS_CMDS_GET for the list
    int nRet;
    ia_dynamic_params_cmds_st stCmds;   // the list's answer
    ia_dynamic_params_attr_st stRange;  // a command's range
};

// One build of the dynamic style by the style query. The IA answers are taken
// before the build, which reads them in order; the build notes what it prints
// unconditionally, how many debug traces it tested for, and whether anything
// else was printed (a trace or a failed check), which a reuse could not repeat.
struct DnaRun {
    std::vector<DnaAnswer> vecAnswers;
    size_t nNextAnswer = 0;
    std::string strPrinted;
    int nTraceTests = 0;
    bool bQuiet = true;
};

// The last dynamic style the style query built, with what it was built from.
struct StyleQueryMemo {
    bool bValid = false;
    std::string strStyle;  // the merged style text
    int nChannel = 0;
    bool abFeatures[4] = {};
    std::vector<DnaAnswer> vecAnswers;
    std::string strPrinted;
    int nTraceTests = 0;
    std::string strResult;
};

// The last merged style getAllParameters parsed, and the value it read there.
struct MaxShutterMemo {
    bool bValid = false;
    std::string strText;
    int nMaxShutter = 0;
};

// The steps of the dynamic style's build that a run (the style query's build
// on this thread) notes; every other build asks the IA library as it goes and
// notes nothing.
// ia_ioctrl_v2 for the build: the run's next answer when there is one.
int dnaIaCall(int p_nChannel, ia_cmd_e p_eCmd, int p_nOpt, void* p_pData);
// printf for the build, noted.
int dnaPrintf(const char* p_szFmt, ...) __attribute__((format(printf, 1, 2)));
// A failed check of the build: the run cannot be repeated. Returns p_bOk.
bool dnaChecked(bool p_bOk);
// A debug trace of the build: tests for it as SNS_TRACE_DBG does.
bool dnaTraceTest();

#define DNA_TRACE_DBG(fmt, ...)                                                                \
    do {                                                                                       \
        if (dnaTraceTest()) SNS_PRINT_KIND(sensordiag::kTraceDebug, 0, fmt, ##__VA_ARGS__); \
    } while (0)

#endif
