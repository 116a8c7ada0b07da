// The simulator host: plays the camera's main process around the sensor
// library. It owns one ISensorController per channel of a device profile, the
// recording video module, and the host root the profile is laid into.
//
// Commands run one at a time through runCommand, which returns what the
// command did (its status, the library's result, the simulator's lines) apart
// from any terminal: the script runner, the interactive prompt and the
// demonstration all go through it.
#ifndef SENSOR_SIM_SIMULATOR_H
#define SENSOR_SIM_SIMULATOR_H

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "CommandParser.h"
#include "KeyCatalog.h"
#include "Operations.h"
#include "Profile.h"
#include "platform/IaSim.h"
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

// One IA call in few characters, without its option: "34=60", "145={1,2,3}"
// (at most p_nMaxWords words of a record, then ",..."), "153" for a call
// without data.
std::string iaCallText(const iasim::Call& p_stCall, size_t p_nMaxWords);
// The call as "expect ialog" compares it: the option before a ':' unless it is
// a set ("get:153", "range:49"), the whole record, and "!RESULT" after a
// failed call ("34=11!-1").
std::string iaCallWord(const iasim::Call& p_stCall);

// "day", "night", "timed", "factory set" ("none yet" before the first switch).
std::string schemeName(int p_nScheme, int p_nSchemeSum);
// The rule of KEY_SCHEME_MODE: "fixed", "timed", "day/night".
std::string ruleName(int p_nRule);
// "set", "get", "range", "correct", "status".
const char* iaOptionName(int p_nOpt);
// Why flush answered a code other than SNS_SUCCESS: "start time above 24:00", ...
const char* flushRefusal(int p_nResult);

struct Options {
    std::string strDataDir;
    std::string strProfile = "dual";
    std::string strRoot;  // empty: a fresh private directory, removed at exit
};

// What one library call answered.
struct LibraryResult {
    enum class Kind { None, Int, Bool };
    Kind kind = Kind::None;
    int value = 0;        // Int: the result; Bool: 1 for true, 0 for false
    bool failed = false;  // negative, a refusal code, or false
    std::string call;     // the library function, e.g. "setParameters"
    // "-34 (setParameters)", "false (flush)", "none".
    std::string text() const;
};

enum class Status {
    Ok,
    BadCommand,         // did not parse or could not run; error names why
    LibraryFailed,      // ran; the library's result signals failure
    ExpectationFailed,  // an expect command found something else; error says what
};

// What one command did.
struct Outcome {
    bool command = false;  // the line held a command (false: empty or a comment)
    Status status = Status::Ok;
    LibraryResult result;
    std::string error;   // one line, prefixed with the command's place when one was given
    std::string output;  // the simulator's lines, each ending in '\n', without the "[sim] " tag
    int warnings = 0;    // warning lines among them
};

class Simulator : private CommandRunner {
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

    // Parses and runs one command (no ';'). p_strWhere names its place in
    // error lines ("script.sim:4"); empty in interactive use. p_bEcho puts
    // the command ("> set 34 60") before its output.
    Outcome runCommand(const std::string& p_strCommand, const std::string& p_strWhere, bool p_bEcho);
    bool quitRequested() const { return m_bQuit; }
    // Lines are printed as they are made (the default), or only returned.
    void setLive(bool p_bLive) { m_bLive = p_bLive; }
    // "sim ch1 s0> ": the selected channel and its current scheme.
    std::string prompt();

    // ---- for the built-in demonstration ----
    ISensorController* controller(int p_nChannel);  // 1-based; null when out of range
    int channelCount() const { return static_cast<int>(m_vecControllers.size()); }
    const Profile& profile() const { return m_stProfile; }
    const std::string& root() const { return m_strRoot; }
    bool ownsRoot() const { return m_bOwnRoot; }
    // Drops the IA call log and the video notifications without printing them.
    void forgetLogs();
    // Host path of a scheme file of a channel.
    std::string schemeFileOf(int p_nChannel, int p_nScheme) const;

    // ---- what a channel is; fixed from start to stop, safe from any thread ----
    int deviceType() const { return m_nDeviceType; }
    // IA channel index the library uses for a 1-based simulator channel.
    int iaIndex(int p_nChannel) const;
    bool isThermal(int p_nChannel) const;
    bool hasLens(int p_nChannel) const;
    // The number of user schemes; also the index of the factory set.
    int schemeSum(int p_nChannel) const;
    // Camera path of a scheme file of a channel.
    std::string schemeCameraPath(int p_nChannel, int p_nScheme) const;
    RecordingVideoModule& video() { return *m_pVideo; }

    // What every front door calls to act on a channel, the simulated sensor
    // or the device clock.
    Operations& operations() { return m_objOps; }

private:
    // Lines of the command being run.
    void say(const char* p_szFormat, ...) __attribute__((format(printf, 2, 3)));
    void warn(Outcome& p_stOut, const std::string& p_strText);
    void sayPairs(const std::string& p_strPairs, const char* p_szIndent);

    void execute(const Command& p_stCmd, Outcome& p_stOut);
    // Constructs, sets up and initialises one controller per channel; false
    // when an init failed.
    bool bringUp();
    void takeDown();
    bool readModuleConfigs(std::string& p_strError);
    // The simulated sensor as its profile describes it.
    bool loadSensor(std::string& p_strError);
    void noteDebugFile();
    int currentScheme(int p_nChannel);

    // The style the selected channel's page receives, fetched once per
    // bring-up; its own IA calls do not reach the call log.
    const StyleKeys& styleOf(int p_nChannel);
    // The IA calls and video notifications since the last look.
    void collectLogs();
    std::vector<iasim::Call> takeCalls(int p_nIaChannel);
    std::vector<RecordingVideoModule::Notification> takeNotifications(int p_nVideoChannel);
    int videoChannel(int p_nChannel) const;

    // ---- the operations of the command rows (Commands.cpp) ----
    void help(const Command& p_stCmd, Outcome& p_stOut) override;
    void quit(const Command& p_stCmd, Outcome& p_stOut) override;
    void echo(const Command& p_stCmd, Outcome& p_stOut) override;
    void channels(const Command& p_stCmd, Outcome& p_stOut) override;
    void channel(const Command& p_stCmd, Outcome& p_stOut) override;
    void set(const Command& p_stCmd, Outcome& p_stOut) override;
    void get(const Command& p_stCmd, Outcome& p_stOut) override;
    void all(const Command& p_stCmd, Outcome& p_stOut) override;
    void scheme(const Command& p_stCmd, Outcome& p_stOut) override;
    void mode(const Command& p_stCmd, Outcome& p_stOut) override;
    void flush(const Command& p_stCmd, Outcome& p_stOut) override;
    void restore(const Command& p_stCmd, Outcome& p_stOut) override;
    void revert(const Command& p_stCmd, Outcome& p_stOut) override;
    void reset(const Command& p_stCmd, Outcome& p_stOut) override;
    void mirror(const Command& p_stCmd, Outcome& p_stOut) override;
    void style(const Command& p_stCmd, Outcome& p_stOut) override;
    void range(const Command& p_stCmd, Outcome& p_stOut) override;
    void zoom(const Command& p_stCmd, Outcome& p_stOut) override;
    void focus(const Command& p_stCmd, Outcome& p_stOut) override;
    void iris(const Command& p_stCmd, Outcome& p_stOut) override;
    void shutter(const Command& p_stCmd, Outcome& p_stOut) override;
    void dayNight(const Command& p_stCmd, Outcome& p_stOut) override;
    void time(const Command& p_stCmd, Outcome& p_stOut) override;
    void wait(const Command& p_stCmd, Outcome& p_stOut) override;
    void iaLog(const Command& p_stCmd, Outcome& p_stOut) override;
    void video(const Command& p_stCmd, Outcome& p_stOut) override;
    void fail(const Command& p_stCmd, Outcome& p_stOut) override;
    void debug(const Command& p_stCmd, Outcome& p_stOut) override;
    void files(const Command& p_stCmd, Outcome& p_stOut) override;
    void restart(const Command& p_stCmd, Outcome& p_stOut) override;
    void keys(const Command& p_stCmd, Outcome& p_stOut) override;
    void expect(const Command& p_stCmd, Outcome& p_stOut) override;

    // Their steps.
    void bad(Outcome& p_stOut, const std::string& p_strError);
    bool lensStep(const char* p_szDevice, const Command& p_stCmd, Outcome& p_stOut);
    // Runs the lens action named p_strStep ("zoom in"); false when the command is not one.
    bool runLensStep(const std::string& p_strStep, LensAction p_eAction, const char* p_szCall, const Command& p_stCmd,
                     Outcome& p_stOut);
    // The set of a scheme or mode command, when it gives the value.
    void setGiven(const char* p_szWhat, bool (Operations::*p_pSet)(int, int), const char* p_szCall,
                  const Command& p_stCmd, Outcome& p_stOut);
    // Reads one lens value through p_pRead and says it, after p_szPrefix.
    void sayLensValue(const char* p_szWhat, bool (Operations::*p_pRead)(int, int&), const char* p_szCall,
                      const char* p_szPrefix, Outcome& p_stOut);
    // Says how many p_szWhat a log gathered since the last look; false for none.
    bool sayLookCount(const char* p_szLog, const char* p_szWhat, size_t p_nCount);
    std::string callLine(const std::vector<iasim::Call>& p_vecCalls, size_t& p_nFrom);
    void sayFile(const std::string& p_strPath);
    struct KeyRow {
        int key;
        std::string mapName, styleName, handler, page;
    };
    std::vector<KeyRow> keyRows(const StyleKeys& p_objStyle);
    // Sleeps up to p_nMillis, less when interrupted; returns the time slept.
    unsigned waitMillis(unsigned p_nMillis);

    // ---- expectations (Expectations.cpp) ----
    void expectGet(const Command& p_stCmd, Outcome& p_stOut);
    void expectScheme(const Command& p_stCmd, Outcome& p_stOut);
    void expectFile(const Command& p_stCmd, Outcome& p_stOut);
    void expectIaLog(const Command& p_stCmd, Outcome& p_stOut);
    void expectVideo(const Command& p_stCmd, Outcome& p_stOut);
    void expectResult(const Command& p_stCmd, Outcome& p_stOut);
    // Records the verdict: a line when it holds, the failure otherwise.
    void verdict(bool p_bHeld, const std::string& p_strWhat, const std::string& p_strExpected,
                 const std::string& p_strFound, Outcome& p_stOut);

    Options m_stOptions;
    Profile m_stProfile;
    std::string m_strRoot;
    bool m_bOwnRoot;
    int m_nDeviceType;
    std::vector<ModuleConfigure> m_vecModules;
    // Made anew at every reboot; the controllers hold a pointer to it.
    std::unique_ptr<RecordingVideoModule> m_pVideo;
    Operations m_objOps;
    std::vector<ISensorController*> m_vecControllers;
    std::vector<std::unique_ptr<StyleKeys>> m_vecStyles;  // per channel, null until fetched
    std::vector<iasim::Call> m_vecCalls;                    // collected, not yet looked at
    std::vector<RecordingVideoModule::Notification> m_vecNotes;
    // The result of the latest command that was not an expectation, and its name.
    LibraryResult m_stLastResult;
    std::string m_strLastCommand;
    std::string m_strOutput;  // lines of the command being run
    int m_nChannel;           // selected, 1-based
    bool m_bQuit;
    bool m_bStarted;
    bool m_bLive;
};

}  // namespace sensorsim

#endif
