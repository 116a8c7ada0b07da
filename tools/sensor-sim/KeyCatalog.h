// What the simulator knows about keys: the library's key-command map (key,
// name, handler) and, per channel, the keys of the style the sensor page
// receives (name, type, range or options). Names given for keys resolve
// against both; set values are checked against the style.
#ifndef SENSOR_SIM_KEY_CATALOG_H
#define SENSOR_SIM_KEY_CATALOG_H

#include <string>
#include <vector>

#include "CommandParser.h"

namespace sensorsim {

// One entry of the library's key-command map.
struct MapKey {
    int key;
    std::string name;     // "KEY_BRIGHTNESS"
    std::string handler;  // "doIaCmd"; empty for the entries without a handler
};

// The map's entries, in map order.
const std::vector<MapKey>& mapKeys();
// The entry of p_nKey, or null for a key without one.
const MapKey* findMapKey(int p_nKey);

// One parameter element of a style ("id", "name", "type", "min"/"max" or
// option items with "index").
struct StyleParam {
    int key = 0;
    std::string name;
    std::string type;  // slider, spin, combo, hidden, button ...
    bool hasRange = false;
    long long min = 0;
    long long max = 0;
    std::vector<int> options;  // the "index" of each option item, in order
    // What the page shows: "shown", or "hidden" for hidden parameters.
    bool hidden() const { return type == "hidden"; }
    // "0 to 100", "options 0, 1, 2" or "" when the style bounds nothing.
    std::string allowed() const;
};

// The parameters of one style text. The last element of a key wins, as in
// the library's own search.
class StyleKeys {
public:
    // False (and no parameters) when the text does not parse.
    bool parse(const std::string& p_strStyle);
    const StyleParam* find(int p_nKey) const;
    const std::vector<StyleParam>& params() const { return m_vecParams; }
    // Why the page would never send p_nValue for p_nKey ("outside the style's
    // range 0 to 100"); empty when it would, or when the style does not bound the key.
    std::string valueProblem(int p_nKey, int p_nValue) const;

private:
    std::vector<StyleParam> m_vecParams;
};

// Key names of the map ("KEY_BRIGHTNESS", also without "KEY_") and of the
// style ("Brightness"); case and underscores do not count, so "brightness",
// "key_brightness" and "MaxShutter" / "max_shutter" all resolve.
class KeyCatalog : public KeyNames {
public:
    // p_pStyle may be null: map names only. It must outlive the catalog.
    explicit KeyCatalog(const StyleKeys* p_pStyle) : m_pStyle(p_pStyle) {}
    bool keyOf(const std::string& p_strName, int& p_nKey, std::string& p_strProblem) const override;

private:
    const StyleKeys* m_pStyle;
};

// "KEY_BRIGHTNESS" / "Brightness" / both, for messages: "34 (KEY_BRIGHTNESS, Brightness)".
std::string describeKey(int p_nKey, const StyleKeys* p_pStyle);

}  // namespace sensorsim

#endif
