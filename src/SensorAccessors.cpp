// Named accessors of the common image settings and the live status queries.
// Three paths: the cache (getParameter), the store (setParameter with
// p_bSave true) and the IA library directly (doIaCmd), bypassing the sets.
#include "ISensorController.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "IaCommands.h"
#include "IaRecords.h"
#include "SensorDiag.h"
#include "platform/ia_ioctrl.h"

namespace {

constexpr u32 kLightTypeMax = 3;
constexpr size_t kVersionSize = IA_CAMERA_VERSION_RECORD_SIZE;

// Sensor self-check record: three request words, then the result word.
struct SensorCheckRecord {
    // SensorCheck fills the three request words in the order of the parsed ids.
    int nA;
    int nB;
    int nC;
    // Handed back to the caller only for a query; for any other request it is ignored.
    int nResult;
};
static_assert(sizeof(SensorCheckRecord) == IA_SENSOR_CHECK_RECORD_SIZE, "self-check record is four words");

// Request word b of 2 reads the result back (IA_CMD_OPT_GET); any other b is
// sent with IA_CMD_OPT_SET.
constexpr int kSensorCheckQuery = 2;

}  // namespace

// ---- cache path ----

bool ISensorController::getDNMode(int& p_nVal) {
    // Answers true also when the key can be read from nowhere.
    getParameter(KEY_DN_MODE, p_nVal);
    return true;
}

// The getters from here on pass getParameter's result through, so unlike with getDNMode a false
// reaches the caller. Note the opposite conventions: getParameter answers true for success,
// setParameter answers 0.
bool ISensorController::getWDRSwitch(int& p_nVal) { return getParameter(KEY_WDR_MODE, p_nVal); }
bool ISensorController::getWDRStrength(int& p_nVal) { return getParameter(KEY_WDR_STRG, p_nVal); }
bool ISensorController::getHLCSwitch(int& p_nVal) { return getParameter(KEY_HLC_SWITCH, p_nVal); }
bool ISensorController::getHLCStrength(int& p_nVal) { return getParameter(KEY_HLC_STRG, p_nVal); }
bool ISensorController::getBLCSwitch(int& p_nVal) { return getParameter(KEY_BLC_SWITCH, p_nVal); }
bool ISensorController::getBLCStrength(int& p_nVal) { return getParameter(KEY_BLC_STRG, p_nVal); }
bool ISensorController::getDefogSwitch(int& p_nVal) { return getParameter(KEY_DEFLG_SWITCH, p_nVal); }
bool ISensorController::getDefogStrength(int& p_nVal) { return getParameter(KEY_DEFLG_STRG, p_nVal); }
bool ISensorController::get2DSwitch(int& p_nVal) { return getParameter(KEY_2D_NR_SWITCH, p_nVal); }
bool ISensorController::get2DMode(int& p_nVal) { return getParameter(KEY_2D_NR_MODE, p_nVal); }
bool ISensorController::get2DAutoMaxStrength(int& p_nVal) { return getParameter(KEY_2D_NR_STRG_A, p_nVal); }
bool ISensorController::get2DManualMaxStrength(int& p_nVal) { return getParameter(KEY_2D_NR_STRG_M, p_nVal); }
bool ISensorController::get3DSwitch(int& p_nVal) { return getParameter(KEY_3D_NR_SWITCH, p_nVal); }
bool ISensorController::get3DMode(int& p_nVal) { return getParameter(KEY_3D_NR_MODE, p_nVal); }
bool ISensorController::get3DAutoMaxStrength(int& p_nVal) { return getParameter(KEY_3D_NR_STRG_A, p_nVal); }
bool ISensorController::get3DManualMaxStrength(int& p_nVal) { return getParameter(KEY_3D_NR_STRG_M, p_nVal); }
bool ISensorController::getBeaway(int& p_nVal) { return getParameter(KEY_BEAWAY, p_nVal); }
bool ISensorController::getMirrorValue(int& p_nVal) { return getParameter(KEY_MIRROR, p_nVal); }

// ---- store path ----

bool ISensorController::setDNMode(int p_nVal) { return 0 == setParameter(KEY_DN_MODE, p_nVal, true); }
bool ISensorController::setWDRSwitch(int& p_nVal) { return 0 == setParameter(KEY_WDR_MODE, p_nVal, true); }
bool ISensorController::setWDRStrength(int& p_nVal) { return 0 == setParameter(KEY_WDR_STRG, p_nVal, true); }
bool ISensorController::setHLCSwitch(int& p_nVal) { return 0 == setParameter(KEY_HLC_SWITCH, p_nVal, true); }
bool ISensorController::setHLCStrength(int& p_nVal) { return 0 == setParameter(KEY_HLC_STRG, p_nVal, true); }
bool ISensorController::setBLCSwitch(int& p_nVal) { return 0 == setParameter(KEY_BLC_SWITCH, p_nVal, true); }
bool ISensorController::setBLCStrength(int& p_nVal) { return 0 == setParameter(KEY_BLC_STRG, p_nVal, true); }
bool ISensorController::setDefogSwitch(int& p_nVal) { return 0 == setParameter(KEY_DEFLG_SWITCH, p_nVal, true); }
bool ISensorController::setDefogStrength(int& p_nVal) { return 0 == setParameter(KEY_DEFLG_STRG, p_nVal, true); }
bool ISensorController::set2DSwitch(int& p_nVal) { return 0 == setParameter(KEY_2D_NR_SWITCH, p_nVal, true); }
bool ISensorController::set2DMode(int& p_nVal) { return 0 == setParameter(KEY_2D_NR_MODE, p_nVal, true); }
bool ISensorController::set2DAutoMaxStrength(int& p_nVal) { return 0 == setParameter(KEY_2D_NR_STRG_A, p_nVal, true); }
bool ISensorController::set2DManualMaxStrength(int& p_nVal) {
    return 0 == setParameter(KEY_2D_NR_STRG_M, p_nVal, true);
}
bool ISensorController::set3DSwitch(int& p_nVal) { return 0 == setParameter(KEY_3D_NR_SWITCH, p_nVal, true); }
bool ISensorController::set3DMode(int& p_nVal) { return 0 == setParameter(KEY_3D_NR_MODE, p_nVal, true); }
bool ISensorController::set3DAutoMaxStrength(int& p_nVal) { return 0 == setParameter(KEY_3D_NR_STRG_A, p_nVal, true); }
bool ISensorController::set3DManualMaxStrength(int& p_nVal) {
    return 0 == setParameter(KEY_3D_NR_STRG_M, p_nVal, true);
}
bool ISensorController::setBeaway(int& p_nVal) { return 0 == setParameter(KEY_BEAWAY, p_nVal, true); }
bool ISensorController::setWhiteMode(int p_nVal) { return 0 == setParameter(KEY_WHITE_MODE, p_nVal, true); }

bool ISensorController::setLightType(int p_nVal) {
    // Compared unsigned, so negative values are refused with the large ones.
    if (static_cast<u32>(p_nVal) > kLightTypeMax) return false;
    // Only 0 to 3 get this far. A 4 is refused above, and so is -1, which compares as 4294967295;
    // neither touches the stored value.
    return 0 == setParameter(KEY_LIGHT_TYPE, p_nVal, true);
}

namespace {

// Infrared and white light exclude each other: switching one on first switches
// the other off. Switching off never looks at the other light, so the two
// setters call each other at most once.
bool switchExclusiveLight(ISensorController& p_objCtrl, int p_nKey, int p_nVal,
                          bool (ISensorController::*p_pfnGetOther)(int&),
                          bool (ISensorController::*p_pfnSetOther)(int)) {
    // Any value but 1, a 2 or a negative one included, is stored without a look at the other
    // light, so the exclusion holds for the value 1 alone. This early return also ends the mutual
    // calls, as the other setter is only ever called with 0.
    if (1 != p_nVal) return 0 == p_objCtrl.setParameter(p_nKey, p_nVal, true);
    int nOther = 0;
    // The other light's state comes from the IA library, not from the parameter sets. If it cannot
    // be read, the request is refused and nothing has been stored yet.
    if (!(p_objCtrl.*p_pfnGetOther)(nOther)) return false;
    // The other light goes off before this one goes on, so a failure here leaves this light's
    // setting unchanged. Example: setIRSwitch(1) while white reads 1 stores 0 under
    // KEY_WHITE_SWITCH, then 1 under KEY_IR_SWITCH.
    if (1 == nOther && !(p_objCtrl.*p_pfnSetOther)(0)) return false;
    // If this store fails, the other light stays off; its earlier state is not restored.
    return 0 == p_objCtrl.setParameter(p_nKey, 1, true);
}

}  // namespace

bool ISensorController::setIRSwitch(int p_nVal) {
    return switchExclusiveLight(*this, KEY_IR_SWITCH, p_nVal, &ISensorController::getWhiteSwitch,
                                &ISensorController::setWhiteSwitch);
}

bool ISensorController::setWhiteSwitch(int p_nVal) {
    return switchExclusiveLight(*this, KEY_WHITE_SWITCH, p_nVal, &ISensorController::getIRSwitch,
                                &ISensorController::setIRSwitch);
}

// ---- direct path ----

bool ISensorController::getDNState(int& p_nVal) { return iaGetValue(*this, IA_CMD_DN_STATE, p_nVal); }
bool ISensorController::setDNState(int p_nVal) { return iaSetValue(*this, IA_CMD_DN_STATE, p_nVal); }
bool ISensorController::getWDR(int& p_nVal) { return iaGetValue(*this, KEY_WDR_MODE, p_nVal); }
bool ISensorController::getIRSwitch(int& p_nVal) { return iaGetValue(*this, KEY_IR_SWITCH, p_nVal); }
bool ISensorController::getWhiteSwitch(int& p_nVal) { return iaGetValue(*this, IA_CMD_WHITE_SWITCH, p_nVal); }
bool ISensorController::getWhiteMode(int& p_nVal) { return iaGetValue(*this, IA_CMD_WHITE_MODE, p_nVal); }
bool ISensorController::getLightType(int& p_nVal) { return iaGetValue(*this, KEY_LIGHT_TYPE, p_nVal); }
bool ISensorController::getAFStatistic(unsigned int& p_nVal) { return iaGetValue(*this, IA_CMD_AF_STATISTIC, p_nVal); }
bool ISensorController::getTempValue(int& p_nVal) { return iaGetValue(*this, IA_CMD_TEMP_VALUE, p_nVal); }
bool ISensorController::setExposureStrategy(int& p_nVal) { return iaSetValue(*this, IA_CMD_EXPOSURE_STRATEGY, p_nVal); }
bool ISensorController::setIrLedInfo(void* p_pInfo) {
    return 0 == doIaCmd(IA_CMD_IR_LED_INFO, IA_CMD_OPT_SET, p_pInfo);
}

bool ISensorController::getCmdExecStatus(int p_nCmd, int& p_nStatus) {
    return 0 == iaValueCmd(*this, static_cast<u32>(p_nCmd), IA_CMD_OPT_GET_EXEC_STATUS, p_nStatus);
}

bool ISensorController::getHeatStatus(bool& p_bOn) {
    u32 nHeat = 0;
    if (0 != iaValueCmd(*this, IA_CMD_HEAT_STATUS, IA_CMD_OPT_GET, nHeat)) return false;
    p_bOn = 0 != nHeat;
    return true;
}

bool ISensorController::getAutoExposureInfo(int& p_nP1, int& p_nP2, int& p_nP3) {
    int anInfo[3] = {0, 0, 0};
    // The outputs are assigned only after success, so a failed call leaves the caller's three
    // values alone.
    if (0 != doIaCmd(IA_CMD_AE_INFO, IA_CMD_OPT_GET, anInfo)) return false;
    // The words are handed out rotated: {10, 20, 30} from the library gives p_nP1 = 30, p_nP2 = 10
    // and p_nP3 = 20.
    p_nP1 = anInfo[2];
    p_nP2 = anInfo[0];
    p_nP3 = anInfo[1];
    return true;
}

bool ISensorController::getCameraVerInf(std::string& p_strVersion) {
    char szVersion[kVersionSize];
    // Zeroing puts a NUL behind a shorter version even if the library writes none, so strnlen
    // stops at its end and not in stray stack bytes.
    memset(szVersion, 0, sizeof(szVersion));
    if (0 != doIaCmd(IA_CMD_CAMERA_VERSION, IA_CMD_OPT_GET, szVersion)) return false;
    // A version of the full 50 bytes carries no NUL.
    p_strVersion.assign(szVersion, strnlen(szVersion, sizeof(szVersion)));
    return true;
}

// p_strIds is both input and output: it brings the ids and, for a query, is overwritten with the
// result as decimal text.
int ISensorController::SensorCheck(std::string& p_strIds) {
    std::vector<std::string> vecIds;
    if (!parseSensorParameter(p_strIds, vecIds)) {
        printf("%s%d getParameters fail p_strIds = %s \n", SNS_FILE, __LINE__, p_strIds.c_str());
        return 0;
    }

    // Ids missing from a short list count as 0; nothing beyond the parsed
    // items is read. The result word goes out as 0, never uninitialised.
    int anIds[3] = {0, 0, 0};
    // atoi turns an item that is not a number into 0, the same as a missing one, and a fourth or
    // later item is ignored.
    for (size_t i = 0; i < 3 && i < vecIds.size(); ++i) anIds[i] = atoi(vecIds[i].c_str());
    SensorCheckRecord stCheck = {anIds[0], anIds[1], anIds[2], 0};

    // The second id alone decides: items 7, 2, 9 make a query, items 2, 7, 9 a set.
    const bool bQuery = kSensorCheckQuery == stCheck.nB;
    // Straight to the IA library: the zoom/focus lock of doIaCmd does not apply.
    const int nRet = ia_ioctrl_v2(m_nCameraID - 1, IA_CMD_SENSOR_CHECK, bQuery ? IA_CMD_OPT_GET : IA_CMD_OPT_SET,
                                  &stCheck);
    // The text is replaced even when the call failed, and then reads "0" unless the library wrote
    // the result word. Only the return value tells a failure from a real 0.
    if (bQuery) {
        // Ample for a 32-bit int, whose longest text, -2147483648, takes 11 characters and the
        // NUL.
        char szResult[32];
        snprintf(szResult, sizeof(szResult), "%d", stCheck.nResult);
        p_strIds = szResult;
    }
    // The library's own code, not a success flag as in the bool accessors.
    return nRet;
}
