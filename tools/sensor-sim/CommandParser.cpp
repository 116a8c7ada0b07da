/*
 * Turns one line of console or script text into a checked command, or into an error message that
 * names the problem. A line is split into words, the first word is looked up in a static command
 * table, and the remaining words are checked against the rules for that command's id, which fill
 * in numbers, text or a sub-command. Most argument checks hand back a whole failure result, which
 * replaces whatever had been filled in so far, so a caller has to return as soon as one of them
 * reports false. Parameter strings, id lists and key names are rewritten here into one plain
 * decimal form. The help texts come from the same table, so a command's usage reads the same in
 * help and in its error messages. Nothing is kept between calls.
 */
#include "CommandParser.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace sensorsim {

namespace {

// One row of the command table. The name is what the user types, the id selects the branch in
// parseArgs, and the usage text is appended to the command's error messages as well as shown in
// help.
struct CommandSpec {
    const char* name;
    CommandId id;
    const char* usage;
    const char* summary;
};

// The command table, in the order of the help text.
const CommandSpec kCommands[] = {
    {"help", CommandId::Help, "help [COMMAND]", "list the commands, or show one command's usage"},
    {"quit", CommandId::Quit, "quit", "uinit and destroy the controllers and leave (also: exit)"},
    {"echo", CommandId::Echo, "echo [TEXT...]", "print a line (narration in scripts)"},
    {"channels", CommandId::Channels, "channels",
     "list the channels: status, scheme, mode, rule, thermal, lens, day/night"},
    {"channel", CommandId::Channel, "channel [N]", "select channel N (1-based), or show the selected one"},
    {"set", CommandId::Set, "set (KEY,VALUE)... [nosave] | set KEY VALUE [nosave]",
     "setParameters on the selected channel; nosave applies without storing in the scheme"},
    {"get", CommandId::Get, "get (KEY,...) | get KEY...", "getParameters on the selected channel"},
    {"all", CommandId::All, "all", "getAllParameters: the whole current set"},
    {"scheme", CommandId::Scheme, "scheme [N]", "setParamScheme(N), or show the current scheme"},
    {"mode", CommandId::Mode, "mode [N]", "setParamMode(N) (0 stops automatic switching), or show the mode"},
    {"flush", CommandId::Flush, "flush", "store the current scheme in its file"},
    {"restore", CommandId::Restore, "restore KEY", "apply the stored value of KEY again"},
    {"revert", CommandId::Revert, "revert", "resetToLastParameters: apply the current scheme's file again"},
    {"reset", CommandId::Reset, "reset", "resetParameters: factory reset of the channel"},
    {"mirror", CommandId::Mirror, "mirror N", "setMirrorMode(N): set the mirror code and flush"},
    {"style", CommandId::Style, "style [FILE]", "getUIStyleFile to the screen, or into FILE"},
    {"range", CommandId::Range, "range KEY", "getSensorParamRange: default and allowed values"},
    {"zoom", CommandId::Zoom, "zoom in|out|set POS|get", "zoomIn, zoomOut, setZoomValue, getZoomValue"},
    {"focus", CommandId::Focus, "focus far|near|set POS|get|mode [N]",
     "focusFar, focusNear, setFocusValue, getFocusValue, setFocusMode/getFocusMode"},
    {"iris", CommandId::Iris, "iris up|down|set VALUE|get", "irisUp, irisDown, setIrisValue, getIrisValue"},
    {"shutter", CommandId::Shutter, "shutter up|down|set INDEX|get",
     "shutterUp, shutterDown, setShutterValue, getShutterValue"},
    {"daynight", CommandId::DayNight, "daynight day|night",
     "the simulated sensor's day/night state for the selected channel"},
    {"time", CommandId::Time, "time [HH:MM|real]", "fix the device clock, go back to the system clock, or show it"},
    {"wait", CommandId::Wait, "wait SECONDS", "let the sensor threads run (real time, decimals allowed, at most 3600)"},
    {"ialog", CommandId::IaLog, "ialog", "IA library calls since the last look"},
    {"video", CommandId::Video, "video", "video module notifications since the last look"},
    {"fail", CommandId::Fail, "fail CMD [OPT [RESULT]] | fail clear",
     "make the IA library refuse CMD on the selected channel (OPT: set get range correct status any or a number; "
     "RESULT default -1)"},
    {"debug", CommandId::Debug, "debug LEVEL [ASSERT] | debug off",
     "write /tmp/Debug.sign (trace level; non-zero ASSERT aborts on a failed check), or remove it"},
    {"files", CommandId::Files, "files [FILTER]", "the scheme files on disk with their records decoded"},
    {"restart", CommandId::Restart, "restart [--keep-sensor]",
     "reboot: uinit and destroy every channel, the simulated sensor and the video module back to their "
     "initial state, then construct and init again (--keep-sensor: the sensor keeps its state)"},
    {"keys", CommandId::Keys, "keys [FILTER]",
     "the keys by number and name: map name, style name, handler, shown on the selected channel's page"},
    {"expect", CommandId::Expect,
     "expect get KEY VALUE [within S] | expect scheme N [within S] | expect file SCHEME KEY VALUE|none | "
     "expect ialog [CALL...] | expect video [KEY=VALUE...] | expect result N|true|false|ok|failed",
     "check the selected channel; a failed expectation stops a script (exit 1) unless --keep-going. A CALL as "
     "expect shows what it found: 34=60, 145={1,2,3}, get:153, range:49, 34=11!-1 (answered -1); * ? [...] match"},
};

// A second spelling of a command. The name must be spelled exactly as in kCommands, because
// findSpec replaces the alias first and then searches the table with the result.
struct Alias {
    const char* alias;
    const char* name;
};
const Alias kAliases[] = {{"exit", "quit"}, {"?", "help"}};

// Looks a command up by exact, case-sensitive comparison and returns null when there is none. The
// pointer refers to the static table, so callers may keep it without owning it. Typing "?" becomes
// "help" before the search, so its errors and usage carry the name "help".
const CommandSpec* findSpec(const std::string& p_strName) {
    std::string strName = p_strName;
    for (const Alias& stAlias : kAliases)
        if (strName == stAlias.alias) strName = stAlias.name;
    for (const CommandSpec& stSpec : kCommands)
        if (strName == stSpec.name) return &stSpec;
    return nullptr;
}

// Long texts (a request body, say) are cut: a message names the fault, not the text.
std::string quoted(const std::string& p_strText) {
    // The limit counts bytes of the raw text, and the cut is made before printable() escapes it,
    // so an escape such as \x0a is not split in the middle. A text of 75 bytes shows its first 60,
    // then the dots and "(75 bytes)".
    const size_t kShown = 60;
    if (p_strText.size() <= kShown) return "\"" + printable(p_strText) + "\"";
    return "\"" + printable(p_strText.substr(0, kShown)) + "...\" (" + std::to_string(p_strText.size()) + " bytes)";
}

// Builds the failure of one command: the problem, then its usage.
ParseResult failure(const CommandSpec& p_stSpec, const std::string& p_strProblem) {
    ParseResult stResult;
    stResult.ok = false;
    // For "mirror" without an argument this gives "mirror: expected 1 argument, got 0; usage:
    // mirror N".
    stResult.error = std::string(p_stSpec.name) + ": " + p_strProblem + "; usage: " + p_stSpec.usage;
    return stResult;
}

// Adds the "s" for every count but one, zero included: "0 values", "1 value", "2 values".
std::string plural(size_t p_nCount, const char* p_szWord) {
    return std::to_string(p_nCount) + " " + p_szWord + (p_nCount == 1 ? "" : "s");
}

// Checks the number of arguments; fills p_stOut with the failure when wrong.
bool countIs(const CommandSpec& p_stSpec, size_t p_nGot, size_t p_nMin, size_t p_nMax, ParseResult& p_stOut) {
    // Both bounds are inclusive, and p_stOut is left alone when the count fits.
    if (p_nGot >= p_nMin && p_nGot <= p_nMax) return true;
    std::string strExpected;
    // Equal bounds name the exact number; otherwise the message names the bound that was broken.
    // "set" accepts 1 to 3, so four arguments give "expected at most 3 arguments, got 4".
    if (p_nMin == p_nMax)
        strExpected = p_nMin == 0 ? "no arguments" : plural(p_nMin, "argument");
    else if (p_nGot < p_nMin)
        strExpected = "at least " + plural(p_nMin, "argument");
    else
        strExpected = "at most " + plural(p_nMax, "argument");
    p_stOut = failure(p_stSpec, "expected " + strExpected + ", got " + std::to_string(p_nGot));
    return false;
}

// Reads an integer for the command parsers and words the failure. On failure p_nValue keeps its
// old value, because parseInt writes only on success; p_stOut is replaced as a whole.
bool numberOrFail(const CommandSpec& p_stSpec, const std::string& p_strText, const char* p_szWhat, int& p_nValue,
                  ParseResult& p_stOut) {
    if (parseInt(p_strText, p_nValue)) return true;
    // parseInt says only that it failed, so the text is looked at again to tell a number that is
    // too large from one that is malformed. "2147483648" consists of digits and is reported as out
    // of range, while "12a" and a lone "-" are reported as malformed.
    size_t nDigits = (!p_strText.empty() && (p_strText[0] == '-' || p_strText[0] == '+')) ? 1 : 0;
    bool bAllDigits = p_strText.size() > nDigits &&
                      p_strText.find_first_not_of("0123456789", nDigits) == std::string::npos;
    if (bAllDigits)
        p_stOut = failure(p_stSpec, std::string(p_szWhat) + " " + quoted(p_strText) +
                                        " out of range (-2147483648 to 2147483647)");
    else
        p_stOut = failure(p_stSpec, std::string("malformed ") + p_szWhat + " " + quoted(p_strText) +
                                        " (expected a decimal integer)");
    return false;
}

// The cast matters: isalpha is undefined for negative values, which a plain char can have for
// bytes above 0x7f.
bool isNameStart(char p_c) { return isalpha(static_cast<unsigned char>(p_c)) || p_c == '_'; }

// A key given as a number or, through p_pNames, as a name.
bool keyOrFail(const CommandSpec& p_stSpec, const std::string& p_strText, const KeyNames* p_pNames, int& p_nKey,
               ParseResult& p_stOut) {
    // The first character decides. A letter or underscore means a name, and anything else, empty
    // text included, goes to the number parser and gets its message.
    if (p_strText.empty() || !isNameStart(p_strText[0]))
        return numberOrFail(p_stSpec, p_strText, "key", p_nKey, p_stOut);
    // The message is set before the lookup so that there is one even when no name table was
    // passed. keyOf is handed the same string.
    std::string strProblem = "unknown key name " + quoted(p_strText);
    if (p_pNames != nullptr && p_pNames->keyOf(p_strText, p_nKey, strProblem)) return true;
    p_stOut = failure(p_stSpec, strProblem);
    return false;
}

// Reads an integer at p_nPos of p_strText (optional sign, digits), advancing
// p_nPos. False when there is none or it does not fit an int.
bool scanInt(const std::string& p_strText, size_t& p_nPos, int& p_nValue) {
    // The scan works on a copy of the position. If it fails, p_nPos still points at the start of
    // the number, which is the place the callers report: in "(6x,1)" that is position 2, counted
    // from 1.
    size_t nStart = p_nPos;
    size_t nPos = p_nPos;
    if (nPos < p_strText.size() && (p_strText[nPos] == '-' || p_strText[nPos] == '+')) ++nPos;
    size_t nDigits = nPos;
    while (nPos < p_strText.size() && isdigit(static_cast<unsigned char>(p_strText[nPos]))) ++nPos;
    if (nPos == nDigits) return false;
    // "6x" or "1.5" is a malformed number, not a number followed by text.
    if (nPos < p_strText.size() && (isalnum(static_cast<unsigned char>(p_strText[nPos])) || p_strText[nPos] == '.'))
        return false;
    // The characters are known to be an optional sign and digits by now, so what parseInt can
    // still refuse is a value outside the int range.
    if (!parseInt(p_strText.substr(nStart, nPos - nStart), p_nValue)) return false;
    p_nPos = nPos;
    return true;
}

// Leaves the position at the first non-blank character or at the end of the text. Callers must
// therefore test for the end before they read a character.
void skipBlanks(const std::string& p_strText, size_t& p_nPos) {
    while (p_nPos < p_strText.size() && isspace(static_cast<unsigned char>(p_strText[p_nPos]))) ++p_nPos;
}

}  // namespace

// Reads "(KEY,VALUE)" groups written one after another, with blanks allowed between all the parts.
// " (34, 60) (6,1)" gives the pairs 34,60 and 6,1. Order and duplicates are kept. When it returns
// false, p_vecPairs holds the pairs read before the error, so its content should be used only
// after true.
bool parseParameterPairs(const std::string& p_strText, std::vector<std::pair<int, int>>& p_vecPairs,
                         std::string& p_strProblem) {
    size_t nPos = 0;
    p_vecPairs.clear();
    skipBlanks(p_strText, nPos);
    // At the top of each round the position is on a non-blank character, because blanks were
    // skipped before the loop and after every pair. Without that, trailing blanks would be
    // reported as a missing "(".
    while (nPos < p_strText.size()) {
        if (p_strText[nPos] != '(') {
            p_strProblem = "malformed parameter string " + quoted(p_strText) + ": expected \"(\" at position " +
                           std::to_string(nPos + 1);
            return false;
        }
        ++nPos;
        int nKey = 0;
        int nValue = 0;
        skipBlanks(p_strText, nPos);
        if (!scanInt(p_strText, nPos, nKey)) {
            p_strProblem = "malformed number in parameter string " + quoted(p_strText) + " at position " +
                           std::to_string(nPos + 1) + " (expected a decimal key)";
            return false;
        }
        skipBlanks(p_strText, nPos);
        // The end test comes first because the text may stop right after the key. For "(34" the
        // reported position is 4, one past the last character.
        if (nPos >= p_strText.size() || p_strText[nPos] != ',') {
            p_strProblem = "malformed parameter string " + quoted(p_strText) + ": expected \",\" at position " +
                           std::to_string(nPos + 1);
            return false;
        }
        ++nPos;
        skipBlanks(p_strText, nPos);
        if (!scanInt(p_strText, nPos, nValue)) {
            p_strProblem = "malformed number in parameter string " + quoted(p_strText) + " at position " +
                           std::to_string(nPos + 1) + " (expected a decimal value)";
            return false;
        }
        skipBlanks(p_strText, nPos);
        if (nPos >= p_strText.size() || p_strText[nPos] != ')') {
            p_strProblem = "malformed parameter string " + quoted(p_strText) + ": expected \")\" at position " +
                           std::to_string(nPos + 1);
            return false;
        }
        ++nPos;
        skipBlanks(p_strText, nPos);
        p_vecPairs.emplace_back(nKey, nValue);
    }
    // Text that is empty or all blanks does not enter the loop and is refused here, so a true
    // result means at least one pair.
    if (p_vecPairs.empty()) {
        p_strProblem = "empty parameter string (expected (KEY,VALUE) pairs)";
        return false;
    }
    return true;
}

// Writes the pairs without blanks, plus signs or leading zeros, so "( +6, 01 )" read by
// parseParameterPairs comes back as "(6,1)".
std::string parameterString(const std::vector<std::pair<int, int>>& p_vecPairs) {
    std::string strText;
    for (const std::pair<int, int>& stPair : p_vecPairs)
        strText += "(" + std::to_string(stPair.first) + "," + std::to_string(stPair.second) + ")";
    return strText;
}

// Checks and normalises in one step. p_strCanonical is written only when the whole text was valid.
bool parseParameterString(const std::string& p_strText, std::string& p_strCanonical, std::string& p_strProblem) {
    std::vector<std::pair<int, int>> vecPairs;
    if (!parseParameterPairs(p_strText, vecPairs, p_strProblem)) return false;
    p_strCanonical = parameterString(vecPairs);
    return true;
}

// Reads a single "(KEY,KEY,...)" group, so "( 34, +60 )" becomes "(34,60)". The canonical text is
// built while reading and is incomplete when the function returns false.
bool parseIdList(const std::string& p_strText, std::string& p_strCanonical, std::string& p_strProblem) {
    size_t nPos = 0;
    skipBlanks(p_strText, nPos);
    if (nPos >= p_strText.size() || p_strText[nPos] != '(') {
        p_strProblem = "malformed id list " + quoted(p_strText) + ": expected \"(\"";
        return false;
    }
    ++nPos;
    p_strCanonical = "(";
    for (int nItem = 0;; ++nItem) {
        int nKey = 0;
        skipBlanks(p_strText, nPos);
        // A number is required after "(" and after every comma, so both "()" and "(34,)" fail
        // here.
        if (!scanInt(p_strText, nPos, nKey)) {
            p_strProblem = "malformed number in id list " + quoted(p_strText) + " at position " +
                           std::to_string(nPos + 1) + " (expected a decimal key)";
            return false;
        }
        // The comma goes in front of every key but the first, which leaves none before the closing
        // bracket.
        if (nItem > 0) p_strCanonical += ",";
        p_strCanonical += std::to_string(nKey);
        skipBlanks(p_strText, nPos);
        if (nPos < p_strText.size() && p_strText[nPos] == ',') {
            ++nPos;
            continue;
        }
        if (nPos < p_strText.size() && p_strText[nPos] == ')') {
            ++nPos;
            break;
        }
        p_strProblem = "malformed id list " + quoted(p_strText) + ": expected \",\" or \")\" at position " +
                       std::to_string(nPos + 1);
        return false;
    }
    // Only blanks may follow the bracket. A second group, which a parameter string allows, is an
    // error in an id list.
    skipBlanks(p_strText, nPos);
    if (nPos != p_strText.size()) {
        p_strProblem = "malformed id list " + quoted(p_strText) + ": text after \")\"";
        return false;
    }
    p_strCanonical += ")";
    return true;
}

namespace {

// "SECONDS" with at most three decimals, 0 to 3600.
bool parseSeconds(const std::string& p_strText, unsigned& p_nMillis) {
    // Works in integers, so no decimal is rounded: "1.5" gives 1500, ".25" gives 250 and "5."
    // gives 5000. A sign or a blank is refused, and p_nMillis is written only on success.
    size_t nPos = 0;
    unsigned long nWhole = 0;
    size_t nDigits = 0;
    while (nPos < p_strText.size() && isdigit(static_cast<unsigned char>(p_strText[nPos]))) {
        nWhole = nWhole * 10 + static_cast<unsigned long>(p_strText[nPos] - '0');
        // Leaving as soon as the limit is passed also keeps a very long run of digits from
        // overflowing nWhole.
        if (nWhole > 3600) return false;
        ++nPos;
        ++nDigits;
    }
    unsigned long nFraction = 0;
    if (nPos < p_strText.size() && p_strText[nPos] == '.') {
        ++nPos;
        int nPlaces = 0;
        while (nPos < p_strText.size() && isdigit(static_cast<unsigned char>(p_strText[nPos]))) {
            if (++nPlaces > 3) return false;
            nFraction = nFraction * 10 + static_cast<unsigned long>(p_strText[nPos] - '0');
            ++nPos;
            ++nDigits;
        }
        // Pads the fraction to three places so that it counts milliseconds. For "1.5" the fraction
        // is 5 after one place, and two more rounds make it 500.
        for (; nPlaces < 3; ++nPlaces) nFraction *= 10;
    }
    // The digit count covers both sides of the point, which refuses a lone "." as well as empty
    // text. The position test refuses anything after the number, such as "5s".
    if (nDigits == 0 || nPos != p_strText.size()) return false;
    unsigned long nMillis = nWhole * 1000 + nFraction;
    // The earlier check looked at whole seconds only, so "3600.001" gets this far and is stopped
    // here.
    if (nMillis > 3600000UL) return false;
    p_nMillis = static_cast<unsigned>(nMillis);
    return true;
}

}  // namespace

// Accepts one or two digits for the hour and exactly two for the minute. In "7:05" the colon is at
// index 1 and the size is 4, giving 7 and 5. The outputs are written before the range check, so
// "24:00" returns false but leaves 24 in p_nHour.
bool parseClock(const std::string& p_strText, int& p_nHour, int& p_nMinute) {
    size_t nColon = p_strText.find(':');
    if (nColon == std::string::npos || nColon == 0 || nColon > 2 || p_strText.size() != nColon + 3) return false;
    // With digits required everywhere but at the first colon, atoi below cannot meet a sign, a
    // blank or a second colon, and two digits cannot overflow.
    for (size_t i = 0; i < p_strText.size(); ++i)
        if (i != nColon && !isdigit(static_cast<unsigned char>(p_strText[i]))) return false;
    p_nHour = atoi(p_strText.substr(0, nColon).c_str());
    p_nMinute = atoi(p_strText.substr(nColon + 1).c_str());
    return p_nHour <= 23 && p_nMinute <= 59;
}

namespace {

// One allowed sub-command of a command. The pair minArgs and maxArgs is 0,0 for no number, 1,1 for
// a required one and 0,1 for an optional one.
struct SubSpec {
    const char* word;
    SubCommand sub;
    size_t minArgs;  // arguments after the sub-command word
    size_t maxArgs;
};

// Parses "<sub> [N]" for the lens, iris and shutter commands.
ParseResult parseSub(const CommandSpec& p_stSpec, const std::vector<std::string>& p_vecArgs, const SubSpec* p_pSubs,
                     size_t p_nSubs) {
    ParseResult stResult;
    if (p_vecArgs.empty()) return failure(p_stSpec, "missing sub-command");
    for (size_t i = 0; i < p_nSubs; ++i) {
        if (p_vecArgs[0] != p_pSubs[i].word) continue;
        size_t nGot = p_vecArgs.size() - 1;
        if (nGot < p_pSubs[i].minArgs || nGot > p_pSubs[i].maxArgs) {
            // The three wordings match the three pairs of bounds used in the tables. A table that
            // allowed more than one value would need new wording here and more reading below,
            // where a single number is taken.
            std::string strExpected = p_pSubs[i].maxArgs == 0 ? "no value" : "one value";
            if (p_pSubs[i].minArgs == 0 && p_pSubs[i].maxArgs == 1) strExpected = "at most one value";
            return failure(p_stSpec, p_vecArgs[0] + " takes " + strExpected + ", got " + std::to_string(nGot));
        }
        stResult.command.id = p_stSpec.id;
        stResult.command.sub = p_pSubs[i].sub;
        if (nGot == 1) {
            // The number is stored inside the same result that receives a failure. That works
            // because the value is not written on failure and the result is then replaced as a
            // whole and returned.
            if (!numberOrFail(p_stSpec, p_vecArgs[1], "number", stResult.command.values[0], stResult))
                return stResult;
            // valueCount tells "focus mode 0" from plain "focus mode": the first has a count of 1,
            // the second keeps the initial count.
            stResult.command.valueCount = 1;
        }
        stResult.ok = true;
        return stResult;
    }
    return failure(p_stSpec, "unknown sub-command " + quoted(p_vecArgs[0]));
}

// Every word from p_nFrom on, joined by single blanks.
std::string joinFrom(const std::vector<std::string>& p_vecWords, size_t p_nFrom) {
    std::string strText;
    for (size_t i = p_nFrom; i < p_vecWords.size(); ++i) {
        if (i > p_nFrom) strText += " ";
        strText += p_vecWords[i];
    }
    return strText;
}

// IA option names of "fail".
struct OptionName {
    // Ties an option word to its number. The table serves the option of "fail" through
    // parseIaOption and the prefix of an expected call in iaCallPattern.
    const char* name;
    int option;
};
const OptionName kOptionNames[] = {{"set", 0}, {"get", 1}, {"range", 2}, {"correct", 3}, {"status", 4},
                                   {"any", kAnyOption}};

// "within SECONDS" at the end of p_vecArgs: removed, its time in p_nMillis.
bool takeWithin(const CommandSpec& p_stSpec, std::vector<std::string>& p_vecArgs, unsigned& p_nMillis,
                ParseResult& p_stOut) {
    // The keyword has to be the last word but one. Without it the arguments and p_nMillis stay as
    // they are, and the result is still true.
    if (p_vecArgs.size() < 2 || p_vecArgs[p_vecArgs.size() - 2] != "within") return true;
    if (!parseSeconds(p_vecArgs.back(), p_nMillis)) {
        p_stOut = failure(p_stSpec, "malformed number of seconds " + quoted(p_vecArgs.back()) +
                                        " after within (expected 0 to 3600, at most three decimals)");
        return false;
    }
    // Dropping both words lets the caller count what is left. The words 34, 60, within, 2.5 become
    // 34, 60 with 2500 in p_nMillis.
    p_vecArgs.resize(p_vecArgs.size() - 2);
    return true;
}

// One expected IA call, "[OPT:]CMD[=VALUE][!RESULT]" with glob characters;
// a set call is written without its option, so "set:" is dropped here.
bool iaCallPattern(const CommandSpec& p_stSpec, const std::string& p_strItem, std::string& p_strPattern,
                   ParseResult& p_stOut) {
    p_strPattern = p_strItem;
    const size_t nColon = p_strItem.find(':');
    if (nColon != std::string::npos) {
        const std::string strOption = p_strItem.substr(0, nColon);
        bool bKnown = false;
        // The option must match a name exactly, so a glob such as "*:34" is refused. The test on
        // the number also leaves out any table entry whose option is negative.
        for (const OptionName& stName : kOptionNames) bKnown = bKnown || (strOption == stName.name && stName.option >= 0);
        if (!bKnown) {
            p_stOut = failure(p_stSpec, "unknown IA option " + quoted(strOption) + " in " + quoted(p_strItem) +
                                            " (expected set, get, range, correct or status)");
            return false;
        }
        // "set:34=60" becomes "34=60", while "get:153" keeps its prefix.
        if (strOption == "set") p_strPattern = p_strItem.substr(nColon + 1);
    }
    // Catches an empty item, "set:" (empty once its prefix is gone) and "get:" (still ending in
    // the colon). A pattern that passes has something after its option.
    if (p_strPattern.empty() || p_strPattern.back() == ':') {
        p_stOut = failure(p_stSpec, "empty IA call in " + quoted(p_strItem));
        return false;
    }
    return true;
}

// The words "expect result" takes besides a decimal integer.
const char* const kResultWords[] = {"true", "false", "ok", "failed"};

// Parses "expect" by its first word and returns straight to the caller of parseArgs. For "get",
// values hold key and value; for "scheme", the scheme number; for "file", scheme, key and value.
// The call and notification patterns go into items, and the expected result into text.
ParseResult parseExpect(const CommandSpec& p_stSpec, const std::vector<std::string>& p_vecArgs,
                        const KeyNames* p_pNames) {
    ParseResult stResult;
    // This is a reference into stResult. When a helper assigns a failure to stResult, the command
    // behind stCmd is replaced too, so each failing step returns at once.
    Command& stCmd = stResult.command;
    stCmd.id = p_stSpec.id;
    if (p_vecArgs.empty()) return failure(p_stSpec, "missing what to expect (get, scheme, file, ialog, video or result)");
    const std::string& strWhat = p_vecArgs[0];
    std::vector<std::string> vecRest(p_vecArgs.begin() + 1, p_vecArgs.end());
    // Checks how many words follow the kind of expectation. On a mismatch it puts the failure into
    // stResult, so callers just return that.
    auto restIs = [&](size_t p_nCount) {
        if (vecRest.size() == p_nCount) return true;
        stResult = failure(p_stSpec, strWhat + " takes " + plural(p_nCount, "value") + ", got " +
                                         std::to_string(vecRest.size()));
        return false;
    };
    if (strWhat == "get") {
        stCmd.sub = SubCommand::Get;
        // The time limit is taken off before the count is checked; the other way round, "within 2"
        // would count as two more values. The || ensures that a bad time keeps its own message.
        if (!takeWithin(p_stSpec, vecRest, stCmd.millis, stResult) || !restIs(2)) return stResult;
        if (!keyOrFail(p_stSpec, vecRest[0], p_pNames, stCmd.values[0], stResult)) return stResult;
        if (!numberOrFail(p_stSpec, vecRest[1], "value", stCmd.values[1], stResult)) return stResult;
        stCmd.valueCount = 2;
    } else if (strWhat == "scheme") {
        stCmd.sub = SubCommand::Scheme;
        if (!takeWithin(p_stSpec, vecRest, stCmd.millis, stResult) || !restIs(1)) return stResult;
        if (!numberOrFail(p_stSpec, vecRest[0], "scheme", stCmd.values[0], stResult)) return stResult;
        stCmd.valueCount = 1;
    } else if (strWhat == "file") {
        stCmd.sub = SubCommand::File;
        if (!restIs(3)) return stResult;
        if (!numberOrFail(p_stSpec, vecRest[0], "scheme", stCmd.values[0], stResult)) return stResult;
        if (!keyOrFail(p_stSpec, vecRest[1], p_pNames, stCmd.values[1], stResult)) return stResult;
        stCmd.valueCount = 2;
        // "none" leaves the count at 2, so the count alone says whether a value is expected:
        // "expect file 1 34 none" has two values, "expect file 1 34 60" has three.
        if (vecRest[2] != "none") {
            if (!numberOrFail(p_stSpec, vecRest[2], "value", stCmd.values[2], stResult)) return stResult;
            stCmd.valueCount = 3;
        }
    } else if (strWhat == "ialog") {
        stCmd.sub = SubCommand::IaLog;
        // With no items the loop does nothing and the command is accepted with an empty list.
        for (const std::string& strItem : vecRest) {
            std::string strPattern;
            if (!iaCallPattern(p_stSpec, strItem, strPattern, stResult)) return stResult;
            stCmd.items.push_back(strPattern);
        }
    } else if (strWhat == "video") {
        stCmd.sub = SubCommand::Video;
        for (const std::string& strItem : vecRest) {
            if (strItem.find('=') == std::string::npos)
                return failure(p_stSpec, "malformed notification " + quoted(strItem) + " (expected KEY=VALUE)");
            stCmd.items.push_back(strItem);
        }
    } else if (strWhat == "result") {
        stCmd.sub = SubCommand::Result;
        if (!restIs(1)) return stResult;
        // The parsed number is thrown away because only its form is checked. The text is kept as
        // typed, so "+5" stays "+5".
        int nDummy = 0;
        bool bWord = false;
        for (const char* szWord : kResultWords) bWord = bWord || vecRest[0] == szWord;
        if (!bWord && !parseInt(vecRest[0], nDummy))
            return failure(p_stSpec, "malformed result " + quoted(vecRest[0]) +
                                         " (expected a decimal integer, true, false, ok or failed)");
        stCmd.text = vecRest[0];
    } else {
        return failure(p_stSpec, "unknown expectation " + quoted(strWhat) +
                                     " (expected get, scheme, file, ialog, video or result)");
    }
    stResult.ok = true;
    return stResult;
}

// Applies the argument rules of one command. Inside the switch a break means the arguments were
// accepted and leads to ok at the end, while each failure returns directly. A new command needs a
// row in kCommands and a branch here.
ParseResult parseArgs(const CommandSpec& p_stSpec, const std::vector<std::string>& p_vecArgs,
                      const KeyNames* p_pNames) {
    ParseResult stResult;
    Command& stCmd = stResult.command;
    stCmd.id = p_stSpec.id;
    const size_t nArgs = p_vecArgs.size();

    switch (p_stSpec.id) {
    case CommandId::Quit:
    case CommandId::Channels:
    case CommandId::All:
    case CommandId::Flush:
    case CommandId::Revert:
    case CommandId::Reset:
    case CommandId::IaLog:
    case CommandId::Video:
        if (!countIs(p_stSpec, nArgs, 0, 0, stResult)) return stResult;
        break;

    case CommandId::Restart:
        if (!countIs(p_stSpec, nArgs, 0, 1, stResult)) return stResult;
        if (nArgs == 1 && p_vecArgs[0] != "--keep-sensor")
            return failure(p_stSpec, "unknown option " + quoted(p_vecArgs[0]));
        // Without the option, sub keeps its initial value, and that is how the two forms of
        // "restart" differ.
        if (nArgs == 1) stCmd.sub = SubCommand::KeepSensor;
        break;

    case CommandId::Expect:
        return parseExpect(p_stSpec, p_vecArgs, p_pNames);

    case CommandId::Echo:
        // The text is put together from words already split, so runs of blanks outside quotes
        // shrink to one and the quotes are gone: echo "a  b"   c gives a  b c, with the inner
        // blanks kept.
        stCmd.text = joinFrom(p_vecArgs, 0);
        break;

    case CommandId::Help:
        if (!countIs(p_stSpec, nArgs, 0, 1, stResult)) return stResult;
        if (nArgs == 1) {
            // The lookup goes through findSpec, so "help exit" is accepted. The text keeps the
            // word as typed, and helpFor resolves the alias again.
            if (findSpec(p_vecArgs[0]) == nullptr)
                return failure(p_stSpec, "unknown command " + quoted(p_vecArgs[0]));
            stCmd.text = p_vecArgs[0];
        }
        break;

    case CommandId::Style:
    case CommandId::Files:
    case CommandId::Keys:
        if (!countIs(p_stSpec, nArgs, 0, 1, stResult)) return stResult;
        if (nArgs == 1) {
            // A quoted empty word ("") reaches this point as a real argument. Refusing it lets an
            // empty text stand for "no argument given".
            if (p_vecArgs[0].empty()) return failure(p_stSpec, "empty name");
            stCmd.text = p_vecArgs[0];
        }
        break;

    case CommandId::Channel:
    case CommandId::Scheme:
    case CommandId::Mode:
        if (!countIs(p_stSpec, nArgs, 0, 1, stResult)) return stResult;
        if (nArgs == 1) {
            if (!numberOrFail(p_stSpec, p_vecArgs[0], "number", stCmd.values[0], stResult)) return stResult;
            // The count separates "mode 0", which carries a value, from "mode", which asks for the
            // current one. Testing the value against zero would mix them up.
            stCmd.valueCount = 1;
        }
        break;

    case CommandId::Restore:
    case CommandId::Range:
        if (!countIs(p_stSpec, nArgs, 1, 1, stResult)) return stResult;
        if (!keyOrFail(p_stSpec, p_vecArgs[0], p_pNames, stCmd.values[0], stResult)) return stResult;
        stCmd.valueCount = 1;
        break;

    case CommandId::Mirror:
        if (!countIs(p_stSpec, nArgs, 1, 1, stResult)) return stResult;
        if (!numberOrFail(p_stSpec, p_vecArgs[0], "number", stCmd.values[0], stResult)) return stResult;
        stCmd.valueCount = 1;
        break;

    case CommandId::Set: {
        if (!countIs(p_stSpec, nArgs, 1, 3, stResult)) return stResult;
        size_t nValues = nArgs;
        // "nosave" is recognised as the last word only. The index is valid because countIs has
        // already refused an empty argument list.
        if (p_vecArgs[nArgs - 1] == "nosave") {
            stCmd.nosave = true;
            --nValues;
        }
        if (nValues == 0) return failure(p_stSpec, "missing parameters");
        std::string strProblem;
        // One word must hold the whole parameter string. Since tokenize splits at blanks, (34, 60)
        // without quotes arrives as two words and fails below as a malformed key, while "(34, 60)"
        // in quotes arrives as one.
        if (nValues == 1) {
            if (!parseParameterString(p_vecArgs[0], stCmd.text, strProblem)) {
                // A lone number is most likely "set KEY VALUE" with the value missing.
                int nDummy = 0;
                // Reading the first character of an empty word is allowed here: std::string gives
                // the null character at its end, which does not start a name.
                if (parseInt(p_vecArgs[0], nDummy) || isNameStart(p_vecArgs[0][0]))
                    return failure(p_stSpec, "missing value after key " + printable(p_vecArgs[0]));
                return failure(p_stSpec, strProblem);
            }
        } else if (nValues == 2) {
            int nKey = 0;
            int nValue = 0;
            if (!keyOrFail(p_stSpec, p_vecArgs[0], p_pNames, nKey, stResult)) return stResult;
            if (!numberOrFail(p_stSpec, p_vecArgs[1], "value", nValue, stResult)) return stResult;
            // Writes the two-word form in the same shape as the bracket form, so text has one
            // format: "set 34 60 nosave" gives "(34,60)" with nosave set.
            stCmd.text = "(" + std::to_string(nKey) + "," + std::to_string(nValue) + ")";
        } else {
            // Reached by three words without a closing "nosave", as in "set 34 60 1", which the
            // count check above lets through.
            return failure(p_stSpec, "expected at most 2 arguments before nosave, got " + std::to_string(nValues));
        }
        break;
    }

    case CommandId::Get: {
        if (!countIs(p_stSpec, nArgs, 1, 64, stResult)) return stResult;
        std::string strProblem;
        // An opening bracket on the first word selects the list form, which must be that one word.
        // The limit of 64 counts words, so it does not bound the keys inside a bracketed list.
        if (!p_vecArgs[0].empty() && p_vecArgs[0][0] == '(') {
            if (nArgs != 1) return failure(p_stSpec, "an id list takes no further arguments");
            if (!parseIdList(p_vecArgs[0], stCmd.text, strProblem)) return failure(p_stSpec, strProblem);
        } else {
            // Builds the format parseIdList produces: "get 34 60" gives "(34,60)". Key names are
            // accepted in this form, while the bracket form takes numbers only.
            stCmd.text = "(";
            for (size_t i = 0; i < nArgs; ++i) {
                int nKey = 0;
                if (!keyOrFail(p_stSpec, p_vecArgs[i], p_pNames, nKey, stResult)) return stResult;
                if (i > 0) stCmd.text += ",";
                stCmd.text += std::to_string(nKey);
            }
            stCmd.text += ")";
        }
        break;
    }

    case CommandId::Zoom: {
        static const SubSpec kSubs[] = {{"in", SubCommand::In, 0, 0},
                                        {"out", SubCommand::Out, 0, 0},
                                        {"set", SubCommand::Set, 1, 1},
                                        {"get", SubCommand::Get, 0, 0}};
        return parseSub(p_stSpec, p_vecArgs, kSubs, sizeof(kSubs) / sizeof(kSubs[0]));
    }
    // "mode" is the one sub-command in these tables with an optional number: with it the mode is
    // set, without it the mode is read.
    case CommandId::Focus: {
        static const SubSpec kSubs[] = {{"far", SubCommand::Far, 0, 0},   {"near", SubCommand::Near, 0, 0},
                                        {"set", SubCommand::Set, 1, 1},   {"get", SubCommand::Get, 0, 0},
                                        {"mode", SubCommand::Mode, 0, 1}};
        return parseSub(p_stSpec, p_vecArgs, kSubs, sizeof(kSubs) / sizeof(kSubs[0]));
    }
    case CommandId::Iris: {
        static const SubSpec kSubs[] = {{"up", SubCommand::Up, 0, 0},
                                        {"down", SubCommand::Down, 0, 0},
                                        {"set", SubCommand::Set, 1, 1},
                                        {"get", SubCommand::Get, 0, 0}};
        return parseSub(p_stSpec, p_vecArgs, kSubs, sizeof(kSubs) / sizeof(kSubs[0]));
    }
    case CommandId::Shutter: {
        static const SubSpec kSubs[] = {{"up", SubCommand::Up, 0, 0},
                                        {"down", SubCommand::Down, 0, 0},
                                        {"set", SubCommand::Set, 1, 1},
                                        {"get", SubCommand::Get, 0, 0}};
        return parseSub(p_stSpec, p_vecArgs, kSubs, sizeof(kSubs) / sizeof(kSubs[0]));
    }

    case CommandId::DayNight:
        if (!countIs(p_stSpec, nArgs, 1, 1, stResult)) return stResult;
        if (p_vecArgs[0] == "day")
            stCmd.sub = SubCommand::Day;
        else if (p_vecArgs[0] == "night")
            stCmd.sub = SubCommand::Night;
        else
            return failure(p_stSpec, "expected day or night, got " + quoted(p_vecArgs[0]));
        break;

    case CommandId::Time:
        if (!countIs(p_stSpec, nArgs, 0, 1, stResult)) return stResult;
        // Three outcomes are told apart by sub: Real for "real", Set with hour and minute in
        // values, and the initial value when there is no argument.
        if (nArgs == 1) {
            if (p_vecArgs[0] == "real") {
                stCmd.sub = SubCommand::Real;
            } else if (parseClock(p_vecArgs[0], stCmd.values[0], stCmd.values[1])) {
                stCmd.sub = SubCommand::Set;
                stCmd.valueCount = 2;
            } else {
                return failure(p_stSpec, "malformed time " + quoted(p_vecArgs[0]) +
                                             " (expected HH:MM, 00:00 to 23:59, or real)");
            }
        }
        break;

    case CommandId::Wait:
        if (!countIs(p_stSpec, nArgs, 1, 1, stResult)) return stResult;
        if (!parseSeconds(p_vecArgs[0], stCmd.millis))
            return failure(p_stSpec, "malformed number of seconds " + quoted(p_vecArgs[0]) +
                                         " (expected 0 to 3600, at most three decimals)");
        break;

    case CommandId::Fail:
        if (!countIs(p_stSpec, nArgs, 1, 3, stResult)) return stResult;
        // "clear" has to be tested before the number is read, or it would be refused as a
        // malformed IA command.
        if (p_vecArgs[0] == "clear") {
            if (nArgs != 1) return failure(p_stSpec, "clear takes no further arguments");
            stCmd.sub = SubCommand::Clear;
            break;
        }
        if (!numberOrFail(p_stSpec, p_vecArgs[0], "IA command", stCmd.values[0], stResult)) return stResult;
        // The defaults are stored first and then overwritten by what was given, so the count is 3
        // for each accepted form but "clear". "fail 34" yields 34, kAnyOption and -1; "fail 34 get
        // 5" yields 34, 1 and 5.
        stCmd.values[1] = kAnyOption;
        stCmd.values[2] = -1;
        if (nArgs >= 2) {
            if (!parseIaOption(p_vecArgs[1], stCmd.values[1]))
                return failure(p_stSpec, "malformed IA option " + quoted(p_vecArgs[1]) +
                                             " (expected set, get, range, correct, status, any or a number)");
        }
        if (nArgs == 3 && !numberOrFail(p_stSpec, p_vecArgs[2], "result", stCmd.values[2], stResult))
            return stResult;
        stCmd.valueCount = 3;
        break;

    case CommandId::Debug:
        if (!countIs(p_stSpec, nArgs, 1, 2, stResult)) return stResult;
        if (p_vecArgs[0] == "off") {
            if (nArgs != 1) return failure(p_stSpec, "off takes no further arguments");
            stCmd.sub = SubCommand::Off;
            break;
        }
        if (!numberOrFail(p_stSpec, p_vecArgs[0], "level", stCmd.values[0], stResult)) return stResult;
        stCmd.valueCount = 1;
        if (nArgs == 2) {
            if (!numberOrFail(p_stSpec, p_vecArgs[1], "assert switch", stCmd.values[1], stResult)) return stResult;
            // A count of 2 shows that the assert switch was given, so an explicit 0 differs from
            // leaving it out.
            stCmd.valueCount = 2;
        }
        break;

    // No row of kCommands carries this id, so a line that was looked up by name does not come
    // here.
    case CommandId::None:
        break;
    }
    stResult.ok = true;
    return stResult;
}

}  // namespace

// Strict decimal parser shared by the argument checks and scanInt: an optional sign and digits,
// with no blanks, hex or trailing text. p_nValue changes only on success, and numberOrFail and the
// commands with defaults count on that.
bool parseInt(const std::string& p_strText, int& p_nValue) {
    if (p_strText.empty()) return false;
    size_t nPos = 0;
    bool bNegative = false;
    if (p_strText[0] == '-' || p_strText[0] == '+') {
        bNegative = p_strText[0] == '-';
        nPos = 1;
    }
    if (nPos == p_strText.size()) return false;
    long long nValue = 0;
    for (; nPos < p_strText.size(); ++nPos) {
        char c = p_strText[nPos];
        if (c < '0' || c > '9') return false;
        nValue = nValue * 10 + (c - '0');
        // The bound is one above INT_MAX because the sign is applied later: 2147483648 is needed
        // on the way to -2147483648. Stopping here also keeps nValue far from the limit of long
        // long, however many digits follow.
        if (nValue > static_cast<long long>(INT_MAX) + 1) return false;
    }
    if (bNegative) nValue = -nValue;
    // Without a minus sign, 2147483648 passes the check in the loop and is refused here.
    if (nValue > INT_MAX || nValue < INT_MIN) return false;
    p_nValue = static_cast<int>(nValue);
    return true;
}

// Tries the option words first and then any decimal integer, negative ones included, so "range"
// and "2" both give 2. On failure p_nOption is unchanged.
bool parseIaOption(const std::string& p_strText, int& p_nOption) {
    for (const OptionName& stName : kOptionNames) {
        if (p_strText == stName.name) {
            p_nOption = stName.option;
            return true;
        }
    }
    return parseInt(p_strText, p_nOption);
}

// Splits a line at blanks, with quotes handled much as in a shell but without escape characters.
// On an unterminated quote it returns false, and p_vecWords holds the words completed before it.
// An empty or comment-only line is a success with no words.
bool tokenize(const std::string& p_strLine, std::vector<std::string>& p_vecWords, std::string& p_strError) {
    p_vecWords.clear();
    size_t nPos = 0;
    const size_t nLen = p_strLine.size();
    while (true) {
        while (nPos < nLen && isspace(static_cast<unsigned char>(p_strLine[nPos]))) ++nPos;
        // The "#" is looked for only where a word would start, so a#b stays one word and a quoted
        // "#" is plain text.
        if (nPos >= nLen || p_strLine[nPos] == '#') return true;
        std::string strWord;
        while (nPos < nLen && !isspace(static_cast<unsigned char>(p_strLine[nPos]))) {
            char c = p_strLine[nPos];
            if (c == '"' || c == '\'') {
                // The search is for the same kind of quote, so the other kind may stand inside as
                // an ordinary character. This is how a text containing one of the two can be
                // written.
                size_t nClose = p_strLine.find(c, nPos + 1);
                if (nClose == std::string::npos) {
                    p_strError = std::string("unterminated quote (") + c + ") at position " + std::to_string(nPos + 1);
                    return false;
                }
                // The quoted part is added to the current word instead of ending it: ab"c d"e
                // becomes the single word abc de. An empty pair of quotes on its own still
                // produces a word, which is empty.
                strWord.append(p_strLine, nPos + 1, nClose - nPos - 1);
                nPos = nClose + 1;
            } else {
                strWord += c;
                ++nPos;
            }
        }
        p_vecWords.push_back(strWord);
    }
}

// Cuts a text at ";" into commands but leaves quotes and comments in the pieces, because tokenize
// has to read them again. Its rules for quotes and "#" must therefore stay in step with tokenize.
// For example, echo "a;b"; get 34 # x; y gives two pieces: echo "a;b" and get 34 # x; y with a
// leading blank.
bool splitCommandList(const std::string& p_strText, std::vector<std::string>& p_vecCommands,
                      std::string& p_strError) {
    p_vecCommands.clear();
    std::string strCurrent;
    char cQuote = 0;
    size_t nQuotePos = 0;
    for (size_t i = 0; i < p_strText.size(); ++i) {
        const char c = p_strText[i];
        // A ";" counts as a word boundary here because the next command starts after it. A closing
        // quote does not: in "a"#b the "#" is still inside the word, as it is for tokenize.
        const bool bWordStart = i == 0 || isspace(static_cast<unsigned char>(p_strText[i - 1])) || p_strText[i - 1] == ';';
        // Inside quotes both ";" and "#" are ordinary characters, so this test has to come before
        // the others.
        if (cQuote != 0) {
            if (c == cQuote) cQuote = 0;
            strCurrent += c;
        } else if (c == '#' && bWordStart) {
            // The comment runs to the end of the line, ';' included.
            strCurrent.append(p_strText, i, std::string::npos);
            break;
        } else if (c == '"' || c == '\'') {
            cQuote = c;
            nQuotePos = i;
            strCurrent += c;
        } else if (c == ';') {
            p_vecCommands.push_back(strCurrent);
            strCurrent.clear();
        } else {
            strCurrent += c;
        }
    }
    // The position reported is that of the opening quote. The commands cut off before it are still
    // in p_vecCommands, so the list counts only after a true result.
    if (cQuote != 0) {
        p_strError = std::string("unterminated quote (") + cQuote + ") at position " + std::to_string(nQuotePos + 1);
        return false;
    }
    // The last piece is added even when empty, so "quit;" gives "quit" and an empty command.
    // parseCommand accepts an empty line as doing nothing.
    p_vecCommands.push_back(strCurrent);
    return true;
}

// Makes control characters visible so that a message stays on one line: a newline becomes \x0a and
// a tab becomes \t. Bytes from 0x80 up pass unchanged, which leaves UTF-8 text readable, and a
// backslash is not doubled.
std::string printable(const std::string& p_strText) {
    static const char kHex[] = "0123456789abcdef";
    std::string strOut;
    strOut.reserve(p_strText.size());
    for (const char c : p_strText) {
        // A plain char may be negative. As an unsigned value it compares correctly with 0x20 and
        // gives table indexes from 0 to 15 below.
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '\t') {
            strOut += "\\t";
        } else if (u < 0x20 || u == 0x7f) {
            strOut += "\\x";
            strOut += kHex[u >> 4];
            strOut += kHex[u & 0xf];
        } else {
            strOut += c;
        }
    }
    return strOut;
}

// Entry point for one command line. p_pNames may be null; key names are then refused while key
// numbers still work.
ParseResult parseCommand(const std::string& p_strLine, const KeyNames* p_pNames) {
    ParseResult stResult;
    std::vector<std::string> vecWords;
    std::string strError;
    if (!tokenize(p_strLine, vecWords, strError)) {
        // No command is known yet, so the message has no usage part, and ok keeps the value it had
        // when the result was created.
        stResult.error = strError;
        return stResult;
    }
    if (vecWords.empty()) {
        // A blank or comment-only line is a success whose command was not touched, so callers must
        // expect an ok result without a command id from the table.
        stResult.ok = true;
        return stResult;
    }
    const CommandSpec* pSpec = findSpec(vecWords[0]);
    if (pSpec == nullptr) {
        stResult.error = "unknown command " + quoted(vecWords[0]) + "; type \"help\" for the list of commands";
        return stResult;
    }
    std::vector<std::string> vecArgs(vecWords.begin() + 1, vecWords.end());
    return parseArgs(*pSpec, vecArgs, p_pNames);
}

// Resolves aliases through findSpec and gives an empty string for an unknown name.
std::string usageOf(const std::string& p_strName) {
    const CommandSpec* pSpec = findSpec(p_strName);
    return pSpec == nullptr ? std::string() : std::string(pSpec->usage);
}

std::string helpText() {
    std::string strText;
    for (const CommandSpec& stSpec : kCommands) {
        std::string strUsage = stSpec.usage;
        strText += "  " + strUsage;
        // Summaries start at column 38, which is the indent of 2 plus 36. "quit" has 4 characters
        // and gets 32 blanks. A usage of 36 characters or more would leave no gap, so its summary
        // goes to the next line behind 38 blanks.
        strText += strUsage.size() < 36 ? std::string(36 - strUsage.size(), ' ') : std::string("\n") + std::string(38, ' ');
        strText += stSpec.summary;
        strText += "\n";
    }
    return strText;
}

// Returns an empty string for an unknown name, which a caller can test for; a known one gives two
// lines, each with its newline.
std::string helpFor(const std::string& p_strName) {
    const CommandSpec* pSpec = findSpec(p_strName);
    if (pSpec == nullptr) return std::string();
    return std::string("usage: ") + pSpec->usage + "\n  " + pSpec->summary + "\n";
}

std::vector<std::string> commandNames() {
    std::vector<std::string> vecNames;
    for (const CommandSpec& stSpec : kCommands) vecNames.push_back(stSpec.name);
    // The alias is added by hand because the loop covers kCommands only. "?" is not in the list,
    // and a new entry in kAliases would not appear here by itself.
    vecNames.push_back("exit");
    return vecNames;
}

}  // namespace sensorsim
