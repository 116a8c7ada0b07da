// The pre-parse scan against TinyXML itself: on any text (of a depth TinyXML
// survives), in each encoding TinyXML may read it in, the scan is never below
// the depth of the tree the parse builds nor below the most attributes the
// parse gives one element. Every input is read four ways: UTF-8, legacy,
// unknown (settled by a byte-order mark or the declaration), and as a file
// load reads it (line ends made "\n", encoding unknown).
#include <tinyxml.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "XmlTreeDepth.h"
#include "XmlUtil.h"

namespace {

int mostAttributes(const TiXmlDocument& p_objDoc) {
    int nMost = 0;
    const TiXmlNode* pNode = p_objDoc.FirstChild();
    while (pNode != nullptr) {
        if (const TiXmlElement* pElement = pNode->ToElement()) {
            int nCount = 0;
            for (const TiXmlAttribute* pAttr = pElement->FirstAttribute(); pAttr != nullptr; pAttr = pAttr->Next())
                ++nCount;
            if (nCount > nMost) nMost = nCount;
        }
        if (pNode->FirstChild() != nullptr) {
            pNode = pNode->FirstChild();
            continue;
        }
        while (pNode != nullptr && pNode->NextSibling() == nullptr) {
            pNode = pNode->Parent();
            if (pNode == &p_objDoc) pNode = nullptr;
        }
        if (pNode != nullptr) pNode = pNode->NextSibling();
    }
    return nMost;
}

// A file load's text before it parses.
std::string loadedText(const std::string& p_strText) {
    std::string strOut;
    for (size_t i = 0; i < p_strText.size(); ++i) {
        if (p_strText[i] != '\r') {
            strOut += p_strText[i];
        } else {
            strOut += '\n';
            if (i + 1 < p_strText.size() && p_strText[i + 1] == '\n') ++i;
        }
    }
    return strOut;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_pData, size_t p_nSize) {
    const std::string strText(reinterpret_cast<const char*>(p_pData), p_nSize);
    const std::string strCut(strText.c_str());  // the text ends at its first NUL
    const TiXmlEncoding aeEncodings[] = {TIXML_ENCODING_UTF8, TIXML_ENCODING_LEGACY, TIXML_ENCODING_UNKNOWN,
                                         TIXML_ENCODING_UNKNOWN};
    for (int nReading = 0; nReading < 4; ++nReading) {
        const TiXmlEncoding eEncoding = aeEncodings[nReading];
        const bool bFile = nReading == 3;
        const XmlShape stShape = bFile ? xmlFileShape(strText) : xmlShape(strCut.c_str(), eEncoding);
        // Deep texts are the scan's to refuse; TinyXML itself would run off the stack.
        if (stShape.nDepth > 4 * kXmlNestingMax) continue;
        TiXmlDocument objDoc;
        const std::string strPadded = (bFile ? loadedText(strCut) : strCut) + std::string(64, '\0');
        objDoc.Parse(strPadded.c_str(), nullptr, eEncoding);
        if (xmlTreeDepth(objDoc) > stShape.nDepth) abort();
        if (mostAttributes(objDoc) > stShape.nAttributes) abort();
    }
    return 0;
}
