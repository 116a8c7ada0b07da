// The diagnostic facility: the debug control file, what each kind of trace and
// report prints, byte for byte, and what it writes to the error log.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CameraPaths.h"
#include "TestRoot.h"
#include "TestUtil.h"
#include "SensorDiag.h"
#include "platform/NorvFileRoot.h"

namespace {

const char* const kErrorLog = camerapaths::kErrorLogFile;

// Every call site below reports as file "f.cpp", function "fn", line 42.
enum Action { kAssert, kAssertNoDetail, kDebug, kError, kInfo, kPlain, kWarn, kMessage };

// A trace as the trace macros make it: the gate, then the print.
template <class... Args>
void trace(sensordiag::TraceKind p_eKind, int p_nColour, const char* p_szFmt, Args... p_args) {
    // The check comes first, as in a real call site, so a disabled trace prints nothing.
    if (sensordiag::traceEnabled(p_eKind)) sensordiag::print(p_eKind, p_nColour, "f.cpp", "fn", 42, p_szFmt, p_args...);
}

// Assertions, warnings and messages are called without a gate because they check the level
// themselves; the traces go through trace().
void run(Action p_eAction) {
    switch (p_eAction) {
    case kAssert: sensordiag::assertReport("p_nX > 0", "f.cpp", "fn", "void fn()", 42, "detail(%d)\n", 7); break;
    case kAssertNoDetail: sensordiag::assertReport("p_nX > 0", "f.cpp", "fn", "void fn()", 42, ""); break;
    case kDebug: trace(sensordiag::kTraceDebug, 0, "dbg(%d)\n", 7); break;
    case kError: trace(sensordiag::kTraceError, 0, "err(%d)\n", 7); break;
    // The colour number ends up in the escape sequence: 35 here becomes \033[35m in kInfoOut.
    case kInfo: trace(sensordiag::kTraceInfo, 35, "info(%d)\n", 7); break;
    case kPlain: trace(sensordiag::kTracePlain, 32, "plain(%d)\n", 7); break;
    case kWarn: sensordiag::warning("f.cpp", "fn", 42, "warn(%d)\n", 7); break;
    case kMessage: sensordiag::message("f.cpp", "fn", 42, "msg(%d)\n", 7); break;
    }
}

// Console output of each action when its level lets it through.
const std::string kAssertOut =
    "\033[0m\033[31m[sensor assert] file:f.cpp fun:fn line:42\np_nX > 0   ~~~Assertion failed.\n\033[0m"
    "\033[0m\033[31mdetail(7)\n\033[0m";
// An empty detail still prints its colour and reset, with nothing between them.
const std::string kAssertNoDetailOut =
    "\033[0m\033[31m[sensor assert] file:f.cpp fun:fn line:42\np_nX > 0   ~~~Assertion failed.\n\033[0m"
    "\033[0m\033[31m\033[0m";
const std::string kDebugOut = "\033[0m\033[0m[sensor dbg] file:f.cpp fun:fn line:42\ndbg(7)\n\033[0m";
const std::string kErrorOut = "\033[0m\033[0m[sensor err] file:f.cpp fun:fn line:42\nerr(7)\n\033[0m";
const std::string kInfoOut = "\033[0m\033[35m[sensor info] file:f.cpp fun:fn line:42\ninfo(7)\n\033[0m";
// Plain traces have no header with file, function and line.
const std::string kPlainOut = "\033[0m\033[32mplain(7)\n\033[0m";
const std::string kWarnOut = "\033[0m\033[0m[sensor warn] file:f.cpp fun:fn line:42\nwarn(7)\n\033[0m";
// A message carries the same tag as an assertion, so only the text tells them apart.
const std::string kMessageOut = "\033[0m\033[0m[sensor assert] file:f.cpp fun:fn line:42\nmsg(7)\n\033[0m";

// Error log entries as "<tag> <text>", the text without its line end.
const std::vector<std::string> kAssertLog = {"[sensor assert] file:f.cpp fun:fn line:42",
                                             "[sensor assert] p_nX > 0   ~~~Assertion failed.",
                                             "[sensor assert] detail(7)"};
// The empty detail is logged as well, as a tag followed by a single space.
const std::vector<std::string> kAssertNoDetailLog = {"[sensor assert] file:f.cpp fun:fn line:42",
                                                     "[sensor assert] p_nX > 0   ~~~Assertion failed.",
                                                     "[sensor assert] "};
const std::vector<std::string> kWarnLog = {"[sensor warn] file:f.cpp fun:fn line:42", "[sensor warn] warn(7)"};
const std::vector<std::string> kMessageLog = {"[sensor assert] file:f.cpp fun:fn line:42", "[sensor assert] msg(7)"};

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> p_lstParts) {
    std::vector<std::string> vecAll;
    for (const std::vector<std::string>& vecPart : p_lstParts) vecAll.insert(vecAll.end(), vecPart.begin(), vecPart.end());
    return vecAll;
}

// Entries of the error log with the logger's time stamp taken off.
std::vector<std::string> logEntries(const TestRoot& p_objRoot) {
    // The stamp changes from run to run, so it is removed before entries are compared. The pattern
    // is static to be compiled just once.
    static const std::regex s_objStamp("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} ");
    std::vector<std::string> vecEntries;
    std::istringstream objIn(p_objRoot.read(kErrorLog));
    std::string strLine;
    while (std::getline(objIn, strLine)) {
        std::smatch objMatch;
        // A line without a stamp is marked instead of passed through, so that a missing stamp
        // makes the comparison fail.
        if (std::regex_search(strLine, objMatch, s_objStamp)) strLine = objMatch.suffix();
        else strLine = "no time stamp: " + strLine;
        vecEntries.push_back(strLine);
    }
    return vecEntries;
}

// level and enAssert are what the control file must produce; out and log are what the actions, run
// in order, must leave behind.
struct DiagCase {
    const char* name;
    bool controlFile;
    std::vector<std::string> controlLines;
    int level;
    bool enAssert;
    std::vector<Action> actions;
    std::string out;
    std::vector<std::string> log;
};

std::ostream& operator<<(std::ostream& p_objOut, const DiagCase& p_stCase) { return p_objOut << p_stCase.name; }

// Assertions and messages are left out because they print at levels where these five are silent.
const std::vector<Action> kEveryTrace = {kDebug, kError, kInfo, kPlain, kWarn};

std::vector<DiagCase> diagCases() {
    // The first line gives the level: "7xyz" is 7, "abc" is 0, and an empty line or no file gives
    // 1. Warnings need 4, debug, error and plain traces 6, info 7; assertions still print at 0,
    // while -1 silences messages too. Only assertions, warnings and messages reach the log. Rows
    // with the second line "1" contain no kAssert, since a failed check would then abort the test
    // program.
    return {
        {"NoFileAssertion", false, {}, 1, false, {kAssert}, kAssertOut, kAssertLog},
        {"NoFileTracesSilent", false, {}, 1, false, kEveryTrace, "", {}},
        {"NoFileMessage", false, {}, 1, false, {kMessage}, kMessageOut, kMessageLog},
        {"Only6", true, {"6"}, 6, false, kEveryTrace, kDebugOut + kErrorOut + kPlainOut + kWarnOut, kWarnLog},
        {"Only6Assertion", true, {"6"}, 6, false, {kAssert}, kAssertOut, kAssertLog},
        {"Seven1Traces", true, {"7", "1"}, 7, true, kEveryTrace,
         kDebugOut + kErrorOut + kInfoOut + kPlainOut + kWarnOut, kWarnLog},
        {"MinusOne1Silent", true, {"-1", "1"}, -1, true, {kDebug, kInfo, kWarn, kMessage}, "", {}},
        {"EmptyFirstLine", true, {""}, 1, false, {kDebug, kMessage}, kMessageOut, kMessageLog},
        {"EmptySecondLine", true, {"6", ""}, 6, false, {kPlain}, kPlainOut, {}},
        {"SecondLineZero", true, {"6", "0"}, 6, false, {kAssert}, kAssertOut, kAssertLog},
        {"NonNumericFirstLine", true, {"abc", "x"}, 0, false, {kDebug, kWarn, kAssert}, kAssertOut, kAssertLog},
        {"LeadingNumberParsed", true, {"7xyz"}, 7, false, {kInfo}, kInfoOut, {}},
        {"EmptyDetail", false, {}, 1, false, {kAssertNoDetail}, kAssertNoDetailOut, kAssertNoDetailLog},
        {"WarningAtLevel3", true, {"3"}, 3, false, {kWarn}, "", {}},
        {"WarningAtLevel4", true, {"4"}, 4, false, {kWarn, kDebug}, kWarnOut, kWarnLog},
        {"Level5NoTraces", true, {"5"}, 5, false, {kDebug, kError, kPlain, kWarn}, kWarnOut, kWarnLog},
        {"ReportsInOrder", true, {"6"}, 6, false, {kMessage, kAssert, kWarn}, kMessageOut + kAssertOut + kWarnOut,
         concat({kMessageLog, kAssertLog, kWarnLog})},
    };
}

class Diagnostics : public testing::TestWithParam<DiagCase> {
protected:
    TestRoot m_objRoot;
};

TEST_P(Diagnostics, PrintsAndLogsExactly) {
    const DiagCase& stCase = GetParam();
    if (stCase.controlFile) m_objRoot.setDebugFile(stCase.controlLines);
    // Loads the levels explicitly, so that they can be checked before any action has run.
    updateDebugLevel();
    EXPECT_EQ(stCase.level, g_nDebugLevel.load());
    EXPECT_EQ(stCase.enAssert, g_bEnAssert.load());

    const std::string strOut = captureOutput([&] {
        for (Action eAction : stCase.actions) run(eAction);
    });
    EXPECT_EQ(stCase.out, strOut);
    EXPECT_EQ(stCase.log, logEntries(m_objRoot));
}

// Each case's name becomes part of its test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Table, Diagnostics, testing::ValuesIn(diagCases()),
                         [](const testing::TestParamInfo<DiagCase>& p_stInfo) { return p_stInfo.param.name; });

class DiagnosticsRoot : public testing::Test {
protected:
    TestRoot m_objRoot;
};

TEST_F(DiagnosticsRoot, TraceEnabledFollowsTheThresholds) {
    struct Row {
        const char* level;
        // The expected answer for each trace kind at this level; info is the only one that needs
        // 7.
        bool debug, error, plain, info;
    };
    const Row astRows[] = {{"5", false, false, false, false}, {"6", true, true, true, false},
                           {"7", true, true, true, true}, {"-3", false, false, false, false}};
    for (const Row& stRow : astRows) {
        SCOPED_TRACE(stRow.level);
        m_objRoot.setDebugFile({stRow.level});
        EXPECT_EQ(stRow.debug, sensordiag::traceEnabled(sensordiag::kTraceDebug));
        EXPECT_EQ(stRow.error, sensordiag::traceEnabled(sensordiag::kTraceError));
        EXPECT_EQ(stRow.plain, sensordiag::traceEnabled(sensordiag::kTracePlain));
        EXPECT_EQ(stRow.info, sensordiag::traceEnabled(sensordiag::kTraceInfo));
    }
}

TEST_F(DiagnosticsRoot, ChangesTakeEffectAtTheNextOutputAndDeletingRestores) {
    m_objRoot.setDebugFile({"7", "1"});
    EXPECT_EQ(7, g_nDebugLevel.load());
    EXPECT_TRUE(g_bEnAssert.load());
    // Written without updateDebugLevel: the trace itself must re-read the file.
    m_objRoot.write(camerapaths::kDebugControlFile, "6\n");
    EXPECT_EQ(kPlainOut, captureOutput([] { run(kPlain); }));
    EXPECT_EQ(6, g_nDebugLevel.load());
    EXPECT_FALSE(g_bEnAssert.load());
    m_objRoot.remove(camerapaths::kDebugControlFile);
    EXPECT_EQ("", captureOutput([] { run(kPlain); }));
    EXPECT_EQ(1, g_nDebugLevel.load());
    EXPECT_FALSE(g_bEnAssert.load());
}

TEST_F(DiagnosticsRoot, MacrosReportTheCallSite) {
    const int nValue = 3;
    bool bResult = true;
    // Not inside a lambda: the report names the enclosing function.
    fflush(stdout);
    testing::internal::CaptureStdout();
    // The macro returns the result of the condition, and bResult starts as true so that a false
    // must come from it. Aborting is off here, as there is no control file.
    bResult = SNS_ASSERT(nValue == 4, "v(%d)", nValue);
    const std::string strOut = flushedStdout();
    EXPECT_FALSE(bResult);
    // The file is given without its directory, and the function is TestBody, the method that
    // TEST_F generates.
    EXPECT_NE(std::string::npos, strOut.find("[sensor assert] file:test_diagnostics.cpp fun:TestBody line:"));
    EXPECT_NE(std::string::npos, strOut.find("\nnValue == 4   ~~~Assertion failed.\n"));
    EXPECT_NE(std::string::npos, strOut.find("\033[0m\033[31mv(3)\033[0m"));
    // A check that holds prints nothing and returns true.
    EXPECT_EQ("", captureOutput([&] { bResult = SNS_ASSERT_TEXT(nValue == 3, "other text", ""); }));
    EXPECT_TRUE(bResult);
}

// Text beyond the 500-byte composition buffer: the console gets it whole, the
// log entry is cut to what the buffer holds (ASan watches the buffer).
TEST_F(DiagnosticsRoot, LongTextIsCutInTheLogOnly) {
    const std::string strLong(1200, 'x');
    const std::string strExpr(700, 'e');
    const std::string strOut = captureOutput([&] {
        sensordiag::message("f.cpp", "fn", 42, "%s", strLong.c_str());
        // File name, expression and detail are each too long, so every piece of the report is cut
        // separately.
        sensordiag::assertReport(strExpr.c_str(), strLong.c_str(), "fn", "void fn()", 42, "%s%s", strLong.c_str(),
                                 strLong.c_str());
    });
    EXPECT_NE(std::string::npos, strOut.find("\n" + strLong + "\033[0m"));
    EXPECT_NE(std::string::npos, strOut.find("\n" + strExpr + "   ~~~Assertion failed.\n"));
    EXPECT_NE(std::string::npos, strOut.find(strLong + strLong + "\033[0m"));

    const std::vector<std::string> vecLog = logEntries(m_objRoot);
    // Two entries from the message, header and text, then three from the assertion: header,
    // expression and detail.
    ASSERT_EQ(5u, vecLog.size());
    // The buffer holds 499 characters and the closing NUL; the tag is added outside it and does
    // not count.
    EXPECT_EQ("[sensor assert] " + std::string(499, 'x'), vecLog[1]);
    // The five characters of "file:" use up part of the 499, leaving 494 for the name.
    EXPECT_EQ("[sensor assert] file:" + std::string(499 - 5, 'x'), vecLog[2]);
    // The expression alone fills the buffer, so the "Assertion failed" text is lost from the log
    // while the console still shows it.
    EXPECT_EQ("[sensor assert] " + std::string(499, 'e'), vecLog[3]);
    EXPECT_EQ("[sensor assert] " + std::string(499, 'x'), vecLog[4]);
}

TEST_F(DiagnosticsRoot, FailedCheckAbortsAfterItsReportWhenSwitchedOn) {
    // The forked child shares this root, so its log entries are seen here.
    m_objRoot.write(camerapaths::kDebugControlFile, "7\n1\n");
    EXPECT_DEATH(run(kAssert), "f\\.cpp:42: void fn\\(\\): Assertion `bRet' failed");
    EXPECT_EQ(kAssertLog, logEntries(m_objRoot)) << "the report is complete before the abort";

    m_objRoot.remove(kErrorLog);
    m_objRoot.write(camerapaths::kDebugControlFile, "-1\n1\n");
    EXPECT_DEATH(run(kAssert), "Assertion `bRet' failed");
    EXPECT_TRUE(logEntries(m_objRoot).empty()) << "a silenced report logs nothing, yet aborts";
}

}  // namespace

// The levels as the control file's first two lines give them, whatever the
// file's size and line ends: a file that fills the read buffer is read line by
// line, a directory at the path keeps the levels as they were.
TEST_F(DiagnosticsRoot, ControlFileContentsOfEverySize) {
    struct Row {
        const char* name;
        std::string text;
        int level;
        bool enAssert;
    };
    const std::string strPadding(300, ' ');
    const Row astRows[] = {
        {"crlf", "7\r\n1\r\n", 7, true},
        {"cr only line", "\r\n1\n", 1, true},
        {"no line end", "6", 6, false},
        {"second line without end", "6\n3", 6, true},
        {"nul in first line", std::string("\0" "7\n1\n", 5), 0, true},
        {"long first line", strPadding + "7\n1\n", 7, true},
        {"long second line", "7\n" + strPadding + "1\n", 7, true},
        {"exactly the buffer", "6\n" + std::string(253, ' ') + "1", 6, true},
        {"long third line", "5\n0\n" + std::string(1000, 'x'), 5, false},
    };
    for (const Row& stRow : astRows) {
        SCOPED_TRACE(stRow.name);
        g_nDebugLevel.store(-9);
        g_bEnAssert.store(!stRow.enAssert);
        m_objRoot.write(camerapaths::kDebugControlFile, stRow.text);
        updateDebugLevel();
        EXPECT_EQ(stRow.level, g_nDebugLevel.load());
        EXPECT_EQ(stRow.enAssert, g_bEnAssert.load());
    }
    m_objRoot.remove(camerapaths::kDebugControlFile);
    ASSERT_EQ(0, mkdir(NorvFileRoot::path(camerapaths::kDebugControlFile).c_str(), 0755));
    g_nDebugLevel.store(6);
    updateDebugLevel();
    EXPECT_EQ(6, g_nDebugLevel.load());
    rmdir(NorvFileRoot::path(camerapaths::kDebugControlFile).c_str());
    updateDebugLevel();
    EXPECT_EQ(1, g_nDebugLevel.load());
}

// The control file's path follows the host root: a second root's file is the
// one read, and the first root's no longer.
TEST(DiagnosticsRoots, TheControlFileFollowsTheRoot) {
    TestRoot objFirst;
    objFirst.write(camerapaths::kDebugControlFile, "7\n");
    updateDebugLevel();
    EXPECT_EQ(7, g_nDebugLevel.load());
    {
        TestRoot objSecond;
        updateDebugLevel();
        EXPECT_EQ(1, g_nDebugLevel.load());
        objSecond.write(camerapaths::kDebugControlFile, "6\n");
        updateDebugLevel();
        EXPECT_EQ(6, g_nDebugLevel.load());
    }
    // A root longer than the path cache holds is resolved at every trace.
    std::string strLong = objFirst.dir();
    for (int i = 0; i < 6; ++i) {
        strLong += "/" + std::string(60, static_cast<char>('a' + i));
        ASSERT_EQ(0, mkdir(strLong.c_str(), 0755));
    }
    ASSERT_EQ(0, mkdir((strLong + "/tmp").c_str(), 0755));
    NorvFileRoot::set(strLong);
    updateDebugLevel();
    EXPECT_EQ(1, g_nDebugLevel.load());
    std::ofstream(strLong + camerapaths::kDebugControlFile) << "7\n1\n";
    updateDebugLevel();
    EXPECT_EQ(7, g_nDebugLevel.load());
    EXPECT_TRUE(g_bEnAssert.load());
    NorvFileRoot::set(objFirst.dir());
    updateDebugLevel();
    EXPECT_EQ(7, g_nDebugLevel.load());
    EXPECT_FALSE(g_bEnAssert.load());
}

// More roots than the library remembers the control file's path for: on each
// visit, the first and the next, the file read is that root's.
TEST(DiagnosticsRoots, EveryRootOfManyReadsItsOwnControlFile) {
    const int kRoots = 20;
    std::vector<std::unique_ptr<TestRoot>> vecRoots;
    for (int i = 0; i < kRoots; ++i) {
        vecRoots.emplace_back(new TestRoot());
        vecRoots.back()->setDebugFile({std::to_string(i - 10)});
    }
    for (int nPass = 0; nPass < 2; ++nPass) {
        for (int i = 0; i < kRoots; ++i) {
            SCOPED_TRACE("pass " + std::to_string(nPass) + ", root " + std::to_string(i));
            NorvFileRoot::set(vecRoots[static_cast<size_t>(i)]->dir());
            EXPECT_EQ(i - 10 > 5, sensordiag::traceEnabled(sensordiag::kTraceDebug));
            EXPECT_EQ(i - 10, g_nDebugLevel.load());
        }
    }
    // Each root's teardown reads the control file below its own root.
    while (!vecRoots.empty()) {
        NorvFileRoot::set(vecRoots.back()->dir());
        vecRoots.pop_back();
    }
}

// Threads making their first traces at once, each under the same root: every
// one finds the file (a thread sanitizer build checks the gate's sharing).
TEST_F(DiagnosticsRoot, ThreadsTracingAtOnceAllReadTheControlFile) {
    m_objRoot.setDebugFile({"7"});
    const int kThreads = 8;
    std::atomic<int> nReady(0);
    std::atomic<int> nEnabled(0);
    std::vector<std::thread> vecThreads;
    for (int i = 0; i < kThreads; ++i) {
        vecThreads.emplace_back([&] {
            ++nReady;
            while (nReady.load() < kThreads) std::this_thread::yield();
            for (int n = 0; n < 50; ++n)
                if (sensordiag::traceEnabled(sensordiag::kTraceInfo)) ++nEnabled;
        });
    }
    for (std::thread& objThread : vecThreads) objThread.join();
    EXPECT_EQ(kThreads * 50, nEnabled.load());
}
