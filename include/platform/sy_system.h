// Host shell-command function.
#ifndef NORV_SY_SYSTEM_H
#define NORV_SY_SYSTEM_H

// Runs the command line and returns its exit status (-1 when it could not run
// or ran past p_nTimeoutSec seconds). The command has finished when it returns.
int sy_system(const char* p_szCommand, int p_nTimeoutSec);

#endif
