// The expect commands: what a regression script asserts about the selected
// channel, each compared through the library's interface, the IA stand-in's
// call log, the video module's notifications or the scheme files on disk.
#include <fnmatch.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "ISensorController.h"
#include "SchemeFiles.h"
#include "Simulator.h"

namespace sensorsim {

namespace {

// The sensor thread reads the day/night state once a second under the
// day/night rule; those reads are left out of "expect ialog" unless an item
// asks for them.
const char kDayNightPoll[] = "get:153";
// How often a value that may still change is looked at again.
const auto kPollInterval = std::chrono::milliseconds(20);

// A set has no prefix, so the usual call reads simply "34=60", while a read of the same command
// becomes "get:34". Options not listed here share one prefix.
const char* optionPrefix(int p_nOpt) {
    switch (p_nOpt) {
    case IA_CMD_OPT_SET: return "";
    case IA_CMD_OPT_GET: return "get:";
    case IA_CMD_OPT_GET_PARAM_RNAGE: return "range:";
    case IA_CMD_OPT_CORRECT_PARAM: return "correct:";
    case IA_CMD_OPT_GET_EXEC_STATUS: return "status:";
    default: return "opt?:";
    }
}

// The pattern is a shell wildcard and must cover the whole text: "34=*" matches "34=60", but "34"
// alone does not.
bool matches(const std::string& p_strPattern, const std::string& p_strText) {
    return fnmatch(p_strPattern.c_str(), p_strText.c_str(), 0) == 0;
}

// The items against the words, one by one and all of them.
bool sequenceMatches(const std::vector<std::string>& p_vecPatterns, const std::vector<std::string>& p_vecWords) {
    // The sizes must agree before the loop may index both lists. It also makes one call too many
    // or too few a failure, while two empty lists match, which is how a script asserts that
    // nothing happened.
    if (p_vecPatterns.size() != p_vecWords.size()) return false;
    for (size_t i = 0; i < p_vecWords.size(); ++i)
        if (!matches(p_vecPatterns[i], p_vecWords[i])) return false;
    return true;
}

// An empty list gives p_szNone, so a message never has a blank where the expected or found items
// belong.
std::string joined(const std::vector<std::string>& p_vecWords, const char* p_szNone) {
    if (p_vecWords.empty()) return p_szNone;
    std::string strText;
    for (const std::string& strWord : p_vecWords) strText += (strText.empty() ? "" : " ") + strWord;
    return strText;
}

// Evaluates p_fnHolds until it holds, the time is up or the run is interrupted.
template <class Check>
bool holdsWithin(unsigned p_nMillis, Check p_fnHolds) {
    const auto objEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(p_nMillis);
    // The condition is evaluated before the time is tested, so 0 ms means exactly one look. After
    // the last sleep it is evaluated once more, so a value that arrives just before the end still
    // counts.
    while (!p_fnHolds()) {
        if (g_bInterrupted.load() || std::chrono::steady_clock::now() >= objEnd) return false;
        std::this_thread::sleep_for(kPollInterval);
    }
    return true;
}

std::string withinText(unsigned p_nMillis) {
    if (p_nMillis == 0) return std::string();
    // Adding 1000 and dropping the first digit keeps the leading zeros of the milliseconds: 1050
    // gives 50, then "1050", then "050", so the text is " within 1.050 s". For 2000 the fraction
    // is left out: " within 2 s".
    return " within " + std::to_string(p_nMillis / 1000) +
           (p_nMillis % 1000 != 0 ? "." + std::to_string(1000 + p_nMillis % 1000).substr(1) : "") + " s";
}

}  // namespace

std::string iaCallText(const iasim::Call& p_stCall, size_t p_nMaxWords) {
    std::string strText = std::to_string(p_stCall.cmd);
    // Only a set or a correction shows its data. For the other options the text is the command
    // number alone, even when the call has data.
    const bool bCarriesValue = p_stCall.opt == IA_CMD_OPT_SET || p_stCall.opt == IA_CMD_OPT_CORRECT_PARAM;
    if (!bCarriesValue || p_stCall.data.empty()) return strText;
    // The data is counted in words of four bytes. Data shorter than one word gives 0 here and is
    // shown through value(), like a single word.
    const size_t nWords = p_stCall.data.size() / 4;
    if (nWords <= 1) return strText + "=" + std::to_string(p_stCall.value());
    strText += "={";
    // Longer data is cut at p_nMaxWords: the words 1, 2, 3 with a limit of 2 give "={1,2,...}"
    // after the command number.
    const size_t nShown = std::min(nWords, p_nMaxWords);
    for (size_t i = 0; i < nShown; ++i) strText += (i > 0 ? "," : "") + std::to_string(p_stCall.word(i));
    if (nShown < nWords) strText += ",...";
    return strText + "}";
}

// Passes the full word count as the limit, so an expected item is compared with the whole data and
// never with a shortened text. A result other than 0 is appended: setting 34 to 60 with result -1
// gives "34=60!-1".
std::string iaCallWord(const iasim::Call& p_stCall) {
    std::string strWord = optionPrefix(p_stCall.opt) + iaCallText(p_stCall, p_stCall.data.size() / 4);
    if (p_stCall.result != 0) strWord += "!" + std::to_string(p_stCall.result);
    return strWord;
}

// When the expectation holds, the outcome is left untouched and a line is printed. Otherwise
// nothing is printed here; status and error carry the failure to the caller.
void Simulator::verdict(bool p_bHeld, const std::string& p_strWhat, const std::string& p_strExpected,
                        const std::string& p_strFound, Outcome& p_stOut) {
    if (p_bHeld) {
        say("expect %s on channel %d: holds (%s)", p_strWhat.c_str(), m_nChannel, p_strFound.c_str());
        return;
    }
    p_stOut.status = Status::ExpectationFailed;
    p_stOut.error = "expect " + p_strWhat + " on channel " + std::to_string(m_nChannel) + " failed: expected " +
                    p_strExpected + ", found " + p_strFound;
}

// The handlers use values, items and text without checking them, so the command must arrive with
// those its sub-command needs. Any other sub-command leaves the outcome unchanged.
void Simulator::expect(const Command& p_stCmd, Outcome& p_stOut) {
    switch (p_stCmd.sub) {
    case SubCommand::Get: expectGet(p_stCmd, p_stOut); return;
    case SubCommand::Scheme: expectScheme(p_stCmd, p_stOut); return;
    case SubCommand::File: expectFile(p_stCmd, p_stOut); return;
    case SubCommand::IaLog: expectIaLog(p_stCmd, p_stOut); return;
    case SubCommand::Video: expectVideo(p_stCmd, p_stOut); return;
    case SubCommand::Result: expectResult(p_stCmd, p_stOut); return;
    default: return;
    }
}

void Simulator::expectGet(const Command& p_stCmd, Outcome& p_stOut) {
    const int nKey = p_stCmd.values[0];
    const int nWanted = p_stCmd.values[1];
    std::string strFound;
    // The lambda writes strFound on each look, so a failure reports the value of the last one.
    // Capturing by reference works because holdsWithin has finished with the lambda when it
    // returns.
    const bool bHeld = holdsWithin(p_stCmd.millis, [&]() {
        int nValue = 0;
        const bool bRead = m_objOps.getOne(m_nChannel, nKey, nValue);
        strFound = bRead ? std::to_string(nValue) : "no value (getParameter failed)";
        return bRead && nValue == nWanted;
    });
    verdict(bHeld, "get " + describeKey(nKey, &styleOf(m_nChannel)) + withinText(p_stCmd.millis),
            std::to_string(nWanted), strFound, p_stOut);
}

void Simulator::expectScheme(const Command& p_stCmd, Outcome& p_stOut) {
    // Keeps the scheme seen last, which the message then reports as found.
    int nScheme = -1;
    const bool bHeld = holdsWithin(p_stCmd.millis, [&]() {
        nScheme = currentScheme(m_nChannel);
        return nScheme == p_stCmd.values[0];
    });
    verdict(bHeld, "scheme" + withinText(p_stCmd.millis), std::to_string(p_stCmd.values[0]), std::to_string(nScheme),
            p_stOut);
}

void Simulator::expectFile(const Command& p_stCmd, Outcome& p_stOut) {
    const int nScheme = p_stCmd.values[0];
    const int nKey = p_stCmd.values[1];
    // Two values, scheme and key, ask that the key has no record; a third is the value the record
    // must have.
    const bool bWantAbsent = p_stCmd.valueCount == 2;
    const std::string strPath = schemeFileOf(m_nChannel, nScheme);
    const SchemeFile stFile = readSchemeFile(strPath);
    int nValue = 0;
    const bool bHas = stFile.valueOf(nKey, nValue);
    // A missing file is reported ahead of a missing record, so the message names the actual cause.
    const std::string strFound = !stFile.present ? "no file " + strPath
                                 : bHas          ? std::to_string(nValue)
                                                 : "no record of key " + std::to_string(nKey);
    // Only the file name goes into the message. For a path without a slash, rfind gives npos, and
    // adding 1 wraps it to 0, which keeps the whole path.
    const std::string strWhat =
        "file " + strPath.substr(strPath.rfind('/') + 1) + " key " + describeKey(nKey, &styleOf(m_nChannel));
    // values[2] is read only when a value is wanted, as only then was it given. Absence is judged
    // by the record, not by whether the file exists.
    verdict(bWantAbsent ? !bHas : bHas && nValue == p_stCmd.values[2], strWhat,
            bWantAbsent ? "no record of key " + std::to_string(nKey) : std::to_string(p_stCmd.values[2]), strFound,
            p_stOut);
}

void Simulator::expectIaLog(const Command& p_stCmd, Outcome& p_stOut) {
    // An item asks for the polls if its pattern matches them, so "get:*" or "*" does so as well.
    // Every poll then stays in the list and needs an item of its own.
    const bool bPolls = std::any_of(p_stCmd.items.begin(), p_stCmd.items.end(),
                                    [](const std::string& p_strItem) { return matches(p_strItem, kDayNightPoll); });
    std::vector<std::string> vecWords;
    for (const iasim::Call& stCall : takeCalls(iaIndex(m_nChannel))) {
        std::string strWord = iaCallWord(stCall);
        // The comparison is exact: a poll with a result other than 0 has a "!" suffix and
        // therefore stays in the list.
        if (bPolls || strWord != kDayNightPoll) vecWords.push_back(strWord);
    }
    verdict(sequenceMatches(p_stCmd.items, vecWords), "ialog", joined(p_stCmd.items, "no IA calls"),
            joined(vecWords, "no IA calls"), p_stOut);
}

// Each notification becomes "key=value" and is compared in order. There is no waiting, so a script
// has to let the change happen first.
void Simulator::expectVideo(const Command& p_stCmd, Outcome& p_stOut) {
    std::vector<std::string> vecWords;
    for (const RecordingVideoModule::Notification& stNote : takeNotifications(videoChannel(m_nChannel)))
        vecWords.push_back(std::to_string(stNote.key) + "=" + std::to_string(stNote.value));
    verdict(sequenceMatches(p_stCmd.items, vecWords), "video", joined(p_stCmd.items, "no notifications"),
            joined(vecWords, "no notifications"), p_stOut);
}

void Simulator::expectResult(const Command& p_stCmd, Outcome& p_stOut) {
    const LibraryResult& stLast = m_stLastResult;
    const std::string& strWanted = p_stCmd.text;
    bool bHeld = false;
    // Without a library result nothing holds, not even "failed". The words ok and failed look at
    // the failure flag of either kind of result, whereas true and false need a Bool: an Int of 1
    // does not satisfy "true".
    if (stLast.kind == LibraryResult::Kind::None)
        bHeld = false;
    else if (strWanted == "ok" || strWanted == "failed")
        bHeld = stLast.failed == (strWanted == "failed");
    else if (strWanted == "true" || strWanted == "false")
        bHeld = stLast.kind == LibraryResult::Kind::Bool && (stLast.value != 0) == (strWanted == "true");
    else {
        int nWanted = 0;
        // A wanted text that is no number fails here, before the initial 0 of nWanted could be
        // compared with the result.
        bHeld = stLast.kind == LibraryResult::Kind::Int && parseInt(strWanted, nWanted) && stLast.value == nWanted;
    }
    // Names the previous command when there is no result, so the script's author sees which line
    // gave none.
    const std::string strFound = stLast.kind == LibraryResult::Kind::None
                                     ? "no library result (the previous command, " +
                                           (m_strLastCommand.empty() ? std::string("none") : m_strLastCommand) +
                                           ", has none)"
                                     : stLast.text();
    verdict(bHeld, "result", strWanted, strFound, p_stOut);
}

}  // namespace sensorsim
