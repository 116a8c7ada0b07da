// Host string helpers.
#ifndef NORV_STRING_HANDLER_H
#define NORV_STRING_HANDLER_H

#include <sstream>
#include <string>
#include <vector>

class StringHandler {
public:
    // Appends the pieces of p_strText between separators to p_vecPieces.
    // Empty pieces are kept ("1,,2" gives "1", "", "2"); an empty text gives
    // one empty piece.
    static void split(const std::string& p_strText, std::vector<std::string>& p_vecPieces,
                      const std::string& p_strSep);

    // Formatted extraction from a string stream: leading white space skipped,
    // the stream's rules for failure and overflow apply.
    template <class T>
    static void str2type(const std::string& p_strText, T& p_val) {
        std::istringstream objStream(p_strText);
        objStream >> p_val;
    }
};

#endif
