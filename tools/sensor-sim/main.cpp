// sensor-sim: the camera simulator. Plays the camera's main process around
// libcalvetta.so and the platform stand-ins: lays a device profile into a host
// root, brings one ISensorController per channel up and runs commands from a
// script, from -c, from an interactive prompt, or the built-in demonstration.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "CommandParser.h"
#include "Demo.h"
#include "OnvifDesk.h"
#include "SchemeFiles.h"
#include "ScriptRunner.h"
#include "Simulator.h"
#include "Terminal.h"
#include "WebServer.h"

#ifndef SENSOR_SIM_DATA_DIR
// Used when the build names no data directory. The path is relative, so it is looked up from the
// working directory; --data replaces it.
#define SENSOR_SIM_DATA_DIR "data"
#endif

namespace fs = std::filesystem;
using namespace sensorsim;

namespace {

const char* const kFooter =
    "Without arguments: the built-in demonstration on the dual profile in a private root.\n"
    "Without --script, -c or --demo: an interactive prompt (commands from standard input when it\n"
    "is not a terminal). Type help at the prompt for the commands.\n"
    "--serve serves the sensor page and the JSON API under /api/ until Ctrl-C (after the commands of\n"
    "--script or -c, when given; a failed one ends the run first). With --onvif-user it also serves the\n"
    "ONVIF device, media and imaging services under /onvif/ (password from CALVETTA_ONVIF_PASSWORD or\n"
    "--onvif-password-file; there is no default).\n"
    "Exit status: 0 ok; 1 a bad command, a failed expectation, a library failure under --strict\n"
    "or a failed demonstration check; 2 bad arguments or set-up; 130 interrupted.";

// CLI11 writes straight into most of these members during the parse, so the object has to outlive
// it. The bHave flags and bServe are filled afterwards from option counts: -c "" leaves
// strCommands empty, yet still counts as given.
struct Arguments {
    Options stOptions;
    std::string strScript;
    bool bHaveScript = false;
    std::string strCommands;
    bool bHaveCommands = false;
    RunSettings stRun;
    bool bDemo = false;
    bool bForce = false;
    web::ServeAddress stServe;
    bool bServe = false;
    OnvifLogin stOnvif;

    bool hasCommands() const { return bHaveScript || bHaveCommands; }
};

// The options that decide between one another.
struct ModeOptions {
    // The CLI::App owns these options, so the pointers hold only as long as the App inside
    // parseArguments.
    CLI::Option* pScript;
    CLI::Option* pCommands;
    CLI::Option* pDemo;
    CLI::Option* pServe;
};

// Parses the command line; -1 when the run goes on, else the exit status of
// a run that ends with the help or a usage error.
int parseOrAnswer(CLI::App& p_objApp, int p_nArgc, char** p_ppArgv) {
    // CallForHelp derives from ParseError, so its handler has to come first; otherwise --help
    // would be reported as a usage error.
    try {
        p_objApp.parse(p_nArgc, p_ppArgv);
    } catch (const CLI::CallForHelp&) {
        std::cout << p_objApp.help();
        return kExitOk;
    } catch (const CLI::ParseError& objError) {
        std::cerr << "sensor-sim: " << objError.what() << "\nrun sensor-sim --help for the options\n";
        return kExitUsage;
    }
    // Negative, because 0 is already the exit status of a run that ends with the help.
    return -1;
}

// The options of what runs, in the order the help lists them.
ModeOptions addRunOptions(CLI::App& p_objApp, Arguments& p_stArgs) {
    // Starts with null pointers; pServe stays null here and parseArguments fills it from
    // addServeOptions.
    ModeOptions stModes{};
    // capture_default_str copies the value the variable holds at this moment into the help, so
    // defaults must be in place before this function is called.
    p_objApp.add_option("--profile", p_stArgs.stOptions.strProfile,
                        "device profile under DATA/profiles, or a profile directory")
        ->type_name("NAME")
        ->capture_default_str();
    // An empty strRoot means a private directory that is removed at exit. Refusing --root "" keeps
    // a caller whose shell variable was empty from getting that by accident.
    p_objApp
        .add_option("--root", p_stArgs.stOptions.strRoot,
                    "host root to use and keep (scheme files survive between runs); default: a fresh private "
                    "directory under $TMPDIR (or /tmp), removed at exit")
        ->type_name("DIR")
        ->check([](const std::string& p_strValue) { return p_strValue.empty() ? "an empty directory name" : ""; });
    stModes.pScript =
        p_objApp.add_option("--script", p_stArgs.strScript, "run the commands of FILE (\"-\" reads standard input)")
            ->type_name("FILE");
    stModes.pCommands =
        p_objApp.add_option("-c", p_stArgs.strCommands, "run COMMANDS, separated by ';'")->type_name("COMMANDS");
    p_objApp.add_flag("--keep-going", p_stArgs.stRun.bKeepGoing,
                      "go on after a failed command in a script (the exit status is still 1)");
    p_objApp.add_flag("--strict", p_stArgs.stRun.bStrict,
                      "a library result that signals failure (negative, a refusal code, false) fails the command");
    stModes.pDemo = p_objApp.add_flag("--demo", p_stArgs.bDemo, "run the demonstration (on the given profile and root)");
    // Given without --demo, this is a usage error.
    p_objApp.add_flag("--force", p_stArgs.bForce, "let --demo factory-reset channel 1 of a kept root")
        ->needs(stModes.pDemo);
    p_objApp.add_option("--data", p_stArgs.stOptions.strDataDir,
                        "data directory with profiles/, style/ and styleDiversity/")
        ->type_name("DIR")
        ->capture_default_str();
    return stModes;
}

// --serve and the ONVIF login that goes with it; the address as given into p_strServe.
CLI::Option* addServeOptions(CLI::App& p_objApp, Arguments& p_stArgs, std::string& p_strServe) {
    // The address stays text at this stage. The check below parses it only to turn a bad one into
    // a usage error, and parseArguments parses it again for its value.
    CLI::Option* pServe =
        p_objApp
            .add_option("--serve", p_strServe,
                        "serve the sensor page and the API on PORT (0: any free port) of 127.0.0.1 or of ADDR")
            ->type_name("[ADDR:]PORT")
            ->check([](const std::string& p_strValue) {
                web::ServeAddress stAddress;
                std::string strProblem;
                // CLI11 takes an empty string as acceptance and any other text as the error to
                // show.
                return web::parseServeAddress(p_strValue, stAddress, strProblem) ? std::string() : strProblem;
            });
    // The needs form a chain: the password file requires a user, and the user requires --serve.
    CLI::Option* pOnvifUser =
        p_objApp.add_option("--onvif-user", p_stArgs.stOnvif.user, "with --serve: serve ONVIF to the user NAME")
            ->type_name("NAME")
            ->needs(pServe);
    p_objApp.add_option("--onvif-password-file", p_stArgs.stOnvif.passwordFile,
                        "the ONVIF user's password: the first line of FILE (default: $CALVETTA_ONVIF_PASSWORD)")
        ->type_name("FILE")
        ->needs(pOnvifUser);
    return pServe;
}

// Sets defaults, declares options, parses, then derives the flags, in that order. Returns -1 to go
// on, or the exit status of a run that ends here.
int parseArguments(int p_nArgc, char** p_ppArgv, Arguments& p_stArgs) {
    p_stArgs.stOptions.strDataDir = SENSOR_SIM_DATA_DIR;
    CLI::App objApp("sensor-sim: the camera simulator around libcalvetta.so", "sensor-sim");
    objApp.footer(kFooter);
    ModeOptions stModes = addRunOptions(objApp, p_stArgs);
    std::string strServe;
    stModes.pServe = addServeOptions(objApp, p_stArgs, strServe);
    // --serve is barred only from --demo; with --script or -c it stays allowed, since runServer
    // runs those commands before it serves.
    stModes.pServe->excludes(stModes.pDemo);
    // excludes returns the option it was called on, so both calls apply to --script. With the next
    // line, at most one of --script, -c and --demo can be given.
    stModes.pScript->excludes(stModes.pCommands)->excludes(stModes.pDemo);
    stModes.pCommands->excludes(stModes.pDemo);
    const int nParsed = parseOrAnswer(objApp, p_nArgc, p_ppArgv);
    if (nParsed >= 0) return nParsed;
    p_stArgs.bHaveScript = stModes.pScript->count() > 0;
    p_stArgs.bHaveCommands = stModes.pCommands->count() > 0;
    p_stArgs.bServe = stModes.pServe->count() > 0;
    std::string strProblem;
    // The result can be ignored: the option's check has already accepted this same text.
    if (p_stArgs.bServe) web::parseServeAddress(strServe, p_stArgs.stServe, strProblem);
    // A count of 1 is the program name alone. Any option, even just --strict, leaves bDemo unset
    // and leads to the prompt or to standard input instead.
    if (p_nArgc == 1) p_stArgs.bDemo = true;
    return -1;
}

// The scheme files of channel 1 that the demonstration's factory reset deletes.
std::vector<std::string> demoVictims(const std::string& p_strRoot) {
    // Looks only at which files exist and changes nothing, so it can run before the simulator
    // starts. An empty result means the reset has nothing to lose.
    std::vector<std::string> vecFiles;
    std::error_code objError;
    for (int nScheme = 0; nScheme <= 3; ++nScheme) {
        const std::string strPath = schemeFilePath(1, false, nScheme);
        // With the error code overload a failed lookup does not throw; it returns false and the
        // file counts as absent. Only the part after the last slash is kept, for the message.
        if (fs::exists(p_strRoot + strPath, objError)) vecFiles.push_back(strPath.substr(strPath.rfind('/') + 1));
    }
    return vecFiles;
}

// The demonstration starts from a factory reset of channel 1: on a kept root
// that holds the channel's schemes it runs only when told to.
bool demoMayRun(const Arguments& p_stArgs) {
    // Without --root the demonstration gets a fresh directory, where no earlier schemes can be
    // lost.
    if (p_stArgs.stOptions.strRoot.empty() || p_stArgs.bForce) return true;
    const std::vector<std::string> vecFiles = demoVictims(p_stArgs.stOptions.strRoot);
    if (vecFiles.empty()) return true;
    std::string strFiles;
    for (const std::string& strFile : vecFiles) strFiles += (strFiles.empty() ? "" : ", ") + strFile;
    fprintf(stderr,
            "sensor-sim: --demo on the kept root %s would factory-reset channel 1: it deletes %s in %s and makes "
            "them again from the factory set, then flushes its own values into sensor1_0.cfg.\n"
            "Give --force to run it on this root, or choose another --root.\n",
            p_stArgs.stOptions.strRoot.c_str(), strFiles.c_str(), kSchemeFileDir);
    return false;
}

// Appends the lines of a file, or of standard input for "-". False only when the file cannot be
// opened; an empty one gives true and no lines.
bool readLines(const std::string& p_strPath, std::vector<std::string>& p_vecLines) {
    std::istream* pIn = &std::cin;
    // Declared outside the branch because pIn may point to it during the whole loop.
    std::ifstream objFile;
    if (p_strPath != "-") {
        objFile.open(p_strPath);
        if (!objFile) return false;
        pIn = &objFile;
    }
    std::string strLine;
    while (std::getline(*pIn, strLine)) {
        // getline removes only the '\n', so a file with CRLF line ends would leave a '\r' on each
        // command. Empty lines are still pushed, which keeps an element's index in step with its
        // line in the file.
        if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
        p_vecLines.push_back(strLine);
    }
    return true;
}

// The commands of --script or -c, named after where they come from; -1 when
// they are read (or there are none), else the exit status.
int readCommands(const Arguments& p_stArgs, std::vector<ScriptCommand>& p_vecCommands, std::string& p_strSource) {
    // Runs before the simulator exists, so an unreadable script ends the run with no root laid. A
    // script from "-" is read to its end here, before its first command runs.
    if (p_stArgs.bHaveScript) {
        p_strSource = p_stArgs.strScript == "-" ? "<stdin>" : p_stArgs.strScript;
        std::vector<std::string> vecLines;
        if (!readLines(p_stArgs.strScript, vecLines)) {
            fprintf(stderr, "sensor-sim: cannot read script %s\n", p_stArgs.strScript.c_str());
            return kExitUsage;
        }
        p_vecCommands = scriptCommands(vecLines, p_strSource);
    } else if (p_stArgs.bHaveCommands) {
        p_strSource = "-c";
        std::vector<std::string> vecPieces;
        std::string strError;
        // A list that cannot be split is refused whole, whereas the interactive prompt passes such
        // a line on as a single command.
        if (!splitCommandList(p_stArgs.strCommands, vecPieces, strError)) {
            fprintf(stderr, "sensor-sim: -c: %s\n", strError.c_str());
            return kExitUsage;
        }
        p_vecCommands = listCommands(vecPieces, p_strSource);
    }
    return -1;
}

// The ONVIF user's password, when there is a user; false after saying why not.
bool readOnvifPassword(const Arguments& p_stArgs, std::string& p_strPassword) {
    // Without a user the password stays empty and unused: runServer tests the same condition
    // before it builds the ONVIF desk.
    if (p_stArgs.stOnvif.user.empty()) return true;
    std::string strProblem;
    if (onvifPassword(p_stArgs.stOnvif, p_strPassword, strProblem)) return true;
    fprintf(stderr, "sensor-sim: %s\n", strProblem.c_str());
    return false;
}

// The commands first, then the server until it ends. A signal during the
// commands ends the run; while serving it is the server's normal end.
int runServer(Simulator& p_objSim, const Arguments& p_stArgs, const std::vector<ScriptCommand>& p_vecCommands,
              const std::string& p_strSource, const std::string& p_strOnvifPassword) {
    int nExit = kExitOk;
    if (p_stArgs.hasCommands()) nExit = runScript(p_objSim, p_vecCommands, p_strSource, p_stArgs.stRun);
    std::unique_ptr<OnvifDesk> pOnvif;
    if (!p_stArgs.stOnvif.user.empty())
        pOnvif.reset(new OnvifDesk(p_objSim, p_stArgs.stOnvif.user, p_strOnvifPassword));
    // A failed command under --keep-going still gives status 1, so it too prevents serving.
    if (nExit != kExitOk) return nExit;
    // Tested apart from the status, so that a signal also counts when the commands themselves
    // ended well.
    if (g_bInterrupted.load()) return kExitInterrupted;
    // The service belongs to pOnvif, which lives until serve has returned. Null means no ONVIF
    // user was given.
    return web::serve(p_objSim, p_stArgs.stServe, pOnvif ? &pOnvif->service() : nullptr);
}

// What the arguments ask of the running simulator; returns the exit status.
int runMode(Simulator& p_objSim, const Arguments& p_stArgs, const std::vector<ScriptCommand>& p_vecCommands,
            const std::string& p_strSource, const std::string& p_strOnvifPassword) {
    // Has to come first: --serve may be combined with --script or -c, and the hasCommands branch
    // below would run them without ever serving.
    if (p_stArgs.bServe) return runServer(p_objSim, p_stArgs, p_vecCommands, p_strSource, p_strOnvifPassword);
    int nExit = kExitOk;
    if (p_stArgs.bDemo) {
        nExit = runDemo(p_objSim);
    } else if (p_stArgs.hasCommands()) {
        nExit = runScript(p_objSim, p_vecCommands, p_strSource, p_stArgs.stRun);
    } else if (isatty(STDIN_FILENO)) {
        nExit = runInteractive(p_objSim);
    } else {
        std::vector<std::string> vecLines;
        // Opening cannot fail for "-", so the result is not looked at. All input is read before
        // the first command runs.
        readLines("-", vecLines);
        nExit = runScript(p_objSim, scriptCommands(vecLines, "<stdin>"), "<stdin>", p_stArgs.stRun);
    }
    // SIGTERM and SIGHUP override whatever status the mode returned. Ctrl-C does so only for the
    // demonstration: at the prompt it merely clears a line or stops a wait, and a script's status
    // is left to runScript.
    if (g_bTerminate.load() || (p_stArgs.bDemo && g_bInterrupted.load())) nExit = kExitInterrupted;
    return nExit;
}

}  // namespace

// All checks of the arguments, the script and the password come before the Simulator is made, so a
// refusal there leaves the host root untouched.
int main(int argc, char** argv) {
    // Line buffering sends each line out as it ends, even into a pipe. It must be set before
    // anything is written to the stream.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    Arguments stArgs;
    const int nParsed = parseArguments(argc, argv, stArgs);
    if (nParsed >= 0) return nParsed;
    std::vector<ScriptCommand> vecCommands;
    std::string strSource;
    const int nRead = readCommands(stArgs, vecCommands, strSource);
    if (nRead >= 0) return nRead;
    if (stArgs.bDemo && !demoMayRun(stArgs)) return kExitUsage;
    std::string strOnvifPassword;
    if (!readOnvifPassword(stArgs, strOnvifPassword)) return kExitUsage;

    // Installed before start, because the default action of these signals would end the process
    // without stop and leave a private root behind. Until here Ctrl-C simply ends the program, for
    // example while a script is read from standard input.
    installSignals();
    Simulator objSim;
    std::string strError;
    if (!objSim.start(stArgs.stOptions, strError)) {
        sayError(strError);
        // A failed start may already have made a private root, which stop removes.
        objSim.stop();
        return kExitUsage;
    }
    const int nExit = runMode(objSim, stArgs, vecCommands, strSource, strOnvifPassword);
    say("shutting down: uinit and destroy the controllers");
    objSim.stop();
    return nExit;
}
