// A private host root for a fuzz target, made once per process, with the
// library's console output sent to /dev/null.
#ifndef FUZZ_ROOT_H
#define FUZZ_ROOT_H

#include <string>

// Creates the root (camera directory skeleton) on first use and returns it.
const std::string& fuzzRoot();
// Writes a file below the root, in place of whatever stood at the name.
void fuzzWrite(const std::string& p_strCameraPath, const std::string& p_strContent);
// Removes every file the library or an earlier input left below the root, so
// each input starts from the same empty camera.
void fuzzClearRoot();

#endif
