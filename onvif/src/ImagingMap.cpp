/*
 * Ties ONVIF imaging settings to library keys through one table and works out what a channel can
 * offer of each. styleRanges() turns the merged style into a range per key; offeredNames() and
 * offeredLabels() then set a table row against its key's range, with KeyRange::allows() as the
 * common test. nameOfValue() goes the other way, from a key's value to its ONVIF name, without
 * looking at a range. The documentation page is printed from the same table, so a changed row
 * changes both.
 */
#include "ImagingMap.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "SensorDefs.h"
#include "XmlUtil.h"

namespace calvetta {
namespace onvif {

namespace {

// Fills two neighbouring fields of a row, key and keyName, from one token. The # operator takes
// the token as spelled, so the printed name cannot drift from the key used.
#define KEY(name) name, #name

// Library values without an ONVIF name of their own read as the nearest
// ONVIF mode: the exposure priorities as AUTO (the camera still chooses),
// the day/night schedule as AUTO, the white-balance presets as MANUAL (the
// camera does not follow the scene), semi-automatic focus as AUTO.
const std::vector<MapRow> s_vecMap = {
    {"BacklightCompensation", "Mode", "Mode", KEY(KEY_BLC_SWITCH), Conversion::kEnum, {{"OFF", 0}, {"ON", 1}}, false, false},
    {"BacklightCompensation", "Level", "Level", KEY(KEY_BLC_STRG), Conversion::kLinear, {}, false, false},
    {"", "Brightness", "Brightness", KEY(KEY_BRIGHTNESS), Conversion::kLinear, {}, false, false},
    {"", "ColorSaturation", "ColorSaturation", KEY(KEY_SATURATION), Conversion::kLinear, {}, false, false},
    {"", "Contrast", "Contrast", KEY(KEY_CONTRAST), Conversion::kLinear, {}, false, false},
    {"Exposure", "Mode", "Mode", KEY(KEY_EXPOSE_MODE), Conversion::kEnum,
     {{"AUTO", 0}, {"MANUAL", 1}, {"AUTO", 2}, {"AUTO", 3}}, false, false},
    // The shortest exposure is the fastest shutter the camera may take, the
    // longest the slowest.
    {"Exposure", "MinExposureTime", "MinExposureTime", KEY(KEY_MIN_SHUTTER), Conversion::kShutter, {}, false, true},
    {"Exposure", "MaxExposureTime", "MaxExposureTime", KEY(KEY_MAX_SHUTTER), Conversion::kShutter, {}, false, true},
    {"Exposure", "MaxGain", "MaxGain", KEY(KEY_MAX_GAIN), Conversion::kLinear, {}, false, false},
    {"Exposure", "ExposureTime", "ExposureTime", KEY(KEY_FIX_SHUTTER), Conversion::kShutter, {}, false, true},
    {"Exposure", "Gain", "Gain", KEY(KEY_FIX_GAIN), Conversion::kLinear, {}, false, false},
    {"Focus", "AutoFocusMode", "AutoFocusModes", KEY(KEY_AUTO_FOCUS_MODE), Conversion::kEnum,
     {{"AUTO", 0}, {"MANUAL", 2}, {"AUTO", 1}}, true, false},
    {"Focus", "NearLimit", "NearLimit", KEY(KEY_AUTO_FOCUS_NEAR_LIMIT), Conversion::kDistance, {}, true, true},
    {"", "IrCutFilter", "IrCutFilterModes", KEY(KEY_DN_MODE), Conversion::kEnum,
     {{"AUTO", 0}, {"ON", 1}, {"OFF", 2}, {"AUTO", 3}}, false, false},
    {"", "Sharpness", "Sharpness", KEY(KEY_SHARPNESS), Conversion::kLinear, {}, false, false},
    {"WideDynamicRange", "Mode", "Mode", KEY(KEY_WDR_MODE), Conversion::kEnum, {{"OFF", 0}, {"ON", 1}, {"ON", 2}},
     false, false},
    {"WideDynamicRange", "Level", "Level", KEY(KEY_WDR_STRG), Conversion::kLinear, {}, false, false},
    {"WhiteBalance", "Mode", "Mode", KEY(KEY_WB_MODE), Conversion::kEnum,
     {{"AUTO", 0}, {"MANUAL", 1}, {"MANUAL", 2}, {"MANUAL", 3}, {"MANUAL", 4}}, false, false},
    {"WhiteBalance", "CrGain", "YrGain", KEY(KEY_R_GAIN), Conversion::kLinear, {}, false, false},
    {"WhiteBalance", "CbGain", "YbGain", KEY(KEY_B_GAIN), Conversion::kLinear, {}, false, false},
};

#undef KEY

// Takes a value only when the whole text is a decimal number: "12" passes, while "12px", an empty
// text and a missing attribute fail. On failure p_nValue keeps what the caller put there.
bool intAttribute(const TiXmlElement* p_pElement, const char* p_szName, int& p_nValue) {
    const char* szValue = p_pElement->Attribute(p_szName);
    if (szValue == nullptr || *szValue == '\0') return false;
    char* szEnd = nullptr;
    const long nValue = strtol(szValue, &szEnd, 10);
    if (*szEnd != '\0') return false;
    p_nValue = static_cast<int>(nValue);
    return true;
}

}  // namespace

// The table is built during static initialisation, so another file's static initialisers must not
// rely on it.
const std::vector<MapRow>& imagingMap() { return s_vecMap; }

// A listed range tests membership and ignores min and max: with values 0 and 2, the value 1 is
// refused. Otherwise both ends are included.
bool KeyRange::allows(int p_nValue) const {
    if (!offered) return false;
    if (listed) return std::find(values.begin(), values.end(), p_nValue) != values.end();
    return p_nValue >= min && p_nValue <= max;
}

bool styleRanges(const std::string& p_strStyle, std::map<int, KeyRange>& p_mapRanges) {
    // Clearing first means a style that is refused leaves no ranges of an earlier one behind.
    p_mapRanges.clear();
    // The library's own bound: the style is held to it before the parse.
    if (xmlNestingDepth(p_strStyle.c_str()) > kXmlNestingMax) return false;
    TiXmlDocument objDoc;
    objDoc.Parse(p_strStyle.c_str(), nullptr, TIXML_ENCODING_UTF8);
    // A document that holds only a comment parses without an error yet has no root element, so the
    // root is tested separately before the walk uses it.
    if (objDoc.Error() || objDoc.RootElement() == nullptr) return false;
    walkXmlElements(objDoc.RootElement(), false, [&p_mapRanges](TiXmlElement* p_pElement) {
        // Elements of other kinds are descended into, so a param is found however deeply the page
        // groups it.
        if (strcmp(p_pElement->Value(), "param") != 0) return kXmlDescend;
        int nKey = 0;
        const char* szType = p_pElement->Attribute("type");
        // A hidden parameter is left out of the map altogether, so a later visible one with the
        // same id can still supply the key's range.
        if (!intAttribute(p_pElement, "id", nKey) || szType == nullptr || strcmp(szType, "hidden") == 0)
            return kXmlSkipChildren;
        KeyRange stRange;
        // Both bounds must read as numbers; with only one of them the parameter is treated as a
        // list of items. Bounds in reverse order, such as 10 and 5, give a range that is not
        // offered.
        if (intAttribute(p_pElement, "min", stRange.min) && intAttribute(p_pElement, "max", stRange.max)) {
            stRange.offered = stRange.min <= stRange.max;
        } else {
            for (const TiXmlElement* pItem = p_pElement->FirstChildElement("item"); pItem != nullptr;
                 pItem = pItem->NextSiblingElement("item")) {
                int nValue = 0;
                // An item without a numeric index is dropped, since leaving nValue at 0 would
                // offer a value the style never named.
                if (!intAttribute(pItem, "index", nValue)) continue;
                stRange.values.push_back(nValue);
                const char* szName = pItem->Attribute("name");
                // An unnamed item stays an allowed value but gets no label, so offeredLabels()
                // cannot list it.
                if (szName != nullptr) stRange.labels.emplace_back(nValue, szName);
            }
            stRange.listed = true;
            // A parameter without a usable item still takes its key's place in the map, as not
            // offered.
            stRange.offered = !stRange.values.empty();
        }
        // The first parameter of a key is the one the page shows.
        p_mapRanges.emplace(nKey, stRange);
        return kXmlSkipChildren;
    });
    return true;
}

// Picks for each ONVIF name the one value a set will write. The wide dynamic range row has ON for
// 1 and 2: a channel allowing 0 and 2 gets ON = 2, one allowing all three gets ON = 1. The order
// of a row's names is therefore a preference, and reordering them changes what is written.
std::vector<EnumName> offeredNames(const MapRow& p_stRow, const KeyRange& p_stRange) {
    std::vector<EnumName> vecNames;
    for (const EnumName& stName : p_stRow.names) {
        if (!p_stRange.allows(stName.value)) continue;
        // Names are compared as text because equal string literals need not share an address.
        const bool bKnown = std::any_of(vecNames.begin(), vecNames.end(), [&stName](const EnumName& p_stHad) {
            return strcmp(p_stHad.onvif, stName.onvif) == 0;
        });
        if (!bKnown) vecNames.push_back(stName);
    }
    return vecNames;
}

// Writes p_dValue only when it returns true. Linear and enumerated conversions have no label form
// and end in false.
bool labelValue(Conversion p_eConversion, const std::string& p_strLabel, double& p_dValue) {
    char* szEnd = nullptr;
    const char* szLabel = p_strLabel.c_str();
    if (p_eConversion == Conversion::kShutter) {
        // "1/N" of a second, or whole seconds.
        const long nFirst = strtol(szLabel, &szEnd, 10);
        if (szEnd == szLabel || nFirst <= 0) return false;
        if (*szEnd == '\0') {
            p_dValue = nFirst * 1e6;
            return true;
        }
        // Only unit fractions are read: "1/25" goes on to give 1e6 / 25 = 40000, while "2/5" is
        // refused.
        if (*szEnd != '/' || nFirst != 1) return false;
        const char* szDivisor = szEnd + 1;
        const long nDivisor = strtol(szDivisor, &szEnd, 10);
        // Refusing a divisor of zero or less also keeps the division below defined.
        if (szEnd == szDivisor || *szEnd != '\0' || nDivisor <= 0) return false;
        p_dValue = 1e6 / static_cast<double>(nDivisor);
        return true;
    }
    if (p_eConversion == Conversion::kDistance) {
        const double dNumber = strtod(szLabel, &szEnd);
        if (szEnd == szLabel || dNumber < 0) return false;
        // The unit must be everything after the number: "1.5m" gives 1.5, while "50 cm" with a
        // space or a bare "50" is refused.
        if (strcmp(szEnd, "m") == 0) {
            p_dValue = dNumber;
            return true;
        }
        if (strcmp(szEnd, "cm") == 0) {
            p_dValue = dNumber / 100;
            return true;
        }
    }
    return false;
}

std::vector<std::pair<int, double>> offeredLabels(const MapRow& p_stRow, const KeyRange& p_stRange) {
    std::vector<std::pair<int, double>> vecOffered;
    for (const std::pair<int, std::string>& stLabel : p_stRange.labels) {
        double dValue = 0;
        // Labels and allowed values are separate lists, so a value taken out of the range drops
        // out here even if its label remains.
        if (p_stRange.allows(stLabel.first) && labelValue(p_stRow.conversion, stLabel.second, dValue))
            vecOffered.emplace_back(stLabel.first, dValue);
    }
    // Key order need not follow ONVIF order. Keys 0, 1, 2 labelled "1/25", "1/50", "1/100" are
    // 40000, 20000 and 10000 microseconds and come out as 2, 1, 0. After the sort the first and
    // last entries are the ends of the range; equal values keep the style's order.
    std::stable_sort(vecOffered.begin(), vecOffered.end(),
                     [](const std::pair<int, double>& p_stA, const std::pair<int, double>& p_stB) {
                         return p_stA.second < p_stB.second;
                     });
    return vecOffered;
}

// Several values may share a name, so exposure mode 3 reads as AUTO although a set of AUTO may
// write 0. Callers must handle null for a value the row does not list.
const char* nameOfValue(const MapRow& p_stRow, int p_nValue) {
    for (const EnumName& stName : p_stRow.names)
        if (stName.value == p_nValue) return stName.onvif;
    return nullptr;
}

std::string mappingDocumentation() {
    std::string strDoc =
        "Each ONVIF Imaging 2.0 setting the service maps, in the order of the ImagingSettings20 schema: its "
        "element, its element in ImagingOptions20, the library key that holds it and the conversion. A "
        "setting is offered (in GetImagingSettings, GetOptions and SetImagingSettings) only where the channel's "
        "merged style shows the key's parameter; its range is the parameter's minimum and maximum or its options, "
        "narrowed, for the keys marked so, by the values `getSensorParamRange` lists.\n\n"
        "| ONVIF setting | GetOptions element | Key | Name | Conversion |\n| --- | --- | ---: | --- | --- |\n";
    for (const MapRow& stRow : s_vecMap) {
        // A setting at the top level has an empty group and prints as "Brightness"; one inside a
        // group prints as "Exposure/Mode".
        const std::string strGroup = *stRow.group != '\0' ? std::string(stRow.group) + "/" : std::string();
        std::string strConversion;
        if (stRow.conversion == Conversion::kLinear) {
            strConversion = "the value, rounded to an integer; range from the style";
        } else if (stRow.conversion == Conversion::kShutter) {
            strConversion = "microseconds of the option's label (`1/25` = 40000); a set takes the nearest option";
        } else if (stRow.conversion == Conversion::kDistance) {
            strConversion = "metres of the option's label (`50cm` = 0.5, `1.5m`); a set takes the nearest option";
        } else {
            // Every value is listed, repeated names included, as in `OFF` = 0, `ON` = 1, `ON` = 2.
            // This final branch takes any conversion not tested above, so a new one needs its own
            // branch.
            for (const EnumName& stName : stRow.names)
                strConversion += (strConversion.empty() ? "" : ", ") + std::string("`") + stName.onvif +
                                 "` = " + std::to_string(stName.value);
        }
        if (stRow.ranged) strConversion += "; narrowed by `getSensorParamRange`";
        if (stRow.lensOnly) strConversion += "; only on a channel with a lens";
        strDoc += "| `" + strGroup + stRow.setting + "` | `" + strGroup + stRow.option + "` | " +
                  std::to_string(stRow.key) + " | `" + stRow.keyName + "` | " + strConversion + " |\n";
    }
    strDoc +=
        "\nAn enumerated setting writes the first value of its name that the channel offers; every value listed "
        "reads as its name. A library value without a name (or an option without a label of its form) leaves the "
        "setting out of GetImagingSettings. A labelled setting offers the range of its options' values and takes "
        "the option nearest to the value set.\n\n"
        "Focus (on a channel with a lens only; elsewhere the ActionNotSupported fault):\n\n"
        "| ONVIF operation | Library call |\n| --- | --- |\n"
        "| `Move` `Absolute` `Position` (" +
        std::to_string(kFocusPositionMin) + " to " + std::to_string(kFocusPositionMax) +
        ") | `setFocusValue` |\n"
        "| `Move` `Relative` `Distance` | `getFocusValue`, then `setFocusValue` of the sum |\n"
        "| `Move` `Continuous` `Speed` (-1 to 1) | `focusFar` above 0, `focusNear` below 0 |\n"
        "| `Stop` | `setPTZRunState(0)` |\n"
        "| `GetStatus` `Position` | `getFocusValue` |\n"
        "\nImaging presets are the channel's user schemes: token `Scheme_N` for scheme N, named as the scheme "
        "(day, night, timed); the night scheme has preset type `Night`, the others `Custom`. `SetCurrentPreset` "
        "is `setParamScheme`, `GetCurrentPreset` `getParamScheme`.\n";
    return strDoc;
}

}  // namespace onvif
}  // namespace calvetta
