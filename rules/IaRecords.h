// Counts read out of the IA library's records, bounded by the arrays they
// describe: the library fills the counts, and they must never take a loop past
// cmd_list or item.
#ifndef IA_RECORDS_H
#define IA_RECORDS_H

#include <cstring>
#include <cstddef>

#include "platform/ia_ioctrl.h"
#include "platform/norv_types.h"

constexpr int IA_CMD_LIST_MAX = static_cast<int>(sizeof(ia_dynamic_params_cmds_st::cmd_list) / sizeof(int));
constexpr int IA_ITEM_MAX = static_cast<int>(sizeof(ia_dynamic_params_attr_st::item) / sizeof(int));

// Bytes of the records the library hands the IA library besides the two of
// ia_ioctrl.h; the IA stand-in answers with the same sizes.
constexpr size_t IA_DN_THRESHOLD_RECORD_SIZE = 12;    // the day/night thresholds and sensitivity, SET (dn_thr_st)
constexpr size_t IA_DN_TIME_RECORD_SIZE = 16;         // the day/night switch times, SET (dn_time_st)
constexpr size_t IA_AE_INFO_RECORD_SIZE = 12;         // IA_CMD_AE_INFO
constexpr size_t IA_CAMERA_VERSION_RECORD_SIZE = 50;  // IA_CMD_CAMERA_VERSION
constexpr size_t IA_SENSOR_CHECK_RECORD_SIZE = 16;    // IA_CMD_SENSOR_CHECK
constexpr size_t IA_IR_LED_INFO_RECORD_SIZE = 16;     // IA_CMD_IR_LED_INFO

inline int iaBoundCount(int p_nCount, int p_nMax) { return p_nCount < 0 ? 0 : (p_nCount > p_nMax ? p_nMax : p_nCount); }

// Valid entries of cmd_list.
inline int iaCmdCount(const ia_dynamic_params_cmds_st& p_stCmds) {
    return iaBoundCount(p_stCmds.cmd_cnt, IA_CMD_LIST_MAX);
}

// Valid entries of item.
inline int iaItemCount(const ia_dynamic_params_attr_st& p_stAttr) {
    return iaBoundCount(p_stAttr.items_cnt, IA_ITEM_MAX);
}

// The IA library's 0-based index of a 1-based channel id; an id below 1 is no
// channel and gets -1, which the library refuses (id - 1 would overflow at INT_MIN).
inline int iaChannelIndex(int p_nChannelID) { return p_nChannelID >= 1 ? p_nChannelID - 1 : -1; }

// A caller's single value on its way to the IA library. For some commands the
// library reads or writes a whole record where the value is (up to the largest
// record, the parameter range), so the value travels in the first word of a
// zeroed buffer of that size; whatever the library leaves in that word is the
// value afterwards.
class IaValueBuffer {
public:
    // Zeroed in one block: a zeroing loop of the compiler's costs more than
    // the IA call on a whole set's records.
    explicit IaValueBuffer(u32 p_nValue) {
        memset(m_anWords, 0, sizeof(m_anWords));
        m_anWords[0] = p_nValue;
    }
    void* data() { return m_anWords; }
    u32 value() const { return m_anWords[0]; }

private:
    u32 m_anWords[sizeof(ia_dynamic_params_attr_st) / sizeof(u32)];
};
static_assert(sizeof(IaValueBuffer) == sizeof(ia_dynamic_params_attr_st), "one buffer holds the largest IA record");

// A single value's round trip through an IA gateway of p_objCtrl (doIaCmd),
// in an IaValueBuffer: whatever record the library reads or writes there
// stays in the buffer, and the value afterwards is its first word.
template <class Controller, class Value>
int iaValueCmd(Controller& p_objCtrl, u32 p_nCmd, u32 p_nOpt, Value& p_nValue) {
    static_assert(sizeof(Value) == sizeof(u32), "the value is the buffer's first word");
    IaValueBuffer objValue(static_cast<u32>(p_nValue));
    const int nRet = p_objCtrl.doIaCmd(p_nCmd, p_nOpt, objValue.data());
    p_nValue = static_cast<Value>(objValue.value());
    return nRet;
}

// The direct path: one IA command's value read, or sent as it is; true when
// the IA library answered 0.
template <typename Controller, typename Value>
bool iaGetValue(Controller& p_objCtrl, u32 p_nCmd, Value& p_nValue) {
    return 0 == iaValueCmd(p_objCtrl, p_nCmd, IA_CMD_OPT_GET, p_nValue);
}
template <typename Controller, typename Value>
bool iaSetValue(Controller& p_objCtrl, u32 p_nCmd, Value& p_nValue) {
    return 0 == iaValueCmd(p_objCtrl, p_nCmd, IA_CMD_OPT_SET, p_nValue);
}

#endif
