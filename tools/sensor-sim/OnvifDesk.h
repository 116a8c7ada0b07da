// The ONVIF services at the desk: the simulator's channels as the service's
// video sources, with the user and password the person who starts the
// simulator gives (--onvif-user NAME, the password from CALVETTA_ONVIF_PASSWORD
// or --onvif-password-file). Without both there is no ONVIF.
#ifndef SENSOR_SIM_ONVIF_DESK_H
#define SENSOR_SIM_ONVIF_DESK_H

#include <memory>
#include <string>
#include <vector>

#include "calvetta/onvif/OnvifService.h"

namespace sensorsim {

class Simulator;

struct OnvifLogin {
    std::string user;          // empty: ONVIF is off
    std::string passwordFile;  // empty: the password comes from the environment
};

// The password of the login: the file's first line, else
// CALVETTA_ONVIF_PASSWORD. False with p_strProblem set when there is none.
bool onvifPassword(const OnvifLogin& p_stLogin, std::string& p_strPassword, std::string& p_strProblem);

class OnvifDesk {
public:
    OnvifDesk(Simulator& p_objSim, const std::string& p_strUser, const std::string& p_strPassword);
    ~OnvifDesk();  // writes the stores still waiting, while the controllers are up
    OnvifDesk(const OnvifDesk&) = delete;
    OnvifDesk& operator=(const OnvifDesk&) = delete;

    calvetta::onvif::OnvifService& service() { return *m_pService; }

private:
    std::vector<std::unique_ptr<calvetta::onvif::ImagingOperations>> m_vecChannels;
    std::unique_ptr<calvetta::onvif::OnvifService> m_pService;
};

}  // namespace sensorsim

#endif
