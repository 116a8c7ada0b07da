// Runs a list of commands (a script file, -c, or standard input that is not a
// terminal) on a started simulator, counts what failed and ends with one
// summary line.
#ifndef SENSOR_SIM_SCRIPT_RUNNER_H
#define SENSOR_SIM_SCRIPT_RUNNER_H

#include <string>
#include <vector>

#include "Simulator.h"

namespace sensorsim {

// Exit statuses of sensor-sim.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;       // a bad command, a failed expectation, a library failure under
                                     // --strict, a failed demonstration check
constexpr int kExitUsage = 2;        // bad arguments or set-up
constexpr int kExitInterrupted = 130;

struct ScriptCommand {
    std::string text;
    std::string where;  // "script.sim:4", "-c:2"
};

// The commands of a script's lines: each line split at its ';'s, every piece
// named by its line. A line with an unterminated quote stays whole, so its
// error names it.
std::vector<ScriptCommand> scriptCommands(const std::vector<std::string>& p_vecLines, const std::string& p_strSource);
// The commands of -c, named by their position.
std::vector<ScriptCommand> listCommands(const std::vector<std::string>& p_vecPieces, const std::string& p_strSource);

struct RunSettings {
    bool bKeepGoing = false;  // run on after a failed command
    // A library result that signals failure fails the command, unless the
    // next command is an "expect result" that states it.
    bool bStrict = false;
};

// Runs the commands in order; returns the exit status.
int runScript(Simulator& p_objSim, const std::vector<ScriptCommand>& p_vecCommands, const std::string& p_strSource,
              const RunSettings& p_stSettings);

}  // namespace sensorsim

#endif
