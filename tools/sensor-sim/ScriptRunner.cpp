/*
 * Turns script lines or a command list into commands with their places, runs them in order on a
 * Simulator and reduces the outcomes to a summary and an exit code. runScript passes each outcome
 * to count, which updates one Tally and decides whether the command failed. Whether a library
 * failure matters depends on --strict and on the command that follows, so runScript looks ahead
 * before it counts.
 */
#include "ScriptRunner.h"

namespace sensorsim {

namespace {

std::string counted(int p_nCount, const char* p_szWhat) {
    return std::to_string(p_nCount) + " " + p_szWhat + (p_nCount == 1 ? "" : "s");
}

std::string trimmed(const std::string& p_strText) {
    const size_t nStart = p_strText.find_first_not_of(" \t");
    if (nStart == std::string::npos) return std::string();
    return p_strText.substr(nStart, p_strText.find_last_not_of(" \t") - nStart + 1);
}

// "failed" is the sum of the bad commands, the failed expectations and, under --strict, the
// library failures nobody checked. "library" grows without --strict too, so it can exceed
// "failed".
struct Tally {
    int commands = 0;
    int bad = 0;
    int expectations = 0;
    int library = 0;
    int checked = 0;  // library failures that the next command expects
    int warnings = 0;
    int failed = 0;
    std::string firstFailure;
};

// True when p_pNext is "expect result": it states what the library answers,
// so a failure it checks is expected, even under --strict.
bool checksResult(const ScriptCommand* p_pNext) {
    if (p_pNext == nullptr) return false;
    const ParseResult stParsed = parseCommand(p_pNext->text);
    return stParsed.ok && stParsed.command.id == CommandId::Expect && stParsed.command.sub == SubCommand::Result;
}

// Counts one command; true when it failed. p_bChecked: the next command
// states the library's result.
bool count(const ScriptCommand& p_stCommand, const Outcome& p_stOut, bool p_bStrict, bool p_bChecked,
           Tally& p_stTally) {
    ++p_stTally.commands;
    p_stTally.warnings += p_stOut.warnings;
    // Failure is the starting assumption; only Ok and a library failure that is checked or not
    // under --strict clear it.
    bool bFailed = true;
    switch (p_stOut.status) {
    case Status::Ok:
        bFailed = false;
        break;
    case Status::BadCommand:
        ++p_stTally.bad;
        sayError(p_stOut.error);
        break;
    case Status::ExpectationFailed:
        ++p_stTally.expectations;
        sayError(p_stOut.error);
        break;
    case Status::LibraryFailed:
        // A failure followed by "expect result" goes to "checked" and never fails here; if the
        // stated result is wrong, the expect command itself fails when its turn comes.
        ++(p_bChecked ? p_stTally.checked : p_stTally.library);
        bFailed = p_bStrict && !p_bChecked;
        if (bFailed)
            sayError(p_stCommand.where + ": " + printable(trimmed(p_stCommand.text)) +
                     ": the library answered failure: " + p_stOut.result.text() + " (--strict)");
        break;
    }
    if (!bFailed) return false;
    ++p_stTally.failed;
    if (p_stTally.firstFailure.empty()) p_stTally.firstFailure = p_stCommand.where;
    return true;
}

// The command after p_nIndex that is not empty or a comment; null when none.
const ScriptCommand* nextCommand(const std::vector<ScriptCommand>& p_vecCommands, size_t p_nIndex) {
    for (size_t i = p_nIndex + 1; i < p_vecCommands.size(); ++i) {
        const ParseResult stParsed = parseCommand(p_vecCommands[i].text);
        // A command that does not parse is returned too. Skipping it would let an "expect result"
        // further down count as the direct successor.
        if (!stParsed.ok || stParsed.command.id != CommandId::None) return &p_vecCommands[i];
    }
    return nullptr;
}

void saySummary(const std::string& p_strSource, const Tally& p_stTally, bool p_bStrict) {
    std::string strLibrary = counted(p_stTally.library, "library failure");
    if (!p_bStrict && p_stTally.library > 0) strLibrary += " not counted without --strict";
    if (p_stTally.checked > 0) strLibrary += " and " + std::to_string(p_stTally.checked) + " checked by expect result";
    // The strings behind the c_str() calls are temporaries that live until say returns, so they
    // must stay inside this call.
    say("summary of %s: %s, %d failed (%s, %s, %s), %s%s", p_strSource.c_str(),
        counted(p_stTally.commands, "command").c_str(), p_stTally.failed, counted(p_stTally.bad, "bad command").c_str(),
        counted(p_stTally.expectations, "failed expectation").c_str(), strLibrary.c_str(),
        counted(p_stTally.warnings, "warning").c_str(),
        p_stTally.firstFailure.empty() ? "" : ("; the first failure at " + p_stTally.firstFailure).c_str());
}

}  // namespace

std::vector<ScriptCommand> scriptCommands(const std::vector<std::string>& p_vecLines, const std::string& p_strSource) {
    std::vector<ScriptCommand> vecCommands;
    for (size_t i = 0; i < p_vecLines.size(); ++i) {
        const std::string strWhere = p_strSource + ":" + std::to_string(i + 1);
        std::vector<std::string> vecPieces;
        std::string strError;
        // A line that cannot be split is kept whole as one command, so the mistake surfaces when
        // the run reaches it and the lines before it still run.
        if (!splitCommandList(p_vecLines[i], vecPieces, strError)) vecPieces.assign(1, p_vecLines[i]);
        // Pieces of one line share its place: both commands of the third line of "a.txt" report
        // "a.txt:3".
        for (const std::string& strPiece : vecPieces) vecCommands.push_back(ScriptCommand{strPiece, strWhere});
    }
    return vecCommands;
}

std::vector<ScriptCommand> listCommands(const std::vector<std::string>& p_vecPieces, const std::string& p_strSource) {
    std::vector<ScriptCommand> vecCommands;
    // The number after the colon is the position in the list, counted from 1, not a line number.
    for (size_t i = 0; i < p_vecPieces.size(); ++i)
        vecCommands.push_back(ScriptCommand{p_vecPieces[i], p_strSource + ":" + std::to_string(i + 1)});
    return vecCommands;
}

int runScript(Simulator& p_objSim, const std::vector<ScriptCommand>& p_vecCommands, const std::string& p_strSource,
              const RunSettings& p_stSettings) {
    Tally stTally;
    for (size_t i = 0; i < p_vecCommands.size(); ++i) {
        if (g_bInterrupted.load()) break;
        const ScriptCommand& stCommand = p_vecCommands[i];
        const Outcome stOut = p_objSim.runCommand(stCommand.text, stCommand.where, true);
        // Outcomes without a command are left out of the tally and cannot stop the run.
        if (!stOut.command) continue;
        const bool bChecked = checksResult(nextCommand(p_vecCommands, i));
        if (count(stCommand, stOut, p_stSettings.bStrict, bChecked, stTally) && !p_stSettings.bKeepGoing) {
            say("stopped at the first failed command, %s (--keep-going runs on)", stCommand.where.c_str());
            break;
        }
        // Tested after counting, so the command that asks to quit is still in the summary.
        if (p_objSim.quitRequested()) break;
    }
    if (g_bInterrupted.load()) say("interrupted");
    saySummary(p_strSource, stTally, p_stSettings.bStrict);
    // An interrupt outranks failures: the summary is still printed, but the exit code is
    // kExitInterrupted even when commands failed. Warnings alone leave it at kExitOk.
    if (g_bInterrupted.load()) return kExitInterrupted;
    return stTally.failed > 0 ? kExitFailed : kExitOk;
}

}  // namespace sensorsim
