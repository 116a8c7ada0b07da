// Parameter strings: parsing never writes past the array, and what is parsed
// writes back to a text that parses to the same records.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "SensorKeyVal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_pData, size_t p_nSize) {
    const std::string strText(reinterpret_cast<const char*>(p_pData), p_nSize);
    KeyVal astFirst[16];
    u32 nFirst = 16;
    keyval_str2st(strText, astFirst, &nFirst);
    if (nFirst > 16) abort();

    std::string strBack;
    keyval_st2str(strBack, astFirst, nFirst);
    KeyVal astSecond[16];
    u32 nSecond = 16;
    keyval_str2st(strBack, astSecond, &nSecond);
    if (nSecond != nFirst || memcmp(astFirst, astSecond, nFirst * sizeof(KeyVal)) != 0) abort();
    return 0;
}
