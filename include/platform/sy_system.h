// Host shell-command function.
#ifndef NORV_SY_SYSTEM_H
#define NORV_SY_SYSTEM_H

#include <string>
#include <vector>

// Runs the command line with /bin/sh and returns its exit status (-1 when it
// could not run or ran past p_nTimeoutSec seconds and was killed). The command
// has finished when it returns.
int sy_system(const char* p_szCommand, int p_nTimeoutSec);

// Test view: every command line given to sy_system, in order.
std::vector<std::string> sy_system_history();
void sy_system_clear_history();

#endif
