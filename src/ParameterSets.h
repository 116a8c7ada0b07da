// The layout of one channel's parameter sets (internal, not exported).
//
// nSchemeSum user sets (schemes 0 to nSchemeSum - 1) and after them the
// factory set (index nSchemeSum), each nRecords records in the factory set's
// order, back to back in one block, with a table of pointers to each set.
// Records are found by key; records 1 to 4 are read by position, as the
// scheme window (start hour and minute, end hour and minute).
//
// Every set holds the factory set's keys in the factory set's order: the sets
// are made as copies of it, and a scheme file whose records do not carry the
// factory keys at their positions is read by key into that layout. Only
// values change afterwards. So one index of the factory set's keys, sorted,
// finds the first record of a key in any set, as a search of that set would.
//
// A ParameterSets is a view of a table that allocate() made: the controller
// owns the table (m_ppUserKeyVal) and makes the view from its counts.
#ifndef PARAMETER_SETS_H
#define PARAMETER_SETS_H

#include "ISensorController.h"
#include "KeySlots.h"
#include "SensorKeyVal.h"
#include "platform/norv_types.h"

// The end of a day in the windows' time, 24:00.
constexpr u32 kEndOfDay = 2400;

// A scheme window as 100 x hour + minute.
struct SchemeWindow {
    u32 nStart;
    u32 nEnd;
};

class ParameterSets {
public:
    // The scheme keys 8000 to 8004 come first in every set. A set has room for
    // them at least, because the window is read by position: a shorter factory
    // set then reads zeros there instead of the next set or past the block.
    static constexpr u32 kSchemeKeyCount = 5;

    // A table of nSchemeSum + 1 sets of p_nRecords records, each a copy of the
    // p_nRecords records at p_pFactory (zeroed when p_pFactory is null). Null
    // when the count cannot be held (a "max_scheme" of 2^32 - 1, say) or the
    // memory is not there.
    static KeyVal** allocate(u32 p_nSchemeSum, u32 p_nRecords, const KeyVal* p_pFactory);
    // Releases a table of allocate() and sets the pointer to null.
    static void release(KeyVal**& p_ppTable);

    // The index of the sets' keys, as index() writes it.
    struct Index {
        const KeyVal* pstByKey;                // per record its key and position, by key and then position
        const u16 (*panSlots)[kKeySlotCount];  // each key's first entry of pstByKey
        u32 nEntries;                          // 0: no index
        bool bUniqueKeys;                      // no key twice
    };

    ParameterSets(KeyVal* const* p_ppTable, u32 p_nSchemeSum, u32 p_nRecords, const Index& p_stIndex = Index{})
        : m_ppTable(p_ppTable),
          m_nSchemeSum(p_nSchemeSum),
          m_nRecords(p_nRecords),
          m_stIndex(p_stIndex) {
        // An index of other records than the sets' is none.
        if (m_stIndex.nEntries != p_nRecords || 0 == p_nRecords) m_stIndex = Index{};
    }

    // Writes the index of p_nCount records (room for p_nRoom entries in
    // p_pByKey): returns the entries written, 0 when the records do not fit.
    static u32 index(const KeyVal* p_pRecords, u32 p_nCount, KeyVal* p_pByKey, u32 p_nRoom,
                     u16 (&p_anSlots)[kKeySlotCount]);
    // True when no key is twice among the p_nCount entries of an index.
    static bool uniqueKeys(const KeyVal* p_pByKey, u32 p_nCount);

    // A set of the table (0 .. nSchemeSum), and a user scheme (0 .. nSchemeSum - 1).
    // Scheme indexes are unsigned, so -1 (no scheme yet) is neither.
    bool isValid(u32 p_nScheme) const { return nullptr != m_ppTable && p_nScheme <= m_nSchemeSum; }
    bool isUser(u32 p_nScheme) const { return nullptr != m_ppTable && p_nScheme < m_nSchemeSum; }

    u32 records() const { return m_nRecords; }
    // The set of a valid scheme.
    KeyVal* set(u32 p_nScheme) const { return m_ppTable[p_nScheme]; }
    // The factory set, or null without a table.
    KeyVal* factory() const { return nullptr != m_ppTable ? m_ppTable[m_nSchemeSum] : nullptr; }

    // The position of the first record with p_nKey in a valid scheme's set, or -1.
    int find(u32 p_nScheme, u32 p_nKey) const {
        if (0 == m_stIndex.nEntries) return position(m_ppTable[p_nScheme], m_nRecords, p_nKey);
        const KeyVal* pstFirst = firstIndexed(p_nKey);
        if (pstFirst == nullptr) return -1;
        // A set that does not carry the key at the factory set's position (no
        // set this library makes) is searched instead.
        if (m_ppTable[p_nScheme][pstFirst->value].key != p_nKey)
            return position(m_ppTable[p_nScheme], m_nRecords, p_nKey);
        return static_cast<int>(pstFirst->value);
    }
    // The same, trying p_nHint first: with unique keys, a record there that
    // carries the key in the factory set and in the scheme's set is the one.
    int find(u32 p_nScheme, u32 p_nKey, u32 p_nHint) const {
        if (m_stIndex.bUniqueKeys && p_nHint < m_nRecords && m_ppTable[p_nScheme][p_nHint].key == p_nKey &&
            m_ppTable[m_nSchemeSum][p_nHint].key == p_nKey)
            return static_cast<int>(p_nHint);
        return find(p_nScheme, p_nKey);
    }
    // Calls p_fn(position) for every record of p_nKey, in order of position.
    template <class Fn>
    void forEachPosition(u32 p_nKey, Fn p_fn) const {
        if (0 == m_stIndex.nEntries) {
            const KeyVal* pstFactory = factory();
            for (u32 i = 0; nullptr != pstFactory && i < m_nRecords; ++i)
                if (pstFactory[i].key == p_nKey) p_fn(i);
            return;
        }
        const KeyVal* pstEnd = m_stIndex.pstByKey + m_stIndex.nEntries;
        for (const KeyVal* pst = firstIndexed(p_nKey); pst != nullptr && pst != pstEnd && pst->key == p_nKey; ++pst)
            p_fn(pst->value);
    }
    // The same in any array of records.
    static int position(const KeyVal* p_pRecords, u32 p_nCount, u32 p_nKey) {
        for (u32 i = 0; i < p_nCount; ++i)
            if (p_pRecords[i].key == p_nKey) return static_cast<int>(i);
        return -1;
    }

    // The window of a valid scheme's set; false when the sets are too short to
    // hold one.
    bool window(u32 p_nScheme, SchemeWindow& p_stWindow) const {
        if (m_nRecords < kSchemeKeyCount) return false;
        const KeyVal* pstSet = m_ppTable[p_nScheme];
        p_stWindow.nStart = 100u * pstSet[kStartHour].value + pstSet[kStartMin].value;
        p_stWindow.nEnd = 100u * pstSet[kEndHour].value + pstSet[kEndMin].value;
        return true;
    }

    // The record that holds a window key (KEY_SCHEME_START_HOUR ..
    // KEY_SCHEME_END_MIN) in a valid scheme's set, by position; null for any
    // other key or a set too short to hold it.
    const KeyVal* windowRecord(u32 p_nScheme, u32 p_nKey) const {
        if (p_nKey < KEY_SCHEME_START_HOUR || p_nKey > KEY_SCHEME_END_MIN) return nullptr;
        const u32 nPos = kStartHour + (p_nKey - KEY_SCHEME_START_HOUR);
        return nPos < m_nRecords ? &m_ppTable[p_nScheme][nPos] : nullptr;
    }

private:
    // The first index entry of p_nKey, or null.
    const KeyVal* firstIndexed(u32 p_nKey) const {
        const KeyVal* const pstByKey = m_stIndex.pstByKey;
        const int nEntry = findKeySlot(*m_stIndex.panSlots, p_nKey, [pstByKey](u16 p_nEntry) { return pstByKey[p_nEntry].key; });
        return nEntry >= 0 ? &pstByKey[nEntry] : nullptr;
    }

    static constexpr u32 kStartHour = 1;
    static constexpr u32 kStartMin = 2;
    static constexpr u32 kEndHour = 3;
    static constexpr u32 kEndMin = 4;

    KeyVal* const* m_ppTable;
    u32 m_nSchemeSum;
    u32 m_nRecords;
    Index m_stIndex;
};

#endif
