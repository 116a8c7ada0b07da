// A second IA library, written only from platform/ia_ioctrl.h: it keeps the
// last value set per channel and command, answers it to a get, lists no
// dynamic commands and knows no ranges.
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "platform/ia_ioctrl.h"

namespace {

std::mutex g_objMutex;
std::map<std::pair<int, int>, int> g_mapValues;

}  // namespace

extern "C" int ia_ioctrl_v2(int p_nChannel, ia_cmd_e p_eCmd, int p_nOpt, void* p_pData) {
    if (p_pData == nullptr) return -1;
    std::lock_guard<std::mutex> objLock(g_objMutex);
    const std::pair<int, int> stKey(p_nChannel, static_cast<int>(p_eCmd));
    switch (p_nOpt) {
    case IA_CMD_OPT_SET:
        memcpy(&g_mapValues[stKey], p_pData, sizeof(int));
        return 0;
    case IA_CMD_OPT_GET: {
        // A record's first word (4112's count, for one) reads 0 unless set.
        const int nValue = g_mapValues.count(stKey) != 0 ? g_mapValues[stKey] : 0;
        memcpy(p_pData, &nValue, sizeof(int));
        return 0;
    }
    case IA_CMD_OPT_CORRECT_PARAM:
        return 0;  // every value is accepted as it is
    case IA_CMD_OPT_GET_EXEC_STATUS:
        memset(p_pData, 0, sizeof(int));
        return 0;
    default:
        return -1;  // no parameter ranges
    }
}
