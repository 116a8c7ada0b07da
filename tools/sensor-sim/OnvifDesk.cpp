/*
 * Offers the simulator's channels to an OnvifService. OnvifDesk wraps each channel in a
 * SimChannel, keeps ownership of it and gives the service plain pointers. The controllers must
 * exist from construction until the destructor has flushed the waiting stores. onvifPassword works
 * on its own and supplies the password for the constructor.
 */
#include "OnvifDesk.h"

#include <cstdlib>
#include <fstream>

#include "Simulator.h"

namespace sensorsim {

namespace {

// One channel of the simulator. A reboot replaces the controllers, so every
// call asks the simulator for the one in place now.
class SimChannel : public calvetta::onvif::ControllerOperations {
public:
    // Dereferences the controller, so the channel must have one when the desk is built.
    SimChannel(Simulator& p_objSim, int p_nChannel)
        : ControllerOperations(*p_objSim.controller(p_nChannel), p_objSim.hasLens(p_nChannel),
                               p_objSim.schemeSum(p_nChannel)),
          m_objSim(p_objSim), m_nChannel(p_nChannel) {}

    std::string schemeName(int p_nScheme) override {
        // The qualification is needed, because a plain schemeName would find this member instead
        // of the function.
        return sensorsim::schemeName(p_nScheme, m_objSim.schemeSum(m_nChannel));
    }

protected:
    ISensorController* controller() override { return m_objSim.controller(m_nChannel); }

private:
    Simulator& m_objSim;
    int m_nChannel;
};

}  // namespace

bool onvifPassword(const OnvifLogin& p_stLogin, std::string& p_strPassword, std::string& p_strProblem) {
    if (!p_stLogin.passwordFile.empty()) {
        std::ifstream objFile(p_stLogin.passwordFile);
        if (!objFile || !std::getline(objFile, p_strPassword)) {
            p_strProblem = "--onvif-password-file: cannot read " + p_stLogin.passwordFile;
            return false;
        }
        // getline removes only the line feed, so with CRLF line ends the carriage return would
        // become part of the password.
        if (!p_strPassword.empty() && p_strPassword.back() == '\r') p_strPassword.pop_back();
    } else {
        const char* szPassword = getenv("CALVETTA_ONVIF_PASSWORD");
        p_strPassword = szPassword != nullptr ? szPassword : "";
    }
    if (p_strPassword.empty()) {
        p_strProblem = "--onvif-user needs a password: set CALVETTA_ONVIF_PASSWORD or give --onvif-password-file";
        return false;
    }
    return true;
}

OnvifDesk::OnvifDesk(Simulator& p_objSim, const std::string& p_strUser, const std::string& p_strPassword) {
    std::vector<calvetta::onvif::ImagingOperations*> vecChannels;
    for (int nChannel = 1; nChannel <= p_objSim.channelCount(); ++nChannel) {
        m_vecChannels.emplace_back(new SimChannel(p_objSim, nChannel));
        // The pointers stay valid while m_vecChannels grows, since only the unique_ptrs move and
        // not the channels.
        vecChannels.push_back(m_vecChannels.back().get());
    }
    calvetta::onvif::ServiceOptions stOptions;
    stOptions.user = p_strUser;
    stOptions.password = p_strPassword;
    stOptions.device.model = "sensor-sim " + p_objSim.profile().strName;
    m_pService.reset(new calvetta::onvif::OnvifService(vecChannels, stOptions));
}

OnvifDesk::~OnvifDesk() {
    // Must come before the count is read, so that the stores written now are included.
    m_pService->flushStores();
    say("onvif: %llu scheme stores written", static_cast<unsigned long long>(m_pService->storesWritten()));
}

}  // namespace sensorsim
