/*
 * Plays a fixed sequence of simulator commands on channel 1 and checks what the channel then reads
 * and what its scheme file holds. runDemo creates one Story, which runs command lines through the
 * simulator, counts the checks and turns that count into the return value. The step functions
 * share this Story and the brightness pair that runDemo derives from the factory value. Their
 * order matters, because each step starts from the state the one before left: the flush can only
 * store the brightness set in step 1. A failed check does not stop the story; only a missing
 * channel or an unreadable brightness ends it early.
 */
#include "Demo.h"

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "SchemeFiles.h"
#include "SchemeRule.h"
#include "Simulator.h"

namespace sensorsim {

namespace {

// The command lines below spell these keys out as 34 and 8000, so a change here has to be made in
// those strings too.
const int kBrightness = 34;
const int kSchemeMode = 8000;

class Story {
public:
    explicit Story(Simulator& p_objSim) : m_objSim(p_objSim), m_nChecks(0), m_nFailed(0) {}

    void tell(const std::string& p_strText) { say("demo: %s", p_strText.c_str()); }

    // An error of the command is printed but not counted as a failed check, and the story goes on.
    // It affects the result only if a later check notices its effect.
    void run(const std::string& p_strLine) {
        const Outcome stOut = m_objSim.runCommand(p_strLine, "demo", true);
        if (!stOut.error.empty()) sayError(stOut.error);
    }

    // Takes a condition that is already evaluated. A failure is counted and printed but never ends
    // the story, so one run can report several of them.
    void check(bool p_bHeld, const std::string& p_strWhat) {
        ++m_nChecks;
        if (p_bHeld) {
            say("demo: check: %s - yes", p_strWhat.c_str());
        } else {
            ++m_nFailed;
            say("demo: CHECK FAILED: %s", p_strWhat.c_str());
        }
    }

    // The value the channel reads for a key; false when it cannot be read.
    bool value(int p_nChannel, int p_nKey, int& p_nValue) {
        // The null test has to come first, because getOne dereferences the channel's controller.
        return m_objSim.controller(p_nChannel) != nullptr && m_objSim.operations().getOne(p_nChannel, p_nKey, p_nValue);
    }

    bool valueIs(int p_nChannel, int p_nKey, int p_nWanted) {
        int nValue = 0;
        // A key that cannot be read counts as a mismatch. Without the test of value(), the initial
        // 0 could pass for a wanted 0.
        return value(p_nChannel, p_nKey, nValue) && nValue == p_nWanted;
    }

    // Checks the brightness and the scheme rule channel 1 reads after p_szWhen.
    void checkBrightnessAndRule(const char* p_szWhen, int p_nBright, const std::string& p_strBright, int p_nRule) {
        // Both reads form a single check, so either mismatch makes one failure in the final count.
        check(valueIs(1, kBrightness, p_nBright) && valueIs(1, kSchemeMode, p_nRule),
              std::string("after the ") + p_szWhen + " channel 1 reads brightness " + p_strBright + " and rule " +
                  std::to_string(p_nRule));
    }

    // Waits up to p_nMaxMillis for the sensor thread to make p_nScheme current.
    bool waitForScheme(int p_nChannel, int p_nScheme, int p_nMaxMillis) {
        // The steady clock keeps the wait independent of changes to the time of day.
        auto objStart = std::chrono::steady_clock::now();
        // An interrupt ends the wait with false, which the callers then count as a failed check.
        while (!g_bInterrupted.load()) {
            // The scheme is read and compared before the time limit is tested, so there is at
            // least one look, even with a limit of 0, and a switch seen in the last look still
            // counts.
            const int nScheme = m_objSim.operations().scheme(p_nChannel);
            long nElapsed = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  std::chrono::steady_clock::now() - objStart)
                                                  .count());
            if (nScheme == p_nScheme) {
                // Seconds and tenths come from integer division and are cut, not rounded: 1270 ms
                // gives 1 and 270 / 100 = 2, printed as 1.2 s.
                say("demo: the sensor thread made scheme %d current after %ld.%01ld s", p_nScheme, nElapsed / 1000,
                    (nElapsed % 1000) / 100);
                return true;
            }
            if (nElapsed >= p_nMaxMillis) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // The value that a scheme file of channel 1 holds for a key.
    bool fileValueIs(int p_nScheme, int p_nKey, int p_nWanted) {
        int nValue = 0;
        // Reads the scheme file again on each call, so the answer is about what is on disk and not
        // about the values the controller holds in memory.
        return readSchemeFile(m_objSim.schemeFileOf(1, p_nScheme)).valueOf(p_nKey, nValue) && nValue == p_nWanted;
    }

    // The result becomes runDemo's return value: 0 only when no check failed.
    int finish() {
        if (m_nFailed == 0)
            say("demo: done: all %d checks held", m_nChecks);
        else
            say("demo: done: %d of %d checks FAILED", m_nFailed, m_nChecks);
        return m_nFailed == 0 ? 0 : 1;
    }

private:
    Simulator& m_objSim;
    int m_nChecks;
    int m_nFailed;
};

const int kSwitchMillis = 8000;  // the thread looks once a second; slow builds need slack
const int kDayScheme = 0;

}  // namespace

namespace {

// The brightness values the story moves between.
struct Brightness {
    int nFactory;
    int nBright;
    // The texts are the decimal form of the two numbers above, used in commands and messages. They
    // must agree with them, since the command sets the text and the check compares the number.
    std::string strFactory;
    std::string strBright;
};

void tellStart(Story& p_objStory, Simulator& p_objSim) {
    p_objStory.tell("---- sensor-sim: built-in demonstration ----");
    p_objStory.tell("Lines tagged [sim] are the simulator's, \"> \" shows the command it runs; all other lines are");
    p_objStory.tell("the library's own output. Profile " + p_objSim.profile().strName + ": " +
                    p_objSim.profile().strDescription + ".");
    p_objStory.run("channels");
}

// Needed only when the root may still hold scheme files of an earlier run. "channel 1" comes first
// because reset works on the selected channel.
void knownStart(Story& p_objStory) {
    p_objStory.tell("The root is reused: a factory reset of channel 1 and a day state give the story a known start.");
    p_objStory.run("channel 1");
    p_objStory.run("daynight day");
    p_objStory.run("reset");
}

void setBrightness(Story& p_objStory, Simulator& p_objSim, const Brightness& p_stB) {
    p_objStory.tell("1. Brightness (key 34) on channel 1, factory value " + p_stB.strFactory + ", becomes " +
                    p_stB.strBright + ". The library applies it");
    p_objStory.tell("   through the IA library and keeps it in the current scheme, 0 (day), in memory only.");
    p_objStory.run("channel 1");
    // Drops the calls logged so far, so that the ialog below shows those of this step.
    p_objSim.forgetLogs();
    p_objStory.run("set (34," + p_stB.strBright + ")");
    p_objStory.run("get (34)");
    p_objStory.run("ialog");
    p_objStory.check(p_objStory.valueIs(1, kBrightness, p_stB.nBright), "channel 1 reads brightness " + p_stB.strBright);
}

void dayNightRule(Story& p_objStory, Simulator& p_objSim) {
    p_objStory.tell("2. The day/night rule: KEY_SCHEME_MODE (8000) = 2 in scheme 0 lets the sensor thread choose");
    p_objStory.tell("   scheme 0 by day and scheme 1 by night. It is day, so scheme 0 stays.");
    p_objStory.run("set (8000,2)");
    // The wait is longer than the thread's interval of about a second, so the thread can look once
    // under the new rule. Checked at once, scheme 0 would be current whether the rule worked or
    // not.
    p_objStory.run("wait 1.5");
    p_objStory.check(p_objSim.operations().scheme(1) == 0, "scheme 0 is still current by day");
}

void nightFalls(Story& p_objStory, const Brightness& p_stB) {
    p_objStory.tell("3. Night falls: the simulated sensor reports night. The sensor thread looks about once a second");
    p_objStory.tell("   and switches to scheme 1.");
    p_objStory.run("daynight night");
    // The command changes just the simulated state; the switch follows later from the sensor
    // thread, so the check has to wait for it.
    p_objStory.check(p_objStory.waitForScheme(1, 1, kSwitchMillis), "the thread switched channel 1 to scheme 1");
    p_objStory.run("channels");
    p_objStory.tell("The IA calls since the last look: the switch applied only the keys in which scheme 1 differs from");
    p_objStory.tell("scheme 0, so brightness is back at scheme 1's " + p_stB.strFactory +
                    " (the repeated 153 reads are the thread polling the day/night state).");
    p_objStory.run("ialog");
    p_objStory.run("get (34)");
    // Reading the factory value here shows that the set in step 1 went into scheme 0 alone.
    p_objStory.check(p_objStory.valueIs(1, kBrightness, p_stB.nFactory), "scheme 1 holds brightness " + p_stB.strFactory);
}

void dayAgain(Story& p_objStory, const Brightness& p_stB) {
    p_objStory.tell("4. Day again: back to scheme 0, and brightness " + p_stB.strBright + " is applied once more.");
    p_objStory.run("daynight day");
    p_objStory.check(p_objStory.waitForScheme(1, 0, kSwitchMillis), "the thread switched channel 1 back to scheme 0");
    p_objStory.run("ialog");
    // The bright value has not been flushed yet, so it can only come from scheme 0 as held in
    // memory.
    p_objStory.check(p_objStory.valueIs(1, kBrightness, p_stB.nBright),
                     "channel 1 reads brightness " + p_stB.strBright + " again");
}

void flushAndRestart(Story& p_objStory, const Brightness& p_stB) {
    p_objStory.tell("5. flush stores the current scheme, 0, in sensor1_0.cfg: brightness " + p_stB.strBright +
                    " and the day/night rule.");
    // Relies on step 4 having made scheme 0 current again, because flush stores the current scheme
    // and the checks below read the file of scheme 0.
    p_objStory.run("flush");
    p_objStory.run("files sensor1_0");
    p_objStory.check(p_objStory.fileValueIs(kDayScheme, kBrightness, p_stB.nBright) &&
                         p_objStory.fileValueIs(kDayScheme, kSchemeMode, kSchemeRuleDayNight),
                     "sensor1_0.cfg holds (34," + p_stB.strBright + ") and (8000,2)");

    p_objStory.tell("6. Restart: every controller is uinit'ed and destroyed, then constructed and initialised again,");
    p_objStory.tell("   as after a reboot. init loads the scheme files: the flushed values and the rule are back.");
    p_objStory.run("restart");
    p_objStory.run("get (34,8000)");
    // Needs the flush of step 5, as the set values were in memory only until then. It is still
    // day, so the day/night rule leaves scheme 0 in place.
    p_objStory.checkBrightnessAndRule("restart", p_stB.nBright, p_stB.strBright, kSchemeRuleDayNight);
}

void factoryReset(Story& p_objStory, const Brightness& p_stB) {
    p_objStory.tell("7. Factory reset of channel 1: its scheme files are deleted and rebuilt from the factory set,");
    p_objStory.tell("   the rule is fixed again and scheme 0 is current.");
    p_objStory.run("reset");
    p_objStory.run("get (34,8000)");
    p_objStory.run("files sensor1_0");
    // Checks the channel first and the file below, since a reset has to change both the values in
    // use and those stored.
    p_objStory.checkBrightnessAndRule("reset", p_stB.nFactory, p_stB.strFactory, kSchemeRuleFixed);
    p_objStory.check(p_objStory.fileValueIs(kDayScheme, kBrightness, p_stB.nFactory),
                     "sensor1_0.cfg holds the factory brightness");
}

}  // namespace

int runDemo(Simulator& p_objSim) {
    Story objStory(p_objSim);
    tellStart(objStory, p_objSim);
    // Without a controller no later step could read anything, so this is recorded as a failed
    // check and the demo returns 1.
    if (p_objSim.controller(1) == nullptr) {
        objStory.check(false, "channel 1 is up");
        return objStory.finish();
    }
    // Has to run before the brightness is read below; otherwise a value left by an earlier run
    // would be taken for the factory value.
    if (!p_objSim.ownsRoot()) knownStart(objStory);

    int nFactory = 0;
    if (!objStory.value(1, kBrightness, nFactory)) {
        objStory.check(false, "channel 1 has brightness (key 34) in its parameter set");
        return objStory.finish();
    }
    // The two values must differ, or the checks could not tell scheme 0 from scheme 1. A factory
    // value of 50 gives 60, and one of 60 gives 70.
    const int nBright = nFactory == 60 ? 70 : 60;
    const Brightness stB{nFactory, nBright, std::to_string(nFactory), std::to_string(nBright)};
    setBrightness(objStory, p_objSim, stB);
    dayNightRule(objStory, p_objSim);
    nightFalls(objStory, stB);
    dayAgain(objStory, stB);
    flushAndRestart(objStory, stB);
    factoryReset(objStory, stB);
    return objStory.finish();
}

}  // namespace sensorsim
