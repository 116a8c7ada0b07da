/*
 * Allocates and frees the parameter sets of all schemes and builds a key index over a set's
 * records. The sets lie in one block behind a table of pointers, so release must get the table as
 * allocate returned it. The index has two layers: records sorted by key, whose values are
 * positions in the set, and hash slots pointing into that sorted array. uniqueKeys relies on the
 * same sorting.
 */
#include "ParameterSets.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

KeyVal** ParameterSets::allocate(u32 p_nSchemeSum, u32 p_nRecords, const KeyVal* p_pFactory) {
    const u32 nStride = p_nRecords < kSchemeKeyCount ? kSchemeKeyCount : p_nRecords;
    // One set more than the schemes, widened first so that the largest u32 does not wrap to 0.
    const uint64_t nSets = static_cast<uint64_t>(p_nSchemeSum) + 1;
    if (nSets * nStride > SIZE_MAX / sizeof(KeyVal)) return nullptr;
    // The trailing parentheses zero every record, so those beyond the factory values read as key
    // 0, value 0.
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

// Compares neighbours only, so the records must be sorted by key, as index leaves them.
bool ParameterSets::uniqueKeys(const KeyVal* p_pByKey, u32 p_nCount) {
    for (u32 i = 1; i < p_nCount; ++i)
        if (p_pByKey[i].key == p_pByKey[i - 1].key) return false;
    return true;
}

u32 ParameterSets::index(const KeyVal* p_pRecords, u32 p_nCount, KeyVal* p_pByKey, u32 p_nRoom,
                         u16 (&p_anSlots)[kKeySlotCount]) {
    // Returning 0 leaves the slots untouched, so they must not be searched then.
    if (nullptr == p_pRecords || nullptr == p_pByKey || p_nCount > p_nRoom || p_nCount > kKeySlotMaxEntries) return 0;
    KeyVal* const pstByKey = p_pByKey;
    // Keys 7, 3, 7 become (3, 1), (7, 0), (7, 2) after sorting; the slot of 7 holds 1, whose value
    // 0 is its first position.
    for (u32 i = 0; i < p_nCount; ++i) pstByKey[i] = KeyVal{p_pRecords[i].key, i};
    std::sort(pstByKey, pstByKey + p_nCount, [](const KeyVal& p_stA, const KeyVal& p_stB) {
        return p_stA.key != p_stB.key ? p_stA.key < p_stB.key : p_stA.value < p_stB.value;
    });
    // Sorted, a key's first entry is its first position.
    clearKeySlots(p_anSlots);
    for (u32 i = 0; i < p_nCount; ++i)
        enterKeySlot(p_anSlots, pstByKey[i].key, static_cast<u16>(i),
                     [pstByKey](u16 p_nEntry) { return pstByKey[p_nEntry].key; });
    return p_nCount;
}
