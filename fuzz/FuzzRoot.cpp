/*
 * Keeps one private camera root for the life of the process and empties it between inputs. The
 * first fuzzRoot() call builds it and points NorvFileRoot at it; fuzzWrite and fuzzClearRoot fetch
 * it the same way, so either may come first.
 */
#include "FuzzRoot.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "CameraPaths.h"
#include "platform/NorvFileRoot.h"
#include "platform/NorvTime.h"
#include "platform/NorvHostSim.h"

namespace {

// The camera's directories, parents first.
const auto& kDirs = camerapaths::kCameraDirs;

std::string makeRoot() {
    std::string strRoot = NorvFileRoot::makePrivateDir("calvetta-fuzz");
    if (strRoot.empty()) abort();
    for (const char* szSub : kDirs) mkdir((strRoot + szSub).c_str(), 0755);
    NorvFileRoot::set(strRoot);
    // Runs once, with the root, so a target that needs another divisor sets it after its first
    // fuzzRoot() call.
    NorvTimeSim::setWaitDivisor(0);
    if (freopen("/dev/null", "w", stdout) == nullptr) abort();
    return strRoot;
}

}  // namespace

const std::string& fuzzRoot() {
    static const std::string s_strRoot = makeRoot();
    return s_strRoot;
}

void fuzzWrite(const std::string& p_strCameraPath, const std::string& p_strContent) {
    // Whatever an input put at the name (a FIFO, a link) goes first.
    unlink((fuzzRoot() + p_strCameraPath).c_str());
    std::ofstream objOut(fuzzRoot() + p_strCameraPath, std::ios::binary | std::ios::trunc);
    objOut << p_strContent;
}

void fuzzClearRoot() {
    for (const char* szSub : kDirs) {
        const std::string strDir = fuzzRoot() + szSub;
        DIR* pDir = opendir(strDir.c_str());
        if (pDir == nullptr) continue;
        for (const dirent* pEntry = readdir(pDir); pEntry != nullptr; pEntry = readdir(pDir)) {
            const std::string strPath = strDir + "/" + pEntry->d_name;
            struct stat stInfo {};
            // lstat looks at the link itself, so dangling links are removed too and targets are
            // not followed. Directories stay, which also spares "." and "..".
            if (lstat(strPath.c_str(), &stInfo) == 0 && !S_ISDIR(stInfo.st_mode)) unlink(strPath.c_str());
        }
        closedir(pDir);
    }
}
