// The few host operations the sensor library needs beyond the host base
// library's contract: where the camera's fixed paths live (the file root) and
// the steps of a power-safe file replacement (flush a file to storage, rename
// it over another, flush a directory).
//
// The library carries a POSIX default for each, so a host library that
// provides only the contract links and works: the root is "/", a file is
// flushed with fflush and fsync, renamed with rename(2), and its directory is
// opened and fsync'ed.
//
// A host that wants other behaviour (a development host that keeps every
// camera path below a private directory, a test harness that cuts the power
// at one of the steps) defines, once in the process (in its host library or
// in the program, with default visibility and exported for dynamic lookup:
// -rdynamic for a program), the C function
//
//     extern "C" const SensorHostNeeds* calvetta_host_needs(void);
//
// The library looks it up by name at run time (dlsym with RTLD_DEFAULT) the
// first time it needs one of these operations, and calls it once; libcalvetta.so
// neither defines nor links the name, so no symbol is interposed and link
// order does not matter. A null result, a missing function or a null entry
// means the POSIX default for that entry. The table must stay valid for the
// life of the process; its entries are called from any library thread,
// including the sensor threads, and must be thread-safe.
#ifndef SENSOR_HOST_NEEDS_H
#define SENSOR_HOST_NEEDS_H

#include <cstddef>
#include <cstdio>

extern "C" {

struct SensorHostNeeds {
    // sizeof(SensorHostNeeds) as the host was built; entries that lie beyond
    // it are taken as null, so a host built against an older table still works.
    size_t size;

    // The directory that every camera path ("/mnt/mtd/...", "/hd1/...",
    // "/tmp/...") resolves below; "/", "" or null for none. Read at every
    // resolution, so a host may change it while no library call runs. The
    // library refuses camera paths with a ".." component below any other root.
    const char* (*fileRoot)(void);

    // Flushes what was written to the open stream to storage: 0 on success.
    int (*syncFile)(FILE* p_pFile);

    // Renames p_szFrom over p_szTo in one step (rename(2) semantics): 0 on success.
    int (*renameFile)(const char* p_szFrom, const char* p_szTo);

    // Flushes the directory that holds p_szPath, so a rename into it survives
    // a power cut: 0 on success.
    int (*syncDirectory)(const char* p_szPath);
};

typedef const SensorHostNeeds* (*SensorHostNeedsFunction)(void);

}  // extern "C"

// The name the library looks up.
#define SENSOR_HOST_NEEDS_SYMBOL "calvetta_host_needs"

#endif
