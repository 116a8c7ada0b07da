// The interactive prompt: line editing (readline when the build has it),
// the selected channel and scheme in the prompt, and Ctrl-C that clears the
// line being typed, or stops a running command, without touching what is
// typed after it.
#ifndef SENSOR_SIM_TERMINAL_H
#define SENSOR_SIM_TERMINAL_H

namespace sensorsim {

class Simulator;

// SIGINT sets g_bInterrupted; SIGTERM and SIGHUP set g_bTerminate as well.
// Each also wakes the prompt.
void installSignals();

// Blocks the calling thread until one of those signals arrives, or until
// interruptWait is called.
void waitForSignal();
// Ends waitForSignal as a SIGINT would.
void interruptWait();

// Reads commands from the terminal until quit, end of input or SIGTERM;
// returns the exit status.
int runInteractive(Simulator& p_objSim);

}  // namespace sensorsim

#endif
