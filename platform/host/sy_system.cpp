// Host shell-command function.
#include "platform/sy_system.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/NorvHostSim.h"

extern char** environ;

namespace {

struct History {
    std::mutex mutex;
    std::vector<std::string> vecCommands;
};

History& history() {
    static History s_stHistory;
    return s_stHistory;
}

// waitpid without the EINTR noise; the child's status or -1.
pid_t waitChild(pid_t p_nPid, int& p_nStatus, int p_nOptions) {
    pid_t nDone;
    do {
        nDone = waitpid(p_nPid, &p_nStatus, p_nOptions);
    } while (nDone < 0 && EINTR == errno);
    return nDone;
}

}  // namespace

int sy_system(const char* p_szCommand, int p_nTimeoutSec) {
    if (p_szCommand == nullptr) return -1;
    {
        History& stHistory = history();
        std::lock_guard<std::mutex> objLock(stHistory.mutex);
        stHistory.vecCommands.push_back(p_szCommand);
    }

    // The shell gets a process group of its own, so a timeout kills what it
    // started too. posix_spawn rather than fork: the caller is multi-threaded.
    posix_spawnattr_t stAttr;
    if (posix_spawnattr_init(&stAttr) != 0) return -1;
    posix_spawnattr_setflags(&stAttr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&stAttr, 0);
    char szShell[] = "/bin/sh";
    char szFlag[] = "-c";
    char* const aArgv[] = {szShell, szFlag, const_cast<char*>(p_szCommand), nullptr};
    pid_t nPid = -1;
    const int nSpawn = posix_spawn(&nPid, szShell, nullptr, &stAttr, aArgv, environ);
    posix_spawnattr_destroy(&stAttr);
    if (nSpawn != 0) return -1;

    int nStatus = 0;
    if (p_nTimeoutSec <= 0) {
        // No limit given: wait for the command however long it takes.
        if (waitChild(nPid, nStatus, 0) != nPid) return -1;
    } else {
        const auto objDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(p_nTimeoutSec);
        std::chrono::milliseconds objPoll(1);
        for (;;) {
            const pid_t nDone = waitChild(nPid, nStatus, WNOHANG);
            if (nDone == nPid) break;
            if (nDone < 0) return -1;
            if (std::chrono::steady_clock::now() >= objDeadline) {
                kill(-nPid, SIGKILL);
                waitChild(nPid, nStatus, 0);
                return -1;
            }
            std::this_thread::sleep_for(objPoll);
            if (objPoll < std::chrono::milliseconds(20)) objPoll *= 2;
        }
    }
    // A shell killed by a signal did not finish its command: that is a failure
    // to run it, not an exit status.
    if (!WIFEXITED(nStatus)) return -1;
    return WEXITSTATUS(nStatus);
}

std::vector<std::string> sy_system_history() {
    History& stHistory = history();
    std::lock_guard<std::mutex> objLock(stHistory.mutex);
    return stHistory.vecCommands;
}

void sy_system_clear_history() {
    History& stHistory = history();
    std::lock_guard<std::mutex> objLock(stHistory.mutex);
    stHistory.vecCommands.clear();
}
