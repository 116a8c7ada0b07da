// The library's own host needs (platform/SensorHostNeeds.h): the camera paths
// resolved below the host file root, and the steps of a power-safe file
// replacement. Each goes to the host's entry when it gave one, else to the
// POSIX default.
#ifndef SENSOR_HOST_NEEDS_INTERNAL_H
#define SENSOR_HOST_NEEDS_INTERNAL_H

#include <cstddef>
#include <string>

#include "ShellQuote.h"

class NorvFile;

namespace hostneeds {

// Writes the real path of a camera path into p_szOut (size p_nSize, always
// NUL-terminated) without allocating, so it serves the trace path too. False,
// with p_szOut empty, when the result does not fit (a cut path could name
// another file) or when, below a root other than "/", the camera path has a
// ".." component. It reports nothing: every caller checks the result and
// reports the failure as its own.
bool resolve(const char* p_szCameraPath, char* p_szOut, size_t p_nSize);
// The same into a string, which only the ".." rule can refuse.
bool resolve(const char* p_szCameraPath, std::string& p_strOut);

// The host file root as the host gives it ("" for none), before resolve()
// drops its trailing '/': what a cache of resolved paths compares. The text is
// the host's and stays valid while the root is unchanged.
const char* fileRootText();

// Shell form of the root for commands that name camera paths: "" for no root,
// otherwise the root single-quoted, to be put right before the camera path
// (rm -rf '<root>'/mnt/mtd/...), so globs in the camera part still work.
std::string shellPrefix();
// Single-quotes any text for /bin/sh.
using shelltext::shellQuote;

// The replacement steps; true on success.
bool syncFile(NorvFile& p_objFile);
bool renameFile(const char* p_szFrom, const char* p_szTo);
bool syncDirectoryOf(const char* p_szPath);

}  // namespace hostneeds

#endif
