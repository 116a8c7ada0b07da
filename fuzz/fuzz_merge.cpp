// Style merge with arbitrary style and diversity texts: input is
// "<style>\0<diversity>". The merge never crashes and leaves a NUL-terminated text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzRoot.h"
#include "SensorFile.h"
#include "sensor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_pData, size_t p_nSize) {
    fuzzRoot();
    const std::string strInput(reinterpret_cast<const char*>(p_pData), p_nSize);
    const size_t nSep = strInput.find('\0');
    const std::string strStyle = strInput.substr(0, nSep);
    // With no NUL the diversity is empty; &strDiv[0] then still points at a valid terminator.
    std::string strDiv = nSep == std::string::npos ? std::string() : strInput.substr(nSep + 1);

    ModuleConfig stModule;
    memset(&stModule, 0, sizeof(stModule));
    strcpy(stModule.szDetail, "(max_scheme=4)(lensId=1)(sensorType=imx385)(isInfrared=1)");
    // The merge receives the pointer's address and may change it, so the text lives on the heap
    // and whatever pointer comes back is freed below.
    char* szStyle = static_cast<char*>(malloc(strStyle.size() + 1));
    memcpy(szStyle, strStyle.c_str(), strStyle.size() + 1);
    mergeStyle(1, &stModule, &szStyle, &strDiv[0]);
    if (szStyle != nullptr) {
        // strlen has to find the terminator, so a sanitizer can report a missing one; volatile
        // keeps the result from being discarded as unused.
        volatile size_t nLen = strlen(szStyle);
        (void)nLen;
    }
    free(szStyle);
    return 0;
}
