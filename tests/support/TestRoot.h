// A private host file root for one test: a fresh directory with the camera's
// directory skeleton, the platform stand-ins reset, the clock fixed at noon and
// waits shortened. Removed again when the object goes away, and the process-wide
// state (stand-ins, clock, wait divisor, style flags, cross-channel request,
// debug level) is put back, so the next test of the executable starts clean.
#ifndef TEST_ROOT_H
#define TEST_ROOT_H

#include <string>
#include <vector>

class TestRoot {
public:
    explicit TestRoot(unsigned p_nWaitDivisor = 1000);
    ~TestRoot();
    TestRoot(const TestRoot&) = delete;
    TestRoot& operator=(const TestRoot&) = delete;

    const std::string& dir() const { return m_strDir; }
    // Real path of a camera path ("/mnt/mtd/..." -> "<dir>/mnt/mtd/...").
    std::string path(const std::string& p_strCameraPath) const;

    void write(const std::string& p_strCameraPath, const std::string& p_strContent) const;
    void writeBytes(const std::string& p_strCameraPath, const std::vector<unsigned char>& p_vecBytes) const;
    std::string read(const std::string& p_strCameraPath) const;
    std::vector<unsigned char> readBytes(const std::string& p_strCameraPath) const;
    bool exists(const std::string& p_strCameraPath) const;
    void remove(const std::string& p_strCameraPath) const;

    // Writes "/tmp/Debug.sign" with the given lines; removeDebugFile() deletes it.
    void setDebugFile(const std::vector<std::string>& p_vecLines) const;
    void removeDebugFile() const;

    // Copies a file of the source tree's data/ directory into the root.
    void installData(const std::string& p_strDataFile, const std::string& p_strCameraPath) const;

private:
    std::string m_strDir;
};

// Contents of the whole file (empty when missing).
std::string readWholeFile(const std::string& p_strPath);

#endif
