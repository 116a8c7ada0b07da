// ONVIF Device, Media and Imaging services over the sensor library: a SOAP
// request in, a SOAP answer out, no transport of its own, so the camera's web
// server (or the simulator's) mounts it on its paths.
//
// The service reaches each camera channel through ImagingOperations, one
// video source per channel: over ISensorController in a firmware
// (ControllerOperations below), over the simulator's controllers at the desk.
#ifndef CALVETTA_ONVIF_ONVIF_SERVICE_H
#define CALVETTA_ONVIF_ONVIF_SERVICE_H

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#define CALVETTA_ONVIF_API __attribute__((visibility("default")))

class ISensorController;

namespace calvetta {
namespace onvif {

// What one channel offers the service. Calls may come from several threads
// at once; the controller locks itself.
class CALVETTA_ONVIF_API ImagingOperations {
public:
    virtual ~ImagingOperations();

    // The value in force of a key (getParameter); false when it has none.
    virtual bool getParameter(int p_nKey, int& p_nValue) = 0;
    // Applies the pairs in one library call that keeps them in the current
    // scheme (setParameters with saving); 0, or the library's refusal.
    virtual int setParameters(const std::vector<std::pair<int, int>>& p_vecPairs) = 0;
    // The values the IA library offers for a key (getSensorParamRange);
    // false when it offers none of its own.
    virtual bool parameterRange(int p_nKey, std::vector<int>& p_vecValues) = 0;
    // The merged style of the channel's page (getUIStyleFile).
    virtual std::string mergedStyle() = 0;

    // User schemes 0 .. schemeCount() - 1 are the imaging presets.
    virtual int schemeCount() = 0;
    virtual bool currentScheme(int& p_nScheme) = 0;
    virtual bool switchScheme(int p_nScheme) = 0;
    // "day", "night", "timed".
    virtual std::string schemeName(int p_nScheme);

    // Focus, only where the channel has a motorised lens.
    virtual bool hasLens() = 0;
    virtual bool focusPosition(int& p_nPosition) = 0;
    virtual bool moveFocusTo(int p_nPosition) = 0;
    // One step of the lens: towards far (p_nDirection > 0) or near.
    virtual bool stepFocus(int p_nDirection) = 0;
    virtual bool stopFocus() = 0;

    // Stores the current scheme in its file (flush): 0 on success.
    virtual int store() = 0;
};

// The operations over one controller of the firmware. The host says whether
// the channel has a lens (its module configuration does) and how many user
// schemes it has.
class CALVETTA_ONVIF_API ControllerOperations : public ImagingOperations {
public:
    ControllerOperations(ISensorController& p_objController, bool p_bHasLens, int p_nSchemeCount);

    bool getParameter(int p_nKey, int& p_nValue) override;
    int setParameters(const std::vector<std::pair<int, int>>& p_vecPairs) override;
    bool parameterRange(int p_nKey, std::vector<int>& p_vecValues) override;
    std::string mergedStyle() override;
    int schemeCount() override { return m_nSchemeCount; }
    bool currentScheme(int& p_nScheme) override;
    bool switchScheme(int p_nScheme) override;
    bool hasLens() override { return m_bHasLens; }
    bool focusPosition(int& p_nPosition) override;
    bool moveFocusTo(int p_nPosition) override;
    bool stepFocus(int p_nDirection) override;
    bool stopFocus() override;
    int store() override;

protected:
    // The controller the calls go to; a host that replaces its controllers
    // (a reboot of the simulator) answers the one in place now.
    virtual ISensorController* controller() { return &m_objController; }

private:
    ISensorController& m_objController;
    bool m_bHasLens;
    int m_nSchemeCount;
};

struct SoapRequest {
    std::string path;         // "/onvif/imaging_service"
    std::string contentType;  // the Content-Type header as sent
    std::string host;         // the Host header: the service addresses it hands out
    std::string body;
};

struct SoapReply {
    int status = 200;
    std::string contentType;  // "application/soap+xml; charset=utf-8" or "text/xml; charset=utf-8"
    std::string body;
};

struct DeviceInformation {
    std::string manufacturer = "Calvetta";
    std::string model = "sensor";
    std::string firmwareVersion = "1.0";
    std::string serialNumber = "0";
    std::string hardwareId = "0";
};

struct ServiceOptions {
    // Both required: without them every request but GetSystemDateAndTime is
    // refused as not authorized.
    std::string user;
    std::string password;
    DeviceInformation device;
    // A UsernameToken's Created time may differ this much from the clock.
    std::chrono::seconds createdWindow{300};
    // Stores wait this long after the last change before one flush.
    std::chrono::milliseconds storeQuiet{500};
    // ... and no longer than this after the first change they cover.
    std::chrono::milliseconds storeLatest{5000};
    // UTC seconds; the system clock when empty (tests set their own).
    std::function<std::time_t()> clock;
};

// The paths the services are mounted at.
CALVETTA_ONVIF_API extern const char* const kDeviceServicePath;
CALVETTA_ONVIF_API extern const char* const kMediaServicePath;
CALVETTA_ONVIF_API extern const char* const kImagingServicePath;

class CALVETTA_ONVIF_API OnvifService {
public:
    // p_vecChannels: channel 1 first; the service does not own them, they
    // must outlive it.
    OnvifService(std::vector<ImagingOperations*> p_vecChannels, ServiceOptions p_stOptions);
    ~OnvifService();  // writes any store still waiting
    OnvifService(const OnvifService&) = delete;
    OnvifService& operator=(const OnvifService&) = delete;

    // Answers one request; never throws. Any of the three paths takes any
    // service's request: the body's element and its namespace decide.
    SoapReply handle(const SoapRequest& p_stRequest);
    // The largest body handle() reads; a transport that stops reading past
    // it answers tooLarge().
    static size_t maxBodyBytes();
    SoapReply tooLarge(const std::string& p_strContentType) const;
    // A request the transport refused (another site's Origin): a SOAP fault.
    SoapReply refused(const std::string& p_strContentType, const std::string& p_strWhy) const;

    // Writes the stores still waiting now (at shutdown); also done by the destructor.
    void flushStores();
    // Stores written since the start (flushes of any channel).
    uint64_t storesWritten() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};

}  // namespace onvif
}  // namespace calvetta

#endif
