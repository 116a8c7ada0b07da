// Interface of the image-adjust (IA) library: one call, its options and two records.
#ifndef IA_IOCTRL_H
#define IA_IOCTRL_H

#include <cstddef>

// Command codes are the parameter keys of the sensor library plus the codes below.
enum ia_cmd_e : int {
    IA_CMD_SENSOR_CHECK = 2816,
    IA_CMD_DYNAMIC_PARAMS_CMDS_GET = 4112,
};

enum ia_cmd_opt_e : int {
    IA_CMD_OPT_SET = 0,               // data: value (mostly one 32-bit integer) to apply
    IA_CMD_OPT_GET = 1,               // data: receives the current value
    IA_CMD_OPT_GET_PARAM_RNAGE = 2,   // data: receives an ia_dynamic_params_attr_st
    IA_CMD_OPT_CORRECT_PARAM = 3,     // data: 32-bit value, replaced by the accepted one
    IA_CMD_OPT_GET_EXEC_STATUS = 4,   // data: receives the command's execution status
};

// Commands whose parameters are dynamic; the first cmd_cnt entries are valid.
typedef struct {
    int cmd_cnt;
    int cmd_list[16];
} ia_dynamic_params_cmds_st;

// Range of one dynamic parameter; param_type 0: the allowed values are the items.
typedef struct {
    int param_type;
    int default_val;
    int min_val;
    int max_val;
    int items_cnt;
    int item[64];
} ia_dynamic_params_attr_st;

static_assert(sizeof(ia_dynamic_params_cmds_st) == 68, "IA command list record is 68 bytes");
static_assert(sizeof(ia_dynamic_params_attr_st) == 276, "IA parameter record is 276 bytes");
static_assert(offsetof(ia_dynamic_params_cmds_st, cmd_list) == 4, "cmd_list follows cmd_cnt");
static_assert(offsetof(ia_dynamic_params_attr_st, items_cnt) == 16, "items_cnt is the fifth word");
static_assert(offsetof(ia_dynamic_params_attr_st, item) == 20, "item follows items_cnt");

extern "C" {
// p_nChannel: 0-based channel index; data: the command's value or record.
// Returns 0 on success, anything else on failure.
int ia_ioctrl_v2(int p_nChannel, ia_cmd_e p_eCmd, int p_nOpt, void* p_pData);
}

#endif
