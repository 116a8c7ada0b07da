// Host machine information: device type and hardware identity of the camera.
#ifndef NORV_MACHINE_INFO_H
#define NORV_MACHINE_INFO_H

#include <string>

class DeviceType {
public:
    // The values the sensor library knows by name; which name carries which
    // number is this host's choice.
    enum Id {
        UNKNOWN = 0,
        IPCAMERA = 1,
        IPDOME = 4,
        LPR = 8,
        FISHEYE = 9,
        FACE_DETECT = 11,
        THERMAL_DOUBLE_SENSOR_DEVICE = 13,
        BINOCULAR_DEVICE = 14,
        VEHICLE_DETECT = 15,
        AIMULTI_OBJECT_DETECT = 16,
        HUMAN_TEMPERATURE = 17,
        IPP = 18,
        THERMAL_DOUBLE_SENSOR_DOME_DEVICE = 19,
        DOMECORE = 20,
        THERMAL_DEVICE = 22,
        THERMAL_IPDOME = 23,
        DOMECORE_THERMAL_DEVICE = 104,
    };
    DeviceType() : m_nId(UNKNOWN) {}
    void setDeviceTypeId(int p_nId) { m_nId = p_nId; }
    int getDeviceTypeId() const { return m_nId; }

private:
    int m_nId;
};

class MachineInfo {
public:
    MachineInfo() : m_nDeviceType(DeviceType::UNKNOWN) {}
    int getDeviceType() const { return m_nDeviceType; }
    std::string getHardwareModel() const { return m_strHardwareModel; }
    std::string getHardwareCode() const { return m_strHardwareCode; }
    void setDeviceType(int p_nType) { m_nDeviceType = p_nType; }
    void setHardwareModel(const std::string& p_str) { m_strHardwareModel = p_str; }
    void setHardwareCode(const std::string& p_str) { m_strHardwareCode = p_str; }

private:
    int m_nDeviceType;
    std::string m_strHardwareModel;
    std::string m_strHardwareCode;
};

// machineinfo.ini: "key=value" lines; blank lines, "#"/";" comments and
// "[section]" lines are ignored; keys deviceType (decimal), hardwareModel,
// hardwareCode. Unknown keys are ignored.
class SystemInfoParser {
public:
    // p_szPath is a real path. False when the file cannot be read or holds no
    // deviceType; p_objInfo then keeps what it held.
    static bool parseMachineInfo(const char* p_szPath, MachineInfo& p_objInfo);
};

#endif
