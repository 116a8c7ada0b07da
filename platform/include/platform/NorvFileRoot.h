// Host file root of the stand-in: every fixed camera path ("/mnt/mtd/...",
// "/hd1/...", "/tmp/...") resolves below one directory, "/" by default as on the
// camera. Tests and the simulator point it at a private directory so nothing
// outside it is touched. The stand-in hands the root to the sensor library
// through its host needs (platform/SensorHostNeeds.h); the library resolves
// its camera paths itself. A program that knows nothing of the stand-ins (the
// example host) gets a private root from the environment variable
// NORV_FILE_ROOT, read once when the stand-in is loaded.
#ifndef NORV_FILE_ROOT_H
#define NORV_FILE_ROOT_H

#include <string>

class NorvFileRoot {
public:
    // Sets the root directory. Call it while no library thread runs; the value
    // is read without a lock afterwards.
    static void set(const std::string& p_strRoot);
    // The root as set, without a trailing '/' unless it is "/" itself.
    static std::string get();

    // The real path of an absolute camera path, for test and simulator code
    // that looks at the files the library wrote.
    static std::string path(const std::string& p_strCameraPath);

    // Shell form of the root for commands that name camera paths: "" for "/",
    // otherwise the root single-quoted, to be put right before the camera path
    // (e.g. rm -rf '<root>'/mnt/mtd/...), so globs in the camera part still work.
    static std::string shellPrefix();
    // Single-quotes any text for /bin/sh.
    static std::string shellQuote(const std::string& p_strText);

    // Creates a fresh private directory "<prefix>-XXXXXX" in the user's
    // temporary directory ($TMPDIR when absolute, else /tmp) for a root of a test, fuzzer,
    // benchmark or simulator; "" when it cannot be made (errno says why).
    static std::string makePrivateDir(const char* p_szPrefix);
    // The temporary directory makePrivateDir uses.
    static std::string tempDir();
};

#endif
