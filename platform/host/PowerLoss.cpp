// The emulated storage behind platform/NorvPowerLoss.h. The files themselves
// stay on the real file system, where they hold what was written; beside them
// the emulation keeps what was stored: per file (inode) its content at its
// last sync, per followed name the file its directory last stored under it.
// A cut writes that back.
#include "platform/NorvPowerLoss.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "PowerLoss.h"

namespace {

struct Inode {
    dev_t nDev;
    ino_t nIno;
    bool operator<(const Inode& p_stOther) const {
        return nDev != p_stOther.nDev ? nDev < p_stOther.nDev : nIno < p_stOther.nIno;
    }
};

// What a reboot finds under a name: nothing, or a file.
struct Entry {
    bool bExists;
    Inode stInode;
};

struct Storage {
    std::mutex mutex;
    // Also read without the mutex, so a stand-in that does not emulate pays
    // for no lock at every step.
    std::atomic<bool> bRunning{false};
    std::map<Inode, std::string> mapStored;  // content as last synced
    std::map<std::string, Entry> mapNames;   // as the directory last stored them
};

Storage& emulated() {
    static Storage s_stStorage;
    return s_stStorage;
}

bool inodeOfPath(const std::string& p_strPath, Inode& p_stInode) {
    struct stat stInfo;
    if (stat(p_strPath.c_str(), &stInfo) != 0) return false;
    p_stInode = Inode{stInfo.st_dev, stInfo.st_ino};
    return true;
}

bool inodeOfFd(int p_nFd, Inode& p_stInode) {
    struct stat stInfo;
    if (fstat(p_nFd, &stInfo) != 0) return false;
    p_stInode = Inode{stInfo.st_dev, stInfo.st_ino};
    return true;
}

std::string readPath(const std::string& p_strPath) {
    std::string strContent;
    const int nFd = ::open(p_strPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (nFd < 0) return strContent;
    char aBuf[4096];
    ssize_t nGot;
    while ((nGot = ::read(nFd, aBuf, sizeof(aBuf))) > 0) strContent.append(aBuf, static_cast<size_t>(nGot));
    ::close(nFd);
    return strContent;
}

// A file opened for writing only is read again through its descriptor's name.
std::string readFd(int p_nFd) {
    char szPath[64];
    snprintf(szPath, sizeof(szPath), "/proc/self/fd/%d", p_nFd);
    return readPath(szPath);
}

std::string directoryOf(const std::string& p_strPath) {
    const size_t nSlash = p_strPath.rfind('/');
    if (std::string::npos == nSlash) return ".";
    if (0 == nSlash) return "/";
    return p_strPath.substr(0, nSlash);
}

// A name seen for the first time counts as stored as it is, with its file.
void follow(Storage& p_stStorage, const std::string& p_strName) {
    if (p_stStorage.mapNames.count(p_strName) != 0) return;
    Entry stEntry = {false, Inode{}};
    if (inodeOfPath(p_strName, stEntry.stInode)) {
        stEntry.bExists = true;
        if (p_stStorage.mapStored.count(stEntry.stInode) == 0)
            p_stStorage.mapStored[stEntry.stInode] = readPath(p_strName);
    }
    p_stStorage.mapNames[p_strName] = stEntry;
}

void writeBack(const std::string& p_strName, const std::string& p_strContent) {
    const int nFd = ::open(p_strName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (nFd < 0) return;
    size_t nDone = 0;
    while (nDone < p_strContent.size()) {
        const ssize_t nPut = ::write(nFd, p_strContent.data() + nDone, p_strContent.size() - nDone);
        if (nPut <= 0) break;
        nDone += static_cast<size_t>(nPut);
    }
    ::close(nFd);
}

}  // namespace

void NorvPowerLoss::start() {
    Storage& stStorage = emulated();
    std::lock_guard<std::mutex> objLock(stStorage.mutex);
    stStorage.mapStored.clear();
    stStorage.mapNames.clear();
    stStorage.bRunning = true;
}

void NorvPowerLoss::cut() {
    Storage& stStorage = emulated();
    std::lock_guard<std::mutex> objLock(stStorage.mutex);
    // Contents first: a name may be restored to a file that another name
    // holds now.
    std::map<std::string, const std::string*> mapRestore;
    static const std::string s_strEmpty;
    for (const auto& stName : stStorage.mapNames) {
        if (!stName.second.bExists) {
            ::unlink(stName.first.c_str());
            continue;
        }
        const auto itStored = stStorage.mapStored.find(stName.second.stInode);
        mapRestore[stName.first] = itStored != stStorage.mapStored.end() ? &itStored->second : &s_strEmpty;
    }
    for (const auto& stRestore : mapRestore) {
        ::unlink(stRestore.first.c_str());
        writeBack(stRestore.first, *stRestore.second);
    }
    // What is on disk now is what the next boot starts from.
    stStorage.mapStored.clear();
    stStorage.mapNames.clear();
}

void NorvPowerLoss::stop() {
    Storage& stStorage = emulated();
    std::lock_guard<std::mutex> objLock(stStorage.mutex);
    stStorage.bRunning = false;
    stStorage.mapStored.clear();
    stStorage.mapNames.clear();
}

bool NorvPowerLoss::running() {
    Storage& stStorage = emulated();
    std::lock_guard<std::mutex> objLock(stStorage.mutex);
    return stStorage.bRunning;
}

namespace norvhost {
namespace powerloss {

void beforeOpenForWrite(const char* p_szPath) {
    Storage& stStorage = emulated();
    if (!stStorage.bRunning.load()) return;
    std::lock_guard<std::mutex> objLock(stStorage.mutex);
    if (stStorage.bRunning) follow(stStorage, p_szPath);
}

void openedForWrite(int p_nFd) {
    Storage& stStorage = emulated();
    if (!stStorage.bRunning.load()) return;
    std::lock_guard<std::mutex> objLock(stStorage.mutex);
    Inode stInode;
    // A file created now has nothing stored yet.
    if (stStorage.bRunning && inodeOfFd(p_nFd, stInode) && stStorage.mapStored.count(stInode) == 0)
        stStorage.mapStored[stInode] = std::string();
}

void fileSynced(int p_nFd) {
    Storage& stStorage = emulated();
    if (!stStorage.bRunning.load()) return;
    std::lock_guard<std::mutex> objLock(stStorage.mutex);
    Inode stInode;
    if (stStorage.bRunning && inodeOfFd(p_nFd, stInode)) stStorage.mapStored[stInode] = readFd(p_nFd);
}

void beforeRename(const char* p_szFrom, const char* p_szTo) {
    Storage& stStorage = emulated();
    if (!stStorage.bRunning.load()) return;
    std::lock_guard<std::mutex> objLock(stStorage.mutex);
    if (!stStorage.bRunning) return;
    follow(stStorage, p_szFrom);
    follow(stStorage, p_szTo);
}

void directorySynced(const char* p_szDir) {
    Storage& stStorage = emulated();
    if (!stStorage.bRunning.load()) return;
    std::lock_guard<std::mutex> objLock(stStorage.mutex);
    if (!stStorage.bRunning) return;
    for (auto& stName : stStorage.mapNames) {
        if (directoryOf(stName.first) != p_szDir) continue;
        Entry& stEntry = stName.second;
        stEntry.bExists = inodeOfPath(stName.first, stEntry.stInode);
        // A file that came by other means than the stand-in counts as stored.
        if (stEntry.bExists && stStorage.mapStored.count(stEntry.stInode) == 0)
            stStorage.mapStored[stEntry.stInode] = readPath(stName.first);
    }
}

}  // namespace powerloss
}  // namespace norvhost
