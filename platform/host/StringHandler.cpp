// Host string helpers.
#include "platform/StringHandler.h"

void StringHandler::split(const std::string& p_strText, std::vector<std::string>& p_vecPieces,
                          const std::string& p_strSep) {
    // An empty separator separates nothing: the whole text is one piece.
    if (p_strSep.empty()) {
        p_vecPieces.push_back(p_strText);
        return;
    }
    size_t nBegin = 0;
    for (;;) {
        const size_t nSep = p_strText.find(p_strSep, nBegin);
        if (std::string::npos == nSep) break;
        p_vecPieces.push_back(p_strText.substr(nBegin, nSep - nBegin));
        nBegin = nSep + p_strSep.size();
    }
    p_vecPieces.push_back(p_strText.substr(nBegin));
}
