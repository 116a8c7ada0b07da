// sensor-sim --serve: an HTTP server inside the simulator around the same
// controllers the command line drives. It serves the sensor page (compiled
// into the program) and the JSON API under /api/ that the page and scripts use.
#ifndef SENSOR_SIM_WEB_SERVER_H
#define SENSOR_SIM_WEB_SERVER_H

#include "WebInput.h"

namespace calvetta {
namespace onvif {
class OnvifService;
}
}  // namespace calvetta

namespace sensorsim {

class Simulator;

namespace web {

// Serves on p_stAddress until SIGINT, SIGTERM or SIGHUP, printing the URL
// first; returns the exit status (2 when the address cannot be bound).
// p_pOnvif, when given, is mounted at its three paths under /onvif/.
int serve(Simulator& p_objSim, const ServeAddress& p_stAddress, calvetta::onvif::OnvifService* p_pOnvif = nullptr);

}  // namespace web
}  // namespace sensorsim

#endif
