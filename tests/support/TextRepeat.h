// A text of one piece many times over: the inputs that go past a bound.
#ifndef TEXT_REPEAT_H
#define TEXT_REPEAT_H

#include <cstddef>
#include <string>

inline std::string repeated(const std::string& p_strPiece, size_t p_nCount) {
    std::string strOut;
    strOut.reserve(p_strPiece.size() * p_nCount);
    for (size_t i = 0; i < p_nCount; ++i) strOut += p_strPiece;
    return strOut;
}

#endif
