// The camera's fixed paths and directories, named once for the library, the
// platform stand-ins, the simulator, the linter, the tests, the fuzzers and
// the benchmarks (internal, not exported).
#ifndef CAMERA_PATHS_H
#define CAMERA_PATHS_H

#include <cstdio>
#include <string>

namespace camerapaths {

constexpr char kMachineInfoFile[] = "/mnt/mtd/code/factory_setting/machineinfo.ini";
constexpr char kModuleConfigFile[] = "/hd1/moduleConfig/moduleConfig.xml";
// The scheme files and the version stamp live here.
constexpr char kSchemeFileDir[] = "/mnt/mtd/code/config_file";
constexpr char kSchemeFile[] = "/mnt/mtd/code/config_file/sensor%d_%d.cfg";             // channel, scheme
constexpr char kThermalSchemeFile[] = "/mnt/mtd/code/config_file/sensor-thermal%d.cfg";  // scheme
// What the deletion commands remove: schemes 0 to 3 of a visible channel,
// every thermal scheme.
constexpr char kSchemeFilesPattern[] = "/mnt/mtd/code/config*/sensor%d_[0-3].cfg";  // channel
constexpr char kThermalSchemeFilesPattern[] = "/mnt/mtd/code/config*/sensor-thermal*.cfg";
constexpr char kVersionFileName[] = "snsversion.cfg";
constexpr char kVersionFile[] = "/mnt/mtd/code/config_file/snsversion.cfg";
constexpr char kMergedStyleFile[] = "/tmp/merge_style_ch%d.xml";  // channel
constexpr char kSyncFovFile[] = "/mnt/mtd/hd1/program/config/sync_fov.ini";
constexpr char kDebugControlFile[] = "/tmp/Debug.sign";
constexpr char kErrorLogFile[] = "/mnt/mtd/log/SensorError.log";
constexpr char kPlainStyleFile[] = "/hd1/moduleConfig/sensorConfig/style/Style.xml";
constexpr char kPlainDiversityFile[] = "/hd1/moduleConfig/sensorConfig/styleDiversity/StyleDiversity.xml";
constexpr char kDomeStyleFile[] = "/hd1/moduleConfig/sensorConfig/style/Style_dome.xml";
constexpr char kDomeDiversityFile[] = "/hd1/moduleConfig/sensorConfig/styleDiversity/StyleDiversity_dome.xml";
constexpr char kThermalStyleFile[] = "/hd1/moduleConfig/sensorConfig/style/Style_Thermal.xml";
constexpr char kThermalDiversityFile[] = "/hd1/moduleConfig/sensorConfig/styleDiversity/StyleDiversity_Thermal.xml";

// Every directory of the camera the library reads or writes in, parents
// first, so a new host root can be laid out one mkdir at a time.
constexpr const char* kCameraDirs[] = {
    "/tmp",
    "/mnt",
    "/mnt/mtd",
    "/mnt/mtd/code",
    "/mnt/mtd/code/config_file",
    "/mnt/mtd/code/factory_setting",
    "/mnt/mtd/log",
    "/mnt/mtd/hd1",
    "/mnt/mtd/hd1/program",
    "/mnt/mtd/hd1/program/config",
    "/hd1",
    "/hd1/moduleConfig",
    "/hd1/moduleConfig/sensorConfig",
    "/hd1/moduleConfig/sensorConfig/style",
    "/hd1/moduleConfig/sensorConfig/styleDiversity",
};

// Camera path of a user scheme's file: the thermal channel's own files, or
// the visible channel's by camera id.
inline std::string schemeFile(int p_nCameraId, bool p_bThermal, int p_nScheme) {
    char szPath[128];
    if (p_bThermal)
        snprintf(szPath, sizeof(szPath), kThermalSchemeFile, p_nScheme);
    else
        snprintf(szPath, sizeof(szPath), kSchemeFile, p_nCameraId, p_nScheme);
    return szPath;
}

}  // namespace camerapaths

#endif
