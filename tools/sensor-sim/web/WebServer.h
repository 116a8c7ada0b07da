// sensor-sim --serve: an HTTP server inside the simulator around the same
// controllers the command line drives. It serves the sensor page (compiled
// into the program) and the JSON API under /api/ that the page and scripts use.
#ifndef SENSOR_SIM_WEB_SERVER_H
#define SENSOR_SIM_WEB_SERVER_H

#include "WebInput.h"

namespace sensorsim {

class Simulator;

namespace web {

// Serves on p_stAddress until SIGINT, SIGTERM or SIGHUP, printing the URL
// first; returns the exit status (2 when the address cannot be bound).
int serve(Simulator& p_objSim, const ServeAddress& p_stAddress);

}  // namespace web
}  // namespace sensorsim

#endif
