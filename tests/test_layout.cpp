// Records with a fixed layout keep it on every target, and a scheme file
// written on one target reads back identically on another: the fixture was
// written by the x86-64 build with keyValToFile. The controller a host
// allocates is its members and one pointer to the library's own state.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <vector>

#include "ControllerState.h"
#include "ISensorController.h"

#include "SensorFile.h"
#include "SensorKeyVal.h"
#include "TestRoot.h"
#include "platform/ia_ioctrl.h"

static_assert(sizeof(KeyVal) == 8 && offsetof(KeyVal, value) == 4, "KeyVal layout");
static_assert(sizeof(ia_dynamic_params_cmds_st) == 68 && offsetof(ia_dynamic_params_cmds_st, cmd_list) == 4,
              "IA command list layout");
static_assert(sizeof(ia_dynamic_params_attr_st) == 276 && offsetof(ia_dynamic_params_attr_st, item) == 20,
              "IA parameter record layout");
// Every target counts time in 64 bits (armhf builds with _TIME_BITS=64): the
// device clock runs past 2038, and none of the records above holds a time_t.
static_assert(sizeof(time_t) == 8, "64-bit time_t");

namespace {

// The controller's members in their order, then the pointer to its state.
struct ControllerMembers {
    SysConfig m_stSysConf;
    int m_nCameraID;
    NorvMutex m_objMutex;
    GThread* m_pSensorThread;
    int m_nLastScheme;
    int m_nCurScheme;
    int m_nParamMode;
    KeyVal** m_ppUserKeyVal;
    KeyVal* m_pstKeyValTmp;
    KeyVal* m_pFctKeyVal;
    u32 m_nKeyValSum;
    KeyVal* m_pstKeyValLpr;
    keycmd* m_pKeyCmdMap;
    u32 m_nVersion;
    const VideoStreamModule* m_pVideoStreamModule;
    MachineInfo m_objMachineInfo;
    std::atomic<u32> m_nStatus;
    u32 m_nKeyCmdSum;
    u32 m_nLprLastState;
    bool m_bLprMode;
    bool m_bShowWDRFalg;
    bool m_bTimedScheme;
    bool m_bDNScheme;
    bool m_bisLimitedIrPower;
    bool m_bHasLens;
    bool m_bForceShutterAdjust;
    bool m_bThermalChannel;
    bool m_bShowLDCFlag;
    SensorZoomFocusParam m_objZoomFocusParam;
    void* m_pState;
};
static_assert(sizeof(ISensorController) == sizeof(ControllerMembers), "the controller is its members and one pointer");
static_assert(alignof(ISensorController) == alignof(ControllerMembers), "the controller's alignment");

// Must match the fixture file byte for byte, so a change here needs a new fixture. The value
// 0xFFFFFFFF checks that a set top bit survives the trip.
const KeyVal kFixtureRecords[] = {
    {8000, 2}, {8001, 8}, {8002, 30}, {8003, 20}, {8004, 0}, {34, 50}, {2337, 0xFFFFFFFFu}, {49, 123456789u},
};
constexpr u32 kCount = sizeof(kFixtureRecords) / sizeof(kFixtureRecords[0]);
const char* const kCameraPath = "/mnt/mtd/code/config_file/sensor1_0.cfg";

}  // namespace

TEST(SchemeFileAcrossTargets, FixtureFromX86ReadsIdentically) {
    TestRoot objRoot;
    objRoot.write(kCameraPath, readWholeFile(std::string(CALVETTA_SOURCE_DIR) + "/tests/fixtures/scheme_x86_64.cfg"));
    std::string strPath = objRoot.path(kCameraPath);
    // Zeroed first, so a short read cannot pass on leftover memory.
    KeyVal astRead[kCount] = {};
    EXPECT_EQ(SNS_SUCCESS, keyValFromFile(&strPath[0], astRead, kCount));
    for (u32 i = 0; i < kCount; ++i) {
        EXPECT_EQ(kFixtureRecords[i].key, astRead[i].key) << "entry " << i;
        EXPECT_EQ(kFixtureRecords[i].value, astRead[i].value) << "entry " << i;
    }
}

// The reverse direction: the file written now must equal the fixture in content and length.
// Reading alone would not notice a writer and reader that had changed together.
TEST(SchemeFileAcrossTargets, WritesTheFixtureBytes) {
    TestRoot objRoot;
    std::string strPath = objRoot.path(kCameraPath);
    std::vector<KeyVal> vecRecords(kFixtureRecords, kFixtureRecords + kCount);
    EXPECT_EQ(SNS_SUCCESS, keyValToFile(&strPath[0], vecRecords.data(), kCount));
    EXPECT_EQ(readWholeFile(std::string(CALVETTA_SOURCE_DIR) + "/tests/fixtures/scheme_x86_64.cfg"),
              objRoot.read(kCameraPath));
}

// The pointer is the last member: the bytes after the members hold the state.
TEST(ControllerLayout, StateBehindTheLastMember) {
    TestRoot objRoot;
    ISensorController objCtrl;
    ControllerState* pState = nullptr;
    std::memcpy(&pState, reinterpret_cast<const unsigned char*>(&objCtrl) + offsetof(ControllerMembers, m_pState),
                sizeof(pState));
    EXPECT_EQ(&ControllerState::of(objCtrl), pState);
    EXPECT_EQ(&objCtrl, &pState->m_objCtrl);
}
