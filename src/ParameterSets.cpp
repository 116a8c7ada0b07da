#include "ParameterSets.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

KeyVal** ParameterSets::allocate(u32 p_nSchemeSum, u32 p_nRecords, const KeyVal* p_pFactory) {
    const u32 nStride = p_nRecords < kSchemeKeyCount ? kSchemeKeyCount : p_nRecords;
    const uint64_t nSets = static_cast<uint64_t>(p_nSchemeSum) + 1;
    if (nSets * nStride > SIZE_MAX / sizeof(KeyVal)) return nullptr;
    KeyVal* pstBlock = new (std::nothrow) KeyVal[static_cast<size_t>(nSets * nStride)]();
    if (nullptr == pstBlock) return nullptr;
    KeyVal** ppTable = new (std::nothrow) KeyVal*[static_cast<size_t>(nSets)];
    if (nullptr == ppTable) {
        delete[] pstBlock;
        return nullptr;
    }
    for (uint64_t s = 0; s < nSets; ++s) {
        ppTable[s] = pstBlock + s * nStride;
        if (nullptr != p_pFactory && p_nRecords > 0) memcpy(ppTable[s], p_pFactory, p_nRecords * sizeof(KeyVal));
    }
    return ppTable;
}

void ParameterSets::release(KeyVal**& p_ppTable) {
    if (nullptr == p_ppTable) return;
    // All sets are one block; entry 0 points at its start.
    delete[] p_ppTable[0];
    delete[] p_ppTable;
    p_ppTable = nullptr;
}

u32 ParameterSets::index(const KeyVal* p_pRecords, u32 p_nCount, KeyVal* p_pIndex, u32 p_nRoom) {
    if (nullptr == p_pRecords || nullptr == p_pIndex || p_nCount > p_nRoom) return 0;
    for (u32 i = 0; i < p_nCount; ++i) p_pIndex[i] = KeyVal{p_pRecords[i].key, i};
    std::sort(p_pIndex, p_pIndex + p_nCount, [](const KeyVal& p_stA, const KeyVal& p_stB) {
        return p_stA.key != p_stB.key ? p_stA.key < p_stB.key : p_stA.value < p_stB.value;
    });
    return p_nCount;
}
