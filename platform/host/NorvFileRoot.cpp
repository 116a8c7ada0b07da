// Host file root of the stand-in. The root lives in a fixed buffer, so the
// sensor library's trace path reads it without allocating.
#include "platform/NorvFileRoot.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "HostNeeds.h"
#include "ShellQuote.h"

namespace {

char s_szRoot[4096] = "/";
size_t s_nRootLen = 1;

// A root that does not fit the buffer is replaced by a path below a plain
// file: every access below it fails (ENOTDIR) instead of landing outside the
// wanted root, which cutting the root could do.
const char kUnusableRoot[] = "/dev/null";

bool rootIsSlash() { return 1 == s_nRootLen && '/' == s_szRoot[0]; }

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

std::string NorvFileRoot::path(const std::string& p_strCameraPath) {
    if (rootIsSlash()) return p_strCameraPath;
    return get() + p_strCameraPath;
}

std::string NorvFileRoot::shellPrefix() {
    if (rootIsSlash()) return std::string();
    return shellQuote(get());
}

std::string NorvFileRoot::shellQuote(const std::string& p_strText) { return shelltext::shellQuote(p_strText); }

const char* norvhost::fileRoot() { return s_szRoot; }

namespace {

// Read once when the stand-in is loaded, before any library call can run.
const bool s_bRootFromEnvironment = [] {
    const char* szRoot = getenv("NORV_FILE_ROOT");
    if (szRoot != nullptr && '\0' != szRoot[0]) NorvFileRoot::set(szRoot);
    return true;
}();

}  // namespace

std::string NorvFileRoot::tempDir() {
    const char* szTmp = getenv("TMPDIR");
    std::string strDir = szTmp != nullptr && szTmp[0] == '/' ? szTmp : "/tmp";
    while (strDir.size() > 1 && strDir.back() == '/') strDir.pop_back();
    return strDir;
}

std::string NorvFileRoot::makePrivateDir(const char* p_szPrefix) {
    std::string strTemplate = tempDir() + "/" + p_szPrefix + "-XXXXXX";
    if (mkdtemp(&strTemplate[0]) == nullptr) return "";
    return strTemplate;
}
