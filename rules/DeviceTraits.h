// What the library knows of each device type it accepts: the style family of
// its channels and the traits that change how a controller behaves. One table,
// read by the library, the camera simulator and the device-file linter
// (internal, not exported).
#ifndef DEVICE_TRAITS_H
#define DEVICE_TRAITS_H

enum StyleFamily { kStyleFamilyPlain, kStyleFamilyDome };

struct DeviceTraits {
    int nDeviceType;
    StyleFamily eFamily;  // the style of its visible channels
    // Channel 2 is a thermal sensor: its own style, its own scheme files
    // ("sensor-thermal%d.cfg") and the thermal routes of the dispatch.
    bool bThermal;
    // Two sensors behind one controller: whatever channel the host gives, the
    // controller is channel 2 (thermal), and the video module knows it as channel 1.
    bool bTwoSensor;
    // LPR day/night handling, unless the module detail names the infrared kind.
    bool bLpr;
    // The video module says whether the style offers fisheye rotation.
    bool bFisheye;
};

// The traits of an accepted device type; null for one the library rejects.
const DeviceTraits* findDeviceTraits(int p_nDeviceType);

// Every accepted device type's row, in the table's order (the reference's
// device table is generated from it).
const DeviceTraits* deviceTraitsTable(unsigned& p_nCount);

// The traits of any device type: a rejected one behaves as a dome without
// any of the traits.
const DeviceTraits& deviceTraits(int p_nDeviceType);

// The report of a rejected device type names the accepted ones as
// comparisons with the host's enumerators.
extern const char* const g_szAcceptedDeviceTypesText;

#endif
