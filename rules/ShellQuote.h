// Single-quoting for /bin/sh, for the library's commands on camera paths and
// the stand-ins' (internal, not exported).
#ifndef SHELL_QUOTE_H
#define SHELL_QUOTE_H

#include <string>

namespace shelltext {

// Any text as one word for /bin/sh: 'text', each ' written as '\''.
inline std::string shellQuote(const std::string& p_strText) {
    std::string strOut = "'";
    for (char c : p_strText) {
        if ('\'' == c)
            strOut += "'\\''";
        else
            strOut += c;
    }
    strOut += '\'';
    return strOut;
}

}  // namespace shelltext

#endif
