// The operations of the command rows as the terminal and the scripts run
// them: each reads its command, calls the operations layer and words what
// happened in the simulator's lines.
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>

#include "CameraPaths.h"
#include "SchemeFiles.h"
#include "SchemeRule.h"
#include "SensorDebug.h"
#include "Simulator.h"
#include "platform/NorvFileRoot.h"

namespace fs = std::filesystem;

namespace sensorsim {

namespace {

// Bounds both the pairs sayPairs puts on a line and the items callLine joins; in callLine a run of
// equal calls counts as one item.
const int kRecordsPerLine = 8;
const size_t kShownRecordWords = 6;  // of a record in the ialog lines
// Messages print this short form, while debug opens the file through NorvFileRoot::path.
const char* const kDebugFile = camerapaths::kDebugControlFile;

std::string okText(bool p_bOk) { return p_bOk ? "ok" : "failed"; }

// The value and the failed flag come from the same bool, so they cannot disagree: true gives 1 and
// not failed, false gives 0 and failed.
LibraryResult boolResult(bool p_bOk, const char* p_szCall) {
    LibraryResult stResult;
    stResult.kind = LibraryResult::Kind::Bool;
    stResult.value = p_bOk ? 1 : 0;
    stResult.failed = !p_bOk;
    stResult.call = p_szCall;
    return stResult;
}

// p_bFailed: the code is a refusal or an error (callers know which codes are).
LibraryResult intResult(int p_nResult, bool p_bFailed, const char* p_szCall) {
    LibraryResult stResult;
    stResult.kind = LibraryResult::Kind::Int;
    stResult.value = p_nResult;
    // Taken from the caller rather than derived from the value; the callers here pass nResult !=
    // 0.
    stResult.failed = p_bFailed;
    stResult.call = p_szCall;
    return stResult;
}

// The (key, value) pairs of a canonical parameter string "(k,v)(k,v)".
std::vector<std::pair<int, int>> pairsOf(const std::string& p_strPairs) {
    std::vector<std::pair<int, int>> vecPairs;
    size_t nPos = 0;
    // Tries each opening parenthesis as the start of a pair, so "(1,2)(3,4)" gives {1,2} and
    // {3,4}. Text that does not parse is skipped without a message, and an empty string gives an
    // empty list.
    while ((nPos = p_strPairs.find('(', nPos)) != std::string::npos) {
        int nKey = 0;
        int nValue = 0;
        // sscanf returns the number of conversions, so 2 means that both integers were read;
        // "(5,)" gives 1 and adds nothing.
        if (sscanf(p_strPairs.c_str() + nPos, "(%d,%d)", &nKey, &nValue) == 2) vecPairs.emplace_back(nKey, nValue);
        // Steps off the parenthesis just tried; without it find would return the same position
        // forever.
        ++nPos;
    }
    return vecPairs;
}

std::string lowered(std::string p_strText) {
    // tolower is only defined for unsigned char values and EOF, so a negative char has to be cast
    // first.
    for (char& c : p_strText) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return p_strText;
}

// The text brings its own leading space, so callers append it directly and an empty filter leaves
// no gap in the line.
std::string filterText(const std::string& p_strFilter) {
    return p_strFilter.empty() ? "" : " matching \"" + printable(p_strFilter) + "\"";
}

// A lens action of a command: its word after the device's, the operation and the call.
struct LensStep {
    // lensStep compares this with the command's sub-command to pick the step.
    SubCommand sub;
    const char* verb;  // "in" of "zoom in"; with a value "zoom set N"
    LensAction action;
    // Recorded as the call name in the command's result; it does not select what is run, the
    // action does.
    const char* call;
};

// A lens device's actions, one row a device; a row ends at a step without a verb.
struct LensDevice {
    const char* name;
    // The focus row fills all four places and ends with the array. The shorter rows leave a zeroed
    // step behind, whose null verb ends them. A device with a fifth action needs a larger array.
    LensStep steps[4];
};

// A row's name must equal the word that zoom, focus, iris or shutter passes to lensStep. If they
// differ, lensStep finds no row, returns false, and the command is carried out as a reading.
const LensDevice kLensDevices[] = {
    {"zoom", {{SubCommand::In, "in", LensAction::ZoomIn, "zoomIn"}, {SubCommand::Out, "out", LensAction::ZoomOut, "zoomOut"}, {SubCommand::Set, "set", LensAction::ZoomSet, "setZoomValue"}}},
    {"focus", {{SubCommand::Far, "far", LensAction::FocusFar, "focusFar"}, {SubCommand::Near, "near", LensAction::FocusNear, "focusNear"}, {SubCommand::Set, "set", LensAction::FocusSet, "setFocusValue"}, {SubCommand::Mode, "mode", LensAction::FocusMode, "setFocusMode"}}},
    {"iris", {{SubCommand::Up, "up", LensAction::IrisUp, "irisUp"}, {SubCommand::Down, "down", LensAction::IrisDown, "irisDown"}, {SubCommand::Set, "set", LensAction::IrisSet, "setIrisValue"}}},
    {"shutter", {{SubCommand::Up, "up", LensAction::ShutterUp, "shutterUp"}, {SubCommand::Down, "down", LensAction::ShutterDown, "shutterDown"}, {SubCommand::Set, "set", LensAction::ShutterSet, "setShutterValue"}}},
};

}  // namespace

void Simulator::execute(const Command& p_stCmd, Outcome& p_stOut) {
    // Checked before the handler runs, so handlers of commands marked needsChannel can count on a
    // controller for the selected channel. Commands without the mark run even when no channel is
    // up.
    if (controller(m_nChannel) == nullptr && p_stCmd.needsChannel) {
        p_stOut.status = Status::BadCommand;
        p_stOut.error = "no channel is up";
        return;
    }
    (this->*p_stCmd.run)(p_stCmd, p_stOut);
}

// Only fills in the status and the error text; it does not end the command, so callers return
// right after it when nothing more should happen.
void Simulator::bad(Outcome& p_stOut, const std::string& p_strError) {
    p_stOut.status = Status::BadCommand;
    p_stOut.error = p_strError;
}

// Prints a parameter string "(k,v)(k,v)..." a few pairs per line.
void Simulator::sayPairs(const std::string& p_strPairs, const char* p_szIndent) {
    size_t nPos = 0;
    // An empty string prints no line at all.
    while (nPos < p_strPairs.size()) {
        size_t nEnd = nPos;
        // Moves nEnd past up to kRecordsPerLine closing parentheses, so ten pairs come out as one
        // line of eight and one of two.
        for (int i = 0; i < kRecordsPerLine && nEnd < p_strPairs.size(); ++i) {
            size_t nClose = p_strPairs.find(')', nEnd);
            // Text without a further closing parenthesis is taken whole to the end. That also
            // makes sure nEnd advances and the outer loop finishes.
            nEnd = nClose == std::string::npos ? p_strPairs.size() : nClose + 1;
        }
        say("%s%s", p_szIndent, p_strPairs.substr(nPos, nEnd - nPos).c_str());
        nPos = nEnd;
    }
}

void Simulator::help(const Command& p_stCmd, Outcome&) {
    if (p_stCmd.text.empty())
        say("commands (they act on the selected channel; chN in the IA log is IA channel index N-1; KEY is a "
            "number or a name, see keys):");
    // The help text is one string with line breaks; it is split here so that each line goes
    // through say on its own.
    std::istringstream objLines(p_stCmd.text.empty() ? helpText() : helpFor(p_stCmd.text));
    std::string strLine;
    while (std::getline(objLines, strLine)) say("%s", strLine.c_str());
}

void Simulator::quit(const Command&, Outcome&) { m_bQuit = true; }

void Simulator::echo(const Command& p_stCmd, Outcome&) { say("%s", printable(p_stCmd.text).c_str()); }

void Simulator::channels(const Command&, Outcome&) {
    say("channels of profile %s (device type %d):", m_stProfile.strName.c_str(), m_nDeviceType);
    // Channels are numbered from 1 in the commands, whereas m_vecStyles and the IA calls count
    // from 0.
    for (int nChannel = 1; nChannel <= channelCount(); ++nChannel) {
        const ChannelState stState = m_objOps.state(nChannel);
        // Number and name are joined first so that the column width below pads them as one field.
        std::string strScheme =
            std::to_string(stState.scheme) + " (" + schemeName(stState.scheme, schemeSum(nChannel)) + ")";
        // A channel up without stored schemes loses its values at a restart.
        say("%c ch%d  %-9s scheme %-16s mode %d  rule %-10s %-8s lens %-4s sensor %s%s", nChannel == m_nChannel ? '*' : ' ',
            nChannel, stState.up ? "inited" : "down", strScheme.c_str(), stState.mode,
            stState.ruleKnown ? ruleName(stState.rule).c_str() : "?", isThermal(nChannel) ? "thermal" : "visible",
            hasLens(nChannel) ? "yes" : "no", stState.night ? "night" : "day",
            stState.up && !stState.stored ? "  no stored schemes: values are lost at a restart" : "");
    }
}

// With a number the command selects that channel, without one it only reports the selection. A
// refused number leaves the earlier selection in place.
void Simulator::channel(const Command& p_stCmd, Outcome& p_stOut) {
    if (p_stCmd.valueCount == 1) {
        // Has to come before the assignment, because other commands use m_nChannel unchecked;
        // reset, for one, indexes m_vecStyles with m_nChannel - 1.
        if (p_stCmd.values[0] < 1 || p_stCmd.values[0] > channelCount()) {
            bad(p_stOut, "channel: no channel " + std::to_string(p_stCmd.values[0]) + " (the profile has 1 to " +
                             std::to_string(channelCount()) + "); usage: " + usageOf("channel"));
            return;
        }
        m_nChannel = p_stCmd.values[0];
    }
    say("channel %d selected (%s)", m_nChannel, isThermal(m_nChannel) ? "thermal" : "visible");
}

void Simulator::set(const Command& p_stCmd, Outcome& p_stOut) {
    const int nCh = m_nChannel;
    // The warnings are worked out before the values are applied, and they do not hold the set
    // back: it goes ahead whatever they say.
    for (const std::string& strWarning :
         m_objOps.setWarnings(nCh, styleOf(nCh), pairsOf(p_stCmd.text), p_stCmd.nosave))
        warn(p_stOut, strWarning);
    // Zero means that all went through. Otherwise the result is the negated key at which the set
    // stopped, so -12 is reported as "stopped at key 12".
    const int nResult = m_objOps.set(nCh, p_stCmd.text, !p_stCmd.nosave);
    p_stOut.result = intResult(nResult, nResult != 0, "setParameters");
    if (nResult == 0)
        say("set %s on channel %d: ok%s", p_stCmd.text.c_str(), nCh,
            p_stCmd.nosave ? " (applied, not stored in the scheme)" : "");
    else
        say("set %s on channel %d: failed, result %d (stopped at key %d)", p_stCmd.text.c_str(), nCh, nResult,
            -nResult);
}

void Simulator::get(const Command& p_stCmd, Outcome& p_stOut) {
    std::string strOut;
    // Success with an empty answer is worded "(nothing)", which keeps it apart from a failed call.
    const bool bOk = m_objOps.get(m_nChannel, p_stCmd.text, strOut);
    p_stOut.result = boolResult(bOk, "getParameters");
    if (bOk)
        say("get %s on channel %d: %s", p_stCmd.text.c_str(), m_nChannel,
            strOut.empty() ? "(nothing)" : strOut.c_str());
    else
        say("get %s on channel %d: failed", p_stCmd.text.c_str(), m_nChannel);
}

void Simulator::all(const Command&, Outcome& p_stOut) {
    std::string strOut;
    const bool bOk = m_objOps.getAll(m_nChannel, strOut);
    p_stOut.result = boolResult(bOk, "getAllParameters");
    // Each pair opens with one parenthesis, so counting them counts the pairs: "(1,2)(3,4)" gives
    // 2.
    size_t nPairs = static_cast<size_t>(std::count(strOut.begin(), strOut.end(), '('));
    say("all parameters of channel %d: %s, %zu pairs", m_nChannel, okText(bOk).c_str(), nPairs);
    sayPairs(strOut, "  ");
}

void Simulator::setGiven(const char* p_szWhat, bool (Operations::*p_pSet)(int, int), const char* p_szCall,
                         const Command& p_stCmd, Outcome& p_stOut) {
    // Without a value nothing is set and the result stays untouched, which turns scheme and mode
    // into plain readings.
    if (p_stCmd.valueCount != 1) return;
    const bool bOk = (m_objOps.*p_pSet)(m_nChannel, p_stCmd.values[0]);
    p_stOut.result = boolResult(bOk, p_szCall);
    say("%s %d on channel %d: %s", p_szWhat, p_stCmd.values[0], m_nChannel, okText(bOk).c_str());
}

void Simulator::scheme(const Command& p_stCmd, Outcome& p_stOut) {
    const int nCh = m_nChannel;
    setGiven("scheme", &Operations::setScheme, "setParamScheme", p_stCmd, p_stOut);
    // Read back after the set, so the line shows the scheme the channel really has, also when the
    // set failed or no value was given.
    const int nScheme = currentScheme(nCh);
    say("channel %d: current scheme %d (%s)", nCh, nScheme, schemeName(nScheme, schemeSum(nCh)).c_str());
}

void Simulator::mode(const Command& p_stCmd, Outcome& p_stOut) {
    const int nCh = m_nChannel;
    setGiven("mode", &Operations::setMode, "setParamMode", p_stCmd, p_stOut);
    // Read back as in scheme. Mode 0 gets the first wording and every other value the second.
    const int nMode = m_objOps.mode(nCh);
    say("channel %d: mode %d (%s)", nCh, nMode,
        nMode == 0 ? "the sensor thread leaves the scheme alone" : "the rule of scheme 0 selects the scheme");
}

void Simulator::flush(const Command&, Outcome& p_stOut) {
    const int nCh = m_nChannel;
    const int nResult = m_objOps.flush(nCh);
    p_stOut.result = intResult(nResult, nResult != 0, "flush");
    const int nScheme = currentScheme(nCh);
    // A result of 0 also covers a current scheme outside 0 to schemeSum - 1. With four schemes, -1
    // or 4 has no file, so the line says that nothing was written.
    if (nResult == 0 && (nScheme < 0 || nScheme >= schemeSum(nCh)))
        say("flush on channel %d: ok, nothing written (scheme %d has no file)", nCh, nScheme);
    else if (nResult == 0)
        say("flush on channel %d: ok (scheme %d)", nCh, nScheme);
    else
        say("flush on channel %d: refused, result %d (%s)", nCh, nResult, flushRefusal(nResult));
}

void Simulator::restore(const Command& p_stCmd, Outcome& p_stOut) {
    // Reads values[0] without looking at valueCount, so the command row must make sure that a
    // value was given.
    const int nResult = m_objOps.restore(m_nChannel, p_stCmd.values[0]);
    p_stOut.result = intResult(nResult, nResult != 0, "restore");
    say("restore %d on channel %d: %s (result %d)", p_stCmd.values[0], m_nChannel, okText(nResult == 0).c_str(),
        nResult);
}

void Simulator::revert(const Command&, Outcome& p_stOut) {
    const bool bOk = m_objOps.revert(m_nChannel);
    p_stOut.result = boolResult(bOk, "resetToLastParameters");
    say("revert on channel %d: %s", m_nChannel, okText(bOk).c_str());
}

void Simulator::reset(const Command&, Outcome& p_stOut) {
    const bool bOk = m_objOps.reset(m_nChannel);
    p_stOut.result = boolResult(bOk, "resetParameters");
    // Channel 1 is entry 0. The entry is dropped whatever the reset returned, so a style read
    // before it is not used again.
    m_vecStyles[m_nChannel - 1].reset();
    say("factory reset of channel %d: %s", m_nChannel, okText(bOk).c_str());
}

void Simulator::mirror(const Command& p_stCmd, Outcome& p_stOut) {
    const bool bOk = m_objOps.mirror(m_nChannel, p_stCmd.values[0]);
    p_stOut.result = boolResult(bOk, "setMirrorMode");
    say("mirror %d on channel %d: %s", p_stCmd.values[0], m_nChannel, okText(bOk).c_str());
}

void Simulator::style(const Command& p_stCmd, Outcome& p_stOut) {
    const std::string& strFile = p_stCmd.text;
    std::string strStyle = m_objOps.style(m_nChannel);
    // Without a file name the style goes to the terminal; with one it replaces that file's
    // content.
    if (strFile.empty()) {
        say("style of channel %d: %zu bytes", m_nChannel, strStyle.size());
        // Written with fputs rather than say, so the text goes out as it is, in one piece, and
        // percent signs in it are not taken as formats.
        fputs(strStyle.c_str(), stdout);
        // Ends an unfinished last line, so that the next message starts on a line of its own.
        if (!strStyle.empty() && strStyle.back() != '\n') fputc('\n', stdout);
        return;
    }
    std::ofstream objOut(strFile, std::ios::binary | std::ios::trunc);
    objOut << strStyle;
    // Closing flushes the buffer and sets the fail state if that goes wrong, so the single test
    // below covers opening, writing and flushing. Tested before the close, a late write error
    // could be missed.
    objOut.close();
    if (!objOut) {
        bad(p_stOut, "style: cannot write " + strFile + "; usage: " + usageOf("style"));
        return;
    }
    say("style of channel %d: %zu bytes written to %s", m_nChannel, strStyle.size(), strFile.c_str());
}

void Simulator::range(const Command& p_stCmd, Outcome& p_stOut) {
    int nDefault = 0;
    std::string strRange;
    // A key that is not offered is still recorded as a failed call, though no error text is set.
    const bool bOk = m_objOps.range(m_nChannel, p_stCmd.values[0], nDefault, strRange);
    p_stOut.result = boolResult(bOk, "getSensorParamRange");
    if (bOk)
        say("range of key %d on channel %d: default %d, values %s", p_stCmd.values[0], m_nChannel, nDefault,
            strRange.empty() ? "(none)" : strRange.c_str());
    else
        say("range of key %d on channel %d: not offered (not a dynamic shutter, iris or focus key)",
            p_stCmd.values[0], m_nChannel);
}

// One line per action: what was asked and what the library answered. False
// when the sub-command is a reading, which the command words itself.
bool Simulator::lensStep(const char* p_szDevice, const Command& p_stCmd, Outcome& p_stOut) {
    for (const LensDevice& stDevice : kLensDevices) {
        if (strcmp(stDevice.name, p_szDevice) != 0) continue;
        for (const LensStep& stStep : stDevice.steps) {
            // Must come before the comparison: an unused step holds a zeroed sub-command, which
            // could equal a real one and run a step that does not exist.
            if (stStep.verb == nullptr) break;
            if (stStep.sub == p_stCmd.sub)
                return runLensStep(std::string(stDevice.name) + " " + stStep.verb, stStep.action, stStep.call, p_stCmd,
                                   p_stOut);
        }
    }
    // Reached when the device has no step for the sub-command; the caller then does its reading.
    return false;
}

bool Simulator::runLensStep(const std::string& p_strStep, LensAction p_eAction, const char* p_szCall,
                            const Command& p_stCmd, Outcome& p_stOut) {
    // "focus mode" without a value asks for the mode. Returning false before anything is run lets
    // focus go on to read it.
    if (p_stCmd.sub == SubCommand::Mode && p_stCmd.valueCount != 1) return false;
    const bool bValue = p_stCmd.sub == SubCommand::Set || p_stCmd.sub == SubCommand::Mode;
    // Only Set and Mode show their value: "zoom set" with 40 is worded "zoom set 40", while "zoom
    // in" stays as it is.
    const std::string strWhat = p_strStep + (bValue ? " " + std::to_string(p_stCmd.values[0]) : "");
    const bool bOk = m_objOps.lens(m_nChannel, p_eAction, p_stCmd.values[0]);
    p_stOut.result = boolResult(bOk, p_szCall);
    say("%s on channel %d: %s", strWhat.c_str(), m_nChannel, okText(bOk).c_str());
    // True also when the operation failed, since the command has been dealt with. With false the
    // caller would go on to a reading and overwrite the result.
    return true;
}

void Simulator::zoom(const Command& p_stCmd, Outcome& p_stOut) {
    if (lensStep("zoom", p_stCmd, p_stOut)) return;
    int nPos = 0;
    // Marks a ratio the operation did not fill in. A given ratio is in thousandths: 2500 is
    // printed as 2.500 and 1050 as 1.050.
    int nRatio = INT_MIN;
    const bool bOk = m_objOps.zoom(m_nChannel, nPos, nRatio);
    p_stOut.result = boolResult(bOk, "getZoomValue");
    if (!bOk)
        say("zoom on channel %d: failed", m_nChannel);
    else if (nRatio == INT_MIN)
        say("zoom on channel %d: position %d, ratio not given", m_nChannel, nPos);
    else
        say("zoom on channel %d: position %d, ratio %d.%03d", m_nChannel, nPos, nRatio / 1000, nRatio % 1000);
}

void Simulator::sayLensValue(const char* p_szWhat, bool (Operations::*p_pRead)(int, int&), const char* p_szCall,
                             const char* p_szPrefix, Outcome& p_stOut) {
    int nValue = 0;
    // The member pointer picks the reading, so iris and both focus readings share this code.
    // nValue is only shown when the call succeeded.
    const bool bOk = (m_objOps.*p_pRead)(m_nChannel, nValue);
    p_stOut.result = boolResult(bOk, p_szCall);
    say("%s on channel %d: %s", p_szWhat, m_nChannel,
        bOk ? (std::string(p_szPrefix) + std::to_string(nValue)).c_str() : "failed");
}

void Simulator::focus(const Command& p_stCmd, Outcome& p_stOut) {
    if (lensStep("focus", p_stCmd, p_stOut)) return;
    // lensStep has already handled "focus mode" with a value, so Mode arrives here only as a
    // question.
    if (p_stCmd.sub == SubCommand::Mode)
        sayLensValue("focus mode", &Operations::focusMode, "getFocusMode", "", p_stOut);
    else
        sayLensValue("focus", &Operations::focus, "getFocusValue", "position ", p_stOut);
}

void Simulator::iris(const Command& p_stCmd, Outcome& p_stOut) {
    if (lensStep("iris", p_stCmd, p_stOut)) return;
    sayLensValue("iris", &Operations::iris, "getIrisValue", "position ", p_stOut);
}

void Simulator::shutter(const Command& p_stCmd, Outcome& p_stOut) {
    if (lensStep("shutter", p_stCmd, p_stOut)) return;
    int nIndex = 0;
    int nMax = 0;
    // Gives an index into the offered options together with the maximum shutter; a failure means
    // that the current maximum is not among those options.
    const bool bOk = m_objOps.shutter(m_nChannel, nIndex, nMax);
    p_stOut.result = boolResult(bOk, "getShutterValue");
    say("shutter on channel %d: %s", m_nChannel,
        bOk ? ("option index " + std::to_string(nIndex) + " (maximum shutter " + std::to_string(nMax) + ")").c_str()
            : "failed (the current maximum shutter is not among the offered options)");
}

void Simulator::dayNight(const Command& p_stCmd, Outcome&) {
    // Any sub-command other than Night counts as day.
    const bool bNight = p_stCmd.sub == SubCommand::Night;
    // Changes only what the simulated sensor reports. The effect on the channel comes later, when
    // the sensor thread next looks.
    m_objOps.setDayNight(m_nChannel, bNight);
    say("channel %d: the sensor now reports %s (IA command 153 = %d); the sensor thread looks about once a "
        "second",
        m_nChannel, bNight ? "night" : "day", bNight ? 1 : 0);
}

void Simulator::time(const Command& p_stCmd, Outcome&) {
    if (p_stCmd.sub == SubCommand::Set)
        m_objOps.fixClock(p_stCmd.values[0], p_stCmd.values[1]);
    else if (p_stCmd.sub == SubCommand::Real)
        m_objOps.useSystemClock();
    // Read after a change, so the line shows the clock now in force. With neither Set nor Real the
    // clock is left alone and just shown.
    NorvDateTime stNow = m_objOps.now();
    say("device time %02u:%02u%s", stNow.hour, stNow.minute, p_stCmd.sub == SubCommand::Set ? " (fixed)" : "");
}

void Simulator::wait(const Command& p_stCmd, Outcome&) {
    say("wait: %u.%03u s, Ctrl-C stops it", p_stCmd.millis / 1000, p_stCmd.millis % 1000);
    // Comes back early on Ctrl-C with the time really waited, so the second line can show less
    // than the first: 1500 asked, perhaps 0.420 s waited.
    unsigned nWaited = waitMillis(p_stCmd.millis);
    say("waited %u.%03u s%s", nWaited / 1000, nWaited % 1000, g_bInterrupted.load() ? " (interrupted)" : "");
}

void Simulator::fail(const Command& p_stCmd, Outcome&) {
    // Clear returns early, so the values, which belong to the other form, are not read for it.
    if (p_stCmd.sub == SubCommand::Clear) {
        say("%s", m_objOps.clearFailures().c_str());
        return;
    }
    const std::string strDone = m_objOps.failOn(m_nChannel, p_stCmd.values[0], p_stCmd.values[1], p_stCmd.values[2]);
    // With kAnyOption the failure is not tied to one option, so both the words "with option" and
    // the name are left out.
    say("channel %d: %s%s%s", m_nChannel, strDone.c_str(), p_stCmd.values[1] == kAnyOption ? "" : " with option ",
        p_stCmd.values[1] == kAnyOption ? "" : iaOptionName(p_stCmd.values[1]));
}

// Returns false when there is nothing to list, so the caller can stop. The noun is given in the
// singular: 1 prints "1 IA call", 3 prints "3 IA calls".
bool Simulator::sayLookCount(const char* p_szLog, const char* p_szWhat, size_t p_nCount) {
    if (p_nCount == 0) {
        say("%s: no %ss since the last look", p_szLog, p_szWhat);
        return false;
    }
    say("%s: %zu %s%s since the last look", p_szLog, p_nCount, p_szWhat, p_nCount == 1 ? "" : "s");
    return true;
}

void Simulator::iaLog(const Command&, Outcome&) {
    // Must run before the exchange below, which takes what has been gathered in m_vecCalls.
    collectLogs();
    // Takes the calls and leaves the member empty, so the next look starts after these.
    const std::vector<iasim::Call> vecCalls = std::exchange(m_vecCalls, {});
    if (!sayLookCount("ialog", "IA call", vecCalls.size())) return;
    // Consecutive calls of one channel and option share a line; repeats of the
    // same call (the sensor thread's polling) are counted, not repeated.
    size_t i = 0;
    // The loop has no step of its own: a failed call moves i by one, and otherwise callLine moves
    // it through its reference parameter.
    while (i < vecCalls.size()) {
        const iasim::Call& stFirst = vecCalls[i];
        // Failed calls must be handled here. callLine accepts only calls with result 0, so for a
        // failed one it would return an empty line without moving i, and the loop would never end.
        if (stFirst.result != 0) {
            say("  ch%d %-7s %s -> failed (%d)", stFirst.channel + 1, iaOptionName(stFirst.opt),
                iaCallText(stFirst, kShownRecordWords).c_str(), stFirst.result);
            ++i;
            continue;
        }
        say("  ch%d %-7s %s", stFirst.channel + 1, iaOptionName(stFirst.opt), callLine(vecCalls, i).c_str());
    }
}

// The calls from p_nFrom on that share the first one's channel and option and
// did not fail, at most kRecordsPerLine of them, repeats counted; p_nFrom
// moves past them.
std::string Simulator::callLine(const std::vector<iasim::Call>& p_vecCalls, size_t& p_nFrom) {
    const iasim::Call& stFirst = p_vecCalls[p_nFrom];
    // Compares with the first call of the line, not with the previous one; a failed call ends the
    // line even if channel and option match.
    auto sameRow = [&stFirst](const iasim::Call& p_stCall) {
        return p_stCall.channel == stFirst.channel && p_stCall.opt == stFirst.opt && p_stCall.result == 0;
    };
    std::string strLine;
    // The limit counts items, not calls: fifty equal polls take one of the eight places.
    for (int nItems = 0; p_nFrom < p_vecCalls.size() && nItems < kRecordsPerLine; ++nItems) {
        const iasim::Call& stCall = p_vecCalls[p_nFrom];
        if (!sameRow(stCall)) break;
        std::string strItem = iaCallText(stCall, kShownRecordWords);
        size_t nRepeat = 1;
        // Repeats are judged by the shown text and must follow each other directly: A A A B gives
        // "A (x3)  B", whereas A B A stays three items.
        while (p_nFrom + nRepeat < p_vecCalls.size() && sameRow(p_vecCalls[p_nFrom + nRepeat]) &&
               iaCallText(p_vecCalls[p_nFrom + nRepeat], kShownRecordWords) == strItem)
            ++nRepeat;
        if (nRepeat > 1) strItem += " (x" + std::to_string(nRepeat) + ")";
        strLine += (strLine.empty() ? "" : "  ") + strItem;
        // Skips the whole run, so its repeats are not listed again as further items.
        p_nFrom += nRepeat;
    }
    return strLine;
}

void Simulator::video(const Command&, Outcome&) {
    collectLogs();
    // Empties the member as ialog does, so each notification is listed at one look only.
    const std::vector<RecordingVideoModule::Notification> vecNotes = std::exchange(m_vecNotes, {});
    if (!sayLookCount("video", "notification", vecNotes.size())) return;
    for (const RecordingVideoModule::Notification& stNote : vecNotes)
        say("  ch%d key %d = %d", stNote.channel, stNote.key, stNote.value);
}

void Simulator::debug(const Command& p_stCmd, Outcome& p_stOut) {
    std::string strPath = NorvFileRoot::path(kDebugFile);
    if (p_stCmd.sub == SubCommand::Off) {
        // With an error code, remove reports trouble there instead of throwing, so Off can be
        // given when the file does not exist.
        std::error_code objError;
        fs::remove(strPath, objError);
        // Has to follow the removal, so that the level and assert state printed next are those
        // without the file.
        updateDebugLevel();
        say("debug: %s removed; level %d, assert %s", kDebugFile, g_nDebugLevel.load(),
            g_bEnAssert.load() ? "on" : "off");
        return;
    }
    std::ofstream objOut(strPath, std::ios::trunc);
    objOut << p_stCmd.values[0] << "\n";
    // The second line is written only if a second value was given; otherwise the file holds just
    // the first.
    if (p_stCmd.valueCount == 2) objOut << p_stCmd.values[1] << "\n";
    // Closed before the check and before updateDebugLevel, so that the content is in the file by
    // then and a failed write is noticed.
    objOut.close();
    if (!objOut) {
        bad(p_stOut, "debug: cannot write " + strPath);
        return;
    }
    updateDebugLevel();
    say("debug: %s written; level %d, assert %s; it stays in the root for later runs", kDebugFile,
        g_nDebugLevel.load(), g_bEnAssert.load() ? "on (a failed check aborts the simulator)" : "off");
}

void Simulator::files(const Command& p_stCmd, Outcome& p_stOut) {
    const std::string& strFilter = p_stCmd.text;
    std::string strDir = NorvFileRoot::path(camerapaths::kSchemeFileDir);
    std::vector<fs::path> vecFiles;
    std::error_code objError;
    // The error code form turns a missing or unreadable directory into an error of the command
    // instead of an exception.
    fs::directory_iterator itDir(strDir, objError);
    if (objError) {
        bad(p_stOut, "files: cannot read " + strDir + ": " + objError.message());
        return;
    }
    for (const fs::directory_entry& objEntry : itDir) {
        std::string strName = objEntry.path().filename().string();
        // The filter matches any part of the name and, unlike the one in keys, tells upper from
        // lower case.
        if (strFilter.empty() || strName.find(strFilter) != std::string::npos) vecFiles.push_back(objEntry.path());
    }
    // A directory is iterated in no specified order; sorting gives the same listing every time.
    std::sort(vecFiles.begin(), vecFiles.end());
    say("files in %s%s: %zu", camerapaths::kSchemeFileDir, filterText(strFilter).c_str(), vecFiles.size());
    for (const fs::path& objPath : vecFiles) sayFile(objPath.string());
}

// A scheme file with its records, or the version stamp with its number.
void Simulator::sayFile(const std::string& p_strPath) {
    const SchemeFile stFile = readSchemeFile(p_strPath);
    const std::string strName = fs::path(p_strPath).filename().string();
    // The version stamp holds a number rather than records, so it is worded apart and returns
    // before the record listing.
    if (strName == camerapaths::kVersionFileName) {
        // The version is a 32-bit number, so a file of fewer than four bytes cannot hold one and
        // firstWord is not shown.
        if (stFile.bytes >= 4)
            say("  %s  %zu bytes  version %u", strName.c_str(), stFile.bytes, static_cast<uint32_t>(stFile.firstWord));
        else
            say("  %s  %zu bytes  (too short for a version)", strName.c_str(), stFile.bytes);
        return;
    }
    say("  %s  %zu bytes  %zu records%s", strName.c_str(), stFile.bytes, stFile.records.size(),
        stFile.tornTail() ? " and a torn tail" : "");
    // Puts the records back into the parameter string form, such as "(5,1)(6,0)", so that sayPairs
    // can break them into lines.
    std::string strPairs;
    for (const auto& stRecord : stFile.records)
        strPairs += "(" + std::to_string(stRecord.first) + "," + std::to_string(stRecord.second) + ")";
    sayPairs(strPairs, "    ");
}

void Simulator::restart(const Command& p_stCmd, Outcome& p_stOut) {
    say("restart: uinit and destroy %d controller(s), then construct and init them again", channelCount());
    // The controllers go down first, before the sensor and the video module are replaced.
    takeDown();
    forgetLogs();
    std::string strError;
    // Keeping the sensor also keeps the present video module; only the other branch builds a new
    // one.
    if (p_stCmd.sub == SubCommand::KeepSensor) {
        say("restart: the simulated sensor keeps its state (values, failures, day/night)");
    } else {
        say("restart: as a reboot: the simulated sensor and the video module start from the profile's initial "
            "state; the host root's files stay");
        m_pVideo.reset(new RecordingVideoModule());
        // A failure returns before bringUp, so the controllers stay down.
        if (!loadSensor(strError)) {
            bad(p_stOut, "restart: " + strError);
            return;
        }
    }
    // Both branches come through here: the module configurations are read again before each
    // bringUp, even when the sensor kept its state.
    if (!readModuleConfigs(strError)) {
        bad(p_stOut, "restart: " + strError);
        return;
    }
    p_stOut.result = boolResult(bringUp(), "init");
}

void Simulator::keys(const Command& p_stCmd, Outcome&) {
    const std::string& strFilterText = p_stCmd.text;
    const std::vector<KeyRow> vecRows = keyRows(styleOf(m_nChannel));
    // Filter and rows are both lowered, so "IRIS" finds "iris"; the heading still shows the filter
    // as typed.
    const std::string strFilter = lowered(strFilterText);
    size_t nShown = 0;
    say("keys of channel %d%s: key, map name, style name, handler, page", m_nChannel,
        filterText(strFilterText).c_str());
    for (const KeyRow& stRow : vecRows) {
        // All columns are joined into one text, so the filter can match any of them, and parts of
        // numbers too: "15" also finds key 153.
        const std::string strAll = lowered(std::to_string(stRow.key) + " " + stRow.mapName + " " + stRow.styleName +
                                           " " + stRow.handler + " " + stRow.page);
        if (!strFilter.empty() && strAll.find(strFilter) == std::string::npos) continue;
        say("  %5d  %-31s %-28s %-20s %s", stRow.key, stRow.mapName.c_str(), stRow.styleName.c_str(),
            stRow.handler.c_str(), stRow.page.c_str());
        ++nShown;
    }
    say("%zu of %zu keys", nShown, vecRows.size());
}

// Every key of the map, then the style's keys the map does not hold.
std::vector<Simulator::KeyRow> Simulator::keyRows(const StyleKeys& p_objStyle) {
    std::vector<KeyRow> vecRows;
    // Words the page column: "-" for a key the style lacks, otherwise "hidden" or "shown",
    // followed by the allowed values if there are any.
    auto pageOf = [](const StyleParam* p_pParam) {
        if (p_pParam == nullptr) return std::string("-");
        const std::string strAllowed = p_pParam->allowed();
        return std::string(p_pParam->hidden() ? "hidden" : "shown") + (strAllowed.empty() ? "" : ", " + strAllowed);
    };
    for (const MapKey& stKey : mapKeys()) {
        // Null when the style does not describe the key; the row is still listed, with "-" as
        // style name and page.
        const StyleParam* pParam = p_objStyle.find(stKey.key);
        vecRows.push_back(KeyRow{stKey.key, stKey.name, pParam != nullptr ? pParam->name : "-",
                                 stKey.handler.empty() ? "none (stored only)" : stKey.handler, pageOf(pParam)});
    }
    // Keys already listed from the map are skipped. Comparing addresses keeps only the entry find
    // returns, so a key that the style holds twice gives one row. The loop must therefore go by
    // reference, as a copy would never match.
    for (const StyleParam& stParam : p_objStyle.params())
        if (findMapKey(stParam.key) == nullptr && p_objStyle.find(stParam.key) == &stParam)
            vecRows.push_back(KeyRow{stParam.key, "-", stParam.name,
                                     "none (sent as IA command " + std::to_string(stParam.key) + ")", pageOf(&stParam)});
    return vecRows;
}

unsigned Simulator::waitMillis(unsigned p_nMillis) {
    // The steady clock does not jump when the system time is changed, so the wait keeps its
    // length.
    auto objStart = std::chrono::steady_clock::now();
    auto objEnd = objStart + std::chrono::milliseconds(p_nMillis);
    auto objNow = objStart;
    while (!g_bInterrupted.load() && objNow < objEnd) {
        auto objLeft = std::chrono::duration_cast<std::chrono::milliseconds>(objEnd - objNow);
        // Sleeps at most 20 ms at a time, so that an interrupt is noticed soon instead of at the
        // end of a long wait.
        std::this_thread::sleep_for(std::min(objLeft, std::chrono::milliseconds(20)));
        objNow = std::chrono::steady_clock::now();
    }
    // A wait that ran its course reports the time asked for, not the overshoot: 50 ms that ended
    // at 53 returns 50. An interrupted one returns the elapsed time below, which is 0 if the flag
    // was already set at the start.
    if (objNow >= objEnd) return p_nMillis;
    return static_cast<unsigned>(std::chrono::duration_cast<std::chrono::milliseconds>(objNow - objStart).count());
}

}  // namespace sensorsim
