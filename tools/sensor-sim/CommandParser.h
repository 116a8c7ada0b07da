// Command language of the camera simulator: commands separated by line feeds
// or ';', words separated by blanks, "..." or '...' quote a word, '#' at the
// start of a word begins a comment that runs to the end of the line. The
// parser is a set of pure functions (no state, no I/O), so it can be tested
// and fuzzed on its own; key names reach it through the KeyNames interface.
#ifndef SENSOR_SIM_COMMAND_PARSER_H
#define SENSOR_SIM_COMMAND_PARSER_H

#include <string>
#include <utility>
#include <vector>

namespace sensorsim {

// Which command a line holds: the identity of its row (CommandParser.cpp).
enum class CommandId {
    None,  // empty line or comment
    Help,
    Quit,
    Echo,
    Channels,
    Channel,
    Set,
    Get,
    All,
    Scheme,
    Mode,
    Flush,
    Restore,
    Revert,
    Reset,
    Mirror,
    Style,
    Range,
    Zoom,
    Focus,
    Iris,
    Shutter,
    DayNight,
    Time,
    Wait,
    IaLog,
    Video,
    Fail,
    Debug,
    Files,
    Restart,
    Expect,
    Keys,
};

enum class SubCommand {
    None,
    In,
    Out,
    Far,
    Near,
    Up,
    Down,
    Set,
    Get,
    Mode,
    Day,
    Night,
    Real,
    Clear,
    Off,
    // expect: what is compared (Get is the value of a key)
    Scheme,
    IaLog,
    Video,
    File,
    Result,
    // restart --keep-sensor
    KeepSensor,
};

// Option argument of "fail" meaning every IA option.
constexpr int kAnyOption = -1;

struct Command;
struct Outcome;

// What the commands run: one operation per command, which the simulator
// provides. A command's row (CommandParser.cpp) names its operation here.
class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    virtual void help(const Command& p_stCmd, Outcome& p_stOut) = 0;
    virtual void quit(const Command& p_stCmd, Outcome& p_stOut) = 0;
    virtual void echo(const Command& p_stCmd, Outcome& p_stOut) = 0;
    virtual void channels(const Command& p_stCmd, Outcome& p_stOut) = 0;
    virtual void channel(const Command& p_stCmd, Outcome& p_stOut) = 0;
    virtual void set(const Command& p_stCmd, Outcome& p_stOut) = 0;
    virtual void get(const Command& p_stCmd, Outcome& p_stOut) = 0;
    virtual void all(const Command& p_stCmd, Outcome& p_stOut) = 0;
    virtual void scheme(const Command& p_stCmd, Outcome& p_stOut) = 0;
    virtual void mode(const Command& p_stCmd, Outcome& p_stOut) = 0;
    virtual void flush(const Command& p_stCmd, Outcome& p_stOut) = 0;
    virtual void restore(const Command& p_stCmd, Outcome& p_stOut) = 0;
    virtual void revert(const Command& p_stCmd, Outcome& p_stOut) = 0;
    virtual void reset(const Command& p_stCmd, Outcome& p_stOut) = 0;
    virtual void mirror(const Command& p_stCmd, Outcome& p_stOut) = 0;
    virtual void style(const Command& p_stCmd, Outcome& p_stOut) = 0;
    virtual void range(const Command& p_stCmd, Outcome& p_stOut) = 0;
    virtual void zoom(const Command& p_stCmd, Outcome& p_stOut) = 0;
    virtual void focus(const Command& p_stCmd, Outcome& p_stOut) = 0;
    virtual void iris(const Command& p_stCmd, Outcome& p_stOut) = 0;
    virtual void shutter(const Command& p_stCmd, Outcome& p_stOut) = 0;
    virtual void dayNight(const Command& p_stCmd, Outcome& p_stOut) = 0;
    virtual void time(const Command& p_stCmd, Outcome& p_stOut) = 0;
    virtual void wait(const Command& p_stCmd, Outcome& p_stOut) = 0;
    virtual void iaLog(const Command& p_stCmd, Outcome& p_stOut) = 0;
    virtual void video(const Command& p_stCmd, Outcome& p_stOut) = 0;
    virtual void fail(const Command& p_stCmd, Outcome& p_stOut) = 0;
    virtual void debug(const Command& p_stCmd, Outcome& p_stOut) = 0;
    virtual void files(const Command& p_stCmd, Outcome& p_stOut) = 0;
    virtual void restart(const Command& p_stCmd, Outcome& p_stOut) = 0;
    virtual void keys(const Command& p_stCmd, Outcome& p_stOut) = 0;
    virtual void expect(const Command& p_stCmd, Outcome& p_stOut) = 0;
};
using CommandRun = void (CommandRunner::*)(const Command&, Outcome&);

// A parsed command. Which fields carry meaning depends on the command and sub:
//   Set      text = canonical parameter string "(k,v)(k,v)", nosave
//   Get      text = canonical id list "(k,k)"
//   Channel, Scheme, Mode       values[0] when valueCount is 1 (else: show)
//   Restore, Mirror, Range      values[0]
//   Zoom/Focus/Iris/Shutter     sub; values[0] for Set and for focus Mode
//                               (focus Mode without value: read the mode)
//   DayNight sub Day or Night
//   Time     sub Set (values[0] hour, values[1] minute), Real, or None (show)
//   Wait     millis
//   Fail     sub Clear, or values[0] command, values[1] option, values[2] result
//   Debug    sub Off, or values[0] level and, when valueCount is 2, values[1] assert
//   Style, Files, Echo, Help, Keys   text (may be empty)
//   Restart  sub KeepSensor or None
//   Expect   sub Get (values[0] key, values[1] value), Scheme (values[0]),
//            File (values[0] scheme, values[1] key, values[2] value; valueCount
//            2 means the file must not hold the key), IaLog and Video (items:
//            the expected entries, glob patterns), Result (text: a number,
//            true, false, ok or failed); millis: how long Get and Scheme may
//            wait for the value (0: compared once)
struct Command {
    CommandId id = CommandId::None;
    CommandRun run = nullptr;    // its operation; null for None
    bool needsChannel = true;    // false: it runs when no channel is up
    SubCommand sub = SubCommand::None;
    std::string text;
    int values[3] = {0, 0, 0};
    int valueCount = 0;
    bool nosave = false;
    unsigned millis = 0;
    std::vector<std::string> items;
};

// Key names: a word that starts with a letter or '_' where a key is expected
// is a name, and the simulator tells which key it stands for (the names of
// the key-command map and of the selected channel's style).
class KeyNames {
public:
    virtual ~KeyNames() = default;
    // The key of p_strName; false with p_strProblem set (one line) when the
    // name is unknown or stands for more than one key.
    virtual bool keyOf(const std::string& p_strName, int& p_nKey, std::string& p_strProblem) const = 0;
};

struct ParseResult {
    bool ok = false;
    Command command;
    // One line naming the problem and the command's usage, e.g.
    // "scheme: malformed number \"x\"; usage: scheme [N]".
    std::string error;
};

// Parses one command. Without p_pNames every key must be a number.
ParseResult parseCommand(const std::string& p_strLine, const KeyNames* p_pNames = nullptr);

// Splits a line into words, honouring quotes and comments. False with
// p_strError set on an unterminated quote.
bool tokenize(const std::string& p_strLine, std::vector<std::string>& p_vecWords, std::string& p_strError);

// Splits a line (of a script, of "-c" or typed at the prompt) at every ';'
// outside quotes and before a comment; the comment goes with the last piece.
// False with p_strError set on an unterminated quote. Empty pieces are kept
// (they parse as None).
bool splitCommandList(const std::string& p_strText, std::vector<std::string>& p_vecCommands,
                      std::string& p_strError);

// Usage line of a command ("set (KEY,VALUE)... [nosave] | set KEY VALUE [nosave]");
// empty for an unknown name.
std::string usageOf(const std::string& p_strName);
// One line per command: usage and what it does.
std::string helpText();
// The help of one command; empty for an unknown name.
std::string helpFor(const std::string& p_strName);
// Every command name, in the order of the help text.
std::vector<std::string> commandNames();

// Number readers shared with the rest of the simulator: decimal, optional sign,
// the whole text. False for anything else or a value outside int.
bool parseInt(const std::string& p_strText, int& p_nValue);

// Parses "(k,v)(k,v)..." (blanks allowed between the parts), every number a
// decimal int. False with p_strProblem naming the first fault, or when the
// text holds no pair.
bool parseParameterPairs(const std::string& p_strText, std::vector<std::pair<int, int>>& p_vecPairs,
                         std::string& p_strProblem);
// The canonical text of pairs, as the library receives it: "(34,50)(2337,128)".
std::string parameterString(const std::vector<std::pair<int, int>>& p_vecPairs);
// parseParameterPairs, then the canonical text.
bool parseParameterString(const std::string& p_strText, std::string& p_strCanonical, std::string& p_strProblem);
// Parses "(k,k,...)" into its canonical text "(k,k)".
bool parseIdList(const std::string& p_strText, std::string& p_strCanonical, std::string& p_strProblem);
// An IA option as "fail" names it: set, get, range, correct, status, any
// (kAnyOption) or a number.
bool parseIaOption(const std::string& p_strText, int& p_nOption);
// "HH:MM", hour 0 to 23, minute 0 to 59 (two digits).
bool parseClock(const std::string& p_strText, int& p_nHour, int& p_nMinute);

// p_strText with every control character written as an escape ("\x1b",
// "\t"), so echoed input cannot move the cursor or recolour the terminal.
std::string printable(const std::string& p_strText);

}  // namespace sensorsim

#endif
