// Parameter strings read piece by piece (internal, not exported).
#ifndef PARAM_TEXT_H
#define PARAM_TEXT_H

#include <cstddef>
#include <string>

#include "SensorKeyVal.h"

// Reads the pairs of p_strParams from p_nPos on into p_pKeyval, at most
// p_nRoom records (p_nCount: how many), as keyval_str2st reads them. Returns
// where the next call goes on: after the last pair read when the room is
// full, else the end of the text.
size_t keyvalParseFrom(const std::string& p_strParams, size_t p_nPos, KeyVal* p_pKeyval, u32 p_nRoom,
                       u32& p_nCount);

#endif
