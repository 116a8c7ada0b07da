// The scheme files of the host root as the simulator reads them: bare arrays
// of little-endian (key, value) pairs of 32 bits each.
#ifndef SENSOR_SIM_SCHEME_FILES_H
#define SENSOR_SIM_SCHEME_FILES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sensorsim {

// Directory of the scheme files on the camera.
extern const char* const kSchemeFileDir;

// Camera path of a user scheme's file: "sensor-thermal<scheme>.cfg" on the
// thermal channel, "sensor<camera id>_<scheme>.cfg" otherwise.
std::string schemeFilePath(int p_nCameraId, bool p_bThermal, int p_nScheme);

struct SchemeFile {
    bool present = false;
    size_t bytes = 0;
    std::vector<std::pair<int32_t, int32_t>> records;  // whole records only
    int32_t firstWord = 0;  // the first 32 bits, when bytes >= 4 (the version stamp's content)
    bool tornTail() const { return bytes % 8 != 0; }
    // The value of the first record of p_nKey; false when there is none.
    bool valueOf(int p_nKey, int& p_nValue) const;
};

// Reads the file at p_strPath (a host path); present is false when it cannot be opened.
SchemeFile readSchemeFile(const std::string& p_strPath);

}  // namespace sensorsim

#endif
