// The scheme store of the camera's flash: one file a user scheme, its records
// in their on-disk layout, and the version stamp beside them, each replaced
// power-safe through the storage layer. A path that does not fit is reported
// where it is named and fails its use as a file that cannot be opened does.
#include "SchemeStore.h"

#include <unistd.h>

#include <bitset>
#include <cstdio>
#include <cstring>

#include "SensorDiag.h"
#include "SensorFile.h"
#include "SensorHostNeeds.h"
#include "SensorStorage.h"
#include "platform/sy_system.h"

namespace {

// A visible channel's removal covers schemes 0 to 3 (kSchemeFilesPattern);
// the thermal channel's covers all of them.
constexpr u32 kVisibleSchemesRemoved = 4;
// Records read by key at a time, and how many of a file are looked at:
// twice the largest set.
constexpr u32 kChunkRecords = 32;
constexpr u32 kByKeyRecordsMax = 2 * SNS_FCT_KEYVAL_MAX;

// A user scheme's file: the thermal channel's own files, or the visible
// channel's by camera id.
storage::CameraPath schemeFile(int p_nCameraId, bool p_bThermal, u32 p_nScheme) {
    if (p_bThermal) return storage::CameraPath(storage::kThermalSchemeFile, static_cast<int>(p_nScheme));
    return storage::CameraPath(storage::kSchemeFile, p_nCameraId, static_cast<int>(p_nScheme));
}

// Nothing in a file marks its layout but the keys: its first record of each
// factory key gives that key's value wherever it stands (a key the factory set
// has twice takes its records in order), the factory value where the file has
// none. Reports records moved or filled; returns the set's records.
u32 loadSchemeFileByKey(const char* p_szFile, const ParameterSets& p_objSets, KeyVal* p_pSet) {
    const u32 nRecords = p_objSets.records();
    memcpy(p_pSet, p_objSets.factory(), nRecords * sizeof(KeyVal));
    std::bitset<SNS_FCT_KEYVAL_MAX> objTaken;
    u32 nMoved = 0;
    u32 nPosition = 0;
    storage::RecordStream objStream(p_szFile);
    KeyVal astChunk[kChunkRecords];
    for (u32 nGot; nPosition < kByKeyRecordsMax && (nGot = objStream.next(astChunk, kChunkRecords)) > 0;) {
        for (u32 j = 0; j < nGot; ++j, ++nPosition) {
            bool bTaken = false;
            p_objSets.forEachPosition(astChunk[j].key, [&](u32 p_nPos) {
                if (bTaken || p_nPos >= nRecords || objTaken.test(p_nPos)) return;
                bTaken = true;
                objTaken.set(p_nPos);
                p_pSet[p_nPos].value = astChunk[j].value;
                if (p_nPos != nPosition) ++nMoved;
            });
        }
    }
    const u32 nFilled = nRecords - static_cast<u32>(objTaken.count());
    if (0 == nMoved)
        SNS_ASSERT_TEXT(0 == nFilled, "0 == nReplaced", "file_name(%s) nReplaced(%u)\n", p_szFile, nFilled);
    else
        SNS_ASSERT_TEXT(false, "0 == nMoved", "file_name(%s) nMoved(%u) nFilled(%u)\n", p_szFile, nMoved, nFilled);
    return nRecords;
}

// By position, checked against the factory keys: a record that does not
// carry the factory set's key at its position would shadow that key for good
// (and fill the window positions with garbage), so such a file is read again
// by key. What the file does not supply stays as the factory set has it,
// never as whatever the array held.
u32 loadSchemeFile(const char* p_szFile, const ParameterSets& p_objSets, KeyVal* p_pSet) {
    const u32 nRecords = p_objSets.records();
    const KeyVal* pstFactory = p_objSets.factory();
    if (nRecords == 0 || pstFactory == nullptr) return 0;
    memcpy(p_pSet, pstFactory, nRecords * sizeof(KeyVal));
    const u32 nBytesRead = storage::readRecords(p_szFile, p_pSet, nRecords);
    const u32 nWhole = nBytesRead / sizeof(KeyVal) < nRecords ? nBytesRead / sizeof(KeyVal) : nRecords;
    for (u32 i = 0; i < nWhole; ++i)
        if (p_pSet[i].key != pstFactory[i].key) return loadSchemeFileByKey(p_szFile, p_objSets, p_pSet);
    // A partial last record mixes the file's bytes with the factory record's.
    u32 nReplaced = 0;
    if (nWhole < nRecords && 0 != nBytesRead % sizeof(KeyVal)) {
        p_pSet[nWhole] = pstFactory[nWhole];
        ++nReplaced;
    }
    SNS_ASSERT_TEXT(0 == nReplaced, "0 == nReplaced", "file_name(%s) nReplaced(%u)\n", p_szFile, nReplaced);
    return nWhole;
}

// The stamp's four bytes, little-endian.
u32 stampValue(const unsigned char (&p_aStamp)[4]) {
    return static_cast<u32>(p_aStamp[0]) | static_cast<u32>(p_aStamp[1]) << 8 | static_cast<u32>(p_aStamp[2]) << 16 |
           static_cast<u32>(p_aStamp[3]) << 24;
}

}  // namespace

// ---- one user scheme ----

SchemeStore::Presence SchemeStore::prepare(u32 p_nScheme) const {
    const storage::CameraPath objFile = schemeFile(m_nCameraId, m_bThermal, p_nScheme);
    if (!objFile.ok()) return Presence::kNoPlace;
    // A replace cut by a power loss leaves its temporary file behind.
    storage::removeReplaceLeftover(objFile.real());
    return 0 == access(objFile.real(), F_OK) ? Presence::kStored : Presence::kMissing;
}

bool SchemeStore::isStored(u32 p_nScheme) const {
    const storage::CameraPath objFile = schemeFile(m_nCameraId, m_bThermal, p_nScheme);
    return objFile.ok() && storage::isRegularFile(objFile.real());
}

u32 SchemeStore::load(u32 p_nScheme, const ParameterSets& p_objSets, KeyVal* p_pSet) const {
    const storage::CameraPath objFile = schemeFile(m_nCameraId, m_bThermal, p_nScheme);
    return objFile.ok() ? loadSchemeFile(objFile.real(), p_objSets, p_pSet) : 0;
}

bool SchemeStore::store(u32 p_nScheme, const KeyVal* p_pSet, u32 p_nCount) const {
    const storage::CameraPath objFile = schemeFile(m_nCameraId, m_bThermal, p_nScheme);
    return objFile.ok() && storage::replaceWithRecords(objFile.real(), p_pSet, p_nCount).replaced();
}

bool SchemeStore::create(u32 p_nScheme, const KeyVal* p_pSet, u32 p_nCount) const {
    return store(p_nScheme, p_pSet, p_nCount);
}

// ---- all of the channel's schemes ----

void SchemeStore::removeAll() const {
    const std::string strCmd = removalCommand();
    sy_system(strCmd.c_str(), 30);
}

bool SchemeStore::removeAllAndCheck(u32 p_nSchemeSum) const {
    removeAll();
    const u32 nCovered = m_bThermal || p_nSchemeSum < kVisibleSchemesRemoved ? p_nSchemeSum : kVisibleSchemesRemoved;
    bool bRemoved = true;
    for (u32 s = 0; s < nCovered; ++s) {
        const storage::CameraPath objFile = schemeFile(m_nCameraId, m_bThermal, s);
        if (!objFile.ok() || !SNS_ASSERT_TEXT(0 != access(objFile.real(), F_OK), "0 != access(szFile, F_OK)",
                                              "file_name(%s) not removed\n", objFile.real()))
            bRemoved = false;
    }
    return bRemoved;
}

// ---- the version stamp ----

bool SchemeStore::readStamp(u32& p_nVersion) {
    const storage::CameraPath objStamp(storage::kVersionFile);
    if (!objStamp.ok()) return false;
    unsigned char aStamp[4];
    if (loadFromFile(objStamp.real(), reinterpret_cast<char*>(aStamp), sizeof(aStamp)) <= 0) return false;
    p_nVersion = stampValue(aStamp);
    return true;
}

bool SchemeStore::writeStamp(u32 p_nVersion) {
    const storage::CameraPath objStamp(storage::kVersionFile);
    if (!objStamp.ok()) return false;
    unsigned char aStamp[4];
    for (int i = 0; i < 4; ++i) aStamp[i] = static_cast<unsigned char>(p_nVersion >> (8 * i));
    // The write count alone would call a stamp that was never put in place
    // (short write, failed sync or rename) stored.
    return storage::replaceWithBytes(objStamp.real(), aStamp, sizeof(aStamp)).replaced();
}

void SchemeStore::clearStampLeftover() {
    const storage::CameraPath objStamp(storage::kVersionFile);
    if (objStamp.ok()) storage::removeReplaceLeftover(objStamp.real());
}

void SchemeStore::makeRoom() { storage::makeDirectoryOf(storage::kVersionFile); }

const char* SchemeStore::removalText() { return "rm -rf /mnt/mtd/code/config*/sensor*"; }

// ---- names ----

std::string SchemeStore::location(u32 p_nScheme) const {
    const storage::CameraPath objFile = schemeFile(m_nCameraId, m_bThermal, p_nScheme);
    return objFile.real();
}

std::string SchemeStore::removalCommand() const {
    if (m_bThermal) return "rm -rf " + hostneeds::shellPrefix() + storage::kThermalSchemeFilesPattern;
    char szCameraPath[96];
    snprintf(szCameraPath, sizeof(szCameraPath), storage::kSchemeFilesPattern, m_nCameraId);
    return "rm -rf " + hostneeds::shellPrefix() + szCameraPath;
}
