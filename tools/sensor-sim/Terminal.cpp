#include "Terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CommandParser.h"
#include "ScriptRunner.h"
#include "Simulator.h"

#ifdef HAVE_READLINE
#include <readline/history.h>
#include <readline/readline.h>
#endif

namespace sensorsim {

namespace {

// Written by the signal handler so that a prompt waiting in poll() wakes up.
int g_anWakePipe[2] = {-1, -1};

void onSignal(int p_nSignal) {
    g_bInterrupted.store(true);
    if (p_nSignal != SIGINT) g_bTerminate.store(true);
    const int nSavedErrno = errno;
    if (g_anWakePipe[1] >= 0) (void)!write(g_anWakePipe[1], "", 1);
    errno = nSavedErrno;
}

void drainWakePipe() {
    char acBuf[64];
    while (g_anWakePipe[0] >= 0 && read(g_anWakePipe[0], acBuf, sizeof(acBuf)) > 0) {
    }
}

enum class Wake { Input, Signal, Closed };

// Waits until the terminal has input or a signal arrived.
Wake waitForInput() {
    pollfd astFds[2] = {{STDIN_FILENO, POLLIN, 0}, {g_anWakePipe[0], POLLIN, 0}};
    while (true) {
        if (g_bInterrupted.load()) return Wake::Signal;
        const int nReady = poll(astFds, 2, -1);
        if (nReady < 0 && errno == EINTR) continue;
        if (nReady < 0) return Wake::Closed;
        if (astFds[1].revents & POLLIN) return Wake::Signal;
        if (astFds[0].revents & (POLLIN | POLLHUP | POLLERR)) return Wake::Input;
    }
}

#ifdef HAVE_READLINE
// readline's callback interface: the line arrives in onLine while the loop
// below feeds it one character at a time, so a signal never leaves readline
// halfway through a read of its own.
struct PendingLine {
    std::string text;
    bool done = false;
    bool end = false;
};
PendingLine* g_pPending = nullptr;

void onLine(char* p_szLine) {
    if (p_szLine == nullptr) {
        g_pPending->end = true;
    } else {
        g_pPending->text = p_szLine;
        if (*p_szLine != '\0') add_history(p_szLine);
        free(p_szLine);
    }
    g_pPending->done = true;
    rl_callback_handler_remove();
}

char* completeName(const char* p_szText, int p_nState) {
    static std::vector<std::string> s_vecNames;
    static size_t s_nIndex;
    if (p_nState == 0) {
        s_vecNames = commandNames();
        s_nIndex = 0;
    }
    const size_t nLen = strlen(p_szText);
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

void setUpLineEditing() {
    rl_catch_signals = 0;
    rl_attempted_completion_function = completeCommand;
}

// Reads one line; false at the end of input or on termination.
bool readLine(const std::string& p_strPrompt, std::string& p_strLine) {
    PendingLine stPending;
    g_pPending = &stPending;
    rl_callback_handler_install(p_strPrompt.c_str(), onLine);
    while (!stPending.done) {
        const Wake eWake = waitForInput();
        if (eWake == Wake::Closed || g_bTerminate.load()) {
            rl_callback_handler_remove();
            return false;
        }
        if (eWake == Wake::Input) {
            rl_callback_read_char();
            continue;
        }
        // Ctrl-C: the line typed so far goes, a fresh prompt comes.
        drainWakePipe();
        g_bInterrupted.store(false);
        rl_replace_line("", 1);
        fputs("^C", rl_outstream);
        rl_crlf();
        rl_on_new_line();
        rl_redisplay();
    }
    g_pPending = nullptr;
    p_strLine = stPending.text;
    return !stPending.end;
}
#else
void setUpLineEditing() {}

// The terminal's own line editing; on Ctrl-C it discards the line being
// typed itself, and the partial text read so far goes with it.
bool readLine(const std::string& p_strPrompt, std::string& p_strLine) {
    std::string strPartial;
    fputs(p_strPrompt.c_str(), stdout);
    fflush(stdout);
    while (true) {
        const Wake eWake = waitForInput();
        if (eWake == Wake::Closed || g_bTerminate.load()) return false;
        if (eWake == Wake::Signal) {
            drainWakePipe();
            g_bInterrupted.store(false);
            strPartial.clear();
            fputs("^C\n", stdout);
            fputs(p_strPrompt.c_str(), stdout);
            fflush(stdout);
            continue;
        }
        char c = 0;
        const ssize_t nRead = read(STDIN_FILENO, &c, 1);
        if (nRead < 0 && errno == EINTR) continue;
        if (nRead <= 0) return false;
        if (c == '\n') break;
        if (c != '\r') strPartial += c;
    }
    p_strLine = strPartial;
    return true;
}
#endif

}  // namespace

void installSignals() {
    if (g_anWakePipe[0] < 0 && pipe(g_anWakePipe) == 0) {
        for (int nFd : g_anWakePipe) fcntl(nFd, F_SETFL, fcntl(nFd, F_GETFL) | O_NONBLOCK);
        for (int nFd : g_anWakePipe) fcntl(nFd, F_SETFD, FD_CLOEXEC);
    }
    struct sigaction stAction;
    memset(&stAction, 0, sizeof(stAction));
    stAction.sa_handler = onSignal;
    sigemptyset(&stAction.sa_mask);
    // No SA_RESTART: a blocking call returns so the flag is seen.
    stAction.sa_flags = 0;
    sigaction(SIGINT, &stAction, nullptr);
    sigaction(SIGTERM, &stAction, nullptr);
    sigaction(SIGHUP, &stAction, nullptr);
}

void waitForSignal() {
    // The flag decides; the pipe only wakes the wait early, so a wake-up
    // that goes astray costs a look's delay, never the stop.
    const int kLookMillis = 200;
    pollfd stWake = {g_anWakePipe[0], POLLIN, 0};
    while (!g_bInterrupted.load()) {
        if (poll(&stWake, 1, kLookMillis) > 0) drainWakePipe();
    }
}

void interruptWait() {
    g_bInterrupted.store(true);
    if (g_anWakePipe[1] >= 0) (void)!write(g_anWakePipe[1], "", 1);
}

int runInteractive(Simulator& p_objSim) {
    setUpLineEditing();
    say("type help for the commands, quit or Ctrl-D to leave; Ctrl-C clears the line or stops a wait");
    while (!p_objSim.quitRequested() && !g_bTerminate.load()) {
        // A Ctrl-C that stopped the previous command is spent.
        drainWakePipe();
        g_bInterrupted.store(false);
        std::string strLine;
        if (!readLine(p_objSim.prompt(), strLine)) {
            fputc('\n', stdout);
            break;
        }
        std::vector<std::string> vecPieces;
        std::string strError;
        if (!splitCommandList(strLine, vecPieces, strError)) vecPieces.assign(1, strLine);
        for (const std::string& strPiece : vecPieces) {
            const Outcome stOut = p_objSim.runCommand(strPiece, "", false);
            if (!stOut.error.empty()) sayError(stOut.error);
            if (p_objSim.quitRequested() || g_bInterrupted.load()) break;
        }
    }
    return g_bTerminate.load() ? kExitInterrupted : kExitOk;
}

}  // namespace sensorsim
