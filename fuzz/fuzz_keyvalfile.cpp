// Scheme file reader on arbitrary file bytes: never reads past the array and
// never touches entries the file did not supply.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzRoot.h"
#include "SensorFile.h"
#include "platform/NorvFileRoot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_pData, size_t p_nSize) {
    fuzzRoot();
    fuzzWrite("/mnt/mtd/code/config_file/sensor1_0.cfg", std::string(reinterpret_cast<const char*>(p_pData), p_nSize));
    std::string strPath = NorvFileRoot::path("/mnt/mtd/code/config_file/sensor1_0.cfg");
    KeyVal astSet[120];
    memset(astSet, 0xA5, sizeof(astSet));
    keyValFromFile(&strPath[0], astSet, 120);
    const size_t nSupplied = p_nSize < sizeof(astSet) ? p_nSize : sizeof(astSet);
    if (memcmp(astSet, p_pData, nSupplied) != 0) abort();
    const unsigned char* pRest = reinterpret_cast<const unsigned char*>(astSet) + nSupplied;
    for (size_t i = 0; i < sizeof(astSet) - nSupplied; ++i)
        if (pRest[i] != 0xA5) abort();
    return 0;
}
