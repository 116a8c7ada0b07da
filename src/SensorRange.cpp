// Allowed values of the shutter, iris and focus-limit keys, as the IA library
// reports them for its dynamic parameters.
#include "ISensorController.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "IaRecords.h"
#include "KeyCmdMap.h"
#include "SensorDiag.h"
#include "platform/ia_ioctrl.h"

bool ISensorController::getSensorParamRange(int p_nKey, int& p_nDefault, std::string& p_strRange) {
    ia_dynamic_params_cmds_st stCmds;
    ia_dynamic_params_attr_st stAttr;
    char szItem[64];
    memset(&stCmds, 0, sizeof(stCmds));
    memset(&stAttr, 0, sizeof(stAttr));
    memset(szItem, 0, sizeof(szItem));

    // A failed list query goes on with what the IA library left in the record.
    const int nListRet = ia_ioctrl_v2(m_nCameraID - 1, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, &stCmds);
    SNS_ASSERT(SNS_SUCCESS == nListRet, "p_nKey(%d) ia_ret(%d)\n", p_nKey, nListRet);

    bool bListed = false;
    const int nCmds = iaCmdCount(stCmds);
    for (int i = 0; i < nCmds && !bListed; ++i) bListed = stCmds.cmd_list[i] == p_nKey;
    // The key must be a range key and listed as dynamic by the IA library.
    if (!bListed || !isRangeKey(static_cast<u32>(p_nKey))) return false;

    // Through doIaCmd, so the zoom/focus lock leaves the record cleared for
    // KEY_AUTO_FOCUS_NEAR_LIMIT.
    const int nAttrRet = doIaCmd(static_cast<u32>(p_nKey), IA_CMD_OPT_GET_PARAM_RNAGE, &stAttr);
    SNS_ASSERT(SNS_SUCCESS == nAttrRet, "p_nKey(%d) ia_ret(%d)\n", p_nKey, nAttrRet);

    // Only a list of items is handed out as range text.
    if (0 != stAttr.param_type) return true;

    p_nDefault = stAttr.default_val;
    const int nItems = iaItemCount(stAttr);
    for (int i = 0; i < nItems; ++i) {
        snprintf(szItem, sizeof(szItem), "%d", stAttr.item[i]);
        p_strRange += szItem;
        if (i + 1 < nItems) p_strRange += ' ';
    }
    printf("cmd=%d DefaltParam=%d strParamRange=%s\n", p_nKey, p_nDefault, p_strRange.c_str());
    return true;
}
