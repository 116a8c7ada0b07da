/*
 * Reads a device profile directory and installs it into a host directory that stands for the
 * camera's file system. loadProfile() parses profile.ini into a Profile and checks that the
 * required files exist; layProfile() takes that Profile, creates the camera directories and copies
 * the files in. The table kProfileFiles drives both steps, so a file listed there is checked and
 * installed from one row. Failures come back as false with a message in p_strError, while
 * conditions that don't stop the work become notes.
 */
#include "Profile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "CameraPaths.h"
#include "CommandParser.h"

namespace fs = std::filesystem;

namespace sensorsim {

namespace {

// Camera directories the library expects to exist.
const auto& kSkeleton = camerapaths::kCameraDirs;

// Files of a profile directory and where they go in the host root.
struct ProfileFile {
    // Name inside the profile directory; it also appears in loadProfile()'s error when a required
    // file is missing.
    const char* name;
    const char* cameraPath;  // null: read by the simulator, not installed
    // When true, loadProfile() rejects a profile without the file. When false, layProfile() skips
    // the file if the profile doesn't have it.
    bool required;
};
const ProfileFile kProfileFiles[] = {
    {"machineinfo.ini", camerapaths::kMachineInfoFile, true},
    {"moduleConfig.xml", camerapaths::kModuleConfigFile, true},
    {"ia.profile", nullptr, true},
    {"sync_fov.ini", camerapaths::kSyncFovFile, false},
};

// Marks the profile a root was laid for; lives beside the camera tree.
const char* const kMarkerFile = "/.sensor-sim-profile";

// Text of nothing but blanks gives an empty string, which loadProfile() uses to skip empty lines.
// Stripping '\r' lets profile.ini have CRLF line ends, since getline() removes only the '\n'.
std::string trim(const std::string& p_strText) {
    size_t nStart = p_strText.find_first_not_of(" \t\r\n");
    if (nStart == std::string::npos) return std::string();
    size_t nEnd = p_strText.find_last_not_of(" \t\r\n");
    return p_strText.substr(nStart, nEnd - nStart + 1);
}

// Runs of separators produce no empty items: "a, b" gives "a" and "b", because the blank after the
// comma finds strItem empty.
std::vector<std::string> splitList(const std::string& p_strText) {
    std::vector<std::string> vecItems;
    std::string strItem;
    // The added blank ends the last item, which would otherwise never be pushed.
    for (char c : p_strText + " ") {
        if (c == ' ' || c == ',' || c == '\t') {
            if (!strItem.empty()) vecItems.push_back(strItem);
            strItem.clear();
        } else {
            strItem += c;
        }
    }
    return vecItems;
}

// Replaces an existing target but creates no directories, so layProfile() has to build the camera
// tree first. The error_code overload turns a failed copy into a message instead of an exception.
bool copyFile(const std::string& p_strFrom, const std::string& p_strTo, std::string& p_strError) {
    std::error_code objError;
    fs::copy_file(p_strFrom, p_strTo, fs::copy_options::overwrite_existing, objError);
    if (objError) {
        p_strError = "cannot copy " + p_strFrom + " to " + p_strTo + ": " + objError.message();
        return false;
    }
    return true;
}

}  // namespace

// A plain name is looked up in the data directory, so "x" becomes <data>/profiles/x, while "./x"
// is taken as a path and returned unchanged.
std::string profileDir(const std::string& p_strDataDir, const std::string& p_strName) {
    if (p_strName.find('/') != std::string::npos) return p_strName;
    return p_strDataDir + "/profiles/" + p_strName;
}

// A missing or unreadable profiles directory gives an empty list, not an error; start() then
// leaves the list of names out of its message.
std::vector<std::string> listProfiles(const std::string& p_strDataDir) {
    std::vector<std::string> vecNames;
    std::error_code objError;
    fs::directory_iterator itDir(p_strDataDir + "/profiles", objError);
    if (objError) return vecNames;
    for (const fs::directory_entry& objEntry : itDir) {
        std::error_code objStat;
        // Only entries holding a profile.ini count as profiles. One that can't be examined is left
        // out, because exists() returns false on an error.
        if (fs::exists(objEntry.path() / "profile.ini", objStat)) vecNames.push_back(objEntry.path().filename().string());
    }
    std::sort(vecNames.begin(), vecNames.end());
    return vecNames;
}

bool loadProfile(const std::string& p_strDir, Profile& p_stProfile, std::string& p_strError) {
    // Starts from a fresh Profile so nothing survives from an earlier load; nChannels going back
    // to 0 is what the check for a missing channels line relies on.
    p_stProfile = Profile();
    p_stProfile.strDir = p_strDir;
    std::string strIni = p_strDir + "/profile.ini";
    std::ifstream objIn(strIni);
    if (!objIn) {
        p_strError = "no profile at " + p_strDir + " (" + strIni + " cannot be read)";
        return false;
    }
    std::string strLine;
    int nLine = 0;
    while (std::getline(objIn, strLine)) {
        ++nLine;
        std::string strText = trim(strLine);
        // A '#' starts a comment only as the first character after trimming; later in a line it is
        // part of the value.
        if (strText.empty() || strText[0] == '#') continue;
        // The first '=' splits the line, so "description=a=b" keeps "a=b" as its value. When a key
        // is repeated, the later line replaces the earlier one.
        size_t nEq = strText.find('=');
        if (nEq == std::string::npos) {
            p_strError = strIni + ":" + std::to_string(nLine) + ": expected key=value";
            return false;
        }
        std::string strKey = trim(strText.substr(0, nEq));
        std::string strValue = trim(strText.substr(nEq + 1));
        if (strKey == "name") {
            p_stProfile.strName = strValue;
        } else if (strKey == "description") {
            p_stProfile.strDescription = strValue;
        } else if (strKey == "channels") {
            // Zero is refused here, which leaves nChannels == 0 free to mean that no channels line
            // was seen.
            if (!parseInt(strValue, p_stProfile.nChannels) || p_stProfile.nChannels < 1 ||
                p_stProfile.nChannels > 8) {
                p_strError = strIni + ":" + std::to_string(nLine) + ": channels must be 1 to 8";
                return false;
            }
        } else if (strKey == "style") {
            p_stProfile.vecStyles = splitList(strValue);
        } else if (strKey == "styleDiversity") {
            p_stProfile.vecStyleDiversity = splitList(strValue);
        } else {
            p_strError = strIni + ":" + std::to_string(nLine) + ": unknown key \"" + strKey + "\"";
            return false;
        }
    }
    // The directory's name stands in for a missing name line. This comes before the file check so
    // that its message can name the profile.
    if (p_stProfile.strName.empty()) p_stProfile.strName = fs::path(p_strDir).filename().string();
    if (p_stProfile.nChannels == 0) {
        p_strError = strIni + ": no channels=N line";
        return false;
    }
    for (const ProfileFile& stFile : kProfileFiles) {
        std::error_code objError;
        if (stFile.required && !fs::exists(p_strDir + "/" + stFile.name, objError)) {
            p_strError = "profile " + p_stProfile.strName + " lacks " + stFile.name;
            return false;
        }
    }
    return true;
}

// Expects a Profile filled by loadProfile(). The steps have an order: directories before copies,
// and the old marker read before the new one is written. A failure part way leaves the files
// already copied in place.
bool layProfile(const Profile& p_stProfile, const std::string& p_strDataDir, const std::string& p_strRoot,
                std::vector<std::string>& p_vecNotes, std::string& p_strError) {
    for (const char* szDir : kSkeleton) {
        std::error_code objError;
        // Directories that already exist are no error, so a kept root can be laid again.
        fs::create_directories(p_strRoot + szDir, objError);
        if (objError) {
            p_strError = "cannot create " + p_strRoot + szDir + ": " + objError.message();
            return false;
        }
    }

    // A root laid for another profile keeps its scheme files, whose layout
    // belongs to the other device; say so instead of guessing what to do.
    std::string strMarker = p_strRoot + kMarkerFile;
    {
        std::ifstream objIn(strMarker);
        std::string strPrevious;
        // An absent or empty marker, or the same profile name, gives no note. Only a root last
        // laid under a different name does.
        if (objIn && std::getline(objIn, strPrevious) && strPrevious != p_stProfile.strName)
            p_vecNotes.push_back("this root was laid for profile " + strPrevious +
                                 "; its scheme files are kept and may not fit profile " + p_stProfile.strName);
    }

    for (const ProfileFile& stFile : kProfileFiles) {
        if (stFile.cameraPath == nullptr) continue;
        std::string strFrom = p_stProfile.strDir + "/" + stFile.name;
        std::error_code objError;
        if (!fs::exists(strFrom, objError)) continue;
        if (!copyFile(strFrom, p_strRoot + stFile.cameraPath, p_strError)) return false;
    }

    // Pairs a list of file names with the source directory under the data directory and the target
    // directory on the camera, so one loop handles both kinds of style file.
    struct StyleSet {
        const std::vector<std::string>* files;
        const char* dataSub;
        const char* cameraDir;
    };
    const StyleSet kSets[] = {
        {&p_stProfile.vecStyles, "/style/", "/hd1/moduleConfig/sensorConfig/style/"},
        {&p_stProfile.vecStyleDiversity, "/styleDiversity/", "/hd1/moduleConfig/sensorConfig/styleDiversity/"},
    };
    for (const StyleSet& stSet : kSets) {
        for (const std::string& strFile : *stSet.files) {
            std::string strFrom = p_strDataDir + stSet.dataSub + strFile;
            std::error_code objError;
            // A missing style file costs only a note and the rest are still copied; a file that
            // exists but can't be copied ends the whole call.
            if (!fs::exists(strFrom, objError)) {
                p_vecNotes.push_back("the data directory lacks " + strFrom + "; the library will miss " +
                                     stSet.cameraDir + strFile);
                continue;
            }
            if (!copyFile(strFrom, p_strRoot + stSet.cameraDir + strFile, p_strError)) return false;
        }
    }

    // The marker is written last: if an earlier step fails, it still names the previous profile,
    // and the next attempt gives the note about kept scheme files again.
    std::ofstream objOut(strMarker, std::ios::trunc);
    objOut << p_stProfile.strName << "\n";
    if (!objOut) {
        p_strError = "cannot write " + strMarker;
        return false;
    }
    return true;
}

}  // namespace sensorsim
