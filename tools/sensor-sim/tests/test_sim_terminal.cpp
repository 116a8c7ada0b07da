// The interactive prompt through a pseudo-terminal opened by the test: what
// is typed reaches the simulator as typed, Ctrl-C included. Every wait is on
// text the simulator prints, bounded by a deadline far beyond its start-up
// time under emulation.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

const auto kDeadline = std::chrono::seconds(60);
const std::string kCtrlC(1, '\x03');
const std::string kCtrlD(1, '\x04');
const char kFirstPrompt[] = "sim ch1 s0> ";

// One step at the prompt: what is typed, then a text the simulator prints
// after it. A step that types nothing waits on the output of the step before.
struct Step {
    std::string typed;
    std::string shown;
};

// What was typed, readable in a failure message.
std::string typedText(const std::string& p_strTyped) {
    if (p_strTyped == kCtrlC) return "Ctrl-C";
    if (p_strTyped == kCtrlD) return "Ctrl-D";
    return "\"" + p_strTyped.substr(0, p_strTyped.find('\n')) + "\"";
}

// sensor-sim on the slave side of a pseudo-terminal; the test holds the master.
class Session {
public:
    ~Session() {
        if (m_nPid > 0) {
            kill(m_nPid, SIGKILL);
            waitpid(m_nPid, nullptr, 0);
        }
        if (m_nFd >= 0) close(m_nFd);
    }

    void start(const std::vector<std::string>& p_vecArgs) {
        // SIM_EMULATOR: the cross build's emulator command, split at blanks.
        std::vector<std::string> vecWords;
        std::istringstream objEmulator(getenv("SIM_EMULATOR") != nullptr ? getenv("SIM_EMULATOR") : "");
        for (std::string strWord; objEmulator >> strWord;) vecWords.push_back(strWord);
        vecWords.push_back(SENSOR_SIM_PATH);
        vecWords.insert(vecWords.end(), p_vecArgs.begin(), p_vecArgs.end());
        m_nPid = forkpty(&m_nFd, nullptr, nullptr, nullptr);
        ASSERT_GE(m_nPid, 0) << "forkpty: " << strerror(errno);
        if (m_nPid == 0) {
            std::vector<char*> vecArgv;
            for (std::string& strWord : vecWords) vecArgv.push_back(&strWord[0]);
            vecArgv.push_back(nullptr);
            setenv("TERM", "dumb", 1);
            execvp(vecArgv[0], vecArgv.data());
            _exit(127);
        }
    }

    // Reads until the output after p_nFrom holds p_strText; false at the
    // deadline or when the simulator closed the terminal first.
    bool waitFor(const std::string& p_strText, size_t p_nFrom) {
        const auto objEnd = std::chrono::steady_clock::now() + kDeadline;
        while (m_strOutput.find(p_strText, p_nFrom) == std::string::npos) {
            if (std::chrono::steady_clock::now() >= objEnd || !readSome()) return false;
        }
        return true;
    }

    void type(const std::string& p_strText) {
        ASSERT_EQ(static_cast<ssize_t>(p_strText.size()), write(m_nFd, p_strText.data(), p_strText.size()));
    }

    // Reads to the end of the output and returns the exit status.
    int finish() {
        const auto objEnd = std::chrono::steady_clock::now() + kDeadline;
        while (std::chrono::steady_clock::now() < objEnd && readSome()) {
        }
        int nStatus = 0;
        if (waitpid(m_nPid, &nStatus, 0) != m_nPid) return -1;
        m_nPid = -1;
        return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
    }

    // Starts sensor-sim with the profile and waits for its first prompt.
    bool startAtPrompt(const char* p_szProfile) {
        start({"--profile", p_szProfile});
        return !::testing::Test::HasFatalFailure() && waitFor(kFirstPrompt, 0);
    }

    // Plays the steps in order: "" when each showed its text, else what did not.
    std::string play(const std::vector<Step>& p_vecSteps) {
        size_t nMark = 0;
        for (const Step& stStep : p_vecSteps) {
            if (!stStep.typed.empty()) {
                nMark = mark();
                type(stStep.typed);
                if (::testing::Test::HasFatalFailure()) return "typing " + typedText(stStep.typed) + " failed";
            }
            if (!waitFor(stStep.shown, nMark)) return "no \"" + stStep.shown + "\" after " + typedText(stStep.typed);
        }
        return "";
    }

    size_t mark() const { return m_strOutput.size(); }
    const std::string& output() const { return m_strOutput; }

private:
    // Waits a little for output; false once the slave side is closed.
    bool readSome() {
        pollfd stFd = {m_nFd, POLLIN, 0};
        if (poll(&stFd, 1, 100) <= 0) return true;
        char acBuf[4096];
        const ssize_t nRead = read(m_nFd, acBuf, sizeof(acBuf));
        if (nRead <= 0) return false;
        m_strOutput.append(acBuf, static_cast<size_t>(nRead));
        return true;
    }

    pid_t m_nPid = -1;
    int m_nFd = -1;
    std::string m_strOutput;
};

TEST(Prompt, CtrlCClearsTheLineAndTheNextLineArrivesWhole) {
    Session objSim;
    ASSERT_TRUE(objSim.startAtPrompt("bullet")) << objSim.output();
    ASSERT_EQ("", objSim.play({{"set 34 77", "set 34 77"},
                               {kCtrlC, kFirstPrompt},
                               {"get 34\n", "[sim] get (34) on channel 1: (34,50)"}}))
        << objSim.output();
    objSim.type("quit\n");
    EXPECT_EQ(0, objSim.finish());
    EXPECT_EQ(std::string::npos, objSim.output().find("set (34,77)")) << "the cleared line ran:\n" << objSim.output();
}

TEST(Prompt, CtrlCStopsAWaitAndThePromptGoesOn) {
    Session objSim;
    ASSERT_TRUE(objSim.startAtPrompt("bullet")) << objSim.output();
    ASSERT_EQ("", objSim.play({{"wait 600\n", "Ctrl-C stops it"},
                               {kCtrlC, "(interrupted)"},
                               {"", kFirstPrompt},
                               {"echo still here\n", "[sim] still here"}}))
        << objSim.output();
    objSim.type("quit\n");
    EXPECT_EQ(0, objSim.finish());
}

TEST(Prompt, ShowsTheChannelAndSchemeAndEndsAtCtrlD) {
    Session objSim;
    ASSERT_TRUE(objSim.startAtPrompt("dual")) << objSim.output();
    ASSERT_EQ("", objSim.play({{"channel 2\n", "sim ch2 s0> "},
                               {"channel 1; scheme 1\n", "sim ch1 s1> "},
                               {kCtrlD, "shutting down"}}))
        << objSim.output();
    EXPECT_EQ(0, objSim.finish());
}

}  // namespace
