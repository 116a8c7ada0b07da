// Records with a fixed layout keep it on every target, and a scheme file
// written on one target reads back identically on another: the fixture was
// written by the x86-64 build with keyValToFile.
#include <gtest/gtest.h>

#include <cstddef>
#include <ctime>
#include <vector>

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
    KeyVal astRead[kCount] = {};
    EXPECT_EQ(SNS_SUCCESS, keyValFromFile(&strPath[0], astRead, kCount));
    for (u32 i = 0; i < kCount; ++i) {
        EXPECT_EQ(kFixtureRecords[i].key, astRead[i].key) << "entry " << i;
        EXPECT_EQ(kFixtureRecords[i].value, astRead[i].value) << "entry " << i;
    }
}

TEST(SchemeFileAcrossTargets, WritesTheFixtureBytes) {
    TestRoot objRoot;
    std::string strPath = objRoot.path(kCameraPath);
    std::vector<KeyVal> vecRecords(kFixtureRecords, kFixtureRecords + kCount);
    EXPECT_EQ(SNS_SUCCESS, keyValToFile(&strPath[0], vecRecords.data(), kCount));
    EXPECT_EQ(readWholeFile(std::string(CALVETTA_SOURCE_DIR) + "/tests/fixtures/scheme_x86_64.cfg"),
              objRoot.read(kCameraPath));
}
