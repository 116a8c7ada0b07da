// The built-in demonstration of the simulator.
#ifndef SENSOR_SIM_DEMO_H
#define SENSOR_SIM_DEMO_H

namespace sensorsim {

class Simulator;

// Tells the story of one channel on a started simulator (profile dual): a set
// value, the day/night rule switching schemes, a flush, a restart that finds
// the value, a factory reset. Checks each step through the public interface;
// returns 0 when all held, 1 otherwise.
int runDemo(Simulator& p_objSim);

}  // namespace sensorsim

#endif
