// Host calls on a controller of the sample camera (the project's data files):
// the input is the IA stand-in's answers and the calls, separated by
// "\n=====\n". Nothing may crash, leak or touch memory it does not own.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "FuzzHost.h"
#include "FuzzRoot.h"
#include "platform/NorvHostSim.h"

namespace {

std::string dataFile(const char* p_szName) {
    std::ifstream objIn(std::string(CALVETTA_SOURCE_DIR) + "/data/" + p_szName, std::ios::binary);
    std::ostringstream objOut;
    objOut << objIn.rdbuf();
    return objOut.str();
}

const FuzzDevice& sampleDevice() {
    static const FuzzDevice s_stDevice = [] {
        FuzzDevice stDevice;
        stDevice.machineInfo = dataFile("machineinfo/ipcamera.ini");
        stDevice.moduleConfig = dataFile("moduleConfig/moduleConfig.xml");
        stDevice.style = dataFile("style/Style.xml");
        stDevice.diversity = dataFile("styleDiversity/StyleDiversity.xml");
        return stDevice;
    }();
    return s_stDevice;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_pData, size_t p_nSize) {
    fuzzRoot();
    NorvTimeSim::setWaitDivisor(1000);
    const std::string strInput(reinterpret_cast<const char*>(p_pData), p_nSize);
    const size_t nSep = strInput.find("\n=====\n");
    FuzzDevice stDevice = sampleDevice();
    const std::string strAnswers = strInput.substr(0, nSep);
    stDevice.iaAnswers.assign(strAnswers.begin(), strAnswers.end());
    if (nSep != std::string::npos) stDevice.calls = strInput.substr(nSep + 7);
    runFuzzDevice(stDevice);
    return 0;
}
