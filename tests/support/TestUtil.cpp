#include "TestUtil.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <thread>

#include "ControllerPeer.h"
#include "TestRoot.h"

std::string flushedStdout() {
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

std::string captureOutput(const std::function<void()>& p_fnCall) {
    fflush(stdout);
    testing::internal::CaptureStdout();
    p_fnCall();
    return flushedStdout();
}

bool eventually(const std::function<bool()>& p_fnCond, std::chrono::milliseconds p_objBound) {
    const auto objEnd = std::chrono::steady_clock::now() + p_objBound;
    while (!p_fnCond()) {
        if (std::chrono::steady_clock::now() > objEnd) return p_fnCond();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool contains(const std::string& p_strText, const std::string& p_strPart) {
    return p_strText.find(p_strPart) != std::string::npos;
}

size_t countOf(const std::string& p_strText, const std::string& p_strPart) {
    size_t nCount = 0;
    for (size_t nPos = p_strText.find(p_strPart); nPos != std::string::npos; nPos = p_strText.find(p_strPart, nPos + 1))
        ++nCount;
    return nCount;
}

Applied iaApplied(int p_nChannel) {
    Applied vecOut;
    for (const iasim::Call& stCall : iasim::callsFor(p_nChannel, IA_CMD_OPT_SET))
        vecOut.emplace_back(stCall.cmd, stCall.value());
    return vecOut;
}

Applied takeApplied(int p_nChannel) {
    Applied vecOut;
    for (const iasim::Call& stCall : iasim::takeCalls())
        if (IA_CMD_OPT_SET == stCall.opt && p_nChannel == stCall.channel)
            vecOut.emplace_back(stCall.cmd, stCall.value());
    return vecOut;
}

std::vector<iasim::Call> iaSets(int p_nChannel, int p_nCmd) {
    std::vector<iasim::Call> vecOut;
    for (const iasim::Call& stCall : iasim::callsFor(p_nChannel, IA_CMD_OPT_SET))
        if (stCall.cmd == p_nCmd) vecOut.push_back(stCall);
    return vecOut;
}

ino_t inodeOf(const TestRoot& p_objRoot, const std::string& p_strCameraPath) {
    struct stat stInfo {};
    if (0 != stat(p_objRoot.path(p_strCameraPath).c_str(), &stInfo)) return 0;
    return stInfo.st_ino;
}

const char* const kStyleFiles[3] = {
    "/hd1/moduleConfig/sensorConfig/style/Style.xml",
    "/hd1/moduleConfig/sensorConfig/style/Style_dome.xml",
    "/hd1/moduleConfig/sensorConfig/style/Style_Thermal.xml",
};
const char* const kDiversityFiles[3] = {
    "/hd1/moduleConfig/sensorConfig/styleDiversity/StyleDiversity.xml",
    "/hd1/moduleConfig/sensorConfig/styleDiversity/StyleDiversity_dome.xml",
    "/hd1/moduleConfig/sensorConfig/styleDiversity/StyleDiversity_Thermal.xml",
};

int cachedValue(ISensorController& p_objCtrl, int p_nKey) {
    int nValue = -12345;
    EXPECT_TRUE(p_objCtrl.getParameter(p_nKey, nValue)) << p_nKey;
    return nValue;
}

void setWindow(ISensorController& p_objCtrl, u32 p_nScheme, u32 p_nStartH, u32 p_nStartM, u32 p_nEndH,
               u32 p_nEndM) {
    ASSERT_TRUE(ISensorControllerPeer::put(p_objCtrl, p_nScheme, KEY_SCHEME_START_HOUR, p_nStartH));
    ASSERT_TRUE(ISensorControllerPeer::put(p_objCtrl, p_nScheme, KEY_SCHEME_START_MIN, p_nStartM));
    ASSERT_TRUE(ISensorControllerPeer::put(p_objCtrl, p_nScheme, KEY_SCHEME_END_HOUR, p_nEndH));
    ASSERT_TRUE(ISensorControllerPeer::put(p_objCtrl, p_nScheme, KEY_SCHEME_END_MIN, p_nEndM));
}

void lockLens(ISensorController& p_objCtrl, bool p_bLock) {
    SensorZoomFocusParam objParam;
    objParam.setLockZoomFocusEnable(p_bLock);
    p_objCtrl.setSensorZoomFocusParam(objParam);
}
