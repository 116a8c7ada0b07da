// Control side of the IA stand-in: a simulated sensor per channel.
//
// What callers of ia_ioctrl_v2 may rely on:
//  - SET stores the value (or record) per channel and command; GET returns what
//    was stored, else the configured default, else zeros (success).
//  - Data sizes (the library's IaRecords.h names them): 4 bytes for plain
//    commands; records for 145/146/154 (IA_DN_THRESHOLD_RECORD_SIZE), 149..152
//    (IA_DN_TIME_RECORD_SIZE), 17, 2496, 2816 and 178 (IA_*_RECORD_SIZE), 4112
//    (ia_dynamic_params_cmds_st) and every IA_CMD_OPT_GET_PARAM_RNAGE call
//    (ia_dynamic_params_attr_st). 145/146/154 and 149..152 take
//    their record with SET only; a GET of one of them (getParameter's single
//    int) answers 4 bytes: the key's own field of the stored record.
//    setRecordSize makes any other command a record command too.
//  - 4112 GET lists the dynamic commands added with addDynamicParam (at most IA_CMD_LIST_MAX),
//    unless setRecord gave it a record of its own.
//  - IA_CMD_OPT_GET_PARAM_RNAGE copies the command's attribute record; a command
//    without one fails (-1) and leaves the caller's record untouched.
//  - IA_CMD_OPT_CORRECT_PARAM replaces the value by the nearest item (param_type
//    0 with items) or clamps it to [min_val, max_val]; unchanged for a command
//    without a record.
//  - IA_CMD_OPT_GET_EXEC_STATUS writes the configured status (default 0).
//  - 2816 (sensor check): SET stores the request; GET writes the configured
//    check result into the fourth word.
//  - Injected failures apply before anything else: the call returns the
//    configured result and touches no data.
//  - Fuzzed answers (answerFromBytes) come next: each call takes its result
//    and, for an option that writes data, the whole record from the bytes.
//  - Every call is logged with channel, command, option, a copy of its data
//    (as passed in, before the stand-in writes it) and its result.
// Thread-safe.
#ifndef IA_SIM_H
#define IA_SIM_H

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ia_ioctrl.h"

namespace iasim {

struct Call {
    int channel;
    int cmd;
    int opt;
    std::vector<uint8_t> data;  // copy of the data as passed in
    int result;
    uint64_t sequence;          // NorvCallSequence number
    // First 32-bit word of data (0 when empty).
    int32_t value() const;
    // 32-bit word i of data (0 when out of range).
    int32_t word(size_t p_nIndex) const;
};

// Back to a blank simulator: no values, no dynamic params, no failures, log cleared.
void reset();

// Values. p_nChannel is the 0-based index.
void setValue(int p_nChannel, int p_nCmd, int32_t p_nValue);
bool hasValue(int p_nChannel, int p_nCmd);
int32_t value(int p_nChannel, int p_nCmd);               // what a 4-byte GET answers; 0 when not stored
void setDefault(int p_nChannel, int p_nCmd, int32_t p_nValue);  // answered by GET until a SET
void setRecord(int p_nChannel, int p_nCmd, const void* p_pData, size_t p_nSize);  // GET answer bytes
std::vector<uint8_t> record(int p_nChannel, int p_nCmd);  // last stored bytes
// Makes a command a record command of p_nSize bytes (1 to 276; 0 reads as 4,
// more as 276), as a sensor's IA library may have it for any command: SET,
// GET and IA_CMD_OPT_CORRECT_PARAM then read and write that many bytes at
// data (a GET answers setRecord's bytes, zeros after; a correction the value
// in the first word, zeros after). For every channel, until reset().
void setRecordSize(int p_nCmd, size_t p_nSize);

// Dynamic parameters.
void addDynamicParam(int p_nChannel, int p_nCmd, int p_nDefault, const std::vector<int>& p_vecItems,
                     int p_nParamType = 0, int p_nMin = 0, int p_nMax = 0);
void clearDynamicParams(int p_nChannel);
// Lists a command in 4112's answer without giving it an attribute record.
void listDynamicCommandOnly(int p_nChannel, int p_nCmd);

// Status answers.
void setExecStatus(int p_nChannel, int p_nCmd, int32_t p_nStatus);
void setSensorCheckResult(int p_nChannel, int32_t p_nResult);
void setDayNightState(int p_nChannel, int32_t p_nState);  // command 153

// Fuzzed answers, for fuzz targets: from now on every call takes its outcome
// from p_vecBytes, in call order, until they run out; then the simulator
// answers as usual again. Per call one byte picks the result (below 0xE0
// success, else one of -1, -4, -5, 1, -2, 2, -100, INT_MIN); a successful call
// whose option writes data (every option but SET) gets as many bytes as the
// command's real record has, zeros past the end of the stream (a sensor check
// GET only its result word). A SET still stores what it is given.
void answerFromBytes(const std::vector<uint8_t>& p_vecBytes);

// Failures: p_nChannel -1 = any channel, p_nOpt -1 = any option.
void failOn(int p_nChannel, int p_nCmd, int p_nOpt, int p_nResult = -1);
void clearFailures();

// Call log.
// Logging is on after reset(); off, calls are executed but not recorded (long
// benchmark runs).
void setCallLogging(bool p_bOn);
std::vector<Call> calls();
std::vector<Call> takeCalls();  // returns and clears
void clearCalls();
// Calls of one channel with the given option, in order.
std::vector<Call> callsFor(int p_nChannel, int p_nOpt);

// Profile file (used by the simulator host): one directive per line,
//   channel N            following lines apply to 0-based channel N
//   value CMD V          setValue
//   default CMD V        setDefault
//   dynamic CMD DEFAULT ITEM...   addDynamicParam with param_type 0
//   range CMD DEFAULT MIN MAX     addDynamicParam with param_type 1
//   daynight V           setDayNightState
//   fail CMD OPT RESULT  failOn
// "#" starts a comment. False (with p_strError set) on the first bad line.
bool loadProfile(const std::string& p_strPath, std::string& p_strError);

}  // namespace iasim

#endif
