// Host file root: every fixed camera path ("/mnt/mtd/...", "/hd1/...", "/tmp/...")
// resolves below one directory, "/" by default as on the camera. Tests and the
// simulator point it at a private directory so nothing outside it is touched.
#ifndef NORV_FILE_ROOT_H
#define NORV_FILE_ROOT_H

#include <cstddef>
#include <string>

class NorvFileRoot {
public:
    // Sets the root directory. Call it while no library thread runs; the value
    // is read without a lock afterwards.
    static void set(const std::string& p_strRoot);
    // The root as set, without a trailing '/' unless it is "/" itself.
    static std::string get();

    // Writes the resolved form of an absolute camera path into p_szOut (size
    // p_nSize, always NUL-terminated). Allocates nothing, so it serves the trace
    // path. Returns false, leaving p_szOut empty (so a cut path never names
    // another file), when the result does not fit or when, below a root other
    // than "/", the camera path has a ".." component.
    static bool resolve(const char* p_szCameraPath, char* p_szOut, size_t p_nSize);
    // The same, as a string ("" where resolve() fails for other than size).
    static std::string path(const std::string& p_strCameraPath);

    // Shell form of the root for commands that name camera paths: "" for "/",
    // otherwise the root single-quoted, to be put right before the camera path
    // (e.g. rm -rf '<root>'/mnt/mtd/...), so globs in the camera part still work.
    static std::string shellPrefix();
    // Single-quotes any text for /bin/sh.
    static std::string shellQuote(const std::string& p_strText);
};

#endif
