// Where one channel's schemes live (internal, not exported): the stored copy
// of each user scheme's set, made, read, replaced and removed as a whole, and
// the version stamp of the sets' layout that every channel of the process
// shares.
//
// The controller reaches stored schemes only through these declarations; the
// build compiles one implementation of them (src/CMakeLists.txt,
// CALVETTA_SCHEME_STORE). SchemeStore.cpp keeps a file per scheme in the
// camera's flash directories, on the storage layer (SensorStorage.h). A
// stored scheme holds a set's records; reading one back checks its keys
// against the factory set's layout and reads one of another layout by key.
// An implementation keeps what else it needs (a connection, say) in its own
// file: this class holds only whose schemes they are.
#ifndef SCHEME_STORE_H
#define SCHEME_STORE_H

#include <string>

#include "ParameterSets.h"
#include "SensorKeyVal.h"
#include "platform/norv_types.h"

class SchemeStore {
public:
    // The channel whose schemes these are, as the controller's members hold
    // it: its camera id and whether it is the thermal channel (both settle
    // after construction, so they are read at each call).
    SchemeStore(const int& p_nCameraId, const bool& p_bThermal) : m_nCameraId(p_nCameraId), m_bThermal(p_bThermal) {}
    SchemeStore(const SchemeStore&) = delete;
    SchemeStore& operator=(const SchemeStore&) = delete;

    // ---- one user scheme ----
    // Where a scheme stands before init reads it: no place to keep it (each
    // use then fails as one that cannot be opened), not stored, or stored.
    enum class Presence { kNoPlace, kMissing, kStored };
    // What a store cut by a power loss left is cleared first.
    Presence prepare(u32 p_nScheme) const;
    // Stored where the next load will find it whole (hasStoredSchemes).
    bool isStored(u32 p_nScheme) const;
    // Reads the stored scheme into p_pSet, in the layout of p_objSets: what
    // the stored copy does not supply keeps the factory value. Returns the
    // whole records it supplied, 0 when there is none (p_pSet untouched
    // without a place).
    u32 load(u32 p_nScheme, const ParameterSets& p_objSets, KeyVal* p_pSet) const;
    // Stores p_nCount records as the scheme; true when they survive a power cut.
    bool store(u32 p_nScheme, const KeyVal* p_pSet, u32 p_nCount) const;
    // The first copy of a scheme that is not stored yet.
    bool create(u32 p_nScheme, const KeyVal* p_pSet, u32 p_nCount) const;

    // ---- all of the channel's schemes ----
    void removeAll() const;
    // removeAll, then a look: true when none of schemes 0 .. p_nSchemeSum - 1
    // that the removal covers is left; each one left is reported.
    bool removeAllAndCheck(u32 p_nSchemeSum) const;

    // ---- the version stamp (one for the process) ----
    static bool readStamp(u32& p_nVersion);
    // True when the stamp survives a power cut.
    static bool writeStamp(u32 p_nVersion);
    // Clears what a stamp write cut by a power loss left.
    static void clearStampLeftover();
    // Makes what a freshly flashed device lacks to hold the stamp and the schemes.
    static void makeRoom();
    // The removal of every channel's schemes, as the version warning words it.
    static const char* removalText();

    // ---- what the store names (reports and tests) ----
    // Where the scheme is kept; empty without a place.
    std::string location(u32 p_nScheme) const;
    // The command removeAll runs.
    std::string removalCommand() const;

private:
    const int& m_nCameraId;
    const bool& m_bThermal;
};

#endif
