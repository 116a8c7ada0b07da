// The library's storage: every fixed camera path, named once; their
// resolution below the host's file root with the failure reported; scheme
// records read and written in their on-disk layout; and the power-safe
// replacement of a file, which says what happened (internal, not exported).
//
// Files are replaced, never rewritten in place: the data goes to
// "<target>.tmp", which is flushed to storage and renamed over the target,
// and then the directory is flushed. A power cut at any point leaves the
// target with either its old or its new content in full.
#ifndef SENSOR_STORAGE_H
#define SENSOR_STORAGE_H

#include <cstddef>
#include <string>

#include "CameraPaths.h"
#include "SensorKeyVal.h"
#include "platform/norv_types.h"

class MachineInfo;

namespace storage {

// ---- the camera paths (CameraPaths.h) ----
using namespace camerapaths;

// A camera path and its real path below the host's file root, held in the
// object (nothing is allocated, so it serves the flush and the sensor pass).
// A path that does not fit (a cut path could name another file) or that the
// root refuses is reported ("camera path(%s)") and leaves the real path
// empty: every user then fails as a file that cannot be opened does.
class CameraPath {
public:
    static constexpr size_t kCapacity = 512;

    explicit CameraPath(const char* p_szCameraPath);
    // The camera path formatted from a pattern with one or two numbers.
    CameraPath(const char* p_szPattern, int p_nFirst);
    CameraPath(const char* p_szPattern, int p_nFirst, int p_nSecond);
    CameraPath(const CameraPath&) = delete;
    CameraPath& operator=(const CameraPath&) = delete;

    bool ok() const { return m_bOk; }
    const char* real() const { return m_szReal; }
    const char* camera() const { return m_szCamera; }

private:
    void resolveReported();

    char m_szCamera[128];
    char m_szReal[kCapacity];
    bool m_bOk;
};

// The same into a string, which only the root's refusal (a ".." component)
// fails; reported like CameraPath.
bool resolveReported(const char* p_szCameraPath, std::string& p_strReal);

// Parses the machine information file into p_objInfo; a path that cannot be
// resolved is reported and leaves it as it was, as a file that cannot be read.
void loadMachineInfo(MachineInfo& p_objInfo);

// ---- scheme records (little-endian key and value, 8 bytes a record) ----
// Reads up to p_nCount records into p_pRecords; what the file does not supply
// keeps its content, byte for byte. A file that cannot be opened or is shorter
// is reported. Returns the bytes read.
u32 readRecords(const char* p_szFile, KeyVal* p_pRecords, u32 p_nCount);

// ---- power-safe replacement ----
struct ReplaceResult {
    enum Outcome {
        kReplaced,    // the target holds the new content
        kNotOpened,   // the temporary file could not be made
        kIncomplete,  // the write was short
        kNotSynced,   // the temporary file could not be flushed
        kNotRenamed,  // the temporary file could not be put in place
    };
    Outcome eOutcome;
    u32 nWritten;        // the bytes the write reported
    bool bDirSynced;     // replaced, and the directory flushed as well
    bool replaced() const { return kReplaced == eOutcome; }
};
// Each failed step is an assertion report; the target then keeps its old
// content. A failed directory flush is reported too, but the target is
// replaced (a power cut may still bring the old file back, which is as whole).
ReplaceResult replaceWithBytes(const char* p_szTarget, const void* p_pData, INT64 p_nLen);
ReplaceResult replaceWithRecords(const char* p_szTarget, const KeyVal* p_pRecords, u32 p_nCount);

// Removes the temporary file that a replace of p_szTarget (real path) leaves
// when the power is cut before its rename; removeVersionLeftover does so for
// the version stamp.
void removeReplaceLeftover(const char* p_szTarget);
void removeVersionLeftover();

}  // namespace storage

#endif
