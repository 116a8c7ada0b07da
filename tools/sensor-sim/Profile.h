// Device profiles of the simulator: data/profiles/<name>/ with profile.ini,
// machineinfo.ini, moduleConfig.xml and ia.profile, laid into a host root.
#ifndef SENSOR_SIM_PROFILE_H
#define SENSOR_SIM_PROFILE_H

#include <string>
#include <vector>

namespace sensorsim {

struct Profile {
    std::string strDir;          // the profile's directory
    std::string strName;
    std::string strDescription;
    int nChannels = 0;
    std::vector<std::string> vecStyles;           // file names under <data>/style/
    std::vector<std::string> vecStyleDiversity;   // file names under <data>/styleDiversity/
};

// Reads <p_strDir>/profile.ini. profile.ini holds "key=value" lines ('#'
// comments): name, description, channels (1 to 8), style and styleDiversity
// (file names separated by blanks or commas). False with p_strError set when
// the file is missing or malformed, or when a file of the profile is missing.
bool loadProfile(const std::string& p_strDir, Profile& p_stProfile, std::string& p_strError);

// The directory of a profile: p_strName itself when it contains a '/',
// otherwise <data>/profiles/<name>.
std::string profileDir(const std::string& p_strDataDir, const std::string& p_strName);

// Names of the profiles under <data>/profiles, sorted.
std::vector<std::string> listProfiles(const std::string& p_strDataDir);

// Lays the profile into the host root: creates the camera's directories,
// copies machineinfo.ini, moduleConfig.xml, the style and style diversity
// files (and sync_fov.ini when the profile has one), always overwriting them.
// The scheme files and the version stamp under /mnt/mtd/code/config_file are
// never touched. p_vecNotes receives one line per thing worth telling (a
// style file that the data directory lacks, a root laid for another profile).
// False with p_strError set when a file cannot be written.
bool layProfile(const Profile& p_stProfile, const std::string& p_strDataDir, const std::string& p_strRoot,
                std::vector<std::string>& p_vecNotes, std::string& p_strError);

}  // namespace sensorsim

#endif
