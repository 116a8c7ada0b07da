/*
 * Turns one line of text into a ParseResult: either a filled command with the operation to run, or
 * a message that says what was wrong. parseCommand splits the line with tokenize, finds the row of
 * kCommands through findSpec, and parseArgs hands the remaining words to that row's reader
 * function. The readers work through a Reader, which writes parsed fields and failures into the
 * same result, so a failure replaces whatever had been filled in so far. Id, operation and channel
 * requirement are copied from the row once its reader has succeeded. The help functions walk the
 * same table, while splitCommandList cuts a text with several commands into lines that
 * parseCommand can take one by one.
 */
#include "CommandParser.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace sensorsim {

namespace {

// Declared ahead because the types depend on each other in a circle: ArgParse takes a Reader,
// CommandSpec holds an ArgParse, and Reader refers to a CommandSpec.
struct Reader;
// How a command reads its arguments: true with the command's fields set, or
// false with the failure in the reader's result.
using ArgParse = bool (*)(Reader&);

// A command: its name, usage and summary (for help and errors), how it reads
// its arguments, and the operation it runs.
struct CommandSpec {
    // Compared exactly, case included, by findSpec; it also starts the error messages built by
    // failure.
    const char* name;
    CommandId id;
    const char* usage;
    const char* summary;
    ArgParse parse;
    CommandRun run;
    bool needsChannel;  // false: runs even when no channel is up
};

// Declared before the table because readHelp looks up commands in the same table that holds a
// pointer to readHelp.
const CommandSpec* findSpec(const std::string& p_strName);

struct Alias {
    const char* alias;
    const char* name;
};
// findSpec replaces an alias by its name before it searches the table, so the right-hand word must
// be the name of a row. commandNames does not read this list.
const Alias kAliases[] = {{"exit", "quit"}, {"?", "help"}};


// Long texts (a request body, say) are cut: a message names the fault, not the text.
std::string quoted(const std::string& p_strText) {
    // The limit counts bytes of the raw text, before printable escapes them, so the shown part can
    // grow longer than 60 characters. A text of 75 bytes shows its first 60, then "..." and "(75
    // bytes)".
    const size_t kShown = 60;
    if (p_strText.size() <= kShown) return "\"" + printable(p_strText) + "\"";
    return "\"" + printable(p_strText.substr(0, kShown)) + "...\" (" + std::to_string(p_strText.size()) + " bytes)";
}

// Builds the failure of one command: the problem, then its usage.
ParseResult failure(const CommandSpec& p_stSpec, const std::string& p_strProblem) {
    // Starts from a fresh result, so assigning it over a half-filled one also drops the command
    // fields that were already read.
    ParseResult stResult;
    stResult.ok = false;
    stResult.error = std::string(p_stSpec.name) + ": " + p_strProblem + "; usage: " + p_stSpec.usage;
    return stResult;
}

// Adds an "s" for every count but 1: "0 arguments", "1 argument", "2 arguments".
std::string plural(size_t p_nCount, const char* p_szWord) {
    return std::to_string(p_nCount) + " " + p_szWord + (p_nCount == 1 ? "" : "s");
}

// Checks the number of arguments; fills p_stOut with the failure when wrong.
bool countIs(const CommandSpec& p_stSpec, size_t p_nGot, size_t p_nMin, size_t p_nMax, ParseResult& p_stOut) {
    // Both bounds are inclusive. When they differ, the message names just the bound that was
    // broken: with 1 to 3 allowed and 4 given it reads "expected at most 3 arguments, got 4".
    if (p_nGot >= p_nMin && p_nGot <= p_nMax) return true;
    std::string strExpected;
    if (p_nMin == p_nMax)
        strExpected = p_nMin == 0 ? "no arguments" : plural(p_nMin, "argument");
    else if (p_nGot < p_nMin)
        strExpected = "at least " + plural(p_nMin, "argument");
    else
        strExpected = "at most " + plural(p_nMax, "argument");
    p_stOut = failure(p_stSpec, "expected " + strExpected + ", got " + std::to_string(p_nGot));
    return false;
}

// Parses first and looks for the reason only after a failure, so the two messages can tell a
// number that is too large from text that is no number. p_nValue keeps its old content on failure,
// as parseInt writes it only on success.
bool numberOrFail(const CommandSpec& p_stSpec, const std::string& p_strText, const char* p_szWhat, int& p_nValue,
                  ParseResult& p_stOut) {
    if (parseInt(p_strText, p_nValue)) return true;
    // This is the index where the digits should begin, not how many there are: 1 after a sign,
    // otherwise 0.
    size_t nDigits = (!p_strText.empty() && (p_strText[0] == '-' || p_strText[0] == '+')) ? 1 : 0;
    // The size test rejects an empty text and a lone sign, for which find_first_not_of would
    // report no bad character. "+99999999999" is thus out of range, while "-" and "12a" are
    // malformed.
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

// The cast is needed because isalpha is undefined for negative values other than EOF, and a plain
// char above 0x7f may be negative.
bool isNameStart(char p_c) { return isalpha(static_cast<unsigned char>(p_c)) || p_c == '_'; }

// A key given as a number or, through p_pNames, as a name.
bool keyOrFail(const CommandSpec& p_stSpec, const std::string& p_strText, const KeyNames* p_pNames, int& p_nKey,
               ParseResult& p_stOut) {
    // The first character alone decides between number and name, so "34x" is reported as a
    // malformed key and not as an unknown name. An empty text takes the number path as well.
    if (p_strText.empty() || !isNameStart(p_strText[0]))
        return numberOrFail(p_stSpec, p_strText, "key", p_nKey, p_stOut);
    // Filled in before the lookup so that there is a message even when p_pNames is null, in which
    // case no name can be resolved.
    std::string strProblem = "unknown key name " + quoted(p_strText);
    if (p_pNames != nullptr && p_pNames->keyOf(p_strText, p_nKey, strProblem)) return true;
    p_stOut = failure(p_stSpec, strProblem);
    return false;
}

// Reads an integer at p_nPos of p_strText (optional sign, digits), advancing
// p_nPos. False when there is none or it does not fit an int.
bool scanInt(const std::string& p_strText, size_t& p_nPos, int& p_nValue) {
    // The scan runs on a local position, and p_nPos moves only on success. After a failure the
    // caller can therefore report where the number began: for "(34,6x)" that is index 4, shown as
    // position 5.
    size_t nStart = p_nPos;
    size_t nPos = p_nPos;
    if (nPos < p_strText.size() && (p_strText[nPos] == '-' || p_strText[nPos] == '+')) ++nPos;
    size_t nDigits = nPos;
    while (nPos < p_strText.size() && isdigit(static_cast<unsigned char>(p_strText[nPos]))) ++nPos;
    // Nothing but a sign, or nothing at all, was found.
    if (nPos == nDigits) return false;
    // "6x" or "1.5" is a malformed number, not a number followed by text.
    if (nPos < p_strText.size() && (isalnum(static_cast<unsigned char>(p_strText[nPos])) || p_strText[nPos] == '.'))
        return false;
    // The slice is known to be an optional sign and digits, so parseInt can refuse it here only
    // for being out of the int range.
    if (!parseInt(p_strText.substr(nStart, nPos - nStart), p_nValue)) return false;
    p_nPos = nPos;
    return true;
}

// Stops at the end of the text, so callers still have to check p_nPos against the size before they
// read a character.
void skipBlanks(const std::string& p_strText, size_t& p_nPos) {
    while (p_nPos < p_strText.size() && isspace(static_cast<unsigned char>(p_strText[p_nPos]))) ++p_nPos;
}

}  // namespace

namespace {

// The steps of a parameter string: each skips blanks first and, on a fault,
// says what it expected where.
bool expectMark(const std::string& p_strText, size_t& p_nPos, char p_cMark, std::string& p_strProblem) {
    // Blanks stay skipped even when the mark is not found, so the reported position is that of the
    // offending character, or one past the end when the text ran out.
    skipBlanks(p_strText, p_nPos);
    if (p_nPos < p_strText.size() && p_strText[p_nPos] == p_cMark) {
        ++p_nPos;
        return true;
    }
    // Positions in messages count from 1, while p_nPos counts from 0.
    p_strProblem = "malformed parameter string " + quoted(p_strText) + ": expected \"" + p_cMark + "\" at position " +
                   std::to_string(p_nPos + 1);
    return false;
}

// The number counterpart of expectMark. p_szWhat only names the role of the number ("key" or
// "value") in the message.
bool expectNumber(const std::string& p_strText, size_t& p_nPos, const char* p_szWhat, int& p_nValue,
                  std::string& p_strProblem) {
    skipBlanks(p_strText, p_nPos);
    if (scanInt(p_strText, p_nPos, p_nValue)) return true;
    p_strProblem = "malformed number in parameter string " + quoted(p_strText) + " at position " +
                   std::to_string(p_nPos + 1) + " (expected a decimal " + p_szWhat + ")";
    return false;
}

}  // namespace

// Reads "(34,60) (7,1)" as the pairs 34,60 and 7,1. Blanks are allowed around every mark and
// number, but a comma between two pairs is not. Order and duplicate keys are kept. On failure the
// vector may hold the pairs read before the fault, so use it only when the result is true.
bool parseParameterPairs(const std::string& p_strText, std::vector<std::pair<int, int>>& p_vecPairs,
                         std::string& p_strProblem) {
    size_t nPos = 0;
    p_vecPairs.clear();
    skipBlanks(p_strText, nPos);
    while (nPos < p_strText.size()) {
        int nKey = 0;
        int nValue = 0;
        // The || chain stops at the first step that fails, which keeps the steps in order and
        // leaves p_strProblem with the message of that first fault.
        if (!expectMark(p_strText, nPos, '(', p_strProblem) ||
            !expectNumber(p_strText, nPos, "key", nKey, p_strProblem) ||
            !expectMark(p_strText, nPos, ',', p_strProblem) ||
            !expectNumber(p_strText, nPos, "value", nValue, p_strProblem) ||
            !expectMark(p_strText, nPos, ')', p_strProblem))
            return false;
        // Has to happen before the loop condition is tested again; otherwise a trailing blank
        // would start another round and be reported as a missing "(".
        skipBlanks(p_strText, nPos);
        p_vecPairs.emplace_back(nKey, nValue);
    }
    // Reached for an empty text or one of blanks only, since the loop body then never runs.
    if (p_vecPairs.empty()) {
        p_strProblem = "empty parameter string (expected (KEY,VALUE) pairs)";
        return false;
    }
    return true;
}

// Writes the pairs without blanks or plus signs, in the form that parseParameterPairs reads back.
// An empty vector gives an empty string, which that function refuses.
std::string parameterString(const std::vector<std::pair<int, int>>& p_vecPairs) {
    std::string strText;
    for (const std::pair<int, int>& stPair : p_vecPairs)
        strText += "(" + std::to_string(stPair.first) + "," + std::to_string(stPair.second) + ")";
    return strText;
}

// Normalises by parsing and writing again: "( 34, +60 )" becomes "(34,60)". p_strCanonical is left
// alone when the parse fails.
bool parseParameterString(const std::string& p_strText, std::string& p_strCanonical, std::string& p_strProblem) {
    std::vector<std::pair<int, int>> vecPairs;
    if (!parseParameterPairs(p_strText, vecPairs, p_strProblem)) return false;
    p_strCanonical = parameterString(vecPairs);
    return true;
}

// Normalises "( 34, 7 )" to "(34,7)". The output is built while reading, so after a failure it may
// hold an unfinished list and must not be used.
bool parseIdList(const std::string& p_strText, std::string& p_strCanonical, std::string& p_strProblem) {
    size_t nPos = 0;
    skipBlanks(p_strText, nPos);
    if (nPos >= p_strText.size() || p_strText[nPos] != '(') {
        p_strProblem = "malformed id list " + quoted(p_strText) + ": expected \"(\"";
        return false;
    }
    ++nPos;
    p_strCanonical = "(";
    // The loop has no end condition of its own: it leaves at ")" or with a failure. Because a
    // number is required in every round, both "()" and "(34,)" are refused.
    for (int nItem = 0;; ++nItem) {
        int nKey = 0;
        skipBlanks(p_strText, nPos);
        if (!scanInt(p_strText, nPos, nKey)) {
            p_strProblem = "malformed number in id list " + quoted(p_strText) + " at position " +
                           std::to_string(nPos + 1) + " (expected a decimal key)";
            return false;
        }
        // The separator is written before each number but the first, so no trailing comma has to
        // be removed.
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
    skipBlanks(p_strText, nPos);
    // Only one list is accepted: "(34)(7)" fails here, although parameter strings may repeat their
    // brackets.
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
    // Works in integers to avoid floating-point rounding. "2.5" gives nWhole 2 and nFraction 500,
    // so 2500 milliseconds. No sign, blank or exponent is accepted.
    size_t nPos = 0;
    unsigned long nWhole = 0;
    size_t nDigits = 0;
    while (nPos < p_strText.size() && isdigit(static_cast<unsigned char>(p_strText[nPos]))) {
        nWhole = nWhole * 10 + static_cast<unsigned long>(p_strText[nPos] - '0');
        // Checked after every digit, so nWhole cannot overflow however long the input is.
        if (nWhole > 3600) return false;
        ++nPos;
        ++nDigits;
    }
    unsigned long nFraction = 0;
    if (nPos < p_strText.size() && p_strText[nPos] == '.') {
        ++nPos;
        int nPlaces = 0;
        while (nPos < p_strText.size() && isdigit(static_cast<unsigned char>(p_strText[nPos]))) {
            // A fourth decimal is refused rather than rounded, even when it is 0.
            if (++nPlaces > 3) return false;
            nFraction = nFraction * 10 + static_cast<unsigned long>(p_strText[nPos] - '0');
            ++nPos;
            ++nDigits;
        }
        // Scales the fraction to thousandths: ".5" has one place, so 5 is multiplied by 10 twice
        // and becomes 500, while ".05" becomes 50.
        for (; nPlaces < 3; ++nPlaces) nFraction *= 10;
    }
    // nDigits counts both sides of the point, so "5." and ".5" are valid but "." and the empty
    // text are not. The position test refuses anything left over, such as "5s".
    if (nDigits == 0 || nPos != p_strText.size()) return false;
    unsigned long nMillis = nWhole * 1000 + nFraction;
    // The whole part alone may be 3600, so the fraction needs this second limit: "3600.001" gives
    // 3600001 and is refused.
    if (nMillis > 3600000UL) return false;
    p_nMillis = static_cast<unsigned>(nMillis);
    return true;
}

}  // namespace

// Accepts one or two hour digits and exactly two minute digits, so "7:05" and "07:05" both give 7
// and 5. The outputs are written before the range check: "24:00" returns false with 24 already in
// p_nHour.
bool parseClock(const std::string& p_strText, int& p_nHour, int& p_nMinute) {
    size_t nColon = p_strText.find(':');
    // With the colon at index 1 or 2, a size of nColon + 3 leaves room for exactly two characters
    // after it.
    if (nColon == std::string::npos || nColon == 0 || nColon > 2 || p_strText.size() != nColon + 3) return false;
    // Also refuses a second colon or a sign, which atoi would otherwise skip over or accept. Each
    // part has at most two digits, so atoi cannot overflow.
    for (size_t i = 0; i < p_strText.size(); ++i)
        if (i != nColon && !isdigit(static_cast<unsigned char>(p_strText[i]))) return false;
    p_nHour = atoi(p_strText.substr(0, nColon).c_str());
    p_nMinute = atoi(p_strText.substr(nColon + 1).c_str());
    return p_nHour <= 23 && p_nMinute <= 59;
}

namespace {

// The arguments of one command as its parser reads them.
struct Reader {
    const CommandSpec& row;  // the command's row of the table
    // Borrowed, like the other references here: a Reader is valid only during the parseArgs call
    // that builds it, and the readers must not keep it.
    const std::vector<std::string>& args;
    // May be null; keys can then be given as numbers only.
    const KeyNames* names;
    ParseResult& result;

    // Refers into result, so a failure resets what it points to. Readers return straight after a
    // failure and do not look at the fields again.
    Command& cmd() { return result.command; }
    size_t size() const { return args.size(); }
    // Returns false so that a reader can report and leave in one statement, "return fail(...)".
    // The whole result is replaced, including fields already set.
    bool fail(const std::string& p_strProblem) {
        result = failure(row, p_strProblem);
        return false;
    }
    bool between(size_t p_nMin, size_t p_nMax) { return countIs(row, args.size(), p_nMin, p_nMax, result); }
    bool number(const std::string& p_strText, const char* p_szWhat, int& p_nValue) {
        return numberOrFail(row, p_strText, p_szWhat, p_nValue, result);
    }
    bool key(const std::string& p_strText, int& p_nKey) { return keyOrFail(row, p_strText, names, p_nKey, result); }
};

// One row of a sub-command table. The table order does not matter for matching, because words are
// compared as a whole.
struct SubSpec {
    const char* word;
    SubCommand sub;
    size_t minArgs;  // arguments after the sub-command word
    size_t maxArgs;
};

// Reads "<sub> [N]" for the lens, iris and shutter commands.
template <size_t N>
bool readSub(Reader& p_objIn, const SubSpec (&p_astSubs)[N]) {
    // The array size N is deduced from the table that is passed, so a row can be added to a table
    // without changing a count.
    if (p_objIn.args.empty()) return p_objIn.fail("missing sub-command");
    for (const SubSpec& stSub : p_astSubs) {
        if (p_objIn.args[0] != stSub.word) continue;
        // The sub-command word itself is not counted. readSub stores no more than one number, so
        // maxArgs in the tables has to stay at 0 or 1.
        const size_t nGot = p_objIn.size() - 1;
        if (nGot < stSub.minArgs || nGot > stSub.maxArgs) {
            // The wording follows the limits: 0 to 0 gives "no value", 1 to 1 "one value" and 0 to
            // 1 "at most one value".
            std::string strExpected = stSub.maxArgs == 0 ? "no value" : "one value";
            if (stSub.minArgs == 0 && stSub.maxArgs == 1) strExpected = "at most one value";
            return p_objIn.fail(p_objIn.args[0] + " takes " + strExpected + ", got " + std::to_string(nGot));
        }
        p_objIn.cmd().sub = stSub.sub;
        // With an optional value, valueCount is what tells "focus mode" from "focus mode 2", as
        // both have the same sub.
        if (nGot == 1) {
            if (!p_objIn.number(p_objIn.args[1], "number", p_objIn.cmd().values[0])) return false;
            p_objIn.cmd().valueCount = 1;
        }
        return true;
    }
    return p_objIn.fail("unknown sub-command " + quoted(p_objIn.args[0]));
}

// Every word from p_nFrom on, joined by single blanks.
std::string joinFrom(const std::vector<std::string>& p_vecWords, size_t p_nFrom) {
    // Works on words that are already split, so a run of blanks between words shrinks to one,
    // while blanks inside a quoted word stay as they are.
    std::string strText;
    for (size_t i = p_nFrom; i < p_vecWords.size(); ++i) {
        if (i > p_nFrom) strText += " ";
        strText += p_vecWords[i];
    }
    return strText;
}

// IA option names of "fail".
struct OptionName {
    const char* name;
    int option;
};
// Shared by parseIaOption, which accepts every row, and iaCallPattern, which accepts only rows
// whose option is 0 or more.
const OptionName kOptionNames[] = {{"set", 0}, {"get", 1}, {"range", 2}, {"correct", 3}, {"status", 4},
                                   {"any", kAnyOption}};

// "within SECONDS" at the end of p_vecArgs: removed, its time in p_nMillis.
bool takeWithin(const CommandSpec& p_stSpec, std::vector<std::string>& p_vecArgs, unsigned& p_nMillis,
                ParseResult& p_stOut) {
    // Without the word there is nothing to do, which counts as success and leaves p_nMillis alone.
    // A final "within" with no time after it is not taken out either and fails later in the count
    // of values.
    if (p_vecArgs.size() < 2 || p_vecArgs[p_vecArgs.size() - 2] != "within") return true;
    if (!parseSeconds(p_vecArgs.back(), p_nMillis)) {
        p_stOut = failure(p_stSpec, "malformed number of seconds " + quoted(p_vecArgs.back()) +
                                        " after within (expected 0 to 3600, at most three decimals)");
        return false;
    }
    // Drops both words so that the caller counts only the real values: "34 60 within 2.5" leaves
    // "34 60" and sets 2500.
    p_vecArgs.resize(p_vecArgs.size() - 2);
    return true;
}

// One expected IA call, "[OPT:]CMD[=VALUE][!RESULT]" with glob characters;
// a set call is written without its option, so "set:" is dropped here.
bool iaCallPattern(const CommandSpec& p_stSpec, const std::string& p_strItem, std::string& p_strPattern,
                   ParseResult& p_stOut) {
    // "set:34=60" becomes "34=60", whereas "get:153" keeps its option. A text without a colon is
    // taken as it is.
    p_strPattern = p_strItem;
    const size_t nColon = p_strItem.find(':');
    if (nColon != std::string::npos) {
        const std::string strOption = p_strItem.substr(0, nColon);
        bool bKnown = false;
        // The test for 0 or more leaves "any" out: a logged call has one definite option, which
        // matches the names listed in the message below.
        for (const OptionName& stName : kOptionNames) bKnown = bKnown || (strOption == stName.name && stName.option >= 0);
        if (!bKnown) {
            p_stOut = failure(p_stSpec, "unknown IA option " + quoted(strOption) + " in " + quoted(p_strItem) +
                                            " (expected set, get, range, correct or status)");
            return false;
        }
        if (strOption == "set") p_strPattern = p_strItem.substr(nColon + 1);
    }
    // Catches the empty item, "set:", which is empty once its prefix is dropped, and "get:", which
    // still ends in its colon.
    if (p_strPattern.empty() || p_strPattern.back() == ':') {
        p_stOut = failure(p_stSpec, "empty IA call in " + quoted(p_strItem));
        return false;
    }
    return true;
}

// The words that expectResult accepts besides a decimal integer; its error message lists them
// again and has to be kept in step.
const char* const kResultWords[] = {"true", "false", "ok", "failed"};

// ---- expect: what is compared, and how its values read ----

// The values after the word of what is expected.
struct ExpectReader {
    Reader& in;
    // Refers to the first argument, which outlives this object because args belongs to the caller
    // of parseArgs.
    const std::string& what;
    // A copy and not a reference, because takeWithin shortens it while the argument list itself is
    // const.
    std::vector<std::string> rest;
    bool restIs(size_t p_nCount) {
        if (rest.size() == p_nCount) return true;
        return in.fail(what + " takes " + plural(p_nCount, "value") + ", got " + std::to_string(rest.size()));
    }
    // Has to run before restIs, otherwise "within" and its time would be counted as values.
    bool within() { return takeWithin(in.row, rest, in.cmd().millis, in.result); }
};

// Stores the key in values[0] and the expected number in values[1]; the optional time goes to
// millis.
bool expectGet(ExpectReader& p_objIn) {
    Command& stCmd = p_objIn.in.cmd();
    if (!p_objIn.within() || !p_objIn.restIs(2)) return false;
    if (!p_objIn.in.key(p_objIn.rest[0], stCmd.values[0])) return false;
    if (!p_objIn.in.number(p_objIn.rest[1], "value", stCmd.values[1])) return false;
    stCmd.valueCount = 2;
    return true;
}

bool expectScheme(ExpectReader& p_objIn) {
    Command& stCmd = p_objIn.in.cmd();
    if (!p_objIn.within() || !p_objIn.restIs(1)) return false;
    if (!p_objIn.in.number(p_objIn.rest[0], "scheme", stCmd.values[0])) return false;
    stCmd.valueCount = 1;
    return true;
}

// Does not call within(), so a time limit after "file" is refused as surplus values.
bool expectFile(ExpectReader& p_objIn) {
    Command& stCmd = p_objIn.in.cmd();
    if (!p_objIn.restIs(3)) return false;
    if (!p_objIn.in.number(p_objIn.rest[0], "scheme", stCmd.values[0])) return false;
    if (!p_objIn.in.key(p_objIn.rest[1], stCmd.values[1])) return false;
    // The count carries the meaning of the third word: it stays 2 for "none" and becomes 3 when a
    // value was read into values[2]. "file 1 34 none" therefore leaves values[2] unset.
    stCmd.valueCount = 2;
    if (p_objIn.rest[2] == "none") return true;
    if (!p_objIn.in.number(p_objIn.rest[2], "value", stCmd.values[2])) return false;
    stCmd.valueCount = 3;
    return true;
}

bool expectIaLog(ExpectReader& p_objIn) {
    // No minimum is set: with no calls given the loop does not run and items stays empty, which is
    // a valid expectation, as the usage shows with [CALL...].
    for (const std::string& strItem : p_objIn.rest) {
        std::string strPattern;
        if (!iaCallPattern(p_objIn.in.row, strItem, strPattern, p_objIn.in.result)) return false;
        p_objIn.in.cmd().items.push_back(strPattern);
    }
    return true;
}

bool expectVideo(ExpectReader& p_objIn) {
    for (const std::string& strItem : p_objIn.rest) {
        // Only the presence of "=" is checked here; the two sides are kept as text and not parsed
        // as numbers.
        if (strItem.find('=') == std::string::npos)
            return p_objIn.in.fail("malformed notification " + quoted(strItem) + " (expected KEY=VALUE)");
        p_objIn.in.cmd().items.push_back(strItem);
    }
    return true;
}

bool expectResult(ExpectReader& p_objIn) {
    if (!p_objIn.restIs(1)) return false;
    const std::string& strWord = p_objIn.rest[0];
    int nDummy = 0;
    bool bWord = false;
    for (const char* szWord : kResultWords) bWord = bWord || strWord == szWord;
    // parseInt serves only as a syntax and range check; its value is thrown away because the word
    // is passed on as text.
    if (!bWord && !parseInt(strWord, nDummy))
        return p_objIn.in.fail("malformed result " + quoted(strWord) +
                               " (expected a decimal integer, true, false, ok or failed)");
    p_objIn.in.cmd().text = strWord;
    return true;
}

// Ties the word after "expect" to its sub-command and to the function that reads its values. A new
// row also needs its word in the two messages of readExpect and in the usage text of "expect".
struct ExpectSpec {
    const char* word;
    SubCommand sub;
    bool (*read)(ExpectReader&);
};
const ExpectSpec kExpectations[] = {
    {"get", SubCommand::Get, expectGet},         {"scheme", SubCommand::Scheme, expectScheme},
    {"file", SubCommand::File, expectFile},      {"ialog", SubCommand::IaLog, expectIaLog},
    {"video", SubCommand::Video, expectVideo},   {"result", SubCommand::Result, expectResult},
};

bool readExpect(Reader& p_objIn) {
    if (p_objIn.args.empty())
        return p_objIn.fail("missing what to expect (get, scheme, file, ialog, video or result)");
    const std::string& strWhat = p_objIn.args[0];
    for (const ExpectSpec& stSpec : kExpectations) {
        if (strWhat != stSpec.word) continue;
        p_objIn.cmd().sub = stSpec.sub;
        // begin() + 1 is valid because an empty argument list has already been turned away above.
        ExpectReader objRest{p_objIn, strWhat, std::vector<std::string>(p_objIn.args.begin() + 1, p_objIn.args.end())};
        return stSpec.read(objRest);
    }
    return p_objIn.fail("unknown expectation " + quoted(strWhat) +
                        " (expected get, scheme, file, ialog, video or result)");
}

// ---- the argument readers of the rows ----

bool readNothing(Reader& p_objIn) { return p_objIn.between(0, 0); }

bool readRestart(Reader& p_objIn) {
    if (!p_objIn.between(0, 1)) return false;
    // Without the option, sub keeps its initial value, and that is how the operation can tell the
    // two forms apart.
    if (p_objIn.size() == 0) return true;
    if (p_objIn.args[0] != "--keep-sensor") return p_objIn.fail("unknown option " + quoted(p_objIn.args[0]));
    p_objIn.cmd().sub = SubCommand::KeepSensor;
    return true;
}

bool readText(Reader& p_objIn) {
    // Sets no limit on the number of words and cannot fail; no words at all give an empty text.
    p_objIn.cmd().text = joinFrom(p_objIn.args, 0);
    return true;
}

bool readHelp(Reader& p_objIn) {
    if (!p_objIn.between(0, 1)) return false;
    if (p_objIn.size() == 0) return true;
    // Goes through findSpec, so aliases are accepted too. The text keeps the word as typed, and
    // helpFor resolves the alias again.
    if (findSpec(p_objIn.args[0]) == nullptr) return p_objIn.fail("unknown command " + quoted(p_objIn.args[0]));
    p_objIn.cmd().text = p_objIn.args[0];
    return true;
}

// An optional file name or filter.
bool readName(Reader& p_objIn) {
    if (!p_objIn.between(0, 1)) return false;
    if (p_objIn.size() == 0) return true;
    // tokenize can deliver an empty word, written as a pair of quotes. It is refused here, so that
    // it is not mistaken for a name left out.
    if (p_objIn.args[0].empty()) return p_objIn.fail("empty name");
    p_objIn.cmd().text = p_objIn.args[0];
    return true;
}

bool readOptionalNumber(Reader& p_objIn) {
    if (!p_objIn.between(0, 1)) return false;
    if (p_objIn.size() == 0) return true;
    if (!p_objIn.number(p_objIn.args[0], "number", p_objIn.cmd().values[0])) return false;
    // valueCount is set only when a number was given; this separates "scheme 2", which sets, from
    // "scheme", which shows.
    p_objIn.cmd().valueCount = 1;
    return true;
}

bool readKey(Reader& p_objIn) {
    // The count is checked first, and || stops there on failure, so args[0] is never read from an
    // empty list. readNumber relies on the same order.
    if (!p_objIn.between(1, 1) || !p_objIn.key(p_objIn.args[0], p_objIn.cmd().values[0])) return false;
    p_objIn.cmd().valueCount = 1;
    return true;
}

bool readNumber(Reader& p_objIn) {
    if (!p_objIn.between(1, 1) || !p_objIn.number(p_objIn.args[0], "number", p_objIn.cmd().values[0])) return false;
    p_objIn.cmd().valueCount = 1;
    return true;
}

// "set (k,v)..." as one word: its canonical text.
bool readPairsWord(Reader& p_objIn, const std::string& p_strWord) {
    std::string strProblem;
    // Writes the normalised pairs directly into the command's text, which parseParameterString
    // changes only on success.
    if (parseParameterString(p_strWord, p_objIn.cmd().text, strProblem)) return true;
    // A lone number is most likely "set KEY VALUE" with the value missing.
    int nDummy = 0;
    // "set 34" thus reports "missing value after key 34" instead of a complaint about a missing
    // bracket. Reading index 0 of an empty word is defined for std::string and gives a null
    // character, so the message about the empty parameter string is used.
    if (parseInt(p_strWord, nDummy) || isNameStart(p_strWord[0]))
        return p_objIn.fail("missing value after key " + printable(p_strWord));
    return p_objIn.fail(strProblem);
}

bool readSet(Reader& p_objIn) {
    if (!p_objIn.between(1, 3)) return false;
    size_t nValues = p_objIn.size();
    // Only recognised as the last word. The count check above guarantees at least one argument, so
    // the index cannot wrap below zero.
    if (p_objIn.args[nValues - 1] == "nosave") {
        p_objIn.cmd().nosave = true;
        --nValues;
    }
    if (nValues == 0) return p_objIn.fail("missing parameters");
    // All pairs have to arrive as one word, so blanks inside or between them need quotes around
    // the whole.
    if (nValues == 1) return readPairsWord(p_objIn, p_objIn.args[0]);
    // Three arguments pass the first count check, but that room is meant for "nosave": "set 1 2 3"
    // ends here.
    if (nValues > 2)
        return p_objIn.fail("expected at most 2 arguments before nosave, got " + std::to_string(nValues));
    int nKey = 0;
    int nValue = 0;
    if (!p_objIn.key(p_objIn.args[0], nKey) || !p_objIn.number(p_objIn.args[1], "value", nValue)) return false;
    // Builds the same form as parameterString, so both spellings reach the operation alike: "set
    // 34 60" and "set (34,60)" give the text "(34,60)". A key name has been replaced by its number
    // by then.
    p_objIn.cmd().text = "(" + std::to_string(nKey) + "," + std::to_string(nValue) + ")";
    return true;
}

bool readGet(Reader& p_objIn) {
    if (!p_objIn.between(1, 64)) return false;
    std::string& strIds = p_objIn.cmd().text;
    // The first character chooses the form: a bracket means one complete list in a single word,
    // anything else a row of separate keys.
    if (!p_objIn.args[0].empty() && p_objIn.args[0][0] == '(') {
        if (p_objIn.size() != 1) return p_objIn.fail("an id list takes no further arguments");
        std::string strProblem;
        // fail returns false, so the || yields true for a good list and otherwise records the
        // problem and yields false.
        return parseIdList(p_objIn.args[0], strIds, strProblem) || p_objIn.fail(strProblem);
    }
    strIds = "(";
    for (size_t i = 0; i < p_objIn.size(); ++i) {
        int nKey = 0;
        if (!p_objIn.key(p_objIn.args[i], nKey)) return false;
        // "get 34 7" builds "(34,7)", the form that parseIdList also produces. Duplicates and
        // order are kept.
        strIds += (i > 0 ? "," : "") + std::to_string(nKey);
    }
    strIds += ")";
    return true;
}

const SubSpec kZoomSubs[] = {{"in", SubCommand::In, 0, 0}, {"out", SubCommand::Out, 0, 0},
                             {"set", SubCommand::Set, 1, 1}, {"get", SubCommand::Get, 0, 0}};
// "mode" is the one row with an optional value: without it the mode is shown, with it the mode is
// set.
const SubSpec kFocusSubs[] = {{"far", SubCommand::Far, 0, 0}, {"near", SubCommand::Near, 0, 0},
                              {"set", SubCommand::Set, 1, 1}, {"get", SubCommand::Get, 0, 0},
                              {"mode", SubCommand::Mode, 0, 1}};
// The iris and the shutter step the same way.
const SubSpec kStepSubs[] = {{"up", SubCommand::Up, 0, 0}, {"down", SubCommand::Down, 0, 0},
                             {"set", SubCommand::Set, 1, 1}, {"get", SubCommand::Get, 0, 0}};
bool readZoom(Reader& p_objIn) { return readSub(p_objIn, kZoomSubs); }
bool readFocus(Reader& p_objIn) { return readSub(p_objIn, kFocusSubs); }
bool readStep(Reader& p_objIn) { return readSub(p_objIn, kStepSubs); }

bool readDayNight(Reader& p_objIn) {
    if (!p_objIn.between(1, 1)) return false;
    if (p_objIn.args[0] == "day")
        p_objIn.cmd().sub = SubCommand::Day;
    else if (p_objIn.args[0] == "night")
        p_objIn.cmd().sub = SubCommand::Night;
    else
        return p_objIn.fail("expected day or night, got " + quoted(p_objIn.args[0]));
    return true;
}

bool readTime(Reader& p_objIn) {
    if (!p_objIn.between(0, 1)) return false;
    // With no argument sub keeps its initial value, which stands for showing the clock.
    if (p_objIn.size() == 0) return true;
    Command& stCmd = p_objIn.cmd();
    if (p_objIn.args[0] == "real") {
        stCmd.sub = SubCommand::Real;
    } else if (parseClock(p_objIn.args[0], stCmd.values[0], stCmd.values[1])) {
        stCmd.sub = SubCommand::Set;
        // Hour and minute are in values[0] and values[1], so "7:05" stores 7 and 5. After a failed
        // parse these may have been touched, but fail then replaces the whole command.
        stCmd.valueCount = 2;
    } else {
        return p_objIn.fail("malformed time " + quoted(p_objIn.args[0]) +
                            " (expected HH:MM, 00:00 to 23:59, or real)");
    }
    return true;
}

bool readWait(Reader& p_objIn) {
    if (!p_objIn.between(1, 1)) return false;
    if (parseSeconds(p_objIn.args[0], p_objIn.cmd().millis)) return true;
    return p_objIn.fail("malformed number of seconds " + quoted(p_objIn.args[0]) +
                        " (expected 0 to 3600, at most three decimals)");
}

// "clear" (or "off") alone as the one word.
bool readLoneWord(Reader& p_objIn, const char* p_szWord, SubCommand p_eSub) {
    // The caller has already matched the first word, so only extra arguments can be wrong here, as
    // in "fail clear 3".
    if (p_objIn.size() != 1) return p_objIn.fail(std::string(p_szWord) + " takes no further arguments");
    p_objIn.cmd().sub = p_eSub;
    return true;
}

// p_szWord alone, or a number named p_szWhat as the first value and then
// what p_fnRest reads of the other arguments.
bool readWordOrNumber(Reader& p_objIn, size_t p_nMax, const char* p_szWord, SubCommand p_eSub, const char* p_szWhat,
                      ArgParse p_fnRest) {
    // The upper limit is checked before the word is looked at; "fail clear 1 2 3" is therefore
    // reported as too many arguments.
    if (!p_objIn.between(1, p_nMax)) return false;
    if (p_objIn.args[0] == p_szWord) return readLoneWord(p_objIn, p_szWord, p_eSub);
    if (!p_objIn.number(p_objIn.args[0], p_szWhat, p_objIn.cmd().values[0])) return false;
    // p_fnRest takes over with args[0] already stored in values[0]. It has to set valueCount,
    // which has not been touched so far.
    return p_fnRest(p_objIn);
}

bool readFailOptionAndResult(Reader& p_objIn) {
    Command& stCmd = p_objIn.cmd();
    // The defaults go in first and the optional arguments overwrite them, so valueCount can be 3
    // in each case. "fail 34 get" gives 34, 1 and -1; "fail 34" gives 34, kAnyOption and -1.
    stCmd.values[1] = kAnyOption;
    stCmd.values[2] = -1;
    if (p_objIn.size() >= 2 && !parseIaOption(p_objIn.args[1], stCmd.values[1]))
        return p_objIn.fail("malformed IA option " + quoted(p_objIn.args[1]) +
                            " (expected set, get, range, correct, status, any or a number)");
    if (p_objIn.size() == 3 && !p_objIn.number(p_objIn.args[2], "result", stCmd.values[2])) return false;
    stCmd.valueCount = 3;
    return true;
}

bool readFail(Reader& p_objIn) {
    return readWordOrNumber(p_objIn, 3, "clear", SubCommand::Clear, "IA command", readFailOptionAndResult);
}

bool readDebugAssertSwitch(Reader& p_objIn) {
    Command& stCmd = p_objIn.cmd();
    // Unlike readFailOptionAndResult, this fills in no default: a valueCount of 1 says that the
    // switch was left out, and values[1] must then be ignored.
    stCmd.valueCount = 1;
    if (p_objIn.size() == 1) return true;
    if (!p_objIn.number(p_objIn.args[1], "assert switch", stCmd.values[1])) return false;
    stCmd.valueCount = 2;
    return true;
}

bool readDebug(Reader& p_objIn) {
    return readWordOrNumber(p_objIn, 2, "off", SubCommand::Off, "level", readDebugAssertSwitch);
}

// The commands, in the order of the help text: one row each.
const CommandSpec kCommands[] = {
    {"help", CommandId::Help, "help [COMMAND]",
     "list the commands, or show one command's usage",
     readHelp, &CommandRunner::help, false},
    {"quit", CommandId::Quit, "quit",
     "uinit and destroy the controllers and leave (also: exit)",
     readNothing, &CommandRunner::quit, false},
    {"echo", CommandId::Echo, "echo [TEXT...]",
     "print a line (narration in scripts)",
     readText, &CommandRunner::echo, true},
    {"channels", CommandId::Channels, "channels",
     "list the channels: status, scheme, mode, rule, thermal, lens, day/night",
     readNothing, &CommandRunner::channels, true},
    {"channel", CommandId::Channel, "channel [N]",
     "select channel N (1-based), or show the selected one",
     readOptionalNumber, &CommandRunner::channel, true},
    {"set", CommandId::Set, "set (KEY,VALUE)... [nosave] | set KEY VALUE [nosave]",
     "setParameters on the selected channel; nosave applies without storing in the scheme",
     readSet, &CommandRunner::set, true},
    {"get", CommandId::Get, "get (KEY,...) | get KEY...",
     "getParameters on the selected channel",
     readGet, &CommandRunner::get, true},
    {"all", CommandId::All, "all",
     "getAllParameters: the whole current set",
     readNothing, &CommandRunner::all, true},
    {"scheme", CommandId::Scheme, "scheme [N]",
     "setParamScheme(N), or show the current scheme",
     readOptionalNumber, &CommandRunner::scheme, true},
    {"mode", CommandId::Mode, "mode [N]",
     "setParamMode(N) (0 stops automatic switching), or show the mode",
     readOptionalNumber, &CommandRunner::mode, true},
    {"flush", CommandId::Flush, "flush",
     "store the current scheme in its file",
     readNothing, &CommandRunner::flush, true},
    {"restore", CommandId::Restore, "restore KEY",
     "apply the stored value of KEY again",
     readKey, &CommandRunner::restore, true},
    {"revert", CommandId::Revert, "revert",
     "resetToLastParameters: apply the current scheme's file again",
     readNothing, &CommandRunner::revert, true},
    {"reset", CommandId::Reset, "reset",
     "resetParameters: factory reset of the channel",
     readNothing, &CommandRunner::reset, true},
    {"mirror", CommandId::Mirror, "mirror N",
     "setMirrorMode(N): set the mirror code and flush",
     readNumber, &CommandRunner::mirror, true},
    {"style", CommandId::Style, "style [FILE]",
     "getUIStyleFile to the screen, or into FILE",
     readName, &CommandRunner::style, true},
    {"range", CommandId::Range, "range KEY",
     "getSensorParamRange: default and allowed values",
     readKey, &CommandRunner::range, true},
    {"zoom", CommandId::Zoom, "zoom in|out|set POS|get",
     "zoomIn, zoomOut, setZoomValue, getZoomValue",
     readZoom, &CommandRunner::zoom, true},
    {"focus", CommandId::Focus, "focus far|near|set POS|get|mode [N]",
     "focusFar, focusNear, setFocusValue, getFocusValue, setFocusMode/getFocusMode",
     readFocus, &CommandRunner::focus, true},
    {"iris", CommandId::Iris, "iris up|down|set VALUE|get",
     "irisUp, irisDown, setIrisValue, getIrisValue",
     readStep, &CommandRunner::iris, true},
    {"shutter", CommandId::Shutter, "shutter up|down|set INDEX|get",
     "shutterUp, shutterDown, setShutterValue, getShutterValue",
     readStep, &CommandRunner::shutter, true},
    {"daynight", CommandId::DayNight, "daynight day|night",
     "the simulated sensor's day/night state for the selected channel",
     readDayNight, &CommandRunner::dayNight, true},
    {"time", CommandId::Time, "time [HH:MM|real]",
     "fix the device clock, go back to the system clock, or show it",
     readTime, &CommandRunner::time, true},
    {"wait", CommandId::Wait, "wait SECONDS",
     "let the sensor threads run (real time, decimals allowed, at most 3600)",
     readWait, &CommandRunner::wait, true},
    {"ialog", CommandId::IaLog, "ialog",
     "IA library calls since the last look",
     readNothing, &CommandRunner::iaLog, true},
    {"video", CommandId::Video, "video",
     "video module notifications since the last look",
     readNothing, &CommandRunner::video, true},
    {"fail", CommandId::Fail, "fail CMD [OPT [RESULT]] | fail clear",
     "make the IA library refuse CMD on the selected channel (OPT: set get range correct status any or a number; RESULT default -1)",
     readFail, &CommandRunner::fail, true},
    {"debug", CommandId::Debug, "debug LEVEL [ASSERT] | debug off",
     "write /tmp/Debug.sign (trace level; non-zero ASSERT aborts on a failed check), or remove it",
     readDebug, &CommandRunner::debug, true},
    {"files", CommandId::Files, "files [FILTER]",
     "the scheme files on disk with their records decoded",
     readName, &CommandRunner::files, true},
    {"restart", CommandId::Restart, "restart [--keep-sensor]",
     "reboot: uinit and destroy every channel, the simulated sensor and the video module back to their initial state, then construct and init again (--keep-sensor: the sensor keeps its state)",
     readRestart, &CommandRunner::restart, true},
    {"keys", CommandId::Keys, "keys [FILTER]",
     "the keys by number and name: map name, style name, handler, shown on the selected channel's page",
     readName, &CommandRunner::keys, true},
    {"expect", CommandId::Expect, "expect get KEY VALUE [within S] | expect scheme N [within S] | expect file SCHEME KEY VALUE|none | expect ialog [CALL...] | expect video [KEY=VALUE...] | expect result N|true|false|ok|failed",
     "check the selected channel; a failed expectation stops a script (exit 1) unless --keep-going. A CALL as expect shows what it found: 34=60, 145={1,2,3}, get:153, range:49, 34=11!-1 (answered -1); * ? [...] match",
     readExpect, &CommandRunner::expect, true},
};

// Returns a pointer into the constant table, valid for the whole run and not to be freed, or null
// when neither a name nor an alias matches.
const CommandSpec* findSpec(const std::string& p_strName) {
    std::string strName = p_strName;
    // Resolves the alias in a copy, so "exit" is searched as "quit" and the caller's text stays as
    // typed.
    for (const Alias& stAlias : kAliases)
        if (strName == stAlias.alias) strName = stAlias.name;
    for (const CommandSpec& stSpec : kCommands)
        if (strName == stSpec.name) return &stSpec;
    return nullptr;
}

ParseResult parseArgs(const CommandSpec& p_stSpec, const std::vector<std::string>& p_vecArgs,
                      const KeyNames* p_pNames) {
    ParseResult stResult;
    // The reader refers to the local result, so everything it sets or fails with is already in
    // stResult when parse returns.
    Reader objIn{p_stSpec, p_vecArgs, p_pNames, stResult};
    if (!p_stSpec.parse(objIn)) return stResult;
    // Copied only after a successful parse, because a failure inside the reader would have
    // overwritten these fields. The ok flag is set last, once the command is complete.
    stResult.command.id = p_stSpec.id;
    stResult.command.run = p_stSpec.run;
    stResult.command.needsChannel = p_stSpec.needsChannel;
    stResult.ok = true;
    return stResult;
}

}  // namespace

// Accepts an optional sign and decimal digits and nothing else: no blanks, no trailing text, no
// hexadecimal form. p_nValue is written only on success, and callers rely on that to keep earlier
// defaults.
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
        // Allows one more than INT_MAX so that the digits of -2147483648 get through, the sign
        // being applied only afterwards. Stopping here also keeps nValue far below the limit of
        // long long for input of any length.
        if (nValue > static_cast<long long>(INT_MAX) + 1) return false;
    }
    if (bNegative) nValue = -nValue;
    // Refuses 2147483648 without a minus sign, which the looser test in the loop let pass.
    if (nValue > INT_MAX || nValue < INT_MIN) return false;
    p_nValue = static_cast<int>(nValue);
    return true;
}

// Names are tried first, then any int is accepted, so an option without a name can still be given
// by its number. The output is unchanged on failure.
bool parseIaOption(const std::string& p_strText, int& p_nOption) {
    for (const OptionName& stName : kOptionNames) {
        if (p_strText == stName.name) {
            p_nOption = stName.option;
            return true;
        }
    }
    return parseInt(p_strText, p_nOption);
}

// Splits on blanks. Quotes may start anywhere in a word and join with what touches them: ab"c d"e
// is the single word abc de. There is no escape character; a quote of one kind is written inside
// the other kind. On failure p_vecWords holds the words finished before the fault.
bool tokenize(const std::string& p_strLine, std::vector<std::string>& p_vecWords, std::string& p_strError) {
    p_vecWords.clear();
    size_t nPos = 0;
    const size_t nLen = p_strLine.size();
    while (true) {
        while (nPos < nLen && isspace(static_cast<unsigned char>(p_strLine[nPos]))) ++nPos;
        // Tested only where a word would begin, so "#" starts a comment there but is an ordinary
        // character in "a#b".
        if (nPos >= nLen || p_strLine[nPos] == '#') return true;
        std::string strWord;
        while (nPos < nLen && !isspace(static_cast<unsigned char>(p_strLine[nPos]))) {
            char c = p_strLine[nPos];
            if (c == '"' || c == '\'') {
                size_t nClose = p_strLine.find(c, nPos + 1);
                if (nClose == std::string::npos) {
                    p_strError = std::string("unterminated quote (") + c + ") at position " + std::to_string(nPos + 1);
                    return false;
                }
                // Copies the inside without its quotes. Blanks and "#" in it lose their special
                // meaning, because the scan continues after the closing quote.
                strWord.append(p_strLine, nPos + 1, nClose - nPos - 1);
                nPos = nClose + 1;
            } else {
                strWord += c;
                ++nPos;
            }
        }
        // Also stores an empty word, which arises from a pair of quotes with nothing between them.
        p_vecWords.push_back(strWord);
    }
}

// Cuts at ";" outside quotes and comments. Quotes and comment text are copied unchanged, because
// tokenize interprets them again for each piece: echo "a;b"; quit gives echo "a;b" and then quit
// with its leading blank.
bool splitCommandList(const std::string& p_strText, std::vector<std::string>& p_vecCommands,
                      std::string& p_strError) {
    p_vecCommands.clear();
    std::string strCurrent;
    char cQuote = 0;
    size_t nQuotePos = 0;
    for (size_t i = 0; i < p_strText.size(); ++i) {
        const char c = p_strText[i];
        // Follows the rule of tokenize for where a comment can start, with ";" counting as a
        // separator too. If the two differed, a ";" could be cut out of a comment or a command
        // swallowed by one.
        const bool bWordStart = i == 0 || isspace(static_cast<unsigned char>(p_strText[i - 1])) || p_strText[i - 1] == ';';
        if (cQuote != 0) {
            // Only the same kind of quote closes, so an apostrophe inside double quotes is plain
            // text.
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
    if (cQuote != 0) {
        // Names the opening quote by its position in the whole text, counted from 1.
        p_strError = std::string("unterminated quote (") + cQuote + ") at position " + std::to_string(nQuotePos + 1);
        return false;
    }
    // The last piece has no ";" behind it. It is stored even when empty, so "quit;" gives two
    // pieces; parseCommand accepts the empty one as a line without a command.
    p_vecCommands.push_back(strCurrent);
    return true;
}

// Makes control characters visible so that echoed input cannot disturb the terminal line. Bytes
// from 0x80 up pass unchanged, which keeps UTF-8 text readable. A backslash is not doubled, so the
// result is for display and cannot be turned back reliably.
std::string printable(const std::string& p_strText) {
    static const char kHex[] = "0123456789abcdef";
    std::string strOut;
    strOut.reserve(p_strText.size());
    for (const char c : p_strText) {
        // Without the cast, bytes above 0x7f could be negative, count as smaller than 0x20 and
        // index kHex out of bounds.
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '\t') {
            strOut += "\\t";
        } else if (u < 0x20 || u == 0x7f) {
            strOut += "\\x";
            // High half first: 0x1b gives 1 and 11, so the output is "\x1b".
            strOut += kHex[u >> 4];
            strOut += kHex[u & 0xf];
        } else {
            strOut += c;
        }
    }
    return strOut;
}

ParseResult parseCommand(const std::string& p_strLine, const KeyNames* p_pNames) {
    ParseResult stResult;
    std::vector<std::string> vecWords;
    std::string strError;
    if (!tokenize(p_strLine, vecWords, strError)) {
        // No command is known yet, so the message has neither a command name nor a usage, unlike
        // those built by failure.
        stResult.error = strError;
        return stResult;
    }
    if (vecWords.empty()) {
        // A blank line or a mere comment succeeds, but no id, run or needsChannel is set from the
        // table. Callers must allow for this before they run the command.
        stResult.ok = true;
        return stResult;
    }
    const CommandSpec* pSpec = findSpec(vecWords[0]);
    if (pSpec == nullptr) {
        stResult.error = "unknown command " + quoted(vecWords[0]) + "; type \"help\" for the list of commands";
        return stResult;
    }
    // The command word is dropped, so args[0] in the readers is the first real argument.
    std::vector<std::string> vecArgs(vecWords.begin() + 1, vecWords.end());
    return parseArgs(*pSpec, vecArgs, p_pNames);
}

// Accepts aliases as well; an unknown name gives an empty string.
std::string usageOf(const std::string& p_strName) {
    const CommandSpec* pSpec = findSpec(p_strName);
    return pSpec == nullptr ? std::string() : std::string(pSpec->usage);
}

std::string helpText() {
    std::string strText;
    for (const CommandSpec& stSpec : kCommands) {
        std::string strUsage = stSpec.usage;
        strText += "  " + strUsage;
        // Summaries line up at column 38, after two blanks of indent and 36 for the usage. "quit"
        // is padded with 32 blanks; a usage of 36 characters or more puts its summary on a line of
        // its own with 38 blanks before it.
        strText += strUsage.size() < 36 ? std::string(36 - strUsage.size(), ' ') : std::string("\n") + std::string(38, ' ');
        strText += stSpec.summary;
        strText += "\n";
    }
    return strText;
}

std::string helpFor(const std::string& p_strName) {
    const CommandSpec* pSpec = findSpec(p_strName);
    // An empty string tells the caller that the name is unknown, as in usageOf.
    if (pSpec == nullptr) return std::string();
    return std::string("usage: ") + pSpec->usage + "\n  " + pSpec->summary + "\n";
}

std::vector<std::string> commandNames() {
    std::vector<std::string> vecNames;
    for (const CommandSpec& stSpec : kCommands) vecNames.push_back(stSpec.name);
    // Added by hand after the table's names, since kAliases is not walked here; a new alias that
    // should be listed needs its own line.
    vecNames.push_back("exit");
    return vecNames;
}

}  // namespace sensorsim
