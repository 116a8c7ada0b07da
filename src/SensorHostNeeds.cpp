// The host needs: looked up once by name, each entry falling back to POSIX.
#include "SensorHostNeeds.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/NorvFile.h"
#include "platform/SensorHostNeeds.h"

namespace hostneeds {
namespace {

// The host's table, or null. The name is looked up, never linked, so a host
// library that does not know it still satisfies every reference of the library.
const SensorHostNeeds* hostTable() {
    static const SensorHostNeeds* const s_pNeeds = [] {
        void* pSymbol = dlsym(RTLD_DEFAULT, SENSOR_HOST_NEEDS_SYMBOL);
        if (pSymbol == nullptr) return static_cast<const SensorHostNeeds*>(nullptr);
        SensorHostNeedsFunction pfnNeeds;
        static_assert(sizeof(pfnNeeds) == sizeof(pSymbol), "function and object pointers differ in size");
        memcpy(&pfnNeeds, &pSymbol, sizeof(pfnNeeds));
        return pfnNeeds();
    }();
    return s_pNeeds;
}

// The entry at p_nOffset when the host's table reaches that far and sets it.
template <class Fn>
Fn entry(Fn SensorHostNeeds::*p_pMember, size_t p_nOffset) {
    const SensorHostNeeds* pNeeds = hostTable();
    if (pNeeds == nullptr || pNeeds->size < p_nOffset + sizeof(Fn)) return nullptr;
    return pNeeds->*p_pMember;
}

#define HOST_ENTRY(name) entry(&SensorHostNeeds::name, offsetof(SensorHostNeeds, name))

// The root without trailing '/' and its length.
struct Root {
    const char* szText;
    size_t nLen;
};

// The root without trailing '/'; length 0 for no root at all ("/", "", null).
Root currentRoot() {
    const auto pfnRoot = HOST_ENTRY(fileRoot);
    const char* szRoot = pfnRoot != nullptr ? pfnRoot() : nullptr;
    if (szRoot == nullptr) return Root{"", 0};
    size_t nLen = strlen(szRoot);
    while (nLen > 0 && '/' == szRoot[nLen - 1]) --nLen;
    return Root{szRoot, nLen};
}

// True when p_szPath has a ".." component, which could climb out of the root.
bool hasParentComponent(const char* p_szPath) {
    for (const char* p = p_szPath; *p != '\0';) {
        const char* pEnd = strchr(p, '/');
        const size_t nLen = pEnd ? static_cast<size_t>(pEnd - p) : strlen(p);
        if (2 == nLen && '.' == p[0] && '.' == p[1]) return true;
        if (pEnd == nullptr) break;
        p = pEnd + 1;
    }
    return false;
}

// The pieces of a resolved path: root, separator, camera path. False when the
// camera path may not be resolved below the root.
struct Pieces {
    Root stRoot;
    const char* szSep;
    size_t nSep;
    const char* szCamera;
    size_t nCamera;
    size_t total() const { return stRoot.nLen + nSep + nCamera; }
};

bool piecesOf(const char* p_szCameraPath, Pieces& p_stPieces) {
    if (p_szCameraPath == nullptr) return false;
    p_stPieces.stRoot = currentRoot();
    p_stPieces.szCamera = p_szCameraPath;
    p_stPieces.nCamera = strlen(p_szCameraPath);
    p_stPieces.szSep = "";
    p_stPieces.nSep = 0;
    if (0 == p_stPieces.stRoot.nLen) return true;
    if (hasParentComponent(p_szCameraPath)) return false;
    // A camera path without its leading '/' still lands inside the root, not
    // beside it.
    if ('/' != p_szCameraPath[0]) {
        p_stPieces.szSep = "/";
        p_stPieces.nSep = 1;
    }
    return true;
}

bool posixSyncDirectoryOf(const char* p_szPath) {
    char szDir[PATH_MAX];
    const char* pSlash = strrchr(p_szPath, '/');
    size_t nLen = 1;
    if (pSlash == nullptr) {
        szDir[0] = '.';
    } else if (pSlash == p_szPath) {
        szDir[0] = '/';
    } else {
        nLen = static_cast<size_t>(pSlash - p_szPath);
        if (nLen >= sizeof(szDir)) return false;
        memcpy(szDir, p_szPath, nLen);
    }
    szDir[nLen] = '\0';
    const int nFd = ::open(szDir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (nFd < 0) return false;
    const bool bOk = 0 == fsync(nFd);
    ::close(nFd);
    return bOk;
}

}  // namespace

const char* fileRootText() {
    const auto pfnRoot = HOST_ENTRY(fileRoot);
    const char* szRoot = pfnRoot != nullptr ? pfnRoot() : nullptr;
    return szRoot != nullptr ? szRoot : "";
}

bool resolve(const char* p_szCameraPath, char* p_szOut, size_t p_nSize) {
    if (p_szOut == nullptr || 0 == p_nSize) return false;
    p_szOut[0] = '\0';
    Pieces stPieces;
    if (!piecesOf(p_szCameraPath, stPieces)) return false;
    if (stPieces.total() >= p_nSize) return false;
    char* p = p_szOut;
    memcpy(p, stPieces.stRoot.szText, stPieces.stRoot.nLen);
    p += stPieces.stRoot.nLen;
    memcpy(p, stPieces.szSep, stPieces.nSep);
    p += stPieces.nSep;
    memcpy(p, stPieces.szCamera, stPieces.nCamera);
    p[stPieces.nCamera] = '\0';
    return true;
}

bool resolve(const char* p_szCameraPath, std::string& p_strOut) {
    p_strOut.clear();
    Pieces stPieces;
    if (!piecesOf(p_szCameraPath, stPieces)) return false;
    p_strOut.reserve(stPieces.total());
    p_strOut.append(stPieces.stRoot.szText, stPieces.stRoot.nLen);
    p_strOut.append(stPieces.szSep, stPieces.nSep);
    p_strOut.append(stPieces.szCamera, stPieces.nCamera);
    return true;
}

std::string shellPrefix() {
    const Root stRoot = currentRoot();
    if (0 == stRoot.nLen) return std::string();
    return shellQuote(std::string(stRoot.szText, stRoot.nLen));
}

bool syncFile(NorvFile& p_objFile) {
    FILE* pFile = p_objFile.getFileHandle();
    if (pFile == nullptr) return false;
    if (const auto pfnSync = HOST_ENTRY(syncFile)) return 0 == pfnSync(pFile);
    return 0 == fflush(pFile) && 0 == fsync(fileno(pFile));
}

bool renameFile(const char* p_szFrom, const char* p_szTo) {
    if (p_szFrom == nullptr || p_szTo == nullptr) return false;
    if (const auto pfnRename = HOST_ENTRY(renameFile)) return 0 == pfnRename(p_szFrom, p_szTo);
    return 0 == ::rename(p_szFrom, p_szTo);
}

bool syncDirectoryOf(const char* p_szPath) {
    if (p_szPath == nullptr) return false;
    if (const auto pfnSync = HOST_ENTRY(syncDirectory)) return 0 == pfnSync(p_szPath);
    return posixSyncDirectoryOf(p_szPath);
}

}  // namespace hostneeds
