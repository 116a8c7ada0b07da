// The nesting count against TinyXML itself: on any text (of a depth TinyXML
// survives) the count is never below the depth of the tree the parse builds.
#include <tinyxml.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "XmlTreeDepth.h"
#include "XmlUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_pData, size_t p_nSize) {
    const std::string strText(reinterpret_cast<const char*>(p_pData), p_nSize);
    const std::string strCut(strText.c_str());  // the text ends at its first NUL
    const int nCounted = xmlNestingDepth(strCut.c_str());
    // Deep texts are the count's to refuse; TinyXML itself would run off the stack.
    if (nCounted > 4 * kXmlNestingMax) return 0;
    TiXmlDocument objDoc;
    const std::string strPadded = strCut + std::string(64, '\0');
    objDoc.Parse(strPadded.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (xmlTreeDepth(objDoc) > nCounted) abort();
    return 0;
}
