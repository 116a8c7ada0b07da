/*
 * Sets up a temporary directory tree that stands in for the camera's file system while the object
 * lives, and silences standard output on request. The constructor saves the current NorvFileRoot,
 * switches to the new tree and then writes the debug control file; the destructor undoes both. An
 * empty m_strRoot marks a failed setup, and write() and the destructor then do nothing. Sandboxes
 * must end in reverse order of creation, since each restores the root it found.
 */
#include "Sandbox.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "CameraPaths.h"
#include "platform/NorvFileRoot.h"

namespace fs = std::filesystem;

namespace sensorlint {

namespace {

const auto& kCameraDirs = camerapaths::kCameraDirs;

// Level -1: no trace and no assertion report prints, and none aborts.
const char* const kDebugControlFile = camerapaths::kDebugControlFile;
const char* const kSilentLevel = "-1\n0\n";

}  // namespace

Sandbox::Sandbox() {
    std::error_code objError;
    std::string strTemplate = (fs::temp_directory_path(objError) / "sensor-lint-XXXXXX").string();
    if (objError || mkdtemp(&strTemplate[0]) == nullptr) return;
    for (const char* szDir : kCameraDirs) fs::create_directories(strTemplate + szDir, objError);
    m_strPreviousRoot = NorvFileRoot::get();
    m_strRoot = strTemplate;
    NorvFileRoot::set(m_strRoot);
    // write() needs m_strRoot, so it is set first and cleared again on failure.
    if (write(kDebugControlFile, kSilentLevel).empty()) {
        NorvFileRoot::set(m_strPreviousRoot);
        fs::remove_all(m_strRoot, objError);
        m_strRoot.clear();
    }
}

Sandbox::~Sandbox() {
    if (m_strRoot.empty()) return;
    NorvFileRoot::set(m_strPreviousRoot);
    std::error_code objError;
    fs::remove_all(m_strRoot, objError);
}

std::string Sandbox::write(const std::string& p_strCameraPath, const std::string& p_strContent) const {
    if (m_strRoot.empty()) return std::string();
    const std::string strPath = m_strRoot + p_strCameraPath;
    std::ofstream objOut(strPath, std::ios::binary | std::ios::trunc);
    objOut << p_strContent;
    objOut.close();
    // Tested after close(), so a failed final flush also counts.
    return objOut ? strPath : std::string();
}

MutedStdout::MutedStdout() : m_nSaved(-1) {
    // Text buffered earlier still belongs to the real output.
    fflush(stdout);
    const int nNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nNull < 0) return;
    m_nSaved = dup(STDOUT_FILENO);
    if (m_nSaved >= 0) dup2(nNull, STDOUT_FILENO);
    close(nNull);
}

MutedStdout::~MutedStdout() {
    if (m_nSaved < 0) return;
    fflush(stdout);
    dup2(m_nSaved, STDOUT_FILENO);
    close(m_nSaved);
}

}  // namespace sensorlint
