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

struct Tally {
    int commands = 0;
    int bad = 0;
    int expectations = 0;
    int library = 0;
    int warnings = 0;
    int failed = 0;
    std::string firstFailure;
};

// Counts one command; true when it failed.
bool count(const ScriptCommand& p_stCommand, const Outcome& p_stOut, bool p_bStrict, Tally& p_stTally) {
    ++p_stTally.commands;
    p_stTally.warnings += p_stOut.warnings;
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
        ++p_stTally.library;
        bFailed = p_bStrict;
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

void saySummary(const std::string& p_strSource, const Tally& p_stTally, bool p_bStrict) {
    std::string strLibrary = counted(p_stTally.library, "library failure");
    if (!p_bStrict && p_stTally.library > 0) strLibrary += " not counted without --strict";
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
        if (!splitCommandList(p_vecLines[i], vecPieces, strError)) vecPieces.assign(1, p_vecLines[i]);
        for (const std::string& strPiece : vecPieces) vecCommands.push_back(ScriptCommand{strPiece, strWhere});
    }
    return vecCommands;
}

std::vector<ScriptCommand> listCommands(const std::vector<std::string>& p_vecPieces, const std::string& p_strSource) {
    std::vector<ScriptCommand> vecCommands;
    for (size_t i = 0; i < p_vecPieces.size(); ++i)
        vecCommands.push_back(ScriptCommand{p_vecPieces[i], p_strSource + ":" + std::to_string(i + 1)});
    return vecCommands;
}

int runScript(Simulator& p_objSim, const std::vector<ScriptCommand>& p_vecCommands, const std::string& p_strSource,
              const RunSettings& p_stSettings) {
    Tally stTally;
    for (const ScriptCommand& stCommand : p_vecCommands) {
        if (g_bInterrupted.load()) break;
        const Outcome stOut = p_objSim.runCommand(stCommand.text, stCommand.where, true);
        if (!stOut.command) continue;
        if (count(stCommand, stOut, p_stSettings.bStrict, stTally) && !p_stSettings.bKeepGoing) {
            say("stopped at the first failed command, %s (--keep-going runs on)", stCommand.where.c_str());
            break;
        }
        if (p_objSim.quitRequested()) break;
    }
    if (g_bInterrupted.load()) say("interrupted");
    saySummary(p_strSource, stTally, p_stSettings.bStrict);
    if (g_bInterrupted.load()) return kExitInterrupted;
    return stTally.failed > 0 ? kExitFailed : kExitOk;
}

}  // namespace sensorsim
