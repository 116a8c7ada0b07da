// The words of an XML Schema boolean, as ONVIF requests and the simulator's
// query flags write them (internal, not exported).
#ifndef BOOLEAN_TEXT_H
#define BOOLEAN_TEXT_H

#include <string>

namespace booleantext {

// "true" or "1", "false" or "0"; false for any other text.
inline bool parseBoolean(const std::string& p_strText, bool& p_bValue) {
    if (p_strText == "true" || p_strText == "1") {
        p_bValue = true;
        return true;
    }
    if (p_strText == "false" || p_strText == "0") {
        p_bValue = false;
        return true;
    }
    return false;
}

}  // namespace booleantext

#endif
