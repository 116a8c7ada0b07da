// A small host of libcalvetta: what the camera's main process does for one
// channel, step by step as the README's embedding example shows. It links
// libcalvetta.so and the camera's host base library and IA library (on a
// development machine the stand-ins of calvetta-sim play those, and
// NORV_FILE_ROOT keeps every camera path below a private directory that holds
// the device files). Exit status 0 when every step did what it should.
#include <cstdio>
#include <string>
#include <vector>

#include "ISensorController.h"
#include "SensorDefs.h"
#include "platform/ModuleConfigure.h"
#include "platform/VideoStreamModule.h"

namespace {

// The host's video module. The library tells it about pipeline changes and
// asks it about the streams; this one has one 1080-line stream, no WDR or
// fisheye limits, and prints what it is told.
class PrintingVideoModule : public VideoStreamModule {
public:
    int getAVStreamParams(std::vector<AVStreamParam>& p_vecParams) const override {
        p_vecParams.push_back(AVStreamParam(0, 1080));
        return 0;
    }
    int notifySensorParam(int p_nChannel, int p_nKey, int p_nValue) const override {
        printf("video module: channel %d key %d value %d\n", p_nChannel, p_nKey, p_nValue);
        return 0;
    }
    int getLimitedFramesWDRModeParam(int, LimitedFramesWDRModeParam&) const override { return 0; }
    int isVideoBusy() const override { return 0; }
    int getFisheyeRotateState(int, int*) const override { return 0; }  // the state stays 100: no rotation
};

int g_nFailures = 0;

void step(const char* p_szWhat, bool p_bOk) {
    printf("example: %s %s\n", p_szWhat, p_bOk ? "ok" : "FAILED");
    if (!p_bOk) ++g_nFailures;
}

}  // namespace

int main() {
    PrintingVideoModule objVideo;

    // The channel's module configuration, as the host has it from its own
    // configuration (ModuleConfigureParser on a camera).
    ModuleConfigure objModuleConfigure;
    objModuleConfigure.setModuleId(3);
    objModuleConfigure.setDetail("(max_scheme=4)(lensId=1)");

    ISensorController* pCtrl = new ISensorController();  // parses machineinfo.ini
    pCtrl->setChannelID(1);                               // 1-based channel id
    pCtrl->setVideoStreamModule(&objVideo);
    step("init", pCtrl->init(objModuleConfigure));

    step("setParameters (34,50)(2337,128)", 0 == pCtrl->setParameters("(34,50)(2337,128)", true));
    int nVal = 0;
    step("getParameter 34 gives 50", pCtrl->getParameter(34, nVal) && 50 == nVal);
    step("flush", SNS_SUCCESS == pCtrl->flush());
    const std::string strStyle = pCtrl->getUIStyleFile();
    step("getUIStyleFile", !strStyle.empty());
    printf("example: sensor page style of %zu bytes\n", strStyle.size());

    pCtrl->uinit();
    delete pCtrl;
    printf("example: %s\n", 0 == g_nFailures ? "all steps ok" : "some steps FAILED");
    return 0 == g_nFailures ? 0 : 1;
}
