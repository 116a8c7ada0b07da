// A private host root for the library's own readers: the merge, the dynamic
// style and the factory set work on camera paths, write the merged style and
// report through the debug control file, and none of that may touch the real
// camera tree or print into the linter's output.
#ifndef SENSOR_LINT_SANDBOX_H
#define SENSOR_LINT_SANDBOX_H

#include <string>

namespace sensorlint {

// What each of these sets up belongs to one object: none is copied or assigned.
class NonCopyable {
protected:
    NonCopyable() = default;
    ~NonCopyable() = default;

public:
    NonCopyable(const NonCopyable&) = delete;
    NonCopyable& operator=(const NonCopyable&) = delete;
};

class Sandbox : private NonCopyable {
public:
    // Creates the root with the camera directories and a debug control file
    // that silences every trace and report, and points the library at it.
    Sandbox();
    // Points the library back at the root it had and removes this one.
    ~Sandbox();

    bool ready() const { return !m_strRoot.empty(); }
    // Writes p_strContent at the camera path; returns the real path ("" on failure).
    std::string write(const std::string& p_strCameraPath, const std::string& p_strContent) const;

private:
    std::string m_strRoot;
    std::string m_strPreviousRoot;
};

// While it lives, standard output goes to /dev/null: a few library lines are
// printed at every debug level.
class MutedStdout : private NonCopyable {
public:
    MutedStdout();
    ~MutedStdout();

private:
    int m_nSaved;
};

}  // namespace sensorlint

#endif
