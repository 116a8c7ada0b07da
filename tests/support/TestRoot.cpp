#include "TestRoot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "CameraPaths.h"
#include "ControllerPeer.h"
#include "ISensorController.h"
#include "platform/GThread.h"
#include "platform/IaSim.h"
#include "platform/NorvFile.h"
#include "platform/NorvFileRoot.h"
#include "platform/NorvTime.h"
#include "platform/sy_system.h"
#include "platform/NorvHostSim.h"
#include "platform/NorvFileFaults.h"
#include "SensorDiag.h"

namespace {

// Creates each prefix in turn, so "/a/b" makes "/a" and then "/a/b". The mkdir result is ignored,
// which lets directories that already exist pass. Each part gets a leading slash, so the path is
// taken as absolute.
void makeDirs(const std::string& p_strPath) {
    std::string strPart;
    std::istringstream objStream(p_strPath);
    std::string strItem;
    if (!p_strPath.empty() && p_strPath[0] == '/') strPart = "";
    while (std::getline(objStream, strItem, '/')) {
        if (strItem.empty()) continue;
        strPart += "/" + strItem;
        mkdir(strPart.c_str(), 0755);
    }
}

const auto& kSkeleton = camerapaths::kCameraDirs;

// Process-wide state that one test may change and the next must not inherit:
// the style flags and the cross-channel request back to their load values.
void resetProcessState() {
    setshowBeawayFalg(true);
    setshowFisheyeRotateFlag(true);
    ISensorControllerPeer::postCrossChannelRequest(-1, -1);
}

}  // namespace

std::string readWholeFile(const std::string& p_strPath) {
    std::ifstream objIn(p_strPath, std::ios::binary);
    std::ostringstream objOut;
    objOut << objIn.rdbuf();
    return objOut.str();
}

// A throw here comes before any process-wide state is touched, which matters because the
// destructor does not run for a half-built object. The debug level is refreshed last, once the
// root points at the new directory, where no control file exists yet.
TestRoot::TestRoot(unsigned p_nWaitDivisor) {
    m_strDir = NorvFileRoot::makePrivateDir("calvetta-test");
    if (m_strDir.empty()) throw std::runtime_error("cannot create a test root in " + NorvFileRoot::tempDir());
    for (const char* szSub : kSkeleton) makeDirs(m_strDir + szSub);
    NorvFileRoot::set(m_strDir);
    iasim::reset();
    NorvFileFaults::reset();
    NorvTimeSim::setWaitDivisor(p_nWaitDivisor);
    NorvTimeSim::resetWaitCount();
    NorvTimeSim::setFixedTime(12, 0);
    sy_system_clear_history();
    resetProcessState();
    updateDebugLevel();
}

TestRoot::~TestRoot() {
    NorvFileFaults::reset();
    NorvTimeSim::useSystemClock();
    NorvTimeSim::setWaitDivisor(1);
    NorvTimeSim::resetWaitCount();
    iasim::reset();
    sy_system_clear_history();
    resetProcessState();
    // The path goes through a shell, hence the quoting.
    std::string strCmd = "rm -rf " + NorvFileRoot::shellQuote(m_strDir);
    if (system(strCmd.c_str()) != 0) fprintf(stderr, "could not remove %s\n", m_strDir.c_str());
    // Read while the root is still this one (its control file is gone now), so
    // the next test starts from the default level whatever the host's own
    // "/tmp/Debug.sign" says.
    updateDebugLevel();
    NorvFileRoot::set("/");
}

// Plain concatenation, so the camera path has to begin with a slash.
std::string TestRoot::path(const std::string& p_strCameraPath) const { return m_strDir + p_strCameraPath; }

void TestRoot::write(const std::string& p_strCameraPath, const std::string& p_strContent) const {
    std::string strPath = path(p_strCameraPath);
    // Parent directories are made on demand, so a test may write outside the skeleton.
    makeDirs(strPath.substr(0, strPath.rfind('/')));
    std::ofstream objOut(strPath, std::ios::binary | std::ios::trunc);
    objOut << p_strContent;
}

void TestRoot::writeBytes(const std::string& p_strCameraPath, const std::vector<unsigned char>& p_vecBytes) const {
    // Built from an iterator range, so zero bytes in the data are kept.
    write(p_strCameraPath, std::string(p_vecBytes.begin(), p_vecBytes.end()));
}

std::string TestRoot::read(const std::string& p_strCameraPath) const { return readWholeFile(path(p_strCameraPath)); }

std::vector<unsigned char> TestRoot::readBytes(const std::string& p_strCameraPath) const {
    std::string str = read(p_strCameraPath);
    return std::vector<unsigned char>(str.begin(), str.end());
}

bool TestRoot::exists(const std::string& p_strCameraPath) const {
    return access(path(p_strCameraPath).c_str(), F_OK) == 0;
}

// The result is ignored, so removing an absent file is harmless.
void TestRoot::remove(const std::string& p_strCameraPath) const { ::unlink(path(p_strCameraPath).c_str()); }

// An empty list still leaves an empty control file, unlike removeDebugFile(). The level is re-read
// at once so the change applies to the next call.
void TestRoot::setDebugFile(const std::vector<std::string>& p_vecLines) const {
    std::string strContent;
    for (const std::string& strLine : p_vecLines) strContent += strLine + "\n";
    write(camerapaths::kDebugControlFile, strContent);
    updateDebugLevel();
}

void TestRoot::removeDebugFile() const {
    remove(camerapaths::kDebugControlFile);
    updateDebugLevel();
}

void TestRoot::installData(const std::string& p_strDataFile, const std::string& p_strCameraPath) const {
    write(p_strCameraPath, readWholeFile(std::string(CALVETTA_SOURCE_DIR) + "/data/" + p_strDataFile));
}
