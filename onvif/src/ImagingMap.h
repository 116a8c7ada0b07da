// The mapping of ONVIF Imaging 2.0 settings to the library's keys, as data:
// one row per setting, in the order the ImagingSettings20 schema lists them,
// with the conversion between the ONVIF value and the key's value. The
// service reads, offers and validates through it, and calvetta-onvif-map
// prints it as the mapping's documentation page.
#ifndef CALVETTA_ONVIF_IMAGING_MAP_H
#define CALVETTA_ONVIF_IMAGING_MAP_H

#include <map>
#include <string>
#include <vector>

namespace calvetta {
namespace onvif {

enum class Conversion {
    kLinear,    // the ONVIF float is the key's value, rounded; the range is the key's
    kEnum,      // ONVIF names to key values (the rows of the setting's names)
    kShutter,   // the key's value is an option whose label is a shutter ("1/25"): microseconds
    kDistance,  // the key's value is an option whose label is a distance ("50cm", "1.5m"): metres
};

// One ONVIF name of an enumerated setting and the key value it stands for.
// A name may have several values: the first one the channel offers is what
// a set writes; each reads as the name.
struct EnumName {
    const char* onvif;
    int value;
};

struct MapRow {
    const char* group;    // the ImagingSettings20 element it sits in ("" at the top)
    const char* setting;  // the element of the setting ("Brightness", "Mode")
    const char* option;   // its element in ImagingOptions20 ("IrCutFilterModes", "YrGain")
    int key;
    const char* keyName;
    Conversion conversion;
    std::vector<EnumName> names;  // kEnum only
    bool lensOnly;                // offered only on a channel with a lens
    // The library answers getSensorParamRange for the key (its options
    // follow the IA library's list); only these ask it.
    bool ranged;
};

const std::vector<MapRow>& imagingMap();

// A key's range as the channel offers it: from the merged style's parameter
// (min and max of a slider or spin, the items of a combo) or the IA
// library's own list when it gives one.
struct KeyRange {
    bool offered = false;
    bool listed = false;      // values holds the allowed values
    int min = 0;
    int max = 0;
    std::vector<int> values;  // listed only
    // The labels of a combo's options, by value.
    std::vector<std::pair<int, std::string>> labels;
    bool allows(int p_nValue) const;
};

// The ONVIF value of an option's label for a labelled conversion: "1/25" is
// 40000 microseconds, "2" two seconds; "10cm" is 0.1 metres, "1.5m" 1.5.
// False for a label of another form.
bool labelValue(Conversion p_eConversion, const std::string& p_strLabel, double& p_dValue);

// The options of a labelled row that the channel offers, as key value and
// ONVIF value, in ascending ONVIF value.
std::vector<std::pair<int, double>> offeredLabels(const MapRow& p_stRow, const KeyRange& p_stRange);

// The merged style's parameters by key: what it hides (type "hidden", or
// no parameter at all) is not offered. False when the style does not parse.
bool styleRanges(const std::string& p_strStyle, std::map<int, KeyRange>& p_mapRanges);

// The ONVIF names of an enumerated row that the channel can take, in the row's
// order, and the value a set of each writes.
std::vector<EnumName> offeredNames(const MapRow& p_stRow, const KeyRange& p_stRange);
// The ONVIF name of a key value, or null.
const char* nameOfValue(const MapRow& p_stRow, int p_nValue);

// Focus moves: the positions the service offers the lens (the library
// leaves the focus position key unbounded) and the continuous speed range.
constexpr int kFocusPositionMin = 0;
constexpr int kFocusPositionMax = 65535;

// Markdown tables of the mapping, for docs/ONVIF.md.
std::string mappingDocumentation();

}  // namespace onvif
}  // namespace calvetta

#endif
