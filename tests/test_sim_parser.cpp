// The simulator's command parser as tables of lines and what they must give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandParser.h"

using sensorsim::Command;
using sensorsim::CommandId;
using sensorsim::ParseResult;
using sensorsim::SubCommand;
using sensorsim::parseCommand;

namespace {

// One row of the table for lines that must parse. It holds the line and the whole command expected
// from it, so a field the line does not touch is checked for its resting value as well: None,
// empty text, no values, false or 0.
struct GoodCase {
    const char* line;
    // A blank or comment-only line also counts as a successful parse and gives CommandId::None, so
    // the id alone tells a caller that there is nothing to run.
    CommandId id;
    // None when the line has no sub-command. It can also be set by the form of an argument: "time
    // 7:30" gives Set although the word set is not in the line.
    SubCommand sub;
    // Free text or a parameter string after normalising, not the raw argument: '( 34 , -1 )
    // (8000,2)' must arrive as "(34,-1)(8000,2)", with its blanks removed.
    const char* text;
    // The size matters as much as the numbers, because an optional argument that was left out
    // shows only in the count. "expect file 1 34 50" gives three values, while "expect file 0 34
    // none" gives two, so none has no number of its own.
    std::vector<int> values;  // values[0 .. valueCount-1]
    bool nosave;
    // Seconds from the line turned into whole milliseconds: "wait 1.5" gives 1500 and "within 2.5"
    // gives 2500. It is 0 when no time was given.
    unsigned millis;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter of a
// failing test. Without it the row would be printed as raw bytes, and nobody could tell which
// command line failed.
std::ostream& operator<<(std::ostream& p_objOut, const GoodCase& p_stCase) { return p_objOut << p_stCase.line; }

// The fixture has no state. It only fixes the type that GetParam() returns, which is why a table
// with another row type needs a class of its own.
class GoodCommand : public testing::TestWithParam<GoodCase> {};

TEST_P(GoodCommand, ParsesToTheCall) {
    const GoodCase& stCase = GetParam();
    // No key names are passed here, so keys in this table have to be written as numbers.
    ParseResult stResult = parseCommand(stCase.line);
    // This has to be an ASSERT: after a failed parse the command has no meaning, and comparing its
    // fields would bury the parser's own error under further failures.
    ASSERT_TRUE(stResult.ok) << stResult.error;
    const Command& stCmd = stResult.command;
    EXPECT_EQ(stCase.id, stCmd.id);
    EXPECT_EQ(stCase.sub, stCmd.sub);
    // The std::string makes this a comparison of characters. Two plain char pointers would be
    // compared by address.
    EXPECT_EQ(std::string(stCase.text), stCmd.text);
    // It stops the test on a wrong count, so the loop below never reads an entry that the parser
    // did not count as filled.
    ASSERT_EQ(static_cast<int>(stCase.values.size()), stCmd.valueCount);
    for (size_t i = 0; i < stCase.values.size(); ++i) EXPECT_EQ(stCase.values[i], stCmd.values[i]) << "value " << i;
    EXPECT_EQ(stCase.nosave, stCmd.nosave);
    EXPECT_EQ(stCase.millis, stCmd.millis);
}

// Rows that differ only in spelling pin down the normalising: "set (34,50)" and "set 34 50 nosave"
// both give the text "(34,50)" and differ in the nosave flag. Both ends of the 32-bit range are
// accepted as values. In "fail 145 get" the option name becomes the number 1, while "fail 34 3 7"
// passes its numbers through. "expect result -34" keeps its number as text, since words such as
// failed share that place. "echo night  falls" loses one blank because the words are joined again
// with single ones, whereas the quoted "a # b" keeps its # sign.
INSTANTIATE_TEST_SUITE_P(
    Table, GoodCommand,
    testing::Values(
        GoodCase{"", CommandId::None, SubCommand::None, "", {}, false, 0},
        GoodCase{"   # only a comment", CommandId::None, SubCommand::None, "", {}, false, 0},
        GoodCase{"channels", CommandId::Channels, SubCommand::None, "", {}, false, 0},
        GoodCase{"  channel 2  ", CommandId::Channel, SubCommand::None, "", {2}, false, 0},
        GoodCase{"channel", CommandId::Channel, SubCommand::None, "", {}, false, 0},
        // The parameter string reaches the library in one canonical form.
        GoodCase{"set \"(34,50)(2337,128)\"", CommandId::Set, SubCommand::None, "(34,50)(2337,128)", {}, false, 0},
        GoodCase{"set '( 34 , -1 ) (8000,2)' nosave", CommandId::Set, SubCommand::None, "(34,-1)(8000,2)", {}, true,
                 0},
        GoodCase{"set (34,50)", CommandId::Set, SubCommand::None, "(34,50)", {}, false, 0},
        GoodCase{"set 34 50 nosave", CommandId::Set, SubCommand::None, "(34,50)", {}, true, 0},
        GoodCase{"set (2384,2147483647)", CommandId::Set, SubCommand::None, "(2384,2147483647)", {}, false, 0},
        GoodCase{"set (1,-2147483648)", CommandId::Set, SubCommand::None, "(1,-2147483648)", {}, false, 0},
        GoodCase{"get \"(34,2337)\"", CommandId::Get, SubCommand::None, "(34,2337)", {}, false, 0},
        GoodCase{"get 34 2337", CommandId::Get, SubCommand::None, "(34,2337)", {}, false, 0},
        GoodCase{"get \"( 34 )\"", CommandId::Get, SubCommand::None, "(34)", {}, false, 0},
        GoodCase{"all", CommandId::All, SubCommand::None, "", {}, false, 0},
        GoodCase{"scheme 1", CommandId::Scheme, SubCommand::None, "", {1}, false, 0},
        GoodCase{"scheme -1", CommandId::Scheme, SubCommand::None, "", {-1}, false, 0},
        GoodCase{"mode 0", CommandId::Mode, SubCommand::None, "", {0}, false, 0},
        GoodCase{"flush", CommandId::Flush, SubCommand::None, "", {}, false, 0},
        GoodCase{"restore 16", CommandId::Restore, SubCommand::None, "", {16}, false, 0},
        GoodCase{"revert", CommandId::Revert, SubCommand::None, "", {}, false, 0},
        GoodCase{"reset", CommandId::Reset, SubCommand::None, "", {}, false, 0},
        GoodCase{"mirror 3", CommandId::Mirror, SubCommand::None, "", {3}, false, 0},
        GoodCase{"style", CommandId::Style, SubCommand::None, "", {}, false, 0},
        GoodCase{"style \"/tmp/my style.xml\"", CommandId::Style, SubCommand::None, "/tmp/my style.xml", {}, false,
                 0},
        GoodCase{"range 49", CommandId::Range, SubCommand::None, "", {49}, false, 0},
        GoodCase{"zoom in", CommandId::Zoom, SubCommand::In, "", {}, false, 0},
        GoodCase{"zoom set 24576", CommandId::Zoom, SubCommand::Set, "", {24576}, false, 0},
        GoodCase{"zoom get", CommandId::Zoom, SubCommand::Get, "", {}, false, 0},
        GoodCase{"focus near", CommandId::Focus, SubCommand::Near, "", {}, false, 0},
        GoodCase{"focus mode 2", CommandId::Focus, SubCommand::Mode, "", {2}, false, 0},
        GoodCase{"focus mode", CommandId::Focus, SubCommand::Mode, "", {}, false, 0},
        GoodCase{"iris set 25601", CommandId::Iris, SubCommand::Set, "", {25601}, false, 0},
        GoodCase{"iris down", CommandId::Iris, SubCommand::Down, "", {}, false, 0},
        GoodCase{"shutter set 4", CommandId::Shutter, SubCommand::Set, "", {4}, false, 0},
        GoodCase{"shutter up", CommandId::Shutter, SubCommand::Up, "", {}, false, 0},
        GoodCase{"daynight night", CommandId::DayNight, SubCommand::Night, "", {}, false, 0},
        GoodCase{"daynight day", CommandId::DayNight, SubCommand::Day, "", {}, false, 0},
        GoodCase{"time 7:30", CommandId::Time, SubCommand::Set, "", {7, 30}, false, 0},
        GoodCase{"time 23:59", CommandId::Time, SubCommand::Set, "", {23, 59}, false, 0},
        GoodCase{"time real", CommandId::Time, SubCommand::Real, "", {}, false, 0},
        GoodCase{"time", CommandId::Time, SubCommand::None, "", {}, false, 0},
        GoodCase{"wait 2", CommandId::Wait, SubCommand::None, "", {}, false, 2000},
        GoodCase{"wait 1.5", CommandId::Wait, SubCommand::None, "", {}, false, 1500},
        GoodCase{"wait 0.025", CommandId::Wait, SubCommand::None, "", {}, false, 25},
        GoodCase{"wait 3600", CommandId::Wait, SubCommand::None, "", {}, false, 3600000},
        GoodCase{"ialog", CommandId::IaLog, SubCommand::None, "", {}, false, 0},
        GoodCase{"video", CommandId::Video, SubCommand::None, "", {}, false, 0},
        // fail: option -1 and result -1 unless given; options by name or number.
        GoodCase{"fail 145", CommandId::Fail, SubCommand::None, "", {145, -1, -1}, false, 0},
        GoodCase{"fail 145 get", CommandId::Fail, SubCommand::None, "", {145, 1, -1}, false, 0},
        GoodCase{"fail 4112 range -5", CommandId::Fail, SubCommand::None, "", {4112, 2, -5}, false, 0},
        GoodCase{"fail 34 3 7", CommandId::Fail, SubCommand::None, "", {34, 3, 7}, false, 0},
        GoodCase{"fail clear", CommandId::Fail, SubCommand::Clear, "", {}, false, 0},
        GoodCase{"debug 6", CommandId::Debug, SubCommand::None, "", {6}, false, 0},
        GoodCase{"debug -1 1", CommandId::Debug, SubCommand::None, "", {-1, 1}, false, 0},
        GoodCase{"debug off", CommandId::Debug, SubCommand::Off, "", {}, false, 0},
        GoodCase{"files", CommandId::Files, SubCommand::None, "", {}, false, 0},
        GoodCase{"files sensor1_0", CommandId::Files, SubCommand::None, "sensor1_0", {}, false, 0},
        GoodCase{"restart", CommandId::Restart, SubCommand::None, "", {}, false, 0},
        GoodCase{"restart --keep-sensor", CommandId::Restart, SubCommand::KeepSensor, "", {}, false, 0},
        GoodCase{"keys", CommandId::Keys, SubCommand::None, "", {}, false, 0},
        GoodCase{"keys bright", CommandId::Keys, SubCommand::None, "bright", {}, false, 0},
        // expect: values as the comparison needs them, millis for "within".
        GoodCase{"expect get 34 60", CommandId::Expect, SubCommand::Get, "", {34, 60}, false, 0},
        GoodCase{"expect get 34 -1 within 2.5", CommandId::Expect, SubCommand::Get, "", {34, -1}, false, 2500},
        GoodCase{"expect scheme 1 within 8", CommandId::Expect, SubCommand::Scheme, "", {1}, false, 8000},
        GoodCase{"expect scheme 0", CommandId::Expect, SubCommand::Scheme, "", {0}, false, 0},
        GoodCase{"expect file 1 34 50", CommandId::Expect, SubCommand::File, "", {1, 34, 50}, false, 0},
        GoodCase{"expect file 0 34 none", CommandId::Expect, SubCommand::File, "", {0, 34}, false, 0},
        GoodCase{"expect result -34", CommandId::Expect, SubCommand::Result, "-34", {}, false, 0},
        GoodCase{"expect result failed", CommandId::Expect, SubCommand::Result, "failed", {}, false, 0},
        GoodCase{"expect ialog", CommandId::Expect, SubCommand::IaLog, "", {}, false, 0},
        GoodCase{"expect video", CommandId::Expect, SubCommand::Video, "", {}, false, 0},
        GoodCase{"help", CommandId::Help, SubCommand::None, "", {}, false, 0},
        GoodCase{"help set", CommandId::Help, SubCommand::None, "set", {}, false, 0},
        GoodCase{"? zoom", CommandId::Help, SubCommand::None, "zoom", {}, false, 0},
        GoodCase{"quit", CommandId::Quit, SubCommand::None, "", {}, false, 0},
        GoodCase{"exit", CommandId::Quit, SubCommand::None, "", {}, false, 0},
        GoodCase{"echo night  falls # not printed", CommandId::Echo, SubCommand::None, "night falls", {}, false, 0},
        GoodCase{"echo \"a # b\"", CommandId::Echo, SubCommand::None, "a # b", {}, false, 0}));

// One row of the tables for lines that must be refused. There is no command in it, because nothing
// but the error is compared after a refusal.
struct BadCase {
    const char* line;
    // The comparison is exact, usage part included, so rewording a message or a usage line in the
    // parser means changing the rows that quote it.
    const char* error;  // the whole error line
};

std::ostream& operator<<(std::ostream& p_objOut, const BadCase& p_stCase) { return p_objOut << p_stCase.line; }

// Several tables below share this fixture and its one test. Their first macro argument becomes the
// prefix of the test names, so it has to differ from table to table.
class BadCommand : public testing::TestWithParam<BadCase> {};

TEST_P(BadCommand, NamesTheProblemAndTheUsage) {
    const BadCase& stCase = GetParam();
    ParseResult stResult = parseCommand(stCase.line);
    // The checks here are EXPECTs, so the error text is still compared when a line is wrongly
    // accepted.
    EXPECT_FALSE(stResult.ok);
    EXPECT_EQ(std::string(stCase.error), stResult.error);
    // The line above already compares the text with the row, so this also catches a row whose own
    // expected text contains a line break.
    EXPECT_EQ(std::string::npos, stResult.error.find('\n')) << "one line";
}

// Command names are case-sensitive, so "SET" is unknown although "set" exists. An unknown command
// has no usage line to show and points to help instead. Once the command is known, the error
// starts with its name and ends with its usage. "help frobnicate" follows that second form, since
// help itself was recognised.
INSTANTIATE_TEST_SUITE_P(
    Unknown, BadCommand,
    testing::Values(BadCase{"frobnicate 1", "unknown command \"frobnicate\"; type \"help\" for the list of commands"},
                    BadCase{"SET (34,50)", "unknown command \"SET\"; type \"help\" for the list of commands"},
                    BadCase{"help frobnicate",
                            "help: unknown command \"frobnicate\"; usage: help [COMMAND]"},
                    BadCase{"zoom sideways", "zoom: unknown sub-command \"sideways\"; usage: zoom in|out|set POS|get"},
                    BadCase{"daynight dusk", "daynight: expected day or night, got \"dusk\"; usage: daynight day|night"},
                    BadCase{"fail 34 sometimes",
                            "fail: malformed IA option \"sometimes\" (expected set, get, range, correct, status, any "
                            "or a number); usage: fail CMD [OPT [RESULT]] | fail clear"}));

// The number in "got N" counts the words after the command or the sub-command: "zoom set" reports
// 0, not 1. For set, a trailing nosave is left out of the pairing but does count as an argument,
// so "set" fails for having no arguments while "set nosave" gets past that check and fails for
// missing parameters. A quoted empty word is an argument too, which is why style "" is refused for
// its empty name and not treated like a bare "style".
INSTANTIATE_TEST_SUITE_P(
    WrongCount, BadCommand,
    testing::Values(
        BadCase{"set", "set: expected at least 1 argument, got 0; usage: set (KEY,VALUE)... [nosave] | set KEY VALUE "
                       "[nosave]"},
        BadCase{"set 34", "set: missing value after key 34; usage: set (KEY,VALUE)... [nosave] | set KEY VALUE "
                          "[nosave]"},
        BadCase{"set 34 50 60", "set: expected at most 2 arguments before nosave, got 3; usage: set (KEY,VALUE)... "
                                "[nosave] | set KEY VALUE [nosave]"},
        BadCase{"set nosave", "set: missing parameters; usage: set (KEY,VALUE)... [nosave] | set KEY VALUE [nosave]"},
        BadCase{"get", "get: expected at least 1 argument, got 0; usage: get (KEY,...) | get KEY..."},
        BadCase{"get (34) 35", "get: an id list takes no further arguments; usage: get (KEY,...) | get KEY..."},
        BadCase{"flush now", "flush: expected no arguments, got 1; usage: flush"},
        BadCase{"channels 1", "channels: expected no arguments, got 1; usage: channels"},
        BadCase{"scheme 1 2", "scheme: expected at most 1 argument, got 2; usage: scheme [N]"},
        BadCase{"restore", "restore: expected 1 argument, got 0; usage: restore KEY"},
        BadCase{"mirror 1 2", "mirror: expected 1 argument, got 2; usage: mirror N"},
        BadCase{"zoom", "zoom: missing sub-command; usage: zoom in|out|set POS|get"},
        BadCase{"zoom set", "zoom: set takes one value, got 0; usage: zoom in|out|set POS|get"},
        BadCase{"zoom in 3", "zoom: in takes no value, got 1; usage: zoom in|out|set POS|get"},
        BadCase{"focus mode 1 2", "focus: mode takes at most one value, got 2; usage: focus far|near|set POS|get|mode "
                                  "[N]"},
        BadCase{"wait", "wait: expected 1 argument, got 0; usage: wait SECONDS"},
        BadCase{"fail", "fail: expected at least 1 argument, got 0; usage: fail CMD [OPT [RESULT]] | fail clear"},
        BadCase{"fail 1 2 3 4", "fail: expected at most 3 arguments, got 4; usage: fail CMD [OPT [RESULT]] | fail clear"},
        BadCase{"fail clear 1", "fail: clear takes no further arguments; usage: fail CMD [OPT [RESULT]] | fail clear"},
        BadCase{"debug", "debug: expected at least 1 argument, got 0; usage: debug LEVEL [ASSERT] | debug off"},
        BadCase{"debug off 1", "debug: off takes no further arguments; usage: debug LEVEL [ASSERT] | debug off"},
        BadCase{"files a b", "files: expected at most 1 argument, got 2; usage: files [FILTER]"},
        BadCase{"style \"\"", "style: empty name; usage: style [FILE]"}));

// Positions count from 1 inside the parameter string, not the command line, and a bad number is
// reported where it starts: in "(34,6x)" the value begins at 5, although the x stands at 6. A
// missing character at the end is reported one past it, so "(34,50" with its six characters gives
// 7. The limits are tried just outside: 2147483648 and -2147483649 for keys, 3600.001 and a fourth
// decimal for seconds, 24:00 and 12:60 for times. Minutes need two digits, so "7:5" fails although
// "7:30" parses.
INSTANTIATE_TEST_SUITE_P(
    MalformedNumber, BadCommand,
    testing::Values(
        BadCase{"scheme x", "scheme: malformed number \"x\" (expected a decimal integer); usage: scheme [N]"},
        BadCase{"channel 1.5", "channel: malformed number \"1.5\" (expected a decimal integer); usage: channel [N]"},
        BadCase{"channel 0x1", "channel: malformed number \"0x1\" (expected a decimal integer); usage: channel [N]"},
        BadCase{"mode -", "mode: malformed number \"-\" (expected a decimal integer); usage: mode [N]"},
        BadCase{"restore 2147483648",
                "restore: key \"2147483648\" out of range (-2147483648 to 2147483647); usage: restore KEY"},
        BadCase{"range -2147483649",
                "range: key \"-2147483649\" out of range (-2147483648 to 2147483647); usage: range KEY"},
        BadCase{"set 34 fifty",
                "set: malformed value \"fifty\" (expected a decimal integer); usage: set (KEY,VALUE)... [nosave] | "
                "set KEY VALUE [nosave]"},
        BadCase{"set \"(34,6x)\"",
                "set: malformed number in parameter string \"(34,6x)\" at position 5 (expected a decimal value); "
                "usage: set (KEY,VALUE)... [nosave] | set KEY VALUE [nosave]"},
        BadCase{"set (a,1)",
                "set: malformed number in parameter string \"(a,1)\" at position 2 (expected a decimal key); usage: "
                "set (KEY,VALUE)... [nosave] | set KEY VALUE [nosave]"},
        BadCase{"set (34,99999999999)",
                "set: malformed number in parameter string \"(34,99999999999)\" at position 5 (expected a decimal "
                "value); usage: set (KEY,VALUE)... [nosave] | set KEY VALUE [nosave]"},
        BadCase{"set (34;50)",
                "set: malformed parameter string \"(34;50)\": expected \",\" at position 4; usage: set "
                "(KEY,VALUE)... [nosave] | set KEY VALUE [nosave]"},
        BadCase{"set (34,50",
                "set: malformed parameter string \"(34,50\": expected \")\" at position 7; usage: set (KEY,VALUE)... "
                "[nosave] | set KEY VALUE [nosave]"},
        BadCase{"set (34,50)x",
                "set: malformed parameter string \"(34,50)x\": expected \"(\" at position 8; usage: set "
                "(KEY,VALUE)... [nosave] | set KEY VALUE [nosave]"},
        BadCase{"set \" \"", "set: empty parameter string (expected (KEY,VALUE) pairs); usage: set (KEY,VALUE)... "
                             "[nosave] | set KEY VALUE [nosave]"},
        BadCase{"get 34,2337", "get: malformed key \"34,2337\" (expected a decimal integer); usage: get (KEY,...) | "
                               "get KEY..."},
        BadCase{"get (34,)", "get: malformed number in id list \"(34,)\" at position 5 (expected a decimal key); "
                             "usage: get (KEY,...) | get KEY..."},
        BadCase{"get (34)(35)", "get: malformed id list \"(34)(35)\": text after \")\"; usage: get (KEY,...) | get "
                                "KEY..."},
        BadCase{"zoom set far", "zoom: malformed number \"far\" (expected a decimal integer); usage: zoom "
                                "in|out|set POS|get"},
        BadCase{"time 24:00", "time: malformed time \"24:00\" (expected HH:MM, 00:00 to 23:59, or real); usage: time "
                              "[HH:MM|real]"},
        BadCase{"time 7:5", "time: malformed time \"7:5\" (expected HH:MM, 00:00 to 23:59, or real); usage: time "
                            "[HH:MM|real]"},
        BadCase{"time 12:60", "time: malformed time \"12:60\" (expected HH:MM, 00:00 to 23:59, or real); usage: time "
                              "[HH:MM|real]"},
        BadCase{"wait -1", "wait: malformed number of seconds \"-1\" (expected 0 to 3600, at most three decimals); "
                           "usage: wait SECONDS"},
        BadCase{"wait 3600.001", "wait: malformed number of seconds \"3600.001\" (expected 0 to 3600, at most three "
                                 "decimals); usage: wait SECONDS"},
        BadCase{"wait 0.0001", "wait: malformed number of seconds \"0.0001\" (expected 0 to 3600, at most three "
                               "decimals); usage: wait SECONDS"},
        BadCase{"wait .", "wait: malformed number of seconds \".\" (expected 0 to 3600, at most three decimals); "
                          "usage: wait SECONDS"},
        BadCase{"fail 34 set x", "fail: malformed result \"x\" (expected a decimal integer); usage: fail CMD [OPT "
                                 "[RESULT]] | fail clear"},
        BadCase{"debug 6 yes", "debug: malformed assert switch \"yes\" (expected a decimal integer); usage: debug "
                               "LEVEL [ASSERT] | debug off"}));

// A macro and not a constant, because the rows below rely on the compiler joining adjacent string
// literals, which does not work with a variable. It must match the parser's usage text for expect
// character by character.
#define EXPECT_USAGE                                                                                       \
    "usage: expect get KEY VALUE [within S] | expect scheme N [within S] | expect file SCHEME KEY VALUE|none | " \
    "expect ialog [CALL...] | expect video [KEY=VALUE...] | expect result N|true|false|ok|failed"

// The expectation word is checked first, then the number of its values, then their form: "expect
// get 34" is refused for its count, while "expect file 0 34 many" has enough values and fails on
// the last one. In the last row the C++ escape \x07 ends before the g, which is no hexadecimal
// digit, so the line holds one control character. The expected text has a doubled backslash,
// meaning that the error shows the four visible characters \x07 in its place.
INSTANTIATE_TEST_SUITE_P(
    Expectations, BadCommand,
    testing::Values(
        BadCase{"expect", "expect: missing what to expect (get, scheme, file, ialog, video or result); " EXPECT_USAGE},
        BadCase{"expect colour 3", "expect: unknown expectation \"colour\" (expected get, scheme, file, ialog, video or "
                                   "result); " EXPECT_USAGE},
        BadCase{"expect get 34", "expect: get takes 2 values, got 1; " EXPECT_USAGE},
        BadCase{"expect scheme 1 2", "expect: scheme takes 1 value, got 2; " EXPECT_USAGE},
        BadCase{"expect get 34 60 within soon", "expect: malformed number of seconds \"soon\" after within (expected 0 "
                                                "to 3600, at most three decimals); " EXPECT_USAGE},
        BadCase{"expect file 0 34 many",
                "expect: malformed value \"many\" (expected a decimal integer); " EXPECT_USAGE},
        BadCase{"expect result maybe", "expect: malformed result \"maybe\" (expected a decimal integer, true, false, ok "
                                       "or failed); " EXPECT_USAGE},
        BadCase{"expect ialog 34=1 frob:34", "expect: unknown IA option \"frob\" in \"frob:34\" (expected set, get, "
                                             "range, correct or status); " EXPECT_USAGE},
        BadCase{"expect ialog get:", "expect: empty IA call in \"get:\"; " EXPECT_USAGE},
        BadCase{"expect video 34", "expect: malformed notification \"34\" (expected KEY=VALUE); " EXPECT_USAGE},
        BadCase{"restart now", "restart: unknown option \"now\"; usage: restart [--keep-sensor]"},
        // Without the simulator's names every key is a number.
        BadCase{"set brightness 60", "set: unknown key name \"brightness\"; usage: set (KEY,VALUE)... [nosave] | set "
                                     "KEY VALUE [nosave]"},
        BadCase{"bo\x07gus", "unknown command \"bo\\x07gus\"; type \"help\" for the list of commands"}));

// The position counts from 1 and names the quote left open, not the end of the line: in the first
// row "set" takes 1 to 3, the blank 4 and the quote 5. The message names the kind of quote, since
// either kind can be left open. These errors carry no command name and no usage.
INSTANTIATE_TEST_SUITE_P(
    Quoting, BadCommand,
    testing::Values(BadCase{"set \"(34,50)", "unterminated quote (\") at position 5"},
                    BadCase{"echo 'it", "unterminated quote (') at position 6"},
                    // A quote inside a word starts a quoted part of that word.
                    BadCase{"style a\"b", "unterminated quote (\") at position 8"}));

// One line covers the word rules together. The pieces a, "b c" and d touch and so form the single
// word "ab cd", the semicolon in quotes is an ordinary character, and "" still yields a word, an
// empty one. The comment yields no word at all.
TEST(Tokenize, JoinsQuotedPartsOfAWord) {
    std::vector<std::string> vecWords;
    std::string strError;
    ASSERT_TRUE(sensorsim::tokenize("set a\"b c\"d 'e;f' \"\" # rest", vecWords, strError));
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // commas in the list would otherwise split the macro's arguments.
    EXPECT_EQ((std::vector<std::string>{"set", "ab cd", "e;f", ""}), vecWords);
}

struct SplitCase {
    const char* text;
    // Pieces are cut out but not cleaned: leading blanks, quotes and comments stay in them, as in
    // " flush". Removing those is left to the parsing of the single piece.
    std::vector<std::string> pieces;
};

class SplitCommands : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommands, SplitsAtSemicolonsOutsideQuotes) {
    std::vector<std::string> vecPieces;
    std::string strError;
    // On failure the test stops here and prints the splitter's error, so an incomplete list is not
    // compared.
    ASSERT_TRUE(sensorsim::splitCommandList(GetParam().text, vecPieces, strError)) << strError;
    EXPECT_EQ(GetParam().pieces, vecPieces);
}

// A line with n separators gives n + 1 pieces, so ";;" gives three empty ones and an empty line
// gives one. Empty pieces do no harm later, because parseCommand accepts an empty line as
// CommandId::None. A # starts a comment only at the beginning of a word: "echo x#y; z" is still
// split at its semicolon, while in "echo a;# c; d" the second semicolon belongs to the comment.
INSTANTIATE_TEST_SUITE_P(
    Table, SplitCommands,
    testing::Values(SplitCase{"channels", {"channels"}}, SplitCase{"", {""}},
                    SplitCase{"set (34,50); flush;get (34)", {"set (34,50)", " flush", "get (34)"}},
                    SplitCase{"echo \"a;b\"; echo 'c;d'", {"echo \"a;b\"", " echo 'c;d'"}},
                    SplitCase{";;", {"", "", ""}},
                    // A comment runs to the end of the line, ';' and all.
                    SplitCase{"set (34,50) # a; b", {"set (34,50) # a; b"}},
                    SplitCase{"echo a;# c; d", {"echo a", "# c; d"}},
                    SplitCase{"echo x#y; z", {"echo x#y", " z"}},
                    SplitCase{"echo '#'; z", {"echo '#'", " z"}}));

TEST(SplitCommands, RefusesAnUnterminatedQuote) {
    std::vector<std::string> vecPieces;
    std::string strError;
    // The semicolon comes after the open quote, so it must not be taken as a separator that yields
    // two pieces. The error names the quote at 6, after the four letters of echo and a blank.
    EXPECT_FALSE(sensorsim::splitCommandList("echo \"a; flush", vecPieces, strError));
    EXPECT_EQ("unterminated quote (\") at position 6", strError);
}

// Every command of the help has a usage line and parses its own name (or
// names what is missing) without crashing.
TEST(Help, EveryCommandHasAUsage) {
    std::string strHelp = sensorsim::helpText();
    for (const std::string& strName : sensorsim::commandNames()) {
        // This check gives the next one its force: searching for an empty string succeeds at
        // position 0, so a command with an empty usage would pass there unnoticed.
        EXPECT_FALSE(sensorsim::usageOf(strName).empty()) << strName;
        // The help must contain the usage word for word, so the two texts cannot drift apart.
        EXPECT_NE(std::string::npos, strHelp.find(sensorsim::usageOf(strName))) << strName;
        // A bare name is either a complete command, such as "flush", or one that lacks something,
        // such as "restore". Both are accepted here, but a refusal has to quote the usage of that
        // same command.
        ParseResult stResult = parseCommand(strName);
        if (!stResult.ok) {
            EXPECT_NE(std::string::npos, stResult.error.find("usage: " + sensorsim::usageOf(strName))) << strName;
        }
    }
    // An unknown name gives an empty string, which is how a caller can tell it from a real
    // command.
    EXPECT_TRUE(sensorsim::usageOf("nosuch").empty());
    EXPECT_TRUE(sensorsim::helpFor("nosuch").empty());
}

// Names come from the simulator; the parser only asks.
class TwoNames : public sensorsim::KeyNames {
public:
    bool keyOf(const std::string& p_strName, int& p_nKey, std::string& p_strProblem) const override {
        if (p_strName == "brightness" || p_strName == "sat") {
            p_nKey = p_strName == "sat" ? 2337 : 34;
            return true;
        }
        // The parser puts this text between the command name and the usage, so "set contrast 1"
        // has to fail with "set: no key called contrast; usage: ...". The wording is repeated in
        // the table below and has to change with it.
        p_strProblem = "no key called " + p_strName;
        return false;
    }
};

// One row type for both outcomes, unlike the separate good and bad tables above. In a row with an
// error, the text and values are placeholders that are not compared.
struct NamedCase {
    const char* line;
    const char* text;           // the canonical text, or empty
    std::vector<int> values;    // values[0 .. valueCount-1]
    const char* error;          // empty: the line parses
};

std::ostream& operator<<(std::ostream& p_objOut, const NamedCase& p_stCase) { return p_objOut << p_stCase.line; }

class NamedKeys : public testing::TestWithParam<NamedCase> {};

TEST_P(NamedKeys, StandForTheirNumbers) {
    const NamedCase& stCase = GetParam();
    const TwoNames objNames;
    // The names are handed over by address, and the local object outlives the call. Leaving this
    // argument out gives the behaviour of the earlier tables, where "brightness" is an unknown key
    // name.
    const ParseResult stResult = parseCommand(stCase.line, &objNames);
    // It serves both kinds of row and needs the parser to leave the error empty on success. A line
    // that is wrongly accepted fails here too, because its empty error differs from the expected
    // one.
    EXPECT_EQ(std::string(stCase.error), stResult.error);
    // Nothing more can be compared after a refusal. If the refusal was not expected, the
    // comparison above has already recorded the failure.
    if (!stResult.ok) return;
    EXPECT_EQ(std::string(stCase.text), stResult.command.text);
    ASSERT_EQ(static_cast<int>(stCase.values.size()), stResult.command.valueCount);
    for (size_t i = 0; i < stCase.values.size(); ++i) EXPECT_EQ(stCase.values[i], stResult.command.values[i]);
}

// Names and numbers may be mixed, so "get brightness sat 16" becomes "(34,2337,16)". After the
// lookup only the number remains: as canonical text for set and get, in values for restore, range
// and expect. The error for "set brightness" still shows the key as it was typed, not as 34.
INSTANTIATE_TEST_SUITE_P(
    Table, NamedKeys,
    testing::Values(NamedCase{"set brightness 60", "(34,60)", {}, ""},
                    NamedCase{"set sat 5 nosave", "(2337,5)", {}, ""},
                    NamedCase{"get brightness sat 16", "(34,2337,16)", {}, ""},
                    NamedCase{"restore sat", "", {2337}, ""}, NamedCase{"range brightness", "", {34}, ""},
                    NamedCase{"expect get sat 64", "", {2337, 64}, ""},
                    NamedCase{"expect file 1 brightness 70", "", {1, 34, 70}, ""},
                    NamedCase{"set contrast 1", "", {},
                              "set: no key called contrast; usage: set (KEY,VALUE)... [nosave] | set KEY VALUE "
                              "[nosave]"},
                    NamedCase{"set brightness", "", {},
                              "set: missing value after key brightness; usage: set (KEY,VALUE)... [nosave] | set KEY "
                              "VALUE [nosave]"},
                    // Parameter strings keep the library's own numeric form.
                    NamedCase{"set (brightness,1)", "", {},
                              "set: malformed number in parameter string \"(brightness,1)\" at position 2 (expected a "
                              "decimal key); usage: set (KEY,VALUE)... [nosave] | set KEY VALUE [nosave]"},
                    // A value is a number, whatever the names.
                    NamedCase{"set brightness sat", "", {},
                              "set: malformed value \"sat\" (expected a decimal integer); usage: set (KEY,VALUE)... "
                              "[nosave] | set KEY VALUE [nosave]"}));

// The items are kept as text, one for each call, and their order is part of the result. A call
// without a prefix means set, so "set:2337=*" is stored as "2337=*" and both spellings compare
// equal later, while "get:153" has to keep its prefix. The commas inside "{1,2,3}!-1" do not split
// the item.
TEST(ExpectIaLog, KeepsTheCallsInOrderWithoutTheSetOption) {
    const ParseResult stResult = parseCommand("expect ialog 34=60 set:2337=* get:153 145={1,2,3}!-1");
    ASSERT_TRUE(stResult.ok) << stResult.error;
    EXPECT_EQ((std::vector<std::string>{"34=60", "2337=*", "get:153", "145={1,2,3}!-1"}), stResult.command.items);
}

struct PrintableCase {
    // It is passed as a C string, so a row cannot contain a zero byte: the text would end there.
    const char* text;
    const char* shown;
};

class Printable : public testing::TestWithParam<PrintableCase> {};

TEST_P(Printable, EscapesControlCharactersOnly) {
    EXPECT_EQ(std::string(GetParam().shown), sensorsim::printable(GetParam().text));
}

// A tab becomes \t, the other control characters \x and two lower-case hexadecimal digits, so a
// carriage return shows as \x0d. The byte 0x7f counts as a control character although it lies
// above the printable ones. The last row guards bytes from 0x80 up: where char is signed they are
// negative, and a plain "less than a blank" test would escape them and break the text.
INSTANTIATE_TEST_SUITE_P(Table, Printable,
                         testing::Values(PrintableCase{"set 34 60", "set 34 60"},
                                         PrintableCase{"a\x1b[31mb", "a\\x1b[31mb"},
                                         PrintableCase{"a\tb\r", "a\\tb\\x0d"},
                                         PrintableCase{"\x7f\x01", "\\x7f\\x01"},
                                         // UTF-8 text is not control characters.
                                         PrintableCase{"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"}));

}  // namespace
