// The layout of one channel's parameter sets (internal, not exported).
//
// nSchemeSum user sets (schemes 0 to nSchemeSum - 1) and after them the
// factory set (index nSchemeSum), each nRecords records in the factory set's
// order, back to back in one block, with a table of pointers to each set.
// Records are found by key; records 1 to 4 are read by position, as the
// scheme window (start hour and minute, end hour and minute).
//
// A ParameterSets is a view of a table that allocate() made: the controller
// owns the table (m_ppUserKeyVal) and makes the view from its counts.
#ifndef PARAMETER_SETS_H
#define PARAMETER_SETS_H

#include "ISensorController.h"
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

    ParameterSets(KeyVal* const* p_ppTable, u32 p_nSchemeSum, u32 p_nRecords)
        : m_ppTable(p_ppTable), m_nSchemeSum(p_nSchemeSum), m_nRecords(p_nRecords) {}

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
    int find(u32 p_nScheme, u32 p_nKey) const { return position(m_ppTable[p_nScheme], m_nRecords, p_nKey); }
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
    static constexpr u32 kStartHour = 1;
    static constexpr u32 kStartMin = 2;
    static constexpr u32 kEndHour = 3;
    static constexpr u32 kEndMin = 4;

    KeyVal* const* m_ppTable;
    u32 m_nSchemeSum;
    u32 m_nRecords;
};

inline ParameterSets ISensorController::sets() const {
    return ParameterSets(m_ppUserKeyVal, m_stSysConf.nSchemeSum, m_nKeyValSum);
}

#endif
