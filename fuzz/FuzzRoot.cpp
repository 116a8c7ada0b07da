#include "FuzzRoot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/NorvFileRoot.h"
#include "platform/NorvTime.h"
#include "platform/NorvHostSim.h"

namespace {

std::string makeRoot() {
    char szTemplate[] = "/tmp/calvetta-fuzz-XXXXXX";
    const char* szDir = mkdtemp(szTemplate);
    if (szDir == nullptr) abort();
    std::string strRoot = szDir;
    const char* const aszDirs[] = {"/tmp", "/mnt", "/mnt/mtd", "/mnt/mtd/code", "/mnt/mtd/code/config_file",
                                   "/mnt/mtd/code/factory_setting", "/mnt/mtd/log"};
    for (const char* szSub : aszDirs) mkdir((strRoot + szSub).c_str(), 0755);
    NorvFileRoot::set(strRoot);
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
    std::ofstream objOut(fuzzRoot() + p_strCameraPath, std::ios::binary | std::ios::trunc);
    objOut << p_strContent;
}
