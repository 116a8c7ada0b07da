// Detail-text field readers: input is "<detail>\0<name>".
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "SensorFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_pData, size_t p_nSize) {
    const std::string strInput(reinterpret_cast<const char*>(p_pData), p_nSize);
    const size_t nSep = strInput.find('\0');
    const std::string strDetail = strInput.substr(0, nSep);
    // Without a NUL the whole input is the detail text, looked up under a fixed name.
    const std::string strName = nSep == std::string::npos ? "max_scheme" : strInput.substr(nSep + 1);

    // The marker shows whether a failing read, one returning nonzero, left the output alone.
    u32 nVal = 0xDEADBEEF;
    const int nRet = getDetailFieldTou32(strDetail.c_str(), strName.c_str(), &nVal);
    if (nRet != 0 && nVal != 0xDEADBEEF) abort();

    // Six bytes more than the reader's buffer, all zero, so a short overrun lands where the loop
    // below can see it.
    char szVal[16];
    memset(szVal, 0, sizeof(szVal));
    getDetailFieldToStr(strDetail.c_str(), strName.c_str(), szVal);
    // The reader fills at most 9 characters of the caller's 10-byte buffer.
    for (size_t i = 9; i < sizeof(szVal); ++i)
        if (szVal[i] != 0) abort();
    return 0;
}
