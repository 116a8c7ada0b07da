// A small open-addressing hash from a key to the position of its entry in a
// table of at most kKeySlotMaxEntries entries (internal, not exported). It
// stores positions only; the caller's table holds the keys, so a lookup
// compares against the table itself. Lookups allocate nothing.
#ifndef KEY_SLOTS_H
#define KEY_SLOTS_H

#include <algorithm>

#include "platform/norv_types.h"

constexpr u32 kKeySlotCount = 256;
// Below three quarters of the slots, so every probe sequence meets an empty slot soon.
constexpr u32 kKeySlotMaxEntries = 192;
constexpr u16 kNoKeySlot = 0xFFFF;

inline u32 keySlotOf(u32 p_nKey) { return (p_nKey * 2654435761u) >> 24; }

inline void clearKeySlots(u16 (&p_anSlots)[kKeySlotCount]) { std::fill(p_anSlots, p_anSlots + kKeySlotCount, kNoKeySlot); }

// Enters p_nEntry under p_nKey; a key already entered keeps its first entry.
template <class KeyAt>
void enterKeySlot(u16 (&p_anSlots)[kKeySlotCount], u32 p_nKey, u16 p_nEntry, KeyAt p_keyAt) {
    for (u32 nSlot = keySlotOf(p_nKey);; nSlot = (nSlot + 1) % kKeySlotCount) {
        if (kNoKeySlot == p_anSlots[nSlot]) {
            p_anSlots[nSlot] = p_nEntry;
            return;
        }
        if (p_keyAt(p_anSlots[nSlot]) == p_nKey) return;
    }
}

// The entry entered under p_nKey, or -1.
template <class KeyAt>
int findKeySlot(const u16 (&p_anSlots)[kKeySlotCount], u32 p_nKey, KeyAt p_keyAt) {
    for (u32 nSlot = keySlotOf(p_nKey);; nSlot = (nSlot + 1) % kKeySlotCount) {
        const u16 nEntry = p_anSlots[nSlot];
        if (kNoKeySlot == nEntry) return -1;
        if (p_keyAt(nEntry) == p_nKey) return nEntry;
    }
}

#endif
