// The library's storage: every fixed camera path, named once; their
// resolution below the host's file root with the failure reported; scheme
// records read and written in their on-disk layout; and the power-safe
// replacement of a file, which says what happened (internal, not exported).
//
// Files are replaced, never rewritten in place: the data goes to
// "<target>.tmp", a file the replacement creates itself (whatever stood at
// that name is removed, a link is never followed), which is flushed to
// storage and renamed over the target, and then the directory is flushed. A
// power cut at any point leaves the target with either its old or its new
// content in full; only a replace whose directory flush succeeded is stored.
#ifndef SENSOR_STORAGE_H
#define SENSOR_STORAGE_H

#include <cstddef>
#include <string>

#include "CameraPaths.h"
#include "SensorKeyVal.h"
#include "platform/NorvFile.h"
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

// Makes the missing directories of a camera path's directory (the directory
// that holds each one made flushed, so it survives a power cut); true when
// the directory is there afterwards.
bool makeDirectoryOf(const char* p_szCameraPath);

// Parses the machine information file into p_objInfo; a path that cannot be
// resolved is reported and leaves it as it was, as a file that cannot be read.
void loadMachineInfo(MachineInfo& p_objInfo);

// ---- reading ----
// Whether p_szFile (real path) is a regular file that opens for reading. The
// look never blocks: a FIFO, a device or a directory at the name is no file
// to read, as one that cannot be opened.
bool isRegularFile(const char* p_szFile);
// Opens p_szFile for reading with the host's file class when it is a regular
// file (as isRegularFile looks), and only that file: false otherwise, with
// the file class closed.
bool openForReading(NorvFile& p_objFile, const char* p_szFile);

// ---- scheme records (little-endian key and value, 8 bytes a record) ----
// Reads up to p_nCount records into p_pRecords; what the file does not supply
// keeps its content, byte for byte. A file that cannot be opened or is shorter
// is reported. Returns the bytes read.
u32 readRecords(const char* p_szFile, KeyVal* p_pRecords, u32 p_nCount);

// The whole records of a file in order, a chunk at a time (nothing is
// allocated). A file that is not a regular file that opens gives none.
class RecordStream {
public:
    explicit RecordStream(const char* p_szFile);
    RecordStream(const RecordStream&) = delete;
    RecordStream& operator=(const RecordStream&) = delete;
    // Reads up to p_nMax whole records into p_pOut; 0 at the end (a partial
    // record there is not one).
    u32 next(KeyVal* p_pOut, u32 p_nMax);

private:
    NorvFile m_objFile;
};

// The byte-order conversion of big-endian hosts (straight copies serve
// little-endian ones). Reads up to p_nBytes of little-endian records into
// p_pRecords: byte i of the file lands where a straight copy puts it on a
// little-endian host, so a file that ends inside a field replaces only that
// field's low bytes. Returns the bytes read.
u32 readRecordsLittleEndian(NorvFile& p_objFile, KeyVal* p_pRecords, u32 p_nBytes);
// Writes p_nCount records little-endian; returns the bytes written.
u32 writeRecordsLittleEndian(NorvFile& p_objFile, const KeyVal* p_pRecords, u32 p_nCount);

// ---- power-safe replacement ----
struct ReplaceResult {
    enum Outcome {
        kReplaced,    // the target holds the new content
        kNotOpened,   // the temporary file could not be made
        kIncomplete,  // the write was short
        kNotSynced,   // the temporary file could not be flushed
        kNotRenamed,  // the temporary file could not be put in place
        kNotDirSynced,  // in place, but the directory could not be flushed: a
                        // power cut may still bring the old file back
    };
    Outcome eOutcome;
    u32 nWritten;  // the bytes the write reported
    // The new content is stored: it survives a power cut.
    bool replaced() const { return kReplaced == eOutcome; }
};
// Each failed step is an assertion report; the target then keeps its old
// content (after a failed directory flush: until a power cut it shows the new
// one, after it either, each whole).
ReplaceResult replaceWithBytes(const char* p_szTarget, const void* p_pData, INT64 p_nLen);
ReplaceResult replaceWithRecords(const char* p_szTarget, const KeyVal* p_pRecords, u32 p_nCount);

// Removes the temporary file that a replace of p_szTarget (real path) leaves
// when the power is cut before its rename.
void removeReplaceLeftover(const char* p_szTarget);

}  // namespace storage

#endif
