// The sensor-lint command line:
//   sensor-lint [--profile NAME | --machineinfo F --module-config F] [--ia-profile F] [--data DIR]
//               [--format text|json] [--werror] [--explain] [--quiet] FILE...
//   sensor-lint --explain-rule RULE
// Exit status 0 clean, 1 findings of error level (or warnings with --werror),
// 2 unreadable input or bad arguments. A run that checked its files ends with
// one summary line on the error stream (none with --quiet).
#ifndef SENSOR_LINT_CLI_H
#define SENSOR_LINT_CLI_H

#include <ostream>
#include <string>

namespace sensorlint {

// p_strDataDir: the project's data directory (profiles, styles) that --data
// replaces.
int runCli(int p_nArgc, const char* const* p_pszArgv, std::ostream& p_objOut, std::ostream& p_objErr,
           const std::string& p_strDataDir);

}  // namespace sensorlint

#endif
