// Host file root. The root lives in a fixed buffer so resolve() can serve the
// trace path without allocating.
#include "platform/NorvFileRoot.h"

#include <cstdio>
#include <cstring>

namespace {

char s_szRoot[4096] = "/";
size_t s_nRootLen = 1;

// A root that does not fit the buffer is replaced by a path below a plain
// file: every access below it fails (ENOTDIR) instead of landing outside the
// wanted root, which cutting the root could do.
const char kUnusableRoot[] = "/dev/null";

bool rootIsSlash() { return 1 == s_nRootLen && '/' == s_szRoot[0]; }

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
    const char* szRoot;
    size_t nRoot;
    const char* szSep;
    size_t nSep;
    const char* szCamera;
    size_t nCamera;
    size_t total() const { return nRoot + nSep + nCamera; }
};

bool piecesOf(const char* p_szCameraPath, Pieces& p_stPieces) {
    if (p_szCameraPath == nullptr) return false;
    p_stPieces.szCamera = p_szCameraPath;
    p_stPieces.nCamera = strlen(p_szCameraPath);
    if (rootIsSlash()) {
        p_stPieces.szRoot = "";
        p_stPieces.nRoot = 0;
        p_stPieces.szSep = "";
        p_stPieces.nSep = 0;
        return true;
    }
    if (hasParentComponent(p_szCameraPath)) return false;
    p_stPieces.szRoot = s_szRoot;
    p_stPieces.nRoot = s_nRootLen;
    // A camera path without its leading '/' still lands inside the root, not
    // beside it.
    const bool bSlash = '/' == p_szCameraPath[0];
    p_stPieces.szSep = bSlash ? "" : "/";
    p_stPieces.nSep = bSlash ? 0 : 1;
    return true;
}

}  // namespace

void NorvFileRoot::set(const std::string& p_strRoot) {
    size_t nLen = p_strRoot.size();
    while (nLen > 1 && '/' == p_strRoot[nLen - 1]) --nLen;
    if (0 == nLen) {
        s_szRoot[0] = '/';
        s_szRoot[1] = '\0';
        s_nRootLen = 1;
        return;
    }
    if (nLen >= sizeof(s_szRoot)) {
        fprintf(stderr, "NorvFileRoot: root of %zu bytes too long, using %s\n", nLen, kUnusableRoot);
        memcpy(s_szRoot, kUnusableRoot, sizeof(kUnusableRoot));
        s_nRootLen = sizeof(kUnusableRoot) - 1;
        return;
    }
    memcpy(s_szRoot, p_strRoot.data(), nLen);
    s_szRoot[nLen] = '\0';
    s_nRootLen = nLen;
}

std::string NorvFileRoot::get() { return std::string(s_szRoot, s_nRootLen); }

bool NorvFileRoot::resolve(const char* p_szCameraPath, char* p_szOut, size_t p_nSize) {
    if (p_szOut == nullptr || 0 == p_nSize) return false;
    p_szOut[0] = '\0';
    Pieces stPieces;
    if (!piecesOf(p_szCameraPath, stPieces)) return false;
    // A path that does not fit stays empty: a cut path could name another file.
    if (stPieces.total() >= p_nSize) return false;
    char* p = p_szOut;
    memcpy(p, stPieces.szRoot, stPieces.nRoot);
    p += stPieces.nRoot;
    memcpy(p, stPieces.szSep, stPieces.nSep);
    p += stPieces.nSep;
    memcpy(p, stPieces.szCamera, stPieces.nCamera);
    p[stPieces.nCamera] = '\0';
    return true;
}

std::string NorvFileRoot::path(const std::string& p_strCameraPath) {
    Pieces stPieces;
    if (!piecesOf(p_strCameraPath.c_str(), stPieces)) return std::string();
    std::string strOut;
    strOut.reserve(stPieces.total());
    strOut.append(stPieces.szRoot, stPieces.nRoot);
    strOut.append(stPieces.szSep, stPieces.nSep);
    strOut.append(stPieces.szCamera, stPieces.nCamera);
    return strOut;
}

std::string NorvFileRoot::shellPrefix() {
    if (rootIsSlash()) return std::string();
    return shellQuote(get());
}

std::string NorvFileRoot::shellQuote(const std::string& p_strText) {
    std::string strOut = "'";
    for (char c : p_strText) {
        if ('\'' == c)
            strOut += "'\\''";
        else
            strOut += c;
    }
    strOut += '\'';
    return strOut;
}
