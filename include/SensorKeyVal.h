// Parameter records, parameter strings and value correction.
#ifndef SENSOR_KEY_VAL_H
#define SENSOR_KEY_VAL_H

#include <cstddef>
#include <string>

#include "CalvettaApi.h"
#include "SensorDefs.h"
#include "platform/norv_types.h"

// One parameter: key and value, in this order (8 bytes, also on disk). Signed
// values travel as their two's-complement bit pattern.
struct KeyVal {
    u32 key;
    u32 value;
};
static_assert(sizeof(KeyVal) == 8, "KeyVal is 8 bytes");
static_assert(offsetof(KeyVal, key) == 0 && offsetof(KeyVal, value) == 4, "KeyVal field order");

// Reads the pairs "(key,value)" of a parameter string into p_pKeyval. On entry
// *p_pnSum is the array's capacity in records, or 0 when the array has room for
// every pair of the text; on return it is the number of records written. Text
// outside pairs is ignored; a pair whose numbers do not both parse as signed
// 32-bit integers is skipped; pairs beyond a given capacity are ignored.
CALVETTA_API void keyval_str2st(const std::string& p_strParams, KeyVal* p_pKeyval, u32* p_pnSum);

// Appends "(key,value)" per record, key and value as signed decimal.
CALVETTA_API void keyval_st2str(std::string& p_strParams, KeyVal* p_pKeyval, u32 p_nSum);

// Lets the IA library correct, in place, each value whose key is one of its
// dynamic commands (first occurrence only). p_nChannel is 0-based. -1 for a
// null array, else SNS_SUCCESS.
CALVETTA_API int keyval_correct(int p_nChannel, KeyVal* p_pKeyval, u32 p_nSum);

#endif
