// What the dispatch knows of the records (internal, not exported): where each
// key's record is in the sets, and which of the values the sets hold the IA
// library refused. The dispatch itself, one rule a step, is in
// RecordDispatch.cpp; its per-record steps are forced inline there
// (HotPath.h) and stay private to that file.
//
// The members are laid out for the record loop: what every record reads (the
// entry count, the key check, the refused positions) shares the first cache
// line, the hash slots and the entries follow.
#ifndef RECORD_DISPATCH_H
#define RECORD_DISPATCH_H

#include <bitset>

#include "KeySlots.h"
#include "ParameterSets.h"
#include "SensorFile.h"

class alignas(64) RecordDispatch {
public:
    RecordDispatch() = default;
    RecordDispatch(const RecordDispatch&) = delete;
    RecordDispatch& operator=(const RecordDispatch&) = delete;

    // The index of the factory set's p_nRecords records. Every set holds the
    // factory set's keys in its order, so the index finds a key's record in
    // any of them. Too many records leave it empty (lookups then search).
    void index(const KeyVal* p_pFactory, u32 p_nRecords) {
        m_nEntries = ParameterSets::index(p_pFactory, p_nRecords, m_astByKey, SNS_FCT_KEYVAL_MAX, m_anSlots);
        m_bUniqueKeys = ParameterSets::uniqueKeys(m_astByKey, m_nEntries);
    }
    void forgetIndex() { m_nEntries = 0; }
    // The sets of a table as the index sees them.
    ParameterSets sets(KeyVal* const* p_ppTable, u32 p_nSchemeSum, u32 p_nRecords) const {
        return ParameterSets(p_ppTable, p_nSchemeSum, p_nRecords,
                             ParameterSets::Index{m_astByKey, &m_anSlots, m_nEntries, m_bUniqueKeys});
    }

    // A value the IA library refused is held in the sets but not in force:
    // it is sent again even when it is unchanged.
    bool heldNotInForce(u32 p_nPosition) const { return p_nPosition < m_objNotInForce.size() && m_objNotInForce[p_nPosition]; }
    // Marks every record of p_nKey (while every value is in force there is
    // nothing to clear).
    void markInForce(const ParameterSets& p_objSets, u32 p_nKey, bool p_bInForce) {
        if (p_bInForce && m_objNotInForce.none()) return;
        p_objSets.forEachPosition(p_nKey, [&](u32 p_nPos) {
            if (p_nPos < m_objNotInForce.size()) m_objNotInForce[p_nPos] = !p_bInForce;
        });
    }
    // A new init: every value it applies is sent.
    void forgetRefusals() { m_objNotInForce.reset(); }

private:
    u32 m_nEntries = 0;  // index entries; 0 leaves the lookups to a search of the set
    // No key is twice in the factory set: a record found at its expected
    // position is then the key's only one.
    bool m_bUniqueKeys = false;
    std::bitset<SNS_FCT_KEYVAL_MAX> m_objNotInForce;
    // A hash of each key to its first entry of m_astByKey.
    u16 m_anSlots[kKeySlotCount] = {};
    // The factory set's records ordered by key, ties by position: each entry
    // is a key and, as its value, the key's position in the sets.
    KeyVal m_astByKey[SNS_FCT_KEYVAL_MAX] = {};
};

#endif
