#include "DeviceTraits.h"

#include "platform/MachineInfo.h"

namespace {

// Rows in the order the report of a rejected type names them.
const DeviceTraits kDeviceTraits[] = {
    // type                                        family             thermal two   LPR    fisheye
    {DeviceType::IPCAMERA,                          kStyleFamilyPlain, false, false, false, false},
    {DeviceType::FACE_DETECT,                       kStyleFamilyPlain, false, false, false, false},
    {DeviceType::VEHICLE_DETECT,                    kStyleFamilyPlain, false, false, false, false},
    {DeviceType::AIMULTI_OBJECT_DETECT,             kStyleFamilyPlain, false, false, false, false},
    {DeviceType::IPDOME,                            kStyleFamilyDome,  false, false, false, false},
    {DeviceType::LPR,                               kStyleFamilyPlain, false, false, true,  false},
    {DeviceType::IPP,                               kStyleFamilyPlain, false, false, false, false},
    {DeviceType::HUMAN_TEMPERATURE,                 kStyleFamilyPlain, true,  false, false, false},
    {DeviceType::THERMAL_DEVICE,                    kStyleFamilyPlain, false, false, false, false},
    {DeviceType::THERMAL_DOUBLE_SENSOR_DEVICE,      kStyleFamilyPlain, true,  true,  false, false},
    {DeviceType::FISHEYE,                           kStyleFamilyPlain, false, false, false, true},
    {DeviceType::DOMECORE,                          kStyleFamilyDome,  false, false, false, false},
    {DeviceType::THERMAL_DOUBLE_SENSOR_DOME_DEVICE, kStyleFamilyDome,  true,  false, false, false},
    {DeviceType::BINOCULAR_DEVICE,                  kStyleFamilyPlain, true,  false, false, false},
    {DeviceType::THERMAL_IPDOME,                    kStyleFamilyDome,  true,  false, false, false},
    {DeviceType::DOMECORE_THERMAL_DEVICE,           kStyleFamilyDome,  false, false, false, false},
};
static_assert(sizeof(kDeviceTraits) / sizeof(kDeviceTraits[0]) == 16, "sixteen accepted device types");

const DeviceTraits kRejectedDevice = {DeviceType::UNKNOWN, kStyleFamilyDome, false, false, false, false};

}  // namespace

const char* const g_szAcceptedDeviceTypesText =
    "DeviceType::IPCAMERA == nDeviceType || DeviceType::FACE_DETECT == nDeviceType || "
    "DeviceType::VEHICLE_DETECT == nDeviceType || DeviceType::AIMULTI_OBJECT_DETECT == nDeviceType || "
    "DeviceType::IPDOME == nDeviceType || DeviceType::LPR == nDeviceType || DeviceType::IPP == nDeviceType || "
    "DeviceType::HUMAN_TEMPERATURE == nDeviceType || DeviceType::THERMAL_DEVICE == nDeviceType || "
    "DeviceType::THERMAL_DOUBLE_SENSOR_DEVICE == nDeviceType || DeviceType::FISHEYE == nDeviceType || "
    "DeviceType::DOMECORE == nDeviceType || DeviceType::THERMAL_DOUBLE_SENSOR_DOME_DEVICE == nDeviceType || "
    "DeviceType::BINOCULAR_DEVICE == nDeviceType || DeviceType::THERMAL_IPDOME == nDeviceType || "
    "DeviceType::DOMECORE_THERMAL_DEVICE == nDeviceType";

const DeviceTraits* findDeviceTraits(int p_nDeviceType) {
    for (const DeviceTraits& stTraits : kDeviceTraits)
        if (stTraits.nDeviceType == p_nDeviceType) return &stTraits;
    return nullptr;
}

const DeviceTraits* deviceTraitsTable(unsigned& p_nCount) {
    p_nCount = sizeof(kDeviceTraits) / sizeof(kDeviceTraits[0]);
    return kDeviceTraits;
}

const DeviceTraits& deviceTraits(int p_nDeviceType) {
    const DeviceTraits* pTraits = findDeviceTraits(p_nDeviceType);
    return pTraits != nullptr ? *pTraits : kRejectedDevice;
}
