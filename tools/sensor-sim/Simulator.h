// The simulator host: plays the camera's main process around the sensor
// library. It owns one ISensorController per channel of a device profile, the
// recording video module, and the host root the profile is laid into.
#ifndef SENSOR_SIM_SIMULATOR_H
#define SENSOR_SIM_SIMULATOR_H

#include <atomic>
#include <string>
#include <vector>

#include "CommandParser.h"
#include "Profile.h"
#include "platform/ModuleConfigure.h"
#include "platform/RecordingVideoModule.h"

class ISensorController;

namespace sensorsim {

// Set from the signal handler: the running wait ends early, scripts stop.
extern std::atomic<bool> g_bInterrupted;
// Set by SIGTERM and SIGHUP: the interactive prompt ends too.
extern std::atomic<bool> g_bTerminate;

// Output of the simulator's own lines, all tagged "[sim] " so they stand
// apart from the library's traces on the same standard output.
void say(const char* p_szFormat, ...) __attribute__((format(printf, 1, 2)));
// An error line on standard error (standard output is flushed first, so the
// two streams keep their order on one terminal or pipe).
void sayError(const std::string& p_strText);

struct Options {
    std::string strDataDir;
    std::string strProfile = "dual";
    std::string strRoot;  // empty: a fresh private directory, removed at exit
};

class Simulator {
public:
    Simulator();
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Loads and lays the profile, sets the host root, loads the IA profile and
    // brings every channel up. False with p_strError set on a failure that
    // leaves nothing to simulate.
    bool start(const Options& p_stOptions, std::string& p_strError);
    // uinit and destroy the controllers; remove a private root.
    void stop();

    // Parses and runs one command line. p_strWhere names the line in error
    // messages ("script.sim:4"); empty in interactive use. p_bEcho prints the
    // command before its output. False on a bad command (its error line is
    // printed); a library call that fails is a result, not an error.
    bool runLine(const std::string& p_strLine, const std::string& p_strWhere, bool p_bEcho);
    bool quitRequested() const { return m_bQuit; }

    // ---- for the built-in demonstration ----
    ISensorController* controller(int p_nChannel);  // 1-based; null when out of range
    int channelCount() const { return static_cast<int>(m_vecControllers.size()); }
    const Profile& profile() const { return m_stProfile; }
    const std::string& root() const { return m_strRoot; }
    bool ownsRoot() const { return m_bOwnRoot; }
    // Drops the IA call log and the video notifications without printing them.
    void forgetLogs();

private:
    bool execute(const Command& p_stCmd, std::string& p_strError);
    // Constructs, sets up and initialises one controller per channel.
    void bringUp();
    void takeDown();
    bool readModuleConfigs(std::string& p_strError);
    // IA channel index the library uses for a 1-based simulator channel.
    int iaIndex(int p_nChannel) const;
    bool isThermal(int p_nChannel) const;
    bool hasLens(int p_nChannel) const;

    void cmdChannels();
    void cmdIaLog();
    void cmdVideo();
    bool cmdFiles(const std::string& p_strFilter, std::string& p_strError);
    bool cmdDebug(const Command& p_stCmd, std::string& p_strError);
    bool cmdStyle(const std::string& p_strFile, std::string& p_strError);
    bool cmdLens(const Command& p_stCmd);
    // Sleeps up to p_nMillis, less when interrupted; returns the time slept.
    unsigned waitMillis(unsigned p_nMillis);

    Options m_stOptions;
    Profile m_stProfile;
    std::string m_strRoot;
    bool m_bOwnRoot;
    int m_nDeviceType;
    std::vector<ModuleConfigure> m_vecModules;
    RecordingVideoModule m_objVideo;
    std::vector<ISensorController*> m_vecControllers;
    int m_nChannel;  // selected, 1-based
    bool m_bQuit;
    bool m_bStarted;
};

}  // namespace sensorsim

#endif
