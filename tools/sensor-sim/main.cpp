// sensor-sim: the camera simulator. Plays the camera's main process around
// libcalvetta.so and the platform stand-ins: lays a device profile into a host
// root, brings one ISensorController per channel up and runs commands from a
// script, from -c, from an interactive prompt, or the built-in demonstration.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "CommandParser.h"
#include "Demo.h"
#include "Simulator.h"

#ifdef HAVE_READLINE
#include <readline/history.h>
#include <readline/readline.h>
#endif

#ifndef SENSOR_SIM_DATA_DIR
#define SENSOR_SIM_DATA_DIR "data"
#endif

using namespace sensorsim;

namespace {

const int kExitOk = 0;
const int kExitCommandError = 1;
const int kExitUsage = 2;
const int kExitInterrupted = 130;

const char* const kUsage =
    "usage: sensor-sim [--profile NAME] [--root DIR] [--script FILE | -c COMMANDS] [--keep-going]\n"
    "                  [--demo] [--data DIR]\n"
    "  Without arguments: the built-in demonstration on the dual profile.\n"
    "  --profile NAME  device profile under DATA/profiles (default dual), or a profile directory\n"
    "  --root DIR      host root to use and keep (scheme files survive between runs);\n"
    "                  default: a fresh private directory under /tmp, removed at exit\n"
    "  --script FILE   run the commands of FILE (\"-\" reads standard input)\n"
    "  -c COMMANDS     run COMMANDS, separated by ';'\n"
    "  --keep-going    go on after a bad command in a script (the exit status is still 1)\n"
    "  --demo          run the demonstration (on the given profile and root)\n"
    "  --data DIR      data directory with profiles/, style/ and styleDiversity/\n"
    "                  (default " SENSOR_SIM_DATA_DIR ")\n"
    "  Without --script, -c or --demo: an interactive prompt (commands from standard input\n"
    "  when it is not a terminal). Type help for the commands.\n"
    "  Exit status: 0 ok, 1 a bad command or a failed demonstration check, 2 bad arguments or\n"
    "  set-up failure, 130 interrupted.\n";

struct Arguments {
    Options stOptions;
    std::string strScript;
    std::string strCommands;
    bool bHaveScript = false;
    bool bHaveCommands = false;
    bool bKeepGoing = false;
    bool bDemo = false;
};

void onSignal(int p_nSignal) {
    g_bInterrupted.store(true);
    if (p_nSignal != SIGINT) g_bTerminate.store(true);
}

void installSignals() {
    struct sigaction stAction;
    memset(&stAction, 0, sizeof(stAction));
    stAction.sa_handler = onSignal;
    sigemptyset(&stAction.sa_mask);
    // No SA_RESTART: a blocking read of the prompt returns so the flag is seen.
    stAction.sa_flags = 0;
    sigaction(SIGINT, &stAction, nullptr);
    sigaction(SIGTERM, &stAction, nullptr);
    sigaction(SIGHUP, &stAction, nullptr);
}

bool parseArguments(int p_nArgc, char** p_ppArgv, Arguments& p_stArgs, std::string& p_strError) {
    p_stArgs.stOptions.strDataDir = SENSOR_SIM_DATA_DIR;
    if (p_nArgc == 1) {
        p_stArgs.bDemo = true;
        return true;
    }
    for (int i = 1; i < p_nArgc; ++i) {
        std::string strArg = p_ppArgv[i];
        auto needValue = [&](std::string& p_strOut) {
            if (i + 1 >= p_nArgc) {
                p_strError = strArg + " needs a value";
                return false;
            }
            p_strOut = p_ppArgv[++i];
            return true;
        };
        if (strArg == "--profile") {
            if (!needValue(p_stArgs.stOptions.strProfile)) return false;
        } else if (strArg == "--root") {
            if (!needValue(p_stArgs.stOptions.strRoot)) return false;
            if (p_stArgs.stOptions.strRoot.empty()) {
                p_strError = "--root needs a directory";
                return false;
            }
        } else if (strArg == "--data") {
            if (!needValue(p_stArgs.stOptions.strDataDir)) return false;
        } else if (strArg == "--script") {
            if (!needValue(p_stArgs.strScript)) return false;
            p_stArgs.bHaveScript = true;
        } else if (strArg == "-c") {
            if (!needValue(p_stArgs.strCommands)) return false;
            p_stArgs.bHaveCommands = true;
        } else if (strArg == "--keep-going") {
            p_stArgs.bKeepGoing = true;
        } else if (strArg == "--demo") {
            p_stArgs.bDemo = true;
        } else if (strArg == "-h" || strArg == "--help") {
            fputs(kUsage, stdout);
            exit(kExitOk);
        } else {
            p_strError = "unknown argument \"" + strArg + "\"";
            return false;
        }
    }
    int nModes = (p_stArgs.bHaveScript ? 1 : 0) + (p_stArgs.bHaveCommands ? 1 : 0) + (p_stArgs.bDemo ? 1 : 0);
    if (nModes > 1) {
        p_strError = "--script, -c and --demo exclude each other";
        return false;
    }
    return true;
}

// Runs a list of command lines; stops at the first bad one unless p_bKeepGoing.
int runLines(Simulator& p_objSim, const std::vector<std::string>& p_vecLines, const std::string& p_strSource,
             bool p_bKeepGoing) {
    int nErrors = 0;
    std::string strFirst;
    for (size_t i = 0; i < p_vecLines.size(); ++i) {
        if (g_bInterrupted.load()) {
            say("interrupted");
            return kExitInterrupted;
        }
        std::string strWhere = p_strSource + ":" + std::to_string(i + 1);
        if (!p_objSim.runLine(p_vecLines[i], strWhere, true)) {
            ++nErrors;
            if (strFirst.empty()) strFirst = strWhere;
            if (!p_bKeepGoing) {
                say("stopped at the first bad command, %s (--keep-going runs on)", strWhere.c_str());
                return kExitCommandError;
            }
        }
        if (p_objSim.quitRequested()) break;
    }
    if (g_bInterrupted.load()) return kExitInterrupted;
    if (nErrors > 0) {
        say("%d bad command%s, the first at %s", nErrors, nErrors == 1 ? "" : "s", strFirst.c_str());
        return kExitCommandError;
    }
    return kExitOk;
}

bool readScript(const std::string& p_strPath, std::vector<std::string>& p_vecLines) {
    std::istream* pIn = &std::cin;
    std::ifstream objFile;
    if (p_strPath != "-") {
        objFile.open(p_strPath);
        if (!objFile) return false;
        pIn = &objFile;
    }
    std::string strLine;
    while (std::getline(*pIn, strLine)) {
        if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
        p_vecLines.push_back(strLine);
    }
    return true;
}

#ifdef HAVE_READLINE
int onSignalEvent() {
    if (g_bInterrupted.load()) rl_done = 1;
    return 0;
}

char* completeName(const char* p_szText, int p_nState) {
    static std::vector<std::string> s_vecNames;
    static size_t s_nIndex;
    if (p_nState == 0) {
        s_vecNames = commandNames();
        s_nIndex = 0;
    }
    size_t nLen = strlen(p_szText);
    while (s_nIndex < s_vecNames.size()) {
        const std::string& strName = s_vecNames[s_nIndex++];
        if (strName.compare(0, nLen, p_szText) == 0) return strdup(strName.c_str());
    }
    return nullptr;
}

char** completeCommand(const char* p_szText, int p_nStart, int) {
    rl_attempted_completion_over = 1;
    if (p_nStart != 0) return nullptr;
    return rl_completion_matches(p_szText, completeName);
}
#endif

// Reads one line at the prompt; false at the end of input.
bool promptLine(std::string& p_strLine) {
#ifdef HAVE_READLINE
    char* szLine = readline("sim> ");
    if (szLine == nullptr) return false;
    p_strLine = szLine;
    if (!p_strLine.empty() && !g_bInterrupted.load()) add_history(szLine);
    free(szLine);
    return true;
#else
    fputs("sim> ", stdout);
    fflush(stdout);
    char szBuf[4096];
    if (fgets(szBuf, sizeof(szBuf), stdin) == nullptr) return g_bInterrupted.load();
    p_strLine = szBuf;
    while (!p_strLine.empty() && (p_strLine.back() == '\n' || p_strLine.back() == '\r')) p_strLine.pop_back();
    return true;
#endif
}

int runInteractive(Simulator& p_objSim) {
#ifdef HAVE_READLINE
    rl_catch_signals = 0;
    rl_signal_event_hook = onSignalEvent;
    rl_attempted_completion_function = completeCommand;
#endif
    say("type help for the commands, quit or Ctrl-D to leave; Ctrl-C cancels a line or a wait");
    while (!p_objSim.quitRequested() && !g_bTerminate.load()) {
        g_bInterrupted.store(false);
        std::string strLine;
        if (!promptLine(strLine)) {
            fputc('\n', stdout);
            break;
        }
        if (g_bTerminate.load()) break;
        if (g_bInterrupted.load()) {
            fputc('\n', stdout);
            continue;
        }
        p_objSim.runLine(strLine, "", false);
    }
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    Arguments stArgs;
    std::string strError;
    if (!parseArguments(argc, argv, stArgs, strError)) {
        fprintf(stderr, "sensor-sim: %s\n%s", strError.c_str(), kUsage);
        return kExitUsage;
    }

    std::vector<std::string> vecLines;
    std::string strSource;
    if (stArgs.bHaveScript) {
        strSource = stArgs.strScript == "-" ? "<stdin>" : stArgs.strScript;
        if (!readScript(stArgs.strScript, vecLines)) {
            fprintf(stderr, "sensor-sim: cannot read script %s\n", stArgs.strScript.c_str());
            return kExitUsage;
        }
    } else if (stArgs.bHaveCommands) {
        strSource = "-c";
        if (!splitCommandList(stArgs.strCommands, vecLines, strError)) {
            fprintf(stderr, "sensor-sim: -c: %s\n", strError.c_str());
            return kExitUsage;
        }
    }

    installSignals();
    Simulator objSim;
    if (!objSim.start(stArgs.stOptions, strError)) {
        sayError(strError);
        objSim.stop();
        return kExitUsage;
    }

    int nExit = kExitOk;
    bool bInteractive = false;
    if (stArgs.bDemo) {
        nExit = runDemo(objSim);
    } else if (stArgs.bHaveScript || stArgs.bHaveCommands) {
        nExit = runLines(objSim, vecLines, strSource, stArgs.bKeepGoing);
    } else if (isatty(STDIN_FILENO)) {
        bInteractive = true;
        nExit = runInteractive(objSim);
    } else {
        readScript("-", vecLines);
        nExit = runLines(objSim, vecLines, "<stdin>", stArgs.bKeepGoing);
    }
    if ((g_bInterrupted.load() && !bInteractive) || g_bTerminate.load()) nExit = kExitInterrupted;
    say("shutting down: uinit and destroy the controllers");
    objSim.stop();
    return nExit;
}
