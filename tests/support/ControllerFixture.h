// Brings one ISensorController up in a TestRoot with a real init: writes the
// machine information, the module configuration, a small style (the same text
// as Style.xml, Style_dome.xml and Style_Thermal.xml) and its diversity file,
// constructs the controller, sets its channel and video module and runs init.
//
//   TestRoot objRoot;
//   ControllerFixture fx(objRoot, ControllerOptions().withDetail("(max_scheme=6)"));
//   fx.ctrl().setParameter(34, 60, true);
//
// The controller is taken down (uinit, delete) when the fixture goes away;
// the files stay in the root, so a second fixture on the same root finds them.
#ifndef CONTROLLER_FIXTURE_H
#define CONTROLLER_FIXTURE_H

#include <memory>
#include <string>
#include <vector>

#include "ISensorController.h"
#include "SensorKeyVal.h"
#include "TestRoot.h"
#include "platform/ModuleConfigure.h"
#include "platform/RecordingVideoModule.h"

struct ControllerOptions {
    int deviceType = 1;
    int channel = 1;  // given to setChannelID
    std::string hardwareModel = "Hi3516EV300";
    std::string hardwareCode = "C1";
    u32 moduleId = 3;
    std::string detail = "(max_scheme=4)(lensId=1)";
    std::string parameters;
    std::string style;             // empty: ControllerFixture::defaultStyle()
    std::string styleDiversity;    // empty: one condition that matches no detail
    bool writeStyleDiversity = true;  // false: no diversity file at all
    bool withVideo = true;         // hand a RecordingVideoModule to the controller
    bool init = true;              // false: construct only; call ControllerFixture::init()

    ControllerOptions& withDeviceType(int p_n) { deviceType = p_n; return *this; }
    ControllerOptions& withChannel(int p_n) { channel = p_n; return *this; }
    ControllerOptions& withHardwareModel(const std::string& p_str) { hardwareModel = p_str; return *this; }
    ControllerOptions& withDetail(const std::string& p_str) { detail = p_str; return *this; }
    ControllerOptions& withStyle(const std::string& p_str) { style = p_str; return *this; }
    ControllerOptions& withoutVideo() { withVideo = false; return *this; }
    ControllerOptions& withoutInit() { init = false; return *this; }
};

class ControllerFixture {
public:
    explicit ControllerFixture(TestRoot& p_objRoot, const ControllerOptions& p_stOptions = ControllerOptions());
    ~ControllerFixture();
    ControllerFixture(const ControllerFixture&) = delete;
    ControllerFixture& operator=(const ControllerFixture&) = delete;

    ISensorController& ctrl() { return *m_pCtrl; }
    RecordingVideoModule& video() { return m_objVideo; }
    TestRoot& root() { return m_objRoot; }
    const ControllerOptions& options() const { return m_stOptions; }

    // The module configuration that init receives.
    ModuleConfigure moduleConfigure() const;
    // Runs init (when the options said not to at construction).
    bool init();
    // uinit and delete now; ctrl() must not be used afterwards.
    void destroy();
    // delete without uinit, as a host that forgets it would.
    void destroyWithoutUinit();

    // The controller's channel id and whether it is the thermal channel, as
    // setChannelID derives them from the device type.
    int cameraId() const;
    bool thermal() const;

    // Camera path of a user scheme's file.
    std::string schemeFile(u32 p_nScheme) const;
    std::vector<KeyVal> readScheme(u32 p_nScheme) const;
    void writeScheme(u32 p_nScheme, const std::vector<KeyVal>& p_vecSet) const;

    // The fixture style: root <Style>, tabs with "key", parameter elements with
    // "id" and "value", the scheme keys 8000..8004 first (window 0:00-24:00).
    // Keys: 34, 2337, 2353, 16, 49 (with items), 51, 96, 144..146, 149..152,
    // 160, 161, 163, 165, 167, 168, 170, 171, 224, 2368, 2369, 2384, 2385,
    // 2386, 2048, 2064, 1536.
    static std::string defaultStyle(int p_nSchemeMode = 0, int p_nMaxShutter = 100);

    // Style, diversity, machine information and module configuration files.
    static void writeDeviceFiles(TestRoot& p_objRoot, const ControllerOptions& p_stOptions);

private:
    TestRoot& m_objRoot;
    ControllerOptions m_stOptions;
    RecordingVideoModule m_objVideo;
    ISensorController* m_pCtrl;
};

// Record helpers for sets read from scheme files.
// Value of the first record with the key; 0xFFFFFFFF when there is none.
u32 keyValueOf(const std::vector<KeyVal>& p_vecSet, u32 p_nKey);
// Sets the first record with the key; false when there is none.
bool setKeyValueOf(std::vector<KeyVal>& p_vecSet, u32 p_nKey, u32 p_nValue);
// "(k,v)(k,v)..." as keyval_st2str writes it.
std::string keyValString(const std::vector<KeyVal>& p_vecSet);
// Little-endian bytes of a set, and back.
std::vector<unsigned char> keyValBytes(const std::vector<KeyVal>& p_vecSet);
std::vector<KeyVal> keyValsFromBytes(const std::vector<unsigned char>& p_vecBytes);

#endif
