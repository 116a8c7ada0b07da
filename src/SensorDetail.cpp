// Readers of one field of a module's detail text "(name=value)(name=value)...".
#include <cstdlib>
#include <cstring>

#include "SensorDefs.h"
#include "SensorFile.h"

namespace {

// Longest value a field delivers; callers pass a zeroed buffer of one more byte.
constexpr size_t kDetailValueMax = 9;

// The field is found by the first occurrence of its name anywhere in the text,
// even inside a longer name; its value runs from the first "=" after that
// occurrence up to the next ")".
bool findDetailValue(const char* p_szDetail, const char* p_szName, const char*& p_pValue, size_t& p_nLen) {
    if (p_szDetail == nullptr || p_szName == nullptr) return false;
    const char* pName = strstr(p_szDetail, p_szName);
    if (pName == nullptr) return false;
    const char* pEqual = strchr(pName + strlen(p_szName), '=');
    if (pEqual == nullptr) return false;
    const char* pClose = strchr(pEqual + 1, ')');
    if (pClose == nullptr) return false;
    p_pValue = pEqual + 1;
    p_nLen = static_cast<size_t>(pClose - p_pValue);
    // Longer values are cut so the caller's 10-byte buffer is never overrun.
    if (p_nLen > kDetailValueMax) p_nLen = kDetailValueMax;
    return true;
}

}  // namespace

int getDetailFieldTou32(const char* p_szDetail, const char* p_szName, u32* p_pnVal) {
    const char* pValue = nullptr;
    size_t nLen = 0;
    if (!findDetailValue(p_szDetail, p_szName, pValue, nLen)) return -1;
    char szVal[kDetailValueMax + 1];
    memset(szVal, 0, sizeof(szVal));
    memcpy(szVal, pValue, nLen);
    if (p_pnVal != nullptr) *p_pnVal = static_cast<u32>(atoi(szVal));
    return SNS_SUCCESS;
}

int getDetailFieldToStr(const char* p_szDetail, const char* p_szName, char* p_szVal) {
    const char* pValue = nullptr;
    size_t nLen = 0;
    if (!findDetailValue(p_szDetail, p_szName, pValue, nLen)) return -1;
    if (p_szVal != nullptr) memcpy(p_szVal, pValue, nLen);
    return SNS_SUCCESS;
}
